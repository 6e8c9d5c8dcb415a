// A neural network from the built-in resources, run by ONNX Runtime.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::platform {

/// Networks run on the CPU. The default Device describes itself so that callers choose that.
enum class Backend { GpuCompute, Cpu };
std::string_view NameOf(Backend backend);

/// The outputs of one run, each flat in its element order.
class NetworkOutputs {
public:
    /// Both give nothing when there is no such output or it is not a tensor of floats.
    [[nodiscard]] std::optional<std::vector<float>> Named(std::string_view name) const;
    [[nodiscard]] std::optional<std::vector<float>> At(std::size_t index) const;

private:
    friend class Network;
    std::vector<std::string> _names;
    std::vector<std::optional<std::vector<float>>> _values;
};

/// Works on the calling thread, helped, when it was loaded with more than one thread, by the helpers that all such
/// networks share. Those spin for a moment after each layer, then sleep until the next run. Shared, they are never in
/// each other's way: networks that run one after the other would each leave their own spinning for the next.
class Network {
public:
    /// The threads of a run that has more than one, the calling one included, where the program may run on as many
    /// cores; on fewer, one a core.
    static constexpr int SharedThreads = 4;

    /// A tensor of floats that the caller will supply. The name of a model's only input may be left empty.
    struct Input {
        std::string Name;
        std::vector<std::int64_t> Shape;
    };

    /// The model `name`.onnx of the resources folder, or null when there is none. A file that is damaged, or does not
    /// take exactly these inputs, is logged as an error and counts as missing. With `threads` above 1, a run uses
    /// the shared threads, SharedThreads or one a core; otherwise the calling one alone.
    [[nodiscard]] static std::unique_ptr<Network> Load(std::string_view name, std::vector<Input> inputs,
                                                       int threads = 1);
    ~Network();

    /// Takes one array for each input given to Load, in that order. Throws when an array has the wrong length or the
    /// run fails.
    [[nodiscard]] NetworkOutputs Run(std::initializer_list<std::span<const float>> arrays);

private:
    struct Session;
    explicit Network(std::unique_ptr<Session> session);

    std::unique_ptr<Session> _session;
};

} // namespace quorvane::platform
