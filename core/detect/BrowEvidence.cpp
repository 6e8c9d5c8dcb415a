// How a brow's points are compared with their twins'.
#include "core/detect/BrowEvidence.h"

namespace quorvane::BrowEvidence {

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, Parallel* threads) {
    return TwinComparison::Refine(photo, std::move(landmarks), Pairs, Brows, threads);
}

} // namespace quorvane::BrowEvidence
