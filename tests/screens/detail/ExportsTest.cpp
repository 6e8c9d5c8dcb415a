// Every export, read back.
#include "harness/TestVideo.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/files/Files.h"
#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "screens/detail/FaceDetailView.h"
#include "screens/detail/MeasuresCsv.h"
#include "screens/shell/UserFileError.h"
#include "tests/screens/detail/DetailDriver.h"
#include "tests/support/TestDisk.h"

#include <fmt/chrono.h>

#include <sys/stat.h>

#include <ctime>
#include <functional>

namespace quorvane::test {
namespace {

using platform::Device;
using platform::Texture;
using std::filesystem::path;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
namespace Files = platform::Files;

// Runs the detail screen's exports and reads back what they leave on disk, on the fake clipboard
// and in the log. A test opens a photo or clip, starts an export from the export popup or through
// OnNativeMenuSaveFile, lets the work finish and then compares files, texts or decoded frames with
// what the app shows. Failures are caused by a fault handler that sees each file step by name and
// path and stays installed until it is replaced. A failed export ends in a dialog, which has to be
// closed before the app is used further. Many tests also compare whole folders, so that a leftover
// temporary file fails them as surely as a damaged one.
std::vector<path> FilesIn(const path& folder) {
    return {std::filesystem::directory_iterator(folder), {}};
}

Texture ReadPng(const path& file) {
    return platform::ImageCodec::DecodePng(Files::Read(file));
}

/// A file of the user's, alone in its folder, that an export is about to replace.
path OlderFile(DetailDriver& app, const std::string& name) {
    // The random folder name keeps several calls in one test apart, which lets ExpectUntouched
    // demand that the file is still the sole one in its folder.
    const path folder = app.Platform.Dir() / Files::RandomName();
    Files::CreateFolder(folder);
    Files::WriteText(folder / name, "older");
    return folder / name;
}

// Steps the app until the dialog is up, so that callers can read its texts and tap OK without
// counting steps.
void WaitForDialog(DetailDriver& app) {
    app.Platform.StepUntil([&] { return app.IsShown("ConfirmOverlay"); });
}

// Takes a file made by OlderFile. The faults go first, because they would also hit the reads
// below. Listing the folder catches a temporary file left beside an intact original.
void ExpectUntouched(const path& olderFile) {
    Files::InjectFaults({});
    EXPECT_EQ(Files::ReadText(olderFile), "older");
    EXPECT_THAT(FilesIn(olderFile.parent_path()), ElementsAre(olderFile));
}

// A clip is open, so the missing video row is due to the phone and not to there being nothing but
// a photo to export.
TEST(Exports, APhoneOffersNeitherTheImageClipboardNorVideo) {
    DetailDriver app(Phone);
    app.OpenClip({true, true});
    app.Tap("ExportBtn");
    EXPECT_THAT(app.Rows("ExportList"), ElementsAre("Image to Photos", "Text to Clipboard", "Measures CSV", "Cancel"));
}

TEST(Exports, ImageToPhotosNeverOverwritesAnEarlierExport) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    // Taken before the landmarks are toggled. The two exports then differ, and the comparisons
    // below would show if the second had replaced the first or been given its image.
    const Texture first = app.ShownImage();
    app.Choose("ExportBtn", "Image to Photos");
    app.Tap("LandmarkToggle");
    app.Choose("ExportBtn", "Image to Photos");

    const path album = Device::Current().PicturesDir / "Quorvane";
    EXPECT_TRUE(SamePixels(ReadPng(album / "quorvane_export.png"), first));
    EXPECT_TRUE(SamePixels(ReadPng(album / "quorvane_export_2.png"), app.ShownImage()));

