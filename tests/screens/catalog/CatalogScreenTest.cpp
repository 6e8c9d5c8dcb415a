/*
 * Drives the whole app through imports, the catalog grid, opening and deleting, and checks the
 * dialogs, the entries in memory and the folders on disk against each other. Failures come from
 * spoiled files, from the fake networks, or from a hook given to Files::InjectFaults, which is put
 * in place before the step that should fail and taken away again afterwards. Loading and analysis
 * run on workers, so tests wait for a status, a dialog or the end of the work before they look at
 * the result. A restart makes the app read its catalog from disk again, which shows what was
 * really stored.
 */
#include "harness/TestVideo.h"
#include "platform/android/AndroidBridge.h"
#include "platform/files/Files.h"
#include "platform/image/ImageCodec.h"
#include "platform/video/Mp4Track.h"
#include "screens/catalog/CatalogView.h"
#include "screens/shell/UserFileError.h"
#include "tests/screens/support/AppFixture.h"
#include "tests/support/FakeJavaDecoder.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestDisk.h"

#include <fmt/format.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quorvane::test {
namespace {

namespace Files = platform::Files;
using std::filesystem::path;
using testing::AllOf;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Lt;
using testing::SizeIs;
using testing::StartsWith;
using Screen = AppController::AppScreen;

// Asked of the current device on each call rather than kept, so it follows the folder of the app
// that the running test has set up.
path CatalogDir() {
    return platform::Device::Current().DataDir / "catalog";
}

struct ImportTest : InBothModes {
    // Each call writes the same path, so a later video replaces an earlier one. A table may hold
    // several videos only if they have the same number of frames, and a new one may be written
    // only once the import of the last is over. The name brings a letter outside ASCII and an
    // ending in capitals into the tests that use it.
    path Video(int frames) { return WriteVideo(App.Platform.Dir() / "clip ü.MOV", frames, NumberedFrame); }
    /// A video whose only frame cannot be decoded, though its index is whole.
    path DamagedVideo() {
        path file = WriteVideo(App.Platform.Dir() / "damaged.mp4", 1, NumberedFrame);
        Spoil(file, *platform::Mp4Track(file).ReadKeyFrame(0));
        return file;
    }
    path TextFile(const std::string& name, const std::string& text = "not a picture") {
        Files::WriteText(App.Platform.Dir() / name, text);
        return App.Platform.Dir() / name;
    }
    // Compares the beginning only, so "Frame 5" is met by "Frame 5 of 20". A number at the end of
    // the text has to be complete: "Frame 2 of 5" would be met by "Frame 2 of 5,000" as well.
    void WaitForStatus(const std::string& start) {
        App.Platform.StepUntil([&] { return App.TextOf("ProcessingOverlay/Status").starts_with(start); });
    }
    // Ends a test, or one round of it, that should have stored nothing. The pending work is
    // finished first, as cancelled or failed work may still be clearing up its files. The networks
    // are then told to find a face again, since the caller may have made them fail, and the photo
    // imported as proof is deleted, so that the next round starts with an empty catalog. A caller
    // must therefore set up its failure anew in each round.
    void ExpectNothingLeftAndTheNextImportWorks() {
        App.FinishWork();
        EXPECT_THAT(Files::List(CatalogDir()), IsEmpty());
        App.App().ShowCatalog();
        Networks->AnswerFace(SyntheticFace::Front());
        App.Import(Photo());
        ASSERT_EQ(Entries().size(), 1);
        App.Tap("DeleteBtn");
        App.Tap("DeleteList/Delete");
    }
};
QUORVANE_IN_BOTH_MODES(ImportTest);

TEST_P(ImportTest, PhotosAndVideosAreStoredShownAndListedNewestFirst) {
    App.Import(Photo(300, 400, "a portrait ü.png"));
    EXPECT_EQ(App.App().Screen(), Screen::Detail);
    EXPECT_EQ(Networks->BlazeFaceCalls, 1) << "only a landscape photo is asked for its orientation";
    App.Tap("DetailBackBtn");
    App.Import(Video(4));
    EXPECT_TRUE(App.IsShown("Transport"));

    // From here on the entries are those read back from disk, not the ones the imports left in
    // memory.
    App.Restart();
    ASSERT_EQ(Entries().size(), 2);
    EXPECT_EQ(Entries()[0]->FrameCount, 4);
    EXPECT_EQ(Entries()[1]->Source, "import");
    EXPECT_FALSE(App.IsShown("CatalogEmpty"));
    const auto& cells = App.Get("CatalogGrid").Children();
    ASSERT_EQ(cells.size(), 2);
    EXPECT_TRUE(cells[0]->Find("Icon") && !cells[1]->Find("Icon")) << "only the video has a badge";
    // Thumbnails are loaded after the grid is built, so the picture has to be waited for.
    App.Platform.StepUntil([&] { return bool(dynamic_cast<ui::Image&>(*cells[1]).GetTexture()); });
    Screenshot("catalog");

    // The tap goes to the first cell of that name, which is the newest entry: the video, as the
    // transport shows.
    App.Tap("Cell");
    EXPECT_TRUE(App.IsShown("Transport"));
    EXPECT_THAT(App.Platform.Errors(), IsEmpty());
}

TEST_P(ImportTest, AFileWhoseNameIsNotUtf8ImportsLikeAnyOther) {
    // Latin-1, as an older camera or disk may have named them.
    const path files[] = {Photo(300, 400, "caf\xE9.png"),
                          WriteVideo(App.Platform.Dir() / "f\xEAte.mp4", 2, NumberedFrame)};
    // The test's folder is removed by a library that cannot name them.
    const struct RemovedAtTheEnd {
        // Holds only a view of the array, so it must be declared after it: it is then destroyed
        // first, while the paths still exist, and before the fixture clears the folder. It also
        // runs when a check ends the test early.
        std::span<const path> Files;
        ~RemovedAtTheEnd() {
            for (const path& file : Files)
                std::filesystem::remove(file);
        }
    } removed{files};
    for (const path& file : files) {
        SCOPED_TRACE(file);
        App.Import(file);
        EXPECT_EQ(App.App().Screen(), Screen::Detail);
        App.Tap("DetailBackBtn");
    }
    EXPECT_EQ(Entries().size(), 2u);
    EXPECT_THAT(App.Platform.Warnings(), IsEmpty());
}

TEST_P(ImportTest, ALandscapePhotoIsReducedAndStoredWithItsSuggestedTurn) {
    // The first look finds no face and the second does, which gives the turn of 90 degrees
    // expected below.
    Networks->AnswerFaces({std::nullopt, SyntheticFace::Front()});
    const path photo = Photo(2400, 600);
    App.Import(photo);
    const auto original = FaceCatalog::Instance().LoadOriginal(Entries().at(0)->Id);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->RotAngle, 90);
    // The photo is 2400 wide and is brought down to 2048, the same limit as the decoding below
    // uses.
    EXPECT_EQ(original->Image.Width(), 2048);
    // Encoded while the face is analysed, it is still the very image that was analysed.
    const platform::Texture decoded = platform::ImageCodec::LoadPhoto(photo, 2048);
    // Compared byte by byte: an image that had gone through a lossy format on its way to the disk
    // would differ.
    EXPECT_TRUE(std::ranges::equal(std::as_bytes(original->Image.Pixels()), std::as_bytes(decoded.Pixels())));
}

TEST_P(ImportTest, ASecondImportDoesNotDisturbTheFirst) {
    // All three imports are begun before a single frame runs, so the second and third meet the
    // first while it is still busy. They are dropped and not queued: one entry remains, and its
    // source tells that it is the pasted one.
    const platform::Texture pasted = FaceImageBridge::ToTexture(SyntheticFace::Photo(200, 200));
    CatalogView::Instance().ImportFromTexture(pasted);
    CatalogView::Instance().ImportFromPath(Photo());
    CatalogView::Instance().ImportFromPath(Video(2));
    App.FinishWork();
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_EQ(Entries()[0]->Source, "paste");
}

