// The built program, with the real networks, as a user meets it.
#include "harness/Portraits.h"
#include "harness/RealApp.h"
#include "platform/files/Files.h"
#include "platform/video/VideoReader.h"

#include <gmock/gmock.h>

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
using platform::Files::ReadText;
using testing::HasSubstr;
using testing::StartsWith;

// Drives the built program through its real screen: each test starts RealApp on a virtual display,
// clicks where the layout places the controls, and waits for pixels, the clipboard or files to
// change before going on. What a run leaves behind is then checked through the clipboard's table,
// the exported video, the catalog and the logs. The fixture's Home outlives the RealApp objects in
// a test, so a second start finds what the first one stored. The last test needs no display and
// runs the bare executable to check its exit codes and messages.
constexpr int ExportButton = 0;
constexpr int MeasurementsButton = 1;
constexpr float ExportCardHeight = 720;
constexpr int MeasuresCsvRow = 3;
constexpr int VideoRow = 4;

// GoogleTest builds a new fixture for each test, so no catalog, log or clipboard carries over from
// one test to another.
struct ProgramTest : testing::Test {
    VirtualDisplay Display;
    Home User;

    /// `differingFrom` is what the clipboard held before.
    std::string CopyCsv(RealApp& app, bool video, const std::string& differingFrom = "") {
        app.ChoosePopupRow(app.ActionButton(ExportButton, video).Centre(), ExportCardHeight, MeasuresCsvRow);
        std::string csv;
        // Copying takes effect some time after the click, so the clipboard is polled. A table left
        // by an earlier copy would end the wait at once unless it is passed as `differingFrom`.
        app.WaitUntil("the table", [&] {
            csv = Display.Clipboard().toStdString();
            return !csv.empty() && csv != differingFrom;
        });
        // The popup closes as the table is copied, and takes the clicks on what it still covers until the screen
        // shows it gone, as a user would see it.
        app.WaitForDetail(video);
        return csv;
    }

    static void SwitchPositionOn(RealApp& app) {
        constexpr float FirstMeasureFromTop = 222;
        // Heights count up from the bottom edge, so a distance from the top is subtracted: in a
        // window 1000 high, the row is clicked at 778.
        app.ClickThenChoose(app.ActionButton(MeasurementsButton, false).Centre(),
                            {200, app.Metrics().Height - FirstMeasureFromTop});
        app.Click({app.Metrics().Width - 20, app.Metrics().Height / 2});
        // The buttons that the panel hides are clicked next, once the screen shows them again.
        app.WaitForDetail(false);
    }

    /// Plays to the end, seeks to the middle and cuts away what comes before it.
    static void PlayAndCut(RealApp& app) {
        using Controls = DetailLayout::TransportControls;
        // Taken once, before playback, because both waits below sample points of this same
        // rectangle.
        const ui::Rect slider = app.TransportControl(&Controls::Slider);
        app.Click(app.TransportControl(&Controls::Play).Centre());
        app.WaitUntil("the end of the video", [&] { return app.Shows(slider.At({0.95f, 0.5f}), SliderFill); });
        app.SeekToMiddle();
        // After the seek the fill reaches about 0.5, so the point at 0.4 is covered. It becomes
        // bare only when the cut has made the shown frame the first.
        app.Click(app.TransportControl(&Controls::CutLeft).Centre());
        // The slider then spans the frames kept, from the one shown.
        app.WaitUntil("the cut", [&] { return !app.Shows(slider.At({0.4f, 0.5f}), SliderFill); });
    }
};

