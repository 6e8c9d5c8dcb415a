#include "platform/video/PlanarVideo.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvane::platform {

namespace {

/// The share of a full-range level that one step of each sample gives a channel, and each channel's level for samples
/// of nought. Chroma comes in eighths of its steps, as its placement weighs it.
struct Weights {
    float Luma = 1;
    float RedFromRed = 0;
    float GreenFromBlue = 0;
    float GreenFromRed = 0;
    float BlueFromBlue = 0;
    float Red = 0;
    float Green = 0;
    float Blue = 0;
};

/// Chroma is weighed in eighths: half of each of two rows down, three quarters and a quarter across.
constexpr float ChromaSteps = 8;

/// From the scaler's own shares of the matrix, with chroma in eighths. Half a level is added to each channel, so that
/// truncation rounds to the nearest.
Weights WeightsOf(int matrix, bool fullRange) {
    constexpr double NoColour = 128;
    const ffmpeg::ScalerShares shares = ffmpeg::SharesOf(matrix, fullRange);
    const double redFromRed = shares.RedFromRed / ChromaSteps;
    const double blueFromBlue = shares.BlueFromBlue / ChromaSteps;
    const double greenFromBlue = shares.GreenFromBlue / ChromaSteps;
    const double greenFromRed = shares.GreenFromRed / ChromaSteps;
    const double black = -shares.Black * shares.Luma;
    const double neutral = NoColour * ChromaSteps;
    constexpr double Half = 0.5;
    return {static_cast<float>(shares.Luma),
            static_cast<float>(redFromRed),
            static_cast<float>(greenFromBlue),
            static_cast<float>(greenFromRed),
            static_cast<float>(blueFromBlue),
            static_cast<float>(black - neutral * redFromRed + Half),
            static_cast<float>(black - neutral * (greenFromBlue + greenFromRed) + Half),
            static_cast<float>(black - neutral * blueFromBlue + Half)};
}

/// Clamped in the order of the processor's own minimum and maximum, and through a signed integer, which it converts to
/// at once.
std::uint32_t Level(float value) {
    constexpr float White = 255;
    const float above = value > 0 ? value : 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(above < White ? above : White));
}

/// One row of pixels from its luma, its chroma of the full width in eighths and, where there is one, its alpha.
template <bool HasAlpha>
void ConvertRow(const Weights& weights, const std::uint8_t* luma, const std::int16_t* blue, const std::int16_t* red,
                const std::uint8_t* alpha, std::uint32_t* pixels, int width) {
    constexpr std::uint32_t Opaque = 0xFF000000U;
    for (int x = 0; x < width; ++x) {
        const float light = weights.Luma * static_cast<float>(luma[x]);
        const auto u = static_cast<float>(blue[x]);
        const auto v = static_cast<float>(red[x]);
        const std::uint32_t r = Level(light + (weights.RedFromRed * v + weights.Red));
        const std::uint32_t g = Level(light + (weights.GreenFromBlue * u + weights.GreenFromRed * v + weights.Green));
        const std::uint32_t b = Level(light + (weights.BlueFromBlue * u + weights.Blue));
        const std::uint32_t a = HasAlpha ? std::uint32_t{alpha[x]} << 24 : Opaque;
        pixels[x] = r | (g << 8) | (b << 16) | a;
    }
}

/// A chroma row of the full width, in eighths of a step, from the sum of its two rows: each sample lies between its
/// two pixels, which take three quarters of it and a quarter of the next one on their side; the edges repeat.
void Widen(const std::int16_t* sums, int count, std::int16_t* widened, int width) {
    const auto at = [&](int index) { return sums[std::clamp(index, 0, count - 1)]; };
    widened[0] = static_cast<std::int16_t>(3 * sums[0] + at(-1));
    for (int k = 1; k < count - 1; ++k) {
        widened[2 * k - 1] = static_cast<std::int16_t>(3 * sums[k - 1] + sums[k]);
        widened[2 * k] = static_cast<std::int16_t>(3 * sums[k] + sums[k - 1]);
    }
    for (int x = std::max(2 * count - 3, 1); x < width; ++x) {
        const int k = x / 2;
        widened[x] = static_cast<std::int16_t>(3 * at(k) + at(x % 2 == 0 ? k - 1 : k + 1));
    }
}

} // namespace

bool IsPlanarVideo(int format, int width, int height) {
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVA420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return width % 2 == 0 && height % 2 == 0;
    default:
        return false;
    }
}

int BandsFor(int width, int height, const WorkerPool* pool) {
    // A thread converts about this many pixels in two thirds of a millisecond.
    constexpr int PixelsABand = 1 << 19;
    return pool ? std::clamp((width * height + PixelsABand - 1) / PixelsABand, 1, pool->Width()) : 1;
}

void ConvertPlanarVideo(const AVFrame& picture, int matrix, bool fullRange, std::uint8_t* topRow, std::ptrdiff_t stride,
                        WorkerPool* pool) {
    const Weights weights = WeightsOf(matrix, fullRange);
    const int width = picture.width;
    const int height = picture.height;
    const bool halfHeight = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format))->log2_chroma_h > 0;
    const bool alpha = picture.format == AV_PIX_FMT_YUVA420P;
    const int chromaWidth = (width + 1) / 2;
    const int bands = BandsFor(width, height, pool);
    RunParts(pool, bands, [&](int band) {
        std::vector<std::int16_t> sums(2 * static_cast<std::size_t>(chromaWidth));
        std::vector<std::int16_t> widened(2 * static_cast<std::size_t>(width));
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width));
        std::int16_t* const blue = widened.data();
        std::int16_t* const red = blue + width;
        for (int row = height * band / bands; row < height * (band + 1) / bands; ++row) {
            // Down, a 4:2:0 chroma row lies on the lower of its two rows, and the rows between two lie halfway, as does
            // the bottom row.
            int above = row;
            int below = row;
            if (halfHeight) {
                below = row / 2;
                above = row % 2 == 1 && row != height - 1 ? below : std::max(below - 1, 0);
            }
            for (int plane = 1; plane <= 2; ++plane) {
                const std::uint8_t* upper = picture.data[plane] + std::ptrdiff_t{above} * picture.linesize[plane];
                const std::uint8_t* lower = picture.data[plane] + std::ptrdiff_t{below} * picture.linesize[plane];
                std::int16_t* const summed = sums.data() + (plane - 1) * chromaWidth;
                for (int k = 0; k < chromaWidth; ++k)
                    summed[k] = static_cast<std::int16_t>(upper[k] + lower[k]);
                Widen(summed, chromaWidth, plane == 1 ? blue : red, width);
            }
            const std::uint8_t* luma = picture.data[0] + std::ptrdiff_t{row} * picture.linesize[0];
            if (alpha)
                ConvertRow<true>(weights, luma, blue, red, picture.data[3] + std::ptrdiff_t{row} * picture.linesize[3],
                                 pixels.data(), width);
            else
                ConvertRow<false>(weights, luma, blue, red, nullptr, pixels.data(), width);
            std::memcpy(topRow + row * stride, pixels.data(), pixels.size() * sizeof(std::uint32_t));
        }
    });
}

} // namespace quorvane::platform
