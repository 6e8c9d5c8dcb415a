/*
 * Drives the current FrameLoop by hand, a frame at a time with Platform.Step or until a task ends
 * with Platform.Await. Callbacks and routines append to the shared Events, so that most
 * expectations are about order: what came before a frame was presented and what after it. The
 * other tests cover the hand-over between workers and the main thread, and how routines end when
 * their scope, their loop's workers or their own code fails them.
 */
#include "platform/loop/FrameLoop.h"

#include "platform/loop/TaskScope.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <atomic>

namespace quorvane::platform {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::HasSubstr;

struct FrameLoopTest : testing::Test {
    test::TestPlatform Platform;
    std::vector<std::string> Events;

    // The routine's frame keeps its own copy of `held` until it ends or is destroyed, so the
    // pointer's use count shows whether the routine still exists.
    Task<> NoteAfterOneFrame(std::shared_ptr<int> held = nullptr) {
        co_await NextFrame();
        Events.emplace_back(held ? "continued holding" : "continued");
    }
};

TEST_F(FrameLoopTest, ARoutineContinuesOnlyAfterItsChangesWerePresented) {
    const Subscription presents = FrameLoop::Current().Present.Add([&] { Events.emplace_back("present"); });
    Platform.Await(NoteAfterOneFrame());
    // The routine begins before the first frame and continues in the second, ahead of that frame's
    // own present.
    EXPECT_THAT(Events, ElementsAre("present", "continued", "present"));
}

TEST_F(FrameLoopTest, WhileUnpacedARoutineContinuesOnlyAfterAFrameThatPaints) {
    FrameLoop& loop = FrameLoop::Current();
    const Subscription presents =
        loop.Present.Add([&] { Events.emplace_back(loop.PaintsThisFrame() ? "paint" : "skip"); });
    const auto stepped = [&] { Events.emplace_back("stepped"); };
    constexpr double Step = 1.0 / 64; // exact, and a twentieth of a second lies between three and four of them
    {
        const FrameLoop::Unpaced unpaced(loop);
        Platform.Step(Step);
        TaskScope scope;
        scope.Start(NoteAfterOneFrame());
        // What the routine needs is passed as a parameter, which is copied into its frame. A
        // capture would belong to the lambda, a temporary that is gone before the routine
        // continues.
        scope.Start([](auto then) -> Task<> {
            co_await NextStep();
            then();
        }(stepped));
        for (int frame = 0; frame < 5; ++frame)
            Platform.Step(Step);
    }
    Platform.Step(Step);
    // Three steps after a paint make 0.047 s, too little for the next, and four make 0.0625 s, so
    // frames 1 and 5 paint. NextStep ends in frame 2, NextFrame only in frame 6, after the paint.
    // Frame 7 comes two steps after a paint and paints because the loop is paced again.
    EXPECT_THAT(Events, ElementsAre("paint", "stepped", "skip", "skip", "skip", "paint", "continued", "skip", "paint"));
}

TEST_F(FrameLoopTest, AWaitForAPaintEndsInTheFrameThatPaintsOnceItIsPresented) {
    FrameLoop& loop = FrameLoop::Current();
    TaskScope scope;
    const auto noteAfterPaint = [&](std::string name) {
        scope.Start([](FrameLoopTest& test, std::string note) -> Task<> {
            co_await NextPaint();
            test.Events.push_back(std::move(note));
        }(*this, std::move(name)));
    };
    // Cleared by the first present, so that only one wait is begun from inside the callback.
    bool waitWhilePresenting = true;
    const Subscription presents = loop.Present.Add([&] {
        Events.emplace_back(loop.PaintsThisFrame() ? "paint" : "skip");
        // A wait begun while a frame is presented did not see that frame drawn.
        if (std::exchange(waitWhilePresenting, false))
            noteAfterPaint("begun while presenting");
    });
    constexpr double Step = 1.0 / 64;
    const FrameLoop::Unpaced unpaced(loop);
    Platform.Step(Step);
    noteAfterPaint("drawn");
    for (int frame = 0; frame < 4; ++frame)
        Platform.Step(Step);
    // Both waits miss the first paint and end within the step of the second, after its present and
    // in the order they were begun. No further step is needed, unlike with NextFrame.
    EXPECT_THAT(Events, ElementsAre("paint", "skip", "skip", "skip", "paint", "begun while presenting", "drawn"));
}

TEST_F(FrameLoopTest, HoldersOfUnpacedReleasedInAnyOrderLeaveTheLoopPaced) {
    FrameLoop& loop = FrameLoop::Current();
    for (const bool firstLetGoFirst : {true, false}) {
        SCOPED_TRACE(firstLetGoFirst);
        auto first = std::make_unique<FrameLoop::Unpaced>(loop);
        auto second = std::make_unique<FrameLoop::Unpaced>(loop);
        (firstLetGoFirst ? first : second).reset();
        // One holder is left, whichever went first, and that is enough to keep the loop unpaced.
        EXPECT_EQ(loop.StepRate(), FrameLoop::UnpacedFrameRate);
        (firstLetGoFirst ? second : first).reset();
        EXPECT_EQ(loop.StepRate(), loop.TargetFrameRate);
        EXPECT_FALSE(loop.IsUnpaced());
    }
    // A routine unwound as the app quits lets go after its loop has gone.
    auto kept = std::make_unique<FrameLoop::Unpaced>(loop);
    // `loop` refers to the old loop and must not be used from here on; the new one is asked for
    // below.
    Platform.Restart();
    kept.reset();
    EXPECT_FALSE(FrameLoop::Current().IsUnpaced());
}

TEST_F(FrameLoopTest, WorkersAnswerOnTheMainThreadWithTheirValueOrError) {
    const auto main = FrameLoop::MainDispatcher();
    // A unique_ptr can only be moved, so this also shows that a worker's answer needs no copy.
    EXPECT_FALSE(*Platform.Await(RunOnWorker([main] { return std::make_unique<bool>(main->IsMainThread()); })));

    bool sentToMain = false;
    Platform.Await(RunOnWorker([&] { main->Send([&] { sentToMain = main->IsMainThread(); }); }));
    EXPECT_TRUE(sentToMain);

    // The error crosses twice, from the main thread into the worker's Send and from the worker out
    // of Await, and keeps its type.
    EXPECT_THROW(Platform.Await(RunOnWorker([main] { main->Send([] { throw std::domain_error("x"); }); })),
                 std::domain_error);
}

TEST_F(FrameLoopTest, ShuttingDownEndsAWaitingHandOverWithAnError) {
    const auto main = FrameLoop::MainDispatcher();
    std::atomic<bool> ran = false;
    std::atomic<bool> failed = false;
    const Task<> work = RunOnWorker([&] {
        try {
            main->Send([&] { ran = true; });
        } catch (const std::runtime_error&) {
            failed = true;
        }
    });
    // Waits until the worker's Send has queued its call. Otherwise the workers might be stopped
    // before there was any hand-over to end.
    main->WaitForWork(1min);

    FrameLoop::Current().StopWorkers();
    Platform.Step();
    EXPECT_TRUE(failed);
    EXPECT_FALSE(ran);
    EXPECT_FALSE(work.IsDone());
}

TEST_F(FrameLoopTest, DestroyingAScopeUnwindsItsRoutines) {
    const auto held = std::make_shared<int>();
    {
        TaskScope scope;
        scope.Start(NoteAfterOneFrame(held));
        // One count is the test's own, the other the waiting routine's.
        EXPECT_EQ(held.use_count(), 2);
    }
    EXPECT_EQ(held.use_count(), 1);
    // Enough frames for the routine to have continued, had the loop still known of it.
    Platform.Step();
    Platform.Step();
    EXPECT_THAT(Events, ElementsAre());
}

TEST_F(FrameLoopTest, ErrorsOfCallbacksAndRoutinesAreLoggedAndTheFrameGoesOn) {
    FrameLoop& loop = FrameLoop::Current();
    const Subscription failing = loop.Update.Add([] { throw std::runtime_error("in a callback"); });
    const Subscription next = loop.Update.Add([&] { Events.emplace_back("updated"); });
    Platform.Step();

    const Promise<int> answer;
    TaskScope scope;
    scope.Start(answer.Wait());
    // No step follows, so the error must be logged without waiting for another frame.
    answer.Reject(std::make_exception_ptr(std::runtime_error("in a routine")));

    EXPECT_THAT(Events, ElementsAre("updated"));
    EXPECT_THAT(Platform.Errors(), ElementsAre(HasSubstr("in a callback"), HasSubstr("in a routine")));
}

} // namespace
} // namespace quorvane::platform