TEST_P(ImportTest, CancellingAtAnyStageLeavesNothing) {
    // The photo of 400 × 300 is there because only a landscape photo reaches the stage that
    // detects the orientation. The last row cancels at the final frame, when almost everything is
    // done but the entry must not be stored yet.
    const std::pair<path, const char*> stages[] = {
        {Photo(), "Loading image..."}, {Photo(400, 300, "wide.png"), "Detecting orientation..."},
        {Photo(), "Analyzing..."},     {Video(20), "Copying video..."},
        {Video(20), "Frame 3 of 20"},  {Video(20), "Frame 20 of 20"}};
    for (const auto& [file, status] : stages) {
        SCOPED_TRACE(status);
        App.BeginImport(file);
        WaitForStatus(status);
        Screenshot("processing");
        App.Tap("CancelBtn");
        // Cancelling does not end at once what a worker is doing. Looking at the folder before the
        // work is finished could find files that are about to be removed.
        App.FinishWork();
        EXPECT_EQ(App.App().Screen(), Screen::Catalog);
        EXPECT_THAT(Files::List(CatalogDir()), IsEmpty());
    }
    ExpectNothingLeftAndTheNextImportWorks();
}

TEST_P(ImportTest, ALongVideoIsAskedAboutFirst) {
    // One frame more than the limit of 5,000, the shortest video that is asked about.
    const path video = Video(5001);
    App.BeginImport(video);
    WaitForDialog();
    Screenshot("long-video");
    EXPECT_THAT(DialogTexts(), ElementsAre("Long Video",
                                           StartsWith("This video has 5,001 frames; Quorvane analyzes at "
                                                      "most 5,000, so only the beginning"),
                                           "Analyze First 5,000"));
    EXPECT_TRUE(App.Get<ui::Text>("ConfirmCard/Body").Fits());
    App.Tap("ConfirmCard/Cancel");
    EXPECT_FALSE(App.App().IsProcessing());

    App.BeginImport(video);
    WaitForDialog();
    App.Tap("ConfirmCard/OK");
    // The total reads 5,000 and not 5,001, so the answer has cut the analysis to the beginning of
    // the video.
    WaitForStatus("Frame 2 of 5,000");
}

TEST_P(ImportTest, KeysPressedDuringAnImportAnswerOnlyItsQuestion) {
    // Return twice quickly answers the question of a long video and nothing after it; Return, Enter and Escape at
    // any stage of an import leave it to run to its end.
    const path video = Video(5001);
    App.BeginImport(video);
    WaitForDialog();
    // On the desktop the first Return accepts the question. The second arrives when the import is
    // already running and must not cancel it or answer anything else.
    App.PressKey(Qt::Key_Return);
    App.PressKey(Qt::Key_Return);
    const bool desktop = !platform::Device::Current().IsMobile();
    if (desktop) {
        EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
        WaitForStatus("Frame 2 of 5,000");
        Screenshot("keys-during-import");
        App.Tap("CancelBtn");
        App.FinishWork();
    } else {
        ASSERT_TRUE(App.IsShown("ConfirmOverlay")) << "a phone's keys do not answer";
        App.Tap("ConfirmCard/Cancel");
    }
    EXPECT_FALSE(App.App().IsProcessing());
    // The short video is written over the long one, which is possible here because the import of
    // the long one has been cancelled and its work finished or given up.
    for (const auto& [file, status] : {std::pair{Photo(), "Analyzing..."}, std::pair{Video(3), "Frame 2 of 3"}}) {
        App.BeginImport(file);
        WaitForStatus(status);
        {
            // What the import starts on a worker from here on waits, so that it is still running when the keys come,
            // however soon it would otherwise have ended.
            const auto held = App.Platform.HoldWorkers();
            // Escape is pressed twice, so that a first press that only opened or closed something
            // would be followed by one that could cancel.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Escape})
                App.PressKey(key);
            EXPECT_TRUE(App.App().IsProcessing()) << status;
        }
        // The workers are let go at the end of the block above. Finishing the work inside it would
        // wait for workers that are held.
        App.FinishWork();
        EXPECT_FALSE(App.IsShown("ConfirmOverlay")) << status;
        EXPECT_EQ(App.App().Screen(), Screen::Detail) << status;
        App.App().ShowCatalog();
    }
    // One photo and one short video: the long video was cancelled in both modes and left no entry.
    EXPECT_EQ(Entries().size(), 2);
}

TEST_P(ImportTest, ANoticeThatComesUpAsACellIsPressedKeepsItFromOpening) {
    App.Import(Photo());
    App.Tap("DetailBackBtn");
    // The point is taken before the dialog covers the cell, so that press and release are at the
    // very same place.
    const ui::Point cell = App.PointOn("Cell");
    App.Canvas().MouseDown(cell);
    App.App().Tell("Notice", "Something the user has to read.");
    App.Platform.Step();
    // The release lands where the press was, but the notice now lies on top, so the two must not
    // count as a click on the cell.
    App.Canvas().MouseUp(cell);
    App.Platform.Step();
    Screenshot("notice-over-a-pressed-cell");
    EXPECT_EQ(App.App().Screen(), Screen::Catalog);
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    App.Tap("ConfirmCard/OK");
    // After the notice is gone an ordinary tap opens the cell, so the interrupted press has left
    // nothing behind that blocks it.
    App.Tap("Cell");
    EXPECT_EQ(App.App().Screen(), Screen::Detail);
}

TEST_P(ImportTest, WhatHoldsNoPictureIsToldAndLogged) {
    auto jpeg = platform::ImageCodec::EncodeJpeg(FaceImageBridge::ToTexture(SyntheticFace::Photo(300, 300)), 90);
    // The first half of a real JPEG: its header is whole, so it is recognised as a picture and
    // fails only further on.
    Files::Write(App.Platform.Dir() / "cut.jpg", std::span(jpeg).first(jpeg.size() / 2));
    // Four ways of holding no picture: no bytes at all, text under a picture's name, text under an
    // ending that is not taken for a video here and so is tried as a photo, and a picture that
    // breaks off.
    for (const path& file :
         {TextFile("empty.jpg", ""), TextFile("text.png"), TextFile("clip.avi"), App.Platform.Dir() / "cut.jpg"}) {
        SCOPED_TRACE(file);
        App.Import(file);
        ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
        EXPECT_THAT(
            DialogTexts(),
            ElementsAre("Import Failed",
                        "This file could not be imported:\n\n" + file.string() +
                            "\n\nIt holds no photo that Quorvane can read: it may be damaged or cut short, in a "
                            "format that Quorvane does not read, or larger than 256 megapixels.",
                        "OK"));
        EXPECT_TRUE(App.Get<ui::Text>("ConfirmCard/Body").Fits());
        Screenshot("no-picture");
        App.Tap("ConfirmCard/OK");
        EXPECT_EQ(App.App().Screen(), Screen::Catalog);
        EXPECT_EQ(App.Platform.Warnings().back(), "[CatalogView] Could not decode image: " + file.string());
    }
    ExpectNothingLeftAndTheNextImportWorks();
}

