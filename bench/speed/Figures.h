// The speed figures, and the little they share. Each is printed as soon as it is known.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "harness/RealApp.h"
#include "host/inference/LentThreads.h"

#include <chrono>
#include <string_view>

namespace quorvane::bench {

class Stopwatch {
public:
    [[nodiscard]] double Milliseconds() const {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _start).count();
    }

private:
    std::chrono::steady_clock::time_point _start = std::chrono::steady_clock::now();
};

double Median(std::vector<double> values);
void Print(std::string_view name, double value);
/// The ratio under `name`, then its two sides under names of their own.
void PrintRatio(std::string_view name, std::string_view numeratorName, double numerator,
                std::string_view denominatorName, double denominator);

/// Stands between the pipeline and the app's networks and adds up the time inside them. A worker's wait for the main
/// thread does not count as that.
class TimedNetworks final : public IQuorvaneInference {
public:
    explicit TimedNetworks(IQuorvaneInference& networks);
    ~TimedNetworks() override;
    /// A copy would hand the pipeline back to the app's networks when it goes, while this one still stands between.
    TimedNetworks(const TimedNetworks&) = delete;
    TimedNetworks& operator=(const TimedNetworks&) = delete;

    /// The sum since the last call.
    double TakeMilliseconds() { return std::exchange(_milliseconds, 0); }

    bool IsReady() const override { return _networks.IsReady(); }
    std::optional<BlazeFaceOutput> RunBlazeFace(std::vector<float> tensor) override;
    std::optional<SpigaOutput> RunSpiga(std::vector<float> tensor) override;
    std::optional<SpigaOutput> RunSpigaOnProfile(std::vector<float> tensor) override;
    std::vector<float> RunU2Net(std::vector<float> tensor) override;

    /// The frame loop's pool, as the app lends it to the pipeline.
    LentThreads WindowThreads;

private:
    template <class Result>
    Result Timed(Result (IQuorvaneInference::*run)(std::vector<float>), std::vector<float> tensor);

    IQuorvaneInference& _networks;
    double _milliseconds = 0;
};

/// One thread's pace at a float matrix product in the networks' runtime, in GFLOP/s.
double MatrixProductGflops();

/// The pipeline, the crop and the series, called directly.
void MeasureAnalysis(TimedNetworks& networks);
/// Imports and playback in the app that runs in this process.
void MeasureRunningApp(TimedNetworks& networks, const std::filesystem::path& scratch);
/// Memory, start-up and idling of the program in processes of its own.
void MeasureProgram(const test::VirtualDisplay& display);

} // namespace quorvane::bench
