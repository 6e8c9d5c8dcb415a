/*
 * Loads photos and reference tables, runs photos through the face pipeline and turns the landmarks
 * it finds into signed figures in millimetres. The measures take their scale from the distance
 * between the two pupils found, so they need points whose pupils lie apart. Deviation then sums up
 * how far repeated readings scatter. SensorNoise makes the noisy pictures for such repeats; its
 * one generator moves on with each picture and each draw of a caller, so the order of calls
 * decides the result for a seed.
 */
#include "bench/accuracy/Samples.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/ImageUtils.h"
#include "core/image/ShoelaceArea.h"
#include "core/pipeline/FacePipeline.h"
#include "host/image/FaceImageBridge.h"
#include "platform/image/ImageCodec.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace quorvane::bench {

namespace fs = std::filesystem;

std::vector<fs::path> PhotosIn(const fs::path& folder) {
    std::vector<fs::path> photos;
    std::error_code noFolder;
    // With the error code, a missing folder gives an empty range instead of an exception.
    for (const fs::path& file : fs::directory_iterator(folder, noFolder)) {
        if (file.extension() == ".jpg")
            photos.push_back(file);
    }
    // A directory is listed in no particular order; callers that number their seeds by position
    // rely on this sort.
    std::ranges::sort(photos);
    return photos;
}

FaceImage LoadPhoto(const fs::path& file) {
    const platform::Texture photo = platform::ImageCodec::LoadPhoto(file, std::numeric_limits<int>::max());
    if (!photo)
        throw std::runtime_error("cannot read " + file.string());
    return FaceImageBridge::ViewOf(photo);
}

std::vector<std::vector<std::string>> ReadTable(const fs::path& file) {
    std::ifstream lines(file);
    std::string line;
    // Reading the heading also tests the file, so an empty one throws just as a missing one does.
    if (!std::getline(lines, line))
        throw std::runtime_error("cannot read " + file.string());

    std::vector<std::vector<std::string>> rows;
    // Skipping white space first passes over blank lines, so no row is without cells.
    while (std::getline(lines >> std::ws, line)) {
        std::istringstream cells(line);
        rows.emplace_back();
        for (std::string cell; std::getline(cells, cell, ',');)
            rows.back().push_back(cell);
    }
    return rows;
}

// With a single cell, the index 1 - 2 wraps round to a huge one and `at` throws. Text that is no
// number throws from `stof`.
Vec2 PointOf(const std::vector<std::string>& row) {
    return {std::stof(row.at(row.size() - 2)), std::stof(row.back())};
}

double AsymmetryMm(const std::vector<Vec2>& points) {
    const float pupils =
        Vec2::Distance(points[QuorvaneConstants::LmRightPupil], points[QuorvaneConstants::LmLeftPupil]);
    return Asymmetry(points) / pupils * QuorvaneConstants::StdPupilDistMm;
}

double MmPerPixel(const std::vector<Vec2>& points) {
    using namespace LandmarkLayout;
    return QuorvaneConstants::StdPupilDistMm / Vec2::Distance(points[RightPupil], points[LeftPupil]);
}

double EyeAreaDifference(const std::vector<Vec2>& points) {
    using namespace LandmarkLayout;
    const double mm = MmPerPixel(points);
    // An area takes the scale twice: at 0.5 mm a pixel, 40 square pixels are 10 mm².
    return (ShoelaceArea(Slice(points, RightEye)) - ShoelaceArea(Slice(points, LeftEye))) * mm * mm;
}

double BrowDifference(const std::vector<Vec2>& points) {
    using namespace LandmarkLayout;
    const Vec2 right = points[RightMidBrow], left = points[LeftMidBrow];
    const Vec2 pupils = points[LeftPupil] - points[RightPupil];
    // The pupils' slope tells how much of the height a tilted head explains. With pupils (100, 5)
    // apart and brows (120, 8) apart, the tilt accounts for 120 * 5 / 100 = 6 pixels and 2 remain.
    // The pupils must differ in X.
    return ((left.Y - right.Y) - (left.X - right.X) * pupils.Y / pupils.X) * MmPerPixel(points);
}

double Deviation(const std::vector<double>& values) {
    if (values.size() < 2)
        return NAN;
    double sum = 0;
    for (const double value : values)
        sum += value;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

SensorNoise::SensorNoise(float sigmaLevels, int seed) : _random(seed), _table(1 << 20) {
    std::normal_distribution<float> normal(0, sigmaLevels);
    std::ranges::generate(_table, [&] { return normal(_random); });
}

FaceImage SensorNoise::Added(const FaceImage& photo, Vec2 drift, int width, int height) {
    // A random start for each picture keeps the pictures of a clip from sharing the same noise.
    std::size_t next = std::uniform_int_distribution<std::size_t>(0, _table.size() - 1)(_random);
    FaceImage picture =
        FaceImage::Uninitialized(width > 0 ? width : photo.Width(), height > 0 ? height : photo.Height());
    for (int row = 0; row < picture.Height(); ++row) {
        for (int x = 0; x < picture.Width(); ++x) {
            // The fill is read from the photo at the same row and column, so `width` and `height`
            // must not exceed the photo's.
            Rgba32 pixel = ImageUtils::SampleBilinearOrFill(
                photo, Vec2(static_cast<float>(x), static_cast<float>(row)) + drift, photo.Row(row)[x]);
            for (std::uint8_t* channel : {&pixel.R, &pixel.G, &pixel.B}) {
                // Each channel takes the next value, three a pixel, and the index wraps because a
                // picture may need more than the table's 1,048,576.
                next = (next + 1) % _table.size();
                *channel = static_cast<std::uint8_t>(std::clamp(std::lround(*channel + _table[next]), 0L, 255L));
            }
            picture.Row(row)[x] = pixel;
        }
    }
    return picture;
}

std::optional<FacePipelineResult> Analyze(const FaceImage& photo, FacePose pose, bool mirrored, bool crop) {
    // The pipeline detects without a rotation on the copy that it mirrors itself.
    const int rotation = photo.Width() > photo.Height() && !mirrored ? FacePipeline::SuggestRotation(photo) : 0;
    return FacePipeline::Run(photo, rotation, mirrored, pose, QuorvaneConstants::DefaultTiltThreshold, crop);
}

} // namespace quorvane::bench
