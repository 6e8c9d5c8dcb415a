// A start of the program that is itself killed while it tidies what a killed work left: at a seeded one of the
// changes that it makes to the app's folders, which the kernel tells as they happen.
#pragma once

#include "bench/crash/Audit.h"

#include <QTemporaryDir>

#include <random>

namespace quorvane::test {

/// The folders that the app writes and a start tidies: its data folder, its settings' folder, the export folders and
/// the folder of a Save As.
[[nodiscard]] std::vector<std::filesystem::path> AppFolders(const Home& home);

/// The app's folders as they are now, to be put back exactly so, second names of a file included.
class Snapshot {
public:
    explicit Snapshot(const Home& home);
    void Restore() const;

private:
    std::vector<std::filesystem::path> _folders;
    QTemporaryDir _copies;
};

/// Each file or folder made, written, renamed or removed in one of the app's folders, or in a folder within them,
/// from now on. The log and the lock of the data folder are left out: they are made by every start, before it tidies.
class FolderChanges {
public:
    /// Watches the folders that are there now.
    explicit FolderChanges(const Home& home);
    ~FolderChanges();
    FolderChanges(const FolderChanges&) = delete;
    FolderChanges& operator=(const FolderChanges&) = delete;

    /// The changes so far, without waiting.
    int Count();
    /// Waits until `count` have come, and answers false when none has come for seconds after the first: the start
    /// has gone past its tidying.
    bool WaitFor(int count);

private:
    /// Reads what has come, waiting at most that long for it.
    void Take(int timeoutMs);

    int _fd;
    int _count = 0;
};

/// The news that a file has taken its final name in a folder, by a rename, as an export's does at its end.
class Arrivals {
public:
    explicit Arrivals(const std::filesystem::path& folder);
    ~Arrivals();
    Arrivals(const Arrivals&) = delete;
    Arrivals& operator=(const Arrivals&) = delete;

    /// Whether one has come, without waiting.
    bool Came();

private:
    int _fd;
    bool _came = false;
};

/// The state that a killed work left, and the changes that a start which ran to its end made in tidying it.
struct Leftover {
    const Snapshot& State;
    int Changes;
};

struct KilledStarts {
    int Kills = 0;
    /// Of them, those that left some of the tidying undone.
    int CutShort = 0;
    /// The program started after them, to its end, with the catalog shown.
    std::unique_ptr<RealApp> Last;
};

/// Puts back the state, starts the program and kills it once it has made a seeded number of its changes, less than
/// all, and so once more where enough is left; then starts it again to its end.
[[nodiscard]] KilledStarts KillDuringStart(const VirtualDisplay& display, const Home& home, const Leftover& left,
                                           std::mt19937& random);

/// The program, started, with the catalog shown; or another that runs the same app with stand-ins.
[[nodiscard]] std::unique_ptr<RealApp> Start(const VirtualDisplay& display, const Home& home,
                                             const QString& program = RealApp::Program());

/// Anything that a start has to tidy: a left-over of the audit, or a record of a write outside the app's folders.
[[nodiscard]] bool HasLeftovers(const Home& home);

} // namespace quorvane::test
