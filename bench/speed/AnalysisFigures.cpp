/*
 * Calls the face pipeline, the crop and the measure series directly, 21 times each, and prints the
 * medians as ratios. The TimedNetworks that stands in the pipeline adds up the time inside the
 * networks, so that the whole can be set against it. The frontal photo is analysed first, because
 * its result is the face from which the series is computed, and its network time is the yardstick
 * of that series.
 */
#include "bench/speed/Figures.h"

#include "core/image/LandmarkLayout.h"
#include "core/pipeline/FacePipeline.h"
#include "core/pipeline/StyleGanCropper.h"
#include "harness/Portraits.h"
#include "harness/SampleData.h"
#include "host/image/FaceImageBridge.h"
#include "host/series/MeasureSeries.h"
#include "platform/image/QtImage.h"
#include "screens/detail/MeasureSelection.h"

#include <QPainter>

#include <iostream>

namespace quorvane::bench {

namespace {

constexpr int PhotoWidth = 2048;
constexpr int PhotoHeight = 1536;
// Odd, so that the median is a measured time: index 21 / 2 = 10 has ten times on either side.
constexpr int Repeats = 21;

struct PipelineTimes {
    double Whole = 0;
    double Networks = 0;
    FacePipelineResult Result;
};

PipelineTimes TimePipeline(TimedNetworks& networks, const FaceImage& photo, FacePose pose) {
    std::vector<double> whole;
    std::vector<double> inside;
    std::optional<FacePipelineResult> result;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        // Empties the sum, so that network time from before this run is not counted in it.
        networks.TakeMilliseconds();
        const Stopwatch watch;
        result = FacePipeline::Run(photo, 0, false, pose, -1, true);
        whole.push_back(watch.Milliseconds());
        inside.push_back(networks.TakeMilliseconds());
    }
    // The two medians are taken apart, and may come from different runs.
    return {Median(whole), Median(inside), result.value()};
}

/// A right-facing one, which is also mirrored and detected again.
FaceImage SideProfile(const FaceImage& standIn) {
    const QImage sample(QString::fromStdString(test::SampleDataPath("faces/right/001.jpg")));
    if (sample.isNull()) {
        std::cerr << "No sample data: a frontal face is forced through the profile analysis instead.\n";
        return standIn;
    }
    QImage photo(PhotoWidth, PhotoHeight, QImage::Format_RGB32);
    photo.fill(sample.pixel(0, 0));
    // The sample is scaled to a height of 1536 and begins at x = (2048 - 1536) / 2 = 256, which
    // centres a square one. What it leaves bare keeps the colour of its top left pixel.
    QPainter(&photo).drawImage((PhotoWidth - PhotoHeight) / 2, 0,
                               sample.scaledToHeight(PhotoHeight, Qt::SmoothTransformation));
    return FaceImageBridge::FromTexture(platform::FromQImage(photo));
}

template <class Work>
double MedianMilliseconds(Work work) {
    std::vector<double> times;
    for (int repeat = 0; repeat < Repeats; ++repeat) {
        const Stopwatch watch;
        // Held until the time is taken, so that freeing the result does not count.
        const auto result = work();
        times.push_back(watch.Milliseconds());
    }
    return Median(times);
}

double TimeCrop(const FaceImage& photo, float pupilDistance) {
    // Every point lies at (900, 700) except the left pupil, so a distance of 20 puts that at (920,
    // 700) and 260 at (1160, 700). The two crops differ in nothing else.
    std::vector<Vec2> landmarks(LandmarkLayout::Count, Vec2(900, 700));
    landmarks[LandmarkLayout::LeftPupil].X += pupilDistance;
    return MedianMilliseconds([&] { return StyleGanCropper::Crop(photo, landmarks, 0, -1); });
}

double TimeSeries(const FacePipelineResult& face) {
    const std::vector frames(5000, FrameRecord{face.Wflw98, FaceAnalysisMeta::From(face)});
    MeasureSelection selection;
    for (const auto& measure : selection.Measures())
        measure->SetEnabled(true);
    return MedianMilliseconds([&] { return MeasureSeries::Compute(frames, selection.Measures(), 0, -1); });
}

} // namespace

void MeasureAnalysis(TimedNetworks& networks) {
    const FaceImage photo = FaceImageBridge::FromTexture(test::HeadShot(PhotoWidth, PhotoHeight));
    const PipelineTimes front = TimePipeline(networks, photo, FacePose::Detect);
    PrintRatio("front_over_networks", "front_ms", front.Whole, "front_networks_ms", front.Networks);

    const PipelineTimes profile = TimePipeline(networks, SideProfile(photo), FacePose::Lateral);
    PrintRatio("profile_over_networks", "profile_ms", profile.Whole, "profile_networks_ms", profile.Networks);

    PrintRatio("small_face_over_large", "small_face_ms", TimeCrop(photo, 20), "large_face_ms", TimeCrop(photo, 260));
    // The numerator is the series of all 5000 frames, the denominator the networks' time for a
    // single photo.
    PrintRatio("series_over_networks", "series_ms", TimeSeries(front.Result), "frame_networks_ms", front.Networks);
}

} // namespace quorvane::bench
