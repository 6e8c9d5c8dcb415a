/*
 * Takes stock of a home folder: which entries of the catalog open whole, which exports are torn
 * and which files belong to nothing. Examine hands one Audit through the helpers, each of which
 * adds what it finds, then sorts the entries and numbers their cells. States and contents are kept
 * as hashes, to be compared between audits made within one run of the program. Examine needs a
 * home that holds still, since some of its listings throw when a folder is missing; CountEntries
 * and CountExported only list names and put up with files that vanish meanwhile.
 */
#include "bench/crash/Audit.h"

#include "core/image/LandmarkLayout.h"
#include "host/catalog/JsonRecords.h"
#include "platform/files/Files.h"
#include "platform/video/VideoReader.h"

#include <QImage>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <tuple>

namespace quorvane::test {

namespace fs = std::filesystem;
namespace Files = platform::Files;

namespace {

// StateOf hashes these in this order and IsAppFile accepts them by name, so a file that is added
// here becomes both part of the state and no leftover.
constexpr std::array PhotoFiles{"original.png",   "crop.png",      "thumbnail.png",
                                "landmarks.json", "analysis.json", "original.json"};
// The source video is not listed, because its extension varies; IsAppFile and StateOf know it by
// its stem.
constexpr std::array VideoFiles{"frames.bin", "thumbnail.png"};
constexpr std::array<std::string_view, 5> KeptBesideTheCatalog{"catalog", "quorvane.log", "quorvane.previous.log",
                                                               "quorvane.lock", "damaged"};
/// Written whenever an entry is shown: no change of the entry's own.
constexpr std::string_view Choices = "measures.json";

// A decoder may still give a picture for a file that was cut short, so the last bytes must be the
// format's end mark too.
bool DecodesWhole(const std::string& bytes, const char* format, std::string_view end) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.data());
    return bytes.ends_with(end) && !QImage::fromData(data, static_cast<int>(bytes.size()), format).isNull();
}

/// A table of one heading line and rows of as many columns, each line ended.
bool IsWholeTable(const std::string& text) {
    // The search for each line's end below relies on this: with a final line break, `find` always
    // meets one from inside the text.
    if (!text.ends_with('\n'))
        return false;
    // Counts the commas in the half-open range, one fewer than the columns. A comma within quotes
    // would count as well.
    const auto columns = [&](std::size_t from, std::size_t to) { return std::count(&text[from], &text[to], ','); };
    const std::size_t headingEnd = text.find('\n');
    const auto heading = columns(0, headingEnd);
    std::size_t rows = 0;
    // For "a,b\n1,2\n" the heading ends at 3, the row starts at 4 and ends at 7, and the next
    // start, 8, is the text's size, which ends the loop after one row.
    for (std::size_t start = headingEnd + 1; start < text.size(); start = text.find('\n', start) + 1, ++rows) {
        if (columns(start, text.find('\n', start)) != heading)
            return false;
    }
    // A heading alone does not count as a whole table.
    return rows > 0;
}

bool IsWholeVideo(const fs::path& file) {
    // Reading the last frame, not just opening the file, shows that the pictures reach as far as
    // the frame count says.
    const auto reader = platform::VideoReader::Open(file);
    return reader && reader->FrameCount() > 0 && reader->ReadFrame(reader->FrameCount() - 1);
}

} // namespace

// The extension picks the test, in lower case only. Whatever is not an image or a table is taken
// for a video, so a file of an unknown kind passes only if it opens as one.
bool IsWholeSave(const fs::path& file) {
    const std::string bytes = Files::ReadText(file);
    const std::string extension = file.extension();
    if (extension == ".png")
        return DecodesWhole(bytes, "PNG", std::string_view("IEND\xAE\x42\x60\x82", 8));
    if (extension == ".jpg")
        return DecodesWhole(bytes, "JPEG", "\xFF\xD9");
    if (extension == ".csv")
        return IsWholeTable(bytes);
    return IsWholeVideo(file);
}

namespace {

bool Decodes(const fs::path& png) {
    const Files::Bytes bytes = Files::Read(png);
    return !QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "PNG").isNull();
}

bool IsAppFile(const std::string& name, bool video) {
    if (name == "meta.json" || name == Choices)
        return true;
    // A video entry may hold its source under any extension, such as source.mp4; in a photo entry
    // the same file is a leftover.
    if (video)
        return std::ranges::find(VideoFiles, name) != VideoFiles.end() || fs::path(name).stem() == "source";
    return std::ranges::find(PhotoFiles, name) != PhotoFiles.end();
}

