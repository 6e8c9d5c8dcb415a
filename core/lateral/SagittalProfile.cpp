// From the segmentation mask to a clean binary image and its profile line.
#include "core/lateral/SagittalProfile.h"

#include "core/detect/ImageTensor.h"
#include "core/image/ImageUtils.h"

#include <algorithm>
#include <functional>

namespace quorvane::SagittalProfile {
namespace {

/// 255 or 0 for each pixel, top row first.
using Binary = std::vector<std::uint8_t>;

std::vector<float> RunU2Net(IQuorvaneInference& inference, const FaceImage& photo) {
    const FaceImage input =
        ImageUtils::ResizeAndClip({photo}, {U2NetSize, U2NetSize}, {0, 0, U2NetSize, U2NetSize}, Rgba32{});
    return inference.RunU2Net(ToPlanarTensor(input, ImageNetMean, ImageNetStd));
}

ImageUtils::BilinearTap MaskTap(int index, int dstSize) {
    return ImageUtils::ResizeTap(index, dstSize, 0, U2NetSize, U2NetSize);
}

float Lerp(float a, float b, float t) {
    return a + t * (b - a);
}

/// Resizes the mask and thresholds it in one go, so that it never exists in floats at full size.
Binary ResizeMaskBilinear(std::span<const float> mask, int width, int height) {
    std::vector<ImageUtils::BilinearTap> columns(width);
    for (int x = 0; x < width; ++x)
        columns[x] = MaskTap(x, width);
    const auto widen = [&](int maskRow, std::vector<float>& out) {
        const std::span<const float> row = mask.subspan(maskRow * U2NetSize, U2NetSize);
        std::ranges::transform(columns, out.begin(),
                               [row](const auto& tap) { return Lerp(row[tap.First], row[tap.Second], tap.Weight); });
    };

    Binary binary(static_cast<std::size_t>(width) * height);
    std::vector<float> upper(width), lower(width);
    int upperRow = -1;
    for (int y = 0; y < height; ++y) {
        const ImageUtils::BilinearTap rows = MaskTap(y, height);
        if (rows.First != upperRow) {
            upperRow = rows.First;
            widen(rows.First, upper);
            widen(rows.Second, lower);
        }
        const auto threshold = [t = rows.Weight](float a, float b) -> std::uint8_t {
            return Lerp(a, b, t) * 255 > BinaryThreshold ? 255 : 0;
        };
        std::transform(upper.begin(), upper.end(), lower.begin(), &binary[static_cast<std::size_t>(y) * width],
                       threshold);
    }
    return binary;
}

/// Combines each pixel with those at offsets lo..hi on both axes that lie inside the image. A rectangular window
/// separates, so the rows in reach are combined first and the columns of that one row after.
template <typename Combine>
Binary MorphPass(const Binary& src, int width, int height, int lo, int hi, Combine combine) {
    const auto combineInto = [combine](std::uint8_t* target, const std::uint8_t* source, int count) {
        for (int i = 0; i < count; ++i)
            target[i] = combine(target[i], source[i]);
    };
    const auto rowStart = [width](int y) { return static_cast<std::size_t>(y) * width; };

    Binary dst = src;
    Binary rowsCombined(width);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = &dst[rowStart(y)];
        for (int other = std::max(y + lo, 0); other <= std::min(y + hi, height - 1); ++other)
            combineInto(row, &src[rowStart(other)], width);
        std::copy_n(row, width, rowsCombined.begin());
        for (int dx = std::max(lo, 1 - width); dx <= std::min(hi, width - 1); ++dx)
            combineInto(row + std::max(-dx, 0), &rowsCombined[std::max(dx, 0)], width - std::abs(dx));
    }
    return dst;
}

/// An even kernel is off centre, and both passes use the same offsets: every edge moves one pixel right or down.
Binary MorphClose(const Binary& binary, int width, int height, int kernelSize) {
    const int lo = -(kernelSize / 2);
    const int hi = lo + kernelSize - 1;
    const Binary dilated = MorphPass(binary, width, height, lo, hi, std::bit_or<std::uint8_t>());
    return MorphPass(dilated, width, height, lo, hi, std::bit_and<std::uint8_t>());
}

} // namespace

std::optional<Binary> ProcessImage(IQuorvaneInference& inference, const FaceImage& photo) {
    if (!photo.IsValid())
        return std::nullopt;
    const std::vector<float> mask = RunU2Net(inference, photo);
    if (mask.size() < U2NetSize * U2NetSize)
        return std::nullopt;

    const int width = photo.Width();
    const int height = photo.Height();
    Binary binary = MorphClose(ResizeMaskBilinear(mask, width, height), width, height, MorphKernelSize);
    for (std::uint8_t& value : binary)
        value = 255 - value;
    return binary;
}

Profile ExtractSagittalProfile(std::span<const std::uint8_t> binaryTopLeft, int width, int height) {
    Profile profile;
    for (int y = 0; y < height; ++y) {
        const auto row = binaryTopLeft.subspan(static_cast<std::size_t>(y) * width, width);
        if (const auto face = std::find(row.begin(), row.end(), 0); face != row.end()) {
            profile.X.push_back(static_cast<int>(face - row.begin()));
            profile.Y.push_back(y);
        }
    }
    return profile;
}

ShiftedProfile ShiftSagittalProfile(std::span<const int> sagittalX) {
    const int shift = sagittalX.empty() ? 0 : std::ranges::min(sagittalX);
    ShiftedProfile shifted{.Shift = static_cast<float>(shift)};
    for (const int x : sagittalX)
        shifted.X.push_back(static_cast<float>(x - shift));
    return shifted;
}

} // namespace quorvane::SagittalProfile
