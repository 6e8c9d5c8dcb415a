#include "screens/shell/UserFileError.h"

#include "host/image/FacePipelineRunner.h"
#include "platform/files/Files.h"

#include <fmt/format.h>

#include <optional>
#include <vector>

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

constexpr const char* NotAFolder = "A part of the path that should be a folder is a file.";
constexpr const char* TooLong = "The name is longer than the system allows.";

constexpr std::string_view Replacement = "\uFFFD";
/// A name longer than this keeps its start and its end, which name the file; the card holds a few lines only.
constexpr std::size_t MostShownCharacters = 150;
constexpr std::size_t ShownStart = 50;

/// Breaks the dialog's lines, or reorders the text after it so that the name reads as another one.
bool IsHidden(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character < 0xA0) || character == 0x61C || character == 0x200E ||
           character == 0x200F || (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069);
}

/// The length of the UTF-8 character at the start of `bytes`, and the character; none for a byte that starts none.
std::optional<std::pair<std::size_t, char32_t>> DecodeOne(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead < 0x80                   ? 1
                               : lead >= 0xC2 && lead < 0xE0 ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 0;
    if (length == 0 || length > bytes.size())
        return std::nullopt;
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(bytes[index]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        character = character << 6 | (next & 0x3F);
    }
    constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < Least[length] || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF))
        return std::nullopt;
    return std::pair(length, character);
}

} // namespace

std::string Shown(const std::filesystem::path& path) {
    const std::string_view bytes = path.native();
    std::vector<std::string_view> characters;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto decoded = DecodeOne(bytes.substr(at));
        const std::size_t length = decoded ? decoded->first : 1;
        characters.push_back(decoded && !IsHidden(decoded->second) ? bytes.substr(at, length) : Replacement);
        at += length;
    }
    if (characters.size() > MostShownCharacters) {
        const auto end = characters.end() - static_cast<std::ptrdiff_t>(MostShownCharacters - ShownStart - 1);
        characters.insert(characters.erase(characters.begin() + ShownStart, end), "\u2026");
    }
    std::string shown;
    for (const std::string_view character : characters)
        shown.append(character);
    return shown;
}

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
    // What a regular file is asked to be, when it is a device or a pipe; what a socket answers to being opened.
    case ENXIO:
        return "It is not a file but a device or a pipe.";
    case ENOTDIR:
        return NotAFolder;
    case ENAMETOOLONG:
        return TooLong;
    case ELOOP:
        return "It is a link that leads round in a circle, never to a file.";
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
    case EISDIR:
        return "There is a folder of this name, which is not replaced.";
    case EINVAL:
        // Also what some storage says of a name with characters that it does not allow.
        return "The name cannot be used there: a device or a pipe has it, which is not replaced, or the storage does "
               "not allow it.";
    case ENOTDIR:
        return NotAFolder;
    case ENAMETOOLONG:
        return TooLong;
    default:
        break;
    }
    return FacePipelineRunner::SafeMessage(error);
}

std::string Message(std::string_view what, const std::filesystem::path& path, std::string_view why) {
    return fmt::format("{}\n\n{}\n\n{}", what, Shown(path), why);
}

} // namespace quorvane::UserFileError
