// A disk that fails on cue, and a way to see everything that a folder holds.
#pragma once

#include "platform/files/Files.h"

#include <atomic>
#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>

namespace quorvane::test {

/// While it exists, file operation number `failing`, counted from 1, fails with an I/O error. The count may be read
/// while a worker of the catalog's is still at the disk, such as the one that waits for a staged video to be written.
class FailingDisk {
public:
    enum class Kind {
        /// The operations after it work again.
        Hiccup,
        /// So does every later one, which leaves the disk exactly as a killed process would.
        Crash,
    };

    FailingDisk(int failing, Kind kind) : _failing(failing) {
        platform::Files::InjectFaults([this, kind](std::string_view, const std::filesystem::path&) {
            ++_operations;
            return _operations == _failing || (kind == Kind::Crash && HasFailed()) ? EIO : 0;
        });
    }
    ~FailingDisk() { platform::Files::InjectFaults(nullptr); }

    [[nodiscard]] bool HasFailed() const { return _operations >= _failing; }

private:
    int _failing;
    std::atomic<int> _operations = 0;
};

/// Writes a file in place, with its folders, and without waiting for the disk.
inline void PutFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

/// The content of every file below a folder, by relative path.
using FolderContents = std::map<std::string, std::string>;

inline FolderContents ContentsOf(const std::filesystem::path& folder) {
    FolderContents contents;
    for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
        if (item.is_regular_file()) {
            std::ostringstream content;
            content << std::ifstream(item.path(), std::ios::binary).rdbuf();
            contents[item.path().lexically_relative(folder)] = content.str();
        }
    }
    return contents;
}

} // namespace quorvane::test
