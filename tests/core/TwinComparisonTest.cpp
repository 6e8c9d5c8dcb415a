// Where the lids' and the brows' evidence in the photo sets twins that the network placed at the wrong heights.
#include "core/detect/TwinComparison.h"
#include "core/detect/BrowEvidence.h"
#include "core/detect/FaceAxes.h"
#include "core/detect/LidEvidence.h"
#include "core/detect/PupilEvidence.h"
#include "core/image/ImageUtils.h"
#include "core/image/LandmarkLayout.h"
#include "tests/support/SyntheticFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <utility>

namespace quorvane {
namespace {

using namespace LandmarkLayout;
using Refiner = std::function<std::vector<Vec2>(const FaceImage&, std::vector<Vec2>)>;

/// A made-up face `Zoom` times as many pixels across as the smallest: there, pupils 252 pixels apart, 4 pixels a
/// millimetre of an average face, and the compared points 25 mm either side of the midline. It leans by `Turn`
/// radians about the photo's middle.
struct Scene {
    float Zoom = 1;
    float Turn = 0;
    /// The lights' small reflections in each eye below the points, at the same place across the photo on both sides,
    /// and left where they are when a side moves, as on a cornea beneath a lid.
    bool Lights = false;

    Vec2 Middle() const { return Vec2(226, 175) * Zoom; }
    /// A point of the upright face where the leaning photo shows it, and back.
    Vec2 Leant(Vec2 upright, float turn) const {
        const Vec2 from = upright - Middle();
        return Middle() + Vec2(from.X * std::cos(turn) - from.Y * std::sin(turn),
                               from.X * std::sin(turn) + from.Y * std::cos(turn));
    }
    Vec2 Leant(Vec2 upright) const { return Leant(upright, Turn); }
    Vec2 Upright(Vec2 leant) const { return Leant(leant, -Turn); }

    float Midline() const { return 226 * Zoom; }
    float PixelsPerMm() const { return 4 * Zoom; }
    float PointOut() const { return 100 * Zoom; }
    float PointHeight() const { return 200 * Zoom; }

    /// A lid's or a brow's edge across the face at the points' height, a fold above it and a mark below it, each
    /// varying across so that only the mirror image matches; nothing repeats within the heights compared.
    float Texture(float out, float y) const {
        out /= Zoom;
        const float down = y / Zoom - 200;
        const auto bell = [](float x) { return std::exp(-x * x / 2); };
        return 120 + 50 * std::tanh(-down / 2) + 35 * bell((down + 6) / 1.5f) * (1 + 0.4f * std::sin(out / 4)) -
               30 * bell((down - 5) / 2) * (1 + 0.5f * std::cos(out / 3));
    }

    /// Whether an upright point lies in a reflection of the lights: two spots half a millimetre wide, 1 to 2 mm below
    /// each point and to the photo's right of it on either side.
    bool Lit(Vec2 upright) const {
        if (!Lights)
            return false;
        for (const float point : {Midline() - PointOut(), Midline() + PointOut()}) {
            for (const Vec2 spot : {Vec2(4, 5), Vec2(-3, 7)}) {
                if (Vec2::Distance(upright, Vec2(point, PointHeight()) + spot * Zoom) < Zoom)
                    return true;
            }
        }
        return false;
    }

    /// A face whose halves are mirror images, but for the right one's being moved down by these pixels.
    FaceImage Face(float rightDown) const {
        FaceImage photo =
            FaceImage::Filled(static_cast<int>(452 * Zoom), static_cast<int>(350 * Zoom), Rgba32(0, 0, 0, 255));
        for (int y = 0; y < photo.Height(); ++y) {
            for (int x = 0; x < photo.Width(); ++x) {
                const Vec2 upright = Upright(Vec2(static_cast<float>(x), static_cast<float>(y)));
                const float out = std::abs(upright.X - Midline());
                const float shift = upright.X < Midline() ? rightDown : 0;
                const auto level =
                    static_cast<std::uint8_t>(Lit(upright) ? 250 : std::lround(Texture(out, upright.Y - shift)));
                photo.RowFromTop(y)[x] = Rgba32(level, level, level, 255);
            }
        }
        return photo;
    }

