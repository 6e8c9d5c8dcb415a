// The photos and reference tables of a folder of faces, and their analysis.
#pragma once

#include "core/image/LandmarkLayout.h"
#include "core/pipeline/FacePipelineResult.h"

#include <filesystem>
#include <optional>
#include <random>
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

/// The signed asymmetry in millimetres, with the found pupils taken as the configured distance apart.
double AsymmetryMm(const std::vector<Vec2>& points);

/// Millimetres a pixel, with the found pupils taken as the configured distance apart, as the measures take them.
double MmPerPixel(const std::vector<Vec2>& points);

/// The right eye's area less the left one's, in mm², on the points as found: `eye.diff` before its absolute value.
double EyeAreaDifference(const std::vector<Vec2>& points);

/// How much higher the left mid-brow lies than the right one, levelled against the pupils' line, in mm: `brow.d`
/// before its absolute value.
double BrowDifference(const std::vector<Vec2>& points);

/// The sample standard deviation; NaN for fewer than two values.
double Deviation(const std::vector<double>& values);

/// The noise of a camera's sensor, added to pictures that a still face is filmed in.
class SensorNoise {
public:
    SensorNoise(float sigmaLevels, int seed);

    /// Where the pictures' drift is drawn from, after the noise.
    std::mt19937& Random() { return _random; }

    /// `photo` sampled `drift` pixels further along each axis (the edge filled with its own pixel), with new noise;
    /// its first `width` × `height` pixels of buffer rows, or all of it.
    FaceImage Added(const FaceImage& photo, Vec2 drift, int width = 0, int height = 0);

private:
    std::mt19937 _random;
    // Noise for a picture is read from a random place in one long table, which is far quicker than drawing it.
    std::vector<float> _table;
};

/// Analyses a photo as an import does, except that a frontal face is cropped only when asked.
std::optional<FacePipelineResult> Analyze(const FaceImage& photo, FacePose pose = FacePose::Detect,
                                          bool mirrored = false, bool crop = false);

} // namespace quorvane::bench
