// How little the measures of a front move when its photo barely changes: copies, a mirror image and a still video.
#include "bench/accuracy/Figures.h"
#include "bench/accuracy/Samples.h"
#include "core/face/QuorvaneConstants.h"
#include "core/image/ImageUtils.h"
#include "core/image/ShoelaceArea.h"
#include "core/measures/AreaMeasures.h"
#include "core/measures/DistanceMeasures.h"
#include "core/measures/FaceMeasureContext.h"
#include "core/pipeline/FacePipeline.h"
#include "host/image/FaceImageBridge.h"
#include "host/video/VideoAnalyzer.h"
#include "host/video/VideoDecoderFactory.h"
#include "host/video/VideoEncoderFactory.h"
#include "platform/image/ImageCodec.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <unistd.h>

namespace quorvane::bench {

namespace {

namespace fs = std::filesystem;
using Copy = std::function<FaceImage(const FaceImage&)>;

// Each pixel comes from the place `topLeftShift` before it: with (3, 2), pixel (10, 10) takes the
// photo's (7, 8). Places outside the photo are clamped to its border, so the strip that the shift
// uncovers repeats the nearest edge pixels and every pixel of the uninitialized image gets
// written.
FaceImage Shifted(const FaceImage& photo, Vec2i topLeftShift) {
    FaceImage shifted = FaceImage::Uninitialized(photo.Width(), photo.Height());
    for (int y = 0; y < photo.Height(); ++y) {
        const int fromTop = std::clamp(y - topLeftShift.Y, 0, photo.Height() - 1);
        for (int x = 0; x < photo.Width(); ++x)
            shifted.RowFromTop(y)[x] = photo.RowFromTop(fromTop)[std::clamp(x - topLeftShift.X, 0, photo.Width() - 1)];
    }
    return shifted;
}

FaceImage Scaled(const FaceImage& photo, float factor) {
    const auto side = [factor](int size) { return static_cast<int>(std::lround(size * factor)); };
    return FaceImageBridge::ViewOf(FaceImageBridge::ToTexture(photo).Scaled(side(photo.Width()), side(photo.Height())));
}

// The photo's first row is repeated upwards. With 120 rows, the padded rows 0 to 120 all show the
// photo's row 0 and row 121 shows its row 1, so the face keeps its size and only moves down in a
// taller picture.
FaceImage BorderOnTop(const FaceImage& photo, int rows) {
    FaceImage padded = FaceImage::Uninitialized(photo.Width(), photo.Height() + rows);
    for (int y = 0; y < padded.Height(); ++y)
        std::ranges::copy(photo.RowFromTop(std::max(y - rows, 0)), padded.RowFromTop(y).begin());
    return padded;
}

/// Every channel moved by `levels`, up or down, and held within a byte.
FaceImage Brightened(const FaceImage& photo, int levels) {
    // The loop below writes in place, so it works on a clone and the caller's photo keeps its
    // pixels for the next recipe.
    FaceImage brighter = photo.Clone();
    for (Rgba32& pixel : brighter.Pixels()) {
        // The sum is an int, so 250 + 15 gives 265 and is held at 255 instead of wrapping round to
        // 9. Alpha is left as it is.
        for (std::uint8_t* channel : {&pixel.R, &pixel.G, &pixel.B})
            *channel = static_cast<std::uint8_t>(std::clamp(*channel + levels, 0, 255));
    }
    return brighter;
}

FaceImage Turned(const FaceImage& photo, float degrees) {
    return ImageUtils::Straighten(photo, degrees * std::numbers::pi_v<float> / 180);
}

// The loss comes from a real round trip through a file in the temporary folder. The process id in
// its name keeps two benchmarks that run at once from writing the same file.
FaceImage Resaved(const FaceImage& photo, int quality) {
    const fs::path file = fs::temp_directory_path() / fmt::format("quorvane-bench-{}.jpg", getpid());
    const auto bytes = platform::ImageCodec::EncodeJpeg(FaceImageBridge::ToTexture(photo), quality);
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before LoadPhoto opens the file. A named stream would still be holding some of them back.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    FaceImage decoded = FaceImageBridge::ViewOf(platform::ImageCodec::LoadPhoto(file, std::numeric_limits<int>::max()));
    fs::remove(file);
    return decoded;
}

/// Changes that leave the face as it was. Each is a copy of the photo that the measures should not tell apart from it.
const std::vector<std::pair<std::string, Copy>>& Recipes() {
    // Built on the first call and kept for the later ones. A recipe added here joins every repeat
    // figure at once, which changes their values against earlier runs.
    static const std::vector<std::pair<std::string, Copy>> recipes{
        {"moved by (3, 2)",
         [](const FaceImage& photo) {
             return Shifted(photo, {3, 2});
         }},
        {"moved by (-7, 5)",
         [](const FaceImage& photo) {
             return Shifted(photo, {-7, 5});
         }},
        {"scaled by 0.9", [](const FaceImage& photo) { return Scaled(photo, 0.9f); }},
        {"scaled by 0.75", [](const FaceImage& photo) { return Scaled(photo, 0.75f); }},
        {"120 rows on top", [](const FaceImage& photo) { return BorderOnTop(photo, 120); }},
        {"brighter by 15", [](const FaceImage& photo) { return Brightened(photo, 15); }},
        {"turned by 2 degrees", [](const FaceImage& photo) { return Turned(photo, 2); }},
        {"saved at JPEG quality 70", [](const FaceImage& photo) { return Resaved(photo, 70); }},
    };
    return recipes;
}

// A ratio needs no scale in millimetres: shrinking the photo multiplies both areas by the same
// factor, which cancels. Equal eyes give 1.
double EyeAreaRatio(const std::vector<Vec2>& points) {
    return ShoelaceArea(LandmarkLayout::Slice(points, LandmarkLayout::RightEye)) /
           ShoelaceArea(LandmarkLayout::Slice(points, LandmarkLayout::LeftEye));
}

/// What the detail screen shows of a front, from the aligned crop that an import makes: the FAI, and `eye.diff` before
/// its absolute value, whose eyes' areas are taken on their vertices rounded to the crop's pixels.
struct Shown {
    double Fai = 0;
    double EyeDifference = 0;
};

std::optional<Shown> ShownMeasures(const FaceImage& photo, bool mirrored = false) {
    // The last argument asks for the aligned crop, which the context below is built on; Analyze
    // leaves it out for a frontal face by default.
    const auto result = Analyze(photo, FacePose::Detect, mirrored, true);
    if (!result || result->IsLateral)
        return std::nullopt;
    FaceMeasureContext context(result->AlignedCrop, result->Wflw98, result->Pix2mm, false, {}, result->HeadPose,
                               result->Pose, false);
    const auto fai = MeasureFAI().Calc(context, false).Find("fai");
    const MeasureValues eyes = MeasureEyeArea().Calc(context, false);
    // The eyes are looked up one by one because the difference has to keep its sign, which
    // RepeatFigures needs for the mirror image.
    const auto right = eyes.Find("eye.right"), left = eyes.Find("eye.left");
    if (!fai || !right || !left)
        return std::nullopt;
    return Shown{.Fai = *fai, .EyeDifference = *right - *left};
}

/// A still face filmed for two seconds: the frames drift by up to 2 px, with the noise of a sensor.
std::vector<double> StillVideoAsymmetries(const FaceImage& photo, int seed) {
    constexpr int FrameCount = 60;
    constexpr float Fps = 30;
    // Clearing the lowest bit makes both sides even, 1081 becoming 1080. The encoder and the noisy
    // frames must share these sides, so both are given them.
    const int width = photo.Width() & ~1, height = photo.Height() & ~1;
    const fs::path file = fs::temp_directory_path() / fmt::format("quorvane-bench-{}.mp4", getpid());
    {
        // The encoder lives only in this block, so it is finished and destroyed before the decoder
        // opens the same file.
        auto encoder = VideoEncoderFactory::Create(file, width, height, Fps);
        if (!encoder)
            throw std::runtime_error("cannot encode a video");
        SensorNoise noise(2, seed);
        std::uniform_real_distribution<float> phase(0, 2 * std::numbers::pi_v<float>);
        // The phases come from the generator that has already filled the noise table, so one seed
        // settles both the noise and the path of the drift.
        const float phaseX = phase(noise.Random()), phaseY = phase(noise.Random());
        for (int frame = 0; frame < FrameCount; ++frame) {
            // One full turn over the clip: frame 30 of 60 stands at pi, and a frame 60 would be
            // back where frame 0 was.
            const float t = static_cast<float>(frame) / FrameCount * 2 * std::numbers::pi_v<float>;
            // Each axis stays within 1 pixel of the still position, so two frames lie at most 2
            // pixels apart along an axis. The vertical drift swings twice for each horizontal
            // swing, which keeps the path from being a straight line.
            const Vec2 drift(std::sin(t + phaseX), std::sin(2 * t + phaseY));
            const FaceImage picture = noise.Added(photo, drift, width, height);
            if (!encoder->AppendFrame(std::as_bytes(picture.Pixels())))
                throw std::runtime_error("cannot encode a video frame");
        }
        if (!encoder->Finish())
            throw std::runtime_error("cannot finish a video");
    }

    // As a video import analyses each frame, looking first where the face was in the frame before.
    std::vector<double> asymmetries;
    // The landmarks of the frame before; empty at the start and after a frame without a face.
    std::vector<Vec2> previous;
    const auto decoder = VideoDecoderFactory::Open(file);
    // When the decoder does not open, the loop is skipped and the empty list makes Deviation
    // return NaN, which RepeatFigures drops from its mean.
    for (int frame = 0; decoder && frame < decoder->FrameCount(); ++frame) {
        const platform::Texture pixels = decoder->TryReadNext();
        auto face = pixels ? VideoAnalyzer::AnalyzeFrame(FaceImageBridge::ViewOf(pixels), previous) : std::nullopt;
        // The points are moved out of the result, as nothing else of it is used. A frame that was
        // not read or shows no face empties the list, so stale points never lead the next search.
        previous = face ? std::move(face->Wflw98) : std::vector<Vec2>();
        if (!previous.empty())
            asymmetries.push_back(AsymmetryMm(previous));
    }
    fs::remove(file);
    return asymmetries;
}

} // namespace

// For each front, every measure is taken on the photo and on its recipes' copies, and the spread
// over them is one value. A figure is the mean of these spreads over the fronts, so smaller is
// steadier.
std::vector<Figure> RepeatFigures(const fs::path& faces) {
    std::vector<double> repeat, eyeRatio, eyeDifference, shownRepeat, shownEyeDifference, shownMirror, shownEyeMirror,
        stillVideo;
    int seed = 0;
    for (const fs::path& file : PhotosIn(faces / "front")) {
        const FaceImage photo = LoadPhoto(file);
        std::vector<double> asymmetries, ratios, differences, shownFais, shownDifferences;
        // The lambda's vector is kept alive by the loop for as long as it runs. The photo itself
        // comes first, so it counts as one of the repeats.
        for (const FaceImage& copy : [&] {
                 std::vector<FaceImage> copies{photo};
                 for (const auto& [name, make] : Recipes())
                     copies.push_back(make(photo));
                 return copies;
             }()) {
            // Each copy is analysed twice, here without the crop and in ShownMeasures with it. The
            // lists are filled independently, so a copy that fails in one may still count in the
            // other.
            const auto result = Analyze(copy);
            if (result && !result->IsLateral) {
                asymmetries.push_back(AsymmetryMm(result->Wflw98));
                ratios.push_back(EyeAreaRatio(result->Wflw98));
                differences.push_back(EyeAreaDifference(result->Wflw98));
            }
            if (const auto shown = ShownMeasures(copy)) {
                shownFais.push_back(shown->Fai);
                shownDifferences.push_back(shown->EyeDifference);
            }
        }
        // Fewer than two values give NaN here, so a front whose face was hardly ever found does
        // not pass for a perfectly steady one.
        repeat.push_back(Deviation(asymmetries));
        eyeRatio.push_back(Deviation(ratios));
        eyeDifference.push_back(Deviation(differences));
        shownRepeat.push_back(Deviation(shownFais));
        shownEyeDifference.push_back(Deviation(shownDifferences));
        // Both analyses must succeed for the front to count. For the eyes, a plain difference of 4
        // and a mirrored one of -3.5 add up to an error of 0.5.
        if (const auto plain = ShownMeasures(photo), mirrored = ShownMeasures(photo, true); plain && mirrored) {
            shownMirror.push_back(std::abs(plain->Fai - mirrored->Fai));
            // The mirror image swaps the eyes, so their signed differences cancel.
            shownEyeMirror.push_back(std::abs(plain->EyeDifference + mirrored->EyeDifference));
        }
        // Each front gets a seed of its own, and PhotosIn sorts the files, so the same folder
        // gives the same seeds on every run.
        stillVideo.push_back(Deviation(StillVideoAsymmetries(photo, ++seed)));
    }
    // Takes a copy, since it erases from it. One NaN would turn the whole mean into NaN, so {0.2,
    // NaN, 0.4} is averaged as {0.2, 0.4}.
    const auto meanOfKnown = [](std::vector<double> values) {
        std::erase_if(values, [](double value) { return std::isnan(value); });
        return Mean(values);
    };
    return {{"repeat_fai_mm", meanOfKnown(repeat)},
            {"repeat_eye_ratio", meanOfKnown(eyeRatio)},
            {"repeat_eye_diff_mm2", meanOfKnown(eyeDifference)},
            {"still_video_fai_mm", meanOfKnown(stillVideo)},
            {"shown_repeat_fai_mm", meanOfKnown(shownRepeat)},
            {"shown_mirror_fai_mm", meanOfKnown(shownMirror)},
            {"shown_repeat_eye_diff_mm2", meanOfKnown(shownEyeDifference)},
            {"shown_mirror_eye_diff_mm2", meanOfKnown(shownEyeMirror)}};
}

} // namespace quorvane::bench
