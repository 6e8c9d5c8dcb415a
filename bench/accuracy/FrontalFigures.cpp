// How near the landmarks of frontal faces lie to the reference points, and how well they show asymmetry.
#include "bench/accuracy/Figures.h"
#include "bench/accuracy/Pulls.h"
#include "bench/accuracy/Samples.h"
#include "core/face/QuorvaneConstants.h"
#include "core/image/ImageUtils.h"

#include <array>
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

/// A corner pulled down (a positive drop) or up by so many millimetres, with the picture about it the less the farther
/// it lies, in a bell this many millimetres wide, and how much the asymmetry grows with each pixel of the drop. The
/// figure of the same warp on the reference points is named where it tells something of its own.
struct Pull {
    const char* Name;
    int Corner;
    float DownMm;
    float SigmaMm;
    float AsymmetryPerDrop;
    const char* IdealName = nullptr;
};

// The mouth's pulls are alike in full. An eye's inner corner lies 15 mm from its pupil, which a narrower pull leaves
// where it is.
constexpr std::array Pulls{
    Pull{"droop_response", LandmarkLayout::RightMouthCorner, DroopMm, DroopSigmaMm, 1, "droop_ideal"},
    Pull{"droop_left_response", LandmarkLayout::LeftMouthCorner, DroopMm, DroopSigmaMm, -1},
    Pull{"lift_response", LandmarkLayout::RightMouthCorner, -DroopMm, DroopSigmaMm, 1},
    Pull{"eye_drop_response", LandmarkLayout::RightEyeInner, 2, 5, -1, "eye_drop_ideal"},
};

std::optional<std::vector<Vec2>> FrontalLandmarks(const FaceImage& photo, bool mirrored = false) {
    const auto result = Analyze(photo, FacePose::Detect, mirrored);
    return result && !result->IsLateral ? std::optional(result->Wflw98) : std::nullopt;
}

} // namespace

std::vector<Figure> FrontalFigures(const fs::path& faces) {
    std::vector<double> found, pointErrors, asymmetryErrors, mirrorErrors;
    std::array<std::vector<double>, Pulls.size()> responses, idealResponses;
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

        for (std::size_t k = 0; k < Pulls.size(); ++k) {
            const Pull& pull = Pulls[k];
            const float drop = pull.DownMm * pixelsPerMm;
            const float sigma = pull.SigmaMm * pixelsPerMm;
            const Vec2 corner = reference.at(pull.Corner);
            if (const auto pulled = FrontalLandmarks(Pulled(photo, corner, drop, sigma)))
                responses[k].push_back((Asymmetry(*pulled) - asymmetry) / (drop * pull.AsymmetryPerDrop));

            // The same warp on the reference points themselves: what reading it in full gives.
            if (!pull.IdealName)
                continue;
            auto moved = reference;
            for (auto& [index, point] : moved)
                point = PulledPoint(point, corner, drop, sigma);
            idealResponses[k].push_back((Asymmetry(moved) - Asymmetry(reference)) / (drop * pull.AsymmetryPerDrop));
        }
    }
    std::vector<Figure> figures{{"front_found", Mean(found)},
                                {"point_error_mm", Mean(pointErrors)},
                                {"fai_error_mm", Mean(asymmetryErrors)},
                                {"mirror_fai_mm", Mean(mirrorErrors)}};
    for (std::size_t k = 0; k < Pulls.size(); ++k)
        figures.push_back({Pulls[k].Name, Mean(responses[k])});
    for (std::size_t k = 0; k < Pulls.size(); ++k) {
        if (Pulls[k].IdealName)
            figures.push_back({Pulls[k].IdealName, Mean(idealResponses[k])});
    }
    return figures;
}

} // namespace quorvane::bench
