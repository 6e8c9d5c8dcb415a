// Where a clip's pictures come from.
#pragma once

#include "platform/image/Texture.h"

namespace quorvane {

/// Main thread only.
class IFrameSource {
public:
    virtual ~IFrameSource() = default;

    [[nodiscard]] virtual int Count() const = 0;
    /// The frame's 1024 x 1024 aligned crop, or none.
    [[nodiscard]] virtual platform::Texture GetAlignedCrop(int index) = 0;
};

} // namespace quorvane
