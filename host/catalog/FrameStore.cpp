/*
 * Turns the frames of a video into one block of bytes and back. Writing appends the magic, the
 * header and then the records field by field; reading takes them off the front of a shrinking span
 * in the same order, so both sides must change together. The header's counts are checked against
 * the bytes at hand before anything is allocated for them, and each record's numbers are checked
 * once it is read.
 */
#include "host/catalog/FrameStore.h"

#include "core/image/LandmarkLayout.h"
#include "host/catalog/CorruptFile.h"
#include "host/catalog/StoredRanges.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace quorvane::FrameStore {

namespace {

static_assert(std::endian::native == std::endian::little, "fields are copied as they lie in memory");

constexpr std::array<std::uint8_t, 4> Magic{'Q', 'R', 'N', 'V'};
constexpr int FirstVersionWithSourceFrame = 2;
constexpr int FirstVersionWithFractionalCrops = 3;
constexpr size_t FieldBytes = 4;

// Copied to and from the file as a whole, so the order and width of these fields are the file
// format itself.
struct Header {
    std::int32_t FileVersion;
    std::int32_t RecordCount;
    float Fps;
    std::int32_t LandmarkCount;
    std::int32_t PoseCount;

    [[nodiscard]] bool HasSourceFrames() const { return FileVersion >= FirstVersionWithSourceFrame; }
    // With 98 landmarks and 3 pose values, a version 3 record takes 4 * (2 + 3 + 196) = 804 bytes
    // and a version 1 record 800. The sum is unsigned and 64 bits wide: large counts cannot wrap
    // it, but negative ones would, so they must be refused beforehand.
    [[nodiscard]] std::uint64_t RecordBytes() const {
        const std::uint64_t scalars = HasSourceFrames() ? 2 : 1;
        return FieldBytes * (scalars + PoseCount + std::uint64_t{2} * LandmarkCount);
    }
};

// Padding in either struct would be written out with it and shift every field behind it.
static_assert(sizeof(Header) == 5 * FieldBytes && sizeof(Vec2) == 2 * FieldBytes);

template <class T>
void Put(std::vector<std::uint8_t>& bytes, const T& value) {
    const size_t offset = bytes.size();
    bytes.resize(offset + sizeof(T));
    std::memcpy(&bytes[offset], &value, sizeof(T));
}

/// Reads a value from the front of `rest`.
template <class T>
T Take(std::span<const std::uint8_t>& rest) {
    if (rest.size() < sizeof(T))
        throw CorruptFile("The file is cut short");
    T value;
    std::memcpy(&value, rest.data(), sizeof(T));
    rest = rest.subspan(sizeof(T));
    return value;
}

// Allocates for `count` before reading, so the count must have passed CheckCounts.
template <class T>
std::vector<T> TakeArray(std::span<const std::uint8_t>& rest, int count) {
    std::vector<T> values(count);
    for (T& value : values)
        value = Take<T>(rest);
    return values;
}

/// Nothing may be allocated for the counts before they have passed here.
void CheckCounts(const Header& header, size_t bytesAfterHeader) {
    if (header.RecordCount < 0 || header.LandmarkCount < 0 || header.PoseCount < 0)
        throw CorruptFile("A count is negative");
    // A file without records may have a landmark count of 0, which is what Serialize writes for no
    // frames.
    if (header.RecordCount > 0 && header.LandmarkCount < LandmarkLayout::Count)
        throw CorruptFile("A record has too few landmarks");
    // Dividing avoids a product that might overflow, and a record is never smaller than 4 bytes,
    // so the divisor is not 0. With 2000 bytes left and records of 804, two records pass and three
    // are refused.
    if (static_cast<std::uint64_t>(header.RecordCount) > bytesAfterHeader / header.RecordBytes())
        throw CorruptFile("The file is cut short");
}

} // namespace

std::vector<std::uint8_t> Serialize(std::span<const VideoFrameData> frames, float fps) {
    const size_t landmarkCount = frames.empty() ? 0 : frames.front().RawLandmarks.size();
    const size_t poseCount = frames.empty() ? 0 : frames.front().HeadPose.size();
    const Header header{Version, static_cast<std::int32_t>(frames.size()), fps,
                        static_cast<std::int32_t>(landmarkCount), static_cast<std::int32_t>(poseCount)};

    std::vector<std::uint8_t> bytes;
    bytes.reserve(sizeof(Magic) + sizeof(Header) + frames.size() * header.RecordBytes());
    Put(bytes, Magic);
    Put(bytes, header);
    for (const VideoFrameData& frame : frames) {
        if (frame.RawLandmarks.size() < landmarkCount)
            throw std::invalid_argument("A frame has fewer landmarks than the first one.");
        // The type is spelled out to fix the field at 4 bytes, as RecordBytes counts it.
        Put<std::int32_t>(bytes, frame.SourceFrame);
        Put(bytes, frame.Pix2mm);
        for (size_t i = 0; i < poseCount; ++i)
            Put(bytes, i < frame.HeadPose.size() ? frame.HeadPose[i] : 0.0f);
        for (size_t i = 0; i < landmarkCount; ++i)
            Put(bytes, frame.RawLandmarks[i]);
    }
    return bytes;
}

Contents Deserialize(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < Magic.size() || !std::ranges::equal(bytes.first(Magic.size()), Magic))
        throw CorruptFile("Not a frames.bin file");
    std::span<const std::uint8_t> rest = bytes.subspan(Magic.size());
    const auto header = Take<Header>(rest);
    CheckCounts(header, rest.size());
    // Checked even when there are no records, so a file of no frames still needs a plausible rate.
    if (!StoredRanges::IsFrameRate(header.Fps))
        throw CorruptFile("The frame rate is out of any possible range");

    Contents contents{.Frames = std::vector<VideoFrameData>(header.RecordCount),
                      .Fps = header.Fps,
                      .CropsKeepFractions = header.FileVersion >= FirstVersionWithFractionalCrops};
    for (int index = 0; index < header.RecordCount; ++index) {
        VideoFrameData& frame = contents.Frames[index];
        // Version 1 stored no frame numbers, so its records are taken to be consecutive: record 5
        // is source frame 5.
        frame.SourceFrame = header.HasSourceFrames() ? Take<std::int32_t>(rest) : index;
        frame.Pix2mm = Take<float>(rest);
        frame.HeadPose = TakeArray<float>(rest, header.PoseCount);
        frame.RawLandmarks = TakeArray<Vec2>(rest, header.LandmarkCount);
        // One bad number refuses the whole file; no partial list is returned.
        if (frame.SourceFrame < 0 || !StoredRanges::IsScale(frame.Pix2mm) || !StoredRanges::AreAngles(frame.HeadPose) ||
            !StoredRanges::ArePoints(frame.RawLandmarks))
            throw CorruptFile(fmt::format("Record {} holds a number out of any possible range", index));
    }
    return contents;
}

} // namespace quorvane::FrameStore
