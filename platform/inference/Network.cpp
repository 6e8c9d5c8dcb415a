#include "platform/inference/Network.h"

#include "platform/loop/WorkerPool.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <fmt/ranges.h>
#include <onnxruntime_cxx_api.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <stdexcept>

namespace quorvane::platform {

namespace {

// The variable keeps the telemetry service from starting at all; the call below covers builds that ignore it. It is set
// while the program starts, because changing the environment races with any other thread that reads it.
// NOLINTNEXTLINE(concurrency-mt-unsafe): no other thread runs yet
[[maybe_unused]] const bool TelemetryOff = setenv("ORT_DISABLE_TELEMETRY", "1", 1) == 0;

/// The threads of a run that may have more than one: no more than the cores this program may run on, where a thread
/// that spins for the next layer would take the core of the thread it waits for.
int SharedThreadsHere() {
    static const int threads = std::min(Network::SharedThreads, WorkerPool::SizeForMachine());
    return threads;
}

Ort::Env& Environment() {
    static Ort::Env environment = [] {
        Ort::ThreadingOptions threading;
        threading.SetGlobalIntraOpNumThreads(SharedThreadsHere());
        threading.SetGlobalInterOpNumThreads(1);
        // Threads that sleep between the layers take longer to wake than most layers take to run.
        threading.SetGlobalSpinControl(1);
        Ort::Env quiet(threading, ORT_LOGGING_LEVEL_FATAL, "Quorvane"); // its errors reach us as exceptions
        quiet.DisableTelemetryEvents();
        return quiet;
    }();
    return environment;
}

Ort::Session Open(const std::filesystem::path& file, int threads) {
    const Ort::Env& environment = Environment();
    Ort::SessionOptions options;
    if (threads > 1 && SharedThreadsHere() > 1) {
        options.DisablePerSessionThreads();
    } else {
        options.SetIntraOpNumThreads(1);
        options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    }
    return {environment, file.c_str(), options};
}

bool Accepts(const Ort::TypeInfo& declared, const std::vector<std::int64_t>& shape) {
    if (declared.GetONNXType() != ONNX_TYPE_TENSOR)
        return false;
    const auto tensor = declared.GetTensorTypeAndShapeInfo();
    const auto fits = [](std::int64_t declaredSize, std::int64_t size) {
        return declaredSize < 0 || declaredSize == size; // negative: any size
    };
    return tensor.GetElementType() == ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT &&
           std::ranges::equal(tensor.GetShape(), shape, fits);
}

/// The inputs with every name filled in. Throws unless they are what the model takes.
std::vector<Network::Input> Checked(std::vector<Network::Input> inputs, const Ort::Session& model) {
    const std::size_t count = model.GetInputCount();
    if (count != inputs.size())
        throw std::runtime_error(fmt::format("it takes {} inputs, not {}", count, inputs.size()));

    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.emplace_back(model.GetInputNameAllocated(i, Ort::AllocatorWithDefaultOptions()).get());
    for (Network::Input& input : inputs) {
        if (input.Name.empty())
            input.Name = names.front();
        const std::size_t index = std::ranges::find(names, input.Name) - names.begin();
        if (index == count || !Accepts(model.GetInputTypeInfo(index), input.Shape))
            throw std::runtime_error(
                fmt::format("it has no input '{}' of {} floats", input.Name, fmt::join(input.Shape, " x ")));
    }
    return inputs;
}

Ort::Value TensorOver(std::span<const float> array, const Network::Input& input) {
    if (std::cmp_not_equal(array.size(), std::reduce(input.Shape.begin(), input.Shape.end(), 1L, std::multiplies())))
        throw std::invalid_argument(fmt::format("{} values do not make the input '{}' of {}", array.size(), input.Name,
                                                fmt::join(input.Shape, " x ")));
    // The runtime only reads its inputs.
    return Ort::Value::CreateTensor(Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault),
                                    const_cast<float*>(array.data()), array.size(), input.Shape.data(),
                                    input.Shape.size());
}

std::optional<std::vector<float>> FloatsOf(const Ort::Value& value) {
    if (!value.IsTensor())
        return std::nullopt;
    const auto tensor = value.GetTensorTypeAndShapeInfo();
    if (tensor.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT)
        return std::nullopt;
    const float* data = value.GetTensorData<float>();
    return std::vector(data, data + tensor.GetElementCount());
}

} // namespace

std::string_view NameOf(Backend backend) {
    return backend == Backend::Cpu ? "CPU" : "GPU";
}

std::optional<std::vector<float>> NetworkOutputs::Named(std::string_view name) const {
    return At(std::ranges::find(_names, name) - _names.begin());
}

std::optional<std::vector<float>> NetworkOutputs::At(std::size_t index) const {
    return index < _values.size() ? _values[index] : std::nullopt;
}

struct Network::Session {
    Ort::Session Model;
    std::vector<Input> Inputs;
};

Network::Network(std::unique_ptr<Session> session) : _session(std::move(session)) {}

Network::~Network() = default;

std::unique_ptr<Network> Network::Load(std::string_view name, std::vector<Input> inputs, int threads) {
    const std::filesystem::path file = Device::Current().ResourcesDir / fmt::format("{}.onnx", name);
    try {
        if (!std::filesystem::exists(file))
            return nullptr;
        Ort::Session model = Open(file, threads);
        inputs = Checked(std::move(inputs), model);
        return std::unique_ptr<Network>(
            new Network(std::make_unique<Session>(Session{std::move(model), std::move(inputs)})));
    } catch (const std::exception& error) {
        Log::Error(fmt::format("[Network] Cannot use {}: {}", file.string(), error.what()));
        return nullptr;
    }
}

NetworkOutputs Network::Run(std::initializer_list<std::span<const float>> arrays) {
    Ort::Session& model = _session->Model;
    Ort::IoBinding binding(model);
    for (std::size_t i = 0; const std::span<const float> array : arrays) {
        const Input& input = _session->Inputs.at(i++);
        binding.BindInput(input.Name.c_str(), TensorOver(array, input));
    }

    NetworkOutputs outputs;
    for (std::size_t i = 0; i < model.GetOutputCount(); ++i) {
        outputs._names.emplace_back(model.GetOutputNameAllocated(i, Ort::AllocatorWithDefaultOptions()).get());
        binding.BindOutput(outputs._names.back().c_str(),
                           Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault));
    }
    model.Run(Ort::RunOptions(), binding);
    for (const Ort::Value& value : binding.GetOutputValues())
        outputs._values.push_back(FloatsOf(value));
    return outputs;
}

} // namespace quorvane::platform
