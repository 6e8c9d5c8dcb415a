// Whatever bytes an entry's file holds, opening the entry has one clear outcome.
#include "core/image/LandmarkLayout.h"
#include "core/measures/QuorvaneMeasures.h"
#include "host/series/FrameChartRenderer.h"
#include "tests/host/catalog/CatalogFixture.h"
#include "tests/support/BlackPng.h"

#include <cstring>
#include <fstream>
#include <random>

namespace quorvane::test {
namespace {

namespace fs = std::filesystem;
namespace Files = platform::Files;
using namespace testing;

/// An entry that is moved aside is moved whole: every file of it is in the folder "damaged", as it was.
enum class Outcome { Opens, OpensAsNothing, FileDeleted, EntryMovedAside };

// Holds one photo and one video entry and a snapshot of both. Each trial starts from that snapshot
// with a single file changed, so no trial depends on the one before it.
class MalformedFiles : public CatalogFixture {
protected:
    MalformedFiles() {
        // Gives the photo a "measures.json" to spoil. The snapshot must follow it, and both
        // entries already exist here because their members are initialised before this body runs.
        Catalog().SaveMeasures(_photo, std::vector<MeasureState>{{"A", true, {"x", "y"}, {false, true}}});
        _intact = ContentsOf(_dir);
    }

    // Only these two names belong to the video. Both entries have a "meta.json", and the tests
    // always spoil the photo's.
    [[nodiscard]] const std::string& OwnerOf(const std::string& file) const {
        return file == "frames.bin" || file == "source.MOV" ? _video : _photo;
    }
    // Throws when the entry has no such file, so a mistyped name fails at once instead of testing
    // empty content.
    [[nodiscard]] std::string Intact(const std::string& file) const { return _intact.at(OwnerOf(file) + "/" + file); }

    /// Starts the app with this content in the file, or without the file, and uses the entry as the screens do.
    Outcome OpenWith(const std::string& file, const std::optional<std::string>& content) {
        // The outcome is read from the disk: what is left afterwards is compared with what was put
        // there, and only then does it matter whether a clip was returned.
        const std::string& id = OwnerOf(file);
        FolderContents contents = _intact;
        // Without content the file is missing, whereas an empty string leaves an empty file. The
        // two are different cases with different warnings.
        contents.erase(id + "/" + file);
        if (content)
            contents[id + "/" + file] = *content;
        Restore(contents);

        const auto clip = Catalog().LoadClip(id);
        std::ignore = Catalog().LoadOriginal(id);
        std::ignore = Catalog().LoadMeasures(id);
        // A clip that opened is also computed and drawn, so odd numbers that the parser accepts
        // must not break the later steps either.
        if (clip)
            Show(*clip);

        const FolderContents left = ContentsOf(_dir);
        // Nothing has changed on disk, so the clip alone decides: with one the entry opens,
        // without one it opens as nothing. Both entries must still be listed.
        if (left == contents) {
            EXPECT_FALSE(fs::exists(Damaged()));
            EXPECT_EQ(Ids().size(), 2u);
            return clip ? Outcome::Opens : Outcome::OpensAsNothing;
        }
        const bool movedAside = !fs::exists(_dir / id);
        // What is expected to be gone: the whole folder if it no longer exists, otherwise only the
        // spoilt file.
        const std::string gone = movedAside ? id : id + "/" + file;
        FolderContents entry;
        // Splits the expected contents in two: what has gone collects in entry, and what must
        // still be there stays in contents. Since erase returns the next item, the loop advances
        // by itself only when it keeps one.
        for (auto item = contents.begin(); item != contents.end();) {
            if (item->first.starts_with(gone)) {
                entry.insert(*item);
                item = contents.erase(item);
            } else {
                ++item;
            }
        }
        // After the split this finds any side effect, such as a change to the other entry or the
        // loss of a second file.
        EXPECT_TRUE(left == contents) << "more has changed than " << gone;
        EXPECT_EQ(Ids().size(), movedAside ? 1u : 2u);
        if (!movedAside)
            return Outcome::FileDeleted;
        // The damaged folder has the same layout as the catalog, an id and then a file name, so
        // the two can be compared directly.
        EXPECT_TRUE(ContentsOf(Damaged()) == entry) << "the entry is not in the damaged folder as it was";
        // The next trial checks that there is no damaged folder, so this one may not leave its own
        // behind.
        fs::remove_all(Damaged());
        return Outcome::EntryMovedAside;
    }

