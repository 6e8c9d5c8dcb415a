// Runs the real pipeline over a folder of faces and prints how accurate it is.
#include "bench/accuracy/Figures.h"
#include "core/pipeline/FacePipeline.h"
#include "host/inference/TellurQuorvaneInference.h"

#include <fmt/format.h>

int main(int argc, char** argv) try {
    using namespace quorvane;
    if (argc != 2 || !std::filesystem::is_directory(argv[1]))
        throw std::runtime_error("name one folder of faces, laid out as bench/README.md describes");

    TellurQuorvaneInference inference;
    inference.Load();
    if (!inference.IsReady())
        throw std::runtime_error("the networks did not load");
    FacePipeline::Initialize(&inference);

    for (const auto measure : {bench::FrontalFigures, bench::ProfileFigures}) {
        for (const auto& [name, value] : measure(argv[1]))
            fmt::print("{} {:.3f}\n", name, value);
    }
    return 0;
} catch (const std::exception& error) {
    fmt::print(stderr, "bench_accuracy: {}\n", error.what());
    return 1;
}
