/*
 * Saves a texture as a PNG in an album below the device's Pictures folder. SaveImage encodes,
 * creates the folder and lets a PendingFile settle the name; a standard exception on the way ends
 * as a logged warning and an empty answer.
 */
#include "platform/files/Gallery.h"

#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

namespace quorvane::platform::Gallery {

namespace fs = std::filesystem;

namespace {

fs::path WriteUnderFreeName(const fs::path& wanted, const Files::Bytes& bytes) {
    PendingFile file = PendingFile::UnderFreeName(wanted);
    file.Append(bytes);
    // The path answered may differ from the wanted one.
    return file.CommitUnderFreeName();
}

} // namespace

fs::path AlbumFolder(const std::string& album) {
    return Device::Current().PicturesDir / album;
}

std::optional<fs::path> SaveImage(const Texture& texture, const std::string& album, const std::string& fileName) {
    try {
        // Encoded first, so that a failure here leaves no new folder.
        const Files::Bytes png = ImageCodec::EncodePng(texture);
        const fs::path folder = AlbumFolder(album);
        Files::CreateFolder(folder);
        return WriteUnderFreeName(folder / fileName, png);
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Gallery] {}", error.what()));
        return std::nullopt;
    }
}

} // namespace quorvane::platform::Gallery
