// The queue of frames read ahead: in order, bounded, and quick to stop.
#include "platform/video/ReadAhead.h"
#include "platform/loop/WorkerPool.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <thread>

namespace quorvane::platform {
namespace {

/// A frame one pixel wide whose red byte is its index.
Texture Numbered(int index) {
    return {1, 1, std::vector{Pixel{static_cast<std::uint8_t>(index), 0, 0, 255}}};
}

int NumberOf(const Texture& frame) {
    return frame.Pixels().front().R;
}

TEST(ReadAhead, GivesTheFramesInOrderAndReadsNoFurtherThanItsRoomAllows) {
    constexpr int First = 5;
    constexpr int End = 20;
    constexpr int Capacity = 3;
    WorkerPool pool(2);
    std::atomic<int> reads = 0;
    // Counted before each Take, so that a read which that Take makes room for is never one too many.
    std::atomic<int> taken = 0;
    ReadAhead queue(
        [&](int index) {
            EXPECT_LT(index - First, taken + Capacity) << "frame " << index << " was read with no room for it";
            ++reads;
            reads.notify_all();
            return Numbered(index);
        },
        First, End, Capacity, &pool);
    for (int index = First; index < End; ++index) {
        EXPECT_EQ(queue.Next(), index);
        // The reader fills its room before a frame is taken, so that a read beyond it would come now.
        const int full = std::min(taken + Capacity, End - First);
        for (int seen = reads; seen < full; seen = reads)
            reads.wait(seen);
        ++taken;
        EXPECT_EQ(NumberOf(queue.Take()), index);
    }
    EXPECT_EQ(reads, End - First);
}

TEST(ReadAhead, StopsWithoutReadingOn) {
    // Room for every frame: only stopping keeps the reader from reading them all.
    constexpr int Frames = 100'000;
    WorkerPool pool(1);
    std::latch reading(1);
    std::latch stopping(1);
    std::atomic<int> reads = 0;
    auto queue = std::make_unique<ReadAhead>(
        [&](int index) {
            ++reads;
            if (index == 0) {
                reading.count_down();
                stopping.wait();
            }
            return Numbered(index);
        },
        0, Frames, Frames, &pool);
    reading.wait();
    // Destroyed while its reader is inside a read, the queue waits for that read and lets no other begin.
    std::thread destroyer([&] {
        stopping.count_down();
        queue.reset();
    });
    destroyer.join();
    const int readUntilStopped = reads;
    EXPECT_LT(readUntilStopped, Frames) << "the reader read on after it was told to stop";
    // Had the reader outlived the queue, it would read on until its thread is taken back here.
    pool.Stop();
    EXPECT_EQ(reads, readUntilStopped) << "a frame was read after the queue had gone";
}

TEST(ReadAhead, ReadsOnTheTakersThreadWhereNoThreadCanBeHadAndPassesAnErrorToIt) {
    WorkerPool stopped;
    stopped.Stop();
    WorkerPool running(1);
    for (WorkerPool* pool : {static_cast<WorkerPool*>(nullptr), &stopped, &running}) {
        const auto taker = std::this_thread::get_id();
        std::atomic<int> readHere = 0;
        ReadAhead failing(
            [&](int index) {
                readHere += std::this_thread::get_id() == taker;
                if (index == 1)
                    throw std::runtime_error("damaged");
                return Numbered(index);
            },
            0, 3, 1, pool);
        EXPECT_EQ(NumberOf(failing.Take()), 0);
        EXPECT_THROW(static_cast<void>(failing.Take()), std::runtime_error);
        EXPECT_EQ(NumberOf(failing.Take()), 2);
        EXPECT_EQ(readHere, pool == &running ? 0 : 3);
    }
}

} // namespace
} // namespace quorvane::platform
