// How sure a patch comparison is of its shift, and how that weighs it against another place.
#include "core/detect/PatchCertainty.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvane {
namespace {

using namespace PatchCertainty;

/// A comparison of 100 samples of weight 1, curved `across` and `down` per squared pixel, as alike as `likeness`.
Comparison Made(double across, double down, double likeness, double samplesPerReading = 1) {
    return {.Curvature = {across, 0, down},
            .Residual = 2 * (1 - likeness) * 100,
            .Weights = 100,
            .SquaredWeights = 100,
            .SamplesPerReading = samplesPerReading};
}

TEST(PatchCertainty, AShiftIsKnownTheLessTheFlatterTheNoisierTheBlurrierOrTheLessAlikeItsPatches) {
    const double sure = Covariance(Made(1000, 1000, 0.9)).Dd;
    struct Case {
        const char* Name;
        Comparison Compared;
    };
    const Case cases[] = {
        {"half as curved", Made(1000, 500, 0.9)},
        {"less alike", Made(1000, 1000, 0.6)},
        {"samples closer than the photo's pixels", Made(1000, 1000, 0.9, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_GT(Covariance(c.Compared).Dd, 1.5 * sure);
        // Along the other axis it is no surer than before.
        EXPECT_GE(Covariance(c.Compared).Aa, Covariance(Made(1000, 1000, 0.9)).Aa);
    }
    // Towards chance the variance grows without bound, smoothly, and past it nothing is known.
    const double nearChance = Covariance(Made(1000, 1000, ChanceLikeness + 0.01)).Dd;
    EXPECT_GT(nearChance, 50 * sure);
    EXPECT_TRUE(std::isfinite(nearChance));
    EXPECT_FALSE(std::isfinite(Covariance(Made(1000, 1000, ChanceLikeness - 0.01)).Dd));
    EXPECT_FALSE(std::isfinite(Covariance(Made(1000, 0, 0.9)).Dd));
}

TEST(PatchCertainty, EachAxisOfTheShiftIsWeighedByHowWellItIsKnown) {
    struct Case {
        const char* Name;
        Matrix Photo;
        double Prior;
        Vec2 Shift, Weighed;
    };
    const Case cases[] = {
        {"sure photo", {0, 0, 0}, 1, {2, -1}, {2, -1}},
        {"as sure as the other place", {1, 0, 1}, 1, {2, -1}, {1, -0.5f}},
        {"sure across, not down", {0, 0, 3}, 1, {2, -1}, {2, -0.25f}},
        {"unsure down, and the across shift read with it", {1, 1, 3}, 1, {2, -1}, {9.0f / 7, -4.0f / 7}},
        {"nothing known", {INFINITY, 0, INFINITY}, 1, {2, -1}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Vec2 weighed = Weighed(c.Shift, c.Photo, c.Prior);
        EXPECT_NEAR(weighed.X, c.Weighed.X, 1e-5f);
        EXPECT_NEAR(weighed.Y, c.Weighed.Y, 1e-5f);
        // A mirrored photo's opposite shift is weighed to the opposite answer.
        EXPECT_EQ(Weighed(-c.Shift, c.Photo, c.Prior), -weighed);
    }
}

} // namespace
} // namespace quorvane
