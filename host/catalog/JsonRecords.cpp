#include "host/catalog/JsonRecords.h"

#include "host/catalog/CorruptFile.h"
#include "host/catalog/StoredRanges.h"
#include "host/catalog/Timestamp.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace quorvane::JsonRecords {

namespace {

/// Keeps its keys in order and gives a float no more digits than it needs.
using JsonOut =
    nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t, float>;
/// Not the ordered kind, which copies nested values recursively as it grows: deep nesting would overflow the stack.
using JsonIn = nlohmann::json;

constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr std::string_view NanText = "NaN";
constexpr std::string_view InfinityText = "Infinity";
constexpr std::string_view NegativeInfinityText = "-Infinity";

// Writing

JsonOut Number(float value) {
    if (std::isfinite(value))
        return value;
    return std::isnan(value) ? NanText : value > 0 ? InfinityText : NegativeInfinityText;
}

template <class Range, class Project>
JsonOut ArrayOf(const Range& range, Project project) {
    JsonOut array = JsonOut::array();
    for (const auto& element : range)
        array.push_back(std::invoke(project, element));
    return array;
}

JsonOut Coordinates(std::span<const Vec2> points, float Vec2::*axis) {
    return ArrayOf(points, [axis](Vec2 point) { return Number(point.*axis); });
}

Bytes Dump(const JsonOut& record) {
    return platform::Files::ToBytes(record.dump(-1, ' ', false, JsonOut::error_handler_t::replace));
}

// Reading

void Expect(bool fits, std::string_view kind, const JsonIn& value) {
    if (!fits)
        throw CorruptFile(fmt::format("Expected {}, found {}", kind, value.type_name()));
}

void Read(const JsonIn& value, bool& flag) {
    Expect(value.is_boolean(), "a boolean", value);
    flag = value.get<bool>();
}

void Read(const JsonIn& value, int& integer) {
    Expect(value.is_number(), "an integer", value);
    const auto number = value.get<double>();
    Expect(number == std::trunc(number) && number >= std::numeric_limits<int>::min() &&
               number <= std::numeric_limits<int>::max(),
           "a 32-bit integer", value);
    integer = static_cast<int>(number);
}

void Read(const JsonIn& value, float& number) {
    if (value.is_number()) {
        // Beyond a float's range, as no value that the app writes is.
        const auto wide = value.get<double>();
        number = std::abs(wide) <= std::numeric_limits<float>::max()
                     ? static_cast<float>(wide)
                     : std::copysign(Infinity, static_cast<float>(wide));
        return;
    }
    const std::string_view text = value.is_string() ? value.get<std::string_view>() : "";
    Expect(text == NanText || text == InfinityText || text == NegativeInfinityText, "a number", value);
    number = text == NanText ? std::numeric_limits<float>::quiet_NaN() : text == InfinityText ? Infinity : -Infinity;
}

void Read(const JsonIn& value, std::string& text) {
    Expect(value.is_string() || value.is_null(), "a string", value);
    text = value.is_string() ? value.get<std::string>() : "";
}

void Read(const JsonIn& value, MeasureState& state);

template <class T>
void Read(const JsonIn& value, std::vector<T>& array) {
    Expect(value.is_array(), "an array", value);
    for (const JsonIn& item : value) {
        T element{};
        Read(item, element);
        array.push_back(std::move(element));
    }
}

template <class T>
T Field(const JsonIn& record, std::string_view key) {
    T field{};
    if (const auto found = record.find(key); found != record.end() && !found->is_null())
        Read(*found, field);
    return field;
}

void Read(const JsonIn& value, MeasureState& state) {
    Expect(value.is_object(), "an object", value);
    state = {Field<std::string>(value, "label"), Field<bool>(value, "enabled"),
             Field<std::vector<std::string>>(value, "itemNames"), Field<std::vector<bool>>(value, "itemEnabled")};
    if (state.ItemNames.size() != state.ItemEnabled.size()) {
        state.ItemNames.clear();
        state.ItemEnabled.clear();
    }
}

/// Pairs up two parallel arrays, of which the first sets the length.
template <class Pair, class First, class Second>
std::vector<Pair> Zip(const JsonIn& record, std::string_view firstKey, std::string_view secondKey) {
    const auto firsts = Field<std::vector<First>>(record, firstKey);
    const auto seconds = Field<std::vector<Second>>(record, secondKey);
    if (seconds.size() < firsts.size())
        throw CorruptFile(fmt::format(R"("{}" is shorter than "{}")", secondKey, firstKey));
    std::vector<Pair> pairs;
    for (size_t i = 0; i < firsts.size(); ++i)
        pairs.push_back({firsts[i], seconds[i]});
    return pairs;
}

/// For a value that no analysis gives, such as a landmark a thousand kilometres off the crop.
void RequireInRange(bool inRange, std::string_view key) {
    if (!inRange)
        throw CorruptFile(fmt::format(R"("{}" holds a number out of any possible range)", key));
}

/// The files nest three levels at most. A deeper value is malformed, and is refused before it takes memory.
constexpr int MaxDepth = 8;

JsonIn ParseRecord(const Bytes& json) {
    const auto refuseDeep = [](int depth, JsonIn::parse_event_t event, const JsonIn&) {
        if (depth >= MaxDepth &&
            (event == JsonIn::parse_event_t::object_start || event == JsonIn::parse_event_t::array_start))
            throw CorruptFile(fmt::format("The values are nested more than {} deep", MaxDepth));
        return true;
    };
    try {
        JsonIn record = JsonIn::parse(json, refuseDeep);
        Expect(record.is_object(), "an object", record);
        return record;
    } catch (const JsonIn::exception& error) {
        throw CorruptFile(error.what());
    }
}

} // namespace

