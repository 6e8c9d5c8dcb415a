// The stored settings.
#include "platform/system/Preferences.h"
#include "platform/files/OutsideWrite.h"
#include "tests/support/TestDisk.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <QLockFile>
#include <QSettings>
#include <fmt/format.h>

#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using test::FailingDisk;

class PreferencesTest : public testing::Test {
protected:
    test::TestPlatform _platform;
    const fs::path _file = Device::Current().ConfigDir / "preferences.ini";
};

std::size_t CountFiles(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

/// Takes the lock of that name in a program of its own, which then ends as a kill would end it, holding the lock.
void LeaveLockOfKilledProgram(const fs::path& lock) {
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile held(QString::fromStdString(lock));
        std::_Exit(held.tryLock(std::chrono::milliseconds(0)) ? EXIT_SUCCESS : EXIT_FAILURE);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EXIT_SUCCESS);
    ASSERT_TRUE(fs::exists(lock));
}

TEST_F(PreferencesTest, TheStartClearsTheLocksThatKilledSavesOfEarlierVersionsLeftAndKeepsOneThatIsHeld) {
    ASSERT_EQ(Preferences::SaveInt("size", 3), nullptr);
    // Such a save locked the file, and one that found a killed program's lock removed it under a second lock.
    for (const char* suffix : {".lock", ".lock.rmlock"}) {
        SCOPED_TRACE(suffix);
        const fs::path lock = fs::path(_file) += suffix;
        LeaveLockOfKilledProgram(lock);
        Preferences::DiscardLeftovers();
        EXPECT_FALSE(fs::exists(lock));

        QLockFile held(QString::fromStdString(lock));
        ASSERT_TRUE(held.tryLock(std::chrono::milliseconds(0)));
        Preferences::DiscardLeftovers();
        EXPECT_TRUE(fs::exists(lock));
        held.unlock();
    }
    EXPECT_EQ(Preferences::GetInt("size", 0), 3);
    EXPECT_EQ(CountFiles(_file.parent_path()), 1);
}

TEST_F(PreferencesTest, TheStartClearsALockThatAKillLeftEmptyAndKeepsOneThatIsHeld) {
    ASSERT_EQ(Preferences::SaveInt("size", 3), nullptr);
    // A program killed between making a lock and writing its number in it, as the start's own clearing may be.
    for (const char* suffix : {".lock", ".lock.rmlock"}) {
        SCOPED_TRACE(suffix);
        const fs::path lock = fs::path(_file) += suffix;
        Files::WriteText(lock, "");
        Preferences::DiscardLeftovers();
        EXPECT_FALSE(fs::exists(lock));
    }
    QLockFile held(QString::fromStdString(fs::path(_file) += ".lock"));
    ASSERT_TRUE(held.tryLock(std::chrono::milliseconds(0)));
    Preferences::DiscardLeftovers();
    EXPECT_EQ(CountFiles(_file.parent_path()), 2);
    held.unlock();
    EXPECT_EQ(CountFiles(_file.parent_path()), 1);
}

