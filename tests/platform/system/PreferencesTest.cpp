// The stored settings.
#include "platform/system/Preferences.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <QLockFile>

#include <sys/wait.h>
#include <unistd.h>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public testing::Test {
protected:
    test::TestPlatform _platform;
    const fs::path _file = Device::Current().ConfigDir / "preferences.ini";
};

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

TEST_F(PreferencesTest, TheStartClearsTheLocksOfASaveThatWasKilledAndKeepsOneThatIsHeld) {
    Preferences::SaveInt("size", 3);
    // A save locks the file, and one that finds a killed program's lock removes it under a second lock.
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
    EXPECT_EQ(std::distance(fs::directory_iterator(_file.parent_path()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace quorvane::platform
