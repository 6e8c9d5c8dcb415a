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

/// A file's or folder's name as a dialog can show it. Bytes that are not UTF-8, and characters that would break the
/// message's lines or turn the text after them around so that the name reads as another, each show as U+FFFD; a name
/// too long for a card keeps its start and its end around an ellipsis.
[[nodiscard]] std::string Shown(const std::filesystem::path& path);

/// What could not be done, the user's file or folder on a line of its own, and why: for a dialog.
[[nodiscard]] std::string Message(std::string_view what, const std::filesystem::path& path, std::string_view why);

} // namespace quorvane::UserFileError