TEST_P(ImportTest, FailuresAreToldInADialog) {
    const std::pair<path, const char*> cases[] = {
        {TextFile("text.mp4"), "This video could not be opened. It may use an unsupported codec or be corrupted."},
        {DamagedVideo(), "This video could not be opened."},
        {Video(3), "The video could not be imported.\n\nout of order"},
        {Photo(), "The image could not be imported.\n\nout of order"}};
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file);
        // Set in each round, as the check at the end of a round makes the networks answer with a
        // face again. The first two files fail before the networks matter, so their messages are
        // about opening the video.
        Networks->Throw("out of order");
        App.BeginImport(file);
        WaitForDialog();
        EXPECT_THAT(DialogTexts(), ElementsAre("Import Failed", StartsWith(message), "OK"));
        EXPECT_FALSE(App.App().IsProcessing());
        Screenshot("import-failed");
        App.Tap("ConfirmCard/OK");
        ExpectNothingLeftAndTheNextImportWorks();
    }
    // The last line comes from the photo, the last case. The type of the exception goes to the
    // log, while the dialog shows only its text.
    EXPECT_EQ(App.Platform.Errors().back(), "[CatalogView] Import failed: std::runtime_error: out of order");
}

TEST_P(ImportTest, AFileThatCannotBeReadIsToldByName) {
    const path dir = App.Platform.Dir();
    Files::CreateFolder(dir / "folder.mp4");
    // Opening a pipe for reading waits until someone writes to it, and the device behind zero.mp4
    // never ends. Either would hang an import that read first and looked at the kind of file
    // later.
    ASSERT_EQ(::mkfifo((dir / "pipe.mp4").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.mp4");
    // A link to itself, which the system gives up on as a loop.
    std::filesystem::create_symlink(dir / "loop.png", dir / "loop.png");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{.sun_family = AF_UNIX};
    const std::string socketPath = (dir / "socket.png").string();
    // The address has a fixed array for the path, so a longer one would be written past its end.
    // Less than the array's size leaves room for the terminating zero, which the initialisation
    // has already put there.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::ranges::copy(socketPath, address.sun_path);
    // Binding is what creates the socket's file in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // Closes the socket however the test ends. It points at the local variable above, so it must
    // be declared after it.
    const std::unique_ptr<const int, void (*)(const int*)> closed(&socket, [](const int* open) { ::close(*open); });
    const path forbidden = Photo(300, 400, "forbidden.png");
    // Each reason has its own way of arising. A path below forbidden.png fails because that is a
    // file and not a folder, and a name of 304 bytes is over the 255 that the usual Linux file
    // systems allow.
    const std::pair<path, const char*> cases[] = {
        {dir / "missing.png", "There is no such file."},
        {dir / "missing.mp4", "There is no such file."},
        {dir, "It is a folder, not a file."},
        {dir / "folder.mp4", "It is a folder, not a file."},
        {dir / "pipe.mp4", "It is not a file but a device or a pipe."},
        {dir / "zero.mp4", "It is not a file but a device or a pipe."},
        {forbidden, "Quorvane is not allowed to read it."},
        {dir / "socket.png", "It is not a file but a device or a pipe."},
        {dir / "loop.png", "It is a link that leads round in a circle, never to a file."},
        {forbidden / "a.png", "A part of the path that should be a folder is a file."},
        {dir / (std::string(300, 'y') + ".mp4"), "The name is longer than the system allows."}};
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(file);
        // As the command line names it.
        Files::InjectFaults([&](std::string_view operation, const path& opened) {
            // A hook answers with the error number that the operation should fail with, or 0 to
            // let it go ahead. The refusal is injected and not made with file permissions, which
            // would not hold back a test that runs as root.
            return operation == "open" && opened == forbidden ? EACCES : 0;
        });
        CatalogView::Instance().ImportFromPath(file);
        WaitForDialog();
        // Taken away before the checks, so that the next round and the screenshot work with an
        // undisturbed disk.
        Files::InjectFaults(nullptr);
        EXPECT_THAT(DialogTexts(),
                    ElementsAre("Import Failed",
                                "This file could not be imported:\n\n" + UserFileError::Shown(file) + "\n\n" + why,
                                "OK"));
        Screenshot("unreadable");
        App.Tap("ConfirmCard/OK");
        EXPECT_EQ(App.App().Screen(), Screen::Catalog);
        EXPECT_THAT(App.Platform.Warnings().back(), StartsWith("[CatalogView] Cannot read the file to import: "));
    }
    ExpectNothingLeftAndTheNextImportWorks();
}

TEST_P(ImportTest, AFileNameIsShownAsItIsNamedAndNothingElse) {
    const path dir = App.Platform.Dir();
    // 5 + 240 + 7 = 252 bytes, just short enough for a file name on the usual file systems. A
    // longer one would be refused for its length, and the dialog would not say that there is no
    // such file.
    const std::string longName = "start" + std::string(240, 'x') + "end.png";
    // Each byte that belongs to no valid character becomes one replacement character: the six
    // bytes after the space in the second name give six. A valid character that must not be shown,
    // such as a line break or a mark that changes the direction of text, becomes one as a whole,
    // however many bytes it takes.
    const std::pair<std::string, std::string> cases[] = {
        {"caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f.png", "caf\xc3\xa9 \xe5\x86\x99\xe7\x9c\x9f.png"},
        // Latin-1, a lone continuation byte, an overlong slash, a surrogate, a cut-off character.
        {"caf\xe9 \x80\xc0\xaf\xed\xa0\x80.png\xe5\x86",
         "caf\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD.png\uFFFD\uFFFD"},
        // Lines of its own that would read as the reason.
        {"a\n\nIt was imported.\r\t.png", "a\uFFFD\uFFFDIt was imported.\uFFFD\uFFFD.png"},
        // Text turned around, so that the name would read "photo4pm.png" and the reason backwards.
        {"photo\u202Egnp.mp4", "photo\uFFFDgnp.mp4"}, // NOLINT(misc-misleading-bidirectional): the attack itself
        {"a\u2066b\u200Fc\u0085.png", "a\uFFFDb\uFFFDc\uFFFD.png"}, // NOLINT(misc-misleading-bidirectional): as above
        {longName, "start" + std::string(240, 'x') + "end.png"}};
    for (const auto& [name, shownName] : cases) {
        SCOPED_TRACE(name);
        CatalogView::Instance().ImportFromPath(dir / name);
        WaitForDialog();
        const std::string shown = UserFileError::Shown(dir / name);
        EXPECT_THAT(DialogTexts(),
                    ElementsAre("Import Failed",
                                "This file could not be imported:\n\n" + shown + "\n\nThere is no such file.", "OK"));
        // The long name is shortened in the middle: the folder at its start and the ending stay
        // readable, an ellipsis stands for what was left out, and the whole stays under 200 bytes.
        if (name != longName)
            EXPECT_EQ(shown, dir.string() + "/" + shownName);
        else
            EXPECT_THAT(shown,
                        AllOf(StartsWith(dir.string()), EndsWith("xxxend.png"), HasSubstr("\u2026"), SizeIs(Lt(200u))));
        EXPECT_TRUE(App.Get<ui::Text>("ConfirmCard/Body").Fits()) << "the reason is not cut off";
        Screenshot("hostile-name");
        App.Tap("ConfirmCard/OK");
    }
}

TEST_P(ImportTest, AFullDiskIsToldInTheUsersWords) {
    const std::pair<path, const char*> cases[] = {{Photo(), "The image could not be imported."},
                                                  {Video(3), "The video could not be imported."}};
    for (const auto& [file, what] : cases) {
        SCOPED_TRACE(file);
        // Each write fails, wherever in the import it happens, while opening, reading and deleting
        // still work. The import can therefore clear up after itself even though the disk is full.
        Files::InjectFaults([](std::string_view operation, const path&) { return operation == "write" ? ENOSPC : 0; });
        App.BeginImport(file);
        WaitForDialog();
        Files::InjectFaults(nullptr);
        EXPECT_THAT(DialogTexts(),
                    ElementsAre("Import Failed",
                                std::string(what) + "\n\nThere is not enough free space on the device.", "OK"));
        Screenshot("disk-full");
        App.Tap("ConfirmCard/OK");
        // Removing what was begun may still be going on when the dialog is closed.
        App.FinishWork();
        EXPECT_THAT(Entries(), IsEmpty());
    }
    // Nothing of them is left to hold the space that the user frees.
    EXPECT_THAT(Files::List(CatalogDir()), IsEmpty());
    // With the fault lifted, as if the user had freed some space, the same import succeeds without
    // a restart.
    App.App().ShowCatalog();
    App.Import(Photo());
    EXPECT_EQ(Entries().size(), 1u);
}

TEST_P(ImportTest, AVideoThatIsGoneWhenItIsCopiedIsToldInTheUsersWords) {
    const path video = Video(3);
    // Found readable and probed, then gone before the copy opens it.
    int opens = 0;
    // Counts only the openings of this one video: the first succeeds, and each one after it fails
    // as if the file had been removed. The counter is a local variable, so the hook must be gone
    // before the test ends.
    Files::InjectFaults([&](std::string_view operation, const path& opened) {
        return operation == "open" && opened == video && ++opens > 1 ? ENOENT : 0;
    });
    App.BeginImport(video);
    WaitForDialog();
    Files::InjectFaults(nullptr);
    EXPECT_THAT(DialogTexts(),
                ElementsAre("Import Failed", "The video could not be imported.\n\nThe file is no longer there.", "OK"));
    App.Tap("ConfirmCard/OK");
    ExpectNothingLeftAndTheNextImportWorks();
}

TEST_P(ImportTest, AVideoEntryWhoseVideoIsBrokenSaysSoWhenOpened) {
    App.Import(Video(4));
    App.Tap("DetailBackBtn");
    // The stored copy keeps the ending of the imported file, capitals included.
    const path source = CatalogDir() / Entries().at(0)->Id / "source.MOV";
    ASSERT_TRUE(Files::Exists(source));
    // An empty file and one of plain text fail in different places when they are opened. Both
    // rounds use the same entry, which shows that the first failure has left it in the catalog.
    for (const std::string content : {"", "not a video at all"}) {
        Files::WriteText(source, content);
        App.Tap("Cell");
        WaitForDialog();
        EXPECT_THAT(DialogTexts(), ElementsAre("Open Failed", std::string(Imports::UnopenedVideoMessage), "OK"));
        EXPECT_EQ(App.App().Screen(), Screen::Catalog);
        EXPECT_EQ(App.Platform.Warnings().back(),
                  "[FaceCatalog] Could not open the video of " + Entries().at(0)->Id + ", which stays as it is");
        Screenshot("open-failed");
        App.Tap("ConfirmCard/OK");
        EXPECT_EQ(Entries().size(), 1u) << "nothing of it is lost";
    }
}

TEST_P(ImportTest, APhotoEntryThatCannotBeReadSaysSoWhenOpened) {
    App.Import(Photo());
    App.Tap("DetailBackBtn");
    // An unfinished replacement's folder that is a file: the entry is kept as it is, and cannot be read.
    Files::WriteText(CatalogDir() / Entries().at(0)->Id / ".undo", "");
    App.Tap("Cell");
    WaitForDialog();
    EXPECT_THAT(DialogTexts(), ElementsAre("Open Failed", std::string(Imports::UnopenedPhotoMessage), "OK"));
    EXPECT_EQ(App.App().Screen(), Screen::Catalog);
    App.Tap("ConfirmCard/OK");
    // The entry is neither dropped nor moved aside: a photo that cannot be read just now is
    // treated differently from one whose files are damaged.
    EXPECT_EQ(Entries().size(), 1u) << "nothing of it is lost";
}

TEST_P(ImportTest, ACatalogFolderThatIsALinkIsToldToBePassedOver) {
    App.Import(Photo());
    App.Tap("DetailBackBtn");
    // Moved to another disk, and a link left in its place.
    const path moved = App.Platform.Dir() / "other disk" / "catalog";
    std::filesystem::create_directories(moved.parent_path());
    std::filesystem::rename(CatalogDir(), moved);
    std::filesystem::create_directory_symlink(moved, CatalogDir());
    // Recorded after the move and before the restart, so that whatever the app might change
    // through the link shows up in the comparison at the end.
    const FolderContents before = ContentsOf(moved);

    App.Restart();
    WaitForDialog();
    EXPECT_THAT(DialogTexts(),
                ElementsAre("Catalog Passed Over",
                            "The catalog folder is a link to another place. Quorvane does not follow such a link, so "
                            "that it never changes files that are not its own: the photos there are not shown, and "
                            "nothing there was changed.\n\n" +
                                CatalogDir().string(),
                            "OK"));
    Screenshot("catalog-passed-over");
    App.Tap("ConfirmCard/OK");
    EXPECT_TRUE(App.IsShown("CatalogEmpty"));
    App.App().ShowCatalog();
    // Showing the catalog again does not bring the dialog back, though the folder is still a link.
    EXPECT_FALSE(App.IsShown("ConfirmOverlay")) << "told once a start";
    EXPECT_TRUE(ContentsOf(moved) == before);
}

TEST_P(ImportTest, WhatTheCatalogPassesOverAsItLoadsIsTold) {
    for (int photo = 0; photo < 4; ++photo) {
        App.Import(Photo());
        App.Tap("DetailBackBtn");
    }
    // The ids are copied before anything is spoiled, as the restart replaces the list of entries
    // and changes their positions.
    const std::string damaged[] = {Entries().at(0)->Id, Entries().at(1)->Id};
    const std::string unreadable = Entries().at(2)->Id;
    for (const std::string& id : damaged)
        Files::WriteText(CatalogDir() / id / "meta.json", "{");
    const path damagedDir = CatalogDir().parent_path() / "damaged";
    // Listing one entry's folder fails, which says nothing about its files. Such an entry stays in
    // place, unlike the two whose meta.json is read and found to be broken.
    Files::InjectFaults([&](std::string_view operation, const path& file) {
        return operation == "list" && file.filename() == unreadable ? EIO : 0;
    });
    App.Restart();
    Files::InjectFaults(nullptr);
    // No waiting is needed here: the load happens during the restart, and both findings come in
    // one dialog.
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(DialogTexts(),
                ElementsAre("Not All Shown",
                            "A photo or video in the catalog could not be read, so it is not shown. It is kept as it "
                            "is, and will be shown again once it can be read.\n\nThe files of 2 photos or videos are "
                            "damaged, so they were taken out of the catalog. They are kept as they were in the "
                            "folder:\n\n" +
                                damagedDir.string(),
                            "OK"));
    EXPECT_TRUE(App.Get<ui::Text>("ConfirmCard/Body").Fits());
    Screenshot("catalog-passed-over-entries");
    App.Tap("ConfirmCard/OK");
    App.Platform.Step();
    EXPECT_FALSE(App.IsShown("ConfirmOverlay")) << "each told once";
    // Four photos less two damaged and one unreadable leave one.
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(damagedDir / damaged[1] / "meta.json"));

    // A catalog folder that cannot be listed shows nothing, and changes nothing.
    const FolderContents before = ContentsOf(CatalogDir());
    // Now the catalog folder itself cannot be listed. It must not be taken for an empty catalog,
    // so the contents are compared with what was there before.
    Files::InjectFaults([&](std::string_view operation, const path& file) {
        return operation == "list" && file == CatalogDir() ? EACCES : 0;
    });
    App.Restart();
    Files::InjectFaults(nullptr);
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(DialogTexts(), ElementsAre("Catalog Not Read",
                                           "The catalog folder could not be read, so no photos or videos are shown, "
                                           "and nothing there was changed:\n\n" +
                                               CatalogDir().string() + "\n\nQuorvane is not allowed to read it.",
                                           "OK"));
    Screenshot("catalog-not-read");
    App.Tap("ConfirmCard/OK");
    EXPECT_TRUE(App.IsShown("CatalogEmpty"));
    EXPECT_TRUE(ContentsOf(CatalogDir()) == before);
}

