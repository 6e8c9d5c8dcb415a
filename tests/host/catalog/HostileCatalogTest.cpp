// A catalog folder whose content was made to lead the app astray: links out of it, and pictures and tables that claim
// far more than they hold.
#include "host/catalog/CorruptFile.h"
#include "tests/host/catalog/CatalogFixture.h"
#include "tests/support/BlackPng.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cstring>
#include <system_error>

#include <functional>

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
namespace Files = platform::Files;
using namespace testing;

/// Of this process so far.
long PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes, so 2,048 comes back as 2. It is a high-water mark that
    // never falls, so tests that ran earlier in the same process count towards it.
    return usage.ru_maxrss / 1024;
}

/// Binds a folder over another for as long as it lives, as a user may bind a folder of theirs into the catalog.
class BindMount {
public:
    // A refused mount leaves its message in _refusal and _mounted at -1, so the destructor then
    // has nothing to undo. No exception is thrown, which lets a test skip itself where mounting is
    // not permitted.
    BindMount(const fs::path& folder, const fs::path& at) {
        fs::create_directories(at);
        if (::mount(folder.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) < 0)
            _refusal = std::error_code(errno, std::generic_category()).message();
        else
            _mounted = ::open(at.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    /// Wherever the folder that it is bound over has been moved since.
    ~BindMount() {
        // The path through /proc/self/fd leads to the mounted folder by its descriptor, not by the
        // name it was mounted at. MNT_DETACH is needed because that very descriptor keeps the
        // mount busy, and a plain unmount would fail.
        if (_mounted >= 0) {
            ::umount2(fmt::format("/proc/self/fd/{}", _mounted).c_str(), MNT_DETACH);
            ::close(_mounted);
        }
    }
    // A copy would unmount the folder and close the same descriptor a second time.
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    /// Why it could not be made, or nothing.
    [[nodiscard]] const std::string& Refusal() const { return _refusal; }

private:
    // Opened only after the mount succeeded, so it refers to the folder bound on top and not to
    // the one hidden beneath it.
    int _mounted = -1;
    std::string _refusal;
};

class HostileCatalog : public CatalogFixture {
protected:
    /// A folder outside the catalog with what an entry holds, a malformed "meta.json" and an ".undo" among it.
    HostileCatalog() {
        // A real entry is saved only to get believable files. They are copied to the decoy and the
        // entry is deleted again, so each test starts without it in the catalog.
        const std::string model = SavePhoto();
        Catalog().SaveMeasures(model, std::vector<MeasureState>{{"A", true, {}, {}}});
        for (const auto& [name, content] : ContentsOf(_dir / model))
            PutFile(_decoy / name, content);
        // These are baits: a start that followed a link here would find a torn entry to move
        // aside, or an undo to carry out, and either would change the decoy.
        PutFile(_decoy / "broken" / "meta.json", "{");
        PutFile(_decoy / "broken" / "thumbnail.png", "");
        PutFile(_decoy / "undo" / "crop.png", "the decoy's");
        PutFile(_decoy / "undo" / "landmarks.json.absent", "");
        Catalog().Delete(model);
        // Must come after the last PutFile above, since the tests compare the decoy with this
        // snapshot to prove that nothing was written, moved or deleted there.
        _decoyContents = ContentsOf(_decoy);
    }

    // Whatever already stands at the link's place goes first, because create_symlink fails on an
    // existing name. If that is itself a link, remove_all takes the link and leaves its target
    // alone.
    void Link(const fs::path& target, const fs::path& link) const {
        fs::create_directories(link.parent_path());
        fs::remove_all(link);
        fs::create_symlink(target, link);
    }

    /// Every operation of the screens on an entry, whatever each one answers.
    void UseEveryWay(const std::string& id) {
        // Each operation gets its own try block, so one that is refused does not keep the later
        // ones from running.
        const auto attempt = [](auto work) {
            try {
                work();
            } catch (const std::exception&) {
                // Only what reaches the disk counts here.
            }
        };
        attempt([&] { std::ignore = Catalog().LoadClip(id); });
        attempt([&] { std::ignore = Catalog().LoadOriginal(id); });
        attempt([&] { TurnOriginal(id); });
        attempt([&] { std::ignore = Catalog().LoadMeasures(id); });
        attempt([&] { Catalog().SaveMeasures(id, {}); });
        attempt([&] { Catalog().SaveLandmarks(id, {}); });
        attempt([&] { Catalog().SaveAnalysis(id, {}); });
        // Saving a re-analysis, a crop and a forced pose are all writes, so a link that is
        // followed in any of them shows up as a changed decoy.
        attempt([&] { Catalog().SaveReanalysis(id, Quadrants(4, 4), {}, {}); });
        attempt([&] { Catalog().SaveCrop(id, Quadrants(4, 4)); });
        attempt([&] { Catalog().UpdateCutRange(id, 0, 0); });
        attempt([&] { Catalog().UpdateForcedPose(id, "lateral"); });
    }

    const fs::path _decoy = _platform.Dir() / "decoy";
    FolderContents _decoyContents;
};

// Covers links found at start-up, then links that appear under a running catalog, and last the
// deletion of an entry full of links.
TEST_F(HostileCatalog, NoLinkLeadsOutsideTheCatalog) {
    const std::string kept = SavePhoto();
    const std::string relinked = SavePhoto();
    Link(_decoy, _dir / "linked entry");
    Link(_decoy / "broken", _dir / "linked broken entry");
    Link(_decoy / "meta.json", _dir / "staged_1.mp4");
    // Each of these folders is a complete copy of a good entry in which a single name is a link.
    // That one link is enough to keep the whole folder out of the list.
    for (const std::string file : {"meta.json", "thumbnail.png", "crop.png", ".undo"}) {
        const std::string id = "linked " + file;
        for (const auto& [name, content] : ContentsOf(_dir / kept))
            PutFile(_dir / id / name, content);
        // The decoy's folder is called "undo" without the dot, so this name needs its own target.
        Link(file == ".undo" ? _decoy / "undo" : _decoy / file, _dir / id / file);
    }
    const FolderContents catalog = ContentsOf(_dir);

    EXPECT_THAT(Reopen().Entries(), SizeIs(2));
    // Seven links were planted, each giving one warning: the linked entry, the linked broken
    // entry, the staged video and the four folders with one link inside. Only the two saved photos
    // remain as entries.
    EXPECT_THAT(NewWarnings(), AllOf(SizeIs(7), Each(HasSubstr("symbolic link"))));
    EXPECT_TRUE(ContentsOf(_dir) == catalog) << "the links are left as they are";

    // Links that appear while the app runs.
    for (const std::string file : {"crop.png", "landmarks.json", "analysis.json", "original.png", "original.json",
                                   "measures.json", "meta.json", "thumbnail.png"})
        Link(_decoy / file, _dir / relinked / file);
    // The two real entries are spoilt in different ways: one has only its undo folder linked, the
    // other has eight of its files linked.
    Link(_decoy / "undo", _dir / kept / ".undo");
    for (const std::string& id : {kept, relinked, std::string("linked entry"), std::string("linked .undo")})
        UseEveryWay(id);
    // A link must be refused as a link and not be mistaken for a corrupt file, which would send
    // the entry to the "damaged" folder.
    EXPECT_THAT(NewWarnings(), Not(Contains(HasSubstr("moving it aside"))));
    EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);

    // What the user deletes goes, and only that.
    Catalog().Delete(relinked);
    // The entry holds eight links by now. They have to go as links, with the files they point to
    // left in place.
    EXPECT_FALSE(fs::exists(_dir / relinked));
    EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);
    EXPECT_FALSE(fs::exists(_dir.parent_path() / "damaged"));
}

