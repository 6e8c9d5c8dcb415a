// Atomic writes, copies and the gallery.
#include "platform/files/Gallery.h"
#include "platform/files/OutsideWrite.h"
#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestDisk.h"
#include "tests/support/TestPlatform.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <functional>
#include <optional>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using test::ContentsOf;
using test::FolderContents;
using test::PutFile;

// Gives each test a folder of its own and takes back, after it, the two settings that a test
// changes through static calls, which would otherwise reach into the next test.
class FilesTest : public testing::Test {
protected:
    // The body runs before the members are destroyed, so the platform is taken down with no faults
    // in force. By then the test's locals are gone, and a fault hook that captured them by
    // reference must not be called again.
    ~FilesTest() override {
        Files::InjectFaults(nullptr);
        Files::Confine({});
    }

    // Declared before `_dir`, whose initialiser asks it for the folder.
    test::TestPlatform _platform;
    const fs::path _dir = _platform.Dir();
};

TEST_F(FilesTest, APendingFileReplacesItsTargetOnlyWhenCommitted) {
    constexpr fs::perms Private = fs::perms::owner_read | fs::perms::owner_write;
    // 255 bytes is the most that common file systems allow in a name, so a temporary name made by
    // adding to the target's would not fit.
    const std::string longestName(255, 'n');
    PutFile(_dir / longestName, "old");
    fs::permissions(_dir / longestName, Private);
    fs::create_symlink(longestName, _dir / "link");
    {
        // Both live in an inner scope, so that their ends have also run when the folder is listed
        // below: the listing has room for the link and its target, and none for a leftover
        // temporary file.
        PendingFile abandoned(_dir / longestName);
        PendingFile pending(_dir / "link");
        PutFile(pending.Path(), "new");
        abandoned.Append(Files::ToBytes("never"));
        EXPECT_FALSE(abandoned.CommitIfAbsent());
        EXPECT_EQ(Files::ReadText(_dir / longestName), "old");
        // Committed through the link, the new text must land in the file the link points to, with
        // that file's permissions kept; replacing the link itself would leave "old" under the long
        // name.
        pending.Commit();
    }
    EXPECT_EQ(ContentsOf(_dir), (FolderContents{{"link", "new"}, {longestName, "new"}}));
    EXPECT_EQ(fs::status(_dir / longestName).permissions(), Private);
}

// Were the rename to reach the disk before the content, a power cut could leave the name on an
// empty or partial file; until the folder is flushed, the rename itself may be lost.
TEST_F(FilesTest, ContentIsFlushedBeforeTheRenameAndTheFolderAfterIt) {
    std::vector<std::string> steps;
    Files::InjectFaults([&](std::string_view operation, const fs::path& path) {
        if (operation == "write" || operation == "flush" || operation == "replace")
            steps.push_back(std::string(operation) + (path == _dir ? " folder" : ""));
        // Zero lets the operation go ahead; an errno value, as other tests here return, makes it
        // fail.
        return 0;
    });
    Files::WriteText(_dir / "file", "content");
    EXPECT_THAT(steps, testing::ElementsAre("write", "flush", "replace", "flush folder"));
}

TEST_F(FilesTest, OnlyRegularFilesAreReadCopiedReplacedOrMeasured) {
    const auto failsAsMissing = [](bool missing) {
        return testing::Throws<FileError>(testing::Property(&FileError::IsMissing, missing));
    };
    // A plain open of a pipe for reading waits until somebody writes to it, so code that opened it
    // like a file would hang here rather than fail.
    ASSERT_EQ(mkfifo((_dir / "pipe").c_str(), 0600), 0);
    for (const fs::path& odd : {_dir / "pipe", _dir}) {
        EXPECT_THAT([&] { return Files::Read(odd); }, failsAsMissing(false));
        EXPECT_THAT([&] { Files::Copy(odd, _dir / "copy"); }, failsAsMissing(false));
        EXPECT_THAT([&] { Files::WriteText(odd, "text"); }, failsAsMissing(false));
        EXPECT_THAT([&] { return Files::Size(odd); }, failsAsMissing(false));
    }
    EXPECT_THAT([&] { return Files::Read(_dir / "nothing"); }, failsAsMissing(true));
    EXPECT_THAT([&] { return Files::Size(_dir / "nothing"); }, failsAsMissing(true));
    // Neither the refused copies nor the refused writes left a file behind, not even a temporary
    // one.
    EXPECT_THAT(ContentsOf(_dir), testing::IsEmpty());

    PutFile(_dir / "file", "12345");
    fs::create_symlink(_dir / "file", _dir / "link");
    EXPECT_EQ(Files::Size(_dir / "file"), 5u);
    // The link leads to a regular file of 5 bytes and is refused all the same, as something that
    // exists but is no regular file.
    EXPECT_THAT([&] { return Files::Size(_dir / "link"); }, failsAsMissing(false));
}

