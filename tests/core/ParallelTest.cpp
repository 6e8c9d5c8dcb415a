// How work that goes beside the first sharing-out is placed among its parts.
#include "core/image/Parallel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane {
namespace {

/// Runs every part in turn on this thread, and notes what each part of each sharing-out ran.
class Noting final : public Parallel {
public:
    [[nodiscard]] int Width() const override { return 4; }
    void Run(int parts, const std::function<void(int part)>& body) override {
        Calls.emplace_back();
        for (int part = 0; part < parts; ++part)
            body(part);
    }

    /// Per sharing-out, what its parts ran in order: "a2" for part 2 asked for, "b1" for part 1 of the work beside.
    std::vector<std::vector<std::string>> Calls;
};

TEST(BesideFirstRun, GivesTheCallerAPartAskedForAndTheWorkBesideToTheNextOnes) {
    struct Case {
        const char* Name;
        std::vector<int> Asked; // the parts of each sharing-out made, in turn
        std::vector<std::vector<std::string>> Ran;
    };
    const Case cases[] = {
        {"one sharing-out", {3}, {{"a0", "b0", "b1", "a1", "a2"}}},
        {"one part asked for", {1}, {{"a0", "b0", "b1"}}},
        {"the second goes as asked", {2, 2}, {{"a0", "b0", "b1", "a1"}, {"a0", "a1"}}},
        {"none asked for at first, then some", {0, 1}, {{}, {"a0", "b0", "b1"}}},
        {"none at all: Finish reads the work beside", {}, {{"b0", "b1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Noting threads;
        const auto note = [&](const char* kind, int part) {
            threads.Calls.back().push_back(kind + std::to_string(part));
        };
        BesideFirstRun beside(threads, 2, [&](int part) { note("b", part); });
        for (const int asked : c.Asked)
            beside.Run(asked, [&](int part) { note("a", part); });
        // What Finish runs, where it runs anything, as a sharing-out of its own.
        threads.Calls.emplace_back();
        beside.Finish();
        if (threads.Calls.back().empty())
            threads.Calls.pop_back();
        EXPECT_EQ(threads.Calls, c.Ran);
    }
}

} // namespace
} // namespace quorvane
