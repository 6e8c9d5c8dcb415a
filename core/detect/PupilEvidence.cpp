// How the pupils are compared with each other.
#include "core/detect/PupilEvidence.h"

namespace quorvane::PupilEvidence {

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, Parallel* threads) {
    return TwinComparison::Refine(photo, std::move(landmarks), Pairs, Pupils, threads);
}

} // namespace quorvane::PupilEvidence
