// The JSON files of an entry, to and from their bytes.
#pragma once

#include "host/catalog/CatalogEntry.h"
#include "host/catalog/EntryContents.h"
#include "platform/files/Files.h"

/// Each file is one compact object. JSON has no numbers that are not finite, so those are written as the strings "NaN",
/// "Infinity" and "-Infinity". The readers take a key that is missing or null as empty, zero or false, ignore keys that
/// they do not know, and throw CorruptFile for anything else that does not fit.
namespace quorvane::JsonRecords {

using platform::Files::Bytes;

[[nodiscard]] Bytes SerializeMeta(const EntryMeta& meta);
/// The stored id is ignored in favour of `folderName`; kind, frame count and kept range come back in working order.
[[nodiscard]] EntryMeta DeserializeMeta(const Bytes& json, std::string folderName);

[[nodiscard]] Bytes SerializeOriginal(int rotAngle, bool flipHorizontal);
/// Without its image.
[[nodiscard]] OriginalPhoto DeserializeOriginal(const Bytes& json);

[[nodiscard]] Bytes SerializeLandmarks(std::span<const Vec2> landmarks);
[[nodiscard]] std::vector<Vec2> DeserializeLandmarks(const Bytes& json);

/// None is written as an empty record.
[[nodiscard]] Bytes SerializeAnalysis(const std::optional<FaceAnalysisMeta>& analysis);
[[nodiscard]] FaceAnalysisMeta DeserializeAnalysis(const Bytes& json);

/// Writes the current form and the older one, which has no item states; either is read.
[[nodiscard]] Bytes SerializeMeasures(std::span<const MeasureState> states);
[[nodiscard]] std::vector<MeasureState> DeserializeMeasures(const Bytes& json);

} // namespace quorvane::JsonRecords
