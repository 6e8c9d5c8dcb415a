// The values of the enabled measure items, frame by frame.
#pragma once

#include "core/measures/FaceMeasureBase.h"
#include "host/catalog/FaceClip.h"

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace quorvane::MeasureSeries {

struct Result {
    /// The items that received values, in the order in which they first did.
    std::vector<std::string> ItemNames;
    /// FrameCount values an item. A frame on which its measure gave nothing has 0.
    std::map<std::string, std::vector<float>, std::less<>> Series;
    int FrameCount = 0;
};

/// Measures `count` frames from `start` on, or to the end when `count` is negative or reaches beyond it. It works from
/// the stored landmarks alone, so skin tone is left out.
[[nodiscard]] Result Compute(std::span<const FrameRecord> frames, const MeasureList& measures, int start, int count);

/// A header and one line a frame, in the invariant number format. Frames are numbered from `startFrame`.
[[nodiscard]] std::string ToCsv(const Result& data, float fps, int startFrame);

} // namespace quorvane::MeasureSeries
