// The app's three networks behind the core's inference interface.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "platform/inference/Network.h"
#include "platform/loop/Dispatcher.h"

#include <atomic>
#include <memory>

namespace quorvane {

/// Whether one run of each network has the calling thread alone (1) or the helpers that networks share too (more than
/// 1: see platform::Network). The results are the same either way. The face detector and the landmark network on a
/// video frame or a front are long chains of small layers, over before further threads have shared out the work: more
/// threads made them no faster, and often slower. A side profile's landmark runs and the segmentation are several
/// times longer, and on an idle machine four threads take a fifth and a quarter off them.
struct NetworkThreads {
    int Detector = 1;
    int Landmarks = 1;
    /// A side profile's landmark runs, in a session of their own when only one of this and Landmarks is 1.
    int ProfileLandmarks = 4;
    int Segmentation = 4;
};

/// Made, loaded and destroyed on the main thread, where every network runs: a run asked for on a worker waits for
/// its turn there. The wait ends with std::runtime_error when the frame loop stops its workers or the host has gone.
/// A worker may not begin a run on a host that has gone, so stop the workers first when quitting.
class TellurQuorvaneInference final : public IQuorvaneInference {
public:
    /// Records the main thread. Without a frame loop, runs take place on the thread that asks.
    explicit TellurQuorvaneInference(NetworkThreads threads = {});
    TellurQuorvaneInference(const TellurQuorvaneInference&) = delete;
    TellurQuorvaneInference& operator=(const TellurQuorvaneInference&) = delete;

    /// Loads the models from the resources folder; call it once. Without the face detector or the landmark network
    /// the host logs an error and stays not ready.
    void Load();

    bool IsReady() const override { return _isReady; }
    /// Whether side profiles can be analysed.
    bool IsU2NetReady() const { return _u2netWorker != nullptr; }

    std::optional<BlazeFaceOutput> RunBlazeFace(std::vector<float> tensor) override;
    std::optional<SpigaOutput> RunSpiga(std::vector<float> imageTensor) override;
    /// In a session of its own, loaded at the first such run: it would take memory that fronts and video frames never
    /// need. Until it can be loaded, the landmark network's session runs.
    std::optional<SpigaOutput> RunSpigaOnProfile(std::vector<float> imageTensor) override;
    std::vector<float> RunU2Net(std::vector<float> imageTensor) override;

private:
    std::optional<BlazeFaceOutput> RunBlazeFaceCore(std::span<const float> tensor);
    std::optional<SpigaOutput> RunSpigaCore(platform::Network* network, std::span<const float> imageTensor);
    platform::Network* ProfileSpiga();
    std::vector<float> RunU2NetCore(std::span<const float> imageTensor);
    template <class Body>
    auto RunOnInferenceThread(const Body& body);

    std::unique_ptr<platform::Network> _blazeWorker;
    std::unique_ptr<platform::Network> _spigaWorker;
    std::unique_ptr<platform::Network> _spigaProfileWorker;
    bool _profileSpigaTried = false;
    std::unique_ptr<platform::Network> _u2netWorker;
    NetworkThreads _threads;
    platform::Backend _backend = platform::Backend::Cpu;
    std::shared_ptr<platform::Dispatcher> _mainContext;
    /// Expires with the host, which is how a queued run learns that it comes too late.
    std::shared_ptr<void> _lifetime = std::make_shared<char>();
    std::atomic<bool> _isReady = false;
};

} // namespace quorvane
