// How steadily the asymmetry of a small or moving face reads: fronts shrunk, talking clips and a shaken still frame.
#include "bench/accuracy/Figures.h"
#include "bench/accuracy/Samples.h"
#include "host/image/FaceImageBridge.h"
#include "host/video/VideoAnalyzer.h"
#include "host/video/VideoDecoderFactory.h"

#include <array>
#include <cmath>
#include <random>

namespace quorvane::bench {

namespace {

namespace fs = std::filesystem;

/// A front is shrunk this many times, as a camera of fewer pixels would see it: pupils of about 50 pixels.
constexpr int Shrink = 4;
/// A shaken still frame is analysed this many times, as the frames of a video.
constexpr int ShakenFrames = 30;
constexpr float ShakePixels = 0.5f;
constexpr float NoiseLevels = 2;

/// `photo` shrunk `Shrink` times by the means of its blocks of pixels, the first block's corner `offset` pixels from
/// the top-left one.
FaceImage Shrunk(const FaceImage& photo, Vec2i offset) {
    FaceImage small =
        FaceImage::Uninitialized((photo.Width() - offset.X) / Shrink, (photo.Height() - offset.Y) / Shrink);
    for (int y = 0; y < small.Height(); ++y) {
        for (int x = 0; x < small.Width(); ++x) {
            int sums[3]{};
            for (int dy = 0; dy < Shrink; ++dy) {
                for (int dx = 0; dx < Shrink; ++dx) {
                    const Rgba32 pixel = photo.RowFromTop(offset.Y + y * Shrink + dy)[offset.X + x * Shrink + dx];
                    sums[0] += pixel.R;
                    sums[1] += pixel.G;
                    sums[2] += pixel.B;
                }
            }
            const auto mean = [](int sum) {
                return static_cast<std::uint8_t>((sum + Shrink * Shrink / 2) / (Shrink * Shrink));
            };
            small.RowFromTop(y)[x] = Rgba32(mean(sums[0]), mean(sums[1]), mean(sums[2]), 255);
        }
    }
    return small;
}

/// The measures that a shift of part of a pixel should leave as they are: the asymmetry, `brow.d` and `eye.diff`.
using Measures = std::array<double, 3>;

std::optional<Measures> FrontalMeasures(const FaceImage& photo) {
    const auto result = Analyze(photo, FacePose::Frontal);
    if (!result || result->IsLateral)
        return std::nullopt;
    const std::vector<Vec2>& points = result->Wflw98;
    return Measures{AsymmetryMm(points), BrowDifference(points), EyeAreaDifference(points)};
}

struct Small {
    /// The asymmetry shrunk against at full size.
    double AgainstFull = 0;
    /// Each measure's spread over the shifts.
    Measures Spreads{};
};

/// Each front's asymmetry shrunk against at full size, and each measure's spread over the shrunk copies' shifts of a
/// quarter of their pixel (every block corner of the first block), each averaged over the fronts.
Small SmallFigures(const fs::path& faces) {
    std::vector<double> againstFull;
    std::array<std::vector<double>, 3> spreads;
    for (const fs::path& file : PhotosIn(faces / "front")) {
        const FaceImage photo = LoadPhoto(file);
        const auto full = FrontalMeasures(photo);
        if (!full)
            continue;
        std::array<std::vector<double>, 3> small;
        for (int dy = 0; dy < Shrink; ++dy) {
            for (int dx = 0; dx < Shrink; ++dx) {
                if (const auto measures = FrontalMeasures(Shrunk(photo, {dx, dy}))) {
                    for (std::size_t m = 0; m < small.size(); ++m)
                        small[m].push_back((*measures)[m]);
                    againstFull.push_back(std::abs((*measures)[0] - (*full)[0]));
                }
            }
        }
        for (std::size_t m = 0; m < small.size(); ++m)
            spreads[m].push_back(Deviation(small[m]));
    }
    return {Mean(againstFull), {Mean(spreads[0]), Mean(spreads[1]), Mean(spreads[2])}};
}

/// The signed asymmetry of each frame in turn, analysed as a video import analyses its frames: a frame whose face
/// was found leads the next one's search. NaN for a frame without a face.
std::vector<double> VideoAsymmetries(const std::vector<FaceImage>& frames) {
    std::vector<double> asymmetries;
    std::vector<Vec2> previous;
    for (const FaceImage& frame : frames) {
        auto face = VideoAnalyzer::AnalyzeFrame(frame, previous);
        previous = face ? std::move(face->Wflw98) : std::vector<Vec2>();
        asymmetries.push_back(previous.empty() ? NAN : AsymmetryMm(previous));
    }
    return asymmetries;
}

/// The frame-to-frame jitter of the asymmetry: the spread of its differences between neighbouring frames that both
/// show a face, over the square root of 2, which is the spread of a frame's own if they were each other's repeats.
double Jitter(const std::vector<double>& asymmetries) {
    std::vector<double> differences;
    for (std::size_t frame = 1; frame < asymmetries.size(); ++frame) {
        if (!std::isnan(asymmetries[frame]) && !std::isnan(asymmetries[frame - 1]))
            differences.push_back(asymmetries[frame] - asymmetries[frame - 1]);
    }
    return Deviation(differences) / std::sqrt(2.0);
}

std::vector<FaceImage> FramesOf(const fs::path& clip) {
    std::vector<FaceImage> frames;
    const auto decoder = VideoDecoderFactory::Open(clip);
    for (int frame = 0; decoder && frame < decoder->FrameCount(); ++frame) {
        const platform::Texture pixels = decoder->TryReadNext();
        if (!pixels)
            break;
        // A view keeps the decoder's pixels, which the next read may reuse.
        frames.push_back(FaceImageBridge::ViewOf(pixels).Clone());
    }
    if (frames.empty())
        throw std::runtime_error("cannot read the frames of " + clip.string());
    return frames;
}

/// The still frame shaken by up to half a pixel each way, with a sensor's noise, as the frames of a video.
std::vector<FaceImage> Shaken(const FaceImage& still, int seed) {
    SensorNoise noise(NoiseLevels, seed);
    std::uniform_real_distribution<float> shake(-ShakePixels, ShakePixels);
    std::vector<FaceImage> frames;
    for (int frame = 0; frame < ShakenFrames; ++frame) {
        const Vec2 drift(shake(noise.Random()), shake(noise.Random()));
        frames.push_back(noise.Added(still, drift));
    }
    return frames;
}

double SpreadOfKnown(std::vector<double> values) {
    std::erase_if(values, [](double value) { return std::isnan(value); });
    return Deviation(values);
}

} // namespace

std::vector<Figure> StabilityFigures(const fs::path& faces) {
    const Small small = SmallFigures(faces);
    std::vector<Figure> figures{{"small_fai_vs_full_mm", small.AgainstFull},
                                {"small_shift_fai_mm", small.Spreads[0]},
                                {"small_shift_brow_mm", small.Spreads[1]},
                                {"small_shift_eye_diff_mm2", small.Spreads[2]}};

    // The clips lie in a folder of their own beside the faces'.
    std::vector<fs::path> clips;
    std::error_code noFolder;
    for (const fs::path& file : fs::directory_iterator(faces / ".." / "video", noFolder)) {
        if (file.extension() == ".mp4")
            clips.push_back(file);
    }
    std::ranges::sort(clips);
    std::vector<double> jitters, shakes;
    int seed = 0;
    for (const fs::path& clip : clips) {
        const std::vector<FaceImage> frames = FramesOf(clip);
        jitters.push_back(Jitter(VideoAsymmetries(frames)));
        figures.push_back({"video_jitter_mm_" + clip.stem().string(), jitters.back()});
        shakes.push_back(SpreadOfKnown(VideoAsymmetries(Shaken(frames.front(), ++seed))));
        figures.push_back({"shake_fai_mm_" + clip.stem().string(), shakes.back()});
    }
    figures.push_back({"video_jitter_mm", Mean(jitters)});
    figures.push_back({"shake_fai_mm", Mean(shakes)});
    return figures;
}

} // namespace quorvane::bench