    // This fault lasts for the rest of the test, so the failing export has to come last.
    FailFilesContaining(album);
    app.Choose("ExportBtn", "Image to Photos");
    EXPECT_THAT(app.Platform.Warnings(), Contains(StartsWith("[Export] Save to Photos failed: ")));
}

// Each row pairs a way to export with a fault, and expects the reason for that fault in the
// dialog. Exports into a folder that the app picks name the folder, while a Save As names the file
// the user chose.
TEST(Exports, EachFailureIsToldNamingTheUsersFileOrFolder) {
    DetailDriver app(Desktop);
    app.OpenClip({true, true});
    const path album = Device::Current().PicturesDir / "Quorvane";
    const path videos = Device::Current().VideosDir;
    const path chosen = app.Platform.Dir() / "chosen";
    Files::CreateFolder(chosen);
    // Both helpers return an action instead of running it, so the table can be built first and
    // each export started once its fault is installed. The name and the file are captured by
    // value, as the actions outlive the calls that made them.
    const auto row = [&](const char* name) { return [&app, name] { app.Choose("ExportBtn", name); }; };
    const auto saveAs = [&](const path& file) { return [&app, file] { app.App().OnNativeMenuSaveFile(file); }; };
    constexpr const char* Full = "There is not enough free space on the device.";
    constexpr const char* ReadOnly = "The folder is on storage that can only be read, not changed.";
    constexpr const char* Forbidden = "Quorvane is not allowed to write in this folder.";
    constexpr const char* Missing = "The folder does not exist.";
    const struct {
        std::function<void()> Export;
        /// The step on a file in `FailingFolder` that fails, and how; none for a fault of the folder itself.
        const char* Operation;
        // The errno value given to the failing step; 0 lets steps succeed.
        int Fault;
        path FailingFolder;
        const char* Title;
        std::string Message;
    } cases[] = {
        {row("Image to Photos"), "", ENOSPC, album, "Export Failed",
         "The image could not be saved in the folder:\n\n" + album.string() + "\n\n" + Full},
        {row("Image to Photos"), "open", EROFS, album, "Export Failed",
         "The image could not be saved in the folder:\n\n" + album.string() + "\n\n" + ReadOnly},
        {row("Video with Measures"), "flush", ENOSPC, videos, "Export Failed",
         "The video could not be saved in the folder:\n\n" + videos.string() + "\n\n" + Full},
        {row("Video with Measures"), "open", EACCES, videos, "Export Failed",
         "The video could not be saved in the folder:\n\n" + videos.string() + "\n\n" + Forbidden},
        {saveAs(chosen / "a.png"), "flush", ENOSPC, chosen, "Save Failed",
         "The file could not be saved:\n\n" + (chosen / "a.png").string() + "\n\n" + Full},
        {saveAs(chosen / "a.csv"), "open", EROFS, chosen, "Save Failed",
         "The file could not be saved:\n\n" + (chosen / "a.csv").string() + "\n\n" + ReadOnly},
        {saveAs(chosen / "a.mp4"), "open", EACCES, chosen, "Save Failed",
         "The file could not be saved:\n\n" + (chosen / "a.mp4").string() + "\n\n" + Forbidden},
        {saveAs(chosen / "missing" / "a.jpg"),
         nullptr,
         0,
         {},
         "Save Failed",
         "The file could not be saved:\n\n" + (chosen / "missing" / "a.jpg").string() + "\n\n" + Missing},
        {saveAs(chosen / "missing" / "a.mp4"),
         nullptr,
         0,
         {},
         "Save Failed",
         "The file could not be saved:\n\n" + (chosen / "missing" / "a.mp4").string() + "\n\n" + Missing},
    };
    int index = 0;
    for (const auto& tried : cases) {
        SCOPED_TRACE(tried.Message);
        Files::InjectFaults([&](std::string_view operation, const path& file) {
            const bool inFolder =
                !tried.FailingFolder.empty() && file.string().starts_with(tried.FailingFolder.string());
            // An empty operation fails whatever step touches the folder. Rows without a fault have
            // a null operation, but their empty FailingFolder makes inFolder false, so the null
            // pointer is not read.
            return inFolder && (*tried.Operation == 0 || operation == tried.Operation) ? tried.Fault : 0;
        });
        tried.Export();
        app.FinishWork();
        WaitForDialog(app);
        // The handler goes before the screenshot is written and the next case begins.
        Files::InjectFaults(nullptr);
        EXPECT_EQ(app.TextOf("ConfirmCard/Title"), tried.Title);
        EXPECT_EQ(app.TextOf("ConfirmCard/Body"), tried.Message);
        app.Screenshot(fmt::format("export-failed-{}", index++));
        app.Tap("ConfirmCard/OK");
        EXPECT_FALSE(app.IsShown("ConfirmOverlay"));
    }
    // None of the failures may leave a partial or temporary file. For the chosen folder this also
    // shows that the missing subfolder was not created for the user.
    EXPECT_THAT(FilesIn(chosen), IsEmpty());
    EXPECT_THAT(FilesIn(album), IsEmpty());
    EXPECT_THAT(FilesIn(videos), IsEmpty());
}

TEST(Exports, ANameThatCannotBeWrittenIsToldWhy) {
    DetailDriver app(Desktop);
    app.OpenClip({true, true});
    const path chosen = app.Platform.Dir() / "chosen";
    Files::CreateFolder(chosen);
    Files::WriteText(chosen / "file.txt", "kept");
    // Linux file systems commonly allow 255 bytes in a name, so 300 is too long even before the
    // extension is added.
    const std::string tooLong(300, 'y');
    const std::pair<std::string, const char*> cases[] = {
        {"folder", "There is a folder of this name, which is not replaced."},
        {"pipe", "The name cannot be used there: a device or a pipe has it, which is not replaced, or the storage does "
                 "not allow it."},
        {"file.txt/a", "A part of the path that should be a folder is a file."},
        {tooLong, "The name is longer than the system allows."}};
    // The three extensions stand for the text, image and video exports, which must give the same
    // reason for the same bad name.
    for (const char* extension : {".csv", ".png", ".mp4"}) {
        for (const auto& [name, why] : cases) {
            const path file = chosen / (name + extension);
            SCOPED_TRACE(file);
            if (name == "folder")
                Files::CreateFolder(file);
            // A plain open of a pipe for writing waits until something reads from it, so this case
            // would hang if the export simply opened the target.
            if (name == "pipe") {
                ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
            }
            app.App().OnNativeMenuSaveFile(file);
            app.FinishWork();
            WaitForDialog(app);
            EXPECT_EQ(app.TextOf("ConfirmCard/Body"),
                      "The file could not be saved:\n\n" + UserFileError::Shown(file) + "\n\n" + why);
            app.Tap("ConfirmCard/OK");
        }
    }
    EXPECT_EQ(Files::ReadText(chosen / "file.txt"), "kept");
    // Seven entries are file.txt and, for each of the three extensions, one folder and one pipe.
    // An eighth would be something that an export left behind.
    EXPECT_EQ(FilesIn(chosen).size(), 7u) << "the folders and pipes are left as they were";
}

TEST(Exports, TheClipboardGetsWhatIsShown) {
    DetailDriver app(Desktop);
    const FakeSystem& system = app.Platform.System;
    app.OpenPhoto();
    // These taps switch measures off until just the two eye areas remain, which keeps the expected
    // texts short. The text, the table and the image must all follow the same choice.
    for (const char* row : {"MeasSettingsBtn", "FAI", "eye.diff", "eye.ratio", "SettingsPanel/Done"})
        app.Tap(row);

    app.Choose("ExportBtn", "Image to Clipboard");
    EXPECT_EQ(system.CopiedImage, app.ShownImage());
    EXPECT_FALSE(app.Get("Video with Measures").IsActive());
    app.Choose("ExportBtn", "Text to Clipboard");
    EXPECT_EQ(system.CopiedText, "EYE AREA\n  eye.r: 176.1 mm²\n  eye.l: 176.1 mm²");
    app.Choose("ExportBtn", "Measures CSV");
    EXPECT_THAT(system.CopiedText,
                testing::MatchesRegex("frame,time,eye.left,eye.right\n0,0.00,176.1[0-9]*,176.1[0-9]*\n"));

    // Photos are imported from the catalog screen, so the test goes back there first. A face in
    // profile gets the table of profile points in place of the one with a row per frame.
    app.Tap("DetailBackBtn");
    app.OpenPhoto(SyntheticFace::Profile());
    app.Choose("ExportBtn", "Measures CSV");
    EXPECT_THAT(system.CopiedText, testing::AllOf(StartsWith("y,x,landmark\n"), HasSubstr(",Nasal Tip\n")));
}

// Rows come from the sagittal points when both coordinates are there. With SagittalY still empty,
// the two landmarks are listed themselves, named by their index. Once it is filled, (2.5, 7)
// coincides with the second landmark and takes its name, while (1.23456, 7) matches none, so its
// name stays empty and its x is rounded to 1.2346. Each row has y before x.
TEST(Exports, TheLateralTableNamesThePointsThatAreLandmarks) {
    FaceAnalysisMeta analysis;
    EXPECT_EQ(BuildLateralCsv(analysis), "y,x,landmark\n");
    analysis.LateralLandmarks = {{-1, -1}, {2.5f, 7}};
    analysis.SagittalX = {1.23456f, 2.5f};
    EXPECT_EQ(BuildLateralCsv(analysis), "y,x,landmark\n-1,-1,Soft Tissue Glabella\n7,2.5,Soft Tissue Nasion\n");
    analysis.SagittalY = {7, 7};
    EXPECT_EQ(BuildLateralCsv(analysis), "y,x,landmark\n7,1.2346,\n7,2.5,Soft Tissue Nasion\n");
}

TEST(Exports, SaveAsGoesByTheExtension) {
    DetailDriver app(Desktop);
    app.OpenClip({true});
    // Each target already exists, so the checks on the returned path also show that the older
    // content was replaced. Nothing is stepped in between: image and table are on disk when the
    // call returns.
    const auto saveAs = [&](const char* name) {
        path file = OlderFile(app, name);
        app.App().OnNativeMenuSaveFile(file);
        return file;
    };
    // A name without an extension becomes a PNG. The next line shows that capitals in the
    // extension do not matter, as FF D8 is how a JPEG file starts.
    EXPECT_TRUE(SamePixels(ReadPng(saveAs("plain")), app.ShownImage()));
    EXPECT_THAT(Files::ReadText(saveAs("a.JPG")), StartsWith("\xFF\xD8"));
    app.Choose("ExportBtn", "Measures CSV");
    EXPECT_EQ(Files::ReadText(saveAs("a.csv")), app.Platform.System.CopiedText);

    // A clip of a single frame counts as a photo here, so the video is refused before the older
    // file is touched.
    const path video = saveAs("a.mp4");
    ExpectUntouched(video);
    EXPECT_THAT(app.Platform.Warnings(), ElementsAre("[SaveAs] .mp4 export needs a video clip on screen."));
    // Told, not left to wait for a video that never comes.
    WaitForDialog(app);
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Save Failed");
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"), "The file could not be saved:\n\n" + video.string() +
                                                  "\n\nA photo cannot be saved as a video. Choose a name that ends in "
                                                  ".png or .jpg.");
    app.Screenshot("save-photo-as-video");
}

