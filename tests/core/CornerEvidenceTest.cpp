// Where the corners' evidence in the photo moves corners that the network placed out of true.
#include "core/detect/CornerEvidence.h"
#include "core/image/ImageUtils.h"
#include "core/image/LandmarkLayout.h"
#include "tests/support/SyntheticFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane {
namespace {

using namespace LandmarkLayout;

/// A made-up face `Zoom` times as many pixels across as the smallest: there, pupils 252 pixels apart, 4 pixels a
/// millimetre of an average face, and the corners 25 mm either side of the midline.
struct Scene {
    float Zoom = 1;

    float Midline() const { return 226 * Zoom; }
    float PixelsPerMm() const { return 4 * Zoom; }
    float CornerOut() const { return 100 * Zoom; }
    float CornerHeight() const { return 260 * Zoom; }

    /// Brightness that varies both across and down, so that either shift shows, with fine detail, as of an eye's
    /// lids, that a shift of over a millimetre lays onto other detail.
    float Texture(float out, float down) const {
        out /= Zoom;
        down /= Zoom;
        return 128 + 40 * std::sin(out / 6) * std::cos(down / 7) + 25 * std::sin((out + down) / 9) +
               30 * std::sin(out / 1.4f + 0.5f) * std::sin(down / 1.6f);
    }

    /// A face whose halves are mirror images, but for the right one's being moved outward and down by these pixels.
    FaceImage Face(float rightOut, float rightDown) const {
        FaceImage photo =
            FaceImage::Filled(static_cast<int>(452 * Zoom), static_cast<int>(350 * Zoom), Rgba32(0, 0, 0, 255));
        for (int y = 0; y < photo.Height(); ++y) {
            for (int x = 0; x < photo.Width(); ++x) {
                const float out = std::abs(static_cast<float>(x) - Midline());
                const float value = static_cast<float>(x) < Midline()
                                        ? Texture(out - rightOut, static_cast<float>(y) - rightDown)
                                        : Texture(out, static_cast<float>(y));
                const auto level = static_cast<std::uint8_t>(std::lround(value));
                photo.RowFromTop(y)[x] = Rgba32(level, level, level, 255);
            }
        }
        return photo;
    }

    /// Landmarks with the corners of some pairs at these places, those of the others above the photo, and the rest
    /// on the midline.
    std::vector<Vec2> Landmarks(const std::vector<CornerEvidence::Pair>& moved, Vec2 right, Vec2 left) const {
        std::vector<Vec2> landmarks(Count, Vec2(Midline(), 200 * Zoom));
        landmarks[RightPupil] = Vec2(Midline() - 126 * Zoom, 100 * Zoom);
        landmarks[LeftPupil] = Vec2(Midline() + 126 * Zoom, 100 * Zoom);
        for (const auto& [rightTwin, leftTwin] :
             {CornerEvidence::InnerEyeCorners, CornerEvidence::MouthCorners, CornerEvidence::InnerMouthCorners}) {
            landmarks[rightTwin] = Vec2(Midline() - CornerOut(), -30);
            landmarks[leftTwin] = Vec2(Midline() + CornerOut(), -30);
        }
        for (const auto& [rightTwin, leftTwin] : moved) {
            landmarks[rightTwin] = right;
            landmarks[leftTwin] = left;
        }
        return landmarks;
    }

    /// The photo with its left side, from a little beyond the midline, blended by the share `covered` into a pattern
    /// unlike the face, as of something laid over it.
    FaceImage Covered(FaceImage photo, float covered) const {
        for (int y = 0; y < photo.Height(); ++y) {
            for (int x = static_cast<int>(Midline()) + 40; x < photo.Width(); ++x) {
                const float other = 128 + 60 * std::sin(x / 3.3f + y / 5.0f) * std::cos(y / 2.1f);
                Rgba32& pixel = photo.RowFromTop(y)[x];
                const auto level = static_cast<std::uint8_t>(std::lround(pixel.R + covered * (other - pixel.R)));
                pixel = Rgba32(level, level, level, 255);
            }
        }
        return photo;
    }

