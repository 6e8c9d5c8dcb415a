#include "host/catalog/EntryFolder.h"

#include "host/catalog/CorruptFile.h"
#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/system/Log.h"

namespace quorvane {

namespace fs = std::filesystem;
namespace Files = platform::Files;

namespace {

// Several files cannot be renamed in one step, so a Replace first keeps their predecessors in this sub-folder. For as
// long as it exists, what it holds is the truth; renaming it away is the one step that makes the new files count.
constexpr std::string_view UndoFolder = ".undo";
/// Marks a file that had no predecessor.
constexpr std::string_view AbsentExtension = ".absent";

bool IsPlainFolderName(std::string_view name) {
    constexpr std::string_view Forbidden("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(Forbidden) == std::string_view::npos;
}

} // namespace

EntryFolder::EntryFolder(const fs::path& catalogDir, const std::string& id) : _path(catalogDir / id) {
    if (!IsPlainFolderName(id))
        throw std::invalid_argument("Not an entry id: \"" + id + "\"");
}

Files::Bytes EntryFolder::ReadRequired(std::string_view name) const {
    try {
        return Files::Read(_path / name);
    } catch (const platform::FileError& error) {
        if (error.IsMissing())
            throw CorruptFile(error.what());
        throw;
    }
}

void EntryFolder::Create(std::span<const FileContent> files) const {
    Files::CreateFolder(_path);
    for (const FileContent& file : files)
        Files::Write(_path / file.Name, file.Bytes);
}

void EntryFolder::Publish(const Files::Bytes& meta) const {
    Files::SyncFolder(_path);
    Files::SyncFolder(_path.parent_path());
    Files::Write(_path / EntryFile::Meta, meta);
}

void EntryFolder::Replace(std::span<const FileContent> files) const {
    UndoUnfinishedReplace();
    if (files.size() == 1)
        return Files::Write(_path / files.front().Name, files.front().Bytes);

    std::vector<platform::PendingFile> successors;
    for (const FileContent& file : files) {
        platform::PendingFile& successor = successors.emplace_back(_path / file.Name);
        successor.Append(file.Bytes);
        successor.Flush();
    }

    const fs::path obsolete = _path / Files::TemporaryName();
    try {
        KeepForUndo(files);
        for (platform::PendingFile& successor : successors)
            successor.Commit();
        Files::SyncFolder(_path);
        Files::Move(_path / UndoFolder, obsolete);
    } catch (...) {
        // Should this fail as well, the next load does it.
        platform::Log::Guarded([this] { UndoUnfinishedReplace(); });
        throw;
    }
    Files::Discard(obsolete);
}

void EntryFolder::KeepForUndo(std::span<const FileContent> files) const {
    const fs::path undo = _path / UndoFolder;
    Files::CreateFolder(undo);
    for (const FileContent& file : files) {
        if (Has(file.Name))
            Files::LinkOrCopy(_path / file.Name, undo / file.Name);
        else
            Files::Write((undo / file.Name) += AbsentExtension, {});
    }
    Files::SyncFolder(undo);
    Files::SyncFolder(_path);
}

void EntryFolder::UndoUnfinishedReplace() const {
    if (!Has(UndoFolder))
        return;
    const fs::path undo = _path / UndoFolder;
    for (const Files::FolderItem& item : Files::List(undo)) {
        const fs::path name = item.Name;
        if (name.extension() == AbsentExtension)
            Files::Remove(_path / name.stem());
        else if (!Files::IsTemporaryName(item.Name))
            Files::Move(undo / name, _path / name);
    }
    Files::SyncFolder(_path);
    Files::RemoveFolder(undo);
}

void EntryFolder::Tidy(std::span<const Files::FolderItem> items) const {
    for (const Files::FolderItem& item : items) {
        if (item.Name == UndoFolder)
            UndoUnfinishedReplace();
        else if (Files::IsTemporaryName(item.Name))
            Files::Discard(_path / item.Name);
    }
}

platform::Texture ReadPicture(const fs::path& path) {
    platform::Texture picture = platform::ImageCodec::DecodePng(Files::Read(path));
    if (!picture)
        throw std::runtime_error("Could not decode " + path.string());
    return picture;
}

} // namespace quorvane
