// Real faces through the models that the build installs.
#include "core/image/ImageUtils.h"
#include "core/image/LandmarkLayout.h"
#include "core/image/MathHelpers.h"
#include "core/lateral/LateralLandmarkFinder.h"
#include "core/pipeline/FacePipeline.h"
#include "harness/SampleData.h"
#include "host/image/FaceImageBridge.h"
#include "host/inference/TellurQuorvaneInference.h"
#include "platform/image/ImageCodec.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <random>

namespace quorvane {
namespace {

using namespace platform;

class RealNetworks : public testing::Test {
protected:
    // The pipeline keeps working through this pointer until the destructor replaces it with null,
    // so one fixture's networks serve one test at a time.
    RealNetworks() {
        _host.Load();
        FacePipeline::Initialize(&_host);
    }
    ~RealNetworks() override { FacePipeline::Initialize(nullptr); }

    static FaceImage Load(const std::filesystem::path& path) {
        return FaceImageBridge::FromTexture(ImageCodec::LoadPhoto(path, 4096));
    }

    /// Analysed on a worker, with the landmarks of a frontal face in the photo's own pixels unless it is `cropped`.
    std::optional<FacePipelineResult> Analyze(const FaceImage& photo, int rotation = 0, bool cropped = false) {
        // The photo is captured by value, so the worker has an image object of its own. Await has
        // to keep the main loop turning meanwhile, since a network run started on a worker is
        // handed over to the main thread.
        return _platform.Await(
            RunOnWorker([=] { return FacePipeline::Run(photo, rotation, false, FacePose::Detect, -1, cropped); }));
    }

private:
    // Members are destroyed in reverse order, so the networks go first and the platform that they
    // run on goes last. Keep this order.
    test::TestPlatform _platform;
    TellurQuorvaneInference _host;
};

// The portrait is tilted, analysed, and its landmarks are turned back, so that one table of known
// places serves all three tilts.
TEST_F(RealNetworks, PlaceAPortraitsLandmarksAtAnyTilt) {
    // Pupils, nose tip, mouth corners and chin, read off the picture; the pupils are 43 pixels apart.
    using namespace LandmarkLayout;
    // Right and left are the sitter's own, which is why the right pupil has the smaller X.
    const std::pair<int, Vec2> known[] = {{RightPupil, {203, 101}},      {LeftPupil, {246, 103}},
                                          {NoseTip, {223, 127}},         {RightMouthCorner, {202, 139}},
                                          {LeftMouthCorner, {246, 141}}, {ChinBottom, {221, 177}}};
    constexpr float TolerancePixels = 3;
    // The pupils drop 2 pixels over 43, about 2.7 degrees, so the untilted portrait already has a
    // roll of about 3. A tilt of 25 must then read between 25 and 31, and one of -25 between -25
    // and -19.
    constexpr float PortraitRoll = 3;
    const FaceImage portrait = Load(test::PortraitPath());

    for (const float tilt : {0.f, 25.f, -25.f}) {
        // The rows are bottom-up, so Straighten turns the picture clockwise here.
        const auto result = Analyze(ImageUtils::Straighten(portrait, tilt * MathHelpers::Deg2Rad));
        ASSERT_TRUE(result) << tilt;
        EXPECT_FALSE(result->IsLateral);
        EXPECT_THAT(result->HeadPose, testing::ElementsAre(testing::FloatNear(0, 10), testing::FloatNear(0, 15),
                                                           testing::FloatNear(PortraitRoll + tilt, 3)));
        // The same tilt is undone about (256, 255) in the landmarks' top-down coordinates; another
        // centre would shift all the points and use up the 3 pixels of tolerance.
        const std::vector<Vec2> upright = ImageUtils::RotateCropPoints(result->Wflw98, {256, 255}, tilt);
        for (const auto& [index, place] : known)
            EXPECT_LE(Vec2::Distance(upright[index], place), TolerancePixels) << index << " at " << tilt;
    }
}

// Each case builds two pictures, one with transparency and one already blended onto white, and
// both must give the same analysis. What lies hidden under a transparent pixel must therefore not
// reach the networks.
TEST_F(RealNetworks, AnalyseACutOutAsItShowsOnWhite) {
    // The portrait cut out to an oval about the face, with something else under its transparent pixels each time.
    const FaceImage portrait = Load(test::PortraitPath());
    // The fixed seed gives the same sequence of numbers on each run, so that a failure can be
    // repeated. The cases share the generator and draw on from where the last one stopped.
    std::mt19937 random(3);
    const auto noise = [&] { return static_cast<std::uint8_t>(random()); };
    /// How far a top-left pixel lies outside the oval, in pixels across its narrow side; 0 or less inside.
    const auto outside = [&](int x, int bufferRow) {
        // The oval is centred on (224, 125) with half-axes of 70 and 95 pixels. Buffer rows count
        // from the bottom, so the row is turned over before it is compared with the centre.
        const float dx = (static_cast<float>(x) - 224) / 70;
        const float dy = (static_cast<float>(portrait.Height() - 1 - bufferRow) - 125) / 95;
        // The distance is exact along the narrow side: x = 301 at the centre's height gives dx =
        // 1.1 and so 7 pixels. Along the tall side it comes out smaller than the real one, 7 for a
        // point 9.5 pixels out.
        return (std::sqrt(dx * dx + dy * dy) - 1) * 70;
    };
    using Cover = std::function<Rgba32(Rgba32 shown, float beyond)>;
    const std::pair<const char*, Cover> cases[] = {
        {"black", [](Rgba32, float) { return Rgba32(0, 0, 0, 0); }},
        {"white", [](Rgba32, float) { return Rgba32(255, 255, 255, 0); }},
        {"noise", [&](Rgba32, float) { return Rgba32(noise(), noise(), noise(), 0); }},
        {"the removed background", [](Rgba32 shown, float) { return Rgba32(shown.R, shown.G, shown.B, 0); }},
        {"a soft edge over noise",
         [&](Rgba32, float beyond) {
             // Alpha falls by 20 a pixel: 7 pixels out it is 255 - 140 = 115, and from 12.75
             // pixels on the clamp holds it at 0.
             const auto alpha = static_cast<std::uint8_t>(std::clamp(255 - beyond * 20, 0.f, 255.f));
             return Rgba32(noise(), noise(), noise(), alpha);
         }},
        {"half see-through black", [](Rgba32, float) { return Rgba32(0, 0, 0, 128); }},
    };
    for (const auto& [under, cover] : cases) {
        SCOPED_TRACE(under);
        // Both pictures start as copies, so the portrait stays whole as the source for the next
        // case, and the pixels inside the oval stay equal in both.
        FaceImage cutOut = portrait.Clone();
        FaceImage onWhite = portrait.Clone();
        for (int row = 0; row < portrait.Height(); ++row) {
            for (int x = 0; x < portrait.Width(); ++x) {
                const float beyond = outside(x, row);
                if (beyond <= 0)
                    continue;
                const Rgba32 pixel = cover(portrait.Row(row)[x], beyond);
                cutOut.Row(row)[x] = pixel;
                // Blending over white, rounded to the nearest: a colour of 200 at alpha 115 gives
                // 90.2 + 140, so 230, and alpha 0 gives 255 whatever the colour. The rounding
                // matters, because the crops are compared for equality.
                const auto laid = [a = pixel.A](std::uint8_t c) {
                    return static_cast<std::uint8_t>(std::lround(c * a / 255.0 + (255 - a)));
                };
                onWhite.Row(row)[x] = Rgba32(laid(pixel.R), laid(pixel.G), laid(pixel.B), 255);
            }
        }
        const auto expected = Analyze(onWhite, 0, true);
        const auto result = Analyze(cutOut, 0, true);
        ASSERT_TRUE(expected && result);
        EXPECT_EQ(result->Wflw98, expected->Wflw98);
        EXPECT_TRUE(std::ranges::equal(result->AlignedCrop.Pixels(), expected->AlignedCrop.Pixels()))
            << "the crop is the one of the portrait on white, and as opaque";
    }
}

TEST_F(RealNetworks, FindNoFaceInABlankPicture) {
    // No face is an ordinary answer, an empty optional; an exception on the worker would come out
    // of Await and fail the test.
    EXPECT_FALSE(Analyze(FaceImage::Filled(300, 300, {128, 128, 128, 255})));
}

TEST_F(RealNetworks, TraceASideProfileWhicheverWayItFaces) {
    if (!std::filesystem::exists(test::SampleDataPath("faces")))
        GTEST_SKIP() << "No sample faces at " << test::SampleDataPath("faces")
                     << "; QUORVANE_DATA names the sample data's folder";

    const FaceImage left = Load(test::SampleDataPath("faces/left/007.jpg"));
    const FaceImage right = Load(test::SampleDataPath("faces/right/004.jpg"));
    // A side view fails the eye check, so in a landscape photo it comes with a rotation of 90. At first sight the
    // detector then takes this close-up's ear for the face.
    const FaceImage closeUp = ImageUtils::SafeClip(left, {-39, 286, 960, 660}, {205, 205, 205, 255}).Image;

    const std::tuple<const char*, FaceImage, int, bool> cases[] = {
        {"left", left, 0, false}, {"right", right, 90, true}, {"close-up", closeUp, 90, false}};
    for (const auto& [name, photo, rotation, facesRight] : cases) {
        SCOPED_TRACE(name);
        const auto result = Analyze(photo, rotation);
        ASSERT_TRUE(result && result->LateralAnalysis);
        // A face that looks right is mirrored before its profile is traced. That lets the checks
        // below treat all three photos as facing left, with the tip of the nose at the smallest X.
        EXPECT_EQ(result->Flipped, facesRight);

        const auto& [points, xs, ys] = *result->LateralAnalysis;
        // The landmarks must follow one another by growing Y, starting above 0; equal neighbours
        // would pass.
        EXPECT_TRUE(points.front().Y > 0 && std::ranges::is_sorted(points, {}, &Vec2::Y));
        // Two checks on the tip: it lies within a pixel of the traced line's leftmost point, and
        // within 20 pixels of landmark 54 of the 98.
        EXPECT_NEAR(points[LateralLandmarkFinder::NasalTip].X, std::ranges::min(xs), 1);
        EXPECT_LE(Vec2::Distance(points[LateralLandmarkFinder::NasalTip], result->Wflw98[54]), 20);
    }
}

/// Every number of an analysis that a profile's landmark runs and segmentation give, as its bits.
std::vector<std::uint32_t> BitsOf(const FacePipelineResult& result) {
    // Comparing bits is stricter than comparing floats, since 0 and -0 differ, and it still lets
    // two identical NaNs match.
    std::vector<std::uint32_t> bits;
    const auto add = [&](std::span<const float> values) {
        for (const float value : values)
            bits.push_back(std::bit_cast<std::uint32_t>(value));
    };
    const auto addPoints = [&](std::span<const Vec2> points) {
        for (const Vec2 point : points)
            add(std::array{point.X, point.Y});
    };
    addPoints(result.Wflw98);
    add(result.HeadPose);
    if (result.LateralAnalysis) {
        addPoints(result.LateralAnalysis->LateralLandmarks);
        add(result.LateralAnalysis->SagittalX);
        add(result.LateralAnalysis->SagittalY);
    }
    return bits;
}

// This test stands outside the fixture because it needs a host of its own for each thread setting,
// and the pipeline holds one host at a time.
TEST(RealNetworksOnThreads, AnalyseAProfileBitForBitWhateverThreadsItsNetworksHave) {
    test::TestPlatform platform;
    // The portrait asked for as a profile, and where there are sample faces a true one that faces right, which is
    // mirrored and analysed again.
    std::vector<std::tuple<FaceImage, int, FacePose>> photos = {
        {FaceImageBridge::FromTexture(ImageCodec::LoadPhoto(test::PortraitPath(), 4096)), 0, FacePose::Lateral}};
    if (std::filesystem::exists(test::SampleDataPath("faces/right/004.jpg")))
        photos.emplace_back(
            FaceImageBridge::FromTexture(ImageCodec::LoadPhoto(test::SampleDataPath("faces/right/004.jpg"), 4096)), 90,
            FacePose::Detect);

    const auto analyse = [&](NetworkThreads threads) {
        TellurQuorvaneInference host(threads);
        host.Load();
        FacePipeline::Initialize(&host);
        std::vector<std::vector<std::uint32_t>> bits;
        for (const auto& [photo, rotation, pose] : photos) {
            // The photo is captured by reference, which holds because Await returns only after the
            // run has ended.
            const auto run = [&photo = photo, rotation = rotation, pose = pose] {
                return FacePipeline::Run(photo, rotation, false, pose, -1, true);
            };
            const auto result = platform.Await(RunOnWorker(run));
            // ASSERT_TRUE would return without a value, which this lambda cannot do. A failed run
            // adds an empty entry to keep the photos in step, and this check stops two failures
            // from passing as equal.
            EXPECT_TRUE(result && result->LateralAnalysis);
            bits.push_back(result ? BitsOf(*result) : std::vector<std::uint32_t>());
        }
        // The host is a local, so the pipeline must drop its pointer before the lambda returns.
        FacePipeline::Initialize(nullptr);
        return bits;
    };
    // The default threads are compared with one thread for each of the two networks.
    EXPECT_EQ(analyse({}), analyse({.ProfileLandmarks = 1, .Segmentation = 1}));
}

} // namespace
} // namespace quorvane