TEST_F(FilesTest, ACopyIsWholeOrAbsent) {
    const std::string severalChunks = std::string(2'500'000, 'x') + "end";
    PutFile(_dir / "video", severalChunks);
    PutFile(_dir / "taken", "old");
    Files::Copy(_dir / "video", _dir / "copy");
    EXPECT_THROW(Files::Copy(_dir / "video", _dir / "taken"), FileError);

    int writes = 0;
    Files::InjectFaults([&](std::string_view operation, const fs::path&) {
        // Closing the main dispatcher at the first write stands for the app shutting down in
        // mid-copy. The copy must then give up before its second write, hence the count of 1
        // below.
        if (operation == "write" && ++writes == 1)
            FrameLoop::MainDispatcher()->Close();
        return 0;
    });
    EXPECT_THROW(Files::Copy(_dir / "video", _dir / "at shutdown"), FileError);
    EXPECT_EQ(writes, 1);
    // Compared inside EXPECT_TRUE, so that a failure does not print megabytes of text. "at
    // shutdown" is not in the list: the part already written was removed.
    EXPECT_TRUE(ContentsOf(_dir) ==
                (FolderContents{{"video", severalChunks}, {"copy", severalChunks}, {"taken", "old"}}));
}

TEST_F(FilesTest, AWorkingCopyIsWholeAtOnceAndWaitsForTheDiskOnlyWhenSynced) {
    const std::string severalChunks = std::string(2'500'000, 'x') + "end";
    PutFile(_dir / "video", severalChunks);
    PutFile(_dir / "taken", "old");
    std::vector<std::string> steps;
    Files::InjectFaults([&](std::string_view operation, const fs::path& path) {
        if (operation == "flush" || operation == "create")
            steps.push_back(fmt::format("{} {}", operation, path.filename().string()));
        return 0;
    });
    Files::CopyForNow(_dir / "video", _dir / "copy");
    EXPECT_THROW(Files::CopyForNow(_dir / "video", _dir / "taken"), FileError);
    // The copy is created under its final name and nothing is flushed. "create taken" is listed
    // although it failed, because the hook is asked before the operation is tried.
    EXPECT_THAT(steps, testing::ElementsAre("create copy", "create taken"));
    Files::Sync(_dir / "copy");
    EXPECT_THAT(steps, testing::ElementsAre("create copy", "create taken", "flush copy"));
    EXPECT_TRUE(ContentsOf(_dir) ==
                (FolderContents{{"video", severalChunks}, {"copy", severalChunks}, {"taken", "old"}}));
}

TEST_F(FilesTest, AMoveBetweenFileSystemsCopies) {
    PutFile(_dir / "from", "content");
    // EXDEV is the system's answer to a rename across file systems. Only "move" fails, so the copy
    // that takes its place can run, after which the source must be gone.
    Files::InjectFaults([](std::string_view operation, const fs::path&) { return operation == "move" ? EXDEV : 0; });
    Files::Move(_dir / "from", _dir / "to");
    EXPECT_EQ(ContentsOf(_dir), (FolderContents{{"to", "content"}}));
}

TEST_F(FilesTest, AFolderSwappedForALinkBetweenTheCheckAndTheUseIsNotFollowed) {
    // The confining folder itself may be a link, to a disk of the user's choice.
    const fs::path data = _dir / "data";
    fs::create_directories(_dir / "disk" / "box" / "inner");
    fs::create_directory_symlink(_dir / "disk", data);
    Files::Confine(data);
    PutFile(_dir / "outside" / "file", "the user's");
    // The outside folder has the same names as the box, so a use that followed the swapped link
    // would find real files to read, overwrite or delete.
    PutFile(_dir / "outside" / "inner" / "file", "the user's");
    const FolderContents outside = ContentsOf(_dir / "outside");

    const fs::path box = data / "box";
    const fs::path moved = data / "moved";
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"read", [&] { std::ignore = Files::Read(box / "file"); }},
        {"list", [&] { std::ignore = Files::List(box / "inner"); }},
        {"write", [&] { Files::WriteText(box / "file", "new"); }},
        {"write deeper", [&] { Files::WriteText(box / "inner" / "file", "new"); }},
        {"delete", [&] { Files::Remove(box / "file"); }},
        {"delete a folder", [&] { Files::RemoveFolder(box / "inner"); }},
        {"discard", [&] { Files::Discard(box / "inner"); }},
        {"make a folder", [&] { Files::CreateFolder(box / "inner" / "new"); }},
        {"move out", [&] { Files::Move(box / "file", moved); }},
        {"move in", [&] { Files::Move(moved, box / "file"); }},
        {"move if absent", [&] { std::ignore = Files::MoveIfAbsent(box / "inner", moved); }},
        {"link", [&] { Files::LinkOrCopy(box / "file", moved); }},
        {"copy in", [&] { Files::Copy(_dir / "outside" / "file", box / "inner" / "copy"); }},
    };
    for (const auto& [name, use] : uses) {
        SCOPED_TRACE(name);
        // Set up anew for each use, since the one before may have deleted or moved these.
        PutFile(box / "file", "the app's");
        PutFile(moved, "the app's");
        fs::create_directories(box / "inner");
        Files::RefuseLink(box);
        // The check has passed; now, before the use, the folder becomes a link out.
        Files::InjectFaults([&, swapped = false](std::string_view, const fs::path&) mutable {
            // Swaps on the first operation alone; `swapped` is kept inside the hook, so each use
            // starts with a fresh one.
            if (!std::exchange(swapped, true)) {
                fs::rename(box, data / "old box");
                fs::create_directory_symlink(_dir / "outside", box);
            }
            return 0;
        });
        // A use may fail with this one error or succeed on the folder that was moved aside; both
        // are accepted, as long as the outside stays as it was.
        try {
            use();
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), std::errc::too_many_symbolic_link_levels) << error.what();
        }
        Files::InjectFaults(nullptr);
        EXPECT_TRUE(ContentsOf(_dir / "outside") == outside);
        // Shows that the swap did take place during the use, and that the use neither removed nor
        // replaced the link.
        EXPECT_TRUE(fs::is_symlink(box));
        // Removes the link and not what it leads to, which frees the name for the real folder.
        fs::remove(box);
        fs::rename(data / "old box", box);
    }
    // Nothing was followed because nothing was a link: everything works through the linked confining folder.
    Files::WriteText(box / "file", "new");
    Files::Move(box / "file", box / "inner" / "file");
    EXPECT_EQ(Files::ReadText(box / "inner" / "file"), "new");
    Files::RemoveFolder(box);
    EXPECT_FALSE(fs::exists(_dir / "disk" / "box"));
}