TEST_P(ImportTest, NetworksThatCannotBeLoadedAreToldOnceAStart) {
    // A model file taken away, or replaced by one of another shape, leaves the app unable to find any face.
    const path resources = App.Platform.Dir() / "resources";
    std::filesystem::create_directories(resources);
    // The folder exists but holds no model files, so loading fails for lack of them. The setting
    // stays in force for the second restart below.
    platform::Device::Current().ResourcesDir = resources;
    // The other tests run with fake networks, which never load a file. The app's own have to be in
    // place before the restart for the failure to appear.
    App.UseOwnNetworks();
    App.Restart();
    WaitForDialog();
    EXPECT_THAT(DialogTexts(),
                ElementsAre("Faces Cannot Be Found",
                            "The networks that find a face and its landmarks could not be loaded, so no face will be "
                            "found in any photo or video. Their model files belong in this folder, and the log says "
                            "what is wrong with them:\n\n" +
                                resources.string(),
                            "OK"));
    Screenshot("networks-unusable");
    App.Tap("ConfirmCard/OK");
    App.App().ShowCatalog();
    EXPECT_FALSE(App.IsShown("ConfirmOverlay")) << "told once a start";

    // With a catalog folder that is a link as well, each is told in turn, as the dialog holds one at a time.
    const path moved = App.Platform.Dir() / "other disk" / "catalog";
    std::filesystem::create_directories(moved);
    std::filesystem::remove_all(CatalogDir());
    std::filesystem::create_directory_symlink(moved, CatalogDir());
    // Both troubles are found in the same start. The second must wait until the first is
    // confirmed, and must not replace it or be lost.
    App.Restart();
    for (const char* title : {"Catalog Passed Over", "Faces Cannot Be Found"}) {
        WaitForDialog();
        EXPECT_EQ(DialogTexts().at(0), title);
        App.Tap("ConfirmCard/OK");
    }
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
}

