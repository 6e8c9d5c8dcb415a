// A video frame's crop and its landmarks must line up.
#include "host/image/StyleGanCrop.h"
#include "core/image/LandmarkLayout.h"

#include "core/pipeline/StyleGanCropper.h"
#include "host/image/FaceImageBridge.h"
#include "tests/support/SyntheticFace.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The core cropper's result is the reference, and the host's two functions must match it exactly,
// without a tolerance.
TEST(StyleGanCrop, CutsAndMapsExactlyAsTheCropperDoes) {
    const FaceImage frame = SyntheticFace::Photo(1000, 700);
    // The loop below turns a level line by about 12 degrees, as it adds 0.1 down for each 0.47
    // across; (100, 200) becomes (137.3, 104).
    std::vector<Vec2> landmarks = SyntheticFace::Front().Landmarks;
    // Tilted, so that levelling would show.
    for (Vec2& point : landmarks)
        point = {point.X * 0.47f + 90.3f, point.Y * 0.47f + point.X * 0.1f};

    for (const float yaw : {0.f, 30.f, -30.f}) {
        const auto expected = StyleGanCropper::Crop(frame, landmarks, yaw, -1);
        const platform::Texture crop = StyleGanCrop::AlignedCrop(FaceImageBridge::ToTexture(frame), landmarks, yaw);
        EXPECT_TRUE(std::ranges::equal(FaceImageBridge::FromTexture(crop).Pixels(), expected.Image.Pixels())) << yaw;
        EXPECT_EQ(StyleGanCrop::TransformPoints(landmarks, yaw, frame.Width()), expected.Landmarks) << yaw;
    }
}

// Pupils at one point give neither a direction to level by nor a distance to scale by.
// TransformPoints then returns its input, while AlignedCrop, which has no picture to give, throws.
TEST(StyleGanCrop, CoincidingPupilsFailTheCropButLeaveTheLandmarksAlone) {
    std::vector<Vec2> landmarks = SyntheticFace::Front().Landmarks;
    landmarks[LandmarkLayout::LeftPupil] = landmarks[LandmarkLayout::RightPupil];
    EXPECT_EQ(StyleGanCrop::TransformPoints(landmarks, 0, 8), landmarks);
    EXPECT_THROW((void)StyleGanCrop::AlignedCrop(FaceImageBridge::ToTexture(SyntheticFace::Photo(8, 8)), landmarks, 0),
                 CropError);
}

} // namespace
} // namespace quorvane
