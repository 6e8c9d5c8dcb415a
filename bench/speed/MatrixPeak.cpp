// One core's matrix product, in the runtime that runs the networks: the yardstick of networks_over_peak.
#include "bench/speed/Figures.h"

#include <onnxruntime_cxx_api.h>

#include <cstdint>
#include <string>

namespace quorvane::bench {

namespace {

/// The matrices are Side x Side: large enough for the runtime's blocked kernel to reach its pace, small enough to
/// stay in a core's caches.
constexpr std::int64_t Side = 512;
constexpr int Runs = 41;

std::string Varint(std::uint64_t value) {
    std::string bytes;
    for (; value >= 0x80; value >>= 7)
        bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
    bytes.push_back(static_cast<char>(value));
    return bytes;
}

/// A protocol-buffer field of a number, and one of bytes or of a message.
std::string Number(int field, std::uint64_t value) {
    return Varint(static_cast<std::uint64_t>(field) << 3) + Varint(value);
}
std::string Message(int field, const std::string& payload) {
    return Varint(static_cast<std::uint64_t>(field) << 3 | 2) + Varint(payload.size()) + payload;
}

/// A Side x Side tensor of floats, as a graph's input or output declares it.
std::string SquareOfFloats(const std::string& name) {
    constexpr int FloatType = 1;
    const std::string dimension = Message(1, Number(1, Side));
    return Message(1, name) + Message(2, Message(1, Number(1, FloatType) + Message(2, dimension + dimension)));
}

/// The ONNX model C = A B, written out field by field: the graph's one node, its inputs and output, and operator
/// set 13 of the default domain.
std::string MatMulModel() {
    const std::string node = Message(1, "A") + Message(1, "B") + Message(2, "C") + Message(4, "MatMul");
    const std::string graph = Message(1, node) + Message(2, "matmul") + Message(11, SquareOfFloats("A")) +
                              Message(11, SquareOfFloats("B")) + Message(12, SquareOfFloats("C"));
    constexpr int IrVersion = 7;
    constexpr int OperatorSet = 13;
    return Number(1, IrVersion) + Message(7, graph) + Message(8, Message(1, "") + Number(2, OperatorSet));
}

} // namespace

double MatrixProductGflops() {
    const Ort::Env environment(ORT_LOGGING_LEVEL_FATAL, "peak");
    Ort::SessionOptions options;
    options.SetIntraOpNumThreads(1);
    options.AddConfigEntry("session.intra_op.allow_spinning", "0");
    const std::string model = MatMulModel();
    Ort::Session session(environment, model.data(), model.size(), options);

    std::vector<float> a(Side * Side), b(Side * Side);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<float>(i % 7) / 7;
        b[i] = static_cast<float>(i % 5) / 5;
    }
    const std::array shape{Side, Side};
    const auto memory = Ort::MemoryInfo::CreateCpu(OrtDeviceAllocator, OrtMemTypeDefault);
    std::array inputs{Ort::Value::CreateTensor(memory, a.data(), a.size(), shape.data(), shape.size()),
                      Ort::Value::CreateTensor(memory, b.data(), b.size(), shape.data(), shape.size())};
    const std::array<const char*, 2> inputNames{"A", "B"};
    const char* outputName = "C";
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const Stopwatch watch;
        static_cast<void>(session.Run({}, inputNames.data(), inputs.data(), inputs.size(), &outputName, 1));
        times.push_back(watch.Milliseconds());
    }
    constexpr double Flops = 2.0 * Side * Side * Side;
    return Flops / (Median(times) * 1e6);
}

} // namespace quorvane::bench