    /// The photo tells only how the twins lie against each other: how much further out from the midline, and how
    /// much lower, one stands than the other; in millimetres.
    Vec2 Against(Vec2 right, Vec2 left) const {
        return Vec2((Midline() - right.X) - (left.X - Midline()), right.Y - left.Y) / PixelsPerMm();
    }
};

TEST(CornerEvidence, SetsEachCornerOnItsSurroundingsAsItsTwinIs) {
    // The network, pulled towards symmetry, sets a corner too far in or out as well as too high.
    struct Case {
        const char* Name;
        float RightOutMm, RightDownMm;
        Vec2 RightPlacedMm, LeftPlacedMm;
    };
    const Case cases[] = {
        {"right corner set 2 mm in", 0, 0, {2, 0}, {0, 0}},
        {"left corner set 2 mm out", 0, 0, {0, 0}, {2, 0}},
        {"drooped right corner read short and in", 0, 3, {1.5f, -0.5f}, {0, 0.5f}},
        {"right half wider, its corner read level", 1.5f, 0, {1.5f, 0}, {0, 0}},
        {"lowered right corner read at a fifth of its drop, the other dragged along", 0, 3, {0, -2}, {0, 0.4f}},
    };
    // Each pair is measured and moved on its own: the other pair, which the photo does not show, stays.
    const std::vector<std::vector<CornerEvidence::Pair>> pairs{
        {CornerEvidence::InnerEyeCorners}, {CornerEvidence::MouthCorners, CornerEvidence::InnerMouthCorners}};
    // A face of many pixels reads as a small one does.
    for (const Scene scene : {Scene{1}, Scene{3.5f}}) {
        const float mm = scene.PixelsPerMm();
        for (const Case& c : cases) {
            const FaceImage photo = scene.Face(c.RightOutMm * mm, c.RightDownMm * mm);
            const Vec2 rightTruth(scene.Midline() - scene.CornerOut() - c.RightOutMm * mm,
                                  scene.CornerHeight() + c.RightDownMm * mm);
            const Vec2 leftTruth(scene.Midline() + scene.CornerOut(), scene.CornerHeight());
            const Vec2 truth = scene.Against(rightTruth, leftTruth);
            for (const auto& moved : pairs) {
                SCOPED_TRACE(testing::Message() << c.Name << ", landmarks " << moved[0].Right << " and "
                                                << moved[0].Left << ", zoom " << scene.Zoom);
                const auto placed =
                    scene.Landmarks(moved, rightTruth + c.RightPlacedMm * mm, leftTruth + c.LeftPlacedMm * mm);
                const auto refined = CornerEvidence::Refine(photo, placed);
                for (const auto& [right, left] : moved) {
                    const Vec2 found = scene.Against(refined[right], refined[left]);
                    EXPECT_NEAR(found.X, truth.X, 0.1f);
                    EXPECT_NEAR(found.Y, truth.Y, 0.1f);
                }
                const auto isMoved = [&](int point) {
                    return std::ranges::any_of(
                        moved, [&](const auto& pair) { return pair.Right == point || pair.Left == point; });
                };
                for (int point = 0; point < Count; ++point) {
                    if (!isMoved(point)) {
                        EXPECT_EQ(refined[point], placed[point]) << "landmark " << point;
                    }
                }
            }
        }
    }
}

TEST(CornerEvidence, AMirroredPhotoGetsTheMirroredCorners) {
    // A photo and its mirror image must show the same asymmetry with the sides swapped, or the index leans one way.
    for (const Scene scene : {Scene{1}, Scene{3.5f}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << scene.Zoom);
        const float mm = scene.PixelsPerMm();
        // The drooped right corner read short and in, as the network reads it.
        const FaceImage photo = scene.Face(0, 3 * mm);
        FaceImage mirrored = photo.Clone();
        ImageUtils::FlipHorizontal(mirrored);
        const auto mirror = [&](Vec2 point) { return Vec2(static_cast<float>(photo.Width() - 1) - point.X, point.Y); };

        const std::vector<CornerEvidence::Pair> pairs{CornerEvidence::InnerEyeCorners, CornerEvidence::MouthCorners,
                                                      CornerEvidence::InnerMouthCorners};
        const Vec2 right(scene.Midline() - scene.CornerOut() + 1.5f * mm, scene.CornerHeight() + 2.5f * mm);
        const Vec2 left(scene.Midline() + scene.CornerOut(), scene.CornerHeight() + 0.5f * mm);
        const auto placed = scene.Landmarks(pairs, right, left);
        // The mirror image of each landmark, under its twin's number.
        auto placedMirrored = placed;
        for (const auto& [rightTwin, leftTwin] : pairs) {
            placedMirrored[rightTwin] = mirror(placed[leftTwin]);
            placedMirrored[leftTwin] = mirror(placed[rightTwin]);
        }
        placedMirrored[RightPupil] = mirror(placed[LeftPupil]);
        placedMirrored[LeftPupil] = mirror(placed[RightPupil]);

        const auto refined = CornerEvidence::Refine(photo, placed);
        const auto refinedMirrored = CornerEvidence::Refine(mirrored, placedMirrored);
        ASSERT_NE(refined, placed);
        for (const auto& [rightTwin, leftTwin] : pairs) {
            for (const auto& [point, twin] : {std::pair(rightTwin, leftTwin), std::pair(leftTwin, rightTwin)}) {
                const Vec2 apart = refinedMirrored[twin] - mirror(refined[point]);
                EXPECT_LT(apart.Magnitude(), 0.02f * mm) << "landmark " << point;
            }
        }
    }
}

TEST(CornerEvidence, ASideFadingUnderSomethingElseFallsBackToTheNetworkSmoothly) {
    // The drooped right corner read short, as the network reads it. The photo's answer moves it down to the truth
    // where both sides are clear, and less and less of the way as the left side fades under something else, never all
    // or nothing.
    const Scene scene;
    const float mm = scene.PixelsPerMm();
    const Vec2 right(scene.Midline() - scene.CornerOut(), scene.CornerHeight() + 1 * mm);
    const Vec2 left(scene.Midline() + scene.CornerOut(), scene.CornerHeight());
    const auto placed = scene.Landmarks({CornerEvidence::MouthCorners}, right, left);
    const float placedDown = scene.Against(right, left).Y;
    float before = 1;
    for (int step = 0; step <= 20; ++step) {
        const float covered = static_cast<float>(step) / 20;
        SCOPED_TRACE(testing::Message() << "covered " << covered);
        const auto refined = CornerEvidence::Refine(scene.Covered(scene.Face(0, 3 * mm), covered), placed);
        // The share of the way from the network's places to the truth, 2 mm further down.
        const float share = (scene.Against(refined[RightMouthCorner], refined[LeftMouthCorner]).Y - placedDown) / 2;
        if (step == 0) {
            EXPECT_GT(share, 0.95f);
        }
        EXPECT_LT(share, before + 0.02f);
        EXPECT_GT(share, before - 0.45f);
        before = share;
    }
    EXPECT_EQ(before, 0);
}

TEST(CornerEvidence, APictureWhoseSidesAreNotAlikeMovesNothing) {
    // Only its rows' gradient is the same on both sides, which a coarse grid can match; the fine grid settles nowhere.
    const auto landmarks = SyntheticFace::Front().Landmarks;
    EXPECT_EQ(CornerEvidence::Refine(SyntheticFace::Photo(), landmarks), landmarks);

    // A face whose left corners are hidden under something else: the right ones still find some fit there.
    const Scene scene;
    const FaceImage hidden = scene.Covered(scene.Face(0, 3 * scene.PixelsPerMm()), 1);
    const auto placed = scene.Landmarks({CornerEvidence::InnerEyeCorners, CornerEvidence::MouthCorners},
                                        Vec2(scene.Midline() - scene.CornerOut(), scene.CornerHeight()),
                                        Vec2(scene.Midline() + scene.CornerOut(), scene.CornerHeight()));
    EXPECT_EQ(CornerEvidence::Refine(hidden, placed), placed);
}

} // namespace
} // namespace quorvane