TEST(Exports, AFailedSaveAsKeepsTheFileThatWasThere) {
    DetailDriver app(Desktop);
    app.OpenClip({true, true});
    for (const char* name : {"a.png", "a.csv", "a.mp4"}) {
        const path file = OlderFile(app, name);
        // The flush comes after content has been written, so this fails as late as a full disk can
        // show itself while writing. An export that wrote straight into the user's file would have
        // destroyed it by then.
        Files::InjectFaults([](std::string_view operation, const path&) { return operation == "flush" ? ENOSPC : 0; });
        app.App().OnNativeMenuSaveFile(file);
        app.FinishWork();
        WaitForDialog(app);
        app.Tap("ConfirmCard/OK");
        ExpectUntouched(file);
        EXPECT_THAT(app.Platform.Warnings(), Contains(HasSubstr(file)));
    }
}

TEST(Exports, TheVideoHoldsTheKeptFramesUprightAndAnnotated) {
    DetailDriver app(Desktop);
    app.OpenVideo({30, 30, 30, 30, 30});
    // Two steps lead to frame 2, and the cut there drops the frames before it. The kept frames 2,
    // 3 and 4 keep their numbers and times in the table: frame 2 at 20 frames a second is 2 / 20 =
    // 0.10 s. One more step makes the position the second of three.
    app.StepForward(2);
    app.Tap("TBtn_content_cut");
    app.StepForward(1);
    app.Choose("ExportBtn", "Measures CSV");
    EXPECT_THAT(app.Platform.System.CopiedText, testing::MatchesRegex("frame,[^\n]*\n2,0.10,.*\n3,.*\n4,[^\n]*\n"));

    app.Choose("ExportBtn", "Video with Measures");
    app.FinishWork();
    EXPECT_EQ(app.TextOf("ProcessingOverlay/Status"), "Frame 3 of 3 (100%)");
    // The export goes through all the kept frames, yet the user must find the clip at the frame
    // where it was.
    EXPECT_EQ(app.Position(), "2 / 3");
    const path folder = Device::Current().VideosDir;
    EXPECT_THAT(app.Platform.System.OpenedUrls, ElementsAre(platform::FileUrl(folder)));
    const std::vector<path> files = FilesIn(folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_THAT(files[0].filename(), testing::MatchesRegex("Quorvane_[0-9]{8}_[0-9]{6}.mp4"));

    const auto video = VideoDecoderFactory::Open(files[0]);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->FrameCount(), 3);
    EXPECT_FLOAT_EQ(video->Fps(), 20);
    constexpr int CompressionError = 16;
    // The first exported frame is compared with the second one on screen. That works because all
    // mouth openings are equal, so the frames look alike.
    const Texture frame = video->TryReadNext();
    // Sky near the top and ground near the bottom show that the frame is upright; a flipped one
    // would have them swapped.
    EXPECT_LT(ColorDistance(PixelFromTop(frame, 800, 200), DetailDriver::Sky), CompressionError);
    EXPECT_LT(ColorDistance(PixelFromTop(frame, 800, 900), DetailDriver::Ground), CompressionError);
    const platform::Pixel filledEye = PixelFromTop(app.ShownImage(), 360, 480);
    // The eye's fill must differ from the bare sky by more than twice the allowed error, or the
    // next check could pass on a frame without annotations.
    EXPECT_GT(ColorDistance(filledEye, DetailDriver::Sky), 2 * CompressionError);
    EXPECT_LT(ColorDistance(PixelFromTop(frame, 360, 480), filledEye), CompressionError);
}

