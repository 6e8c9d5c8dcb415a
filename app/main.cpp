// The command line, and the start of the app.
#include "app/Application.h"
#include "app/StartFailure.h"
#include "platform/files/Files.h"
#include "platform/files/InstanceLock.h"
#include "screens/catalog/CatalogView.h"
#include "screens/shell/UserFileError.h"

#include <QApplication>
#include <fmt/format.h>
#include <getopt.h>

#include <cstdlib>
#include <iostream>

namespace {

using namespace quorvane;

constexpr int ExitUsage = 2;

constexpr const char* Help = R"(Usage: quorvane [--phone] [FILE]
Measure the symmetry of a face from the camera, a photo or a video.

  FILE           a photo or a video (.mp4, .mov, .m4v) to import at once
      --phone    behave and look as on an Android phone; Escape is Back
  -h, --help     show this help and exit
      --version  show the version and exit

The catalog and the log are kept in $XDG_DATA_HOME/Quorvane, the settings in
$XDG_CONFIG_HOME/Quorvane.
)";

struct Options {
    platform::PlatformKind Kind = platform::PlatformKind::Linux;
    std::optional<std::filesystem::path> File;
};

// NOLINTBEGIN(concurrency-mt-unsafe): the command line is read before any thread starts
[[noreturn]] void ExitWithUsageHint() {
    std::cerr << "Try 'quorvane --help' for more information.\n";
    std::exit(ExitUsage);
}

/// Needs no display, and exits when the command line asks for no window.
Options ParseOptions(int argc, char** argv) {
    const option longOptions[] = {{"phone", no_argument, nullptr, 'p'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {"version", no_argument, nullptr, 'v'},
                                  {}};
    Options options;
    for (int found = 0; (found = getopt_long(argc, argv, "h", longOptions, nullptr)) != -1;) {
        if (found == '?')
            ExitWithUsageHint();
        if (found != 'p') {
            std::cout << (found == 'h' ? Help : "quorvane " QUORVANE_VERSION "\n");
            std::exit(EXIT_SUCCESS);
        }
        options.Kind = platform::PlatformKind::Android;
    }
    if (argc - optind > 1) {
        std::cerr << "quorvane: extra operand '" << argv[optind + 1] << "'\n";
        ExitWithUsageHint();
    }
    if (optind < argc)
        options.File = argv[optind];
    return options;
}
// NOLINTEND(concurrency-mt-unsafe)

/// Qt aborts when it finds no display, and blames its installation.
void ExplainMissingDisplay(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtFatalMsg) {
        std::cerr << "quorvane: cannot open a display. Start it in a graphical session, or under xvfb-run.\n";
        std::_Exit(EXIT_FAILURE);
    }
    if (type != QtInfoMsg)
        std::cerr << "quorvane: " << message.toStdString() << '\n';
}

/// The lock on the data folder, or, without it, what the user is told.
struct Ownership {
    std::optional<platform::InstanceLock> Lock;
    std::string Refusal;
    StartFailure::Kind Kind = StartFailure::Kind::Fault;
};

/// What the user who asked for a file is told while another program has the data folder: the file was not opened,
/// and where it can be.
std::string AlreadyRunning(const Options& options) {
    std::string message = "Quorvane is already running.";
    if (options.File) {
        const bool phone = options.Kind == platform::PlatformKind::Android;
        message += fmt::format(" This file was not opened:\n\n{}\n\n{}", UserFileError::Shown(*options.File),
                               phone ? "Import it with the Import button of the Quorvane that is running."
                                     : "Open it with File > Open in the window of the Quorvane that is running.");
    }
    return message;
}

/// Before anything else reads or writes the data folder: a second program there would clear away the staged files and
/// the unfinished replacements of the first one's work.
Ownership OwnDataFolder(const Options& options) {
    const std::filesystem::path folder = platform::Device::OfThisUser(options.Kind).DataDir;
    try {
        if (auto lock = platform::InstanceLock::TryTake(folder / "quorvane.lock"))
            return {.Lock = std::move(lock)};
        return {.Refusal = AlreadyRunning(options), .Kind = StartFailure::Kind::Notice};
    } catch (const platform::FileError& error) {
        // The user knows the folder, not the lock file in it, nor the system's name for the fault.
        return {.Refusal = "Quorvane cannot use its data folder, " + UserFileError::Shown(folder) + ": " +
                           error.UserMessage()};
    } catch (const std::exception& error) {
        return {.Refusal = std::string("Quorvane cannot start: ") + error.what()};
    }
}

} // namespace

int main(int argc, char** argv) {
    // getopt names the program in its messages by this.
    char programName[] = "quorvane";
    argv[0] = programName;
    const Options options = ParseOptions(argc, argv);
    const Ownership owner = OwnDataFolder(options);
    if (!owner.Lock) {
        std::cerr << owner.Refusal << '\n';
        StartFailure::Show(owner.Refusal, owner.Kind);
        return EXIT_FAILURE;
    }

    int argumentsForQt = 1;
    qInstallMessageHandler(ExplainMissingDisplay);
    const QApplication qt(argumentsForQt, argv);
    qInstallMessageHandler(nullptr);

    try {
        const Application app(options.Kind);
        if (options.File)
            CatalogView::Instance().ImportFromPath(*options.File);
        return QApplication::exec();
    } catch (const std::exception& error) {
        const std::string message = std::string("Quorvane cannot start: ") + error.what();
        platform::Log::Error(message);
        StartFailure::Show(message);
        return EXIT_FAILURE;
    }
}
