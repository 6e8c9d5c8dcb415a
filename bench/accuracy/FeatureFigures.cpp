// How much of a lid's or a brow's move on one side the measures that read it show.
#include "bench/accuracy/Figures.h"
#include "bench/accuracy/Pulls.h"
#include "bench/accuracy/Samples.h"
#include "core/face/QuorvaneConstants.h"

#include <array>
#include <cmath>
#include <functional>

namespace quorvane::bench {

namespace {

namespace fs = std::filesystem;
using namespace LandmarkLayout;
using Points = std::vector<Vec2>;

/// A point of one side moved up or down by a pull, and the measure that should show it.
struct Pull {
    const char* Name;
    int Point;
    float DownMm;
    float SigmaMm;
    double (*Measure)(const Points&);
    /// Printed as the measure's change when the same warp moves the found points themselves, in its unit.
    const char* IdealName = nullptr;
};

// A lid's pull is narrow, so that it moves the lid alone and neither the eye's corners nor its pupil. A brow's is
// broad, as a brow falls with the forehead above the eye, so that the pupil on that side moves too.
constexpr std::array Pulls{
    Pull{"lid_drop_response", RightUpperLid, 1.5f, 3, EyeAreaDifference, "lid_drop_ideal"},
    Pull{"lid_lift_response", RightUpperLid, -1, 3, EyeAreaDifference, "lid_lift_ideal"},
    Pull{"lower_lid_response", RightLowerLid, 1, 3, EyeAreaDifference, "lower_lid_ideal"},
    Pull{"brow_drop_response", RightMidBrow, 4, 20, BrowDifference, "brow_drop_ideal"},
};

std::optional<Points> FrontalLandmarks(const FaceImage& photo, bool mirrored = false) {
    const auto result = Analyze(photo, FacePose::Detect, mirrored);
    return result && !result->IsLateral ? std::optional(result->Wflw98) : std::nullopt;
}

Points ReferenceOr(const fs::path& photo, Points points) {
    for (const auto& row : ReadTable(fs::path(photo).replace_extension(".csv")))
        points.at(static_cast<std::size_t>(std::stoi(row.at(0)))) = PointOf(row);
    return points;
}

} // namespace

std::vector<Figure> FeatureFigures(const fs::path& faces) {
    std::array<std::vector<double>, Pulls.size()> responses, ideals;
    std::vector<double> eyeMirror, browMirror;
    for (const fs::path& file : PhotosIn(faces / "front")) {
        const FaceImage photo = LoadPhoto(file);
        const auto found = FrontalLandmarks(photo);
        if (!found)
            continue;
        // The mirror image shows the same differences with the sides swapped.
        if (const auto mirrored = FrontalLandmarks(photo, true)) {
            eyeMirror.push_back(std::abs(EyeAreaDifference(*found) + EyeAreaDifference(*mirrored)));
            browMirror.push_back(std::abs(BrowDifference(*found) + BrowDifference(*mirrored)));
        }
        // Pulled where the reference has the point, otherwise where the network found it.
        const Points reference = ReferenceOr(file, *found);
        const float pixelsPerMm =
            Vec2::Distance(reference[RightPupil], reference[LeftPupil]) / QuorvaneConstants::StdPupilDistMm;
        for (std::size_t k = 0; k < Pulls.size(); ++k) {
            const Pull& pull = Pulls[k];
            const float drop = pull.DownMm * pixelsPerMm, sigma = pull.SigmaMm * pixelsPerMm;
            const Vec2 centre = reference[static_cast<std::size_t>(pull.Point)];
            Points moved = *found;
            for (Vec2& point : moved)
                point = PulledPoint(point, centre, drop, sigma);
            const double ideal = pull.Measure(moved) - pull.Measure(*found);
            ideals[k].push_back(ideal);
            if (const auto pulled = FrontalLandmarks(Pulled(photo, centre, drop, sigma)))
                responses[k].push_back((pull.Measure(*pulled) - pull.Measure(*found)) / ideal);
        }
    }
    std::vector<Figure> figures{{"mirror_eye_diff_mm2", Mean(eyeMirror)}, {"mirror_brow_mm", Mean(browMirror)}};
    for (std::size_t k = 0; k < Pulls.size(); ++k)
        figures.push_back({Pulls[k].Name, Mean(responses[k])});
    for (std::size_t k = 0; k < Pulls.size(); ++k)
        figures.push_back({Pulls[k].IdealName, Mean(ideals[k])});
    return figures;
}

} // namespace quorvane::bench