TEST(Exports, AVideoIntoTheFolderTakesAFreeNameAndLeavesFilesAndLinksAlone) {
    DetailDriver app(Desktop);
    app.OpenVideo({30, 30, 30});
    const path folder = Device::Current().VideosDir;
    const path outside = OlderFile(app, "the user's.mp4");
    std::filesystem::create_directories(folder);
    // Every name that the export may take in the next seconds, half of them links to a file of the user's.
    const std::time_t now = std::time(nullptr);
    // The name holds the second at which the export starts, which the test cannot know exactly, so
    // it occupies 20 seconds of names. Even seconds become links and odd ones plain files, and
    // either must count as taken.
    for (std::time_t second = now; second < now + 20; ++second) {
        const path taken = folder / fmt::format("Quorvane_{:%Y%m%d_%H%M%S}.mp4", fmt::localtime(second));
        if (second % 2 == 0)
            std::filesystem::create_symlink(outside, taken);
        else
            PutFile(taken, "older");
    }
    const FolderContents before = ContentsOf(folder);

    app.Choose("ExportBtn", "Video with Measures");
    app.FinishWork();
    // Writing through one of the links would have changed this file outside the folder.
    ExpectUntouched(outside);
    FolderContents after = ContentsOf(folder);
    // The export's file is found as the one name that was not there before. Once it is erased from
    // the second listing, the two must be equal, which covers both names and contents.
    const auto added = std::ranges::find_if(after, [&](const auto& file) { return !before.contains(file.first); });
    ASSERT_NE(added, after.end());
    EXPECT_THAT(added->first, testing::MatchesRegex("Quorvane_[0-9]{8}_[0-9]{6}_2.mp4"));
    EXPECT_EQ(VideoDecoderFactory::Open(folder / added->first)->FrameCount(), 3);
    after.erase(added);
    EXPECT_TRUE(after == before);
}

