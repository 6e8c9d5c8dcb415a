// Fails the first, second, ... file operation of everything the catalog does, and looks at what is left.
#include "host/catalog/JsonRecords.h"
#include "tests/host/catalog/CatalogFixture.h"

#include <fmt/format.h>

namespace quorvane::test {
namespace {

using namespace testing;

class DiskFailure : public CatalogFixture, public WithParamInterface<FailingDisk::Kind> {
protected:
    DiskFailure() {
        Catalog().SaveMeasures(_photo, std::vector<MeasureState>{{"A", true}});
        _before = ContentsOf(_dir);
    }

    /// Runs `operation` on the catalog as it was before, once for each file operation that it makes. `check` is told
    /// whether it reported success, which it does by neither throwing nor warning.
    void FailEachStep(const std::function<void()>& operation, const std::function<void(bool succeeded)>& check) {
        for (int step = 1; !HasFailure(); ++step) {
            SCOPED_TRACE("failing step " + std::to_string(step));
            Restore(_before);
            NewWarnings();
            std::optional<FailingDisk> disk(std::in_place, step, GetParam());
            bool succeeded = false;
            try {
                operation();
                succeeded = NewWarnings().empty();
            } catch (const platform::FileError&) {
            }
            if (!disk->HasFailed()) {
                EXPECT_TRUE(succeeded && step > 1);
                return;
            }
            disk.reset();
            check(succeeded);
        }
    }

    void ExpectAllOrNothing(const std::string& name, const std::function<void()>& update) {
        SCOPED_TRACE(name);
        Restore(_before);
        update();
        const FolderContents after = ContentsOf(_dir);
        ASSERT_TRUE(after != _before);

        FailEachStep(update, [&](bool succeeded) {
            // A passing failure is undone at once, a crash by the next start.
            if (!succeeded && GetParam() == FailingDisk::Kind::Hiccup) {
                EXPECT_TRUE(ContentsOf(_dir) == _before);
            }
            EXPECT_EQ(Reopen().Entries().size(), 2u);
            EXPECT_TRUE(ContentsOf(_dir) == (succeeded ? after : _before));
            ExpectListedAsStored();
        });
    }

    /// What the list holds of each entry is what its folder says once the start has settled it.
    void ExpectListedAsStored() const {
        for (const auto& entry : Catalog().Entries()) {
            const EntryMeta stored =
                JsonRecords::DeserializeMeta(platform::Files::Read(_dir / entry->Id / "meta.json"), entry->Id);
            EXPECT_EQ(entry->ForcedPose, stored.ForcedPose) << entry->Id;
            EXPECT_EQ(std::pair(entry->CutStart, entry->CutEnd), std::pair(stored.CutStart, stored.CutEnd))
                << entry->Id;
        }
    }

    void ExpectAWholeNewEntryOrNone(bool succeeded) {
        EXPECT_EQ(Ids().size(), succeeded ? 3u : 2u);
        const std::vector<std::string> listed = Ids();
        Reopen();
        EXPECT_EQ(Ids(), listed);
        // Not even a folder of what was written before the crash.
        EXPECT_EQ(platform::Files::List(_dir).size(), listed.size());
        EXPECT_TRUE(std::ranges::includes(ContentsOf(_dir), _before));
        EXPECT_TRUE(Catalog().LoadClip(listed.front()));
    }

    void Reanalyse() const { Catalog().SaveReanalysis(_photo, NumberedFrame(1), _newLandmarks, std::nullopt); }

