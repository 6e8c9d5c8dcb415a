/*
 * Runs measures over the stored landmarks of a range of frames and turns the collected values into
 * CSV text. Compute trims the range, gives each measure it keeps a Recorder, then builds one
 * context a frame and hands it to the recorders in turn. They all write into the same Result,
 * whose frame count must be set first, since a series gets its full length when its name first
 * turns up.
 */
#include "host/series/MeasureSeries.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/NumberFormat.h"
#include "core/measures/FaceMeasureContext.h"
#include "core/measures/MeasureSkinTone.h"

#include <algorithm>

namespace quorvane::MeasureSeries {

namespace {

constexpr int TimeDecimals = 2;
constexpr int ValueDecimals = 4;

/// Runs one measure frame after frame and files its values in the result.
class Recorder {
public:
    Recorder(const FaceMeasureBase& measure, Result& result) : _measure(measure), _result(result) {}

    // An item that is switched off still uses up a position, so the items after it keep their
    // columns.
    void Record(FaceMeasureContext& context, int frame) {
        size_t position = 0;
        for (const MeasureValue& value : Calc(context)) {
            if (std::vector<float>* series = SeriesAt(position++, value.Name))
                (*series)[frame] = static_cast<float>(value.Value);
        }
    }

private:
    struct Column {
        std::string Name;
        /// Null for an item that is switched off.
        std::vector<float>* Values = nullptr;
    };

    MeasureValues Calc(FaceMeasureContext& context) const {
        try {
            return _measure.Calc(context, false);
        } catch (...) {
            // One bad frame must not cost the whole series.
            return {};
        }
    }

    /// A measure answers the same names in the same order on nearly every frame, so each is looked up only once.
    std::vector<float>* SeriesAt(size_t position, const std::string& name) {
        // Positions count up from 0, so one is at most just past the filled columns. If a measure
        // gives A, B and then A, C, column 1 is looked up anew for C, and B's earlier values stay
        // in the result.
        if (position == _columns.size())
            _columns.push_back(LookUp(name));
        else if (_columns[position].Name != name)
            _columns[position] = LookUp(name);
        return _columns[position].Values;
    }

    Column LookUp(const std::string& name) {
        if (!_measure.IsEnabled(name))
            return {name};
        // A new series starts as FrameCount zeros, which frames without a value keep. A name met
        // before gets its existing series back and is not listed twice.
        const auto [series, isNew] = _result.Series.try_emplace(name, _result.FrameCount);
        if (isNew)
            _result.ItemNames.push_back(name);
        // The pointer can be kept: a std::map does not move its elements when others are added.
        return {name, &series->second};
    }

    const FaceMeasureBase& _measure;
    Result& _result;
    std::vector<Column> _columns;
};

FaceMeasureContext ContextOf(const FrameRecord& record, const FaceImage& canvas) {
    static const FaceAnalysisMeta NoAnalysis;
    const FaceAnalysisMeta& analysis = record.Analysis ? *record.Analysis : NoAnalysis;
    return {canvas,
            record.Wflw98,
            analysis.Pix2mm,
            analysis.IsLateral,
            analysis.LateralLandmarks,
            analysis.HeadPose,
            FacePose::Frontal,
            false};
}

} // namespace

Result Compute(std::span<const FrameRecord> frames, const MeasureList& measures, int start, int count) {
    // Both ends are clamped, as a span must not be cut beyond its size. Of 10 frames, start 8 and
    // count 5 leave 2; start 12 leaves none.
    frames = frames.subspan(std::min<size_t>(std::max(start, 0), frames.size()));
    if (count >= 0)
        frames = frames.first(std::min<size_t>(count, frames.size()));
    Result result{.FrameCount = static_cast<int>(frames.size())};
    if (frames.empty())
        return result;

    std::vector<Recorder> recorders;
    for (const auto& measure : measures) {
        if (measure->Enabled && !dynamic_cast<const MeasureSkinTone*>(measure.get()))
            recorders.emplace_back(*measure, result);
    }
    // Nothing draws on it: a context needs an image, and takes its size from it.
    const FaceImage canvas =
        FaceImage::Filled(QuorvaneConstants::StyleganWidth, QuorvaneConstants::StyleganWidth, Rgba32{});
    for (int frame = 0; frame < result.FrameCount; ++frame) {
        FaceMeasureContext context = ContextOf(frames[frame], canvas);
        for (Recorder& recorder : recorders)
            recorder.Record(context, frame);
    }
    return result;
}

std::string ToCsv(const Result& data, float fps, int startFrame) {
    std::string csv = "frame,time";
    std::vector<std::span<const float>> columns;
    for (const std::string& name : data.ItemNames) {
        csv += ',' + name;
        columns.emplace_back(data.Series.at(name));
    }
    csv += '\n';

    const float frameSeconds = fps > 0 ? 1 / fps : 0;
    for (int i = 0; i < data.FrameCount; ++i) {
        // The time follows the frame's number, not its row: with startFrame 30 at 30 fps, the
        // first row is at 1 second.
        const int frame = startFrame + i;
        csv += std::to_string(frame) + ',';
        csv += NumberFormat::FixedInvariant(frameSeconds * static_cast<float>(frame), TimeDecimals);
        for (const std::span<const float> column : columns) {
            csv += ',';
            csv += NumberFormat::TrimmedInvariant(column[i], ValueDecimals);
        }
        csv += '\n';
    }
    return csv;
}

} // namespace quorvane::MeasureSeries
