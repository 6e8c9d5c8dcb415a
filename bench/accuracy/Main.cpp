// Runs the real pipeline over a folder of faces and prints how accurate it is.
#include "bench/accuracy/Figures.h"
#include "core/pipeline/FacePipeline.h"
#include "host/inference/LentThreads.h"
#include "host/inference/TellurQuorvaneInference.h"

#include <fmt/format.h>

#include <map>
#include <set>

// The handler covers the whole body, so a wrong argument, networks that do not load and a standard
// exception from a group all end as one line on standard error and status 1.
int main(int argc, char** argv) try {
    using namespace quorvane;
    using Group = std::vector<bench::Figure> (*)(const std::filesystem::path&);
    const std::map<std::string, Group> groups{{"front", bench::FrontalFigures},
                                              {"features", bench::FeatureFigures},
                                              {"repeat", bench::RepeatFigures},
                                              {"stability", bench::StabilityFigures},
                                              {"profile", bench::ProfileFigures}};
    if (argc < 2 || !std::filesystem::is_directory(argv[1]))
        throw std::runtime_error("name one folder of faces, laid out as bench/README.md describes, and optionally "
                                 "some of the groups front, features, repeat, stability and profile");
    std::set<std::string> chosen(argv + 2, argv + argc);
    // Names are checked before the networks load, so a mistyped group fails at once and not after
    // minutes of figures.
    for (const std::string& name : chosen) {
        if (!groups.contains(name))
            throw std::runtime_error("there is no group of figures named " + name);
    }

    TellurQuorvaneInference inference;
    inference.Load();
    if (!inference.IsReady())
        throw std::runtime_error("the networks did not load");
    // As in the app: the windows are cut on the machine's threads.
    platform::WorkerPool pool;
    LentThreads threads(pool);
    // The pipeline is given pointers to locals of main, which live until every group has run. The
    // pool is declared before the threads that borrow it, so it is destroyed after them.
    FacePipeline::Initialize(&inference, &threads);

    // This list fixes the order of output, whatever order the groups were named in. With none
    // named, all run.
    for (const std::string name : {"front", "features", "repeat", "stability", "profile"}) {
        if (!chosen.empty() && !chosen.contains(name))
            continue;
        for (const auto& [figure, value] : groups.at(name)(argv[1]))
            fmt::print("{} {:.3f}\n", figure, value);
        // Shows a finished group at once even when the output goes to a pipe or a file, where it
        // would otherwise wait in the buffer.
        std::fflush(stdout);
    }
    return 0;
} catch (const std::exception& error) {
    fmt::print(stderr, "bench_accuracy: {}\n", error.what());
    return 1;
}
