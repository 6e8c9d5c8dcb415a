#include "platform/system/Device.h"

#include <QStandardPaths>

namespace quorvane::platform {

namespace {

std::filesystem::path StandardFolder(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location).toStdString();
}

} // namespace

Device& Device::Current() {
    static Device device;
    return device;
}

Device Device::OfThisUser(PlatformKind kind) {
    Device device;
    device.Kind = kind;
    device.DataDir = StandardFolder(QStandardPaths::GenericDataLocation) / device.ProductName;
    device.ConfigDir = StandardFolder(QStandardPaths::GenericConfigLocation) / device.ProductName;
    device.PicturesDir = StandardFolder(QStandardPaths::PicturesLocation);
    device.VideosDir = StandardFolder(QStandardPaths::MoviesLocation);
    return device;
}

std::filesystem::path Device::DefaultResourcesDir() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "resources";
}

} // namespace quorvane::platform
