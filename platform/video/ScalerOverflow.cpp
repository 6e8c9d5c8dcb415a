#include "platform/video/ScalerOverflow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>

namespace quorvane::platform {

namespace {

/// The level, where white is 255, at which the scaler's sums reach 2^31, and the margin kept below it for its
/// rounding, which is far under a level.
constexpr double Overflow = 512;
constexpr double Margin = 4;

/// A sample of `depth` bits brought to the scale of 8.
double EightBit(int sample, int depth) {
    return sample / double(1 << std::max(depth - 8, 0));
}

/// The largest of `count` samples of a row of units, from unit `offset` on and `step` units apart, where `step` divides
/// the places of a block: the row is taken a block at a time, each place keeping its own largest, which the compiler
/// does with a few vector instructions a block, and the places of the samples are compared at the end.
template <class Unit>
int LargestOfSpaced(const std::uint8_t* row, int count, int step, int offset) {
    constexpr int Places = 32 / int{sizeof(Unit)};
    const int units = offset + (count - 1) * step + 1;
    std::array<Unit, Places> largest{};
    int at = 0;
    for (; at + Places <= units; at += Places) {
        std::array<Unit, Places> block{};
        std::memcpy(block.data(), row + std::ptrdiff_t{at} * std::ptrdiff_t{sizeof(Unit)}, sizeof(block));
        for (int place = 0; place < Places; ++place)
            largest[place] = std::max(largest[place], block[place]);
    }
    for (; at < units; ++at) {
        Unit unit = 0;
        std::memcpy(&unit, row + std::ptrdiff_t{at} * std::ptrdiff_t{sizeof(Unit)}, sizeof(Unit));
        largest[at % Places] = std::max(largest[at % Places], unit);
    }
    Unit sample = 0;
    for (int place = offset % step; place < Places; place += step)
        sample = std::max(sample, largest[place]);
    return int{sample};
}

/// The largest of `count` samples of a row, of a byte or a word each, from byte `offset` on and `step` bytes apart.
int LargestInRow(const std::uint8_t* row, int count, int step, int offset, bool word, bool bigEndian) {
    if (count <= 0)
        return 0;
    const int size = word ? 2 : 1;
    constexpr int BlockBytes = 32;
    const bool spaced = !bigEndian && std::endian::native == std::endian::little && step % size == 0 &&
                        offset % size == 0 && offset < step && BlockBytes % step == 0;
    if (spaced)
        return word ? LargestOfSpaced<std::uint16_t>(row, count, step / 2, offset / 2)
                    : LargestOfSpaced<std::uint8_t>(row, count, step, offset);
    int largest = 0;
    for (int x = 0; x < count; ++x) {
        const std::uint8_t* at = row + offset + std::ptrdiff_t{x} * step;
        largest = std::max(largest, !word ? int{at[0]} : bigEndian ? at[0] << 8 | at[1] : at[1] << 8 | at[0]);
    }
    return largest;
}

/// The largest sample of one component of the picture, at its depth.
int LargestSample(const AVFrame& picture, const AVPixFmtDescriptor& described, int component) {
    const AVComponentDescriptor& laid = described.comp[component];
    const int largestCode = (1 << laid.depth) - 1;
    // Samples of more than a word, or packed into bits, are taken to be as large as they can be.
    if (laid.depth + laid.shift > 16 || (described.flags & AV_PIX_FMT_FLAG_BITSTREAM) != 0)
        return largestCode;
    const bool chroma = component == 1 || component == 2;
    const int count = chroma ? AV_CEIL_RSHIFT(picture.width, described.log2_chroma_w) : picture.width;
    const int rows = chroma ? AV_CEIL_RSHIFT(picture.height, described.log2_chroma_h) : picture.height;
    const bool word = laid.depth + laid.shift > 8;
    const bool bigEndian = (described.flags & AV_PIX_FMT_FLAG_BE) != 0;
    int largest = 0;
    for (int row = 0; row < rows; ++row)
        largest = std::max(largest,
                           LargestInRow(picture.data[laid.plane] + std::ptrdiff_t{row} * picture.linesize[laid.plane],
                                        count, laid.step, laid.offset, word, bigEndian));
    // The bits below a sample's are nought, and those above it belong to no other.
    return (largest >> laid.shift) & largestCode;
}

} // namespace

ScalerOverflow::ScalerOverflow(int format, int matrix, bool fullRange)
    : _described(av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format))) {
    if (!_described || _described->nb_components < 3 || (_described->flags & AV_PIX_FMT_FLAG_RGB) != 0) {
        _described = nullptr;
        return;
    }
    // Green's sums stay well within either bound.
    _shares = ffmpeg::SharesOf(matrix, fullRange);
    for (int channel = 0; channel < 2; ++channel) {
        const auto largest = [&](int component) {
            return EightBit((1 << _described->comp[component].depth) - 1, _described->comp[component].depth);
        };
        _reachable[channel] = LevelOf(largest(0), largest(channel + 1), channel) >= Overflow - Margin;
    }
}

double ScalerOverflow::LevelOf(double luma, double chroma, int channel) const {
    constexpr double NoColour = 128;
    const double chromaShare = channel == 0 ? _shares.BlueFromBlue : _shares.RedFromRed;
    return _shares.Luma * (luma - _shares.Black) + chromaShare * (chroma - NoColour);
}

bool ScalerOverflow::MayOverflow(const AVFrame& picture) const {
    if (!_described)
        return false;
    // Chroma first, as it is the smaller plane and seldom strong enough; luma is read only when it is.
    const double largestLuma = EightBit((1 << _described->comp[0].depth) - 1, _described->comp[0].depth);
    std::optional<double> luma;
    for (int channel = 0; channel < 2; ++channel) {
        if (!_reachable[channel])
            continue;
        const int component = channel + 1;
        const double chroma =
            EightBit(LargestSample(picture, *_described, component), _described->comp[component].depth);
        if (LevelOf(largestLuma, chroma, channel) < Overflow - Margin)
            continue;
        if (!luma)
            luma = EightBit(LargestSample(picture, *_described, 0), _described->comp[0].depth);
        if (LevelOf(*luma, chroma, channel) >= Overflow - Margin)
            return true;
    }
    return false;
}

void MendOverflowed(std::uint8_t* topRow, std::ptrdiff_t stride, const std::uint8_t* halfTopRow,
                    std::ptrdiff_t halfStride, int width, int height) {
    // A channel that has not overflowed lies below half only where its level is, which at half the contrast is below
    // a quarter; alpha is the same in both.
    constexpr unsigned White = 255;
    const auto bytes = static_cast<std::size_t>(width) * 4;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* to = topRow + row * stride;
        const std::uint8_t* half = halfTopRow + row * halfStride;
        // By the top bits alone, without a branch, as almost every byte is left as it is.
        for (std::size_t at = 0; at < bytes; ++at)
            to[at] |= static_cast<std::uint8_t>(((half[at] & ~to[at]) >> 7) * White);
    }
}

} // namespace quorvane::platform
