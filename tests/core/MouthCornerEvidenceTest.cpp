// Where the mouth corners' evidence in the photo moves corners that the network placed out of true.
#include "core/detect/MouthCornerEvidence.h"
#include "core/image/LandmarkLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace quorvane {
namespace {

using namespace LandmarkLayout;

// Pupils 252 pixels apart, 4 pixels a millimetre of an average face; the corners 25 mm either side of the midline.
constexpr float Midline = 226;
constexpr float PixelsPerMm = 4;
constexpr float CornerOut = 100;
constexpr float CornerHeight = 260;

/// Brightness that varies both across and down, so that either shift shows.
float Texture(float out, float down) {
    return 128 + 50 * std::sin(out / 6) * std::cos(down / 7) + 30 * std::sin((out + down) / 9);
}

/// A face whose halves are mirror images, but for the right one's being moved outward and down by these pixels.
FaceImage Face(float rightOut, float rightDown) {
    FaceImage photo = FaceImage::Filled(452, 350, Rgba32(0, 0, 0, 255));
    for (int y = 0; y < photo.Height(); ++y) {
        for (int x = 0; x < photo.Width(); ++x) {
            const float out = std::abs(static_cast<float>(x) - Midline);
            const float value = static_cast<float>(x) < Midline
                                    ? Texture(out - rightOut, static_cast<float>(y) - rightDown)
                                    : Texture(out, static_cast<float>(y));
            const auto level = static_cast<std::uint8_t>(std::lround(value));
            photo.RowFromTop(y)[x] = Rgba32(level, level, level, 255);
        }
    }
    return photo;
}

std::vector<Vec2> Landmarks(Vec2 right, Vec2 left) {
    std::vector<Vec2> landmarks(Count, Vec2(Midline, 200));
    landmarks[RightPupil] = Vec2(Midline - 126, 100);
    landmarks[LeftPupil] = Vec2(Midline + 126, 100);
    landmarks[RightMouthCorner] = landmarks[RightInnerMouthCorner] = right;
    landmarks[LeftMouthCorner] = landmarks[LeftInnerMouthCorner] = left;
    return landmarks;
}

TEST(MouthCornerEvidence, SetsEachCornerOnItsSurroundingsAsTheOtherIs) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const FaceImage photo = Face(c.RightOutMm * PixelsPerMm, c.RightDownMm * PixelsPerMm);
        const Vec2 rightTruth(Midline - CornerOut - c.RightOutMm * PixelsPerMm,
                              CornerHeight + c.RightDownMm * PixelsPerMm);
        const Vec2 leftTruth(Midline + CornerOut, CornerHeight);
        const auto refined = MouthCornerEvidence::Refine(
            photo, Landmarks(rightTruth + c.RightPlacedMm * PixelsPerMm, leftTruth + c.LeftPlacedMm * PixelsPerMm));
        // The photo tells only how the corners lie against each other: how much further out from the midline, and
        // how much lower, one stands than the other.
        const auto against = [](Vec2 right, Vec2 left) {
            return Vec2((Midline - right.X) - (left.X - Midline), right.Y - left.Y);
        };
        const Vec2 truth = against(rightTruth, leftTruth);
        for (const auto& [right, left] :
             {std::pair(RightMouthCorner, LeftMouthCorner), std::pair(RightInnerMouthCorner, LeftInnerMouthCorner)}) {
            const Vec2 found = against(refined[right], refined[left]);
            EXPECT_NEAR(found.X, truth.X, 0.4f);
            EXPECT_NEAR(found.Y, truth.Y, 0.4f);
        }
    }
}

} // namespace
} // namespace quorvane
