// The list of entries: loading it, adding to it, opening and deleting. FaceCatalogUpdates.cpp has the rest.
#include "host/catalog/FaceCatalog.h"

#include "host/catalog/CatalogLog.h"
#include "host/catalog/CorruptFile.h"
#include "host/catalog/JsonRecords.h"
#include "host/catalog/PhotoEntry.h"
#include "host/catalog/VideoEntry.h"
#include "host/image/FaceImageBridge.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"

#include <algorithm>

namespace quorvane {

namespace fs = std::filesystem;
namespace Files = platform::Files;
using CatalogLog::OrWarn;
using CatalogLog::Warn;
using platform::Task;
using platform::Texture;

namespace {

constexpr std::string_view StagedPrefix = "staged_";
/// Beside the catalog folder, where the app neither lists nor deletes anything.
constexpr std::string_view DamagedFolder = "damaged";

std::shared_ptr<FaceCatalog> instance;

/// A name that StageVideo makes: the prefix, a random name and the video's extension, if any.
bool IsStagedName(std::string_view name) {
    if (!name.starts_with(StagedPrefix))
        return false;
    name.remove_prefix(StagedPrefix.size());
    const std::string_view extension = name.substr(std::min(name.size(), Files::RandomNameLength));
    return Files::IsRandomName(name.substr(0, Files::RandomNameLength)) &&
           (extension.empty() || (extension.front() == '.' && extension.find('.', 1) == std::string_view::npos &&
                                  extension.find('/') == std::string_view::npos));
}

struct LoadedEntry {
    FaceCatalog::EntryPtr Entry;
    bool MovedAside = false;
    /// Corrupt, and left where it is, as it could not be moved aside.
    bool Unread = false;
};

/// No entry for a folder that is no entry and for one that holds a symbolic link, which are left alone, and for a
/// corrupt one, which is moved aside where it can be.
LoadedEntry LoadEntry(const fs::path& catalogDir, const std::string& id) {
    const EntryFolder folder(catalogDir, id);
    const std::vector<Files::FolderItem> items = Files::List(folder.Path());
    const auto lists = [&](std::string_view name) {
        return std::ranges::find(items, name, &Files::FolderItem::Name) != items.end();
    };
    if (!lists(EntryFile::Meta)) {
        if (folder.IsUnfinishedNew(items))
            Files::Discard(folder.Path());
        return {};
    }
    if (!lists(EntryFile::Thumbnail))
        return {};
    folder.RefuseLinks(items);
    // First, as an unfinished change may bring back an older "meta.json": the list must hold what the disk keeps.
    OrWarn("Could not tidy " + id, [&] { folder.Tidy(items); });

    try {
        auto entry = std::make_shared<CatalogEntry>(JsonRecords::DeserializeMeta(folder.Read(EntryFile::Meta), id));
        entry->InitThumbnailPath(folder / EntryFile::Thumbnail);
        return {.Entry = std::move(entry)};
    } catch (const CorruptFile& error) {
        Warn("Corrupt entry at {}, moving it aside: {}", folder.Path().string(), error.what());
        const bool moved = OrWarn("Could not move " + id + " aside", [&] {
            folder.MoveAside(catalogDir.parent_path() / DamagedFolder);
            return true;
        });
        return {.MovedAside = moved, .Unread = !moved};
    }
}

EntryMeta NewMeta(std::string source) {
    return {.Id = Files::RandomName(), .Timestamp = std::chrono::system_clock::now(), .Source = std::move(source)};
}

} // namespace

FaceCatalog& FaceCatalog::Instance() {
    if (!instance)
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): held at once; the constructor is private to make_unique
        instance.reset(new FaceCatalog(platform::Device::Current().DataDir / "catalog"));
    return *instance;
}

void FaceCatalog::Release() {
    instance.reset();
}

