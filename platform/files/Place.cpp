// Reaching a path below the confining folder without following a link on the way.
#include "platform/files/SystemCalls.h"

#include <dirent.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace quorvane::platform {

namespace {

namespace fs = std::filesystem;

/// Narrowed by the user's umask.
constexpr mode_t NewFolderMode = 0777;
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::mutex confineMutex;
fs::path confiningFolder;

fs::path ConfiningFolder() {
    const std::scoped_lock lock(confineMutex);
    return confiningFolder;
}

/// The names of the parts of `path` below `root`; none when it is not below it.
std::vector<std::string> PartsBelow(const fs::path& root, const fs::path& path) {
    std::vector<std::string> parts;
    if (root.empty())
        return parts;
    const fs::path relative = path.lexically_normal().lexically_relative(root);
    for (const fs::path& part : relative) {
        if (part == "..")
            return {};
        if (!part.empty() && part != ".")
            parts.push_back(part);
    }
    return parts;
}

/// Closes a descriptor without losing the `errno` of what went wrong before.
void CloseKeepingError(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

/// The folder `name` in `folder`, which is closed; -1 with `errno` set when it cannot be opened, ELOOP for a link.
int Descend(int folder, const char* name, bool create) {
    if (create && ::mkdirat(folder, name, NewFolderMode) < 0 && errno != EEXIST) {
        CloseKeepingError(folder);
        return -1;
    }
    const int next = ::openat(folder, name, FolderFlags | O_NOFOLLOW);
    if (next < 0 && errno == ENOTDIR) {
        struct stat status = {};
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
            errno = ELOOP;
        else
            errno = ENOTDIR;
    }
    CloseKeepingError(folder);
    return next;
}

/// The names in an open folder, whose descriptor it takes.
int ListOpenFolder(int fd, std::vector<std::string>& names) {
    DIR* const folder = ::fdopendir(fd);
    if (!folder) {
        CloseKeepingError(fd);
        return -1;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(folder, ::closedir);
    errno = 0;
    while (const dirent* item = ::readdir(folder)) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return errno == 0 ? 0 : -1;
}

int RemoveAt(int folder, const char* name) {
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return -1;
    const int fd = ::openat(folder, name, FolderFlags | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    std::vector<std::string> names;
    // Listed whole first: a folder that changes while it is read may list a name twice or not at all.
    if (ListOpenFolder(::dup(fd), names) < 0) {
        CloseKeepingError(fd);
        return -1;
    }
    for (const std::string& inside : names) {
        if (RemoveAt(fd, inside.c_str()) < 0) {
            CloseKeepingError(fd);
            return -1;
        }
    }
    ::close(fd);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : -1;
}

} // namespace

void Files::Confine(const fs::path& folder) {
    const std::scoped_lock lock(confineMutex);
    confiningFolder = folder.lexically_normal();
}

namespace SystemCalls {

Place::Place(const fs::path& path, bool create) : _name(path) {
    const fs::path root = ConfiningFolder();
    std::vector<std::string> parts = PartsBelow(root, path);
    if (parts.empty())
        return;
    _confined = true;
    _name = std::move(parts.back());
    parts.pop_back();
    // The confining folder itself may be a link, to a disk of the user's choice.
    int folder = ::open(root.c_str(), FolderFlags);
    if (folder < 0 && create && errno == ENOENT) {
        std::error_code error;
        fs::create_directories(root, error);
        folder = ::open(root.c_str(), FolderFlags);
    }
    for (const std::string& part : parts) {
        if (folder < 0)
            break;
        folder = Descend(folder, part.c_str(), create);
    }
    _folder = folder;
}

Place::~Place() {
    if (_folder >= 0)
        ::close(_folder);
}

bool IsConfined(const fs::path& path) {
    return !PartsBelow(ConfiningFolder(), path).empty();
}

int RemoveAll(const Place& place) {
    return RemoveAt(place.Folder(), place.Name());
}

int ListFolder(const fs::path& path, std::vector<Files::FolderItem>& items) {
    items.clear();
    const int fd = At(path, [](const Place& place) {
        return ::openat(place.Folder(), place.Name(), FolderFlags | place.NoFollow());
    });
    if (fd < 0)
        return -1;
    const int listing = ::dup(fd);
    std::vector<std::string> names;
    if (listing < 0 || ListOpenFolder(listing, names) < 0) {
        CloseKeepingError(fd);
        return -1;
    }
    for (std::string& name : names) {
        struct stat status = {};
        if (::fstatat(fd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) < 0)
            continue; // Gone since it was listed.
        const bool isLink = S_ISLNK(status.st_mode);
        if (isLink && ::fstatat(fd, name.c_str(), &status, 0) < 0)
            status.st_mode = 0;
        items.push_back({std::move(name), S_ISDIR(status.st_mode), isLink});
    }
    ::close(fd);
    return 0;
}

int MakeFolders(const fs::path& path) {
    if (!IsConfined(path)) {
        std::error_code error;
        fs::create_directories(path, error);
        errno = error.value();
        return error ? -1 : 0;
    }
    return At(
        path,
        [](const Place& place) {
            if (::mkdirat(place.Folder(), place.Name(), NewFolderMode) == 0)
                return 0;
            if (errno != EEXIST)
                return -1;
            struct stat status = {};
            if (::fstatat(place.Folder(), place.Name(), &status, AT_SYMLINK_NOFOLLOW) < 0)
                return -1;
            if (S_ISDIR(status.st_mode))
                return 0;
            errno = S_ISLNK(status.st_mode) ? ELOOP : ENOTDIR;
            return -1;
        },
        true);
}

int Rename(const fs::path& from, const fs::path& to, unsigned flags) {
    return At(from, [&](const Place& source) {
        return At(to, [&](const Place& target) {
            return ::renameat2(source.Folder(), source.Name(), target.Folder(), target.Name(), flags);
        });
    });
}

} // namespace SystemCalls

} // namespace quorvane::platform
