// The photos and reference tables of a folder of faces, and their analysis.
#pragma once

#include "core/image/LandmarkLayout.h"
#include "core/pipeline/FacePipelineResult.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::bench {

/// The JPEG files of a folder in the order of their names; none when there is no such folder.
std::vector<std::filesystem::path> PhotosIn(const std::filesystem::path& folder);
/// Throws when the file cannot be read.
FaceImage LoadPhoto(const std::filesystem::path& file);
/// The cells of each line of a CSV file after its heading. Throws when the file cannot be read.
std::vector<std::vector<std::string>> ReadTable(const std::filesystem::path& file);
/// The point in a row's last two cells.
Vec2 PointOf(const std::vector<std::string>& row);

/// From eye to mouth corner on the right side less the same on the left, in pixels.
template <class Points>
float Asymmetry(const Points& points) {
    using namespace LandmarkLayout;
    return Vec2::Distance(points.at(RightEyeInner), points.at(RightMouthCorner)) -
           Vec2::Distance(points.at(LeftEyeInner), points.at(LeftMouthCorner));
}

/// Analyses a photo as an import does, except that a frontal face is cropped only when asked.
std::optional<FacePipelineResult> Analyze(const FaceImage& photo, FacePose pose = FacePose::Detect,
                                          bool mirrored = false, bool crop = false);

} // namespace quorvane::bench