TEST(Exports, AStartClearsWhatAKilledExportLeftAndNothingElse) {
    DetailDriver app(Desktop);
    const path user = OlderFile(app, "the user's.mp4");
    const std::vector<path> folders{Device::Current().VideosDir, Device::Current().PicturesDir / "Quorvane"};
    // Each folder gets names that merely resemble the temporary ones, then a folder and a link
    // with a genuine temporary name. All of these must outlive the start, and so must the file
    // that the link leads to.
    for (const path& folder : folders) {
        for (const std::string& name :
             {std::string(".quorvane-backup.tmp"), ".quorvane-" + Files::RandomName() + ".tmp.mp4",
              std::string("Quorvane_20260101_120000.mp4")})
            PutFile(folder / name, "the user's");
        // The export's own name, but not a file that it writes.
        Files::CreateFolder(folder / Files::TemporaryName());
        std::filesystem::create_symlink(user, folder / Files::TemporaryName());
    }
    const auto everything = [&] {
        std::vector<std::pair<std::vector<path>, FolderContents>> found;
        for (const path& folder : folders) {
            std::vector<path> names = FilesIn(folder);
            // A directory is listed in no particular order, so the names are sorted before two
            // listings are compared.
            std::ranges::sort(names);
            found.emplace_back(names, ContentsOf(folder));
        }
        return found;
    };
    const auto before = everything();
    // Added after the snapshot, so the folders match it again only if the start removes exactly
    // these files.
    for (const path& folder : folders)
        PutFile(folder / Files::TemporaryName(), "cut short");

    app.Restart();
    EXPECT_TRUE(everything() == before);
    ExpectUntouched(user);
}

