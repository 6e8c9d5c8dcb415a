// The icons on buttons and badges.
#pragma once

#include "platform/ui/Text.h"

namespace quorvane::UIIcons {

/// Each name is looked up once; null for an icon that does not exist.
ui::Sprite LoadSprite(const std::string& iconName);

/// A white child "Icon" that fills its parent less a tenth on every side. A missing icon draws nothing.
ui::Icon& MakeIcon(ui::Node& parent, const std::string& iconName);

} // namespace quorvane::UIIcons
