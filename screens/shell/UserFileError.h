// Why a file or a folder of the user's could not be read or written, in the user's words.
#pragma once

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::UserFileError {

/// Of a file that the user named to be read.
[[nodiscard]] std::string WhyNotRead(const std::exception_ptr& error);
/// Of a file to be written into `folder`, which the user chose or knows as the app's export folder.
[[nodiscard]] std::string WhyNotWritten(const std::exception_ptr& error, const std::filesystem::path& folder);

/// What could not be done, the user's file or folder on a line of its own, and why: for a dialog.
[[nodiscard]] std::string Message(std::string_view what, const std::filesystem::path& path, std::string_view why);

} // namespace quorvane::UserFileError
