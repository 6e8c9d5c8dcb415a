#include "platform/video/DecodedPictures.h"

#include <array>
#include <climits>
#include <memory>
#include <new>

namespace quorvane::platform {

namespace {

/// Room that FFmpeg's own planes leave after their last row: for 16 bytes that a decoder may read past it, and for a
/// row start aligned to the widest vectors it uses.
constexpr std::size_t PlanePadding = 16 + 64 - 1;

/// The strides of a picture of this format and width, each a multiple of its plane's alignment. They are widened
/// together, as FFmpeg widens its own: some codecs rely on one plane's stride being twice another's.
bool FillStrides(AVPixelFormat format, int width, const std::array<int, AV_NUM_DATA_POINTERS>& alignment,
                 std::array<int, 4>& strides) {
    for (bool unaligned = true; unaligned;) {
        if (av_image_fill_linesizes(strides.data(), format, width) < 0)
            return false;
        width += width & ~(width - 1);
        unaligned = false;
        for (std::size_t plane = 0; plane < strides.size(); ++plane)
            unaligned |= alignment[plane] > 0 && strides[plane] % alignment[plane] != 0;
    }
    return true;
}

void ReleasePlane(void* owner, std::uint8_t* /*data*/) {
    const std::unique_ptr<std::shared_ptr<std::uint8_t[]>> plane(static_cast<std::shared_ptr<std::uint8_t[]>*>(owner));
}

/// The planes of a picture of that format and size, as FFmpeg lays out its own, or false where it has no such layout.
bool Planes(AVCodecContext* codec, const AVFrame& picture, std::array<int, 4>& strides,
            std::array<std::size_t, 4>& sizes) {
    int width = picture.width;
    int height = picture.height;
    std::array<int, AV_NUM_DATA_POINTERS> alignment{};
    avcodec_align_dimensions2(codec, &width, &height, alignment.data());
    if (!FillStrides(static_cast<AVPixelFormat>(picture.format), width, alignment, strides))
        return false;
    std::array<std::ptrdiff_t, 4> wideStrides{};
    std::ranges::copy(strides, wideStrides.begin());
    return av_image_fill_plane_sizes(sizes.data(), static_cast<AVPixelFormat>(picture.format), height,
                                     wideStrides.data()) >= 0;
}

/// Gives the plane its memory, or false where there is none.
bool GivePlane(FrameMemory& memory, std::size_t bytes, AVBufferRef*& buffer) {
    try {
        auto owner = std::make_unique<std::shared_ptr<std::uint8_t[]>>(memory.NewBytes(bytes));
        buffer = av_buffer_create(owner->get(), bytes, ReleasePlane, owner.get(), 0);
        if (!buffer)
            return false;
        static_cast<void>(owner.release());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int GetPicture(AVCodecContext* codec, AVFrame* picture, int flags) {
    if (!(codec->codec->capabilities & AV_CODEC_CAP_DR1) || picture->width <= 0 || picture->height <= 0)
        return avcodec_default_get_buffer2(codec, picture, flags);
    std::array<int, 4> strides{};
    std::array<std::size_t, 4> sizes{};
    if (!Planes(codec, *picture, strides, sizes))
        return AVERROR(EINVAL);
    auto& memory = *static_cast<FrameMemory*>(codec->opaque);
    for (std::size_t plane = 0; plane < sizes.size() && sizes[plane] > 0; ++plane) {
        if (sizes[plane] > INT_MAX - PlanePadding ||
            !GivePlane(memory, sizes[plane] + PlanePadding, picture->buf[plane])) {
            for (AVBufferRef*& given : picture->buf)
                av_buffer_unref(&given);
            return AVERROR(ENOMEM);
        }
        picture->data[plane] = picture->buf[plane]->data;
        picture->linesize[plane] = strides[plane];
    }
    picture->extended_data = picture->data;
    return 0;
}

} // namespace

void DecodeInto(AVCodecContext& codec, FrameMemory& memory) {
    codec.opaque = &memory;
    codec.get_buffer2 = GetPicture;
}

} // namespace quorvane::platform