// The torn entry calls for a move to "damaged", but that name is a link. The first warning
// announces the move, the second tells why it was refused, and the entry stays where it was.
TEST_F(HostileCatalog, ALinkedDamagedFolderIsNotUsed) {
    Link(_decoy, _dir.parent_path() / "damaged");
    PutFile(_dir / "torn" / "meta.json", "{");
    PutFile(_dir / "torn" / "thumbnail.png", "");
    Reopen();
    EXPECT_THAT(NewWarnings(), ElementsAre(HasSubstr("moving it aside"), HasSubstr("symbolic link")));
    EXPECT_TRUE(fs::exists(_dir / "torn" / "meta.json"));
    EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);
}

TEST_F(HostileCatalog, ACatalogFolderThatIsALinkIsNeitherTidiedNorWritten) {
    // What the start-up would take for its own: left-overs, a torn entry and an undo of the app's making.
    const std::string entry = SavePhoto();
    const fs::path user = _platform.Dir() / "user's folder";
    for (const auto& [name, content] : ContentsOf(_dir / entry))
        PutFile(user / entry / name, content);
    PutFile(user / entry / ".undo" / "crop.png.absent", "");
    // The names come from the same functions that the app uses for its own files, so the names
    // alone could not save these files from being cleared at start-up.
    PutFile(user / entry / Files::TemporaryName(), "a note");
    PutFile(user / ("staged_" + Files::RandomName() + ".mp4"), "a holiday");
    PutFile(user / Files::TemporaryName(), "a letter");
    PutFile(user / "torn" / "meta.json", "{");
    PutFile(user / "torn" / "thumbnail.png", "");
    // Taken before the catalog folder is replaced by the link, as the state that everything below
    // must preserve.
    const FolderContents contents = ContentsOf(user);
    fs::remove_all(_dir);
    Link(user, _dir);

    EXPECT_THAT(Reopen().Entries(), IsEmpty());
    // A single warning, although the folder behind the link holds a torn entry as well: the
    // start-up stops at the catalog folder itself and judges nothing inside.
    EXPECT_THAT(NewWarnings(), ElementsAre(HasSubstr("is a symbolic link")));
    EXPECT_THROW(SavePhoto(), platform::FileError);
    EXPECT_THROW(_platform.Await(Catalog().StageVideo(Video())), platform::FileError);
    EXPECT_THROW(Catalog().Delete(entry), platform::FileError);
    // The id does exist behind the link, so an operation that followed the link would find real
    // files to change.
    UseEveryWay(entry);
    EXPECT_TRUE(ContentsOf(user) == contents);
    EXPECT_FALSE(fs::exists(_dir.parent_path() / "damaged"));
}

