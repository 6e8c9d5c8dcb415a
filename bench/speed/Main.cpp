// Measures the app's speed against the time of its networks, on a virtual display.
#include "app/Application.h"
#include "bench/speed/Figures.h"
#include "core/pipeline/FacePipeline.h"
#include "platform/loop/FrameLoop.h"

#include <QApplication>
#include <fmt/format.h>

#include <algorithm>

namespace quorvane::bench {

// Sorts a copy of its own. Of an even count it answers the upper of the two middle values, so 1,
// 2, 3, 4 gives 3; an empty list makes at() throw.
double Median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.at(values.size() / 2);
}

void Print(std::string_view name, double value) {
    fmt::print("{} {:.3f}\n", name, value);
    // Output to a pipe or a file is buffered, and a crash in a later measurement would lose the
    // figures without this.
    std::fflush(stdout);
}

void PrintRatio(std::string_view name, std::string_view numeratorName, double numerator,
                std::string_view denominatorName, double denominator) {
    Print(name, numerator / denominator);
    Print(numeratorName, numerator);
    Print(denominatorName, denominator);
}

TimedNetworks::TimedNetworks(IQuorvaneInference& networks)
    : WindowThreads(platform::FrameLoop::Current().Workers()), _networks(networks) {
    FacePipeline::Initialize(this, &WindowThreads);
}

TimedNetworks::~TimedNetworks() {
    // This gives back the networks that were wrapped, not an outer TimedNetworks. Where one is
    // made within the life of another, the outer one has to be put back by hand, as
    // TimeOneThreadNetworks does.
    FacePipeline::Initialize(&_networks);
}

template <class Result>
Result TimedNetworks::Timed(Result (IQuorvaneInference::*run)(std::vector<float>), std::vector<float> tensor) {
    Result result;
    // The clock starts inside the closure, which leaves out a worker's wait. The closure has to
    // have run when Send returns, as it refers to locals and the result is read just below.
    platform::FrameLoop::MainDispatcher()->Send([&] {
        const Stopwatch watch;
        result = (_networks.*run)(std::move(tensor));
        _milliseconds += watch.Milliseconds();
    });
    return result;
}

std::optional<IQuorvaneInference::BlazeFaceOutput> TimedNetworks::RunBlazeFace(std::vector<float> tensor) {
    // The call through this pointer is virtual, so it reaches the override in the wrapped
    // networks.
    return Timed(&IQuorvaneInference::RunBlazeFace, std::move(tensor));
}

std::optional<IQuorvaneInference::SpigaOutput> TimedNetworks::RunSpiga(std::vector<float> tensor) {
    return Timed(&IQuorvaneInference::RunSpiga, std::move(tensor));
}

std::optional<IQuorvaneInference::SpigaOutput> TimedNetworks::RunSpigaOnProfile(std::vector<float> tensor) {
    return Timed(&IQuorvaneInference::RunSpigaOnProfile, std::move(tensor));
}

std::vector<float> TimedNetworks::RunU2Net(std::vector<float> tensor) {
    return Timed(&IQuorvaneInference::RunU2Net, std::move(tensor));
}

} // namespace quorvane::bench

int main(int argc, char** argv) try {
    using namespace quorvane;
    const test::VirtualDisplay display;
    const test::Home home;
    // The environment has to be set before QApplication is made, which picks its platform and
    // display from it.
    qputenv("DISPLAY", display.Name().toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const char* folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        qputenv(folder, home.Dir().c_str());

    const QApplication qt(argc, argv);
    {
        const Application app(platform::PlatformKind::Linux);
        // Declared after the app, so it goes first, while the networks it gives back still exist.
        bench::TimedNetworks networks(*AppController::Inference());
        bench::MeasureAnalysis(networks);
        bench::MeasureRunningApp(networks, home.Dir());
    }
    // A display apart from the one this process's Qt is connected to, since the start is timed by
    // looking at the whole screen.
    bench::MeasureProgram(test::VirtualDisplay());
    return EXIT_SUCCESS;
} catch (const std::exception& error) {
    fmt::print(stderr, "bench_speed: {}\n", error.what());
    return EXIT_FAILURE;
}
