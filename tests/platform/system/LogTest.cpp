// The log's file.
#include "platform/system/Log.h"
#include "platform/files/Files.h"
#include "tests/support/TestDisk.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <sstream>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;
using test::ContentsOf;
using test::PutFile;
namespace Files = platform::Files;

class LogTest : public testing::Test {
protected:
    // No file can be made at an empty path: the log goes on without one.
    ~LogTest() override { Log::OpenFile({}); }

    test::TestPlatform _platform;
    // Declared after the platform because it is initialised from it.
    const fs::path _dir = _platform.Dir();
};

// If the log wrote to whatever lies at its name, its lines would go through the link into the
// user's letter. Each case puts such a name in place and also blocks the moving aside, so that the
// log has to do without a file.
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
        // Kept apart from the log's folder, so that its whole contents can be compared: the letter
        // must be unchanged and nothing may be added beside it.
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
        // An empty path means that the log has no file.
        EXPECT_EQ(Log::FilePath(), fs::path());
        // Kept for the user who asks for the log.
        EXPECT_THROW(std::rethrow_exception(Log::FileFailure()), FileError);
    }
}

/// What a line of each level leaves on the terminal, with the test's own sink set aside.
std::string OnTheTerminal(Log::Level level, std::string_view message) {
    std::ostringstream terminal;
    // std::cerr writes into the local stream until its own buffer is put back, which must happen
    // before that stream is destroyed.
    std::streambuf* const kept = std::cerr.rdbuf(terminal.rdbuf());
    Log::Redirect({});
    (level == Log::Level::Info ? Log::Info : level == Log::Level::Warning ? Log::Warning : Log::Error)(message);
    std::cerr.rdbuf(kept);
    return terminal.str();
}

TEST_F(LogTest, TheTerminalGetsInformationOnlyWhileThereIsNoFile) {
    const struct {
        Log::Level Level;
        const char* Message;
        bool WithFile;
        bool OnTerminal;
    } cases[] = {{Log::Level::Info, "graphics chosen", true, false},
                 {Log::Level::Warning, "could not read", true, true},
                 {Log::Level::Error, "failed", true, true},
                 {Log::Level::Info, "before the file", false, true}};
    const fs::path log = _dir / "quorvane.log";
    for (const auto& tried : cases) {
        SCOPED_TRACE(tried.Message);
        // Opened anew in each round. The empty path of the last case also takes away the file that
        // the rounds before it used, and counts as no failure.
        Log::OpenFile(tried.WithFile ? log : fs::path());
        EXPECT_EQ(Log::FileFailure(), nullptr) << "a file made, or none asked for";
        const std::string terminal = OnTheTerminal(tried.Level, tried.Message);
        // A warning or an error is expected in both places, information in the file alone if there
        // is one.
        EXPECT_EQ(terminal.find(tried.Message) != std::string::npos, tried.OnTerminal) << terminal;
        if (tried.WithFile) {
            EXPECT_THAT(Files::ReadText(log), testing::HasSubstr(tried.Message));
        }
    }
}

TEST_F(LogTest, AMessageStaysOnItsLineWhateverTheNamesInItHold) {
    // Each pair is a message and how it must be written. Control bytes, with tab and 0x7f among
    // them, become \x and two hex digits, so a newline is written as \x0a and cannot begin what
    // looks like another entry. Bytes from 0x80 up stay as they are, even 0xff, which is not valid
    // UTF-8.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"read a\n2027-01-01 00:00:00 error: forged.png", "read a\\x0a2027-01-01 00:00:00 error: forged.png"},
        {"read \x1b]0;title\x07\x1b[2J.png", "read \\x1b]0;title\\x07\\x1b[2J.png"},
        {"read a\r\tb\x7f.png", "read a\\x0d\\x09b\\x7f.png"},
        {"read caf\xc3\xa9 \xff.png", "read caf\xc3\xa9 \xff.png"}};
    const fs::path log = _dir / "quorvane.log";
    Log::OpenFile(log);
    std::string lines;
    for (const auto& [message, written] : cases) {
        SCOPED_TRACE(written);
        const std::string terminal = OnTheTerminal(Log::Level::Warning, message);
        EXPECT_THAT(terminal, testing::EndsWith(std::string(written) + "\n"));
        // The one newline is the line's own end.
        EXPECT_EQ(std::ranges::count(terminal, '\n'), 1);
        lines += terminal;
    }
    // The file must hold exactly the lines that the terminal got, so opening it adds none of its
    // own.
    EXPECT_EQ(Files::ReadText(log), lines);
}

} // namespace
} // namespace quorvane::platform