TEST_F(HostileCatalog, AnEntrySwappedForALinkAfterItsCheckLeadsNowhere) {
    const std::pair<const char*, std::function<void(const std::string&)>> changes[] = {
        {"delete", [](const std::string& id) { Catalog().Delete(id); }},
        {"re-analysis", [](const std::string& id) { Catalog().SaveReanalysis(id, Quadrants(4, 4), {}, {}); }},
        {"measures", [](const std::string& id) { Catalog().SaveMeasures(id, {}); }},
        {"landmarks", [](const std::string& id) { Catalog().SaveLandmarks(id, {}); }},
        {"original", [](const std::string& id) { TurnOriginal(id); }},
    };
    // Each change gets a fresh entry, and the swap is undone at the end of the round so that the
    // next one starts from a sound catalog.
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const std::string id = SavePhoto();
        // The entry's folder has been checked; before the change reaches the disk, it is a link to the decoy.
        Files::InjectFaults([&, swapped = false](std::string_view operation, const fs::path&) mutable {
            // Operations named "examine" pass untouched, so the check still sees the real folder.
            // The first other operation triggers the swap, and std::exchange sets the flag so that
            // it happens once only.
            if (operation != "examine" && !std::exchange(swapped, true)) {
                fs::rename(_dir / id, _platform.Dir() / "moved away");
                fs::create_directory_symlink(_decoy, _dir / id);
            }
            // Zero lets the operation go ahead, now with the link in place of the folder.
            return 0;
        });
        try {
            change(id);
        } catch (const platform::FileError& error) {
            // A change may also end without an exception. If one comes, it must be the error that
            // the system gives for refusing to follow a link, not some unrelated failure.
            EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels) << error.what();
        }
        // The hook would otherwise stay in force for the checks and the next round, and it refers
        // to the local id.
        Files::InjectFaults(nullptr);
        EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);
        // Removes only the link, and the real folder then gets its name back. Had the swap never
        // happened, one of these two lines would throw, so a round that tested nothing cannot
        // pass.
        fs::remove(_dir / id);
        fs::rename(_platform.Dir() / "moved away", _dir / id);
    }
}

