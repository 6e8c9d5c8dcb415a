/*
 * Runs the face detector, the landmark network and the segmentation for the analysis core. Each
 * public run hands its tensor to RunOnInferenceThread, which carries the matching Core method to
 * the main thread and waits for its result. The sessions and the lazily loaded profile session are
 * therefore touched by one thread at a time without a lock. Load must come first; until then the
 * Core methods find no network and return empty results.
 */
#include "host/inference/TellurQuorvaneInference.h"

#include "host/inference/SpigaConstants.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Ascii.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quorvane {

using namespace platform;

namespace {

constexpr int MinComputeShaderLevel = 35;

/// Words in the names of virtual, emulated and software renderers.
constexpr std::string_view UnreliableGpuWords[] = {
    "parallels",    "vmware", "virtualbox", "vbox",     "qemu",       "virgl",     "llvmpipe",   "softpipe",
    "basic render", "warp",   "software",   "emulator", "translator", "gfxstream", "swiftshader"};

// The words are in lower case, so the name is lowered before the search, and a match anywhere in
// it counts. A device that reports no name is treated as unreliable too.
bool IsUnreliableComputeGpu() {
    const std::string name = AsciiLowerCase(Device::Current().GraphicsDeviceName);
    const auto isInName = [&](std::string_view word) { return name.find(word) != std::string::npos; };
    return name.empty() || std::ranges::any_of(UnreliableGpuWords, isInName);
}

// Either a low shader level or a doubtful renderer is enough to choose the CPU.
Backend SelectBackend() {
    const bool gpuUnfit = Device::Current().GraphicsShaderLevel < MinComputeShaderLevel || IsUnreliableComputeGpu();
    return gpuUnfit ? Backend::Cpu : Backend::GpuCompute;
}

// RunSpigaCore passes its tensors in this order, so change the two together.
const std::vector<Network::Input> SpigaInputs = {
    {"image", {1, 3, 256, 256}}, {"model3d", {1, 98, 3}}, {"cam_matrix", {1, 3, 3}}};

// Null tells Load to give up. The segmentation does not come through here, because the host can do
// without it.
std::unique_ptr<Network> LoadRequired(std::string_view name, std::vector<Network::Input> inputs, int threads) {
    auto network = Network::Load(name, std::move(inputs), threads);
    if (!network)
        Log::Error(fmt::format("[TellurQuorvaneInference] {} model not found in Resources/", name));
    return network;
}

// The position serves a model whose outputs carry other names.
std::optional<std::vector<float>> NamedOrAt(const NetworkOutputs& outputs, std::string_view name, std::size_t index) {
    auto named = outputs.Named(name);
    return named ? named : outputs.At(index);
}

} // namespace

TellurQuorvaneInference::TellurQuorvaneInference(NetworkThreads threads)
    : _threads(threads), _mainContext(FrameLoop::MainDispatcher()) {}

void TellurQuorvaneInference::Load() {
    // Both required networks wait in local variables until the second has loaded, so a failure
    // leaves the members empty rather than half set.
    auto blaze = LoadRequired("blaze_face_short_range", {{.Shape = {1, 128, 128, 3}}}, _threads.Detector);
    if (!blaze)
        return;
    auto spiga = LoadRequired("spiga", SpigaInputs, _threads.Landmarks);
    if (!spiga)
        return;

    _backend = SelectBackend();
    const Device& device = Device::Current();
    Log::Info(fmt::format("[TellurQuorvaneInference] graphics='{}' shaderLevel={} backend={}",
                          device.GraphicsDeviceName, device.GraphicsShaderLevel, NameOf(_backend)));

    _blazeWorker = std::move(blaze);
    _spigaWorker = std::move(spiga);
    _u2netWorker = Network::Load("u2net", {{.Shape = {1, 3, 320, 320}}}, _threads.Segmentation);
    if (!_u2netWorker)
        Log::Info("[TellurQuorvaneInference] u2net model not found in Resources/ — lateral profile analysis disabled.");
    // Set last: a worker that reads true from this atomic also sees the sessions stored above.
    _isReady = true;
}

