#include "bench/crash/Starts.h"

#include "platform/files/Files.h"

#include <QProcess>
#include <fmt/format.h>

#include <sys/inotify.h>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <stdexcept>

namespace quorvane::test {

namespace fs = std::filesystem;

namespace {

/// Made by every start before anything else, and no tidying.
constexpr std::array StartsOwn{"quorvane.log", "quorvane.previous.log", "quorvane.lock"};

/// Gives `seen` the name of each event that has come on the watch `fd`, empty where it names no file, without waiting.
template <class Seen>
void ReadEvents(int fd, Seen seen) {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer{};
    for (ssize_t length; (length = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(&buffer[static_cast<std::size_t>(at)]);
            if ((event->mask & IN_IGNORED) == 0)
                seen(event->len > 0 ? std::string_view(event->name) : std::string_view());
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

/// The folder, and every folder within it, that is there now.
std::vector<fs::path> FoldersWithin(const fs::path& folder) {
    std::vector<fs::path> folders;
    std::error_code absent;
    if (!fs::is_directory(folder, absent))
        return folders;
    folders.push_back(folder);
    for (fs::recursive_directory_iterator item(folder, absent), end; !absent && item != end; item.increment(absent)) {
        if (item->is_directory(absent) && !item->is_symlink(absent))
            folders.push_back(item->path());
    }
    return folders;
}

/// The child of the process that runs the program, or 0 while none does yet: the tracer makes others of its own.
pid_t ProgramUnder(pid_t parent) {
    std::ifstream children(fmt::format("/proc/{0}/task/{0}/children", parent));
    const fs::path program = fs::canonical(RealApp::Program());
    for (pid_t child = 0; children >> child;) {
        std::error_code gone;
        if (fs::read_symlink(fmt::format("/proc/{}/exe", child), gone) == program)
            return child;
    }
    return 0;
}

/// The calls that remove, rename or make a name, which are most of a start's tidying.
constexpr const char* NameCalls = "unlink,unlinkat,rename,renameat,renameat2,rmdir,mkdir,mkdirat,link,linkat";

/// The program, each of whose calls that changes a name returns only milliseconds after it has made its change: a
/// kill sent on the news of a change then comes before the next, where the tidying is otherwise done before the kill
/// arrives. The calls are held by the system call tracer, and the program is its only child.
class SlowedProgram {
public:
    SlowedProgram(const VirtualDisplay& display, const Home& home) : _display(display) {
        StartOnDisplay(_tracer, display, home, "strace",
                       {"-f", "--seccomp-bpf", "-qq", "-o", "/dev/null", "-e", QString("trace=") + NameCalls, "-e",
                        QString("inject=") + NameCalls + ":delay_exit=3000", "--", RealApp::Program()});
        if (!_tracer.waitForStarted())
            throw std::runtime_error("strace, which times the kills of a start, did not start: is it installed? It is "
                                     "in scripts/packages.txt.");
        WaitUntil("the program under the tracer", [&] {
            _program = ProgramUnder(static_cast<pid_t>(_tracer.processId()));
            return _program > 0 || _tracer.waitForFinished(0);
        });
        if (_program <= 0)
            throw std::runtime_error("The program did not start under the tracer:\n" + _tracer.readAll().toStdString());
    }

    ~SlowedProgram() {
        // The tracer ends with its only child, and its window goes with it.
        ::kill(_program, SIGKILL);
        _tracer.waitForFinished(-1);
        WaitForWindowToGo(_display);
    }

    SlowedProgram(const SlowedProgram&) = delete;
    SlowedProgram& operator=(const SlowedProgram&) = delete;

private:
    const VirtualDisplay& _display;
    QProcess _tracer;
    pid_t _program = 0;
};

void CopyExactly(const fs::path& from, const fs::path& to) {
    if (QProcess::execute("cp", {"-a", QString::fromStdString(from), QString::fromStdString(to)}) != 0)
        throw std::runtime_error(fmt::format("Could not copy {} to {}", from.string(), to.string()));
}

} // namespace

std::vector<fs::path> AppFolders(const Home& home) {
    return {home.DataDir(),     SettingsFile(home).parent_path(), LinkedSettingsFile(home).parent_path(),
            SaveAsFolder(home), VideoExportFolder(home),          ImageExportFolder(home)};
}

Snapshot::Snapshot(const Home& home) : _folders(AppFolders(home)) {
    for (std::size_t index = 0; index < _folders.size(); ++index) {
        std::error_code absent;
        if (fs::exists(_folders[index], absent))
            CopyExactly(_folders[index], fs::path(_copies.path().toStdString()) / std::to_string(index));
    }
}

void Snapshot::Restore() const {
    for (std::size_t index = 0; index < _folders.size(); ++index) {
        fs::remove_all(_folders[index]);
        const fs::path copy = fs::path(_copies.path().toStdString()) / std::to_string(index);
        std::error_code absent;
        if (fs::exists(copy, absent))
            CopyExactly(copy, _folders[index]);
    }
}

FolderChanges::FolderChanges(const Home& home) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (_fd < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    constexpr std::uint32_t Changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE;
    for (const fs::path& top : AppFolders(home)) {
        for (const fs::path& folder : FoldersWithin(top)) {
            // One that goes meanwhile has nothing more to tell.
            std::ignore = inotify_add_watch(_fd, folder.c_str(), Changes | IN_ONLYDIR);
        }
    }
}

FolderChanges::~FolderChanges() {
    ::close(_fd);
}

void FolderChanges::Take(int timeoutMs) {
    pollfd ready{_fd, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0)
        return;
    ReadEvents(_fd, [this](std::string_view name) {
        if (std::ranges::find(StartsOwn, name) == StartsOwn.end())
            ++_count;
    });
}

Arrivals::Arrivals(const fs::path& folder) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (_fd < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_init1");
    platform::Files::CreateFolder(folder);
    if (inotify_add_watch(_fd, folder.c_str(), IN_MOVED_TO | IN_ONLYDIR) < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_add_watch " + folder.string());
}

Arrivals::~Arrivals() {
    ::close(_fd);
}

bool Arrivals::Came() {
    ReadEvents(_fd, [this](std::string_view name) {
        // A temporary file of the app's takes no final name.
        if (!name.empty() && !name.starts_with(".quorvane-"))
            _came = true;
    });
    return _came;
}

int FolderChanges::Count() {
    Take(0);
    return _count;
}

bool FolderChanges::WaitFor(int count) {
    constexpr int QuietMs = 3000;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (_count < count) {
        const int before = _count;
        Take(before == 0 ? 100 : QuietMs);
        if (_count == before && before > 0)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("Waited in vain for the start to tidy");
    }
    return true;
}

std::unique_ptr<RealApp> Start(const VirtualDisplay& display, const Home& home, const QString& program) {
    auto app = std::make_unique<RealApp>(display, home, QStringList(), program);
    app->WaitForWindow();
    app->WaitForCatalog();
    return app;
}

bool HasLeftovers(const Home& home) {
    return !Examine(home).Leftovers.empty();
}

KilledStarts KillDuringStart(const VirtualDisplay& display, const Home& home, const Leftover& left,
                             std::mt19937& random) {
    constexpr int MostInTurn = 2;
    left.State.Restore();
    KilledStarts killed;
    // Each start after a killed one has what that one left to tidy, and is killed in turn while some remains.
    for (int remaining = left.Changes; remaining > 1 && killed.Kills < MostInTurn; ++killed.Kills) {
        FolderChanges changes(home);
        int made = 0;
        {
            const SlowedProgram program(display, home);
            std::ignore = changes.WaitFor(std::uniform_int_distribution(1, remaining - 1)(random));
            made = changes.Count();
        }
        const bool cutShort = HasLeftovers(home);
        killed.CutShort += cutShort ? 1 : 0;
        fmt::print(stderr, "  start killed after {} of {} changes: {}\n", made, remaining,
                   cutShort ? "cut short" : "ended");
        remaining -= made;
    }
    killed.Last = Start(display, home);
    return killed;
}

} // namespace quorvane::test
