// How the upper lids' middles are compared with each other.
#include "core/detect/LidEvidence.h"

namespace quorvane::LidEvidence {

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, Parallel* threads) {
    return TwinComparison::Refine(photo, std::move(landmarks), Pairs, Lids, threads);
}

} // namespace quorvane::LidEvidence
