/*
 * Moves pictures between the platform's Texture and the core's FaceImage, either by sharing the
 * pixels or by copying them. ViewOf and IntoTexture share: the new object holds a pointer to the
 * old pixels together with an owner that keeps them alive. The other functions write fresh memory,
 * and those that return a texture hand it over through IntoTexture. The opaque flag travels along
 * where the pixels are taken over whole.
 */
#include "host/image/FaceImageBridge.h"

#include "platform/image/PixelMemory.h"

#include <algorithm>
#include <cmath>

namespace quorvane::FaceImageBridge {

using platform::Pixel;
using platform::Texture;

namespace {

Rgba32 ToCore(Pixel pixel) {
    return {pixel.R, pixel.G, pixel.B, pixel.A};
}

/// An image of which the caller is about to write every pixel, in the memory that the platform gives pictures.
FaceImage Uninitialized(int width, int height) {
    // A size below 1 gives an empty image, so the multiplication below sees only positive numbers.
    if (width < 1 || height < 1)
        return {};
    const std::shared_ptr<Pixel[]> pixels = platform::NewPixels(static_cast<std::size_t>(width) * height);
    // This pointer shares ownership with `pixels` and differs only in type, so the memory is still
    // released in the way NewPixels set up.
    return {std::shared_ptr<Rgba32[]>(pixels, reinterpret_cast<Rgba32*>(pixels.get())), width, height};
}

int QuarterTurns(int degrees) {
    // The remainder of a negative number is negative in C++, hence the added turn: -90 becomes
    // 270.
    const int withinOneTurn = (degrees % 360 + 360) % 360;
    // 45 / 90 = 0.5 rounds to 0 and 135 / 90 = 1.5 rounds to 2. 315 / 90 = 3.5 rounds to 4, which
    // the last remainder brings back to 0.
    return static_cast<int>(std::nearbyint(static_cast<float>(withinOneTurn) / 90)) % 4;
}

} // namespace

static_assert(sizeof(Pixel) == sizeof(Rgba32), "both are the bytes R, G, B, A");

FaceImage ViewOf(const Texture& tex) {
    // FaceImage wants writable pixels, so the const is cast away; a write through the view would
    // change the texture.
    auto* first = reinterpret_cast<Rgba32*>(const_cast<Pixel*>(tex.Pixels().data()));
    // The pointer owns a copy of the Texture but points at the pixels of `tex`, so this relies on
    // the copy sharing them. The view may then outlive `tex`.
    FaceImage view(std::shared_ptr<Rgba32[]>(std::make_shared<Texture>(tex), first), tex.Width(), tex.Height());
    view.SetKnownOpaque(tex.IsOpaque());
    return view;
}

Texture IntoTexture(FaceImage img) {
    // The image moves to the heap and becomes the owner of the texture's pixels, so it lives until
    // the last pointer to them is gone. The address is read after the move, from the new owner.
    const auto owner = std::make_shared<const FaceImage>(std::move(img));
    const auto* first = reinterpret_cast<const Pixel*>(owner->Pixels().data());
    return {owner->Width(), owner->Height(), std::shared_ptr<const Pixel[]>(owner, first),
            owner->IsKnownOpaque() ? platform::Alphas::Opaque : platform::Alphas::Unknown};
}

Texture ToTexture(const FaceImage& img) {
    // The clone keeps later writes to `img` out of the texture.
    return IntoTexture(img.Clone());
}

FaceImage FromTexture(const Texture& tex) {
    FaceImage image = FromPixels32(tex.Pixels(), tex.Width(), tex.Height());
    image.SetKnownOpaque(tex.IsOpaque());
    return image;
}

FaceImage FromPixels32(std::span<const Pixel> pixels, int width, int height) {
    FaceImage image = Uninitialized(width, height);
    const std::span<const Rgba32> source{reinterpret_cast<const Rgba32*>(pixels.data()), pixels.size()};
    // `pixels` must hold at least width * height elements, since first() does not check; extra
    // ones are ignored. An empty image copies nothing.
    std::ranges::copy(source.first(image.Pixels().size()), image.Pixels().begin());
    return image;
}

FaceImage FromCameraPixels(std::span<const Pixel> pixels, int width, int height, int videoRotationAngle,
                           bool flipHorizontal) {
    const int turns = QuarterTurns(videoRotationAngle);
    const bool transposed = turns % 2 == 1;
    const bool rowsReversed = turns >= 2;
    // A half turn reverses both rows and columns, and a flip then cancels the reversal of the
    // columns. At a quarter turn without a flip neither is reversed, which leaves a plain
    // transposition.
    const bool columnsReversed = rowsReversed != flipHorizontal;

    FaceImage upright = Uninitialized(transposed ? height : width, transposed ? width : height);
    for (int y = 0; y < upright.Height(); ++y) {
        const std::span<Rgba32> row = upright.Row(y);
        for (int x = 0; x < upright.Width(); ++x) {
            // `along` counts source columns and `across` source rows, so a transposed picture
            // swaps the roles of x and y.
            const int along = transposed ? y : x;
            const int across = transposed ? x : y;
            const int sourceRow = rowsReversed ? height - 1 - across : across;
            const int sourceColumn = columnsReversed ? width - 1 - along : along;
            row[x] = ToCore(pixels[static_cast<size_t>(sourceRow) * width + sourceColumn]);
        }
    }
    return upright;
}

Texture RotateCw90(const Texture& tex) {
    // The flip undoes the mirroring of the transposition, leaving a pure turn. A 4 x 3 picture
    // becomes 3 x 4, and its bottom right pixel (column 3, row 0) lands at the bottom left.
    return IntoTexture(FromCameraPixels(tex.Pixels(), tex.Width(), tex.Height(), 90, true));
}

} // namespace quorvane::FaceImageBridge
