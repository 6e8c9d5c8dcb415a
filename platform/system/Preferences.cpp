#include "platform/system/Preferences.h"

#include "platform/files/Files.h"
#include "platform/files/OutsideWrite.h"
#include "platform/files/PendingFile.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <QString>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>

namespace quorvane::platform::Preferences {

namespace {

namespace fs = std::filesystem;

/// The keys of the app's own, which no group holds, are in this section of the file.
constexpr std::string_view GeneralSection = "[General]";

/// By file and key, the values of this run that could not be saved, which hold until it ends.
std::map<std::pair<fs::path, std::string>, std::string> unsaved;

std::string_view Trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    return start == std::string_view::npos ? "" : text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

/// In the general section: the line that gives `key`, and where a line for it would go, in the order of the keys as
/// Qt writes them.
struct Place {
    std::size_t LineStart = std::string::npos;
    std::size_t LineEnd = std::string::npos;
    std::size_t InsertAt = std::string::npos;
};

Place Find(const std::string& text, std::string_view key) {
    Place place;
    bool general = false;
    bool placed = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
        if (line.starts_with('[')) {
            general = line == GeneralSection;
            if (general && !placed)
                place.InsertAt = std::min(end + 1, text.size());
        } else if (general && !line.empty()) {
            const std::string_view lineKey = Trimmed(line.substr(0, line.find('=')));
            if (lineKey == key)
                place = {start, end, start};
            placed = placed || lineKey > key;
            if (!placed)
                place.InsertAt = std::min(end + 1, text.size());
        }
        start = end + 1;
    }
    return place;
}

/// Empty when there is no file, or it cannot be read.
std::string ReadFile() {
    try {
        return Files::ReadText(File());
    } catch (const FileError& error) {
        if (!error.IsMissing())
            Log::Warning(fmt::format("[Preferences] Could not read {}", error.what()));
        return {};
    }
}

QString Read(const std::string& key) {
    if (const auto held = unsaved.find({File(), key}); held != unsaved.end())
        return QString::fromStdString(held->second);
    const std::string text = ReadFile();
    const Place place = Find(text, key);
    if (place.LineStart == std::string::npos)
        return {};
    const std::string_view line = std::string_view(text).substr(place.LineStart, place.LineEnd - place.LineStart);
    std::string_view value = Trimmed(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && value.starts_with('"') && value.ends_with('"'))
        value = value.substr(1, value.size() - 2);
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

/// The text with `key` given `value`, every other line as it was.
std::string With(std::string text, const std::string& key, const std::string& value) {
    if (!text.empty() && !text.ends_with('\n'))
        text += '\n';
    const std::string line = fmt::format("{}={}", key, value);
    const Place place = Find(text, key);
    if (place.LineStart != std::string::npos)
        return text.replace(place.LineStart, place.LineEnd - place.LineStart, line);
    if (place.InsertAt != std::string::npos)
        return text.insert(place.InsertAt, line + '\n');
    return fmt::format("{}\n{}\n{}{}", GeneralSection, line, text.empty() ? "" : "\n", text);
}

/// Keeps another program from saving into the same folder meanwhile. Held on the folder itself, so that a kill leaves
/// no file behind; where it cannot be had, the save goes on without it.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : _fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW)) {
        if (_fd >= 0)
            ::flock(_fd, LOCK_EX);
    }
    ~FolderLock() {
        if (_fd >= 0)
            ::close(_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int _fd;
};

/// Removes a lock file that no running program holds. Its holder keeps the file's own lock, which the kernel lets go
/// when it ends however it ends; a lock that a killed holder left empty, without its number, is cleared all the same.
/// Nothing is made here, so that a kill meanwhile leaves nothing behind.
void RemoveUnheldLock(const fs::path& lock) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    try {
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            Files::Remove(lock);
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Preferences] Could not clear {}: {}", lock.string(), error.what()));
    }
    ::close(fd);
}

std::exception_ptr Save(const std::string& key, const std::string& value) {
    try {
        Files::CreateFolder(File().parent_path());
        const FolderLock lock(File().parent_path());
        // Replaced whole through a temporary file of the app's own, which the start clears after a kill: in the
        // settings' folder, or, for a file that is a link, in the folder that it leads to, which is then on record.
        const fs::path folder = PendingFile::FolderFor(File());
        std::optional<OutsideWrite> recorded;
        if (folder != File().parent_path())
            recorded.emplace(folder);
        Files::WriteText(File(), With(ReadFile(), key, value));
        unsaved.erase({File(), key});
        return nullptr;
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Preferences] Could not save {}: {}", File().string(), error.what()));
        unsaved[{File(), key}] = value;
        return std::current_exception();
    }
}

} // namespace

float GetFloat(const std::string& key, float fallback) {
    bool ok = false;
    const float value = Read(key).toFloat(&ok);
    return ok ? value : fallback;
}

int GetInt(const std::string& key, int fallback) {
    bool ok = false;
    const int value = Read(key).toInt(&ok);
    return ok ? value : fallback;
}

fs::path File() {
    return Device::Current().ConfigDir / "preferences.ini";
}

std::exception_ptr SaveFloat(const std::string& key, float value) {
    return Save(key, fmt::to_string(value));
}

std::exception_ptr SaveInt(const std::string& key, int value) {
    return Save(key, fmt::to_string(value));
}

void DiscardLeftovers() {
    try {
        Files::DiscardTemporaryFiles(File().parent_path());
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Preferences] Could not clear {}: {}", File().parent_path().string(), error.what()));
    }
    // Earlier versions saved under a lock of this name, and one that found a killed program's lock removed it under
    // the second.
    const fs::path lock = fs::path(File()) += ".lock";
    for (const fs::path& name : {fs::path(lock) += ".rmlock", lock})
        RemoveUnheldLock(name);
}

} // namespace quorvane::platform::Preferences
