// The one pool of threads: shared-out work covers every part once, on lent threads where they can be had.
#include "platform/loop/WorkerPool.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sched.h>

namespace quorvane::platform {
namespace {

TEST(WorkerPool, RunsEveryPartOnceThePartZeroOnTheCallerAndAllThereWhenNoThreadCanBeHad) {
    WorkerPool stopped(4);
    stopped.Stop();
    WorkerPool one(1);
    WorkerPool four(4);
    for (WorkerPool* pool : {&stopped, &one, &four}) {
        constexpr int Parts = 50;
        const auto caller = std::this_thread::get_id();
        std::vector<std::atomic<int>> runs(Parts);
        std::mutex threadsMutex;
        std::set<std::thread::id> threads;
        pool->Run(Parts, [&](int part) {
            ++runs[part];
            if (part == 0) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
            }
            const std::scoped_lock lock(threadsMutex);
            threads.insert(std::this_thread::get_id());
        });
        for (int part = 0; part < Parts; ++part)
            EXPECT_EQ(runs[part], 1) << "part " << part << " of a pool of " << pool->Width();
        if (pool != &four) {
            EXPECT_EQ(threads, std::set{caller}) << "a pool of " << pool->Width() << " lends no thread";
        }
    }
}

TEST(WorkerPool, WorkSharedOutFromItsOwnThreadsEndsAndAnErrorReachesTheCallerAfterEveryPart) {
    WorkerPool pool(2);
    // Every thread of the pool busy sharing out more: the callers do what nobody else can take.
    std::atomic<int> inner = 0;
    pool.Run(4, [&](int) { pool.Run(8, [&](int) { ++inner; }); });
    EXPECT_EQ(inner, 32);

    std::atomic<int> ended = 0;
    EXPECT_THROW(pool.Run(6,
                          [&](int part) {
                              ++ended;
                              if (part % 2 == 1)
                                  throw std::runtime_error("no room");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ended, 6);
}

TEST(WorkerPool, QueuesJobsBeyondItsSizeButLendsOnlyAFreeThread) {
    WorkerPool pool(1);
    std::latch busy(1);
    std::latch release(1);
    pool.Start([&] {
        busy.count_down();
        release.wait();
    });
    busy.wait();
    EXPECT_FALSE(pool.TryStart([] {})) << "its only thread is taken";
    std::latch queuedRan(1);
    pool.Start([&] { queuedRan.count_down(); });
    release.count_down();
    queuedRan.wait();
    pool.Stop();
    EXPECT_FALSE(pool.TryStart([] {})) << "stopped";
}

TEST(WorkerPool, ThreadsToldOfWorkTakeItWhenItComesAndSleepAgainWhenItDoesNot) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    WorkerPool pool(4);
    const auto helped = [&] {
        // The caller's part waits for a helper's, so that the work ends only if a thread of the pool takes it.
        constexpr int Parts = 4;
        std::vector<std::atomic<int>> runs(Parts);
        std::atomic<bool> helper = false;
        pool.Run(Parts, [&](int part) {
            ++runs[part];
            if (part == 0) {
                helper.wait(false);
            } else {
                helper = true;
                helper.notify_all();
            }
        });
        for (int part = 0; part < Parts; ++part)
            EXPECT_EQ(runs[part], 1) << "part " << part;
    };
    const auto allAsleep = [&] {
        while (!pool.AllAsleep())
            std::this_thread::yield();
    };
    helped();
    // Work that comes long after it was expected, long before it, to threads that sleep by then, and when expected.
    struct Case {
        std::chrono::hours Offset;
        bool Asleep;
    };
    for (const auto [offset, asleep] : {Case{-1h, true}, Case{1h, true}, Case{0h, false}}) {
        SCOPED_TRACE(offset.count());
        pool.ExpectWork(Clock::now() + offset);
        if (asleep)
            allAsleep();
        helped();
    }
    // When no work comes, every thread sleeps again, though told of work just now. Told, none counts as asleep until
    // it sleeps anew: how soon that is depends on the machine, so only that they all do is asked.
    pool.ExpectWork(Clock::now());
    allAsleep();
    // Told of work an hour away, the threads still stop at once.
    pool.ExpectWork(Clock::now() + 1h);
    allAsleep();
    pool.Stop();
}

TEST(WorkerPool, AThreadThatWouldOnlyTakeTheCoreOfTheWorkItWaitsForIsNotToldOfWork) {
    // A pool of one lends its thread to no sharing-out, and on one core a thread woken to look for work only keeps
    // the networks' thread from that core: it sleeps on.
    WorkerPool one(1);
    std::latch ran(1);
    one.Start([&] { ran.count_down(); });
    ran.wait();
    while (!one.AllAsleep())
        std::this_thread::yield();
    EXPECT_FALSE(one.WaitsAwake());
    one.ExpectWork(std::chrono::steady_clock::now());
    EXPECT_TRUE(one.AllAsleep());
    one.Stop();
    // Where it has a thread to spare, a pool waits awake.
    EXPECT_TRUE(WorkerPool(2).WaitsAwake());
}

TEST(WorkerPool, IsAsWideAsTheCoresThatTheProgramMayRunOn) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    // Pinned to one core and then to two, as a container or a pinned start would have it.
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE && cores.size() < 2; ++core) {
        if (CPU_ISSET(core, &all))
            cores.push_back(core);
    }
    cpu_set_t pinned;
    CPU_ZERO(&pinned);
    for (std::size_t count = 1; count <= cores.size(); ++count) {
        CPU_SET(cores[count - 1], &pinned);
        ASSERT_EQ(::sched_setaffinity(0, sizeof pinned, &pinned), 0);
        EXPECT_EQ(WorkerPool::SizeForMachine(), static_cast<int>(count));
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(WorkerPool::SizeForMachine(), std::min(CPU_COUNT(&all), WorkerPool::MaxThreads));
}

} // namespace
} // namespace quorvane::platform