    const std::vector<Vec2> _newLandmarks{{9, 9}};
    const std::string _video = SaveVideo();
    const std::string _photo = SavePhoto();
    FolderContents _before;
};

TEST_P(DiskFailure, WhileSavingAPhoto) {
    FailEachStep([&] { SavePhoto(); },
                 [&](bool succeeded) {
                     ExpectAWholeNewEntryOrNone(succeeded);
                     EXPECT_TRUE(Catalog().LoadOriginal(Ids().front()));
                     // On a full disk, a folder that never became an entry would hold the space that the user frees.
                     if (!succeeded && GetParam() == FailingDisk::Kind::Hiccup) {
                         EXPECT_EQ(platform::Files::List(_dir).size(), 2u);
                     }
                 });
}

TEST_P(DiskFailure, WhileSavingAVideo) {
    FailEachStep([&] { SaveVideo(); },
                 [&](bool) {
                     // Discarding the staged copy may still warn once the entry is complete.
                     const bool saved = Ids().size() == 3;
                     ExpectAWholeNewEntryOrNone(saved);
                     if (!saved && GetParam() == FailingDisk::Kind::Hiccup) {
                         EXPECT_EQ(platform::Files::List(_dir).size(), 2u);
                     }
                 });
}

TEST_P(DiskFailure, WhileUpdatingAnEntry) {
    ExpectAllOrNothing("landmarks", [&] { Catalog().SaveLandmarks(_photo, _newLandmarks); });
    ExpectAllOrNothing("analysis", [&] { Catalog().SaveAnalysis(_photo, std::nullopt); });
    ExpectAllOrNothing("crop", [&] { Catalog().SaveCrop(_photo, NumberedFrame(1)); });
    ExpectAllOrNothing("original", [&] { TurnOriginal(_photo); });
    ExpectAllOrNothing("measures", [&] { Catalog().SaveMeasures(_photo, {}); });
    ExpectAllOrNothing("pose", [&] { Catalog().UpdateForcedPose(_photo, "frontal"); });
    ExpectAllOrNothing("kept range", [&] { Catalog().UpdateCutRange(_video, 2, 7); });
}

TEST_P(DiskFailure, WhileSavingAReanalysis) {
    // One of the four files has no predecessor to go back to.
    _before.erase(_photo + "/analysis.json");
    ExpectAllOrNothing("re-analysis", [&] { Reanalyse(); });
    const platform::Texture turned = Catalog().TurnedOriginal(_photo).Image;
    ExpectAllOrNothing("turned", [&] {
        Catalog().SaveReanalysis(_photo, NumberedFrame(1), _newLandmarks, std::nullopt, {.TurnedOriginal = turned});
    });
    ExpectAllOrNothing("forced pose", [&] {
        Catalog().SaveReanalysis(_photo, NumberedFrame(1), _newLandmarks, std::nullopt, {.ForcedPose = "frontal"});
    });
}

TEST_P(DiskFailure, WhileUndoingAReanalysisThatWasCutShort) {
    platform::Files::InjectFaults(
        [crashed = false](std::string_view operation, const std::filesystem::path& path) mutable {
            crashed = crashed || (operation == "replace" && path.filename() == "crop.png");
            return crashed ? EIO : 0;
        });
    EXPECT_THROW(Reanalyse(), platform::FileError);
    platform::Files::InjectFaults(nullptr);
    const FolderContents whole = std::exchange(_before, ContentsOf(_dir));
    ASSERT_NE(_before.at(_photo + "/landmarks.json"), whole.at(_photo + "/landmarks.json"));

    // Opening the catalog has undone it already, so the files are first put back as the crash left them.
    const auto openWhereItCrashed = [&] {
        for (const auto& [path, content] : _before)
            PutFile(_dir / path, content);
        EXPECT_NE(Catalog().LoadDetail(_photo).Landmarks, _newLandmarks);
    };
    FailEachStep(openWhereItCrashed, [&](bool) {
        Reopen();
        EXPECT_TRUE(ContentsOf(_dir) == whole);
    });
}

TEST_P(DiskFailure, WhileDeleting) {
    FolderContents without = _before;
    std::erase_if(without, [&](const auto& file) { return file.first.starts_with(_photo + "/"); });
    FailEachStep([&] { Catalog().Delete(_photo); },
                 [&](bool) {
                     // Gone, or whole and listed: never half of it, which would be moved aside as damaged.
                     Reopen();
                     const bool gone = Ids().size() == 1;
                     EXPECT_TRUE(ContentsOf(_dir) == (gone ? without : _before));
                     EXPECT_EQ(platform::Files::List(_dir).size(), Ids().size());
                     EXPECT_FALSE(std::filesystem::exists(_dir.parent_path() / "damaged"));
                 });
}

TEST_P(DiskFailure, WhenTheStartThatFinishesAKilledChangeFailsToo) {
    const platform::Texture turned = Catalog().TurnedOriginal(_photo).Image;
    const struct {
        const char* Name;
        std::function<void()> Change;
    } changes[] = {
        {"delete", [&] { Catalog().Delete(_photo); }},
        {"rotation",
         [&] {
             Catalog().SaveReanalysis(_photo, NumberedFrame(1), _newLandmarks, std::nullopt,
                                      {.TurnedOriginal = turned});
         }},
    };
    // As the disk is after a kill, with no start yet to settle it.
    const auto putBack = [&](const FolderContents& contents) {
        FaceCatalog::Release();
        std::filesystem::remove_all(_dir);
        for (const auto& [path, content] : contents)
            PutFile(_dir / path, content);
    };
    for (const auto& [name, change] : changes) {
        Restore(_before);
        change();
        const FolderContents changed = ContentsOf(_dir);
        for (int killedAt = 1;; ++killedAt) {
            Restore(_before);
            // Killed at the step that changes the disk for the killedAt-th time: a read changes nothing to settle.
            bool cutShort = false;
            int changesMade = 0;
            platform::Files::InjectFaults([&](std::string_view operation, const std::filesystem::path&) {
                const bool changing = !operation.starts_with("read") && operation != "open" && operation != "list" &&
                                      operation != "examine" && operation != "flush";
                cutShort = cutShort || (changing && ++changesMade == killedAt);
                return cutShort ? EIO : 0;
            });
            try {
                change();
            } catch (const platform::FileError&) {
            }
            platform::Files::InjectFaults(nullptr);
            if (!cutShort)
                break;
            const FolderContents killed = ContentsOf(_dir);
            // The start that settles it fails at each of its own steps, and the app is then started once more.
            for (int failedAt = 1;; ++failedAt) {
                SCOPED_TRACE(
                    fmt::format("{} killed at step {}, its start failing at step {}", name, killedAt, failedAt));
                putBack(killed);
                std::optional<FailingDisk> failing(std::in_place, failedAt, GetParam());
                std::ignore = Catalog();
                const bool startFailed = failing->HasFailed();
                failing.reset();
                Reopen();
                const FolderContents settled = ContentsOf(_dir);
                EXPECT_TRUE(settled == _before || settled == changed);
                EXPECT_EQ(platform::Files::List(_dir).size(), Ids().size());
                if (!startFailed || HasFailure())
                    break;
            }
            if (HasFailure())
                return;
        }
    }
}

TEST_P(DiskFailure, WhileReadingDeletesNothing) {
    const auto readEverything = [&] {
        std::ignore = Reopen().LoadClip(_photo);
        std::ignore = Catalog().LoadClip(_video);
        std::ignore = Catalog().LoadOriginal(_photo);
        std::ignore = Catalog().LoadMeasures(_photo);
    };
    FailEachStep(readEverything, [&](bool succeeded) {
        EXPECT_FALSE(succeeded) << "the failure was not logged";
        EXPECT_TRUE(ContentsOf(_dir) == _before);
    });
}

class UndoLeftBehind : public CatalogFixture {};

TEST_F(UndoLeftBehind, NoLaterChoiceOfTheUsersIsLostWhenTheNextStartFinishesIt) {
    const std::string photo = SavePhoto();
    // The disk fails from the first commit of a re-analysis with a forced pose on, so that even its undo fails and
    // leaves the predecessors kept, "meta.json" among them.
    platform::Files::InjectFaults(
        [crashed = false](std::string_view operation, const std::filesystem::path& path) mutable {
            crashed = crashed || (operation == "replace" && path.filename() == "crop.png");
            return crashed ? EIO : 0;
        });
    const std::vector<Vec2> landmarks{{9, 9}};
    EXPECT_THROW(Catalog().SaveReanalysis(photo, NumberedFrame(1), landmarks, std::nullopt, {.ForcedPose = "frontal"}),
                 platform::FileError);
    platform::Files::InjectFaults(nullptr);
    ASSERT_TRUE(std::filesystem::exists(_dir / photo / ".undo" / "meta.json"));

    Catalog().UpdateForcedPose(photo, "lateral");
    Reopen();
    EXPECT_EQ(Catalog().Entries().front()->ForcedPose, "lateral");
    EXPECT_EQ(JsonRecords::DeserializeMeta(platform::Files::Read(_dir / photo / "meta.json"), photo).ForcedPose,
              "lateral");
    EXPECT_FALSE(std::filesystem::exists(_dir / photo / ".undo"));
}

INSTANTIATE_TEST_SUITE_P(, DiskFailure, Values(FailingDisk::Kind::Hiccup, FailingDisk::Kind::Crash),
                         [](const auto& test) { return test.param == FailingDisk::Kind::Crash ? "Crash" : "Hiccup"; });

} // namespace
} // namespace quorvane::test
