// Work shared out by one thread and helped with by the one that waits for it and by free threads of the pool.
#include "host/video/WaitersHelp.h"

#include "platform/loop/WorkerPool.h"

#include <gmock/gmock.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <latch>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorvane {
namespace {

/// Helps `work` from another thread until `ended` holds.
class Waiter {
public:
    Waiter(WaitersHelp& work, const std::atomic<bool>& ended)
        : _thread([&work, &ended] {
              while (!ended)
                  work.Help();
          }) {}
    ~Waiter() { _thread.join(); }
    Waiter(const Waiter&) = delete;
    Waiter& operator=(const Waiter&) = delete;

    [[nodiscard]] std::thread::id Id() const { return _thread.get_id(); }

private:
    std::thread _thread;
};

/// Who helps the worker.
enum class Helpers { None, Waiter, Pool };

TEST(WaitersHelp, EveryPartRunsOnceOnTheWorkerAloneOrHelpedAndWhatAPartSharesOutStaysOnItsThread) {
    for (const Helpers helpers : {Helpers::None, Helpers::Waiter, Helpers::Pool}) {
        SCOPED_TRACE(static_cast<int>(helpers));
        const bool waited = helpers != Helpers::None;
        platform::WorkerPool pool(3);
        WaitersHelp work(&pool, helpers == Helpers::Pool ? 2 : 0);
        std::atomic<bool> ended = false;
        std::optional<Waiter> waiter;
        if (helpers == Helpers::Waiter)
            waiter.emplace(work, ended);
        constexpr int Parts = WaitersHelp::Bands;
        std::vector<std::atomic<int>> runs(Parts);
        std::atomic<bool> helped = false;
        std::mutex mutex;
        std::vector<std::pair<std::thread::id, std::thread::id>> nested;
        const auto worker = std::this_thread::get_id();
        work.Run(Parts, [&](int part) {
            ++runs[part];
            const auto thread = std::this_thread::get_id();
            if (thread != worker)
                helped = true;
            // The worker's first part waits for a helper to take one, so that both run some.
            if (waited && part == 0) {
                while (!helped) {
                }
            }
            work.Run(2, [&](int) {
                const std::scoped_lock lock(mutex);
                nested.emplace_back(thread, std::this_thread::get_id());
            });
        });
        ended = true;
        waiter.reset();
        for (int part = 0; part < Parts; ++part)
            EXPECT_EQ(runs[part], 1) << "part " << part;
        EXPECT_EQ(helped, waited);
        EXPECT_EQ(nested.size(), 2 * Parts);
        for (const auto& [outer, inner] : nested)
            EXPECT_EQ(outer, inner);
    }
}

TEST(WaitersHelp, AnErrorOfAPartAHelperRanReachesTheWorkerOnceEveryPartHasEnded) {
    for (const Helpers helpers : {Helpers::Waiter, Helpers::Pool}) {
        SCOPED_TRACE(static_cast<int>(helpers));
        platform::WorkerPool pool(3);
        WaitersHelp work(&pool, helpers == Helpers::Pool ? 2 : 0);
        std::atomic<bool> ended = false;
        std::atomic<int> done = 0;
        std::optional<Waiter> waiter;
        if (helpers == Helpers::Waiter)
            waiter.emplace(work, ended);
        const auto worker = std::this_thread::get_id();
        std::atomic<bool> thrown = false;
        EXPECT_THROW(work.Run(WaitersHelp::Bands,
                              [&](int part) {
                                  if (std::this_thread::get_id() != worker) {
                                      ++done;
                                      thrown = true;
                                      throw std::runtime_error("no room");
                                  }
                                  // The worker's first part lets a helper take the next one and fail.
                                  if (part == 0) {
                                      while (!thrown) {
                                      }
                                  }
                                  ++done;
                              }),
                     std::runtime_error);
        EXPECT_EQ(done, WaitersHelp::Bands);
        ended = true;
    }
}

/// Whether the system holds thread `tid` of this process asleep, as it does one that waits in a futex.
bool Sleeps(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The state follows the name, which is in brackets and may hold spaces.
    const auto name = line.rfind(')');
    return name != std::string::npos && line.size() > name + 2 && line[name + 2] == 'S';
}

TEST(WaitersHelp, AWorkerWhosePartAHelperStillRunsLongSleepsAndLeavesTheCoreToIt) {
    // On a busy machine a helper can lose its core in the middle of a part: the worker must not keep one from it.
    WaitersHelp work;
    std::atomic<bool> ended = false;
    std::atomic<bool> claimed = false;
    std::latch released(1);
    std::atomic<pid_t> workerTid = 0;
    std::thread worker([&] {
        workerTid = ::gettid();
        work.Run(2, [&](int part) {
            if (part == 1) {
                claimed = true;
                released.wait();
            } else {
                while (!claimed)
                    std::this_thread::yield();
            }
        });
    });
    {
        const Waiter waiter(work, ended);
        while (!claimed || !Sleeps(workerTid))
            std::this_thread::yield();
        released.count_down();
        worker.join();
        ended = true;
    }
    EXPECT_TRUE(claimed);
}

} // namespace
} // namespace quorvane
