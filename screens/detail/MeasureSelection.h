// The detail screen's thirteen measures, and which of them and of their items the user has switched on.
#pragma once

#include "core/measures/FaceMeasureBase.h"

#include <map>
#include <string>

namespace quorvane {

/// A measure's `Enabled` is the user's switch. Its items' own flags are not: they also depend on the pose, and are
/// worked out anew by ApplyItemStates before every computation.
class MeasureSelection {
public:
    /// Starts with the defaults.
    MeasureSelection();

    /// In display order.
    [[nodiscard]] const MeasureList& Measures() const { return _measures; }
    /// Null when no measure has that label.
    [[nodiscard]] FaceMeasureBase* FindMeasure(const std::string& label) const;

    /// A lone item is switched with its measure, and is neither offered nor stored.
    [[nodiscard]] static bool HasItemSwitches(const FaceMeasureBase& measure) { return measure.Items.size() > 1; }
    [[nodiscard]] bool ItemOn(const FaceMeasureBase& measure, const std::string& itemName) const;

    void ResetMeasureDefaults();
    /// Switches the measure and all of its items.
    void SwitchMeasure(FaceMeasureBase& measure, bool on);
    /// The measure goes off with its last item.
    void SwitchItem(FaceMeasureBase& measure, const std::string& itemName, bool on);

    /// Enables the items that are switched on, provided the measure applies to that kind of view.
    void ApplyItemStates(FaceMeasureBase& measure, bool isLateral) const;
    void ApplyAllItemStates(bool isLateral);

    /// Throws on failure.
    void SaveMeasuresToCatalog(const std::string& id) const;
    /// Changes nothing when the entry has no usable selection.
    void LoadMeasuresFromCatalog(const std::string& id);

private:
    void ResetItemStates() { _itemStates.clear(); }
    void SetAllItems(const FaceMeasureBase& measure, bool on);

    MeasureList _measures;
    /// By measure label, then by item name. What is missing is on.
    std::map<std::string, std::map<std::string, bool>> _itemStates;
};

} // namespace quorvane