FaceCatalog::FaceCatalog(fs::path dir) : _dir(std::move(dir)) {
    Files::Confine(_dir.parent_path());
    try {
        // A link may lead to a folder of the user's, whose files the start-up would take for its own left-overs.
        _folderIsLink = Files::IsLink(_dir);
        if (_folderIsLink) {
            Warn("The catalog folder {} is a symbolic link, which is not followed: the catalog stays empty, and "
                 "nothing is changed there",
                 _dir.string());
            return;
        }
        Files::CreateFolder(_dir);
        LoadAll();
    } catch (const std::exception& error) {
        Warn("Could not load the catalog: {}", error.what());
        _loaded.Failure = std::current_exception();
    }
}

void FaceCatalog::LoadAll() {
    for (const Files::FolderItem& item : Files::List(_dir)) {
        if (item.IsLink) {
            Warn("Skipped the symbolic link {}", (_dir / item.Name).string());
        } else if (Files::IsTemporaryName(item.Name) || (!item.IsFolder && IsStagedName(item.Name))) {
            // A new entry's folder before it took its name, a deleted one's after it lost it, or a file's successor.
            Files::Discard(_dir / item.Name);
        } else if (item.IsFolder) {
            try {
                LoadedEntry loaded = LoadEntry(_dir, item.Name);
                if (loaded.Entry)
                    _entries.push_back(std::move(loaded.Entry));
                _loaded.MovedAside += loaded.MovedAside ? 1 : 0;
                _loaded.Unread += loaded.Unread ? 1 : 0;
            } catch (const std::exception& error) {
                Warn("Could not read entry {}: {}", item.Name, error.what());
                ++_loaded.Unread;
            }
        }
    }
    std::ranges::sort(_entries, std::greater(), [](const EntryPtr& entry) { return entry->Timestamp; });
}

FaceCatalog::EntryPtr FaceCatalog::FindEntry(const std::string& id) const {
    const auto found = std::ranges::find_if(_entries, [&](const EntryPtr& entry) { return entry->Id == id; });
    return found != _entries.end() ? *found : nullptr;
}

Task<FaceCatalog::EntryPtr> FaceCatalog::Save(Texture crop, std::vector<Vec2> landmarks,
                                              std::optional<FaceAnalysisMeta> analysis, std::string source,
                                              FaceImage original, int rotAngle, bool flipHorizontal,
                                              std::optional<Files::Bytes> originalPng) {
    const EntryMeta meta = NewMeta(std::move(source));
    auto write = [folder = EntryFolder::ForNew(_dir, meta.Id), meta,
                  detail = PhotoDetail{std::move(crop), std::move(landmarks), std::move(analysis)},
                  image = std::move(original), rotAngle, flipHorizontal, png = std::move(originalPng)]() mutable {
        return PhotoEntry::Write(folder, meta, detail, {FaceImageBridge::IntoTexture(image), rotAngle, flipHorizontal},
                                 std::move(png));
    };
    return AddWhenWritten(meta, platform::RunOnWorker(std::move(write)));
}

Task<fs::path> FaceCatalog::StageVideo(fs::path sourceVideoPath) {
    fs::path staged =
        _dir / fmt::format("{}{}{}", StagedPrefix, Files::RandomName(), sourceVideoPath.extension().string());
    auto copied =
        platform::RunOnWorker([from = std::move(sourceVideoPath), to = staged] { Files::CopyForNow(from, to); });
    co_await copied;
    // The analysis reads the copy at once, while a worker of its own waits for the disk, often most of a copy's time.
    // An entry that takes the copy in waits for whatever is left of that.
    platform::FrameLoop::Current().StartWorker([staged] {
        try {
            Files::Sync(staged);
        } catch (const platform::FileError&) {
            // Discarded already, or failing: then the entry's own flush fails and says why.
        }
    });
    co_return staged;
}

void FaceCatalog::DiscardStaged(const fs::path& stagedPath) {
    if (!stagedPath.empty())
        OrWarn("Could not delete staged video", [&] { Files::Remove(stagedPath); });
}

Task<FaceCatalog::EntryPtr> FaceCatalog::SaveVideo(fs::path sourceVideoPath, std::vector<VideoFrameData> frames,
                                                   float fps, Texture thumbCrop, std::string source, bool moveSource) {
    EntryMeta meta = NewMeta(std::move(source));
    meta.Kind = EntryMeta::VideoKind;
    meta.Fps = fps;
    meta.FrameCount = static_cast<int>(frames.size());
    auto write = [folder = EntryFolder::ForNew(_dir, meta.Id), meta,
                  input = VideoEntry::Input{std::move(sourceVideoPath), moveSource, std::move(frames),
                                            std::move(thumbCrop)}] { return VideoEntry::Write(folder, meta, input); };
    return AddWhenWritten(meta, platform::RunOnWorker(std::move(write)));
}

