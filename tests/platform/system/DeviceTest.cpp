// The user's folders.
#include "platform/system/Device.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>

#include <optional>

namespace quorvane::platform {
namespace {

namespace fs = std::filesystem;

/// Sets an environment variable, or unsets it for none, for its own lifetime.
class Variable {
public:
    // The old value is kept only if there was one, since qgetenv answers an unset variable and an
    // empty one alike. The name is kept as a pointer and must outlive this object, as the literals
    // used here do.
    Variable(const char* name, const char* value) : _name(name) {
        if (qEnvironmentVariableIsSet(name))
            _before = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~Variable() {
        if (_before)
            qputenv(_name, *_before);
        else
            qunsetenv(_name);
    }
    // A copy would put the old value back a second time, perhaps over a later change.
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* _name;
    std::optional<QByteArray> _before;
};

TEST(Device, TheDataAndSettingsLieWhereTheDesktopsRulesSayWhateverTheFolderItStartsIn) {
    const QTemporaryDir home;
    const Variable homeVariable("HOME", home.path().toUtf8().constData());
    const fs::path homePath = home.path().toStdString();
    const fs::path data = homePath / ".local/share/Quorvane";
    const fs::path config = homePath / ".config/Quorvane";
    const struct Case {
        // Null unsets the variable, and the folders under HOME are then expected.
        const char* DataHome;
        const char* ConfigHome;
        fs::path Data;
        fs::path Config;
    } cases[] = {
        {nullptr, nullptr, data, config},
        {"/srv/data", "/srv/settings", "/srv/data/Quorvane", "/srv/settings/Quorvane"},
        // A relative name is no such folder.
        {"data", "settings", data, config},
        {"./my data", "../settings", data, config},
    };
    for (const Case& tried : cases) {
        SCOPED_TRACE(tried.DataHome ? tried.DataHome : "unset");
        // Both variables are set before the device is made, which reads them, and are put back at
        // the end of each round, so no case sees the values of another.
        const Variable dataHome("XDG_DATA_HOME", tried.DataHome);
        const Variable configHome("XDG_CONFIG_HOME", tried.ConfigHome);
        const Device device = Device::OfThisUser(PlatformKind::Linux);
        EXPECT_EQ(device.DataDir, tried.Data);
        EXPECT_EQ(device.ConfigDir, tried.Config);
    }
}

} // namespace
} // namespace quorvane::platform
