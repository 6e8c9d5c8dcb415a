// The user's photo gallery: albums are folders in the Pictures folder.
#pragma once

#include "platform/image/Texture.h"

#include <filesystem>
#include <string>

namespace quorvane::platform::Gallery {

/// The album's folder.
[[nodiscard]] std::filesystem::path Album(const std::string& album);

/// Saves a PNG and answers its path; a failure is a FileError, which names the file that was wanted. It never
/// overwrites: when "name.png" is taken the image becomes "name_2.png", then "name_3.png". Main thread only.
std::filesystem::path SaveImage(const Texture& texture, const std::string& album, const std::string& fileName);

} // namespace quorvane::platform::Gallery