TEST_F(FilesTest, ClearingTemporaryFilesLeavesThoseStillBeingWrittenAndAnythingButAFile) {
    // A file that another running app is still writing into the same folder, as its export does.
    const PendingFile writing = PendingFile::UnderFreeName(_dir / "export.mp4");
    PutFile(writing.Path(), "half an export");
    // Named like a temporary file, so only its being a pipe can spare it.
    const fs::path pipe = _dir / Files::TemporaryName();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path abandoned = _dir / Files::TemporaryName();
    PutFile(abandoned, "left by a kill");

    Files::DiscardTemporaryFiles(_dir);
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_EQ(Files::ReadText(writing.Path()), "half an export");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(FilesTest, AFolderStaysOnRecordWhileAnyWriteThereIsUnderWayAndIsClearedWhereItIs) {
    const fs::path folder = _dir / "folder";
    Files::CreateFolder(folder);
    fs::create_directory_symlink(folder, _dir / "link");
    for (const fs::path& written : {folder, _dir / "link"}) {
        SCOPED_TRACE(written);
        // Optional, so that it can end while the second write to the same folder is still under
        // way. If its end struck the folder off the record, the leftovers below would never be
        // found.
        std::optional<OutsideWrite> done(std::in_place, written);
        {
            const OutsideWrite cutShort(written);
            const PendingFile pending(written / "file");
            PutFile(pending.Path(), "half a file");
            done.reset();
            // Killed: nothing more reaches the disk.
            Files::InjectFaults([](std::string_view, const fs::path&) { return EIO; });
        }
        Files::InjectFaults(nullptr);
        ASSERT_EQ(ContentsOf(folder).size(), 1u);
        // As a kill while the record was replaced leaves it.
        const fs::path tornRecord = Device::Current().DataDir / Files::TemporaryName();
        PutFile(tornRecord, "half a record");
        OutsideWrite::DiscardLeftovers();
        EXPECT_THAT(ContentsOf(folder), testing::IsEmpty());
        EXPECT_FALSE(fs::exists(tornRecord));
    }
}

TEST_F(FilesTest, TheGalleryNumbersLaterImagesAndReportsFailure) {
    const fs::path album = Device::Current().PicturesDir / "Album";
    // The width tells which call wrote a file: `face.png` must still be 4 wide after the later
    // saves took `_2` and `_3`.
    const auto save = [](int width) { return Gallery::SaveImage(test::Quadrants(width, 4), "Album", "face.png"); };
    EXPECT_EQ(save(4), album / "face.png");
    EXPECT_EQ(save(6), album / "face_2.png");
    EXPECT_EQ(save(8), album / "face_3.png");
    EXPECT_EQ(ImageCodec::DecodePng(Files::Read(album / "face.png")).Width(), 4);

    Files::InjectFaults([](std::string_view operation, const fs::path&) { return operation == "write" ? ENOSPC : 0; });
    EXPECT_THROW(save(10), FileError);
    // The save that ran out of space left neither a fourth image nor a partial file.
    EXPECT_EQ(ContentsOf(album).size(), 3u);
}

} // namespace
} // namespace quorvane::platform
