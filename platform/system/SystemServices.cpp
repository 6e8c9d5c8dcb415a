/*
 * Keeps an unowned pointer to the services object constructed last, which Current() hands out
 * until that object is destroyed.
 */
#include "platform/system/SystemServices.h"

#include <QUrl>

#include <stdexcept>

namespace quorvane::platform {

namespace {

SystemServices* current = nullptr;

} // namespace

SystemServices::SystemServices() {
    current = this;
}

SystemServices::~SystemServices() {
    // When a newer object has taken over, destroying the older one leaves its registration alone.
    if (current == this)
        current = nullptr;
}

SystemServices& SystemServices::Current() {
    if (!current)
        throw std::logic_error("There are no system services.");
    return *current;
}

std::string FileUrl(const std::filesystem::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(std::filesystem::absolute(path))).toEncoded().toStdString();
}

} // namespace quorvane::platform
