#include "platform/files/OutsideWrite.h"

#include "platform/files/Files.h"
#include "platform/files/SystemCalls.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

namespace quorvane::platform {

namespace {

namespace fs = std::filesystem;

/// Between two folders of the record: no path holds it.
constexpr char Separator = '\0';
/// Far more than the folders of all the writes that can be under way at once; a longer record is not read.
constexpr std::uintmax_t MaxRecordBytes = std::uintmax_t{64} << 10;

std::mutex recordMutex;
/// The folders on record, each with the number of this app's writes under way there, which is 0 for one that the
/// record could not forget.
std::map<fs::path, int> underWay;

fs::path RecordFile() {
    return Device::Current().DataDir / "outside-writes";
}

/// Where the folder is now, without a link on the way, so that the start can refuse one that appears there later.
fs::path Resolved(const fs::path& folder) {
    std::error_code error;
    const fs::path absolute = fs::absolute(folder.empty() ? "." : folder, error);
    if (error)
        return folder;
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

/// Puts the folders of `underWay` on disk, under recordMutex. An empty record is no file.
void WriteRecord() {
    if (underWay.empty()) {
        Files::Remove(RecordFile());
        return;
    }
    std::string record;
    for (const auto& entry : underWay)
        record += entry.first.string() + Separator;
    Files::CreateFolder(RecordFile().parent_path());
    Files::WriteText(RecordFile(), record);
}

bool UpdateRecord() {
    try {
        WriteRecord();
        return true;
    } catch (const std::exception& error) {
        Log::Warning(
            fmt::format("[Files] Could not record the folders written outside the app's own: {}", error.what()));
        return false;
    }
}

/// The folders of the record on disk, each once; none when there is no record.
std::vector<fs::path> Recorded() {
    std::vector<fs::path> folders;
    std::string record;
    try {
        const Files::Bytes bytes = Files::Read(RecordFile(), MaxRecordBytes);
        record.assign(bytes.begin(), bytes.end());
    } catch (const FileError& error) {
        if (!error.IsMissing())
            Log::Warning(fmt::format("[Files] Could not read the record of folders written outside the app's own: {}",
                                     error.what()));
        return folders;
    }
    for (std::size_t start = 0, end = 0; start < record.size(); start = end + 1) {
        end = std::min(record.find(Separator, start), record.size());
        const fs::path folder = record.substr(start, end - start);
        if (folder.is_absolute() && std::ranges::find(folders, folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

void DiscardLeftoversIn(const fs::path& folder) {
    try {
        const SystemCalls::FromRootWithoutLinks withoutLinks;
        const auto status = SystemCalls::LinkStatus(folder);
        if (status && S_ISDIR(status->st_mode)) {
            Files::DiscardTemporaryFiles(folder);
            return;
        }
        SystemCalls::Fail("clear", folder, !status ? ENOENT : S_ISLNK(status->st_mode) ? ELOOP : ENOTDIR);
    } catch (const std::exception& error) {
        Log::Info(fmt::format("[Files] Forgot a folder written outside the app's own: {}", error.what()));
    }
}

} // namespace

OutsideWrite::OutsideWrite(const fs::path& folder) : _folder(Resolved(folder)) {
    const std::scoped_lock lock(recordMutex);
    if (++underWay[_folder] == 1)
        std::ignore = UpdateRecord();
}

OutsideWrite::~OutsideWrite() {
    const std::scoped_lock lock(recordMutex);
    if (--underWay[_folder] > 0)
        return;
    underWay.erase(_folder);
    // Failing as the disk fails, the write may have failed to give up its file too: the folder then stays on record, as
    // it still is on disk, until a start has cleared it.
    if (!UpdateRecord())
        underWay.emplace(_folder, 0);
}

void OutsideWrite::DiscardLeftovers() {
    const std::scoped_lock lock(recordMutex);
    try {
        // A kill while the record itself was replaced leaves its temporary file beside it.
        Files::DiscardTemporaryFiles(RecordFile().parent_path());
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Files] Could not clear the data folder: {}", error.what()));
    }
    for (const fs::path& folder : Recorded())
        DiscardLeftoversIn(folder);
    std::erase_if(underWay, [](const auto& entry) { return entry.second == 0; });
    std::ignore = UpdateRecord();
}

} // namespace quorvane::platform