/// A Save As to `file` that a kill cuts short once its temporary file is complete: from its flush on, the disk changes
/// nothing more, as the dead app would not.
void KillSaveAs(DetailDriver& app, const path& file) {
    // The temporary file's name is not known here, so it is recognised by its folder. Steps before
    // the flush go through and complete the file. Once `killed` is set, steps fail wherever they
    // are, including the app's own attempt to clean up, and so the temporary file stays.
    Files::InjectFaults([&file, killed = false](std::string_view operation, const path& at) mutable {
        killed = killed || (operation == "flush" && at.parent_path() == file.parent_path());
        return killed ? EIO : 0;
    });
    app.App().OnNativeMenuSaveFile(file);
    app.FinishWork();
    // The app is in fact still running and reports the failure, so its dialog is closed once the
    // disk works again.
    WaitForDialog(app);
    Files::InjectFaults(nullptr);
    app.Tap("ConfirmCard/OK");
}

std::vector<path> TemporaryFilesIn(const path& folder) {
    std::vector<path> found = FilesIn(folder);
    std::erase_if(found, [](const path& file) { return !Files::IsTemporaryName(file.filename().string()); });
    return found;
}

// A Save As may go to a folder that the app does not otherwise use, so the start has to know where
// one was cut short. The test kills one of each kind and expects the next start to remove that one
// temporary file, leaving the older targets, the similar names and another export's unfinished
// file as they were.
TEST(Exports, AStartClearsWhatAKilledSaveAsLeftInTheUsersFolderAndNothingElse) {
    DetailDriver app(Desktop);
    app.OpenClip({true, true});
    const path chosen = app.Platform.Dir() / "chosen";
    for (const std::string& name :
         {std::string(".quorvane-backup.tmp"), ".quorvane-" + Files::RandomName() + ".tmp.png", std::string("a.png"),
          std::string("a.csv"), std::string("a.mp4")})
        PutFile(chosen / name, "the user's");
    const FolderContents before = ContentsOf(chosen);
    // Another running app's export into the same folder, still being written.
    const auto writing = platform::PendingFile::UnderFreeName(chosen / "other.mp4");
    PutFile(writing.Path(), "half a video");

    for (const char* name : {"a.png", "a.csv", "a.mp4"}) {
        SCOPED_TRACE(name);
        KillSaveAs(app, chosen / name);
        // One is the other app's file and the second is what the kill left. Without this check,
        // the test could pass with nothing to clear.
        ASSERT_EQ(TemporaryFilesIn(chosen).size(), 2u) << "the kill leaves the Save As's temporary file";
        app.Restart();
        EXPECT_THAT(TemporaryFilesIn(chosen), ElementsAre(writing.Path()));
        FolderContents after = ContentsOf(chosen);
        after.erase(writing.Path().filename());
        EXPECT_TRUE(after == before);
        // The restart closed the clip, and the next Save As needs one on screen.
        app.OpenClip({true, true});
    }
}

