// Reaching a path below the confining folder without following a link on the way.
#include "platform/files/SystemCalls.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

namespace quorvane::platform {

using SystemCalls::Confinement;

namespace {

namespace fs = std::filesystem;

/// Narrowed by the user's umask.
constexpr mode_t NewFolderMode = 0777;
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

std::mutex confineMutex;
std::shared_ptr<const Confinement> confinement = std::make_shared<Confinement>();
/// Set while a FromRootWithoutLinks of this thread lives, in place of the app's confinement.
thread_local std::shared_ptr<const Confinement> confinedOnThisThread;

std::shared_ptr<const Confinement> CurrentConfinement() {
    if (confinedOnThisThread)
        return confinedOnThisThread;
    const std::scoped_lock lock(confineMutex);
    return confinement;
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

/// The folder `name` in `folder`; -1 with `errno` set when it cannot be opened, ELOOP for a link.
int Descend(int folder, const char* name, bool create) {
    if (create && ::mkdirat(folder, name, NewFolderMode) < 0 && errno != EEXIST)
        return -1;
    const int next = ::openat(folder, name, FolderFlags | O_NOFOLLOW);
    if (next < 0 && errno == ENOTDIR) {
        struct stat status = {};
        if (::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode))
            errno = ELOOP;
        else
            errno = ENOTDIR;
    }
    return next;
}

struct Named {
    std::string Name;
    /// What readdir tells of it: DT_DIR, DT_LNK, DT_UNKNOWN and so on.
    unsigned char Type;
};

/// The names in an open folder, whose descriptor it takes.
int ListOpenFolder(int fd, std::vector<Named>& names) {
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
            names.push_back({std::string(name), item->d_type});
    }
    return errno == 0 ? 0 : -1;
}

/// The mount that `name` in `folder` lies on, or the folder itself for an empty name. A folder mounted on another, a
/// bind mount of a folder of the same disk among them, has a mount of its own, though its device number is the same.
std::optional<std::uint64_t> MountOf(int folder, const char* name) {
    struct statx status = {};
    if (::statx(folder, name, AT_SYMLINK_NOFOLLOW | (*name == '\0' ? AT_EMPTY_PATH : 0), STATX_MNT_ID, &status) < 0)
        return std::nullopt;
    if ((status.stx_mask & STATX_MNT_ID) != 0)
        return status.stx_mnt_id;
    // A kernel that does not tell mounts apart still tells devices apart.
    return (std::uint64_t{status.stx_dev_major} << 32) | status.stx_dev_minor;
}

/// Never crosses into another mount: removing a folder mounted there would remove what it holds, which is not ours.
/// `path` is the one to tell a test's faults, which may end the removal at any item, as a crash would.
int RemoveAt(int folder, const char* name, std::optional<std::uint64_t> mount, const fs::path& path) {
    if (const int fault = SystemCalls::InjectedFault("delete", path)) {
        errno = fault;
        return -1;
    }
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
        return 0;
    if (errno != EISDIR && errno != EPERM)
        return -1;
    const int fd = ::openat(folder, name, FolderFlags | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    if (const auto own = MountOf(fd, ""); !own || own != mount) {
        ::close(fd);
        errno = own ? EXDEV : errno;
        return -1;
    }
    std::vector<Named> names;
    // Listed whole first: a folder that changes while it is read may list a name twice or not at all.
    if (ListOpenFolder(::dup(fd), names) < 0) {
        CloseKeepingError(fd);
        return -1;
    }
    for (const Named& inside : names) {
        if (RemoveAt(fd, inside.Name.c_str(), mount, path / inside.Name) < 0) {
            CloseKeepingError(fd);
            return -1;
        }
    }
    ::close(fd);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT ? 0 : -1;
}

} // namespace

SystemCalls::Confinement::~Confinement() {
    if (_descriptor >= 0)
        ::close(_descriptor);
}

int SystemCalls::Confinement::Descriptor(bool create) const {
    const std::scoped_lock lock(_opening);
    if (_descriptor < 0) {
        // The confining folder itself may be a link, to a disk of the user's choice.
        _descriptor = ::open(Folder.c_str(), FolderFlags);
        if (_descriptor < 0 && create && errno == ENOENT) {
            std::error_code error;
            fs::create_directories(Folder, error);
            _descriptor = ::open(Folder.c_str(), FolderFlags);
        }
    }
    return _descriptor;
}

void Files::Confine(const fs::path& folder) {
    auto confined = std::make_shared<Confinement>(folder.lexically_normal());
    const std::scoped_lock lock(confineMutex);
    confinement = std::move(confined);
}

namespace SystemCalls {

FromRootWithoutLinks::FromRootWithoutLinks() {
    confinedOnThisThread = std::make_shared<Confinement>("/");
}

FromRootWithoutLinks::~FromRootWithoutLinks() {
    confinedOnThisThread.reset();
}

Place::Place(const fs::path& path, bool create) : _name(path) {
    std::shared_ptr<const Confinement> confined = CurrentConfinement();
    std::vector<std::string> parts = PartsBelow(confined->Folder, path);
    if (parts.empty())
        return;
    _confined = true;
    _name = std::move(parts.back());
    parts.pop_back();
    _folder = confined->Descriptor(create);
    _confinement = std::move(confined);
    for (const std::string& part : parts) {
        if (_folder < 0)
            break;
        const int inner = Descend(_folder, part.c_str(), create);
        if (_ownsFolder)
            CloseKeepingError(_folder);
        _folder = inner;
        _ownsFolder = true;
    }
}

Place::~Place() {
    if (_ownsFolder && _folder >= 0)
        ::close(_folder);
}

bool IsConfined(const fs::path& path) {
    return !PartsBelow(CurrentConfinement()->Folder, path).empty();
}

int RemoveAll(const Place& place, const fs::path& path) {
    const auto mount = MountOf(place.Folder(), "");
    return mount ? RemoveAt(place.Folder(), place.Name(), mount, path) : -1;
}

int RefuseOtherMount(const Place& place) {
    const auto outer = MountOf(place.Folder(), "");
    const auto own = MountOf(place.Folder(), place.Name());
    if (!outer || !own)
        return -1;
    if (own != outer) {
        errno = EXDEV;
        return -1;
    }
    return 0;
}

int ListFolder(const fs::path& path, std::vector<Files::FolderItem>& items) {
    items.clear();
    const int fd = At(path, [](const Place& place) {
        return ::openat(place.Folder(), place.Name(), FolderFlags | place.NoFollow());
    });
    if (fd < 0)
        return -1;
    const int listing = ::dup(fd);
    std::vector<Named> names;
    if (listing < 0 || ListOpenFolder(listing, names) < 0) {
        CloseKeepingError(fd);
        return -1;
    }
    for (Named& named : names) {
        struct stat status = {};
        // Only a link, or a file system that does not say, costs a look at the item itself.
        if (named.Type == DT_UNKNOWN) {
            if (::fstatat(fd, named.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) < 0)
                continue; // Gone since it was listed.
            named.Type = S_ISLNK(status.st_mode) ? DT_LNK : S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
        }
        const bool isLink = named.Type == DT_LNK;
        const bool isFolder = isLink ? ::fstatat(fd, named.Name.c_str(), &status, 0) == 0 && S_ISDIR(status.st_mode)
                                     : named.Type == DT_DIR;
        items.push_back({std::move(named.Name), isFolder, isLink});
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
