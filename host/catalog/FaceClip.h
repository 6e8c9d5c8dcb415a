// An opened catalog item: a photo is a clip of one frame, a video one of every frame that shows a face.
#pragma once

#include "host/catalog/CatalogEntry.h"
#include "host/catalog/FaceAnalysisMeta.h"
#include "host/catalog/IFrameSource.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quorvane {

struct FrameRecord {
    /// The 98 landmarks in top-left pixels of the aligned crop; empty when the entry has none.
    std::vector<Vec2> Wflw98;
    std::optional<FaceAnalysisMeta> Analysis;
};

/// `Frames()[i]` and `Source().GetAlignedCrop(i)` describe the same frame. Main thread only.
class FaceClip {
public:
    /// `source` must not be null. The whole clip is kept at first.
    FaceClip(std::shared_ptr<CatalogEntry> entry, std::vector<FrameRecord> frames, std::unique_ptr<IFrameSource> source,
             float fps);

    /// The clip of a photo: one record over a StillFrameSource.
    static std::unique_ptr<FaceClip> OfStill(std::shared_ptr<CatalogEntry> entry, FrameRecord record,
                                             platform::Texture crop);

    [[nodiscard]] const std::shared_ptr<CatalogEntry>& Entry() const { return _entry; }
    [[nodiscard]] std::span<FrameRecord> Frames() { return _frames; }
    [[nodiscard]] std::span<const FrameRecord> Frames() const { return _frames; }
    [[nodiscard]] IFrameSource& Source() const { return *_source; }
    /// 0 for a photo.
    [[nodiscard]] float Fps() const { return _fps; }

    [[nodiscard]] int Count() const { return static_cast<int>(_frames.size()); }
    /// A video with a single frame counts as a still.
    [[nodiscard]] bool IsVideo() const { return Count() > 1; }
    [[nodiscard]] int KeptCount() const { return CutEnd - CutStart + 1; }
    [[nodiscard]] bool IsCut() const { return CutStart > 0 || CutEnd < Count() - 1; }

    /// The kept range, inclusive.
    int CutStart = 0;
    int CutEnd = -1;

private:
    std::shared_ptr<CatalogEntry> _entry;
    std::vector<FrameRecord> _frames;
    std::unique_ptr<IFrameSource> _source;
    float _fps;
};

} // namespace quorvane
