#include "bench/accuracy/Samples.h"

#include "core/face/QuorvaneConstants.h"
#include "core/pipeline/FacePipeline.h"
#include "host/image/FaceImageBridge.h"
#include "platform/image/ImageCodec.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace quorvane::bench {

namespace fs = std::filesystem;

std::vector<fs::path> PhotosIn(const fs::path& folder) {
    std::vector<fs::path> photos;
    std::error_code noFolder;
    for (const fs::path& file : fs::directory_iterator(folder, noFolder)) {
        if (file.extension() == ".jpg")
            photos.push_back(file);
    }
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
    if (!std::getline(lines, line))
        throw std::runtime_error("cannot read " + file.string());

    std::vector<std::vector<std::string>> rows;
    while (std::getline(lines >> std::ws, line)) {
        std::istringstream cells(line);
        rows.emplace_back();
        for (std::string cell; std::getline(cells, cell, ',');)
            rows.back().push_back(cell);
    }
    return rows;
}

Vec2 PointOf(const std::vector<std::string>& row) {
    return {std::stof(row.at(row.size() - 2)), std::stof(row.back())};
}

std::optional<FacePipelineResult> Analyze(const FaceImage& photo, FacePose pose, bool mirrored, bool crop) {
    // The pipeline detects without a rotation on the copy that it mirrors itself.
    const int rotation = photo.Width() > photo.Height() && !mirrored ? FacePipeline::SuggestRotation(photo) : 0;
    return FacePipeline::Run(photo, rotation, mirrored, pose, QuorvaneConstants::DefaultTiltThreshold, crop);
}

} // namespace quorvane::bench
