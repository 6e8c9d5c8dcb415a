// How well side profiles are recognised and traced, and whether a person's two sides agree.
#include "bench/accuracy/Figures.h"
#include "bench/accuracy/Samples.h"
#include "core/lateral/LateralLandmarkFinder.h"
#include "core/measures/MeasureLateral.h"

#include <map>

namespace quorvane::bench {

namespace {

namespace fs = std::filesystem;
using namespace LateralLandmarkFinder;

// Measured in pixels of the photo, not of the crop, so the crop's scale does not change how strict
// it is.
constexpr float NoseTipTolerancePixels = 10;

/// Where a profile crop lies in its photo. The pipeline does not tell, so this is fitted to the same landmarks in both.
class CropPlacement {
public:
    // Analyzes the whole photo again as a frontal face, mirrored as the crop was, so that equal
    // indices mean the same landmark in both lists. If that finds no face, value() throws and the
    // run ends.
    CropPlacement(const FaceImage& photo, const FacePipelineResult& profile)
        : _flipped(profile.Flipped), _lastColumn(static_cast<float>(photo.Width() - 1)) {
        const std::vector<Vec2> inPhoto = Analyze(photo, FacePose::Frontal, _flipped).value().Wflw98;
        const Vec2 photoCentre = Centre(inPhoto);
        const Vec2 cropCentre = Centre(profile.Wflw98);
        float covariance = 0;
        float variance = 0;
        for (std::size_t i = 0; i < inPhoto.size(); ++i) {
            covariance += Vec2::Dot(inPhoto[i] - photoCentre, profile.Wflw98[i] - cropCentre);
            variance += (inPhoto[i] - photoCentre).SqrMagnitude();
        }
        // The least-squares scale for two point sets that differ by scale and shift but not by
        // rotation. Photo points at -10 and 10 about their centre and crop points at -20 and 20
        // give 400 / 200 = 2.
        _scale = covariance / variance;
        // Landmarks in the crop are truncated, which takes half a pixel off on average.
        _origin = photoCentre * _scale - (cropCentre + HalfPixel);
    }

    Vec2 CropFromPhoto(Vec2 point) const {
        if (_flipped)
            point.X = _lastColumn - point.X;
        // A whole coordinate is the middle of a pixel, so half a pixel is added before scaling and
        // taken off after. At scale 2 and a zero origin, 10 becomes 20.5, the middle of the crop
        // pixels 20 and 21.
        return (point + HalfPixel) * _scale - HalfPixel - _origin;
    }
    float PhotoPixels(float cropPixels) const { return cropPixels / _scale; }

private:
    static constexpr Vec2 HalfPixel{0.5f, 0.5f};

    static Vec2 Centre(const std::vector<Vec2>& points) {
        return std::accumulate(points.begin(), points.end(), Vec2()) / static_cast<float>(points.size());
    }

    bool _flipped;
    float _lastColumn;
    float _scale;
    // The crop's zero point in the scaled photo, so in crop pixels.
    Vec2 _origin;
};

// The defaults are the score of a profile that was not found: it counts as a miss in the shares
// and adds nothing to the outline errors or angles.
struct ProfileScore {
    bool Found = false;
    bool Ordered = false;
    bool TipHit = false;
    std::optional<double> OutlineError;
    float NasofrontalAngle = NAN;
};

// For each reference point, takes the traced row nearest in height and compares only the
// horizontal positions there. SagittalX and SagittalY run in parallel, and the trace must have at
// least one row.
double OutlineError(const LateralAnalyzer::Result& traced, const CropPlacement& placement, fs::path photo) {
    std::vector<double> distances;
    for (const auto& row : ReadTable(photo.replace_extension(".csv"))) {
        const Vec2 reference = placement.CropFromPhoto(PointOf(row));
        const auto nearest =
            std::ranges::min_element(traced.SagittalY, {}, [&](float y) { return std::abs(y - reference.Y); });
        const float x = traced.SagittalX[nearest - traced.SagittalY.begin()];
        distances.push_back(placement.PhotoPixels(std::abs(x - reference.X)));
    }
    return Mean(distances);
}

ProfileScore Score(const fs::path& file, bool facesRight, Vec2 referenceTip) {
    const FaceImage photo = LoadPhoto(file);
    const auto result = Analyze(photo);
    // A profile facing the wrong way counts as not found: right-facing photos must have been
    // flipped, left-facing ones not.
    ProfileScore score{.Found = result && result->IsLateral && result->Flipped == facesRight};
    if (!score.Found || !result->LateralAnalysis)
        return score;

    const std::vector<Vec2>& points = result->LateralAnalysis->LateralLandmarks;
    const CropPlacement placement(photo, *result);
    const float tipError = Vec2::Distance(points[NasalTip], placement.CropFromPhoto(referenceTip));
    // Y must rise strictly from each landmark to the next, so heights of 10, 20, 20 fail, as does
    // a missing point.
    score.Ordered = std::ranges::none_of(points, MeasureLateral::Missing) &&
                    std::ranges::adjacent_find(points, std::greater_equal(), &Vec2::Y) == points.end();
    score.TipHit = placement.PhotoPixels(tipError) <= NoseTipTolerancePixels;
    score.OutlineError = OutlineError(*result->LateralAnalysis, placement, file);
    score.NasofrontalAngle = MeasureLateral::AngleAt(points[Nasion], points[Glabella], points[NasalTip]);
    return score;
}

} // namespace

std::vector<Figure> ProfileFigures(const fs::path& faces) {
    std::map<fs::path, Vec2> tips;
    if (fs::exists(faces / "nose_tips.csv")) {
        // The keys are spelled as folder, side and file name so that they equal the paths PhotosIn
        // gives for the same photos.
        for (const auto& row : ReadTable(faces / "nose_tips.csv"))
            tips[faces / row.at(0) / (row.at(1) + ".jpg")] = PointOf(row);
    }

    std::vector<double> found, ordered, tipHits, outlineErrors, angleDifferences;
    std::map<fs::path, float> firstAngles;
    for (const std::string_view side : {"left", "right"}) {
        for (const fs::path& file : PhotosIn(faces / side)) {
            // Without this check, tips[file] would quietly insert a tip at the default position
            // and score against it.
            if (!tips.contains(file))
                throw std::runtime_error("nose_tips.csv has no line for " + file.string());
            const ProfileScore score = Score(file, side == "right", tips[file]);
            found.push_back(score.Found);
            ordered.push_back(score.Ordered);
            tipHits.push_back(score.TipHit);
            if (score.OutlineError)
                outlineErrors.push_back(*score.OutlineError);
            // A NaN stored as a person's first angle would make the difference to the other side
            // NaN too.
            if (std::isnan(score.NasofrontalAngle))
                continue;
            // The two sides of a person share a file stem. The left angle is stored first, and
            // emplace leaves it in place when the right one comes: 130 and then 134 degrees give a
            // difference of 4. A person with one usable side adds none.
            if (const auto [first, isNew] = firstAngles.emplace(file.stem(), score.NasofrontalAngle); !isNew)
                angleDifferences.push_back(std::abs(first->second - score.NasofrontalAngle));
        }
    }
    // The medians keep a few badly traced profiles from dominating the errors.
    return {{"profile_found", Mean(found)},
            {"profile_ordered", Mean(ordered)},
            {"nose_tip_hit", Mean(tipHits)},
            {"outline_error_px", Median(outlineErrors)},
            {"nfa_left_right_deg", Median(angleDifferences)}};
}

} // namespace quorvane::bench
