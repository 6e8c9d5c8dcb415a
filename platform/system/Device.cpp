#include "platform/system/Device.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvane::platform {

namespace {

namespace fs = std::filesystem;

fs::path StandardFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

/// The data or the settings folder. The desktop's rules for these folders hold one that its variable names relatively
/// as not named at all: taken from the folder that the program was started in, each start from another folder would
/// find another catalog, and none of the work stored before.
fs::path BaseFolder(QStandardPaths::StandardLocation location, const char* variable, const char* belowHome) {
    const QString named = qEnvironmentVariable(variable);
    if (!named.isEmpty() && QDir::isRelativePath(named))
        return fs::path(QDir::homePath().toStdString()) / belowHome;
    return StandardFolder(location);
}

} // namespace

Device& Device::Current() {
    static Device device;
    return device;
}

Device Device::OfThisUser(PlatformKind kind) {
    Device device;
    device.Kind = kind;
    device.DataDir =
        BaseFolder(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME", ".local/share") / device.ProductName;
    device.ConfigDir =
        BaseFolder(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME", ".config") / device.ProductName;
    device.PicturesDir = StandardFolder(QStandardPaths::PicturesLocation);
    device.VideosDir = StandardFolder(QStandardPaths::MoviesLocation);
    return device;
}

fs::path Device::DefaultResourcesDir() {
    return fs::read_symlink("/proc/self/exe").parent_path() / "resources";
}

} // namespace quorvane::platform
