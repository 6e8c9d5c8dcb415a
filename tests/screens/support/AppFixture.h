// The fixtures of the tests of the shell, the catalog screen and the camera screen.
#pragma once

#include "host/catalog/FaceCatalog.h"
#include "host/image/FaceImageBridge.h"
#include "tests/screens/support/AppDriver.h"
#include "tests/support/ScriptedInference.h"

#include <gmock/gmock.h>

namespace quorvane::test {

/// The app on scripted networks, which find a frontal face in every picture.
class AppFixture : public testing::Test {
protected:
    explicit AppFixture(platform::PlatformKind kind) : App(kind, Networks) {}

    static const std::vector<FaceCatalog::EntryPtr>& Entries() { return FaceCatalog::Instance().Entries(); }

    std::filesystem::path Photo(int width = 300, int height = 400, const std::string& name = "photo.png") {
        return App.WritePhoto(FaceImageBridge::ToTexture(SyntheticFace::Photo(width, height)), name);
    }
    void WaitForDialog() {
        App.Platform.StepUntil([this] { return App.IsShown("ConfirmOverlay"); });
    }
    /// Title, message and OK label of the dialog.
    std::vector<std::string> DialogTexts() {
        return {App.TextOf("ConfirmCard/Title"), App.TextOf("ConfirmCard/Body"), App.TextOf("ConfirmCard/OK/Label")};
    }
    /// Names a screenshot after the mode as well.
    void Screenshot(const std::string& name) {
        App.Screenshot((platform::Device::Current().IsMobile() ? "phone-" : "desktop-") + name);
    }

    std::shared_ptr<ScriptedInference> Networks = std::make_shared<ScriptedInference>();
    AppDriver App;
};

struct OnPhone : AppFixture {
    OnPhone() : AppFixture(platform::PlatformKind::Android) {}
};

struct OnDesktop : AppFixture {
    OnDesktop() : AppFixture(platform::PlatformKind::Linux) {}
};

struct InBothModes : testing::WithParamInterface<platform::PlatformKind>, AppFixture {
    InBothModes() : AppFixture(GetParam()) {}
};

#define QUORVANE_IN_BOTH_MODES(suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(, suite, testing::Values(platform::PlatformKind::Linux, platform::PlatformKind::Android), \
                             [](const auto& mode) { return mode.index == 0 ? "Desktop" : "Phone"; })

} // namespace quorvane::test