TEST_F(ProgramTest, APhotoAndAVideoAreMeasuredExportedAndFoundAgainAfterARestart) {
    const fs::path photo = WriteHeadShotJpeg(User.Dir() / "a portrait ü.jpg", 900, 1200);
    // Eleven frames, numbered 0 to 10, have frame 5 as their middle, which the checks after the
    // cut rely on.
    const fs::path video = WriteSwayingVideo(User.Dir() / "clip.mp4", 480, 360, 11);
    std::string photoCsv;
    std::string videoCsv;
    {
        RealApp app(Display, User, {photo.c_str()});
        app.WaitForWindow();
        app.WaitForDetail(false);
        SwitchPositionOn(app);
        photoCsv = CopyCsv(app, false);
        // An assertion, not an expectation, because the lines below index into the second line of
        // this text.
        ASSERT_THAT(photoCsv,
                    StartsWith("frame,time,tilt,px2mm,pd,fai,eye.left,eye.right,eye.diff,eye.ratio\n0,0.00,"));
        // Counting from 0 along the header, column 5 is `fai` and column 6 is `eye.left`.
        const QStringList values = QString::fromStdString(photoCsv).split('\n')[1].split(',');
        EXPECT_LT(values[5].toDouble(), 4) << "a healthy face's asymmetry index, in millimetres";
        EXPECT_NEAR(values[6].toDouble(), 180, 100) << "an open eye's area, in square millimetres";

        app.Press("ctrl+c");
        // Until the picture replaces the table, no image can be decoded and the width is 0, so the
        // wait goes on.
        app.WaitUntil("the picture", [&] { return QImage::fromData(Display.Clipboard("image/png")).width() == 1024; });

        app.Open(video);
        app.WaitForDetail(true);
        PlayAndCut(app);
        videoCsv = CopyCsv(app, true);
        // Rows keep the frame numbers of the uncut video: the first one kept is 5, and 5/30 of a
        // second rounds to 0.17.
        EXPECT_THAT(videoCsv, HasSubstr("eye.ratio\n5,0.17,"));

        app.ChoosePopupRow(app.ActionButton(ExportButton, true).Centre(), ExportCardHeight, VideoRow);
        app.WaitUntil("the export", [&] { return User.OpenedUrls().ends_with("/Videos\n"); });
        // Takes whichever entry comes first, so the folder must hold the export alone.
        const auto exported = platform::VideoReader::Open(*fs::directory_iterator(User.Dir() / "Videos"));
        ASSERT_TRUE(exported);
        // Frames 5 to 10 remain after the cut.
        EXPECT_EQ(exported->FrameCount(), 6);
        EXPECT_EQ(app.Quit(), 0);
    }

    // Started without a file, the program shows the catalog, where the video, imported last, is
    // cell 0 and the photo cell 1.
    RealApp app(Display, User);
    app.WaitForWindow();
    app.WaitForCatalog();
    app.OpenCell(0, true);
    // Equality with the table copied after the cut shows that the cut was stored as well as the
    // measurements.
    EXPECT_EQ(CopyCsv(app, true), videoCsv);
    app.Click(DetailLayout::BackButton(app.Metrics(), true).RectIn({1080, app.Metrics().Height}).Centre());
    app.WaitForCatalog();
    app.OpenCell(1, false);
    // The clipboard still holds the video's table from the copy above, so the wait must not accept
    // that one.
    EXPECT_EQ(CopyCsv(app, false, videoCsv), photoCsv);
    EXPECT_EQ(app.Quit(), 0);
    EXPECT_THAT(ReadText(User.DataDir() / "quorvane.previous.log"),
                testing::AllOf(HasSubstr("backend=CPU"), testing::Not(testing::ContainsRegex("warning|error"))));
}

TEST_F(ProgramTest, PhoneModeImportsThroughTheAndroidBridgeAndEscapeIsBack) {
    RealApp app(Display, User, {"--phone", WriteSwayingVideo(User.Dir() / "clip.mov", 360, 480, 3).c_str()});
    app.WaitForWindow();
    EXPECT_FALSE(app.Metrics().Landscape());
    app.WaitForDetail(true);
    app.Press("Escape");
    app.WaitForCatalog();
    EXPECT_EQ(User.ShownEntries().size(), 1);
    EXPECT_THAT(ReadText(User.DataDir() / "quorvane.log"), HasSubstr("[NativeVideoDecoderAndroid] decode benchmark"));
}

TEST_F(ProgramTest, QuitsCleanlyInTheMiddleOfAnImport) {
    // A thousand frames keep the import busy long enough for the program to be quit partway
    // through.
    RealApp app(Display, User, {WriteSwayingVideo(User.Dir() / "clip.mp4", 160, 120, 1000).c_str()});
    app.WaitForWindow();
    // `fs::is_empty` throws for a missing path, so the catalog folder must exist by the time the
    // window is up.
    app.WaitUntil("the import", [&] { return !fs::is_empty(User.DataDir() / "catalog"); });
    EXPECT_EQ(app.Quit(), 0);
    // An interrupted import must leave no entry for the user, even though it had begun writing to
    // the catalog.
    EXPECT_THAT(User.ShownEntries(), testing::IsEmpty());
}

// A plain TEST without the fixture, so no virtual display is started; the last case relies on that
// to reach the failure to open one.
TEST(CommandLine, AnswersWithoutADisplay) {
    const Home user;
    const struct {
        QStringList Arguments;
        int ExitCode;
        const char* Output;
        const char* Errors;
    } cases[] = {{{"--help"}, 0, "Usage: quorvane [--phone] [FILE]", ""},
                 {{"--version"}, 0, "quorvane 1.", ""},
                 {{"--fone"}, 2, "", "quorvane: unrecognized option '--fone'\nTry 'quorvane --help'"},
                 {{"a.jpg", "b.jpg"}, 2, "", "quorvane: extra operand 'b.jpg'"},
                 {{}, 1, "", "quorvane: cannot open a display."}};
    for (const auto& [arguments, exitCode, output, errors] : cases) {
        QProcess program;
        program.setProcessEnvironment(user.Environment());
        program.start(RealApp::Program(), arguments);
        // False if the program never started or still runs after Qt's default of 30 seconds, so a
        // hang fails here before the exit code is read.
        ASSERT_TRUE(program.waitForFinished());
        EXPECT_EQ(program.exitCode(), exitCode) << output << errors;
        EXPECT_THAT(program.readAllStandardOutput().toStdString(), StartsWith(output));
        EXPECT_THAT(program.readAllStandardError().toStdString(), HasSubstr(errors));
    }
}

} // namespace
} // namespace quorvane::test
