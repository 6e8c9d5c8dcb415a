#include "screens/shell/UserFileError.h"

#include "host/image/FacePipelineRunner.h"
#include "platform/files/Files.h"

#include <fmt/format.h>

#include <optional>

namespace quorvane::UserFileError {

namespace {

/// The system's reason, when the error is a file's.
std::optional<int> CauseOf(const std::exception_ptr& error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const platform::FileError& failed) {
        return failed.code().value();
    } catch (...) {
        // No file's error.
    }
    return std::nullopt;
}

} // namespace

std::string WhyNotRead(const std::exception_ptr& error) {
    switch (CauseOf(error).value_or(0)) {
    case ENOENT:
        return "There is no such file.";
    case EACCES:
    case EPERM:
        return "Quorvane is not allowed to read it.";
    case EISDIR:
        return "It is a folder, not a file.";
    case EINVAL:
        // What a regular file is asked to be, when it is a device or a pipe.
        return "It is not a file but a device or a pipe.";
    default:
        return FacePipelineRunner::SafeMessage(error);
    }
}

std::string WhyNotWritten(const std::exception_ptr& error, const std::filesystem::path& folder) {
    switch (CauseOf(error).value_or(0)) {
    case ENOENT: {
        std::error_code unknown;
        if (!std::filesystem::is_directory(folder, unknown))
            return "The folder does not exist.";
        break;
    }
    case EACCES:
    case EPERM:
        return "Quorvane is not allowed to write in this folder.";
    case EROFS:
        return "The folder is on storage that can only be read, not changed.";
    default:
        break;
    }
    return FacePipelineRunner::SafeMessage(error);
}

std::string Message(std::string_view what, const std::filesystem::path& path, std::string_view why) {
    return fmt::format("{}\n\n{}\n\n{}", what, path.string(), why);
}

} // namespace quorvane::UserFileError
