// What the catalog stores, and that it comes back after a restart.
#include "core/image/LandmarkLayout.h"
#include "host/catalog/FrameStore.h"
#include "host/catalog/Timestamp.h"
#include "host/image/FaceImageBridge.h"
#include "host/video/VideoDecoderFactory.h"
#include "tests/host/catalog/CatalogFixture.h"

#include <fmt/format.h>

#include <atomic>

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
namespace Files = platform::Files;
using namespace testing;

// Adds entries written straight to disk, without the catalog's own saving code. A catalog that is
// already open does not look for them, so a test writes them before its first call to the catalog
// or follows them with Reopen().
class FaceCatalogTest : public CatalogFixture {
protected:
    // `moreKeys` is pasted in right after the timestamp, so unless it is empty it has to begin
    // with a comma, as in `,"id":".."`. The record names no id of its own, and the entry is listed
    // under its folder's name. An empty thumbnail is enough to be listed, because the image is not
    // decoded at the start.
    void PutEntry(const std::string& folder, std::string_view timestamp, std::string_view moreKeys = "") const {
        PutFile(_dir / folder / "meta.json", fmt::format(R"({{"timestamp":"{}"{}}})", timestamp, moreKeys));
        PutFile(_dir / folder / "thumbnail.png", "");
    }

    // Seven decimals, thus steps of 100 nanoseconds, which the ordering test needs to tell two
    // entries apart by the last digit.
    static constexpr std::string_view SomeTime = "2024-02-29T23:59:58.1234567Z";
};

TEST_F(FaceCatalogTest, APhotoIsStoredInItsFormatAndComesBack) {
    const std::string id = SavePhoto();
    EXPECT_THAT(id, MatchesRegex("[0-9a-f]{32}"));
    // ElementsAre names the complete folder in order of path, so a stray temporary file would fail
    // here too. Points are stored as parallel arrays of coordinates: the pair {1, 2}, {-1, -1}
    // becomes "latXs" 1, -1 and "latYs" 2, -1.
    EXPECT_THAT(
        ContentsOf(_dir / id),
        ElementsAre(Pair("analysis.json",
                         R"({"pix2mm":0.24,"headPose":[-70.0,4.5,0.1],"isLateral":true,)"
                         R"("latXs":[1.0,-1.0],"latYs":[2.0,-1.0],"sagXs":[5.0,6.0],"sagYs":[7.0,8.0]})"),
                    Key("crop.png"), Pair("landmarks.json", R"({"xs":[1.5,3.0],"ys":[2.0,4.0]})"),
                    Pair("meta.json", MatchesRegex(R"(\{"id":")" + id +
                                                   R"(","timestamp":"[-0-9T:.]{27}Z",)"
                                                   R"("source":"camera","kind":"image","fps":0.0,"frameCount":1,)"
                                                   R"("cutStart":0,"cutEnd":0,"forcedPose":""\})")),
                    Pair("original.json", R"({"rotAngle":90,"flipHorizontal":true})"), Key("original.png"),
                    Key("thumbnail.png")));

    // Reopening drops what the catalog held in memory, so everything below is read back from the
    // files.
    const auto clip = Reopen().LoadClip(id);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->IsVideo() || clip->IsCut());
    EXPECT_THAT(clip->Frames()[0].Wflw98, ElementsAre(Vec2(1.5f, 2), Vec2(3, 4)));
    EXPECT_EQ(clip->Frames()[0].Analysis, Analysis());
    EXPECT_EQ(CornersOf(clip->Source().GetAlignedCrop(0)), "RGBS");
    EXPECT_EQ(CornersOf(clip->Entry()->Thumbnail()), "RGBS");
    // The crop is just 16 pixels wide, so the thumbnail has been scaled up to its fixed width.
    EXPECT_EQ(clip->Entry()->Thumbnail().Width(), 256);
}