Task<FaceCatalog::EntryPtr> FaceCatalog::AddWhenWritten(EntryMeta meta, Task<Texture> written) {
    const std::shared_ptr<FaceCatalog> keepAlive = shared_from_this();
    Texture thumbnail = co_await written;

    auto entry = std::make_shared<CatalogEntry>(std::move(meta));
    entry->Timestamp = std::chrono::system_clock::now();
    // The file says 0 to 0 for a video that was never trimmed.
    entry->CutEnd = entry->FrameCount - 1;
    entry->InitThumbnail(std::move(thumbnail));
    // For when the grid has let go of it.
    entry->InitThumbnailPath(_dir / entry->Id / EntryFile::Thumbnail);
    _entries.insert(_entries.begin(), entry);
    co_return entry;
}

std::unique_ptr<FaceClip> FaceCatalog::LoadClip(const std::string& id, std::unique_ptr<IVideoDecoder> video) {
    const EntryPtr entry = FindEntry(id);
    if (!entry)
        return nullptr;
    if (entry->IsVideo()) {
        return OrWarn("Corrupt frames.bin for " + id,
                      [&] { return VideoEntry::LoadVideoClip(EntryFolder(_dir, id), entry, std::move(video)); });
    }
    PhotoDetail detail = LoadDetail(id);
    if (!detail.Crop)
        return nullptr;
    return FaceClip::OfStill(entry, {std::move(detail.Landmarks), std::move(detail.Analysis)}, std::move(detail.Crop));
}

PhotoDetail FaceCatalog::LoadDetail(const std::string& id) {
    // A video has no crop, which must not make it look like a corrupt photo.
    if (const EntryPtr entry = FindEntry(id); entry && entry->IsVideo())
        return {};
    try {
        return PhotoEntry::ReadDetail(EntryFolder(_dir, id));
    } catch (const CorruptFile& error) {
        Warn("Corrupt detail for {}, moving it aside: {}", id, error.what());
        OrWarn("Could not move " + id + " aside", [&] { MoveAside(id); });
    } catch (const std::exception& error) {
        Warn("Could not open {}: {}", id, error.what());
    }
    return {};
}

void FaceCatalog::Delete(const std::string& id) {
    const EntryFolder folder(_dir, id);
    // Out of the catalog in one rename, so that a crash while its files go leaves nothing of the entry to come back:
    // the next start clears away the rest, as it does whatever has a temporary name there.
    const fs::path removed = _dir / Files::TemporaryName();
    try {
        Files::RefuseOtherMount(folder.Path());
        if (!Files::MoveIfAbsent(folder.Path(), removed))
            throw platform::FileError("move", removed, std::make_error_code(std::errc::file_exists));
    } catch (const platform::FileError& error) {
        if (!error.IsMissing())
            throw;
    }
    OrWarn("Could not remove the rest of " + id, [&] { Files::RemoveFolder(removed); });
    // Last, as `id` may be the entry's own.
    Forget(id);
}

bool FaceCatalog::SetAside(const std::string& id, const CorruptFile& error) {
    Warn("Corrupt file in {}, moving it aside: {}", id, error.what());
    return OrWarn("Could not move " + id + " aside", [&] {
        MoveAside(id);
        return true;
    });
}

fs::path FaceCatalog::DamagedDir() const {
    return _dir.parent_path() / DamagedFolder;
}

void FaceCatalog::MoveAside(const std::string& id) {
    EntryFolder(_dir, id).MoveAside(DamagedDir());
    Forget(id);
}

void FaceCatalog::Forget(const std::string& id) {
    // Held here, because `id` may be the entry's own.
    if (const EntryPtr entry = FindEntry(id)) {
        entry->DestroyThumbnail();
        std::erase(_entries, entry);
    }
}

} // namespace quorvane
