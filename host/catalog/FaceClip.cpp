/*
 * Builds clips so that the frame records and the kept range agree from the start.
 */
#include "host/catalog/FaceClip.h"

#include "host/catalog/StillFrameSource.h"

namespace quorvane {

// CutEnd is taken from the parameter before _frames moves its records away: 30 frames give 29,
// none gives -1.
FaceClip::FaceClip(std::shared_ptr<CatalogEntry> entry, std::vector<FrameRecord> frames,
                   std::unique_ptr<IFrameSource> source, float fps)
    : CutEnd(static_cast<int>(frames.size()) - 1), _entry(std::move(entry)), _frames(std::move(frames)),
      _source(std::move(source)), _fps(fps) {}

std::unique_ptr<FaceClip> FaceClip::OfStill(std::shared_ptr<CatalogEntry> entry, FrameRecord record,
                                            platform::Texture crop) {
    return std::make_unique<FaceClip>(std::move(entry), std::vector{std::move(record)},
                                      std::make_unique<StillFrameSource>(std::move(crop)), 0.0f);
}

} // namespace quorvane