TEST_F(FaceCatalogTest, TheOriginalTurnsWhileItsAngleStays) {
    const std::string id = SavePhoto();
    const OriginalPhoto stored = Catalog().LoadOriginal(id).value();
    EXPECT_TRUE(SameImage(FaceImageBridge::FromTexture(stored.Image), SyntheticFace::Photo(6, 4)));

    // The quarter turn is clockwise: the 6x4 photo becomes 4x6, and its top left pixel moves to x
    // = 3, the last column of the top row. The stored angle remains 90, so it does not count such
    // turns.
    TurnOriginal(id);
    const OriginalPhoto turned = Catalog().LoadOriginal(id).value();
    EXPECT_EQ(PixelFromTop(turned.Image, 3, 0), PixelFromTop(stored.Image, 0, 0));
    EXPECT_THAT(turned, FieldsAre(Property(&platform::Texture::Width, 4), 90, true));

    // An entry without its original is a normal state. Asking for the photo gives nothing and logs
    // nothing, while turning it throws an error that says the file is missing.
    fs::remove(_dir / id / "original.png");
    EXPECT_FALSE(Catalog().HasOriginal(id) || Catalog().LoadOriginal(id));
    EXPECT_THAT([&] { TurnOriginal(id); },
                Throws<platform::FileError>(Property(&platform::FileError::IsMissing, true)));
    EXPECT_THAT(NewWarnings(), IsEmpty());
}

// Plain JSON has no notation for NaN, so this pins that the catalog's own form of it is read back.
// The finite values are the awkward ones: large magnitudes, the smallest positive float (1e-45f)
// and a third, which comes back exact only if enough digits are written.
TEST_F(FaceCatalogTest, NumbersThatAreNotFiniteSurvive) {
    // Infinite landmarks, which no analysis gives, make an entry damaged.
    const std::string id = SavePhoto({{-1e6f, 1e6f}, {1.0e5f, 1e-45f}},
                                     FaceAnalysisMeta{.Pix2mm = std::nanf(""), .HeadPose = {std::nanf(""), 1 / 3.0f}});
    const PhotoDetail detail = Reopen().LoadDetail(id);
    EXPECT_THAT(detail.Landmarks, ElementsAre(Vec2(-1e6f, 1e6f), Vec2(1.0e5f, 1e-45f)));
    // NaN is unequal even to itself, so comparing the whole analysis with == could not succeed
    // here.
    EXPECT_THAT(detail.Analysis.value().Pix2mm, IsNan());
    EXPECT_THAT(detail.Analysis.value().HeadPose, ElementsAre(IsNan(), 1 / 3.0f));
}

TEST_F(FaceCatalogTest, OptionalPartsOfAnAnalysisMayBeAbsent) {
    // Saving without an analysis still writes a file, which reads back as a default analysis. No
    // analysis at all is reported once the file is gone, as the last check of this test shows.
    const std::string id = SavePhoto({}, std::nullopt);
    EXPECT_THAT(Catalog().LoadDetail(id), FieldsAre(IsTrue(), IsEmpty(), FaceAnalysisMeta()));

    // A null pose counts as absent, and an unknown key is skipped. The two "sag" arrays differ in
    // length, two against one, so their points cannot be paired and both are dropped, leaving the
    // scale alone.
    PutFile(_dir / id / "analysis.json", R"({"pix2mm":2,"headPose":null,"sagXs":[1,2],"sagYs":[1],"later":{}})");
    EXPECT_EQ(Catalog().LoadDetail(id).Analysis, FaceAnalysisMeta{.Pix2mm = 2});

    fs::remove(_dir / id / "analysis.json");
    EXPECT_THAT(Catalog().LoadDetail(id), FieldsAre(IsTrue(), IsEmpty(), std::nullopt));
}

