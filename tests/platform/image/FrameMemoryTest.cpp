// The memory of a stream's frames: reused frame by frame, and given back to the system with the stream.
#include "platform/image/FrameMemory.h"

#include "platform/image/PixelMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <latch>
#include <limits>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace quorvane::platform {
namespace {

/// Whether any page of the range is still mapped, as the system says.
bool Mapped(const void* start, std::size_t bytes) {
    std::vector<unsigned char> resident((bytes + 4095) / 4096);
    return mincore(const_cast<void*>(start), bytes, resident.data()) == 0 || errno != ENOMEM;
}

TEST(FrameMemory, GivesAReleasedFramesPagesToTheNextOfTheirLengthAlone) {
    // Lengths as a 1080p frame's and its decoder's planes, whose lengths differ within one picture.
    for (const std::size_t bytes : {std::size_t{1920} * 1080 * 4, std::size_t{2'088'960}, std::size_t{522'240}}) {
        FrameMemory memory;
        std::shared_ptr<std::uint8_t[]> first = memory.NewBytes(bytes);
        std::memset(first.get(), 0x5A, bytes);
        const std::uint8_t* const pages = first.get();
        first.reset();
        const std::shared_ptr<std::uint8_t[]> other = memory.NewBytes(bytes / 2 + 4096 * 1024);
        EXPECT_NE(other.get(), pages) << bytes;
        const std::shared_ptr<std::uint8_t[]> again = memory.NewBytes(bytes);
        EXPECT_EQ(again.get(), pages) << bytes;
        // Nobody cleared them: the caller writes every byte.
        EXPECT_EQ(again[bytes - 1], 0x5A) << bytes;
        const std::shared_ptr<Pixel[]> pixels = memory.NewFrame(bytes / sizeof(Pixel));
        EXPECT_NE(reinterpret_cast<std::uint8_t*>(pixels.get()), pages) << "a frame in use is never given twice";
    }
}

TEST(FrameMemory, GivesItsPagesBackToTheSystemWhenItEndsAndFramesInUseOnceReleased) {
    constexpr std::size_t Bytes = std::size_t{1280} * 720 * 4;
    std::optional<FrameMemory> memory(std::in_place);
    std::shared_ptr<std::uint8_t[]> inUse = memory->NewBytes(Bytes);
    const std::uint8_t* const kept = memory->NewBytes(Bytes).get();
    const std::uint8_t* const used = inUse.get();
    ASSERT_TRUE(Mapped(kept, Bytes));
    memory.reset();
    EXPECT_FALSE(Mapped(kept, Bytes));
    // Still the caller's to read and write.
    std::memset(inUse.get(), 1, Bytes);
    EXPECT_TRUE(Mapped(used, Bytes));
    inUse.reset();
    EXPECT_FALSE(Mapped(used, Bytes));
}

TEST(FrameMemory, FramesReleasedOnOtherThreadsComeBackWhileNewOnesAreGiven) {
    constexpr std::size_t Bytes = std::size_t{640} * 360 * 4;
    constexpr int Threads = 4;
    constexpr int FramesEach = 200;
    FrameMemory memory;
    std::latch start(Threads);
    std::vector<std::set<const std::uint8_t*>> given(Threads);
    {
        std::vector<std::jthread> threads;
        threads.reserve(Threads);
        for (int thread = 0; thread < Threads; ++thread) {
            threads.emplace_back([&, thread] {
                start.arrive_and_wait();
                for (int frame = 0; frame < FramesEach; ++frame) {
                    const std::shared_ptr<std::uint8_t[]> pixels = memory.NewBytes(Bytes);
                    given[thread].insert(pixels.get());
                    // Another thread writing the same pages at once would leave its own value here.
                    std::memset(pixels.get(), thread, Bytes);
                    ASSERT_EQ(pixels[Bytes / 2], thread);
                    ASSERT_EQ(pixels[Bytes - 1], thread);
                }
            });
        }
    }
    // No more than one frame a thread was ever in use, so no more pages than that were ever mapped.
    std::set<const std::uint8_t*> all;
    for (const auto& addresses : given)
        all.insert(addresses.begin(), addresses.end());
    EXPECT_LE(all.size(), std::size_t{Threads});
}

TEST(FrameMemory, RefusesLengthsThatCannotBeMapped) {
    FrameMemory memory;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    for (const std::size_t bytes : {std::size_t{0}, most, most - LargePage})
        EXPECT_THROW(static_cast<void>(memory.NewBytes(bytes)), std::bad_alloc) << bytes;
    EXPECT_THROW(static_cast<void>(memory.NewFrame(most / sizeof(Pixel))), std::bad_alloc);
}

} // namespace
} // namespace quorvane::platform
