// What changes in an entry after it has been written: its original, its analysis and the user's choices.
#include "host/catalog/CatalogLog.h"
#include "host/catalog/CorruptFile.h"
#include "host/catalog/FaceCatalog.h"
#include "host/catalog/JsonRecords.h"
#include "host/catalog/PhotoEntry.h"

#include <array>

namespace quorvane {

namespace Files = platform::Files;
using CatalogLog::OrWarn;
using CatalogLog::Warn;
using platform::Texture;

namespace {

// A missing file and a stored empty list both come back as none. Only CorruptFile is handled here;
// a failed read passes on to LoadMeasures, which logs it and leaves the file in place.
std::optional<std::vector<MeasureState>> ReadMeasures(const EntryFolder& folder, const std::string& id) {
    if (!folder.Has(EntryFile::Measures))
        return std::nullopt;
    try {
        std::vector<MeasureState> states = JsonRecords::DeserializeMeasures(folder.Read(EntryFile::Measures));
        if (!states.empty())
            return states;
    } catch (const CorruptFile& error) {
        Warn("Corrupt measures.json for {}, resetting: {}", id, error.what());
        // Drops the selection alone, so the next load finds no file instead of failing on the same
        // content. The entry stays in the list.
        Files::Discard(folder / EntryFile::Measures);
    }
    return std::nullopt;
}

} // namespace

bool FaceCatalog::HasOriginal(const std::string& id) const {
    // The folder is built inside the lambda, so that an id it refuses ends as a warning too, like
    // a failed lookup.
    return OrWarn("Could not look for the original of " + id,
                  [&] { return PhotoEntry::HasOriginal(EntryFolder(_dir, id)); });
}

std::optional<OriginalPhoto> FaceCatalog::LoadOriginal(const std::string& id) const {
    // Asked first, so that an entry without an original yields none without being logged as
    // corrupt.
    if (!HasOriginal(id))
        return std::nullopt;
    return OrWarn("Corrupt original for " + id,
                  [&] { return std::optional(PhotoEntry::ReadOriginal(EntryFolder(_dir, id))); });
}

OriginalPhoto FaceCatalog::TurnedOriginal(const std::string& id) const {
    // Nothing is wrapped in OrWarn here: a refused id, a failed read and a failed decode all reach
    // the caller.
    const EntryFolder folder(_dir, id);
    // Its record without its picture, or the other way round, is no original either.
    if (!PhotoEntry::HasOriginal(folder))
        throw platform::FileError("read", folder / EntryFile::OriginalImage,
                                  std::make_error_code(std::errc::no_such_file_or_directory));
    return PhotoEntry::TurnedOriginal(folder);
}

void FaceCatalog::SaveOriginal(const std::string& id, const Texture& image) {
    EntryFolder(_dir, id).Replace(std::array{PhotoEntry::OriginalFile(image)});
}

// Collects every file that has to change and hands them to ReplaceCrop as one replacement. The
// entry in memory follows only once that has returned, so an error leaves it matching the old
// files.
void FaceCatalog::SaveReanalysis(const std::string& id, const Texture& crop, std::span<const Vec2> landmarks,
                                 const std::optional<FaceAnalysisMeta>& analysis, const ReanalysisSource& source) {
    std::vector companions{PhotoEntry::LandmarksFile(landmarks), PhotoEntry::AnalysisFile(analysis)};
    if (source.TurnedOriginal)
        companions.push_back(PhotoEntry::OriginalFile(source.TurnedOriginal));
    const EntryPtr entry = FindEntry(id);
    // An entry that is not in the list has no metadata to start from, so its pose is left out
    // while the other files are still replaced.
    if (source.ForcedPose && entry) {
        // Works on a copy, because the write may yet fail and the listed entry must then keep its
        // old pose.
        EntryMeta meta = *entry;
        meta.ForcedPose = *source.ForcedPose;
        companions.push_back({EntryFile::Meta, JsonRecords::SerializeMeta(meta)});
    }
    // ReplaceCrop runs before CacheThumbnail is entered, so a throw leaves the cached thumbnail as
    // it was.
    CacheThumbnail(id, PhotoEntry::ReplaceCrop(EntryFolder(_dir, id), crop, std::move(companions)));
    if (source.ForcedPose && entry)
        entry->ForcedPose = *source.ForcedPose;
}

void FaceCatalog::SaveLandmarks(const std::string& id, std::span<const Vec2> landmarks) {
    EntryFolder(_dir, id).Replace(std::array{PhotoEntry::LandmarksFile(landmarks)});
}

void FaceCatalog::SaveAnalysis(const std::string& id, const std::optional<FaceAnalysisMeta>& analysis) {
    EntryFolder(_dir, id).Replace(std::array{PhotoEntry::AnalysisFile(analysis)});
}

// Passes no companions, so landmarks and analysis stay as stored. Unlike SaveReanalysis, it logs a
// failure instead of throwing it.
void FaceCatalog::SaveCrop(const std::string& id, const Texture& crop) {
    OrWarn("SaveCrop failed for " + id, [&] {
        const EntryFolder folder(_dir, id);
        if (crop && Files::Exists(folder.Path()))
            CacheThumbnail(id, PhotoEntry::ReplaceCrop(folder, crop, {}));
    });
}

void FaceCatalog::CacheThumbnail(const std::string& id, Texture thumbnail) {
    // By now the files are written; an entry that is not in the list merely has no thumbnail to
    // refresh.
    if (const EntryPtr entry = FindEntry(id))
        entry->InitThumbnail(std::move(thumbnail));
}

void FaceCatalog::SaveMeasures(const std::string& id, std::span<const MeasureState> states) {
    // Written directly, as the measures are not among the files that this code passes to a
    // replacement.
    Files::Write(EntryFolder(_dir, id) / EntryFile::Measures, JsonRecords::SerializeMeasures(states));
}

std::optional<std::vector<MeasureState>> FaceCatalog::LoadMeasures(const std::string& id) {
    return OrWarn("Could not read measures.json for " + id, [&] { return ReadMeasures(EntryFolder(_dir, id), id); });
}

void FaceCatalog::UpdateCutRange(const std::string& id, int cutStart, int cutEnd) {
    const EntryPtr entry = FindEntry(id);
    if (!entry)
        return Warn("UpdateCutRange: unknown entry {}; cut not persisted", id);
    // Memory changes before the write, so the user's cut holds for this session even if WriteMeta
    // throws. SaveReanalysis does it the other way round.
    entry->CutStart = cutStart;
    entry->CutEnd = cutEnd;
    WriteMeta(*entry);
}

void FaceCatalog::UpdateForcedPose(const std::string& id, const std::string& forcedPose) {
    const EntryPtr entry = FindEntry(id);
    if (!entry)
        return Warn("UpdateForcedPose: unknown entry {}; pose not persisted", id);
    entry->ForcedPose = forcedPose;
    WriteMeta(*entry);
}

// Serializes the whole entry, not one field, so callers must have changed it beforehand.
void FaceCatalog::WriteMeta(const CatalogEntry& entry) {
    // As a replacement, which first finishes one that was cut short: that would otherwise bring back an older
    // "meta.json" over this one at the next start.
    try {
        EntryFolder(_dir, entry.Id)
            .Replace(std::array{FileContent{EntryFile::Meta, JsonRecords::SerializeMeta(entry)}});
    } catch (const std::exception& error) {
        Warn("meta.json write failed for {}: {}", entry.Id, error.what());
        // Logged here because the id is known, then passed on, since UpdateCutRange and
        // UpdateForcedPose both promise to throw.
        throw;
    }
}

} // namespace quorvane
