// The user's photo gallery: albums are folders in the Pictures folder.
#pragma once

#include "platform/image/Texture.h"

#include <filesystem>
#include <optional>
#include <string>

namespace quorvane::platform::Gallery {

[[nodiscard]] std::filesystem::path AlbumFolder(const std::string& album);

/// Saves a PNG into the album's folder and answers its path, or logs why not and answers none. It never overwrites:
/// when "name.png" is taken the image becomes "name_2.png", then "name_3.png". Main thread only.
[[nodiscard]] std::optional<std::filesystem::path> SaveImage(const Texture& texture, const std::string& album,
                                                             const std::string& fileName);

} // namespace quorvane::platform::Gallery