Bytes SerializeMeta(const EntryMeta& meta) {
    return Dump({{"id", meta.Id},
                 {"timestamp", Timestamp::Format(meta.Timestamp)},
                 {"source", meta.Source},
                 {"kind", meta.Kind},
                 {"fps", Number(meta.Fps)},
                 {"frameCount", meta.FrameCount},
                 {"cutStart", meta.CutStart},
                 {"cutEnd", meta.CutEnd},
                 {"forcedPose", meta.ForcedPose}});
}

EntryMeta DeserializeMeta(const Bytes& json, std::string folderName) {
    const JsonIn record = ParseRecord(json);
    const auto timestamp = Timestamp::Parse(Field<std::string>(record, "timestamp"));
    if (!timestamp)
        throw CorruptFile("The timestamp is missing or malformed");

    EntryMeta meta{.Id = std::move(folderName),
                   .Timestamp = *timestamp,
                   .Source = Field<std::string>(record, "source"),
                   .Kind = Field<std::string>(record, "kind"),
                   .Fps = Field<float>(record, "fps"),
                   .FrameCount = std::max(Field<int>(record, "frameCount"), 1),
                   .CutStart = Field<int>(record, "cutStart"),
                   .CutEnd = Field<int>(record, "cutEnd"),
                   .ForcedPose = Field<std::string>(record, "forcedPose")};
    RequireInRange(StoredRanges::IsFrameRate(meta.Fps), "fps");
    if (meta.Kind.empty())
        meta.Kind = EntryMeta::ImageKind;
    if (!meta.IsVideo() || meta.CutStart < 0 || meta.CutStart >= meta.CutEnd || meta.CutEnd >= meta.FrameCount) {
        meta.CutStart = 0;
        meta.CutEnd = meta.FrameCount - 1;
    }
    return meta;
}

Bytes SerializeOriginal(int rotAngle, bool flipHorizontal) {
    return Dump({{"rotAngle", rotAngle}, {"flipHorizontal", flipHorizontal}});
}

OriginalPhoto DeserializeOriginal(const Bytes& json) {
    const JsonIn record = ParseRecord(json);
    return {.RotAngle = Field<int>(record, "rotAngle"), .FlipHorizontal = Field<bool>(record, "flipHorizontal")};
}

Bytes SerializeLandmarks(std::span<const Vec2> landmarks) {
    return Dump({{"xs", Coordinates(landmarks, &Vec2::X)}, {"ys", Coordinates(landmarks, &Vec2::Y)}});
}

std::vector<Vec2> DeserializeLandmarks(const Bytes& json) {
    std::vector<Vec2> landmarks = Zip<Vec2, float, float>(ParseRecord(json), "xs", "ys");
    RequireInRange(StoredRanges::ArePoints(landmarks), "xs");
    return landmarks;
}

Bytes SerializeAnalysis(const std::optional<FaceAnalysisMeta>& analysis) {
    const FaceAnalysisMeta values = analysis.value_or(FaceAnalysisMeta());
    return Dump({{"pix2mm", Number(values.Pix2mm)},
                 {"headPose", ArrayOf(values.HeadPose, Number)},
                 {"isLateral", values.IsLateral},
                 {"latXs", Coordinates(values.LateralLandmarks, &Vec2::X)},
                 {"latYs", Coordinates(values.LateralLandmarks, &Vec2::Y)},
                 {"sagXs", ArrayOf(values.SagittalX, Number)},
                 {"sagYs", ArrayOf(values.SagittalY, Number)}});
}

FaceAnalysisMeta DeserializeAnalysis(const Bytes& json) {
    const JsonIn record = ParseRecord(json);
    FaceAnalysisMeta analysis{.Pix2mm = Field<float>(record, "pix2mm"),
                              .HeadPose = Field<std::vector<float>>(record, "headPose"),
                              .IsLateral = Field<bool>(record, "isLateral"),
                              .LateralLandmarks = Zip<Vec2, float, float>(record, "latXs", "latYs"),
                              .SagittalX = Field<std::vector<float>>(record, "sagXs"),
                              .SagittalY = Field<std::vector<float>>(record, "sagYs")};
    RequireInRange(StoredRanges::IsScale(analysis.Pix2mm), "pix2mm");
    RequireInRange(StoredRanges::AreAngles(analysis.HeadPose), "headPose");
    RequireInRange(StoredRanges::ArePoints(analysis.LateralLandmarks), "latXs");
    RequireInRange(StoredRanges::AreCoordinates(analysis.SagittalX), "sagXs");
    RequireInRange(StoredRanges::AreCoordinates(analysis.SagittalY), "sagYs");
    if (analysis.SagittalX.size() != analysis.SagittalY.size()) {
        analysis.SagittalX.clear();
        analysis.SagittalY.clear();
    }
    return analysis;
}

Bytes SerializeMeasures(std::span<const MeasureState> states) {
    const auto toEntry = [](const MeasureState& state) -> JsonOut {
        return {{"label", state.Label},
                {"enabled", state.Enabled},
                {"itemNames", state.ItemNames},
                {"itemEnabled", state.ItemEnabled}};
    };
    return Dump({{"labels", ArrayOf(states, &MeasureState::Label)},
                 {"enabled", ArrayOf(states, &MeasureState::Enabled)},
                 {"entries", ArrayOf(states, toEntry)}});
}

std::vector<MeasureState> DeserializeMeasures(const Bytes& json) {
    const JsonIn record = ParseRecord(json);
    auto states = Field<std::vector<MeasureState>>(record, "entries");
    return states.empty() ? Zip<MeasureState, std::string, bool>(record, "labels", "enabled") : states;
}

} // namespace quorvane::JsonRecords