/// Empty when the entry does not open whole.
std::string StateOf(const fs::path& folder, const EntryMeta& meta) {
    const bool video = meta.Kind == EntryMeta::VideoKind;
    std::string contents;
    try {
        // The two arrays differ in size, so a span of dynamic length gives both branches one type.
        // The colon after each hash keeps neighbouring ones from running together.
        for (const char* name : video ? std::span<const char* const>(VideoFiles) : std::span(PhotoFiles))
            contents += fmt::format("{:x}:", std::hash<std::string>()(Files::ReadText(folder / name)));
        if (!Decodes(folder / "thumbnail.png"))
            return {};
        if (video) {
            // The source's hash closes the state of a video. Without a source file, or with no
            // frames in the meta, the entry is not whole.
            for (const auto& item : fs::directory_iterator(folder)) {
                if (item.path().stem() == "source" && meta.FrameCount > 0)
                    return contents + fmt::format("{:x}", std::hash<std::string>()(Files::ReadText(item.path())));
            }
            return {};
        }
        const bool whole =
            Decodes(folder / "original.png") && Decodes(folder / "crop.png") &&
            JsonRecords::DeserializeLandmarks(Files::Read(folder / "landmarks.json")).size() == LandmarkLayout::Count;
        // The analysis itself is not needed; the call is there for the exception, which the
        // handler below turns into an empty state.
        std::ignore = JsonRecords::DeserializeAnalysis(Files::Read(folder / "analysis.json"));
        return whole ? contents : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

void ExamineEntry(const fs::path& folder, Audit& audit) {
    const std::string id = folder.filename();
    EntryMeta meta;
    try {
        meta = JsonRecords::DeserializeMeta(Files::Read(folder / "meta.json"), id);
    } catch (const std::exception&) {
        // Without a readable meta the folder cannot be told to be a photo or a video, so all of it
        // is one leftover and no entry. An entry with a good meta but damaged files is still
        // listed, with an empty state.
        audit.Leftovers.push_back(folder);
        return;
    }
    const bool video = meta.Kind == EntryMeta::VideoKind;
    // Both ends are frames that stay, so the full range is no cut: of 100 frames, 0 to 99 gives
    // false, while 0 to 98 or 10 to 99 gives true.
    const bool cut = video && 0 <= meta.CutStart && meta.CutStart < meta.CutEnd && meta.CutEnd < meta.FrameCount &&
                     (meta.CutStart > 0 || meta.CutEnd < meta.FrameCount - 1);
    // The cell stays 0 until Examine has sorted all the entries.
    audit.Entries.push_back({id, video, 0, cut, StateOf(folder, meta), LastChange(folder), ContentOf(folder)});
    for (const auto& item : fs::directory_iterator(folder)) {
        if (!IsAppFile(item.path().filename(), video))
            audit.Leftovers.push_back(item.path());
    }
}

bool IsTemporary(const fs::path& file) {
    return file.filename().string().starts_with(".quorvane-");
}

/// Whether an exported file is whole, decoded once for each size and time of change that it has had.
bool IsWholeExport(const fs::path& file) {
    using Seen = std::tuple<fs::path, std::uintmax_t, fs::file_time_type>;
    // Kept between audits, so a later one decodes only exports that are new or have changed.
    static std::map<Seen, bool> checked;
    const Seen seen{file, fs::file_size(file), fs::last_write_time(file)};
    const auto found = checked.find(seen);
    return found != checked.end() ? found->second : checked.emplace(seen, IsWholeSave(file)).first->second;
}

void ExamineExports(const fs::path& folder, Audit& audit) {
    // An export folder need not exist yet; without it nothing counts as exported.
    if (!fs::exists(folder))
        return;
    for (const auto& item : fs::directory_iterator(folder)) {
        if (IsTemporary(item.path())) {
            audit.Leftovers.push_back(item.path());
        } else {
            // A torn file counts as exported too, so the number matches CountExported.
            ++audit.Exported;
            if (!IsWholeExport(item.path()))
                audit.Torn.push_back(item.path());
        }
    }
}

/// Whatever is in the folder now; none when there is no such folder.
std::vector<fs::path> Listed(const fs::path& folder) {
    std::vector<fs::path> items;
    std::error_code gone;
    // A range-based loop would throw if its step failed, even with the error code given at the
    // start. Stepping with `increment` ends the listing instead and keeps what was found so far.
    for (fs::directory_iterator item(folder, gone), end; !gone && item != end; item.increment(gone))
        items.push_back(item->path());
    return items;
}

/// Anything in the folder that `kept` refuses.
void ExamineOutside(const fs::path& folder, const std::function<bool(const fs::path&)>& kept, Audit& audit) {
    for (const fs::path& item : Listed(folder)) {
        if (!kept(item))
            audit.Leftovers.push_back(item);
    }
}

// Looks only at the name and at which files are present, not at what they hold; StateOf judges
// that. The error codes make a folder that vanishes meanwhile count as incomplete.
bool IsCompleteEntry(const fs::path& folder) {
    std::error_code gone;
    return Files::IsRandomName(folder.filename().string()) && fs::is_directory(folder, gone) &&
           fs::exists(folder / "meta.json", gone) && fs::exists(folder / "thumbnail.png", gone);
}

} // namespace

// The pointer leads into `Entries`, so it holds only while the audit lives and its entries are not
// changed. Null when there is no such id.
const StoredEntry* Audit::Find(const std::string& id) const {
    const auto found = std::ranges::find(Entries, id, &StoredEntry::Id);
    return found != Entries.end() ? &*found : nullptr;
}

// Takes the first match, which is the newest only because Examine sorts the entries newest first.
// Entries that do not open whole are passed over.
const StoredEntry* Audit::Newest(bool video) const {
    const auto found = std::ranges::find_if(
        Entries, [&](const StoredEntry& entry) { return entry.Video == video && !entry.State.empty(); });
    return found != Entries.end() ? &*found : nullptr;
}

fs::path VideoExportFolder(const Home& home) {
    return home.Dir() / "Videos";
}

fs::path ImageExportFolder(const Home& home) {
    return home.Dir() / "Pictures" / "Quorvane";
}

fs::path SaveAsFolder(const Home& home) {
    return home.Dir() / "Documents";
}

// Examine reports everything else in this file's folder as a leftover, so the folder must be the
// settings' own.
fs::path SettingsFile(const Home& home) {
    return home.Dir() / ".config" / "Quorvane" / "preferences.ini";
}

fs::path DamagedFolder(const Home& home) {
    return home.DataDir() / "damaged";
}

// Maps each file's name to the hash of its text, leaving out subfolders. Unlike LastChange, it
// takes in the choices file as well.
FolderContent ContentOf(const fs::path& folder) {
    FolderContent content;
    for (const fs::path& item : Listed(folder)) {
        std::error_code gone;
        if (fs::is_regular_file(item, gone))
            content[item.filename()] = std::hash<std::string>()(Files::ReadText(item));
    }
    return content;
}

fs::path LinkedSettingsFile(const Home& home) {
    return home.Dir() / "dotfiles" / "quorvane.ini";
}

fs::file_time_type LastChange(const fs::path& entryFolder) {
    // The earliest time is the answer for a folder without files that count. It is also what a
    // failed query returns, so a file that vanishes meanwhile does not alter the maximum.
    auto last = fs::file_time_type::min();
    for (const fs::path& file : Listed(entryFolder)) {
        std::error_code gone;
        if (file.filename() != Choices && !IsTemporary(file))
            last = std::max(last, fs::last_write_time(file, gone));
    }
    return last;
}

std::size_t CountEntries(const Home& home) {
    return std::ranges::count_if(Listed(home.DataDir() / "catalog"), IsCompleteEntry);
}

std::size_t CountExported(const Home& home) {
    std::size_t count = 0;
    // Temporary files are left out by the same rule as in ExamineExports, so one being written
    // does not count yet.
    for (const fs::path& folder : {VideoExportFolder(home), ImageExportFolder(home)})
        count += std::ranges::count_if(Listed(folder), [](const fs::path& file) { return !IsTemporary(file); });
    return count;
}

Audit Examine(const Home& home) {
    Audit audit;
    const fs::path catalog = home.DataDir() / "catalog";
    std::vector<std::pair<std::string, std::string>> newestFirst;
    for (const auto& item : fs::directory_iterator(catalog)) {
        if (IsCompleteEntry(item.path()))
            ExamineEntry(item.path(), audit);
        else
            audit.Leftovers.push_back(item.path());
    }
    // The grid's order, which the timestamps' round-trip form keeps as text.
    std::ranges::sort(audit.Entries, std::greater(), [&](const StoredEntry& entry) {
        // The meta is read again for each comparison. It parses here because ExamineEntry has
        // already kept out the folders whose meta does not.
        return JsonRecords::DeserializeMeta(Files::Read(catalog / entry.Id / "meta.json"), entry.Id).Timestamp;
    });
    for (std::size_t cell = 0; cell < audit.Entries.size(); ++cell)
        audit.Entries[cell].Cell = static_cast<int>(cell);
    // Beside the catalog only the log, its predecessor, the lock of the running program and the folder of damaged
    // entries stay: the record of writes outside the app's folders or a temporary file is what a kill left.
    ExamineOutside(
        home.DataDir(),
        [](const fs::path& item) {
            return std::ranges::find(KeptBesideTheCatalog, item.filename().string()) != KeptBesideTheCatalog.end();
        },
        audit);
    // A folder in here is an entry that was set aside, recorded with its content; a loose file has
    // no place here.
    for (const fs::path& item : Listed(DamagedFolder(home))) {
        if (fs::is_directory(item))
            audit.SetAside.push_back({item.filename(), item, ContentOf(item)});
        else
            audit.Leftovers.push_back(item);
    }
    ExamineExports(VideoExportFolder(home), audit);
    ExamineExports(ImageExportFolder(home), audit);
    // Any extension will do for the saved file, as only the stem is compared, and its content is
    // not tested here.
    ExamineOutside(
        SaveAsFolder(home), [](const fs::path& file) { return file.stem() == "measured"; }, audit);
    // Listed builds its paths from this same parent folder, so comparing whole paths finds the
    // settings file.
    ExamineOutside(
        SettingsFile(home).parent_path(), [&](const fs::path& file) { return file == SettingsFile(home); }, audit);
    ExamineOutside(
        LinkedSettingsFile(home).parent_path(), [&](const fs::path& file) { return file == LinkedSettingsFile(home); },
        audit);
    return audit;
}

} // namespace quorvane::test
