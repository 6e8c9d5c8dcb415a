#include "platform/files/Gallery.h"

#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

namespace quorvane::platform::Gallery {

namespace fs = std::filesystem;

namespace {

fs::path Numbered(const fs::path& path, int number) {
    if (number == 1)
        return path;
    return path.parent_path() / fmt::format("{}_{}{}", path.stem().string(), number, path.extension().string());
}

fs::path WriteUnderFreeName(const fs::path& wanted, const Files::Bytes& bytes) {
    for (int number = 1;; ++number) {
        fs::path path = Numbered(wanted, number);
        if (Files::Exists(path))
            continue;
        PendingFile file(path);
        file.Append(bytes);
        if (file.CommitIfAbsent())
            return path;
    }
}

} // namespace

std::optional<fs::path> SaveImage(const Texture& texture, const std::string& album, const std::string& fileName) {
    try {
        const Files::Bytes png = ImageCodec::EncodePng(texture);
        const fs::path folder = Device::Current().PicturesDir / album;
        Files::CreateFolder(folder);
        return WriteUnderFreeName(folder / fileName, png);
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Gallery] {}", error.what()));
        return std::nullopt;
    }
}

} // namespace quorvane::platform::Gallery
