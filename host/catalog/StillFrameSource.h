// The one picture of a photo's clip.
#pragma once

#include "host/catalog/IFrameSource.h"

#include <utility>

namespace quorvane {

class StillFrameSource final : public IFrameSource {
public:
    explicit StillFrameSource(platform::Texture crop) : _crop(std::move(crop)) {}

    [[nodiscard]] int Count() const override { return 1; }
    /// The crop, whatever the index.
    [[nodiscard]] platform::Texture GetAlignedCrop(int) override { return _crop; }

    void Replace(platform::Texture crop) { _crop = std::move(crop); }

private:
    platform::Texture _crop;
};

} // namespace quorvane
