// Videos made at test time.
#pragma once

#include "platform/image/Texture.h"

#include <filesystem>
#include <functional>

struct AVPacket;

namespace quorvane::test {

struct VideoOptions {
    int Fps = 30;
    /// Frames from one key frame to the next.
    int KeyFrameInterval = 12;
    int BFrames = 0;
    /// B-frames before a key frame may depend on it.
    bool OpenGop = false;
    /// Frames last one, two or three times 1 / Fps in turn.
    bool VariableFrameRate = false;
    bool Hevc = false;
    /// The older MPEG-4 codec, whose size the file's index may not give.
    bool Mpeg4Part2 = false;
    bool TenBit = false;
    /// Chroma kept for every this many pixels across and down: 2 and 2 (4:2:0), 2 and 1 (4:2:2) or 1 and 1 (4:4:4).
    int ChromaEveryX = 2;
    int ChromaEveryY = 2;
    /// BT.601 in place of BT.709.
    bool Bt601 = false;
    /// BT.2020's primaries and matrix in place of BT.709's, of standard dynamic range, as phones record: the frames'
    /// colours are stored as they are shown with those primaries.
    bool Bt2020 = false;
    /// High dynamic range by hybrid log-gamma or by the perceptual quantiser, with BT.2020's primaries, as phones
    /// record: the frames' colours are stored as they are shown at the range's reference white.
    bool Hlg = false;
    bool Pq = false;
    bool FullRange = false;
    /// The file tells players to turn its frames clockwise by this many degrees, then to mirror them left to right.
    int Rotation = 0;
    bool Mirrored = false;
    /// How many times wider than high a pixel is, or higher than wide.
    int PixelAspect = 1;
    int PixelNarrowness = 1;
    /// An edit list hides this many of the first frames, as trimming on a phone does.
    int HiddenFrames = 0;
    /// The index lies before the frames, so a truncated file still opens.
    bool IndexFirst = false;
    /// The index is spread over the file, as in a live recording.
    bool Fragmented = false;
};

/// Writes an MP4 file whose frames are `frameAt(0)` to `frameAt(frameCount - 1)`, all of one size, even where chroma is
/// shared by two pixels across or down, and returns its path. Throws on failure.
std::filesystem::path WriteVideo(const std::filesystem::path& path, int frameCount,
                                 const std::function<platform::Texture(int index)>& frameAt,
                                 const VideoOptions& options = {});

/// Writes 0xFF over the bytes of one of the video's packets, whose frame then cannot be decoded while the file's index
/// stays whole.
void Spoil(const std::filesystem::path& video, const AVPacket& packet);

/// A 128 x 64 picture that shows a number below 65536 in a way that survives compression.
platform::Texture NumberedFrame(int number);
/// The number that such a picture shows; -1 for no texture.
int NumberOf(const platform::Texture& frame);

/// A picture whose pixels are `colorAt(x, y)`, counted from the top left.
platform::Texture Painted(int width, int height, const std::function<platform::Pixel(int x, int y)>& colorAt);
platform::Pixel PixelFromTop(const platform::Texture& texture, int x, int y);
/// The largest difference between the two in any channel.
int ColorDistance(platform::Pixel a, platform::Pixel b);

} // namespace quorvane::test
