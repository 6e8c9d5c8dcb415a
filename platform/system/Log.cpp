#include "platform/system/Log.h"

#include "platform/files/Files.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <iostream>
#include <mutex>

namespace quorvane::platform::Log {

namespace {

std::mutex mutex;
/// -1 while there is no log file.
int file = -1;
std::filesystem::path filePath;
std::exception_ptr fileFailure;
/// Narrowed by the user's umask.
constexpr mode_t FileMode = 0666;

void WriteWhole(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(file, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // A full disk loses lines of the file, not the app.
        text.remove_prefix(static_cast<size_t>(written));
    }
}
std::function<void(Level, std::string_view)> redirected;

/// A message names files, whose names may hold line breaks that would forge lines of their own, or a terminal's escape
/// sequences: each such character is written as its code.
std::string OnOneLine(std::string_view message) {
    std::string line;
    line.reserve(message.size());
    for (const char character : message) {
        const auto code = static_cast<unsigned char>(character);
        if (code < 0x20 || code == 0x7F)
            line += fmt::format("\\x{:02x}", code);
        else
            line += character;
    }
    return line;
}

void Write(Level level, std::string_view message) {
    constexpr std::array LevelNames{"info", "warning", "error"};
    const std::string line = fmt::format("{:%F %T} {}: {}\n", fmt::localtime(std::time(nullptr)),
                                         LevelNames[static_cast<size_t>(level)], OnOneLine(message));
    const std::lock_guard lock(mutex);
    if (redirected)
        redirected(level, message);
    // What is only for the log stays out of the terminal once there is a file to keep it.
    else if (level != Level::Info || file < 0)
        std::cerr << line;
    if (file >= 0)
        WriteWhole(line);
}

} // namespace

void Info(std::string_view message) {
    Write(Level::Info, message);
}

void Warning(std::string_view message) {
    Write(Level::Warning, message);
}

void Error(std::string_view message) {
    Write(Level::Error, message);
}

void Unhandled(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        Error(fmt::format("Unhandled error: {}", known.what()));
    } catch (...) {
        Error("Unhandled error of an unknown kind.");
    }
}

void OpenFile(const std::filesystem::path& path) {
    // Without a file the log still reaches standard error, so failures here are not worth stopping for.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    const auto previous = std::filesystem::path(path).replace_extension(".previous" + path.extension().string());
    std::filesystem::rename(path, previous, ignored);

    const std::lock_guard lock(mutex);
    if (file >= 0)
        ::close(file);
    // Only a file made here: a link, or a second name of a file of the user's, that has the log's name and stays there
    // because the last log could not be moved aside is left as it is, and the log goes on without a file.
    file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, FileMode);
    const int cause = file >= 0 ? 0 : errno;
    filePath = file >= 0 ? path : std::filesystem::path();
    fileFailure = file >= 0 || path.empty()
                      ? nullptr
                      : std::make_exception_ptr(FileError("create", path, {cause, std::generic_category()}));
}

std::filesystem::path FilePath() {
    const std::lock_guard lock(mutex);
    return filePath;
}

std::exception_ptr FileFailure() {
    const std::lock_guard lock(mutex);
    return fileFailure;
}

void Redirect(std::function<void(Level, std::string_view)> sink) {
    const std::lock_guard lock(mutex);
    redirected = std::move(sink);
}

} // namespace quorvane::platform::Log
