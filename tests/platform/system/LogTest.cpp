// The log's file.
#include "platform/system/Log.h"
#include "tests/support/TestDisk.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <functional>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using test::ContentsOf;
using test::PutFile;

class LogTest : public testing::Test {
protected:
    // No file can be made at an empty path: the log goes on without one.
    ~LogTest() override { Log::OpenFile({}); }

    test::TestPlatform _platform;
    const fs::path _dir = _platform.Dir();
};

TEST_F(LogTest, AFileOfTheUsersThatTookTheLogsNameIsLeftAsItIs) {
    struct Case {
        const char* Name;
        std::function<void(const fs::path& outside, const fs::path& log)> Put;
    };
    const Case cases[] = {
        {"a link", [](const fs::path& outside, const fs::path& log) { fs::create_symlink(outside, log); }},
        {"a second name", [](const fs::path& outside, const fs::path& log) { fs::create_hard_link(outside, log); }},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.Name);
        const fs::path data = _dir / tried.Name / "data";
        const fs::path user = _dir / tried.Name / "user";
        const fs::path outside = user / "letter.txt";
        PutFile(outside, "Dear");
        const fs::path log = data / "quorvane.log";
        fs::create_directories(data);
        tried.Put(outside, log);
        // The last log cannot be moved aside over a folder that is not empty.
        PutFile(data / "quorvane.previous.log" / "kept", "");

        Log::OpenFile(log);
        Log::Info("Started");

        EXPECT_EQ(ContentsOf(user), (test::FolderContents{{"letter.txt", "Dear"}}));
        EXPECT_EQ(Log::FilePath(), fs::path());
    }
}

} // namespace
} // namespace quorvane::platform
