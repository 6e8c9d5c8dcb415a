/*
 * Keeps one sprite per name for the life of the program and builds icons from them.
 */
#include "screens/shell/UIIcons.h"

#include <map>

namespace quorvane::UIIcons {

ui::Sprite LoadSprite(const std::string& iconName) {
    static std::map<std::string, ui::Sprite> cache;
    const auto [cached, isNew] = cache.try_emplace(iconName);
    // A null result stays cached too, so a missing icon is not looked up again.
    if (isNew)
        cached->second = ui::LoadSprite(iconName);
    return cached->second;
}

ui::Icon& MakeIcon(ui::Node& parent, const std::string& iconName) {
    return parent.Add<ui::Icon>("Icon", ui::Placement::Box({0.1f, 0.1f}, {0.9f, 0.9f}), LoadSprite(iconName));
}

} // namespace quorvane::UIIcons
