// The networks of an analysis whose answers are shared out on lent threads at once: the threads are told beforehand.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/image/Parallel.h"

#include <chrono>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvane {

/// Runs the borrowed `networks`. While Forewarns holds, each run of the face detector or of the landmark network
/// first tells `threads` when its answer is expected, as long after as that network took the time before: the window
/// cuts and the reading of a front's features that follow are shared out on them, and threads that slept through a
/// network are slow to wake for them. The answers are the networks' own.
class ForewarnedNetworks final : public IQuorvaneInference {
public:
    ForewarnedNetworks() = default;
    ForewarnedNetworks(IQuorvaneInference* networks, Parallel* threads) : _networks(networks), _threads(threads) {}

    bool Forewarns = false;

    [[nodiscard]] bool IsReady() const override { return _networks && _networks->IsReady(); }
    [[nodiscard]] std::optional<BlazeFaceOutput> RunBlazeFace(std::vector<float> tensor) override {
        return Forewarned(_blazeFace, [&] { return _networks->RunBlazeFace(std::move(tensor)); });
    }
    [[nodiscard]] std::optional<SpigaOutput> RunSpiga(std::vector<float> imageTensor) override {
        return Forewarned(_spiga, [&] { return _networks->RunSpiga(std::move(imageTensor)); });
    }
    [[nodiscard]] std::optional<SpigaOutput> RunSpigaOnProfile(std::vector<float> imageTensor) override {
        return _networks->RunSpigaOnProfile(std::move(imageTensor));
    }
    [[nodiscard]] std::vector<float> RunU2Net(std::vector<float> imageTensor) override {
        return _networks->RunU2Net(std::move(imageTensor));
    }

private:
    using Clock = std::chrono::steady_clock;

    template <class Network>
    std::invoke_result_t<Network> Forewarned(Clock::duration& took, Network network) {
        const Clock::time_point start = Clock::now();
        if (Forewarns && _threads && took > Clock::duration::zero())
            _threads->ExpectWork(start + took);
        auto answer = network();
        took = Clock::now() - start;
        return answer;
    }

    IQuorvaneInference* _networks = nullptr;
    Parallel* _threads = nullptr;
    Clock::duration _blazeFace{};
    Clock::duration _spiga{};
};

} // namespace quorvane
