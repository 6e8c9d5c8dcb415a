// How near the landmarks of frontal faces lie to the reference points, and how well they show asymmetry.
#include "bench/accuracy/Figures.h"
#include "bench/accuracy/Samples.h"
#include "core/image/ImageUtils.h"
#include "core/pipeline/QuorvaneConstants.h"

#include <map>

namespace quorvane::bench {

namespace {

namespace fs = std::filesystem;

constexpr float DroopMm = 4;
constexpr float DroopSigmaMm = 13;

std::map<int, Vec2> ReadReference(fs::path photo) {
    std::map<int, Vec2> points;
    for (const auto& row : ReadTable(photo.replace_extension(".csv")))
        points[std::stoi(row.at(0))] = PointOf(row);
    return points;
}

/// The photo with the point `topLeft` pulled down by `drop` pixels, and its surroundings less the farther they are.
FaceImage Drooped(const FaceImage& photo, Vec2 topLeft, float drop, float sigma) {
    const Vec2 target(topLeft.X, static_cast<float>(photo.Height() - 1) - topLeft.Y - drop);
    FaceImage drooped = photo.Clone();
    for (int bufferRow = 0; bufferRow < photo.Height(); ++bufferRow) {
        for (int x = 0; x < photo.Width(); ++x) {
            const Vec2 pixel(static_cast<float>(x), static_cast<float>(bufferRow));
            const float sigmasSquared = (pixel - target).SqrMagnitude() / (sigma * sigma);
            if (sigmasSquared < 25)
                drooped.Row(bufferRow)[x] = ImageUtils::SampleBilinearOrFill(
                    photo, {pixel.X, pixel.Y + drop * std::exp(-sigmasSquared / 2)}, QuorvaneConstants::FillColorWhite);
        }
    }
    return drooped;
}

std::optional<std::vector<Vec2>> FrontalLandmarks(const FaceImage& photo, bool mirrored = false) {
    const auto result = Analyze(photo, FacePose::Detect, mirrored);
    return result && !result->IsLateral ? std::optional(result->Wflw98) : std::nullopt;
}

} // namespace

std::vector<Figure> FrontalFigures(const fs::path& faces) {
    std::vector<double> found, pointErrors, asymmetryErrors, mirrorErrors, droopResponses;
    for (const fs::path& file : PhotosIn(faces / "smile"))
        found.push_back(FrontalLandmarks(LoadPhoto(file)).has_value());

    for (const fs::path& file : PhotosIn(faces / "front")) {
        const FaceImage photo = LoadPhoto(file);
        const auto landmarks = FrontalLandmarks(photo);
        found.push_back(landmarks.has_value());
        if (!landmarks)
            continue;

        const auto reference = ReadReference(file);
        const float pixelsPerMm = Vec2::Distance(reference.at(QuorvaneConstants::LmRightPupil),
                                                 reference.at(QuorvaneConstants::LmLeftPupil)) /
                                  QuorvaneConstants::StdPupilDistMm;
        for (const auto& [index, point] : reference)
            pointErrors.push_back(Vec2::Distance(landmarks->at(index), point) / pixelsPerMm);

        const float asymmetry = Asymmetry(*landmarks);
        asymmetryErrors.push_back(std::abs(asymmetry - Asymmetry(reference)) / pixelsPerMm);
        if (const auto mirrored = FrontalLandmarks(photo, true))
            mirrorErrors.push_back(std::abs(asymmetry + Asymmetry(*mirrored)) / pixelsPerMm);

        const float drop = DroopMm * pixelsPerMm;
        if (const auto drooped = FrontalLandmarks(
                Drooped(photo, reference.at(LandmarkLayout::RightMouthCorner), drop, DroopSigmaMm * pixelsPerMm)))
            droopResponses.push_back((Asymmetry(*drooped) - asymmetry) / drop);
    }
    return {{"front_found", Mean(found)},
            {"point_error_mm", Mean(pointErrors)},
            {"fai_error_mm", Mean(asymmetryErrors)},
            {"mirror_fai_mm", Mean(mirrorErrors)},
            {"droop_response", Mean(droopResponses)}};
}

} // namespace quorvane::bench