TEST_P(ImportTest, ADeleteThatFailsSaysSoAndKeepsTheEntry) {
    // Each row holds the file to import, the error that deleting runs into, and the sentence that
    // the user should read for it.
    const struct {
        path File;
        int Fault;
        const char* Why;
    } cases[] = {{Photo(), EROFS, "The storage can only be read, not changed."},
                 {Video(3), EROFS, "The storage can only be read, not changed."},
                 // The entry's folder swapped for a file while it is deleted.
                 {Photo(), ENOTDIR, "A file is where a folder was expected: another program may have changed it."}};
    for (const auto& [file, fault, why] : cases) {
        SCOPED_TRACE(why);
        App.Import(file);
        // Asked before the delete, as the dialog's wording depends on the kind of entry.
        const bool video = Entries().at(0)->IsVideo();
        Files::InjectFaults(
            [fault = fault](std::string_view operation, const path&) { return operation == "delete" ? fault : 0; });
        App.Tap("DeleteBtn");
        App.Tap("DeleteList/Delete");
        WaitForDialog();
        Files::InjectFaults(nullptr);
        EXPECT_THAT(DialogTexts(),
                    ElementsAre("Delete Failed",
                                std::string(video ? "This video" : "This photo") + " could not be deleted.\n\n" + why,
                                "OK"));
        EXPECT_EQ(App.App().Screen(), Screen::Detail);
        Screenshot("delete-failed");
        App.Tap("ConfirmCard/OK");
        // The entry can still be loaded in full, so the failed attempt has not removed some of its
        // files before it gave up.
        EXPECT_TRUE(FaceCatalog::Instance().LoadClip(Entries().at(0)->Id));
        App.Tap("DeleteBtn");
        // The same delete goes through once the fault is lifted, which also empties the catalog
        // for the next round.
        App.Tap("DeleteList/Delete");
        EXPECT_THAT(Entries(), IsEmpty());
    }
    // A delete that fails is told to the user but is not logged as an error.
    EXPECT_THAT(App.Platform.Errors(), IsEmpty());
}

TEST_P(ImportTest, AFileNamedLikeAVideoThatIsNoneIsRefusedBeforeItIsCopied) {
    const path fake = TextFile("holiday.mp4", std::string(1 << 20, 'x'));
    int staged = 0;
    // This hook lets everything through and only counts the operations on files whose names begin
    // with "staged_", the copies made during an import. None at all means that the file was
    // refused before copying began.
    Files::InjectFaults([&](std::string_view, const path& file) {
        staged += file.filename().string().starts_with("staged_");
        return 0;
    });
    App.BeginImport(fake);
    WaitForDialog();
    Files::InjectFaults(nullptr);
    EXPECT_THAT(DialogTexts(), ElementsAre("Import Failed", StartsWith("This video could not be opened."), "OK"));
    EXPECT_EQ(staged, 0);
    App.Tap("ConfirmCard/OK");
    ExpectNothingLeftAndTheNextImportWorks();
}

TEST_P(ImportTest, AVideoOfFramesTooLargeToAnalyzeIsRefusedBeforeItIsCopied) {
    // The limit is 4096 × 2160, lying or upright. The first size fails although neither side is
    // over 4096, the second by two pixels of width, and the last passes because it is the limit
    // stood on end. The third is shown at 4352 / 4 = 1088 wide, so only a check of the stored size
    // catches it. An empty refusal means that the video is accepted.
    const struct {
        int Width;
        int Height;
        /// Pixels this many times higher than wide show the picture narrower than it is stored.
        int Narrowness;
        std::string Refusal;
    } sizes[] = {{4096, 4096, 1, "4096 × 4096"},
                 {4098, 64, 1, "4098 × 64"},
                 {4352, 16, 4, "stored at 4352 × 16"},
                 {2160, 4096, 1, ""}};
    for (const auto& [width, height, narrowness, refusal] : sizes) {
        SCOPED_TRACE(width);
        // A phone's own decoder tells only the size it shows.
        if (narrowness > 1 && platform::Device::Current().IsMobile())
            continue;
        const platform::Texture grey = Painted(width, height, [](int, int) {
            return platform::Pixel{99, 99, 99, 255};
        });
        // Each round writes the same file, which is finished with by then. The frame is returned
        // by reference, so the large picture is not copied.
        const path video =
            WriteVideo(App.Platform.Dir() / "large.mp4", 1, [&](int) -> const platform::Texture& { return grey; },
                       {.PixelNarrowness = narrowness});
        int staged = 0;
        Files::InjectFaults([&](std::string_view, const path& file) {
            staged += file.filename().string().starts_with("staged_");
            return 0;
        });
        App.BeginImport(video);
        // Waits for either outcome. If a video were wrongly accepted or refused, the check after
        // it would fail at once instead of the test waiting for something that does not come.
        App.Platform.StepUntil([&] { return App.IsShown("ConfirmOverlay") || !Entries().empty(); });
        const bool refused = !refusal.empty();
        ASSERT_EQ(App.IsShown("ConfirmOverlay"), refused);
        if (refused) {
            EXPECT_THAT(DialogTexts(),
                        ElementsAre("Import Failed",
                                    StartsWith("This video's frames are " + refusal +
                                               " pixels, larger than Quorvane can analyze: at most 4K, 4096 × 2160"),
                                    "OK"));
            App.Tap("ConfirmCard/OK");
        } else {
            App.FinishWork();
        }
        // The hook refers to the counter of this round, so it has to go before the round ends.
        Files::InjectFaults(nullptr);
        // The accepted video must have been staged, which shows that the counter does see the
        // copies and that the zeros of the others mean something.
        EXPECT_EQ(staged > 0, !refused);
        EXPECT_EQ(Entries().size(), refused ? 0u : 1u);
        App.App().ShowCatalog();
    }
}

TEST_P(ImportTest, AVideoWhoseIndexGivesNoSizeImportsAtTheSizeItIsDecodedAt) {
    App.Import(WriteVideo(App.Platform.Dir() / "older codec.mp4", 4, NumberedFrame, {.Mpeg4Part2 = true}));
    EXPECT_TRUE(App.IsShown("Transport"));
    ASSERT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Entries()[0]->FrameCount, 4);
}