TEST_F(PreferencesTest, ASaveChangesItsOwnLineAloneAsQtWould) {
    struct Case {
        const char* Name;
        /// None for no file.
        const char* Before;
        /// After "a" is saved as 5.
        const char* After;
    };
    const Case cases[] = {
        {"no file", nullptr, "[General]\na=5\n"},
        {"a key after it", "[General]\nb=2\n", "[General]\na=5\nb=2\n"},
        {"a key before it", "[General]\n0=2\n", "[General]\n0=2\na=5\n"},
        {"its line", "[General]\n0=1\na=1\nb=2\n", "[General]\n0=1\na=5\nb=2\n"},
        {"a last line without its end", "[General]\n0=2", "[General]\n0=2\na=5\n"},
        {"its name in another section", "[Other]\na=1\n", "[General]\na=5\n\n[Other]\na=1\n"},
        {"another section after", "[General]\n0=2\n\n[Other]\nx=\"y z, w\"\n",
         "[General]\n0=2\na=5\n\n[Other]\nx=\"y z, w\"\n"},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.Name);
        // A folder for each, as Qt keeps what it has read of a file by its size and time.
        Device::Current().ConfigDir = _platform.Dir() / tried.Name;
        const fs::path file = Device::Current().ConfigDir / "preferences.ini";
        if (tried.Before) {
            fs::create_directories(file.parent_path());
            Files::WriteText(file, tried.Before);
        }
        EXPECT_EQ(Preferences::SaveInt("a", 5), nullptr);
        EXPECT_EQ(Files::ReadText(file), tried.After);
        const QSettings qt(QString::fromStdString(file), QSettings::IniFormat);
        EXPECT_EQ(qt.value("a").toInt(), 5);
    }

    // And the app reads what Qt writes.
    Device::Current().ConfigDir = _platform.Dir() / "Qt";
    {
        QSettings qt(QString::fromStdString(Device::Current().ConfigDir / "preferences.ini"), QSettings::IniFormat);
        qt.setValue("b", "64.5");
        qt.setValue("Other/b", "1");
    }
    EXPECT_EQ(Preferences::GetFloat("b", 0), 64.5f);
}

TEST_F(PreferencesTest, ASaveCutShortAnywhereLeavesTheOldFileOrTheNewOneAndNothingThatTheStartKeeps) {
    ASSERT_EQ(Preferences::SaveInt("size", 1), nullptr);
    int failing = 1;
    for (;; ++failing) {
        SCOPED_TRACE(failing);
        const std::string before = Files::ReadText(_file);
        bool failed = false;
        std::exception_ptr unsaved;
        {
            const FailingDisk disk(failing, FailingDisk::Kind::Crash);
            unsaved = Preferences::SaveInt("size", failing + 1);
            failed = disk.HasFailed();
        }
        Preferences::DiscardLeftovers();
        const std::string after = Files::ReadText(_file);
        EXPECT_THAT(after, testing::AnyOf(before, fmt::format("[General]\nsize={}\n", failing + 1)));
        EXPECT_EQ(unsaved != nullptr, after == before) << "a failure is answered exactly when the file kept the old";
        EXPECT_EQ(CountFiles(_file.parent_path()), 1);
        // The value holds in this run all the same.
        EXPECT_EQ(Preferences::GetInt("size", 0), failing + 1);
        if (!failed)
            break;
    }
    // The save reached the disk, where it could fail.
    EXPECT_GT(failing, 1);
}

TEST_F(PreferencesTest, ASaveCutShortThroughALinkLeavesNothingWhereItLeadsOnceTheAppHasStarted) {
    // As a folder of the user's dotfiles keeps the settings, with a link to them in their place.
    const fs::path kept = _platform.Dir() / "dotfiles" / "quorvane.ini";
    fs::create_directories(kept.parent_path());
    fs::create_directories(_file.parent_path());
    Files::WriteText(kept, "[General]\nsize=1\n");
    fs::create_symlink(kept, _file);
    for (int failing = 1;; ++failing) {
        SCOPED_TRACE(failing);
        bool failed = false;
        {
            const FailingDisk disk(failing, FailingDisk::Kind::Crash);
            static_cast<void>(Preferences::SaveInt("size", failing + 1));
            failed = disk.HasFailed();
        }
        // The start.
        OutsideWrite::DiscardLeftovers();
        Preferences::DiscardLeftovers();
        EXPECT_EQ(CountFiles(kept.parent_path()), 1);
        EXPECT_TRUE(fs::is_symlink(_file));
        if (!failed) {
            EXPECT_EQ(Files::ReadText(kept), fmt::format("[General]\nsize={}\n", failing + 1));
            break;
        }
    }
}

} // namespace
} // namespace quorvane::platform
