#include "platform/files/Gallery.h"

#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/system/Device.h"

namespace quorvane::platform::Gallery {

namespace fs = std::filesystem;

namespace {

fs::path WriteUnderFreeName(const fs::path& wanted, const Files::Bytes& bytes) {
    PendingFile file = PendingFile::UnderFreeName(wanted);
    file.Append(bytes);
    return file.CommitUnderFreeName();
}

} // namespace

fs::path Album(const std::string& album) {
    return Device::Current().PicturesDir / album;
}

fs::path SaveImage(const Texture& texture, const std::string& album, const std::string& fileName) {
    const Files::Bytes png = ImageCodec::EncodePng(texture);
    const fs::path folder = Album(album);
    Files::CreateFolder(folder);
    return WriteUnderFreeName(folder / fileName, png);
}

} // namespace quorvane::platform::Gallery
