#include "platform/system/Log.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <array>
#include <fstream>
#include <iostream>
#include <mutex>

namespace quorvane::platform::Log {

namespace {

std::mutex mutex;
std::ofstream file;
std::filesystem::path filePath;
std::function<void(Level, std::string_view)> redirected;

void Write(Level level, std::string_view message) {
    constexpr std::array LevelNames{"info", "warning", "error"};
    const std::string line = fmt::format("{:%F %T} {}: {}\n", fmt::localtime(std::time(nullptr)),
                                         LevelNames[static_cast<size_t>(level)], message);
    const std::lock_guard lock(mutex);
    if (redirected)
        redirected(level, message);
    else
        std::cerr << line;
    if (file.is_open())
        file << line << std::flush;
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
    file = std::ofstream(path);
    filePath = file.is_open() ? path : std::filesystem::path();
}

std::filesystem::path FilePath() {
    const std::lock_guard lock(mutex);
    return filePath;
}

void Redirect(std::function<void(Level, std::string_view)> sink) {
    const std::lock_guard lock(mutex);
    redirected = std::move(sink);
}

} // namespace quorvane::platform::Log
