#include "platform/system/Preferences.h"

#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <QLockFile>
#include <QSettings>
#include <fmt/format.h>

namespace quorvane::platform::Preferences {

namespace {

QSettings Open() {
    return {QString::fromStdString(Device::Current().ConfigDir / "preferences.ini"), QSettings::IniFormat};
}

QString Read(const std::string& key) {
    return Open().value(QString::fromStdString(key)).toString();
}

void Save(const std::string& key, const std::string& value) {
    QSettings settings = Open();
    settings.setValue(QString::fromStdString(key), QString::fromStdString(value));
    settings.sync();
    if (settings.status() == QSettings::AccessError)
        Log::Warning("[Preferences] Could not save " + settings.fileName().toStdString());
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

void SaveFloat(const std::string& key, float value) {
    Save(key, fmt::to_string(value));
}

void SaveInt(const std::string& key, int value) {
    Save(key, fmt::to_string(value));
}

void DiscardLeftovers() {
    // A save locks the file under this name, and one that finds a killed program's lock removes it under the second.
    const QString lock = Open().fileName() + ".lock";
    for (const QString& name : {lock + ".rmlock", lock}) {
        QLockFile leftover(name);
        // Only by the program that took it, which is not running: a save holds its lock for no time worth counting.
        leftover.setStaleLockTime(std::chrono::milliseconds(0));
        if (leftover.tryLock(std::chrono::milliseconds(0)))
            leftover.unlock();
    }
}

} // namespace quorvane::platform::Preferences