TEST(Exports, AFolderOfAKilledSaveAsThatWentOrBecameALinkIsForgottenUntouched) {
    DetailDriver app(Desktop);
    app.OpenClip({true});
    // With links in the base path resolved, the only ones on the way to the chosen folders are
    // those the test creates, and the logged paths can be compared as text.
    const path base = std::filesystem::canonical(app.Platform.Dir());
    // Where a link may lead now: a folder whose temporary file is not the Save As's.
    const path elsewhere = base / "elsewhere";
    const path notOurs = elsewhere / "sub" / Files::TemporaryName();
    PutFile(notOurs, "not the Save As's");
    const struct {
        path Chosen;
        /// What becomes of the folder after the kill.
        std::function<void()> Change;
    } cases[] = {
        {base / "gone", [&] { std::filesystem::remove_all(base / "gone"); }},
        {base / "linked",
         [&] {
             std::filesystem::remove_all(base / "linked");
             std::filesystem::create_directory_symlink(elsewhere / "sub", base / "linked");
         }},
        {base / "above" / "sub",
         [&] {
             // Here the link replaces the parent, while the last part of the path still looks like
             // an ordinary folder. The path above/sub now leads to elsewhere/sub, where a foreign
             // file with a temporary name waits, so checking just the last part would not be
             // enough.
             std::filesystem::remove_all(base / "above");
             std::filesystem::create_directory_symlink(elsewhere, base / "above");
         }},
    };
    for (const auto& tried : cases) {
        Files::CreateFolder(tried.Chosen);
        // All three kills happen before the restart, so a single start has to deal with several
        // remembered folders.
        KillSaveAs(app, tried.Chosen / "a.png");
        ASSERT_EQ(TemporaryFilesIn(tried.Chosen).size(), 1u);
        tried.Change();
    }
    // What each start logs of the folders it forgot.
    std::size_t seen = 0;
    const auto forgotten = [&] {
        std::vector<std::string> lines = app.Platform.Logged(platform::Log::Level::Info);
        // Drops the lines that earlier calls have seen and remembers the new total. With 10 lines
        // of which 7 were seen, the first 7 go and `seen` becomes 10.
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::exchange(seen, lines.size())));
        std::erase_if(lines, [](const std::string& line) { return !line.starts_with("[Files] Forgot a folder"); });
        return lines;
    };
    // Called for its effect on `seen` alone, so that lines logged before the restart are not
    // counted.
    std::ignore = forgotten();
    app.Restart();
    // The foreign file must still be there with its content, although two of the remembered paths
    // now lead to it.
    EXPECT_EQ(ContentsOf(elsewhere), (FolderContents{{path("sub") / notOurs.filename(), "not the Save As's"}}));
    EXPECT_FALSE(app.IsShown("ConfirmOverlay"));
    const std::vector<std::string> lines = forgotten();
    EXPECT_EQ(lines.size(), std::size(cases));
    for (const auto& tried : cases)
        EXPECT_THAT(lines, Contains(HasSubstr(tried.Chosen.string())));

    app.Restart();
    EXPECT_THAT(forgotten(), IsEmpty()) << "the next start does not look again";
}

TEST(Exports, ACancelledVideoKeepsTheFileThatWasThere) {
    DetailDriver app(Desktop);
    app.OpenClip(std::vector(10, true));
    const path file = OlderFile(app, "a.mp4");
    // From the menu, under a popup or the settings panel, neither of which must keep Cancel from the user.
    for (const char* opener : {"ExportBtn", "MeasSettingsBtn"}) {
        SCOPED_TRACE(opener);
        app.Tap(opener);
        app.App().OnNativeMenuSaveFile(file);
        // While the video is being written, the menu must not offer to open something else.
        EXPECT_FALSE(app.App().NativeMenuState().CanOpen);
        // Waiting for the second of ten frames means that the cancel comes with the video partly
        // written.
        app.Platform.StepUntil([&] { return app.TextOf("ProcessingOverlay/Status").starts_with("Frame 2"); });
        app.Tap("ProcessingOverlay/CancelBtn");
        app.FinishWork();
        ExpectUntouched(file);
        // A cancel is the user's choice and not a failure, so it logs nothing.
        EXPECT_THAT(app.Platform.Warnings(), IsEmpty());
    }
}

// With no frame to draw, the export returns false, keeps the older file and explains itself in a
// dialog. With frames 1 and 3 of three decodable, it succeeds and the video simply has two frames.
TEST(Exports, FramesThatCannotBeDrawnAreLeftOutButAVideoOfNoneFails) {
    DetailDriver app(Desktop);
    const path file = OlderFile(app, "a.mp4");
    app.OpenClip({false, false});
    EXPECT_FALSE(app.Platform.Await(app.App().Detail().ExportVideoAsync(file)));
    ExpectUntouched(file);
    EXPECT_THAT(app.Platform.Warnings(),
                ElementsAre("[FaceDetailView] Video export did not complete: " + file.string()));
    WaitForDialog(app);
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"), "The file could not be saved:\n\n" + file.string() +
                                                  "\n\nNone of its frames could be drawn with their measures.");
    app.Tap("ConfirmCard/OK");

    app.OpenClip({true, false, true});
    ASSERT_TRUE(app.Platform.Await(app.App().Detail().ExportVideoAsync(file)));
    EXPECT_EQ(VideoDecoderFactory::Open(file)->FrameCount(), 2);
}

} // namespace
} // namespace quorvane::test
