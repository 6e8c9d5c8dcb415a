// Kills the real program at seeded moments of every kind of change that it makes to its folders, and checks after
// each next start that every entry is whole and of one state, and that nothing of the killed work is left.
#include "bench/crash/FileWorks.h"
#include "bench/crash/Starts.h"
#include "bench/crash/Works.h"
#include "harness/Portraits.h"
#include "host/catalog/JsonRecords.h"
#include "platform/files/Files.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/QtImage.h"
#include "platform/system/Device.h"

#include <QCoreApplication>
#include <QPainter>
#include <fmt/format.h>

#include <map>
#include <random>

namespace {

using namespace quorvane;
using namespace quorvane::test;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// Of works, unless the command line asks for another number.
constexpr int DefaultKills = 340;
/// At most this share of the kills of works is followed by kills of the starts that tidy what they left.
constexpr double StartKillsPerKill = 100.0 / DefaultKills;
constexpr unsigned Seed = 98;

/// The kinds of work in turn; each that needs an entry that is not there imports one instead. A killed video import
/// mostly makes none, so the kind after it comes twice. The cancels and the capture come twice in a pass, being short;
/// the captures come last of the photo's works, as the photo they take has a face of its own, which the delete clears.
constexpr std::array Rounds{
    WorkKind::PhotoImport,  WorkKind::Recalculate,  WorkKind::Rotate,       WorkKind::ImageExport,
    WorkKind::SaveImage,    WorkKind::Rotate,       WorkKind::Measures,     WorkKind::Pose,
    WorkKind::Rotate,       WorkKind::SaveTable,    WorkKind::Rotate,       WorkKind::Settings,
    WorkKind::TextSize,     WorkKind::Reset,        WorkKind::Recalculate,  WorkKind::SetAside,
    WorkKind::Capture,      WorkKind::Capture,      WorkKind::Delete,       WorkKind::VideoImport,
    WorkKind::VideoExport,  WorkKind::VideoExport,  WorkKind::ExportCancel, WorkKind::SaveVideo,
    WorkKind::Cut,          WorkKind::ImportCancel, WorkKind::Undo,         WorkKind::Undo,
    WorkKind::ExportCancel, WorkKind::ImportCancel, WorkKind::Delete};
constexpr std::size_t FirstOnVideo = 19;

/// The work of that round on the catalog as it is, and whether it is to be killed. Work that only prepares the planned
/// kind runs to its end: an import of the entry that a killed one did not make, a cut before its undo, an undo before
/// the next cut.
std::pair<Work, bool> Plan(std::size_t round, const Audit& audit) {
    const WorkKind planned = Rounds[round % Rounds.size()];
    const bool video = round % Rounds.size() >= FirstOnVideo;
    const StoredEntry* target = audit.Newest(video);
    if (planned == WorkKind::Settings || planned == WorkKind::Reset || planned == WorkKind::ImportCancel ||
        planned == WorkKind::Capture)
        return {{planned, std::nullopt}, true};
    if (planned == WorkKind::PhotoImport || planned == WorkKind::VideoImport || !target) {
        const bool wasPlanned = planned == WorkKind::PhotoImport || planned == WorkKind::VideoImport;
        return {{video ? WorkKind::VideoImport : WorkKind::PhotoImport, std::nullopt}, wasPlanned};
    }
    if (planned == WorkKind::Cut && target->Cut)
        return {{WorkKind::Undo, *target}, false};
    if (planned == WorkKind::Undo && !target->Cut)
        return {{WorkKind::Cut, *target}, false};
    // A Save As replaces a file in every other pass over the kinds, and an image is a PNG in two passes out of four.
    const std::size_t pass = round / Rounds.size();
    return {{planned, *target, pass % 2 == 0, pass % 4 >= 2}, true};
}

/// Two faces, one upright and one on its side, so that a quarter turn shows the other: an analysis that does not
/// belong to the stored photo is then one of another face.
fs::path WriteTwoFacesJpeg(const fs::path& path) {
    constexpr int Width = 1200;
    constexpr int Height = 1600;
    QImage photo(Width + Height, Height, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    QPainter painter(&photo);
    painter.drawImage(0, 0, platform::ToQImage(HeadShot(Width, Height)));
    painter.drawImage(Width, (Height - Width) / 2,
                      platform::ToQImage(HeadShot(Width, Height)).transformed(QTransform().rotate(-90)));
    painter.end();
    platform::Files::Write(path, platform::ImageCodec::EncodeJpeg(platform::FromQImage(std::move(photo)), 92));
    return path;
}

/// Every entry must stay whole, and be of a state that some work has left it in when it was not cut short.
class Ledger {
public:
    void Check(const Audit& audit, const std::optional<Work>& last, bool completed,
               const std::optional<Replaced>& replaced, const std::optional<Damaged>& damaged) {
        if (replaced && !(completed ? replaced->IsNew() : replaced->Holds()) && _files.insert(replaced->File).second)
            fmt::print(stderr, "{} is neither the whole old file nor the whole new one\n", replaced->File.string());
        const auto isDamaged = [&](const std::string& id) { return damaged && damaged->Id == id; };
        for (const std::string& id : _ids) {
            const bool deleted = last && last->Kind == WorkKind::Delete && last->Target->Id == id;
            if (!audit.Find(id) && !deleted && !isDamaged(id))
                Report(_lost, id, "lost");
        }
        _ids.clear();
        CheckSetAside(audit, damaged);
        for (const StoredEntry& entry : audit.Entries) {
            if (isDamaged(entry.Id))
                continue;
            _ids.insert(entry.Id);
            if (entry.State.empty())
                Report(_lost, entry.Id, "does not open whole");
            else if (completed)
                _states.insert(entry.State);
            else if (!_states.contains(entry.State))
                Report(_mismatched, entry.Id, "holds files of different states");
        }
        Left(audit.Leftovers);
        for (const fs::path& torn : audit.Torn) {
            if (_files.insert(torn).second)
                fmt::print(stderr, "{} is not whole under its final name\n", torn.string());
        }
    }

    /// What a killed work, or one that ended, left that no one was to keep.
    void Left(const std::vector<fs::path>& leftovers) {
        for (const fs::path& leftover : leftovers) {
            if (_leftovers.insert(leftover).second)
                fmt::print(stderr, "left over: {}\n", leftover.string());
        }
    }

    /// The damaged photo is whole in the catalog or beside it, and nothing else is beside it.
    void CheckSetAside(const Audit& audit, const std::optional<Damaged>& damaged) {
        for (const SetAsideEntry& entry : audit.SetAside) {
            if ((!damaged || entry.Id != damaged->Id) && _leftovers.insert(entry.Folder).second)
                fmt::print(stderr, "left over: {}\n", entry.Folder.string());
        }
        if (!damaged)
            return;
        const StoredEntry* kept = audit.Find(damaged->Id);
        const auto moved = std::ranges::find(audit.SetAside, damaged->Id, &SetAsideEntry::Id);
        if ((kept != nullptr) == (moved != audit.SetAside.end()) ||
            (kept ? kept->Content : moved->Content) != damaged->Content)
            Report(_lost, damaged->Id, "is not whole in one place after it was set aside");
    }

    /// The bench's own tidying, which the app is not asked to keep.
    void Forget(const std::string& id) { _ids.erase(id); }

    /// After a start that was killed as it tidied, the next must have tidied the same state as one that was not.
    void Compare(const Audit& first, const Audit& again, const std::optional<Replaced>& replaced,
                 const std::optional<std::string>& firstFile) {
        for (const StoredEntry& entry : first.Entries) {
            const StoredEntry* now = again.Find(entry.Id);
            if (!now)
                Report(_lost, entry.Id, "lost after a killed start");
            else if (now->State != entry.State)
                Report(_mismatched, entry.Id, "recovered otherwise after a killed start");
        }
        for (const StoredEntry& entry : again.Entries) {
            if (!first.Find(entry.Id))
                Report(_mismatched, entry.Id, "appeared only after a killed start");
        }
        if (replaced && ReadIfThere(replaced->File) != firstFile && _files.insert(replaced->File).second)
            fmt::print(stderr, "{} was recovered otherwise after a killed start\n", replaced->File.string());
    }

    [[nodiscard]] std::size_t Lost() const { return _lost.size(); }
    [[nodiscard]] std::size_t Mismatched() const { return _mismatched.size(); }
    [[nodiscard]] std::size_t Leftovers() const { return _leftovers.size(); }
    [[nodiscard]] std::size_t FilesMismatched() const { return _files.size(); }
    [[nodiscard]] std::size_t States() const { return _states.size(); }

private:
    static void Report(std::set<std::string>& found, const std::string& id, std::string_view what) {
        if (found.insert(id).second)
            fmt::print(stderr, "entry {} {}\n", id, what);
    }

    std::set<std::string> _ids;
    std::set<std::string> _states;
    std::set<std::string> _lost;
    std::set<std::string> _mismatched;
    std::set<fs::path> _leftovers;
    std::set<fs::path> _files;
};

/// Keeps one entry of each kind, the newest, so that each is in the grid's first row. A photo taken with the camera is
/// kept only for the captures and the delete after them: the other works on a photo each left their states in full
/// once on the imported one, whose two faces they need.
void KeepNewest(const Home& home, Ledger& ledger, std::size_t round) {
    const std::size_t inPass = round % Rounds.size();
    const bool keepCaptured =
        Rounds[inPass] == WorkKind::Capture || (Rounds[inPass] == WorkKind::Delete && inPass < FirstOnVideo);
    const auto captured = [&](const StoredEntry& entry) {
        const fs::path meta = home.DataDir() / "catalog" / entry.Id / "meta.json";
        return !entry.Video && JsonRecords::DeserializeMeta(platform::Files::Read(meta), entry.Id).Source == "camera";
    };
    std::set<bool> kept;
    for (const StoredEntry& entry : Examine(home).Entries) {
        if ((!keepCaptured && captured(entry)) || !kept.insert(entry.Video).second) {
            fs::remove_all(home.DataDir() / "catalog" / entry.Id);
            ledger.Forget(entry.Id);
        }
    }
}

/// Puts the photo that the bench damaged back into the catalog, mended, starting the program again where it had moved
/// the photo away, as it lists it only as it starts; answers the audit of the catalog now.
Audit PutBack(const VirtualDisplay& display, const Home& home, const Damaged& damaged,
              std::unique_ptr<RealApp>& started) {
    const fs::path folder = home.DataDir() / "catalog" / damaged.Id;
    std::error_code absent;
    const bool moved = !fs::exists(folder, absent);
    if (moved)
        fs::rename(DamagedFolder(home) / damaged.Id, folder);
    fs::remove_all(DamagedFolder(home));
    platform::Files::WriteText(folder / "crop.png", damaged.Crop);
    if (moved) {
        started.reset();
        started = Start(display, home);
    }
    // The mended crop is newer than the last audit, which would take it for the next work's change.
    return Examine(home);
}

/// Puts back the settings of every analysis, so that each state that an analysis leaves is seen once in full, and
/// answers whether they had changed. Reset to Default needs another pupillary distance, and has a text size to keep.
/// Where `linked`, the settings file is a link to one of the user's, which the app then replaces where it leads.
bool ResetSettings(const Home& home, WorkKind planned, bool linked) {
    const std::string_view wanted = planned == WorkKind::Reset
                                        ? "[General]\nquorvane.measureTextSize=3\nquorvane.pupilDistMm=61.25\n"
                                        : "[General]\nquorvane.pupilDistMm=63\n";
    const fs::path file = SettingsFile(home);
    std::error_code absent;
    const bool changed = !fs::exists(file, absent) || platform::Files::ReadText(file) != wanted;
    if (!changed && fs::is_symlink(file, absent) == linked)
        return false;
    fs::remove(file);
    platform::Files::CreateFolder(file.parent_path());
    if (linked) {
        platform::Files::CreateFolder(LinkedSettingsFile(home).parent_path());
        platform::Files::WriteText(LinkedSettingsFile(home), wanted);
        fs::create_symlink(LinkedSettingsFile(home), file);
    } else {
        platform::Files::WriteText(file, wanted);
    }
    // The program reads the file at each look, and only needs to start again for the values it has applied.
    return changed;
}

struct Tally {
    std::optional<Clock::duration> Length;
    int Kills = 0;
    int BeforeTheEnd = 0;
    /// Of a cancel: the rounds in which it ended with nothing made, as it came before the import's entry or the video.
    int Cancelled = 0;
    /// Of an export: the kills on the news of its video's final name, and of them those that left the record of it.
    int AtRename = 0;
    int RecordKept = 0;
};

} // namespace

int main(int argc, char** argv) try {
    const QCoreApplication qt(argc, argv);
    const int wantedKills = argc > 1 ? std::stoi(argv[1]) : DefaultKills;
    const VirtualDisplay display;
    const Home home;
    platform::Device::Current().DataDir = home.DataDir();
    const Inputs inputs{WriteTwoFacesJpeg(home.Dir() / "photo.jpg"),
                        WriteSwayingVideo(home.Dir() / "clip.mp4", 640, 480, 12)};

    Ledger ledger;
    std::map<WorkKind, Tally> tallies;
    std::mt19937 random(Seed);
    std::uniform_real_distribution share(0.5, 1.0);
    // A cancel is killed from soon after its click, which is sent without waiting, to after its end: its length varies
    // with the step of the import or the export that it stops.
    std::uniform_real_distribution cancelShare(0.25, 2.0);
    std::optional<Work> last;
    std::optional<Replaced> replaced;
    std::optional<Damaged> damaged;
    bool completed = true;
    bool lastKilled = false;
    int kills = 0;
    Tally& starts = tallies[WorkKind::Start];
    // Each kind of work runs to its end first, which measures how long it takes.
    for (std::size_t round = 0;; ++round) {
        KeepNewest(home, ledger, round);
        // What a killed work left is tidied by a start to its end, and then, put back, by one that is killed meanwhile.
        std::optional<Snapshot> left;
        std::optional<FolderChanges> changes;
        if (lastKilled && starts.Kills < kills * StartKillsPerKill && HasLeftovers(home)) {
            left.emplace(home);
            changes.emplace(home);
        }
        std::unique_ptr<RealApp> started = Start(display, home);
        Audit audit = Examine(home);
        ledger.Check(audit, last, completed, replaced, damaged);
        // A start that made a single change in tidying has no moment between two to be killed at.
        if (left && changes->Count() > 1) {
            const std::optional<std::string> file = replaced ? ReadIfThere(replaced->File) : std::nullopt;
            const Leftover leftover{*left, changes->Count()};
            changes.reset();
            started.reset();
            fmt::print(stderr, "{} starts after {}:\n", round, NameOf(last->Kind));
            KilledStarts killed = KillDuringStart(display, home, leftover, random);
            started = std::move(killed.Last);
            const Audit recovered = Examine(home);
            ledger.Check(recovered, last, completed, replaced, damaged);
            ledger.Compare(audit, recovered, replaced, file);
            audit = recovered;
            starts.Kills += killed.Kills;
            starts.BeforeTheEnd += killed.CutShort;
        }
        if (kills >= wantedKills)
            break;
        if (damaged)
            audit = PutBack(display, home, *damaged, started);
        const WorkKind planned = Rounds[round % Rounds.size()];
        // The program has read the settings that the last work changed, and would analyse with them.
        if (ResetSettings(home, planned, round / Rounds.size() % 2 == 1)) {
            started.reset();
            started = Start(display, home);
        }
        const auto [work, killed] = Plan(round, audit);
        // Only the app with a stand-in camera can take a photo here.
        if (work.Kind == WorkKind::Capture) {
            started.reset();
            started = Start(display, home, QUORVANE_CAMERA_PROGRAM);
        }
        RealApp& app = *started;

        Tally& tally = tallies[work.Kind];
        // The first round of each kind leaves every state that a work can lead to once: a killed work may end just
        // after it has stored its change, and that must be a state seen before.
        const bool measured = round >= Rounds.size() && tally.Length && killed;
        // In every other pass an export is killed on the news that its video has taken its final name: mostly before
        // the record of the write has gone, as the name is made durable first.
        std::optional<Arrivals> arrivals;
        if (measured && work.Kind == WorkKind::VideoExport && round / Rounds.size() % 2 == 1)
            arrivals.emplace(VideoExportFolder(home));
        const Begun begun = Begin(app, home, work, inputs, audit);
        const auto& done = begun.Done;
        replaced = begun.Replaces;
        damaged = begun.SetsAside;
        const auto start = Clock::now();
        if (begun.Last)
            begun.Last();
        const bool cancel = work.Kind == WorkKind::ImportCancel || work.Kind == WorkKind::ExportCancel;
        const double at = measured ? (cancel ? cancelShare : share)(random) : 0;
        const auto moment =
            measured ? std::chrono::duration_cast<Clock::duration>(*tally.Length * at) : Clock::duration::max();
        app.WaitUntil(NameOf(work.Kind),
                      [&] { return arrivals ? arrivals->Came() : Clock::now() - start >= moment || done(); });
        const auto took = Clock::now() - start;
        completed = done();
        if (completed && begun.LeftBehind) {
            const std::vector<fs::path> behind = begun.LeftBehind();
            if (!behind.empty())
                fmt::print(stderr, "{} {} has ended, and left {} behind as the program runs on\n", round,
                           NameOf(work.Kind), behind.size());
            ledger.Left(behind);
        }
        // The next kill of the kind goes by the last length measured in full: the first, taken on a machine less warm
        // or busier, can be many times the work's length, and its kills would then all come after the end.
        if (completed && took < moment && !arrivals)
            tally.Length = took;
        lastKilled = measured;
        if (measured) {
            ++kills;
            ++tally.Kills;
            tally.BeforeTheEnd += completed ? 0 : 1;
        }
        app.Kill();
        const bool madeNothing = CountEntries(home) == audit.Entries.size() && CountExported(home) == audit.Exported &&
                                 (!replaced || ReadIfThere(replaced->File) == replaced->Before);
        tally.Cancelled += cancel && completed && madeNothing ? 1 : 0;
        if (arrivals) {
            ++tally.AtRename;
            std::error_code absent;
            tally.RecordKept += fs::exists(home.DataDir() / "outside-writes", absent) ? 1 : 0;
        }
        fmt::print(stderr, "{} {}: {}{}\n", round, NameOf(work.Kind), completed ? "ended" : "cut short",
                   cancel && madeNothing ? ", nothing made" : "");
        last = work;
    }

    fmt::print("kills {}\nentries_lost {}\nentries_mismatched {}\nfiles_mismatched {}\nleftovers {}\n", kills,
               ledger.Lost(), ledger.Mismatched(), ledger.FilesMismatched(), ledger.Leftovers());
    fmt::print("states_seen {}\n", ledger.States());
    for (const auto& [kind, tally] : tallies) {
        fmt::print("kills_{0} {1}\ncut_short_{0} {2}\n", NameOf(kind), tally.Kills, tally.BeforeTheEnd);
        if (kind == WorkKind::ImportCancel || kind == WorkKind::ExportCancel)
            fmt::print("cancelled_{} {}\n", NameOf(kind), tally.Cancelled);
        if (kind == WorkKind::VideoExport)
            fmt::print("at_rename_video_export {}\nrecord_kept_video_export {}\n", tally.AtRename, tally.RecordKept);
    }
    const std::size_t faults = ledger.Lost() + ledger.Mismatched() + ledger.FilesMismatched() + ledger.Leftovers();
    return faults == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
    fmt::print(stderr, "bench_crash: {}\n", error.what());
    return EXIT_FAILURE;
}
