// The built program against a catalog that was tampered with outside it, and against a second program of its own.
#include "harness/Portraits.h"
#include "harness/RealApp.h"
#include "platform/files/Files.h"
#include "tests/support/BlackPng.h"
#include "tests/support/TestDisk.h"

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <fstream>
#include <iostream>

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

constexpr int OversizedThumbnails = 16;
constexpr long PeakKilobytesAllowed = 1536L * 1024;

/// The most memory that the process has held at once, from the kernel's count.
long PeakKilobytes(qint64 processId) {
    std::ifstream status("/proc/" + std::to_string(processId) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    throw std::runtime_error("The kernel does not say how much memory the program holds.");
}

void PutEntry(const fs::path& folder, const std::string& thumbnail) {
    PutFile(folder / "meta.json", R"({"timestamp":"2024-02-29T23:59:58.1234567Z","source":"import","kind":"image"})");
    PutFile(folder / "thumbnail.png", thumbnail);
}

struct HostileCatalogTest : testing::Test {
    VirtualDisplay Display;
    Home User;
    const fs::path Catalog = User.DataDir() / "catalog";
    const fs::path Decoy = User.Dir() / "decoy";
};

TEST_F(HostileCatalogTest, StartsInBoundedMemoryTouchingNothingOutsideAndKeepingWhatIsDamaged) {
    const std::string huge = BlackPng(16000, 16000);
    for (int i = 0; i < OversizedThumbnails; ++i)
        PutEntry(Catalog / fmt::format("{:032x}", i), huge);

    PutEntry(Decoy / "entry", BlackPng(256, 256));
    PutFile(Decoy / "entry" / "crop.png", "the decoy's own");
    PutFile(Decoy / "undo" / "thumbnail.png", "the decoy's own");
    PutFile(Decoy / "undo" / "meta.json.absent", "");
    fs::create_directory_symlink(Decoy / "entry", Catalog / "linked entry");
    PutEntry(Catalog / "linked undo", BlackPng(256, 256));
    fs::create_directory_symlink(Decoy / "undo", Catalog / "linked undo" / ".undo");
    PutEntry(Catalog / "linked thumbnail", "");
    fs::remove(Catalog / "linked thumbnail" / "thumbnail.png");
    fs::create_symlink(Decoy / "entry" / "thumbnail.png", Catalog / "linked thumbnail" / "thumbnail.png");
    const FolderContents decoy = ContentsOf(Decoy);

    PutFile(Catalog / "torn" / "meta.json", "{");
    PutFile(Catalog / "torn" / "thumbnail.png", "");
    PutFile(Catalog / "torn" / "original.png", "the only copy of a camera photo");
    const FolderContents torn = ContentsOf(Catalog / "torn");

    RealApp app(Display, User);
    app.WaitForWindow();
    // Told first: the entries that hold a link are not read, and the torn one was set aside; then the entries whose
    // oversized thumbnails are set aside as the grid reads them, in as many dialogs as they come in.
    app.AnswerAlert();
    app.WaitUntil("the catalog", [&] { return !app.AnswerAlertIfShown() && app.ShowsCatalog(); });
    // The grid asks for every thumbnail that it shows, on workers, as soon as it is shown; each refused one is logged.
    const fs::path log = User.DataDir() / "quorvane.log";
    const auto refused = [&] {
        const std::string lines = platform::Files::ReadText(log);
        int count = 0;
        for (std::size_t at = 0; (at = lines.find("claims 16000 x 16000 pixels", at)) != std::string::npos; ++at)
            ++count;
        return count;
    };
    app.WaitUntil("every oversized thumbnail to be refused", [&] { return refused() == OversizedThumbnails; });
    const long peak = PeakKilobytes(app.ProcessId());
    EXPECT_EQ(app.Quit(), 0);

    EXPECT_LT(peak, PeakKilobytesAllowed) << OversizedThumbnails << " thumbnails of 16000 x 16000 pixels";
    std::cout << "Peak memory at start: " << peak / 1024 << " MB\n";
    EXPECT_TRUE(ContentsOf(Decoy) == decoy);
    EXPECT_TRUE(fs::is_symlink(Catalog / "linked entry") && fs::is_symlink(Catalog / "linked undo" / ".undo"));
    EXPECT_TRUE(ContentsOf(User.DataDir() / "damaged" / "torn") == torn);
    EXPECT_THAT(platform::Files::ReadText(User.DataDir() / "quorvane.log"),
                HasSubstr("[FaceCatalog] Corrupt entry at " + (Catalog / "torn").string() + ", moving it aside: "));
}

TEST_F(HostileCatalogTest, ASecondProgramLeavesTheFirstOnesImportWholeAndAKilledOneLeavesNoLock) {
    const fs::path video = WriteSwayingVideo(User.Dir() / "clip.mp4", 160, 120, 300);
    {
        RealApp killed(Display, User, {video.c_str()});
        killed.WaitForWindow();
        killed.WaitUntil("the import", [&] { return !fs::is_empty(Catalog); });
        killed.Kill();
    }
    RealApp app(Display, User, {video.c_str()});
    app.WaitForWindow();
    app.WaitUntil("the copy of the video", [&] {
        return std::ranges::any_of(fs::directory_iterator(Catalog), [](const fs::directory_entry& item) {
            return item.path().filename().string().starts_with("staged_");
        });
    });
    // A second program is told at once, before it could touch anything; one asked for a file says that it did not
    // open it, and where it can be.
    const struct {
        QStringList Arguments;
        std::string Told;
    } seconds[] = {{{}, "Quorvane is already running.\n"},
                   {{video.c_str()},
                    "Quorvane is already running. This file was not opened:\n\n" + video.string() +
                        "\n\nOpen it with File > Open in the window of the Quorvane that is running.\n"},
                   {{"--phone", "a.jpg"},
                    "Quorvane is already running. This file was not opened:\n\na.jpg\n\n"
                    "Import it with the Import button of the Quorvane that is running.\n"}};
    for (const auto& [arguments, told] : seconds) {
        const FolderContents underWay = ContentsOf(Catalog);
        RefusedStart second(Display, User, arguments);
        EXPECT_TRUE(ContentsOf(Catalog) == underWay) << "the second program touched the first one's work";
        EXPECT_EQ(second.Answer(), told);
    }
    app.WaitForWindow();

    app.WaitUntil("the import to end", [&] { return !User.ShownEntries().empty(); });
    EXPECT_EQ(User.ShownEntries().size(), 1);
    EXPECT_EQ(app.Quit(), 0);
}

TEST_F(HostileCatalogTest, ADataFolderThatCannotBeUsedIsToldInTheUsersWords) {
    fs::remove_all(User.DataDir());
    PutFile(User.DataDir(), "not a folder");
    const std::string told = "Quorvane cannot use its data folder, " + User.DataDir().string() +
                             ": A file is where a folder was expected: another program may have changed it.\n";
    EXPECT_EQ(RefusedStart(Display, User).Answer(), told);

    // From a terminal without a display, it is printed all the same, and the program ends.
    QProcess withoutDisplay;
    withoutDisplay.setProcessEnvironment(User.Environment());
    withoutDisplay.start(RealApp::Program(), {});
    ASSERT_TRUE(withoutDisplay.waitForFinished());
    EXPECT_EQ(withoutDisplay.exitCode(), 1);
    EXPECT_EQ(withoutDisplay.readAllStandardError().toStdString(), told);
    EXPECT_EQ(platform::Files::ReadText(User.DataDir()), "not a folder");
}

} // namespace
} // namespace quorvane::test