template <class Body>
auto TellurQuorvaneInference::RunOnInferenceThread(const Body& body) {
    // A copy: the host may be destroyed during the wait.
    const std::shared_ptr<Dispatcher> mainContext = _mainContext;
    // With no dispatcher there is no thread to change to, so the body runs right here.
    if (!mainContext)
        return body();

    decltype(body()) result;
    // The lambda writes to `result` and reads the caller's tensor by reference, which holds only
    // because Send does not return before it has finished. The weak pointer is copied into the
    // lambda, so the check does not touch a destroyed host. Destruction happens on this same main
    // thread and cannot slip in between the check and the body.
    mainContext->Send([&, lifetime = std::weak_ptr(_lifetime)] {
        if (lifetime.expired())
            throw std::runtime_error("The networks have been released.");
        result = body();
    });
    return result;
}

std::optional<IQuorvaneInference::BlazeFaceOutput> TellurQuorvaneInference::RunBlazeFace(std::vector<float> tensor) {
    return RunOnInferenceThread([&] { return RunBlazeFaceCore(tensor); });
}

std::optional<IQuorvaneInference::SpigaOutput> TellurQuorvaneInference::RunSpiga(std::vector<float> imageTensor) {
    return RunOnInferenceThread([&] { return RunSpigaCore(_spigaWorker.get(), imageTensor); });
}

std::optional<IQuorvaneInference::SpigaOutput>
TellurQuorvaneInference::RunSpigaOnProfile(std::vector<float> imageTensor) {
    // ProfileSpiga is called inside the lambda, so that the first load also happens on the
    // inference thread.
    return RunOnInferenceThread([&] { return RunSpigaCore(ProfileSpiga(), imageTensor); });
}

Network* TellurQuorvaneInference::ProfileSpiga() {
    // What matters is whether helpers take part, not how many. The defaults 4 and 1 differ in this
    // and ask for a second session; 4 and 2 would share the first one.
    if (!_spigaWorker || (_threads.ProfileLandmarks > 1) == (_threads.Landmarks > 1))
        return _spigaWorker.get();
    // The flag is set before the load, so a failed attempt is not repeated on every profile.
    if (!std::exchange(_profileSpigaTried, true))
        _spigaProfileWorker = Network::Load("spiga", SpigaInputs, _threads.ProfileLandmarks);
    return _spigaProfileWorker ? _spigaProfileWorker.get() : _spigaWorker.get();
}

std::vector<float> TellurQuorvaneInference::RunU2Net(std::vector<float> imageTensor) {
    return RunOnInferenceThread([&] { return RunU2NetCore(imageTensor); });
}

std::optional<IQuorvaneInference::BlazeFaceOutput>
TellurQuorvaneInference::RunBlazeFaceCore(std::span<const float> tensor) {
    if (!_blazeWorker)
        return std::nullopt;
    const NetworkOutputs outputs = _blazeWorker->Run({tensor});
    auto regressors = NamedOrAt(outputs, "regressors", 0);
    auto scores = NamedOrAt(outputs, "classificators", 1);
    // A detection needs both the boxes and their scores, so one without the other counts as no
    // output.
    if (!regressors || !scores) {
        Log::Error("[TellurQuorvaneInference] Could not read BlazeFace model outputs.");
        return std::nullopt;
    }
    return BlazeFaceOutput{std::move(*regressors), std::move(*scores)};
}

std::optional<IQuorvaneInference::SpigaOutput>
TellurQuorvaneInference::RunSpigaCore(Network* network, std::span<const float> imageTensor) {
    if (!network)
        return std::nullopt;
    // Only the image changes from run to run; the face model and the camera matrix are constants.
    const NetworkOutputs outputs = network->Run({imageTensor, SpigaConstants::Model3d, SpigaConstants::CamMatrix});
    auto landmarks = outputs.Named("landmarks");
    if (!landmarks) {
        Log::Error("[TellurQuorvaneInference] Could not get SPIGA landmarks output.");
        return std::nullopt;
    }
    // The pose is optional: without it the result still counts, with an empty vector that the
    // reader must allow for.
    return SpigaOutput{std::move(*landmarks), outputs.Named("pose").value_or(std::vector<float>())};
}

// An empty vector stands both for a missing network and for a run without output.
std::vector<float> TellurQuorvaneInference::RunU2NetCore(std::span<const float> imageTensor) {
    if (!_u2netWorker)
        return {};
    auto mask = _u2netWorker->Run({imageTensor}).At(0);
    if (!mask) {
        Log::Error("[TellurQuorvaneInference] Could not get U²-Net output.");
        return {};
    }
    return std::move(*mask);
}

} // namespace quorvane
