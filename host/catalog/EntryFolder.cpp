#include "host/catalog/EntryFolder.h"

#include "host/catalog/CatalogLog.h"
#include "host/catalog/CorruptFile.h"
#include "host/image/FaceImageBridge.h"
#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>

namespace quorvane {

namespace fs = std::filesystem;
namespace Files = platform::Files;
using platform::Texture;

namespace {

// Several files cannot be renamed in one step, so a Replace first keeps their predecessors in this sub-folder. For as
// long as it exists, what it holds is the truth; renaming it away is the one step that makes the new files count.
constexpr std::string_view UndoFolder = ".undo";
/// Marks a file that had no predecessor.
constexpr std::string_view AbsentExtension = ".absent";
/// The only files that a Replace writes, and so the only ones that an undo may bring back or remove. A photo's original
/// is turned together with what is made from it, and "meta.json" changes with an analysis of a forced pose; neither is
/// ever marked as absent (below), so that a made-up marker cannot delete the only copy of a photo nor an entry's
/// record. A video is never among them.
constexpr std::array ReplaceableFiles{EntryFile::Crop,     EntryFile::Thumbnail,     EntryFile::Landmarks,
                                      EntryFile::Analysis, EntryFile::OriginalImage, EntryFile::Meta};
/// What a new entry's folder holds before its "meta.json", apart from the photo or the video itself.
constexpr std::array MadeFromTheOriginal{EntryFile::Thumbnail, EntryFile::Crop,   EntryFile::Landmarks,
                                         EntryFile::Analysis,  EntryFile::Frames, EntryFile::OriginalSettings};

/// The one of them that an entry may lack, and so the only one that an undo may find marked as absent: every other file
/// exists from the entry's first save on.
constexpr std::string_view OptionalFile = EntryFile::Analysis;

bool IsReplaceable(std::string_view name) {
    return std::ranges::find(ReplaceableFiles, name) != ReplaceableFiles.end();
}

// Each is far above what the app writes, and small enough that even a file of empty arrays and objects costs little
// memory to parse and refuse.
/// "meta.json" and "original.json" hold a few short values.
constexpr std::uintmax_t MaxRecordBytes = std::uintmax_t{64} << 10;
/// 98 landmarks take 4 KB, an analysis with its profile's outline some 30 KB, the measures' choices a few KB.
constexpr std::uintmax_t MaxTableBytes = std::uintmax_t{1} << 20;
/// 5,000 frames of 98 landmarks take 4 MB.
constexpr std::uintmax_t MaxFrameFileBytes = std::uintmax_t{64} << 20;

bool IsPlainFolderName(std::string_view name) {
    constexpr std::string_view Forbidden("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(Forbidden) == std::string_view::npos;
}

/// Even stored without compression, with a filter byte a row and the blocks' own bytes.
constexpr std::uintmax_t MaxPngBytes(int side) {
    const auto rawBytes = static_cast<std::uintmax_t>(side) * (std::uintmax_t{4} * side + 1);
    return 2 * rawBytes + (std::uintmax_t{1} << 20);
}

std::uintmax_t MaxBytes(std::string_view name) {
    if (name == EntryFile::Thumbnail)
        return MaxPngBytes(PictureSide::Thumbnail);
    if (name == EntryFile::Crop)
        return MaxPngBytes(PictureSide::Crop);
    if (name == EntryFile::OriginalImage)
        return MaxPngBytes(PictureSide::Original);
    if (name == EntryFile::Meta || name == EntryFile::OriginalSettings)
        return MaxRecordBytes;
    return name == EntryFile::Frames ? MaxFrameFileBytes : MaxTableBytes;
}

/// A file longer than the catalog writes is malformed, not a failing disk.
Files::Bytes ReadAtMost(const fs::path& path, std::uintmax_t maxBytes) {
    try {
        return Files::Read(path, maxBytes);
    } catch (const platform::FileError& error) {
        if (error.code() == std::errc::file_too_large)
            throw CorruptFile(error.what());
        throw;
    }
}

} // namespace

EntryFolder::EntryFolder(const fs::path& catalogDir, const std::string& id) : _path(catalogDir / id) {
    if (!IsPlainFolderName(id))
        throw std::invalid_argument("Not an entry id: \"" + id + "\"");
    Files::RefuseLink(catalogDir);
    Files::RefuseLink(_path);
}

EntryFolder EntryFolder::ForNew(const fs::path& catalogDir, const std::string& id) {
    EntryFolder folder(catalogDir, Files::TemporaryName());
    folder._publishedPath = EntryFolder(catalogDir, id).Path();
    return folder;
}

fs::path EntryFolder::operator/(std::string_view name) const {
    return Files::RefuseLink(_path / name);
}

Files::Bytes EntryFolder::Read(std::string_view name) const {
    return ReadAtMost(*this / name, MaxBytes(name));
}

Files::Bytes EntryFolder::ReadRequired(std::string_view name) const {
    try {
        return Read(name);
    } catch (const platform::FileError& error) {
        if (error.IsMissing())
            throw CorruptFile(error.what());
        throw;
    }
}

void EntryFolder::RefuseLinks(std::span<const Files::FolderItem> items) const {
    for (const Files::FolderItem& item : items) {
        if (item.IsLink)
            Files::RefuseLink(_path / item.Name);
    }
}

void EntryFolder::Create(std::span<const FileContent> files) const {
    Files::CreateFolder(_path);
    for (const FileContent& file : files)
        Files::Write(*this / file.Name, file.Bytes);
}

void EntryFolder::Publish(const Files::Bytes& meta) const {
    if (_publishedPath.empty())
        throw std::logic_error(_path.string() + " is published already");
    Files::Write(*this / EntryFile::Meta, meta);
    Files::SyncFolder(_path);
    if (!Files::MoveIfAbsent(_path, _publishedPath))
        throw platform::FileError("create", _publishedPath, std::make_error_code(std::errc::file_exists));
}

bool EntryFolder::IsUnfinishedNew(std::span<const Files::FolderItem> items) const {
    return Files::IsRandomName(_path.filename().string()) &&
           std::ranges::all_of(items, [](const Files::FolderItem& item) {
               return !item.IsFolder && !item.IsLink &&
                      (Files::IsTemporaryName(item.Name) ||
                       std::ranges::find(MadeFromTheOriginal, item.Name) != MadeFromTheOriginal.end());
           });
}

void EntryFolder::Replace(std::span<const FileContent> files) const {
    for (const FileContent& file : files) {
        if (!IsReplaceable(file.Name))
            throw std::invalid_argument(fmt::format("{} is not replaced with others", file.Name));
    }
    UndoUnfinishedReplace();
    if (files.size() == 1)
        return Files::Write(*this / files.front().Name, files.front().Bytes);

    std::vector<platform::PendingFile> successors;
    for (const FileContent& file : files) {
        platform::PendingFile& successor = successors.emplace_back(*this / file.Name);
        successor.Append(file.Bytes);
        successor.Flush();
    }

    const fs::path obsolete = _path / Files::TemporaryName();
    try {
        KeepForUndo(files);
        for (platform::PendingFile& successor : successors)
            successor.Commit();
        Files::SyncFolder(_path);
        Files::Move(*this / UndoFolder, obsolete);
    } catch (...) {
        // Should this fail as well, the next load does it.
        platform::Log::Guarded([this] { UndoUnfinishedReplace(); });
        throw;
    }
    Files::Discard(obsolete);
}

void EntryFolder::KeepForUndo(std::span<const FileContent> files) const {
    const fs::path undo = *this / UndoFolder;
    Files::CreateFolder(undo);
    for (const FileContent& file : files) {
        const fs::path kept = Files::RefuseLink(undo / file.Name);
        if (Has(file.Name))
            Files::LinkOrCopy(*this / file.Name, kept);
        else
            Files::Write(Files::RefuseLink(fs::path(kept) += AbsentExtension), {});
    }
    Files::SyncFolder(undo);
    Files::SyncFolder(_path);
}

void EntryFolder::UndoUnfinishedReplace() const {
    if (!Has(UndoFolder))
        return;
    const fs::path undo = *this / UndoFolder;
    // One mounted there holds files of elsewhere, which must neither take an entry's place nor go.
    Files::RefuseOtherMount(undo);
    std::vector<Files::FolderItem> kept = Files::List(undo);
    // All or nothing: a link among them would leave the entry half rolled back.
    for (const Files::FolderItem& item : kept) {
        const fs::path name = item.Name;
        Files::RefuseLink(undo / name);
        std::ignore = *this / (name.extension() == AbsentExtension ? name.stem() : name).string();
    }
    std::erase_if(kept, [&](const Files::FolderItem& item) {
        const fs::path name = item.Name;
        const bool absent = name.extension() == AbsentExtension;
        const std::string target = (absent ? name.stem() : name).string();
        if (Files::IsTemporaryName(item.Name) ||
            (absent ? target == OptionalFile
                    : IsReplaceable(target) && (target != EntryFile::OriginalImage || IsTurnedFrom(undo / name))))
            return false;
        CatalogLog::Warn("Ignored {}: no unfinished replacement leaves it, so {} is kept as it is",
                         (undo / name).string(), target);
        return true;
    });
    for (const Files::FolderItem& item : kept) {
        const fs::path name = item.Name;
        if (name.extension() == AbsentExtension)
            Files::Remove(*this / name.stem().string());
        else if (!Files::IsTemporaryName(item.Name))
            Files::Move(undo / name, *this / name.string());
    }
    Files::SyncFolder(_path);
    Files::RemoveFolder(undo);
}

bool EntryFolder::IsTurnedFrom(const fs::path& kept) const {
    const fs::path current = *this / EntryFile::OriginalImage;
    try {
        const Files::Bytes keptPng = ReadAtMost(kept, MaxPngBytes(PictureSide::Original));
        const Files::Bytes currentPng = Read(EntryFile::OriginalImage);
        if (keptPng == currentPng)
            return true;
        const Texture before = DecodePicture(keptPng, PictureSide::Original, kept);
        const Texture now = DecodePicture(currentPng, PictureSide::Original, current);
        const Texture turned = FaceImageBridge::RotateCw90(before);
        return turned.Width() == now.Width() && turned.Height() == now.Height() &&
               std::ranges::equal(turned.Pixels(), now.Pixels());
    } catch (const CorruptFile&) {
        // Only a malformed picture answers no. A read that fails throws, which stops the undo before the kept original
        // is removed with the rest of ".undo": the next start tries again.
        return false;
    }
}

void EntryFolder::Tidy(std::span<const Files::FolderItem> items) const {
    for (const Files::FolderItem& item : items) {
        if (item.Name == UndoFolder)
            UndoUnfinishedReplace();
        else if (Files::IsTemporaryName(item.Name))
            Files::Discard(*this / item.Name);
    }
}

void EntryFolder::MoveAside(const fs::path& damagedDir) const {
    Files::RefuseLink(damagedDir);
    Files::CreateFolder(damagedDir);
    const std::string id = _path.filename();
    // The same id comes back when the user has put a damaged entry back into the catalog.
    if (!Files::MoveIfAbsent(_path, damagedDir / id) &&
        !Files::MoveIfAbsent(_path, damagedDir / (id + "-" + Files::RandomName())))
        throw platform::FileError("move", _path, std::make_error_code(std::errc::file_exists));
    Files::SyncFolder(_path.parent_path());
}

void RefuseOversized(std::span<const std::uint8_t> png, int maxSide, const fs::path& name) {
    // Decoding allocates what the header claims, which a file of a few kilobytes can put at gigabytes.
    if (const auto size = platform::ImageCodec::PngSize(png); size && std::max(size->Width, size->Height) > maxSide) {
        throw CorruptFile(fmt::format("{} claims {} x {} pixels, more than {} a side", name.string(), size->Width,
                                      size->Height, maxSide));
    }
}

platform::Texture DecodePicture(std::span<const std::uint8_t> png, int maxSide, const fs::path& name) {
    RefuseOversized(png, maxSide, name);
    platform::Texture picture = platform::ImageCodec::DecodePng(png);
    if (picture)
        return picture;
    // The app replaces a picture whole, so one that it reads whole and cannot decode is malformed. A file whose length
    // has changed since is being written by someone, and may yet be whole.
    std::optional<std::uintmax_t> length;
    try {
        length = Files::Size(name);
    } catch (const platform::FileError&) {
        // Gone or replaced by something else since: changed as well.
    }
    if (length != png.size())
        throw std::runtime_error("Could not decode " + name.string() + ", which changed while it was read");
    throw CorruptFile("Could not decode " + name.string());
}

platform::Texture ReadPicture(const fs::path& path, int maxSide) {
    return DecodePicture(ReadAtMost(path, MaxPngBytes(maxSide)), maxSide, path);
}

} // namespace quorvane