    /// Landmarks with the twins of `pair` at these heights over the points' own, every other lid and brow point above
    /// the photo, where nothing is read, and the rest on the midline. Twins whose surroundings are compared `belowMm`
    /// under them, in millimetres of the face's pupils, are placed that far above the points.
    std::vector<Vec2> Landmarks(TwinComparison::Pair pair, float rightDown, float leftDown, float belowMm = 0) const {
        std::vector<Vec2> landmarks(Count, Vec2(Midline(), 300 * Zoom));
        landmarks[RightPupil] = Leant(Vec2(Midline() - 126 * Zoom, 100 * Zoom));
        landmarks[LeftPupil] = Leant(Vec2(Midline() + 126 * Zoom, 100 * Zoom));
        for (int point = RightBrow.First; point <= LeftEye.Last; ++point) {
            if (!Nose.Contains(point))
                landmarks[point] = Vec2(Midline(), -30);
        }
        float above = 0;
        for (int placing = 0; placing < 2; ++placing) {
            landmarks[pair.Right] = Leant(Vec2(Midline() - PointOut(), PointHeight() + rightDown - above));
            landmarks[pair.Left] = Leant(Vec2(Midline() + PointOut(), PointHeight() + leftDown - above));
            // The pair may be the pupils, which set the face's millimetre.
            above = belowMm * FaceAxes::Of(landmarks).PixelsPerMm;
        }
        return landmarks;
    }
};

struct Feature {
    const char* Name;
    TwinComparison::Pair Pair;
    TwinComparison::Setting Compared;
    Refiner Refine;
};

const Feature Features[] = {
    {"upper lids", LidEvidence::Pairs[0], LidEvidence::Lids,
     [](const FaceImage& photo, std::vector<Vec2> landmarks) {
         return LidEvidence::Refine(photo, std::move(landmarks));
     }},
    {"mid brows",
     {RightMidBrow, LeftMidBrow},
     BrowEvidence::Brows,
     [](const FaceImage& photo, std::vector<Vec2> landmarks) {
         return BrowEvidence::Refine(photo, std::move(landmarks));
     }},
    {"pupils", PupilEvidence::Pairs[0], PupilEvidence::Pupils,
     [](const FaceImage& photo, std::vector<Vec2> landmarks) {
         return PupilEvidence::Refine(photo, std::move(landmarks));
     }},
};

TEST(TwinComparison, SetsEachPointAsHighOnItsSurroundingsAsItsTwin) {
    // The network reads a lowered or raised side short, or drags the other side along.
    struct Case {
        const char* Name;
        float RightDownMm;
        float RightPlacedMm, LeftPlacedMm;
    };
    const Case cases[] = {
        {"right side lowered 1.5 mm, read at a third", 1.5f, -1, 0},
        {"right side raised 1 mm, not read", -1, 1, 0},
        {"right side lowered 2 mm, the left dragged along", 2, -0.8f, 0.6f},
        {"level sides, the left placed 1 mm high", 0, 0, -1},
    };
    // A face of many pixels reads as a small one does, a leaning one as an upright one, and one with the lights
    // reflected in its eyes as one without.
    for (const Scene scene : {Scene{1}, Scene{3.5f}, Scene{1, 0.5f}, Scene{1, 0, true}, Scene{3.5f, 0, true}}) {
        const float mm = scene.PixelsPerMm();
        for (const Case& c : cases) {
            const FaceImage photo = scene.Face(c.RightDownMm * mm);
            for (const Feature& feature : Features) {
                SCOPED_TRACE(testing::Message() << c.Name << ", " << feature.Name << ", zoom " << scene.Zoom
                                                << ", turn " << scene.Turn << ", lights " << scene.Lights);
                const auto [right, left] = feature.Pair;
                const auto placed = scene.Landmarks(feature.Pair, (c.RightDownMm + c.RightPlacedMm) * mm,
                                                    c.LeftPlacedMm * mm, feature.Compared.BelowMm);
                const auto refined = feature.Refine(photo, placed);
                const Vec2 rightBefore = scene.Upright(placed[right]), leftBefore = scene.Upright(placed[left]);
                const Vec2 rightAfter = scene.Upright(refined[right]), leftAfter = scene.Upright(refined[left]);
                // A face of 4 pixels a millimetre is read to within a twentieth of how far the network was out.
                const float placedApart = (rightBefore.Y - leftBefore.Y) / mm;
                EXPECT_NEAR((rightAfter.Y - leftAfter.Y) / mm, c.RightDownMm,
                            0.02f + 0.05f * std::abs(placedApart - c.RightDownMm));
                // Both move about where the network put them between them, and only up or down the face.
                EXPECT_NEAR(rightAfter.Y + leftAfter.Y, rightBefore.Y + leftBefore.Y, 0.01f * mm);
                EXPECT_NEAR(rightAfter.X, rightBefore.X, 0.01f * mm);
                for (int point = 0; point < Count; ++point) {
                    if (point != right && point != left) {
                        EXPECT_EQ(refined[point], placed[point]) << "landmark " << point;
                    }
                }
            }
        }
    }
}

/// The photo with noise of `sigma` levels added to every pixel; as it is for none.
FaceImage Noisy(FaceImage photo, float sigma, std::mt19937& random) {
    if (!(sigma > 0))
        return photo;
    std::normal_distribution<float> normal(0, sigma);
    for (Rgba32& pixel : photo.Pixels()) {
        const auto level = static_cast<std::uint8_t>(std::clamp(std::lround(pixel.R + normal(random)), 0L, 255L));
        pixel = Rgba32(level, level, level, 255);
    }
    return photo;
}

TEST(TwinComparison, AMirroredPhotoGetsTheMirroredHeightsAndASymmetricFaceStays) {
    // A noisy face whose lights are taken out, large or small, is read as exactly mirrored as a clean one: the
    // surroundings at the edge of what is read are opened as fully on both sides, wherever that edge falls between the
    // pixels.
    struct Case {
        Scene Shown;
        float Noise;
    };
    for (const Case& c : {Case{Scene{}, 0}, Case{Scene{2.3f, 0, true}, 20}, Case{Scene{3.5f, 0, true}, 40}}) {
        const Scene& scene = c.Shown;
        const float mm = scene.PixelsPerMm();
        std::mt19937 random(11);
        const FaceImage photo = Noisy(scene.Face(1.5f * mm), c.Noise, random);
        FaceImage mirrored = photo.Clone();
        ImageUtils::FlipHorizontal(mirrored);
        const auto mirror = [&](Vec2 point) { return Vec2(static_cast<float>(photo.Width() - 1) - point.X, point.Y); };
        for (const Feature& feature : Features) {
            SCOPED_TRACE(testing::Message() << feature.Name << ", zoom " << scene.Zoom << ", noise " << c.Noise);
            const auto [right, left] = feature.Pair;
            const auto placed = scene.Landmarks(feature.Pair, 0.5f * mm, 0.2f * mm, feature.Compared.BelowMm);
            // The mirror image of each landmark, under its twin's number.
            auto placedMirrored = placed;
            for (const auto& [point, twin] : {std::pair(right, left), std::pair(RightPupil, LeftPupil)}) {
                placedMirrored[point] = mirror(placed[twin]);
                placedMirrored[twin] = mirror(placed[point]);
            }
            const auto refined = feature.Refine(photo, placed);
            const auto refinedMirrored = feature.Refine(mirrored, placedMirrored);
            ASSERT_GT(std::abs(refined[right].Y - placed[right].Y), 0.4f * mm);
            // As exactly as the sums' rounding allows.
            EXPECT_LT((refinedMirrored[left] - mirror(refined[right])).Magnitude(), 1e-4f * mm);
            EXPECT_LT((refinedMirrored[right] - mirror(refined[left])).Magnitude(), 1e-4f * mm);
            if (c.Noise > 0)
                continue;
            const auto level = scene.Landmarks(feature.Pair, 0.3f * mm, 0.3f * mm, feature.Compared.BelowMm);
            const auto kept = feature.Refine(scene.Face(0), level);
            EXPECT_NEAR(kept[right].Y, level[right].Y, 1e-3f * mm);
            EXPECT_NEAR(kept[left].Y, level[left].Y, 1e-3f * mm);
        }
    }
}

TEST(TwinComparison, ANoisierPhotoIsTrustedLessAndOneWhoseSidesAreNotAlikeNotAtAll) {
    const Scene scene;
    const float mm = scene.PixelsPerMm();
    for (const Feature& feature : Features) {
        SCOPED_TRACE(feature.Name);
        const auto placed = scene.Landmarks(feature.Pair, 0.5f * mm, 0, feature.Compared.BelowMm);
        // The photo's answer falls back to the network's smoothly as the noise grows, with no step between.
        TwinComparison::Reading before{0, 0, 1};
        std::mt19937 random(7);
        for (const float noise : {5.0f, 20.0f, 80.0f}) {
            const FaceImage photo = Noisy(scene.Face(1.5f * mm), noise, random);
            const auto reading = TwinComparison::Measure(photo, placed, feature.Pair, feature.Compared);
            SCOPED_TRACE(testing::Message() << "noise " << noise);
            EXPECT_GT(reading.Spread, before.Spread);
            EXPECT_LT(reading.Weight, before.Weight);
            EXPECT_GT(reading.Weight, 0.5f);
            before = reading;
        }

        // A picture of no face, whose sides share only a gradient, and a face whose left side is hidden under
        // something else.
        const auto synthetic = SyntheticFace::Front().Landmarks;
        EXPECT_EQ(feature.Refine(SyntheticFace::Photo(), synthetic), synthetic);
        FaceImage hidden = scene.Face(1.5f * mm);
        for (int y = 0; y < hidden.Height(); ++y) {
            for (int x = static_cast<int>(scene.Midline()) + 40; x < hidden.Width(); ++x) {
                const auto level =
                    static_cast<std::uint8_t>(128 + 60 * std::sin(x / 3.3f + y / 5.0f) * std::cos(y / 2.1f));
                hidden.RowFromTop(y)[x] = Rgba32(level, level, level, 255);
            }
        }
        EXPECT_EQ(feature.Refine(hidden, placed), placed);
    }
}

/// An eye of a made-up face, 4 pixels a millimetre: a dark pupil in an iris, the white about it, the skin above an
/// upper lid whose edge holds the lashes, `lidDownMm` lower on the right side than on the left.
FaceImage Eyes(float rightLidDownMm) {
    constexpr float mm = 4, midline = 226, height = 175, out = 126;
    FaceImage photo = FaceImage::Filled(452, 350, Rgba32(0, 0, 0, 255));
    for (int y = 0; y < photo.Height(); ++y) {
        for (int x = 0; x < photo.Width(); ++x) {
            const bool right = static_cast<float>(x) < midline;
            const float across = std::abs(static_cast<float>(x) - midline) - out;
            const float down = (static_cast<float>(y) - height) / mm;
            const float fromCentre = std::hypot(across / mm, down);
            const float lid = -2.5f + (right ? rightLidDownMm : 0) + 0.02f * across / mm * across / mm;
            float level = fromCentre < 2 ? 25 : fromCentre < 5.5f ? 70 + 10 * std::sin(across) : 210;
            if (down < lid)
                level = down > lid - 0.5f ? 40 : 160;
            else if (down > 4.5f - 0.01f * across / mm * across / mm)
                level = 150;
            const auto value = static_cast<std::uint8_t>(level);
            photo.RowFromTop(y)[x] = Rgba32(value, value, value, 255);
        }
    }
    return photo;
}

TEST(TwinComparison, AnUpperLidLoweredOnOneSideLeavesThePupilsWhereTheyAre) {
    std::vector<Vec2> landmarks(Count, Vec2(226, 300));
    landmarks[RightPupil] = Vec2(100, 175);
    landmarks[LeftPupil] = Vec2(352, 175);
    for (const float lidDownMm : {0.0f, 1.0f, 2.0f}) {
        SCOPED_TRACE(testing::Message() << "the right lid lowered " << lidDownMm << " mm");
        const auto refined = PupilEvidence::Refine(Eyes(lidDownMm), landmarks);
        EXPECT_NEAR(refined[RightPupil].Y, 175, 0.1f * 4);
        EXPECT_NEAR(refined[LeftPupil].Y, 175, 0.1f * 4);
    }
}

} // namespace
} // namespace quorvane
