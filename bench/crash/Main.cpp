// Kills the real program at seeded moments of imports and re-analyses, and counts the entries that were lost.
#include "core/image/LandmarkLayout.h"
#include "harness/Portraits.h"
#include "harness/RealApp.h"
#include "host/catalog/FaceCatalog.h"
#include "platform/system/Device.h"

#include <QCoreApplication>
#include <fmt/format.h>

#include <chrono>
#include <random>
#include <set>

namespace {

using namespace quorvane;
using namespace quorvane::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Kills = 50;
constexpr unsigned Seed = 98;

/// Work that ends by writing to the catalog.
struct Work {
    /// Imported at start-up.
    fs::path File;
    /// The work is not that import, but the re-analysis of its photo.
    bool Recalculate = false;
    Clock::duration Length{};
};

/// The time of the last change that completes a piece of work: a new entry shown, or a new crop.
fs::file_time_type LastCompletion(const Home& home) {
    auto last = fs::file_time_type::min();
    for (const fs::path& entry : home.ShownEntries()) {
        std::error_code absent;
        last = std::max(
            {last, fs::last_write_time(entry / "measures.json"), fs::last_write_time(entry / "crop.png", absent)});
    }
    return last;
}

void BeginRecalculation(RealApp& app) {
    constexpr int PhotoToolsButton = 5;
    constexpr float PhotoToolsCardHeight = 460;
    app.Click(app.ActionButton(PhotoToolsButton, false).Centre());
    app.Click(app.PopupRow(PhotoToolsCardHeight, 0));
}

bool OpensWhole(const std::string& id) {
    const auto clip = FaceCatalog::Instance().LoadClip(id);
    return clip && clip->Source().GetAlignedCrop(0) && clip->Frames()[0].Wflw98.size() == LandmarkLayout::Count &&
           clip->Frames()[0].Analysis && clip->Entry()->Thumbnail() &&
           (clip->Entry()->IsVideo() || FaceCatalog::Instance().LoadOriginal(id));
}

/// Every entry that was ever complete on disk must load, as the app's next start would load it.
class Ledger {
public:
    void Audit(const Home& home) {
        for (const auto& folder : fs::directory_iterator(home.DataDir() / "catalog")) {
            if (folder.is_directory() && fs::exists(folder.path() / "meta.json"))
                Stored.insert(folder.path().filename());
        }
        FaceCatalog::Release();
        for (const std::string& id : Stored) {
            if (!OpensWhole(id))
                Lost.insert(id);
        }
    }

    std::set<std::string> Stored;
    std::set<std::string> Lost;
};

/// Kills the program at `moment` of the work, or as soon as the work ends, which then corrects its length. Answers
/// whether the work was interrupted.
bool RunUntilKilled(const VirtualDisplay& display, const Home& home, Work& work, Clock::duration moment,
                    Ledger& ledger) {
    auto before = LastCompletion(home);
    const auto isComplete = [&] { return LastCompletion(home) > before; };
    RealApp app(display, home, {work.File.c_str()});
    app.WaitForWindow();
    if (work.Recalculate) {
        app.WaitForDetail(false);
        before = LastCompletion(home);
        BeginRecalculation(app);
    }
    const auto start = Clock::now();
    app.WaitUntil("the moment", [&] { return Clock::now() - start >= moment || isComplete(); });
    const bool interrupted = !isComplete();
    if (!interrupted)
        work.Length = Clock::now() - start;
    app.Kill();
    ledger.Audit(home);
    return interrupted;
}

} // namespace

int main(int argc, char** argv) try {
    const QCoreApplication qt(argc, argv);
    const VirtualDisplay display;
    const Home home;
    platform::Device::Current().DataDir = home.DataDir();

    const fs::path photo = WriteHeadShotJpeg(home.Dir() / "photo.jpg", 3000, 4000);
    std::vector<Work> works{{photo}, {photo, true}, {WriteSwayingVideo(home.Dir() / "clip.mp4", 640, 480, 12)}};
    Ledger ledger;
    for (Work& work : works)
        RunUntilKilled(display, home, work, Clock::duration::max(), ledger);

    // The writing comes last, so the moments lie towards the end.
    std::mt19937 random(Seed);
    std::uniform_real_distribution share(0.5, 1.0);
    int interrupted = 0;
    for (int kill = 0; kill < Kills; ++kill) {
        Work& work = works[kill % works.size()];
        const auto moment = std::chrono::duration_cast<Clock::duration>(work.Length * share(random));
        interrupted += RunUntilKilled(display, home, work, moment, ledger) ? 1 : 0;
    }

    fmt::print("kills {}\nentries_lost {}\nkills_before_the_work_ended {}\nentries_stored {}\n", Kills,
               ledger.Lost.size(), interrupted, ledger.Stored.size());
    return ledger.Lost.empty() ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
    fmt::print(stderr, "bench_crash: {}\n", error.what());
    return EXIT_FAILURE;
}