    [[nodiscard]] fs::path Damaged() const { return _dir.parent_path() / "damaged"; }

    static void Show(FaceClip& clip) {
        std::ignore = clip.Source().GetAlignedCrop(0);
        const auto series = MeasureSeries::Compute(clip.Frames(), QuorvaneMeasures::AllMeasures(), 0, -1);
        std::ignore = MeasureSeries::ToCsv(series, clip.Fps(), 0);
        std::ignore = FrameChartRenderer::Render(series, 64, 32);
    }

    /// "frames.bin" with one field changed.
    template <class Field = std::int32_t>
    [[nodiscard]] std::string FramesWith(size_t offset, Field value) const {
        // The type of the value decides what is written: -1 goes in as an integer, 1e30f as a
        // float. The offset is not checked, so the whole field has to lie within the file.
        std::string bytes = Intact("frames.bin");
        std::memcpy(&bytes[offset], &value, sizeof(value));
        return bytes;
    }

    // These come before _intact, as both entries must be saved before the snapshot is taken. Two
    // frames give "frames.bin" two records, so a fault can be placed in the second one too.
    const std::string _video = SaveVideo(Frames(2));
    const std::string _photo = SavePhoto(SyntheticFace::Front().Landmarks);
    FolderContents _intact;
};

TEST_F(MalformedFiles, EachHasItsOutcomeAndItsWarning) {
    using enum Outcome;
    struct Case {
        std::string File;
        std::optional<std::string> Content;
        Outcome Expected;
        /// Empty when there must be none.
        std::string Warning;
    };
    // Byte offsets of four-byte fields in the header, which ends at byte 24, where the first
    // record begins.
    constexpr size_t RecordCount = 8, Fps = 12, LandmarkCount = 16, PoseCount = 20;
    // Of the first record, and the y of the last landmark of the second.
    constexpr size_t SourceFrame = 24, Pix2mm = 28, Yaw = 32, LastY = 24 + 2 * 804 - 4;
    constexpr float Infinity = std::numeric_limits<float>::infinity();
    // As a count this is far more than the file can hold, and 2,147,483,647 records of 804 bytes
    // do not fit in 32 bits. The expected answer is still the plain warning that the file is cut
    // short.
    constexpr std::int32_t Huge = std::numeric_limits<std::int32_t>::max();
    // A bad "meta.json" is reported with the entry prefix, and bad landmarks, analysis or crop
    // with the detail prefix. Either way the entry is moved aside.
    const std::string entry = "Corrupt entry at " + (_dir / _photo).string() + ", moving it aside: ";
    const std::string detail = "Corrupt detail for " + _photo + ", moving it aside: ";
    const std::string measures = "Corrupt measures.json for " + _photo + ", resetting: ";
    const std::string original = "Corrupt original for " + _photo + ": ";
    const std::string frames = "Corrupt frames.bin for " + _video + ": ";
    // The closing brace is left off so that cases can append more fields. Used as it stands, it is
    // the case of a file that was cut short.
    const std::string time = R"({"timestamp":"2024-01-01T00:00:00.0000000Z")";
    // 100,000 brackets open and as many close. The piece of 2,000 characters from 99,000 on has
    // 1,000 of each, which keeps "meta.json" short enough to be read and still far too deep.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // The object itself counts as a level: seven arrays inside it make eight and open, while the
    // seven in "itemNames" lie ten deep and are refused.
    const std::string nested = "The values are nested more than 8 deep";

    // Many cases come in pairs around a limit. A crop 1,025 wide is one pixel over, and
    // "frames.bin" is cut at 23 bytes, one short of its header. One megabyte of brackets in
    // "landmarks.json" is read and refused for its nesting, sixteen are not read at all. "NaN"
    // passes for "pix2mm" and "headPose" but not for landmarks, and 1e39 is too large for a float.
    const Case cases[] = {
        {"meta.json", "", EntryMovedAside, entry},
        {"meta.json", time, EntryMovedAside, entry},
        {"meta.json", "null", EntryMovedAside, entry},
        {"meta.json", "{}", EntryMovedAside, entry},
        {"meta.json", R"({"timestamp":"2024-01-01T00:00:00Z"})", EntryMovedAside, entry},
        {"meta.json", R"({"timestamp":"2023-02-29T00:00:00.0000000Z"})", EntryMovedAside, entry},
        {"meta.json", time + R"(,"frameCount":1e10})", EntryMovedAside, entry},
        {"meta.json", time + R"(,"kind":7})", EntryMovedAside, entry},
        {"meta.json", time + R"(,"a":)" + deep.substr(99'000, 2'000) + R"(,"b":1,"c":2,"d":3})", EntryMovedAside,
         entry + nested},
        {"meta.json", time + R"(,"a":[[[[[[[1]]]]]]]})", Opens},
        {"meta.json", time + std::string(100'000, ' ') + "}", EntryMovedAside, entry + "Could not read"},
        {"meta.json", "\xEF\xBB\xBF" + time + "}\r\n", Opens},
        {"landmarks.json", std::nullopt, EntryMovedAside, detail},
        {"landmarks.json", R"({"xs":[1,2],"ys":[1]})", EntryMovedAside, detail},
        {"landmarks.json", R"({"xs":["one"],"ys":[1]})", EntryMovedAside, detail},
        {"landmarks.json", R"({"xs":[1e300],"ys":[1,2]})", EntryMovedAside, detail + R"("xs" holds a number out)"},
        {"landmarks.json", R"({"xs":[-3000.5,1e-45],"ys":[1e5,0]})", Opens},
        {"landmarks.json", R"({"xs":[1e39],"ys":[1]})", EntryMovedAside, detail},
        {"landmarks.json", R"({"xs":["-Infinity"],"ys":[1]})", EntryMovedAside, detail},
        {"landmarks.json", R"({"xs":[1],"ys":["NaN"]})", EntryMovedAside, detail},
        {"analysis.json", R"({"pix2mm":1e308})", EntryMovedAside, detail + R"("pix2mm" holds a number out)"},
        {"analysis.json", R"({"pix2mm":-0.25})", EntryMovedAside, detail},
        {"analysis.json", R"({"pix2mm":"Infinity"})", EntryMovedAside, detail},
        {"analysis.json", R"({"pix2mm":"NaN","headPose":["NaN",-180,359]})", Opens},
        {"analysis.json", R"({"headPose":[1e30]})", EntryMovedAside, detail + R"("headPose" holds)"},
        {"analysis.json", R"({"latXs":[12,1e7],"latYs":[-1,-1]})", EntryMovedAside, detail},
        {"analysis.json", R"({"latXs":[12],"latYs":[-1]})", Opens},
        {"analysis.json", R"({"sagXs":[1,2],"sagYs":[1,"NaN"]})", EntryMovedAside, detail},
        {"meta.json", time + R"(,"fps":1e39})", EntryMovedAside, entry + R"("fps" holds)"},
        {"meta.json", time + R"(,"fps":"NaN"})", EntryMovedAside, entry},
        {"landmarks.json", R"({"xs":null})", Opens},
        {"analysis.json", deep, EntryMovedAside, detail + nested},
        {"landmarks.json", std::string(8 << 20, '[') + std::string(8 << 20, ']'), EntryMovedAside,
         detail + "Could not read"},
        {"landmarks.json", std::string(1 << 19, '[') + std::string(1 << 19, ']'), EntryMovedAside, detail + nested},
        {"measures.json", R"({"entries":[{"itemNames":[[[[[[["x"]]]]]]]}]})", FileDeleted, measures + nested},
        {"analysis.json", R"({"latXs":[1]})", EntryMovedAside, detail},
        {"crop.png", std::nullopt, EntryMovedAside, detail},
        {"crop.png", "", EntryMovedAside, detail + "Could not decode"},
        {"crop.png", Intact("crop.png").substr(0, 60), EntryMovedAside, detail + "Could not decode"},
        {"crop.png", Intact("crop.png").substr(0, Intact("crop.png").size() / 2), EntryMovedAside,
         detail + "Could not decode"},
        {"crop.png", BlackPng(1025, 8), EntryMovedAside,
         detail + (_dir / _photo / "crop.png").string() + " claims 1025 x 8 pixels, more than 1024 a side"},
        {"original.png", BlackPng(8, 4097), Opens, original},
        {"meta.json", time + std::string(17 << 20, ' ') + "}", EntryMovedAside, entry + "Could not read"},
        {"landmarks.json", R"({"xs":[)" + std::string(17 << 20, ' ') + "]}", EntryMovedAside, detail},
        {"original.png", "text", Opens, original},
        {"original.json", R"({"rotAngle":"up"})", Opens, original},
        {"measures.json", "{\"labels\":[\"\xFF\"]}", FileDeleted, measures},
        {"measures.json", R"({"labels":["A","B"],"enabled":[true]})", FileDeleted, measures},
        {"measures.json", R"({"entries":[null]})", FileDeleted, measures},
        {"source.MOV", std::nullopt, OpensAsNothing},
        {"source.MOV", "text", OpensAsNothing, "Could not open the video of " + _video + ", which stays as it is"},
        {"frames.bin", std::nullopt, OpensAsNothing},
        {"frames.bin", FramesWith(RecordCount, 0), OpensAsNothing},
        {"frames.bin", "", OpensAsNothing, frames + "Not a frames.bin file"},
        {"frames.bin", FramesWith(0, 0), OpensAsNothing, frames + "Not a frames.bin file"},
        {"frames.bin", Intact("frames.bin").substr(0, 23), OpensAsNothing, frames},
        {"frames.bin", Intact("frames.bin").substr(0, 24 + 2 * 804 - 1), OpensAsNothing, frames},
        {"frames.bin", FramesWith(RecordCount, -1), OpensAsNothing, frames},
        {"frames.bin", FramesWith(RecordCount, Huge), OpensAsNothing, frames + "The file is cut short"},
        {"frames.bin", FramesWith(LandmarkCount, LandmarkLayout::Count - 1), OpensAsNothing, frames},
        {"frames.bin", FramesWith(LandmarkCount, Huge), OpensAsNothing, frames + "The file is cut short"},
        {"frames.bin", FramesWith(PoseCount, -1), OpensAsNothing, frames},
        {"frames.bin", FramesWith(PoseCount, Huge), OpensAsNothing, frames + "The file is cut short"},
        {"frames.bin", FramesWith(Fps, Infinity), OpensAsNothing, frames + "The frame rate is out"},
        {"frames.bin", FramesWith(SourceFrame, -1), OpensAsNothing, frames + "Record 0 holds a number out"},
        {"frames.bin", FramesWith(Pix2mm, 1e30f), OpensAsNothing, frames + "Record 0"},
        {"frames.bin", FramesWith(Pix2mm, std::nanf("")), Opens},
        {"frames.bin", FramesWith(Yaw, -Infinity), OpensAsNothing, frames + "Record 0"},
        {"frames.bin", FramesWith(LastY, 1e38f), OpensAsNothing, frames + "Record 1"},
    };
    for (const Case& c : cases) {
        // The loop variable is a reference into the array, so its distance from the start is the
        // index of the case.
        SCOPED_TRACE("case " + std::to_string(&c - cases) + ", " + c.File);
        EXPECT_EQ(OpenWith(c.File, c.Content), c.Expected);
        // Needs its own branch, since every text contains the empty string and HasSubstr would
        // then accept any warning. The other branch demands exactly one, so a fault reported twice
        // fails too.
        if (c.Warning.empty())
            EXPECT_THAT(NewWarnings(), IsEmpty());
        else
            EXPECT_THAT(NewWarnings(), ElementsAre(HasSubstr(c.Warning)));
    }
}

TEST_F(MalformedFiles, ACropStillBeingWrittenIsKept) {
    const std::string crop = Intact("crop.png");
    const fs::path file = _dir / _photo / "crop.png";
    // Written under the running catalog without a restart, as another program might do it.
    PutFile(file, crop.substr(0, crop.size() / 2));
    // Someone writes the rest while the catalog reads the half that was there.
    Files::InjectFaults([&](std::string_view operation, const fs::path& path) {
        // Acts on reads of this one file only. The size test makes it append once: after that the
        // file is complete, and another read must not make it longer.
        if (operation == "read" && path == file && fs::file_size(file) < crop.size())
            std::ofstream(file, std::ios::binary | std::ios::app) << crop.substr(crop.size() / 2);
        return 0;
    });
    // The half that was read cannot be decoded, but the file has changed meanwhile, so the clip is
    // refused for now and the entry stays in place.
    EXPECT_FALSE(Catalog().LoadClip(_photo));
    // The hook refers to the local crop and file, and the second attempt below has to run without
    // interference.
    Files::InjectFaults(nullptr);
    EXPECT_THAT(NewWarnings(), ElementsAre(HasSubstr("Could not open " + _photo)));
    // The same catalog opens the entry now that the file is complete, so the earlier failure was
    // not remembered.
    EXPECT_TRUE(Catalog().LoadClip(_photo));
    EXPECT_FALSE(fs::exists(Damaged()));
}

/// Half of the new bytes come from the file itself, so that many mutants get past the parser.
std::string Mutated(std::string bytes, std::mt19937& random) {
    // Makes one to three changes. A cut at position 0 empties the text, and the loop must then
    // stop, because the positions below are taken modulo its size.
    for (auto changes = 1 + random() % 3; changes > 0 && !bytes.empty(); --changes) {
        constexpr size_t HeaderBytes = 32;
        // One time in four the position is kept within the first 32 bytes, where a change is
        // likelier to hit a header. The minimum keeps it inside files shorter than that.
        const size_t at = random() % (random() % 4 == 0 ? std::min(bytes.size(), HeaderBytes) : bytes.size());
        const char byte = random() % 2 == 0 ? bytes[random() % bytes.size()] : static_cast<char>(random());
        // One in eight each for cutting the rest off, dropping a byte and inserting one. The other
        // five replace a byte and keep the length, so later offsets stay right.
        switch (random() % 8) {
        case 0:
            bytes.resize(at);
            break;
        case 1:
            bytes.erase(at, 1);
            break;
        case 2:
            bytes.insert(at, 1, byte);
            break;
        default:
            bytes[at] = byte;
        }
    }
    return bytes;
}

TEST_F(MalformedFiles, MutatedOnesOpenOrAreRefusedWithAWarning) {
    constexpr int MutantsPerFile = 120;
    // What a refusal looks like for each file. For "original.json" the entry opens either way, so
    // only the warning tells a refusal from an accepted mutant.
    const std::pair<std::string, Outcome> refusals[] = {
        {"meta.json", Outcome::EntryMovedAside},     {"landmarks.json", Outcome::EntryMovedAside},
        {"analysis.json", Outcome::EntryMovedAside}, {"measures.json", Outcome::FileDeleted},
        {"original.json", Outcome::Opens},           {"frames.bin", Outcome::OpensAsNothing}};
    // The fixed seed makes a failing mutant come up again on the next run, and the assertion below
    // prints its content.
    std::mt19937 random(20240307);
    for (const auto& [file, refusal] : refusals) {
        int refused = 0;
        for (int mutant = 0; mutant < MutantsPerFile; ++mutant) {
            const std::string content = Mutated(Intact(file), random);
            const Outcome outcome = OpenWith(file, content);
            // Asked for after each mutant, so a warning counts only for the one that caused it.
            const bool warned = !NewWarnings().empty();
            refused += warned;
            // A frame file whose count has become 0 is empty, not corrupt.
            const bool emptied = file == "frames.bin" && outcome == Outcome::OpensAsNothing;
            // Ties outcome and warning together: a refusal without a warning fails, and so does a
            // warning on an entry that opened normally. An emptied frame file is the one
            // exception, as it opens as nothing without a word.
            ASSERT_EQ(outcome, warned || emptied ? refusal : Outcome::Opens) << file << ": " << PrintToString(content);
        }
        // Between 1 and 119 must be refused. With none the mutants would be too tame, and with all
        // 120 not one would have got past the parser to test what follows it.
        EXPECT_THAT(refused, AllOf(Gt(0), Lt(MutantsPerFile))) << file;
    }
}

} // namespace
} // namespace quorvane::test