TEST_F(HostileCatalog, MadeUpUndoMarkersDeleteNoOriginal) {
    const std::string photo = SavePhoto();
    const std::string video = SaveVideo();
    // Taken before the undo folders are made, so the comparison after the start also requires
    // their files to be gone.
    const FolderContents intact = ContentsOf(_dir);
    for (const std::string marker : {"original.png.absent", "original.json.absent", "meta.json.absent",
                                     "crop.png.absent", "thumbnail.png.absent", "landmarks.json.absent"})
        PutFile(_dir / photo / ".undo" / marker, "");
    // The same original now has both a marker and a replacement, so the test covers overwriting as
    // well as deleting.
    PutFile(_dir / photo / ".undo" / "original.png", "made up");
    for (const std::string marker :
         {"source.MOV.absent", "frames.bin.absent", "meta.json.absent", "thumbnail.png.absent"})
        PutFile(_dir / video / ".undo" / marker, "");

    EXPECT_THAT(Reopen().Entries(), SizeIs(2));
    // One warning for each made-up file: six markers and one picture for the photo, four markers
    // for the video, eleven in all.
    EXPECT_THAT(NewWarnings(), AllOf(SizeIs(11), Each(HasSubstr("is kept as it is"))));
    EXPECT_TRUE(ContentsOf(_dir) == intact);
    EXPECT_TRUE(Catalog().LoadClip(photo) && Catalog().LoadClip(video) && Catalog().LoadOriginal(photo));
}

TEST_F(HostileCatalog, NoDeleteReachesIntoAFolderMountedInTheCatalog) {
    const struct {
        const char* MountedAt;
        // With an empty MountedAt the entry's own folder is the mount point and the entry stays
        // listed. With a folder mounted further inside, the entry itself leaves the list.
        bool EntryStays;
    } cases[] = {{"", true}, {"album", false}, {".undo", false}};
    for (const auto& [at, entryStays] : cases) {
        SCOPED_TRACE(at);
        const std::string id = SavePhoto();
        // Declared inside the loop, so the folder is unmounted at the end of each round, before
        // the next entry is saved.
        const BindMount mount(_decoy, _dir / id / at);
        if (!mount.Refusal().empty())
            GTEST_SKIP() << "This process may not mount a folder: " << mount.Refusal();
        Reopen();
        try {
            Catalog().Delete(id);
        } catch (const platform::FileError& error) {
            // Linux gives this error for a rename across a mount point even when both sides lie on
            // the same file system, as they may with a bind mount.
            EXPECT_EQ(error.code(), std::errc::cross_device_link);
        }
        EXPECT_EQ(std::ranges::count(Ids(), id), entryStays ? 1 : 0);
        EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);
        // A second start would clear what the deletion left behind, and that must not reach into
        // the mounted folder either.
        Reopen();
        EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);
    }
}

