// The files of a photo entry.
#pragma once

#include "host/catalog/CatalogEntry.h"
#include "host/catalog/EntryContents.h"
#include "host/catalog/EntryFolder.h"

/// Safe on any thread. Every failure is thrown.
namespace quorvane::PhotoEntry {

/// Writes a new entry and answers its thumbnail. A failure leaves a folder without "meta.json", which is no entry.
/// `originalPng`, where given, is the original's image as EncodePng encodes it, made while the photo was analysed.
platform::Texture Write(const EntryFolder& folder, const EntryMeta& meta, const PhotoDetail& detail,
                        const OriginalPhoto& original, std::optional<platform::Files::Bytes> originalPng = {});

/// A crop that is there but cannot be decoded is an error, but no CorruptFile: the original can still be rescued.
[[nodiscard]] PhotoDetail ReadDetail(const EntryFolder& folder);

[[nodiscard]] bool HasOriginal(const EntryFolder& folder);
[[nodiscard]] OriginalPhoto ReadOriginal(const EntryFolder& folder);
/// The original turned a quarter clockwise, with its stored angle. Throws a CorruptFile when its picture cannot be
/// decoded.
[[nodiscard]] OriginalPhoto TurnedOriginal(const EntryFolder& folder);
[[nodiscard]] FileContent OriginalFile(const platform::Texture& image);

[[nodiscard]] FileContent LandmarksFile(std::span<const Vec2> landmarks);
[[nodiscard]] FileContent AnalysisFile(const std::optional<FaceAnalysisMeta>& analysis);

/// Replaces the crop, the thumbnail and `companions`, all or none, and answers the new thumbnail.
platform::Texture ReplaceCrop(const EntryFolder& folder, const platform::Texture& crop,
                              std::vector<FileContent> companions);

} // namespace quorvane::PhotoEntry
