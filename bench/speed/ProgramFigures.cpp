/*
 * Measures the program from outside, in processes that RealApp starts on a virtual display. Peak
 * memory and processor time come from the kernel, and the first frame is looked for in the pixels
 * of the screen. Starts that share a Home find the same catalog, which is filled by one real
 * import and then multiplied with hard links. Each start that is timed first waits for the screen
 * to be clear of the program before it.
 */
#include "bench/speed/Figures.h"

#include "harness/Portraits.h"
#include "platform/files/Files.h"
#include "screens/shell/Theme.h"

#include <fmt/format.h>

#include <ctime>
#include <fstream>
#include <thread>

namespace quorvane::bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Home;
using test::RealApp;
using test::VirtualDisplay;

namespace {

// Skips words up to the label and reads the number after it, in kB: 204800 gives 200. The kernel
// keeps this peak from the start of the process, so it must be read while the process still runs.
// Without the label the answer is 0.
double PeakMegabytes(const RealApp& app) {
    std::ifstream status(fmt::format("/proc/{}/status", app.ProcessId()));
    for (std::string word; status >> word && word != "VmHWM:";) {
    }
    double kilobytes = 0;
    status >> kilobytes;
    return kilobytes / 1024;
}

// The time of all the process's threads since it started, so a caller needs the difference of two
// readings. Two seconds and 500,000,000 ns give 2500.
double CpuMilliseconds(const RealApp& app) {
    clockid_t clock = 0;
    timespec used{};
    if (clock_getcpuclockid(static_cast<pid_t>(app.ProcessId()), &clock) != 0 || clock_gettime(clock, &used) != 0)
        throw std::runtime_error("The program's processor time cannot be read.");
    return static_cast<double>(used.tv_sec) * 1e3 + static_cast<double>(used.tv_nsec) / 1e6;
}

double PeakMegabytesImporting(const VirtualDisplay& display, int frames) {
    const Home home;
    RealApp app(display, home, {test::WriteSwayingVideo(home.Dir() / "clip.mp4", 640, 360, frames).c_str()});
    app.WaitForWindow();
    app.WaitForDetail(true);
    return PeakMegabytes(app);
}

/// Copies of the first entry that share its files, up to `entries` in all.
void CopyFirstEntry(const Home& home, int entries) {
    const std::vector<fs::path> shown = home.ShownEntries();
    // The catalog must already show an entry, as front() of an empty list is undefined.
    const fs::path& first = shown.front();
    // Entries already there count towards the total: a catalog of 100 that is to hold 10,000 gains
    // 9,900.
    for (auto copy = std::ssize(shown); copy < entries; ++copy) {
        // Links spare the room and time of real copies, but a write into one of these files in
        // place would show in every entry that shares it.
        fs::copy(first, first.parent_path() / platform::Files::RandomName(),
                 fs::copy_options::recursive | fs::copy_options::create_hard_links);
    }
}

/// One real entry, and copies of it.
void FillCatalog(const VirtualDisplay& display, const Home& home, int entries) {
    {
        // The block ends the life of this RealApp before its entry is copied.
        RealApp app(display, home, {test::WriteHeadShotJpeg(home.Dir() / "photo.jpg", 900, 1200).c_str()});
        app.WaitUntil("the import", [&] { return !home.ShownEntries().empty(); });
    }
    CopyFirstEntry(home, entries);
}

double MillisecondsToFirstFrame(const VirtualDisplay& display, const Home& home) {
    // Looked for on the whole screen, because asking where the window is would take longer than the start.
    const QRgb bottomBar = QColor::fromRgbF(Theme::Bar.R, Theme::Bar.G, Theme::Bar.B).rgb();
    const auto showsCatalog = [&] {
        constexpr int Column = 200;
        // A single column is fetched, which keeps each look short beside the time that is
        // measured.
        const QImage column = display.Screen({Column, 0, 1, display.Size().height()});
        for (int row = 0; row < column.height(); ++row) {
            if (column.pixel(0, row) == bottomBar)
                return true;
        }
        return false;
    };
    // The bar of the program before may still be on the screen, and would end the wait below at
    // once.
    test::WaitUntil("an empty screen", std::not_fn(showsCatalog));
    // Started before the process is, so that creating it counts too.
    const Stopwatch watch;
    RealApp app(display, home);
    app.WaitUntil("the first frame", showsCatalog);
    return watch.Milliseconds();
}

void MeasureStart(const VirtualDisplay& display, const Home& full) {
    const Home empty;
    std::vector<double> fullTimes;
    std::vector<double> emptyTimes;
    // Full and empty take turns, so that a drift in the machine's pace falls on both.
    for (int repeat = 0; repeat < 7; ++repeat) {
        fullTimes.push_back(MillisecondsToFirstFrame(display, full));
        emptyTimes.push_back(MillisecondsToFirstFrame(display, empty));
    }
    PrintRatio("start_full_over_empty", "start_full_ms", Median(fullTimes), "start_empty_ms", Median(emptyTimes));
}

/// The median second, which passes over the first ones, in which the thumbnails load.
void MeasureIdle(const VirtualDisplay& display, const Home& full) {
    RealApp app(display, full);
    app.WaitForWindow();
    app.WaitForCatalog();
    std::vector<double> shares;
    for (int second = 0; second < 9; ++second) {
        const double before = CpuMilliseconds(app);
        const Stopwatch watch;
        std::this_thread::sleep_for(1s);
        // Divided by the time that really passed, because a sleep may last longer than its second.
        // 20 ms of work in 1000 ms gives 0.02, and several busy threads can bring it above 1.
        shares.push_back((CpuMilliseconds(app) - before) / watch.Milliseconds());
    }
    Print("idle_cpu_share", Median(shares));
}

/// The peak of a start, by the time the grid's thumbnails have had a while to load.
double PeakMegabytesStarting(const VirtualDisplay& display, const Home& home) {
    RealApp app(display, home);
    app.WaitForWindow();
    app.WaitForCatalog();
    std::this_thread::sleep_for(3s);
    return PeakMegabytes(app);
}

void MeasureStartMemory(const VirtualDisplay& display, const Home& home) {
    CopyFirstEntry(home, 100);
    // Measured before the same home is filled up further, as copies are only ever added.
    const double few = PeakMegabytesStarting(display, home);
    CopyFirstEntry(home, 10'000);
    PrintRatio("start_memory_10000_over_100", "start_memory_10000_mb", PeakMegabytesStarting(display, home),
               "start_memory_100_mb", few);
}

} // namespace

void MeasureProgram(const VirtualDisplay& display) {
    // The two imports may run in either order, since C++ leaves the order of arguments open. Each
    // has a home and a process of its own, so neither shows in the other's peak.
    PrintRatio("memory_long_over_short", "memory_long_mb", PeakMegabytesImporting(display, 2000), "memory_short_mb",
               PeakMegabytesImporting(display, 200));
    const Home full;
    FillCatalog(display, full, 1000);
    MeasureStart(display, full);
    MeasureIdle(display, full);
    // The full home already holds 1000 entries and could not serve for the figure at 100. This one
    // begins with the real entry alone.
    const Home many;
    FillCatalog(display, many, 1);
    MeasureStartMemory(display, many);
}

} // namespace quorvane::bench
