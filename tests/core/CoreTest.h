// What the tests of the analysis core share.
#pragma once

#include "core/face/QuorvaneConfig.h"
#include "core/image/NumberFormat.h"
#include "core/pipeline/FacePipeline.h"
#include "core/render/FaceRenderer.h"
#include "tests/support/ImageChecks.h"
#include "tests/support/ScriptedInference.h"
#include "tests/support/SyntheticFace.h"

#include <gmock/gmock.h>

#include <array>
#include <chrono>
#include <cmath>

namespace quorvane {

using testing::ElementsAre;
using testing::IsEmpty;
using Bounds = std::pair<Vec2i, Vec2i>;

inline constexpr Rgba32 Black{0, 0, 0, 255};
inline constexpr Rgba32 White{255, 255, 255, 255};
inline constexpr Rgba32 Red{255, 0, 0, 255};

/// Coordinates that a broken network or a damaged file may hold.
inline constexpr std::array WildValues{NAN, HUGE_VALF, -HUGE_VALF, 3e38f, -3e38f, 2.2e9f, -1e8f};

/// Shares work out into `width` parts, as a pool of so many threads would, but runs them one after another on the
/// calling thread, last first: whatever comes out cannot depend on how the work was shared.
class BandsBackwards final : public Parallel {
public:
    explicit BandsBackwards(int width) : _width(width) {}
    [[nodiscard]] int Width() const override { return _width; }
    void Run(int parts, const std::function<void(int part)>& body) override {
        for (int part = parts - 1; part >= 0; --part)
            body(part);
    }
    void ExpectWork(std::chrono::steady_clock::time_point when) override {
        static_cast<void>(when);
        ++Told;
    }

    /// How often the threads were told of work to come.
    int Told = 0;

private:
    int _width;
};

/// Runs the pipeline on a scripted service, and puts the core's process-wide settings back afterwards.
class CoreTest : public testing::Test {
protected:
    CoreTest() { FacePipeline::Initialize(&Inference); }

    ~CoreTest() override {
        FacePipeline::Initialize(nullptr);
        QuorvaneConfig::AutoLateral = true;
        QuorvaneConfig::PupilDistMm = QuorvaneConstants::StdPupilDistMm;
        FaceRenderer::DisplayMode = FaceRenderer::LandmarkDisplayMode::Off;
        NumberFormat::SetDecimalSeparator(".");
    }

    ScriptedInference Inference;
};

} // namespace quorvane
