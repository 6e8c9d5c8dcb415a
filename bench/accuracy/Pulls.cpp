#include "bench/accuracy/Pulls.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/ImageUtils.h"

#include <cmath>

namespace quorvane::bench {

namespace {

/// How far the warp of Pulled moves a point of the picture at this distance from where the pulled point lands.
float PullShare(Vec2 fromTarget, float sigma) {
    const float sigmasSquared = fromTarget.SqrMagnitude() / (sigma * sigma);
    return sigmasSquared < 25 ? std::exp(-sigmasSquared / 2) : 0;
}

} // namespace

FaceImage Pulled(const FaceImage& photo, Vec2 topLeft, float drop, float sigma) {
    const Vec2 target(topLeft.X, static_cast<float>(photo.Height() - 1) - topLeft.Y - drop);
    FaceImage pulled = photo.Clone();
    for (int bufferRow = 0; bufferRow < photo.Height(); ++bufferRow) {
        for (int x = 0; x < photo.Width(); ++x) {
            const Vec2 pixel(static_cast<float>(x), static_cast<float>(bufferRow));
            if (const float share = PullShare(pixel - target, sigma); share > 0)
                pulled.Row(bufferRow)[x] = ImageUtils::SampleBilinearOrFill(photo, {pixel.X, pixel.Y + drop * share},
                                                                            QuorvaneConstants::FillColorWhite);
        }
    }
    return pulled;
}

Vec2 PulledPoint(Vec2 point, Vec2 topLeft, float drop, float sigma) {
    const Vec2 target(topLeft.X, topLeft.Y + drop);
    Vec2 moved = point;
    // The warp moves a point by less than a third of its distance from the next, so this settles quickly.
    for (int step = 0; step < 50; ++step)
        moved = point + Vec2(0, drop * PullShare(moved - target, sigma));
    return moved;
}

} // namespace quorvane::bench