TEST_F(FaceCatalogTest, StartUpListsNewestFirstAndClearsOnlyItsOwnLeftovers) {
    PutEntry("middle", SomeTime);
    // A 64-bit count of nanoseconds since 1970 ends in the year 2262, so this date must not wrap
    // round and sort as an old one.
    PutEntry("far", "9999-12-31T23:59:59.9999999Z");
    PutEntry("new", "2024-02-29T23:59:58.1234568Z");
    // With its offset taken off this is 23:00 on 29 February, an hour before "middle", although
    // its text reads as the later date. Sorting by text would put it in the wrong place.
    PutEntry("old", "2024-03-01T01:00:00.0000000+02:00");
    // Neither this folder nor the next is listed, for an entry needs both its record and its
    // thumbnail. They stay where they are because their names are not ones the app gives out.
    PutFile(_dir / "no thumbnail" / "meta.json", "torn");
    PutFile(_dir / "no meta" / "thumbnail.png", "");
    PutFile(_dir / "notes.txt", "");
    // Names that only look like the app's own.
    const std::string random = Files::RandomName();
    // Each name misses the app's pattern in one respect, such as a missing random part, a second
    // extension, an extra letter or capital hex digits. Clearing by prefix or by extension alone
    // would delete them.
    for (const std::string& name : {std::string("staged_1.mp4"), "staged_" + random + ".tar.gz",
                                    "staged_" + random + "x", std::string(".quorvane-backup.tmp"),
                                    ".quorvane-" + random + ".tmp.txt", ".quorvane-" + std::string(32, 'A') + ".tmp"}) {
        PutFile(_dir / name, "the user's");
        // The same names are tried inside an entry, where leftover temporary files are cleared as
        // well.
        PutFile(_dir / "old" / name, "the user's");
    }
    // Folders that an import cut short in an earlier version left without "meta.json": one that holds the photo is
    // kept for the user to rescue, as is one that holds anything else.
    PutFile(_dir / random / "original.png", "");
    PutFile(_dir / random / "thumbnail.png", "");
    PutFile(_dir / Files::RandomName() / "notes.txt", "");
    // Taken before the leftovers are added: what exists by now must survive the start, and what is
    // added from here on must go.
    const FolderContents kept = ContentsOf(_dir);
    const std::string unfinished = Files::RandomName();
    for (const fs::path& leftover :
         {_dir / ("staged_" + random + ".mp4"), _dir / ("staged_" + Files::RandomName()), _dir / Files::TemporaryName(),
          _dir / "old" / Files::TemporaryName(), _dir / unfinished / "thumbnail.png", _dir / unfinished / "crop.png",
          _dir / unfinished / Files::TemporaryName()})
        PutFile(leftover, "");
    // An entry that was being deleted or written, with all that makes an entry.
    PutEntry(Files::TemporaryName(), SomeTime);

    // The first call to the catalog in this test, and so the one that opens it and does the
    // clearing.
    EXPECT_THAT(Ids(), ElementsAre("far", "new", "middle", "old"));
    EXPECT_EQ(Timestamp::Format(Catalog().Entries()[2]->Timestamp), SomeTime);
    // The seconds are those of 23:59:58 on 29 February 2024, and the remaining digits are the
    // fraction .1234567 with nothing rounded away.
    EXPECT_EQ(Catalog().Entries()[2]->Timestamp.time_since_epoch(), std::chrono::nanoseconds(1709251198'123456700));
    EXPECT_EQ(ContentsOf(_dir), kept);
    // ContentsOf lists files and not folders, so a folder that was emptied but left behind has to
    // be looked for by itself.
    EXPECT_FALSE(fs::exists(_dir / unfinished));
    EXPECT_THAT(NewWarnings(), IsEmpty());

    // A new entry goes to the front without being sorted in by time, ahead even of the one dated
    // 9999.
    const std::string added = SavePhoto();
    EXPECT_EQ(Ids().front(), added);
}

TEST_F(FaceCatalogTest, StartUpRepairsKindCountAndKeptRange) {
    // An image is always one frame with the range 0..0, whatever its record says. A video's range
    // counts if it starts at 0 or later, ends after its start and ends by the last frame. With ten
    // frames the last is 9, so an end of 10 resets the range to 0..9 and is not clamped.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {R"("kind":"","frameCount":-3,"forcedPose":null)", "image 1 0..0"},
        {R"("kind":"image","frameCount":1,"cutStart":2,"cutEnd":7)", "image 1 0..0"},
        {R"("kind":"video","frameCount":10,"cutStart":2,"cutEnd":7)", "video 10 2..7"},
        {R"("kind":"video","frameCount":10,"cutStart":3,"cutEnd":3)", "video 10 0..9"},
        {R"("kind":"video","frameCount":10,"cutStart":-1,"cutEnd":3)", "video 10 0..9"},
        {R"("kind":"video","frameCount":10,"cutStart":2,"cutEnd":10)", "video 10 0..9"},
    };
    for (const auto& [keys, expected] : cases) {
        // Each case overwrites the same folder, so the list holds one entry, and the reopening is
        // what makes the catalog read the new record.
        PutEntry("entry", SomeTime, "," + std::string(keys));
        const CatalogEntry& entry = *Reopen().Entries().at(0);
        EXPECT_EQ(fmt::format("{} {} {}..{}", entry.Kind, entry.FrameCount, entry.CutStart, entry.CutEnd), expected);
    }
}

TEST_F(FaceCatalogTest, NoIdReachesBeyondItsOwnFolder) {
    const std::string photo = SavePhoto();
    // The record claims the parent folder as its id. The folder's name has to win, or a later
    // deletion would act on the parent.
    PutEntry("liar", SomeTime, R"(,"id":"..")");
    // This is the file that LoadMeasures("..") would find if the id were simply appended to the
    // catalog's path.
    PutFile(_dir.parent_path() / "measures.json", "not the catalog's");
    Reopen();
    EXPECT_THAT(Ids(), ElementsAre(photo, "liar"));

    const FolderContents before = ContentsOf(_platform.Dir());
    // Two of these lead to the real photo by another spelling, so an id has to be checked as text
    // and not by where it points. The last has its length given, since the four characters contain
    // a null at which a C string would end, leaving "..".
    for (const std::string& id : {std::string(), std::string("."), std::string(".."), photo + "/", "liar/../" + photo,
                                  (_dir / photo).string(), std::string("..\0x", 4)}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(Catalog().Delete(id), std::invalid_argument);
        EXPECT_THROW(Catalog().SaveLandmarks(id, {}), std::invalid_argument);
        EXPECT_THROW(Catalog().SaveAnalysis(id, {}), std::invalid_argument);
        EXPECT_THROW(Catalog().SaveMeasures(id, {}), std::invalid_argument);
        EXPECT_THROW(Catalog().SaveReanalysis(id, Quadrants(2, 2), {}, {}), std::invalid_argument);
        // These three do not throw for such an id. That they changed nothing shows in the
        // comparison of the folder contents after the loop.
        Catalog().SaveCrop(id, Quadrants(2, 2));
        Catalog().UpdateCutRange(id, 0, 1);
        Catalog().UpdateForcedPose(id, "frontal");
        EXPECT_THROW(TurnOriginal(id), std::invalid_argument);
        EXPECT_FALSE(Catalog().LoadClip(id) || Catalog().LoadDetail(id).Crop || Catalog().LoadOriginal(id) ||
                     Catalog().LoadMeasures(id));
    }
    EXPECT_TRUE(ContentsOf(_platform.Dir()) == before);
}

TEST_F(FaceCatalogTest, DeleteRemovesOneEntryOrNothing) {
    const std::string kept = SavePhoto();
    const std::string id = SavePhoto();
    {
        // The disk fails from the very first operation on, and the entry must then stay in the
        // list, since its files are still there.
        const FailingDisk disk(1, FailingDisk::Kind::Crash);
        EXPECT_THROW(Catalog().Delete(id), platform::FileError);
    }
    EXPECT_THAT(Ids(), ElementsAre(id, kept));

    // A folder that the list does not know can be deleted too.
    PutFile(_dir / "unlisted" / "crop.png", "");
    Catalog().Delete("unlisted");
    // The id handed over is a field of the very entry that is being deleted, so Delete has to
    // complete although that entry leaves the list.
    Catalog().Delete(Catalog().Entries().front()->Id);
    // A crop that arrives after its entry was deleted must not bring the folder back. The folder
    // listing below would show it.
    Catalog().SaveCrop(id, Quadrants(2, 2));
    EXPECT_THAT(Ids(), ElementsAre(kept));
    EXPECT_THAT(Files::List(_dir), ElementsAre(Field(&Files::FolderItem::Name, kept)));
    EXPECT_THAT(NewWarnings(), IsEmpty());
}

TEST_F(FaceCatalogTest, AThumbnailIsLoadedOnceAndFollowsTheCrop) {
    const std::string id = SavePhoto();
    // Reopened so that the thumbnail is not in memory yet. The pointer is kept to the end, to see
    // later changes through an entry that was handed out before them.
    const FaceCatalog::EntryPtr entry = Reopen().Entries().front();
    {
        // One failed load reaches its caller as an exception but is not remembered: the loads
        // below succeed on the same entry.
        const FailingDisk disk(1, FailingDisk::Kind::Hiccup);
        EXPECT_THROW(_platform.Await(entry->LoadThumbnailAsync()), platform::FileError);
    }

    // Atomic because the load may open the file on another thread.
    std::atomic<int> opened = 0;
    Files::InjectFaults([&](std::string_view operation, const fs::path&) {
        opened += operation == "open";
        return 0;
    });
    // Not awaited yet, so the second request comes while the first may still be running. Both must
    // end in the same texture with the file opened once.
    auto first = entry->LoadThumbnailAsync();
    const platform::Texture thumbnail = _platform.Await(entry->LoadThumbnailAsync());
    EXPECT_EQ(_platform.Await(std::move(first)), thumbnail);
    EXPECT_TRUE(entry->LoadThumbnailAsync().IsDone());
    Files::InjectFaults(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(CornersOf(thumbnail), "RGBS");

    // Corners are named row by row, so a clockwise turn of RG over BS gives BR over SG. The entry
    // held since before the change must show it at once, and a reopened catalog must read it from
    // disk.
    Catalog().SaveReanalysis(id, FaceImageBridge::RotateCw90(Quadrants(16, 16)), std::vector{Vec2(9, 9)}, std::nullopt);
    EXPECT_EQ(CornersOf(entry->Thumbnail()), "BRSG");
    EXPECT_EQ(CornersOf(Reopen().Entries().front()->Thumbnail()), "BRSG");
    EXPECT_THAT(Catalog().LoadDetail(id),
                FieldsAre(ResultOf(CornersOf, "BRSG"), ElementsAre(Vec2(9, 9)), FaceAnalysisMeta()));
}

TEST_F(FaceCatalogTest, MeasureSelectionsAreWrittenInBothFormsAndReadInEither) {
    const std::string id = SavePhoto();
    EXPECT_EQ(Catalog().LoadMeasures(id), std::nullopt);

    // "A" has items and "B" has none, which is written as two empty arrays and not left out.
    const std::vector<MeasureState> states{{"A", true, {"x", "y"}, {false, true}}, {"B", false}};
    Catalog().SaveMeasures(id, states);
    EXPECT_EQ(Stored(id, "measures.json"),
              R"({"labels":["A","B"],"enabled":[true,false],"entries":[)"
              R"({"label":"A","enabled":true,"itemNames":["x","y"],"itemEnabled":[false,true]},)"
              R"({"label":"B","enabled":false,"itemNames":[],"itemEnabled":[]}]})");
    EXPECT_EQ(Catalog().LoadMeasures(id), states);

    // The items are missing, the list of entries is empty, or two names meet one state. In the
    // last case the items are dropped, but the measure itself keeps its state.
    for (const char* withoutItems :
         {R"({"labels":["A"],"enabled":[true]})", R"({"labels":["A"],"enabled":[true],"entries":[]})",
          R"({"entries":[{"label":"A","enabled":true,"itemNames":["x","y"],"itemEnabled":[true]}]})"}) {
        PutFile(_dir / id / "measures.json", withoutItems);
        EXPECT_THAT(Catalog().LoadMeasures(id), Optional(ElementsAre(MeasureState{"A", true}))) << withoutItems;
    }
    // Saving an empty selection reads back just like never having saved one.
    Catalog().SaveMeasures(id, {});
    EXPECT_EQ(Catalog().LoadMeasures(id), std::nullopt);
    EXPECT_THAT(NewWarnings(), IsEmpty());
}

TEST_F(FaceCatalogTest, AVideoComesBackInCropPixels) {
    std::vector<VideoFrameData> frames = Frames(10);
    // With both pupils on one point their distance is zero, and no scale from frame to crop can be
    // derived from it.
    frames[4].RawLandmarks[LandmarkLayout::LeftPupil] = frames[4].RawLandmarks[LandmarkLayout::RightPupil];
    const std::string id = SaveVideo(frames);
    EXPECT_THAT(ContentsOf(_dir),
                ElementsAre(Key(id + "/frames.bin"),
                            Pair(id + "/meta.json", HasSubstr(R"("kind":"video","fps":29.97,)"
                                                              R"("frameCount":10,"cutStart":0,"cutEnd":0)")),
                            Key(id + "/source.MOV"), Key(id + "/thumbnail.png")));
    // The record says 0 to 0, which is no valid range for a video, so the list shows the whole
    // clip, with 9 as its last frame.
    EXPECT_EQ(Catalog().Entries().front()->CutEnd, 9);
    EXPECT_FALSE(Catalog().LoadDetail(id).Crop);

    const auto clip = Reopen().LoadClip(id);
    ASSERT_TRUE(clip);
    EXPECT_TRUE(clip->IsVideo() && !clip->IsCut());
    EXPECT_EQ(clip->Fps(), 29.97f);
    EXPECT_EQ(clip->Source().Count(), 10);
    // The crop is ten times as large as the frame's coordinates, so the landmarks are multiplied
    // by ten and the scale is divided by it: 2.5 becomes 0.25.
    EXPECT_EQ(clip->Frames()[7].Wflw98[LandmarkLayout::LeftPupil], Vec2(640, 480));
    EXPECT_EQ(clip->Frames()[7].Analysis, (FaceAnalysisMeta{.Pix2mm = 0.25f, .HeadPose = {-3, 2, 1}}));
    // Analysed frame 7 was taken from video frame 14, whose grey level is 10 * 14 = 140. The
    // tolerance allows for what video compression changes.
    EXPECT_NEAR(PixelFromTop(clip->Source().GetAlignedCrop(7), 512, 512).G, 140, 4);

    // A frame whose pupils coincide keeps its scale and has no crop.
    EXPECT_EQ(clip->Frames()[4].Analysis.value().Pix2mm, 2.5f);
    for (const int index : {4, -1, 10})
        EXPECT_FALSE(clip->Source().GetAlignedCrop(index)) << index;
}

/// Counts the frames read through it.
class CountingDecoder final : public IVideoDecoder {
public:
    explicit CountingDecoder(std::unique_ptr<IVideoDecoder> decoder) : _decoder(std::move(decoder)) {}
    int FrameCount() const override { return _decoder->FrameCount(); }
    float Fps() const override { return _decoder->Fps(); }
    int Width() const override { return _decoder->Width(); }
    int Height() const override { return _decoder->Height(); }
    // The count goes up before the call is passed on, so a read that yields no frame counts as
    // well.
    platform::Texture TryReadNext() override { return ++Reads, _decoder->TryReadNext(); }
    platform::Texture TryReadFrame(int index) override { return ++Reads, _decoder->TryReadFrame(index); }
    // Static because the test gives its decoder away to the clip and could not ask the object
    // afterwards.
    static inline int Reads = 0;

private:
    std::unique_ptr<IVideoDecoder> _decoder;
};

TEST_F(FaceCatalogTest, AVideoOpenedBeforeItIsMovedIntoItsEntryReadsOnAfterwards) {
    const fs::path staged = _platform.Await(Catalog().StageVideo(Video()));
    // Opened under the staged path, which no longer exists once SaveVideo has moved the file into
    // the entry.
    auto decoder = std::make_unique<CountingDecoder>(VideoDecoderFactory::Open(staged));
    const auto entry =
        _platform.Await(Catalog().SaveVideo(staged, Frames(10), 29.97f, Quadrants(16, 16), "import", true));
    ASSERT_FALSE(fs::exists(staged));

    const auto clip = Catalog().LoadClip(entry->Id, std::move(decoder));
    ASSERT_TRUE(clip);
    EXPECT_NEAR(PixelFromTop(clip->Source().GetAlignedCrop(7), 512, 512).G, 140, 4);
    // The right pixel alone could also come from a decoder newly opened on the entry. The count
    // proves that the one handed over was used.
    EXPECT_GT(CountingDecoder::Reads, 0);
}

TEST_F(FaceCatalogTest, AVideoMovedIntoAnEntryIsOnDiskBeforeTheEntryIsComplete) {
    const fs::path video = _platform.Dir() / "staged_video.MOV";
    // SaveVideo moves the file it is given, so it gets a copy.
    Files::Copy(Video(), video);
    std::vector<std::string> steps;
    Files::InjectFaults([&](std::string_view operation, const fs::path& path) {
        if (operation == "flush" || operation == "replace")
            steps.push_back(fmt::format("{} {}", operation, path.filename().string()));
        return 0;
    });
    _platform.Await(Catalog().SaveVideo(video, Frames(10), 29.97f, Quadrants(16, 16), "import", true));
    Files::InjectFaults(nullptr);
    // Replacing "meta.json" is the step that makes the entry complete. Were the video flushed
    // after it, a power cut could leave a listed entry with a torn video.
    const auto published = std::ranges::find(steps, "replace meta.json");
    EXPECT_NE(published, steps.end());
    // If the flush never happened, find returns the end, which is not before `published`, so this
    // fails as well.
    EXPECT_LT(std::ranges::find(steps, "flush staged_video.MOV"), published);
    EXPECT_FALSE(fs::exists(video));
}

TEST_F(FaceCatalogTest, TheKeptRangeAndTheForcedPoseAreStored) {
    const std::string id = SaveVideo();
    // An end outside the clip is clamped, so 4..50 becomes 4..9, while an empty or reversed range
    // means the whole clip. The last pair has to stay last: its 2..7, both ends included, makes
    // the six frames counted after the loop.
    const std::pair<Vec2i, Vec2i> storedAndOpened[] = {
        {{-3, 7}, {0, 7}}, {{4, 50}, {4, 9}}, {{5, 5}, {0, 9}}, {{6, 2}, {0, 9}}, {{2, 7}, {2, 7}}};
    for (const auto& [stored, opened] : storedAndOpened) {
        Catalog().UpdateCutRange(id, stored.X, stored.Y);
        const auto clip = Catalog().LoadClip(id);
        EXPECT_EQ(Vec2i(clip->CutStart, clip->CutEnd), opened);
    }
    EXPECT_EQ(Reopen().LoadClip(id)->KeptCount(), 6);
    Catalog().UpdateForcedPose(id, "lateral");
    EXPECT_EQ(Reopen().Entries().front()->ForcedPose, "lateral");

    // An unknown entry is answered with a warning and not with an exception.
    Catalog().UpdateCutRange("gone", 1, 2);
    EXPECT_THAT(NewWarnings(), ElementsAre("[FaceCatalog] UpdateCutRange: unknown entry gone; cut not persisted"));
}

TEST_F(FaceCatalogTest, AKeptRangeSurvivesARecordThatMiscountsTheFrames) {
    const std::string id = SaveVideo(Frames(10));
    const std::string meta = Stored(id, "meta.json");
    const std::string stored = R"("frameCount":10,)";
    // If the key were not found, the replace in the loop would throw for a position outside the
    // string.
    ASSERT_NE(meta.find(stored), std::string::npos);
    // Each too few for a range that ends at the last of the ten frames, which the next start would reset.
    for (const int count : {-7, 0, 1, 9}) {
        SCOPED_TRACE(count);
        // Starts from the untouched record in every round, because storing the range rewrites the
        // file.
        std::string changed = meta;
        changed.replace(changed.find(stored), stored.size(), fmt::format(R"("frameCount":{},)", count));
        PutFile(_dir / id / "meta.json", changed);
        ASSERT_TRUE(Reopen().LoadClip(id));
        // With a count of 9 the last frame would be 8, and a range ending at 9 would be reset at
        // the next start. So the stored count must have been put right by the time this range is
        // read again.
        Catalog().UpdateCutRange(id, 2, 9);
        const auto clip = Reopen().LoadClip(id);
        ASSERT_TRUE(clip);
        EXPECT_EQ(Vec2i(clip->CutStart, clip->CutEnd), Vec2i(2, 9));
    }
}

TEST(FrameStore, LaysItsFieldsOutLittleEndianAndReadsEarlierVersions) {
    using namespace std::string_literals;
    const std::vector<Vec2> landmarks(LandmarkLayout::Count, {1, -2});
    // The second pose has two angles instead of three. The third is written as zero, which is why
    // a 0 is added to the expected frame before the comparison.
    std::vector<VideoFrameData> frames{{3, landmarks, {4, 0, 1}, 0.5f}, {258, landmarks, {7, 8}, 2}};
    const Files::Bytes bytes = FrameStore::Serialize(frames, 25);
    ASSERT_EQ(bytes.size(), 24u + 2 * 804);
    // The s suffix keeps the whole literal, which otherwise would end at its first null byte.
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 52),
              "QRNV\3\0\0\0\2\0\0\0\0\0\xC8\x41\x62\0\0\0\3\0\0\0"
              "\3\0\0\0\0\0\0\x3F\0\0\x80\x40\0\0\0\0\0\0\x80\x3F\0\0\x80\x3F\0\0\0\xC0"s);
    frames[1].HeadPose.push_back(0);
    EXPECT_THAT(FrameStore::Deserialize(bytes), FieldsAre(frames, 25, true));
    Files::Bytes versionTwo = bytes;
    // Byte 4 holds the version. Version two reads with the same layout and differs in the flag
    // that comes back with the frames.
    versionTwo[4] = 2;
    EXPECT_THAT(FrameStore::Deserialize(versionTwo), FieldsAre(frames, 25, false))
        << "its frames were shown with the landmarks on whole crop pixels";

    Files::Bytes versionOne = bytes;
    versionOne[4] = 1;
    // Version one has no source frame, so these four bytes are cut from the start of each frame.
    // The second frame goes first, as cutting the first would shift the offset of the other.
    for (const int sourceFrameOffset : {24 + 804, 24})
        versionOne.erase(versionOne.begin() + sourceFrameOffset, versionOne.begin() + sourceFrameOffset + 4);
    // A surplus byte at the end must not stop the reading.
    versionOne.push_back('?');
    // Without a stored source frame each frame gets its own position, 0 and 1 in place of 3 and
    // 258.
    frames[0].SourceFrame = 0;
    frames[1].SourceFrame = 1;
    EXPECT_EQ(FrameStore::Deserialize(versionOne).Frames, frames);

    // One landmark too few would shift everything that follows it in the file, so writing is
    // refused.
    frames[1].RawLandmarks.pop_back();
    EXPECT_THROW(std::ignore = FrameStore::Serialize(frames, 25), std::invalid_argument);
}

} // namespace
} // namespace quorvane::test
