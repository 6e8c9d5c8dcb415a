// A container that keeps clear of notches and system bars.
#pragma once

#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "platform/ui/Node.h"

namespace quorvane {

/// A child of the canvas that follows the device's safe area.
class SafeAreaPanel : public ui::Node {
public:
    /// Changes nothing while the safe area is the same.
    void Apply() {
        const platform::Device& device = platform::Device::Current();
        const ui::Point fractionPerPixel{1 / static_cast<float>(device.ScreenWidth),
                                         1 / static_cast<float>(device.ScreenHeight)};
        Place(ui::Placement::Box(device.SafeArea.At(ui::BottomLeft) * fractionPerPixel,
                                 device.SafeArea.At(ui::TopRight) * fractionPerPixel));
    }

private:
    platform::Subscription _onUpdate = platform::FrameLoop::Current().Update.Add([this] { Apply(); });
};

} // namespace quorvane