TEST_P(ImportTest, WithoutAFaceNothingIsStored) {
    for (const path& file : {Photo(), Video(3)}) {
        // Set in each round, as the check at its end makes the networks find a face again.
        Networks->AnswerNoFace();
        App.Import(file);
        EXPECT_TRUE(App.IsShown("FaceNotFound"));
        // A file would give the same answer again, so no retry is offered, unlike after a capture
        // with the camera.
        EXPECT_FALSE(App.IsShown("RetryBtn"));
        ExpectNothingLeftAndTheNextImportWorks();
    }
}

TEST_P(ImportTest, QuittingAtAnyStageKeepsTheEarlierEntries) {
    App.Import(Photo());
    const std::string earlier = Entries().at(0)->Id;
    const std::pair<path, const char*> stages[] = {
        {Photo(), "Loading"}, {Photo(), "Analyzing"}, {Video(20), "Copying"}, {Video(20), "Frame 5"}};
    for (const auto& [file, status] : stages) {
        App.App().ShowCatalog();
        App.BeginImport(file);
        WaitForStatus(status);
        // The restart comes in the middle of the import, with no cancelling first. Unfinished
        // files must be gone when the app is up again.
        App.Restart();
        // One folder is left, that of the earlier entry; a half-finished import would add a
        // second.
        ASSERT_EQ(Files::List(CatalogDir()).size(), 1) << status;
        EXPECT_TRUE(FaceCatalog::Instance().LoadClip(earlier));
    }
}