TEST_F(HostileCatalog, NoStartReachesIntoAFolderMountedAtANameThatItClears) {
    const std::string id = SavePhoto();
    // A folder of made files alone, as an import that was cut short in an earlier version left it.
    const fs::path madeFiles = _platform.Dir() / "made files";
    PutFile(madeFiles / "thumbnail.png", "the user's");
    PutFile(madeFiles / "landmarks.json", "the user's");
    const FolderContents madeContents = ContentsOf(madeFiles);
    const struct {
        fs::path Folder;
        fs::path At;
    } cases[] = {{_decoy, _dir / Files::TemporaryName()},
                 {_decoy, _dir / id / Files::TemporaryName()},
                 {_decoy, _dir / id / ".undo" / Files::TemporaryName()},
                 {madeFiles, _dir / Files::RandomName()}};
    for (const auto& [folder, at] : cases) {
        SCOPED_TRACE(at.lexically_relative(_dir).string());
        const BindMount mount(folder, at);
        if (!mount.Refusal().empty())
            GTEST_SKIP() << "This process may not mount a folder: " << mount.Refusal();
        Reopen();
        EXPECT_TRUE(ContentsOf(_decoy) == _decoyContents);
        EXPECT_TRUE(ContentsOf(madeFiles) == madeContents);
        // The mount point itself must not turn up as an entry, and the real entry must survive the
        // start.
        EXPECT_EQ(Ids(), std::vector{id});
    }
}

TEST_F(HostileCatalog, APictureThatClaimsTooMuchIsNeverDecoded) {
    const std::string id = SavePhoto();
    // 256 million pixels would take about 977 megabytes at four bytes each, while the file stays
    // below 300,000 bytes. Its size on disk therefore gives no hint of what it claims.
    const std::string huge = BlackPng(16000, 16000);
    ASSERT_LT(huge.size(), 300'000u);
    const struct {
        const char* File;
        int Side;
    } largest[] = {{"thumbnail.png", 256}, {"crop.png", 1024}, {"original.png", 4096}};
    // Each round first puts in a picture of exactly the largest side, which must load, and then
    // the huge one. This shows that the limit refuses no picture it should let through.
    for (const auto& [file, side] : largest) {
        SCOPED_TRACE(file);
        const FolderContents intact = ContentsOf(_dir / id);
        PutFile(_dir / id / file, BlackPng(side, side));
        const FaceCatalog::EntryPtr entry = Reopen().Entries().at(0);
        EXPECT_TRUE(_platform.Await(entry->LoadThumbnailAsync()));
        EXPECT_TRUE(Catalog().LoadDetail(id).Crop);
        EXPECT_TRUE(Catalog().LoadOriginal(id));

        PutFile(_dir / id / file, huge);
        // Opened anew, so that nothing loaded from the previous picture can answer for the huge
        // one.
        const FaceCatalog::EntryPtr reopened = Reopen().Entries().at(0);
        const auto claims = HasSubstr("claims 16000 x 16000 pixels");
        if (std::string_view(file) == "thumbnail.png") {
            // The grid moves the entry aside when it comes to load it.
            EXPECT_THAT([&] { _platform.Await(reopened->LoadThumbnailAsync()); }, ThrowsMessage<CorruptFile>(claims));
        } else {
            if (std::string_view(file) == "original.png") {
                // Reading the original answers with nothing and a warning, while turning it
                // throws, so both ways of refusing are checked.
                EXPECT_FALSE(Catalog().LoadOriginal(id));
                EXPECT_THAT([&] { TurnOriginal(id); }, ThrowsMessage<CorruptFile>(claims));
            } else
                EXPECT_FALSE(Catalog().LoadClip(id));
            EXPECT_THAT(NewWarnings(), AllOf(Not(IsEmpty()), Each(claims)));
        }
        // A refused picture may have sent the entry to "damaged". Both places are emptied and the
        // entry is rebuilt from its snapshot, whichever way the round went.
        fs::remove_all(_dir.parent_path() / "damaged");
        fs::remove_all(_dir / id);
        for (const auto& [name, content] : intact)
            PutFile(_dir / id / name, content);
    }
    EXPECT_LT(PeakMegabytes(), 800) << "nothing was decoded in full";
}

} // namespace
} // namespace quorvane::test
