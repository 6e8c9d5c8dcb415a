// Photos and videos of a real face, in any size, made from the portrait that every test machine has.
#pragma once

#include "platform/image/Texture.h"

#include <filesystem>

namespace quorvane::test {

/// Head and shoulders, the face about a third of the height. `sway` moves it by that many hundredths of the height.
platform::Texture HeadShot(int width, int height, double sway = 0);

/// Both return their path.
std::filesystem::path WriteHeadShotJpeg(const std::filesystem::path& path, int width, int height);
std::filesystem::path WriteSwayingVideo(const std::filesystem::path& path, int width, int height, int frames);

} // namespace quorvane::test