TEST_F(OnPhone, AnErrorWhileProbingAVideoDoesNotBlockLaterImports) {
    // Does not derive from std::exception, so a handler that catches only that type would let it
    // through, and the app would go on believing that an import is running.
    struct NotAStandardError {};
    {
        // The substitute is in force only as long as this object lives. The block ends it before
        // the next import.
        const auto broken = platform::AndroidBridge::Substitute(
            "com.ostvale.quorvane.QuorvaneVideoDecoder",
            {.Constructor = []() -> platform::JavaObject { throw NotAStandardError(); }});
        // The file is a small picture under a video's name. The decoder class is replaced here, so
        // only the name has to look like a video.
        App.BeginImport(Photo(8, 8, "clip.mp4"));
        WaitForDialog();
        App.Tap("ConfirmCard/OK");
    }
    App.Import(Photo());
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(OnPhone, AVideosFramesAreCountedUnderTheOverlay) {
    std::vector<bool> overlayShownWhenCounted;
    FakeJavaDecoder java;
    // Called for each method the app calls on the decoder. Looking at the overlay at that very
    // moment is the only way to tell whether counting began before it was up.
    java.OnCall = [&](const std::string& method) {
        if (method == "getFrameCount")
            overlayShownWhenCounted.push_back(App.IsShown("ProcessingOverlay"));
    };
    App.BeginImport(Photo(8, 8, "clip.mp4"));
    App.FinishWork();
    EXPECT_THAT(overlayShownWhenCounted, ElementsAre(true, true)) << "once to count, once to analyse";
}

TEST_F(OnPhone, AnOldAndroidOffersAndImportsNoVideo) {
    // Version 27 stands for a system that the app does not import videos on. The substitute has to
    // last for the whole test, as both the picker and the import ask for it.
    const auto old = platform::AndroidBridge::Substitute("android.os.Build$VERSION", {.StaticInts = {{"SDK_INT", 27}}});
    App.Tap("CatalogImportBtn");
    EXPECT_FALSE(App.Platform.System.PendingPick.value().IncludeVideos);
    // The picker was told to leave videos out, but a video is answered all the same, so the import
    // has to refuse it on its own.
    App.Platform.System.AnswerPick("clip.mp4");
    EXPECT_THAT(App.Platform.Warnings(),
                ElementsAre("[CatalogView] Video import isn't supported on this platform yet (no decoder)."));
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(DialogTexts(), ElementsAre("Import Failed",
                                           "This device has no video decoder that Quorvane can use, so it cannot "
                                           "import videos. Photos can be imported.",
                                           "OK"));
    App.Tap("ConfirmCard/OK");
    App.Import(Photo());
    EXPECT_EQ(Entries().size(), 1);
}

TEST_F(OnPhone, TheGridAndTheBarFollowTheScreen) {
    App.Import(Photo());
    App.PressBack();
    // The cell gets smaller down the table, from 540 to 108, and the bar is 180 high on the two
    // upright screens and 110 on the two that lie on their side.
    const struct {
        int Width;
        int Height;
        float Cell;
        float Bar;
    } screens[] = {{600, 1000, 540, 180}, {1080, 1920, 360, 180}, {2450, 1080, 154, 110}, {4000, 2000, 108, 110}};
    for (const auto& [width, height, cell, bar] : screens) {
        // The same grid is resized over and over, so it must lay itself out again for each screen
        // and not only when it is first shown.
        App.Resize(width, height);
        EXPECT_EQ(App.Get("Cell").Size().X, cell) << width;
        EXPECT_EQ(App.Get("CatalogBottomBar").Size().Y, bar) << width;
    }
}

// For photos whose files are broken behind the app's back and which are then found to be damaged.
struct DamagedPhoto : OnDesktop {
    /// The dialog of a tapped photo that was found damaged: it says where the photo went, which the grid no longer
    /// shows, and names no file of the app's own.
    void ExpectToldMovedAside(const std::string& id) {
        WaitForDialog();
        const path damaged = CatalogDir().parent_path() / "damaged";
        EXPECT_THAT(DialogTexts(), ElementsAre("Open Failed",
                                               "This photo's files are damaged, so it was taken out of the catalog. It "
                                               "is kept as it was in the folder:\n\n" +
                                                   damaged.string(),
                                               "OK"));
        Screenshot("moved-aside");
        App.Tap("ConfirmCard/OK");
        EXPECT_EQ(App.App().Screen(), Screen::Catalog);
        // Holds only if the damaged photo was the one entry. It also means that a test can import
        // the next photo into an empty catalog.
        EXPECT_TRUE(App.IsShown("CatalogEmpty"));
        // The folder has moved as a whole: the files that were not damaged are still with the
        // broken one.
        EXPECT_TRUE(std::filesystem::exists(damaged / id / "meta.json"));
    }
};

TEST_F(DamagedPhoto, AnEntryThatNoLongerOpensSaysWhereItWent) {
    App.Import(Photo());
    App.Tap("DetailBackBtn");
    const std::string id = Entries().at(0)->Id;
    // The grid shows the thumbnail, not the crop, so nothing looks wrong until the cell is tapped.
    Files::Remove(CatalogDir() / id / "crop.png");
    App.Tap("Cell");
    ExpectToldMovedAside(id);
}

TEST_F(DamagedPhoto, AnEntryWithADamagedCropIsMovedAsideWhenTapped) {
    // The plus signs turn the two lambdas into plain function pointers of the same type, without
    // which they could not stand in one list. The first leaves the file empty and the second keeps
    // the first half of it.
    for (const auto crop : {+[](const std::string&) { return std::string(); },
                            +[](const std::string& whole) { return whole.substr(0, whole.size() / 2); }}) {
        App.Import(Photo());
        App.Tap("DetailBackBtn");
        const std::string id = Entries().at(0)->Id;
        const path file = CatalogDir() / id / "crop.png";
        Files::WriteText(file, crop(Files::ReadText(file)));
        App.Tap("Cell");
        ExpectToldMovedAside(id);
    }
}

TEST_F(DamagedPhoto, EntriesSetAsideAfterThoseTheLoadSetAsideAreToldAsMore) {
    for (int photo = 0; photo < 2; ++photo) {
        App.Import(Photo());
        App.Tap("DetailBackBtn");
    }
    // Broken meta data is noticed while the catalog loads; an empty thumbnail only when the grid
    // wants to show it. That is what makes two dialogs out of two damaged entries.
    Files::WriteText(CatalogDir() / Entries().at(0)->Id / "meta.json", "{");
    Files::WriteText(CatalogDir() / Entries().at(1)->Id / "thumbnail.png", "");
    App.Restart();
    // The load sets the first aside, the grid the second as it reads the thumbnail. Were the second dialog the same
    // as the first, OK would seem to do nothing.
    const std::string folder = (CatalogDir().parent_path() / "damaged").string();
    WaitForDialog();
    EXPECT_THAT(DialogTexts(), ElementsAre("Damaged Files Set Aside",
                                           "The files of a photo or video are damaged, so it was taken out of the "
                                           "catalog. It is kept as it was in the folder:\n\n" +
                                               folder,
                                           "OK"));
    App.Tap("ConfirmCard/OK");
    WaitForDialog();
    EXPECT_THAT(DialogTexts(), ElementsAre("Damaged Files Set Aside",
                                           "The files of one more photo or video are damaged, so it was taken out of "
                                           "the catalog as well, which makes 2 in all. It is kept as it was in the "
                                           "folder:\n\n" +
                                               folder,
                                           "OK"));
    Screenshot("set-aside-more");
    EXPECT_TRUE(App.IsShown("CatalogEmpty"));
}

TEST_F(DamagedPhoto, EntriesThatCannotBeSetAsideStayWhereTheyAreAndAreNotToldAsMoved) {
    for (int photo = 0; photo < 2; ++photo) {
        App.Import(Photo());
        App.Tap("DetailBackBtn");
    }
    // Kept by id, as the torn entry is missing from the list after the restart.
    const std::string torn = Entries().at(0)->Id, thumbnail = Entries().at(1)->Id;
    Files::WriteText(CatalogDir() / torn / "meta.json", "{");
    Files::WriteText(CatalogDir() / thumbnail / "thumbnail.png", "");
    // A file where the folder of damaged entries belongs.
    Files::WriteText(CatalogDir().parent_path() / "damaged", "");
    App.Restart();
    // Once the thumbnail had failed, the grid was laid out anew, to read it again, fail again and be laid out anew,
    // without end.
    const std::weak_ptr<ui::Node> cell = App.Get("Cell").shared_from_this();
    WaitForDialog();
    // This dialog is about the torn entry alone. It says that the entry is kept in place and must
    // not name a folder, since the move failed.
    EXPECT_THAT(DialogTexts(),
                ElementsAre("Not All Shown",
                            "A photo or video in the catalog could not be read, so it is not shown. It is kept as it "
                            "is, and will be shown again once it can be read.",
                            "OK"));
    App.Tap("ConfirmCard/OK");
    // Waits for the grid to have read the thumbnail, found it damaged and failed to move its
    // entry. Only then do the checks below show what the app does about it.
    App.Platform.StepUntil([&] {
        return std::ranges::any_of(App.Platform.Warnings(), [&](const std::string& line) {
            return line.starts_with("[FaceCatalog] Could not move " + thumbnail + " aside");
        });
    });
    App.Platform.Step();
    // The cell is held weakly, so it expires once the grid throws it away. That it is still there
    // after another frame shows that the grid was not built anew.
    EXPECT_FALSE(cell.expired());
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    EXPECT_EQ(Entries().size(), 1u);
    for (const std::string& id : {torn, thumbnail})
        EXPECT_TRUE(std::filesystem::exists(CatalogDir() / id / "meta.json")) << id;
}

TEST_F(OnPhone, AThumbnailThatCouldNotBeReadIsReadAgainOnlyOnceItsEntryChanges) {
    for (int photo = 0; photo < 2; ++photo) {
        App.Import(Photo());
        App.PressBack();
    }
    const std::string unreadable = Entries().at(0)->Id;
    // Thumbnails are read on workers, while this thread looks at the count.
    std::atomic<int> reads = 0;
    Files::InjectFaults([&](std::string_view operation, const path& file) {
        // Only this entry's thumbnail fails, and each attempt at it is counted.
        const bool failed =
            operation == "read" && file.filename() == "thumbnail.png" && file.parent_path().filename() == unreadable;
        reads += failed;
        return failed ? EIO : 0;
    });
    // Lifts the faults however the test ends. It is declared after the counter and so runs before
    // the counter is gone; the pointer serves only to be non-null, as a null one would not call
    // the deleter.
    const std::unique_ptr<void, void (*)(void*)> faultsLifted(&reads, [](void*) { Files::InjectFaults(nullptr); });
    const auto shows = [&](int cell) {
        return bool(dynamic_cast<ui::Image&>(*App.Get("CatalogGrid").Children().at(cell)).GetTexture());
    };
    const auto warnings = [&] {
        return std::ranges::count_if(App.Platform.Warnings(), [&](const std::string& warning) {
            return warning.find("Could not show the thumbnail of " + unreadable) != std::string::npos;
        });
    };
    App.Restart();
    // Both loads must be over before counting starts: the one that fails, known by its warning,
    // and the one that succeeds.
    App.Platform.StepUntil([&] { return warnings() > 0 && shows(1); });
    // Each time the grid is built again, the other thumbnail is read again too, after the unreadable one's turn.
    for (int refresh = 0; refresh < 3; ++refresh) {
        // Letting go of the good thumbnail forces the rebuilt grid to read it again, which gives
        // the test something to wait for. By the time it shows, the unreadable one would have been
        // read again too, if it were to be.
        Entries().at(1)->DestroyThumbnail();
        App.App().ShowCatalog();
        App.Platform.StepUntil([&] { return shows(1); });
    }
    Screenshot("unreadable-thumbnail");
    EXPECT_FALSE(shows(0));
    // Three rebuilds have caused no further read and no further warning.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(warnings(), 1);

    // A new crop gives it a new thumbnail, and once that is let go of, the file it was written to is read once more.
    FaceCatalog::Instance().SaveCrop(unreadable, Quadrants(64, 64));
    App.App().ShowCatalog();
    // Shown although reading still fails: the thumbnail just made is used from memory.
    App.Platform.StepUntil([&] { return shows(0); });
    Entries().at(0)->DestroyThumbnail();
    App.App().ShowCatalog();
    App.Platform.StepUntil([&] { return warnings() == 2; });
    // One more rebuild after the second failure shows that the new thumbnail is given up on as
    // well after one attempt, so the counts stay at two.
    Entries().at(1)->DestroyThumbnail();
    App.App().ShowCatalog();
    App.Platform.StepUntil([&] { return shows(1); });
    EXPECT_FALSE(shows(0));
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(warnings(), 2);
}

// A catalog of 300 entries, far more than fit on the screen, with a count of how often a thumbnail
// file is opened.
struct LargeCatalog : OnPhone {
    static constexpr int EntryCount = 300;
    /// Of thumbnail.png files, since Count() was called last.
    std::atomic<int> Opened = 0;

    LargeCatalog() {
        App.Import(Photo());
        App.PressBack();
        const path first = CatalogDir() / Entries().at(0)->Id;
        // The imported entry is the first, so 299 copies of its folder are added under random
        // names. The running app does not know of them, which is why each test begins with a
        // restart.
        for (int copy = 1; copy < EntryCount; ++copy)
            std::filesystem::copy(first, CatalogDir() / Files::RandomName(), std::filesystem::copy_options::recursive);
        Files::InjectFaults([this](std::string_view operation, const path& file) {
            Opened += operation == "open" && file.filename() == "thumbnail.png";
            return 0;
        });
    }
    // The hook writes to a member of this object, so it must be gone before the object is.
    ~LargeCatalog() override { Files::InjectFaults(nullptr); }

    // Asked for anew each time, as the pointers hold only until the grid is built again.
    std::vector<ui::Image*> Cells() {
        std::vector<ui::Image*> cells;
        for (const auto& cell : App.Get("CatalogGrid").Children())
            cells.push_back(&dynamic_cast<ui::Image&>(*cell));
        return cells;
    }
    [[nodiscard]] bool InView(ui::Image& cell) {
        const ui::Rect view = App.Get("CatalogViewport").CanvasRect();
        const ui::Rect rect = cell.CanvasRect();
        // A cell that is partly visible counts, one that merely touches the edge does not: in a
        // view from 0 to 1000, a cell that begins at 999 is in and one at 1000 is out.
        return rect.Y < view.Y + view.Height && rect.Y + rect.Height > view.Y;
    }
    /// Steps until every cell in view shows its thumbnail, and answers how many cells hold one.
    int ShowView() {
        // Cells outside the view are not waited for, as most of them never get a thumbnail while
        // the grid stays where it is.
        App.Platform.StepUntil([&] {
            return std::ranges::all_of(Cells(), [&](ui::Image* cell) { return !InView(*cell) || cell->GetTexture(); });
        });
        return static_cast<int>(
            std::ranges::count_if(Cells(), [](ui::Image* cell) { return bool(cell->GetTexture()); }));
    }
    void ScrollBy(float steps) {
        // Negative steps lead towards the end of the catalog. The frame after them lets the grid
        // take in the new position.
        App.Get<ui::ScrollView>("CatalogScroll").OnWheel(steps);
        App.Platform.Step();
    }
};

TEST_F(LargeCatalog, OnlyTheThumbnailsNearTheViewAreLoadedAndEachShowsAsItScrollsIn) {
    // Five rows of three are in view, and four rows below are kept.
    constexpr int MostHeld = 3 * (5 + 1 + 2 * 4);
    // The bound is 3 × (5 + 1 + 8) = 42 cells: five rows in view, one more because rows may be cut
    // at both edges, and four kept on either side.
    App.Restart();
    ASSERT_EQ(Cells().size(), EntryCount);
    const int atTop = ShowView();
    EXPECT_THAT(atTop, testing::AllOf(testing::Ge(15), testing::Le(MostHeld)));
    // Reads the count and sets it back to zero, so that the next check counts only the scrolling.
    EXPECT_LE(Opened.exchange(0), MostHeld) << "only those near the view are decoded";

    for (int step = 0; step < 40; ++step) {
        ScrollBy(-3);
        EXPECT_LE(ShowView(), MostHeld) << step;
    }
    // The first cell has lost its texture by now, so thumbnails left behind are let go of.
    EXPECT_FALSE(Cells().front()->GetTexture());
    EXPECT_LE(Opened.exchange(0), 2 * MostHeld) << "each row is loaded once as it comes near";

    // Far more steps than the grid has room for, so these jump to the very top and then to the
    // very end.
    ScrollBy(1000);
    EXPECT_LE(ShowView(), MostHeld);
    ScrollBy(-1000);
    EXPECT_LE(ShowView(), MostHeld);
    EXPECT_TRUE(Cells().back()->GetTexture());
    EXPECT_THAT(App.Platform.Warnings(), IsEmpty());
}

TEST_F(LargeCatalog, TheThumbnailsOfCellsScrolledPastBeforeTheyLoadedAreNeverRead) {
    // Five rows of three are in view, and four rows either side are kept.
    constexpr int MostHeld = 3 * (5 + 1 + 2 * 4);
    App.Restart();
    ShowView();
    // The workers are held at their first thumbnails while the grid is scrolled to the end.
    std::mutex mutex;
    // The flag is guarded by the mutex: workers wait on it in the hook, and releasing changes it
    // under the same lock, so that no wake-up is missed.
    std::condition_variable released;
    bool stopped = true;
    std::atomic<int> opened = 0;
    // Takes the place of the fixture's hook. A worker that opens a thumbnail is counted first and
    // then stopped, so while the flag is set the count cannot go past the number of workers.
    Files::InjectFaults([&](std::string_view operation, const path& file) {
        if (operation == "open" && file.filename() == "thumbnail.png") {
            ++opened;
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return !stopped; });
        }
        return 0;
    });
    const auto release = [&] {
        const std::scoped_lock lock(mutex);
        stopped = false;
        released.notify_all();
    };
    // Lets the workers go however the test ends, as a failed check would otherwise leave them
    // waiting for good. Declared after the mutex and the condition, it runs while both still
    // exist.
    const std::unique_ptr<void, std::function<void(void*)>> releasedAtTheEnd(&mutex, [&](void*) { release(); });
    // Thirty separate scrolls, each with a frame, so that many rows come near the view and leave
    // it again while their thumbnails are still waiting for a worker.
    for (int step = 0; step < 30; ++step)
        ScrollBy(-30);
    EXPECT_TRUE(InView(*Cells().back()));
    release();
    ShowView();
    // Each worker may have begun one thumbnail before the scroll; to those come at most the 42
    // kept at the end. If loads for cells gone by were not dropped, the count could go well beyond
    // that.
    EXPECT_LE(opened, platform::FrameLoop::Current().Workers().Width() + MostHeld)
        << "only those begun before their cells went by, and those in view";
    EXPECT_TRUE(Cells().back()->GetTexture());
}

