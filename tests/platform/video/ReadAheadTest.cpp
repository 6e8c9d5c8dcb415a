// The queue of frames read ahead: in order, bounded, and quick to stop.
#include "platform/video/ReadAhead.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace quorvane::platform {
namespace {

using namespace std::chrono_literals;

/// A frame one pixel wide whose red byte is its index.
Texture Numbered(int index) {
    return {1, 1, std::vector{Pixel{static_cast<std::uint8_t>(index), 0, 0, 255}}};
}

int NumberOf(const Texture& frame) {
    return frame.Pixels().front().R;
}

TEST(ReadAhead, GivesTheFramesInOrderAndReadsNoFurtherThanItsRoomAllows) {
    constexpr int Capacity = 3;
    std::atomic<int> reads = 0;
    ReadAhead queue([&](int index) { return ++reads, Numbered(index); }, 5, 20, Capacity);
    for (int index = 5; index < 20; ++index) {
        EXPECT_EQ(queue.Next(), index);
        // Give the reader time to fill its room, and more.
        std::this_thread::sleep_for(2ms);
        EXPECT_LE(reads, index - 5 + Capacity);
        EXPECT_EQ(NumberOf(queue.Take()), index);
    }
    EXPECT_EQ(reads, 15);
}

TEST(ReadAhead, StopsWithoutReadingOnAndPassesAnErrorToTheTaker) {
    std::atomic<int> reads = 0;
    {
        const ReadAhead queue(
            [&](int index) {
                ++reads;
                return Numbered(index);
            },
            0, 1000, 2);
        std::this_thread::sleep_for(5ms);
    }
    const int readBeforeStopping = reads;
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(reads, readBeforeStopping);
    EXPECT_LE(readBeforeStopping, 2);

    ReadAhead failing(
        [](int index) {
            if (index == 1)
                throw std::runtime_error("damaged");
            return Numbered(index);
        },
        0, 3, 1);
    EXPECT_EQ(NumberOf(failing.Take()), 0);
    EXPECT_THROW(static_cast<void>(failing.Take()), std::runtime_error);
    EXPECT_EQ(NumberOf(failing.Take()), 2);
}

} // namespace
} // namespace quorvane::platform
