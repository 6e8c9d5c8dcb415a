// A video file being written.
#pragma once

#include <cstddef>
#include <span>
#include <system_error>

namespace quorvane {

/// Destroying the encoder before Finish leaves an unplayable file, which is the caller's to delete. Main thread only.
class IVideoEncoder {
public:
    virtual ~IVideoEncoder() = default;

    /// One frame of the video's size as bytes R, G, B, A, bottom row first: `std::as_bytes(image.Pixels())`.
    /// After a false answer the video cannot be completed.
    [[nodiscard]] virtual bool AppendFrame(std::span<const std::byte> rgbaBottomLeft) = 0;
    /// Completes and closes the file. False when it could not be written or has no frame.
    [[nodiscard]] virtual bool Finish() = 0;
    /// After a false answer, the system's reason when it gave one, a full disk say; otherwise none.
    [[nodiscard]] virtual std::error_code Failure() const { return {}; }
};

} // namespace quorvane