TEST_F(LargeCatalog, AThumbnailFoundDamagedOnScrollMovesItsEntryAside) {
    App.Restart();
    ShowView();
    // The last two entries lie far below the view, so their thumbnails have not been read yet when
    // they are spoiled.
    const std::string damaged = Entries().back()->Id;
    const std::string unreadable = Entries().at(EntryCount - 2)->Id;
    Files::WriteText(CatalogDir() / damaged / "thumbnail.png", "");
    std::atomic<bool> damagedOpened = false;
    std::atomic<bool> unreadableRead = false;
    // Runs on workers, hence the atomic flags. The damaged file opens normally and is found to be
    // empty, while reading the other one fails; the first says that the file is broken, the second
    // does not.
    Files::InjectFaults([&](std::string_view operation, const path& file) {
        const std::string entry = file.parent_path().filename();
        damagedOpened = damagedOpened || (operation == "open" && entry == damaged);
        const bool failed = operation == "read" && entry == unreadable;
        unreadableRead = unreadableRead || failed;
        return failed ? EIO : 0;
    });
    ScrollBy(-1000);
    // Once both failed loads have been told of on the main thread, each by its warning, an entry that stays listed
    // stays.
    App.Platform.StepUntil([&] { return damagedOpened && unreadableRead && App.Platform.Warnings().size() >= 2; });
    EXPECT_TRUE(std::filesystem::exists(CatalogDir().parent_path() / "damaged" / damaged / "meta.json"));
    // The grid has closed the gap: one cell less than there were entries.
    EXPECT_EQ(Cells().size(), EntryCount - 1);
    EXPECT_TRUE(std::filesystem::exists(CatalogDir() / unreadable / "meta.json"))
        << "an entry that could not be read stays";
    // The two loads may end in either order, so the warnings are compared without regard to it.
    EXPECT_THAT(App.Platform.Warnings(),
                testing::UnorderedElementsAre(testing::HasSubstr("moving it aside"),
                                              testing::HasSubstr("Could not show the thumbnail of " + unreadable)));
    Files::InjectFaults(nullptr);
    // Told once the thumbnail loads of the scroll have ended.
    App.Platform.StepUntil([&] { return App.IsShown("ConfirmOverlay"); });
    // Only the damaged entry is told of. The unreadable one has stayed where it was, and its
    // warning in the log is all there is about it.
    EXPECT_EQ(App.TextOf("ConfirmCard/Title"), "Damaged Files Set Aside");
    EXPECT_THAT(App.TextOf("ConfirmCard/Body"), StartsWith("The files of a photo or video are damaged"));
}

} // namespace
} // namespace quorvane::test
