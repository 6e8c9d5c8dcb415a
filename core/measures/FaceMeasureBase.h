// The base of every face measure, and its switchable result items.
#pragma once

#include "core/measures/MeasureValues.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

class FaceMeasureContext;

struct MeasureItemInfo {
    /// The key under which Calc returns the item's value.
    std::string Name;
    bool Enabled = true;
    /// The item only switches a drawing and has no value.
    bool DisplayOnly = false;
    // Copies of the owning measure's flags.
    bool IsLateral = false;
    bool IsFrontal = false;

    std::string ToString() const;
};

/// A measure keeps nothing but its switches, so one object serves any number of images.
class FaceMeasureBase {
public:
    bool Enabled = true;
    /// The measure applies to frontal views.
    bool IsFrontal = false;
    /// The measure applies to side profiles.
    bool IsLateral = false;
    std::vector<MeasureItemInfo> Items;

    virtual ~FaceMeasureBase() = default;

    /// The measure's header in the statistics and its identity in stored selections.
    virtual std::string Label() const = 0;

    /// The value of every item in item order, whatever the switches; no values when the context lacks what the measure
    /// needs. With `render` the enabled items are also drawn and reported in the context's statistics lines.
    virtual MeasureValues Calc(FaceMeasureContext& ctx, bool render) const = 0;

    /// True for a name that no item has.
    bool IsEnabled(std::string_view name) const;
    /// Switches the measure and all of its items.
    void SetEnabled(bool enabled);
    void SetItemEnabled(std::string_view name, bool enabled);
    /// Switches all items on when the measure applies to that kind of view, else off.
    void UpdateForType(bool lateral);
    /// Copies IsLateral and IsFrontal into every item.
    void SyncItems();

protected:
    enum class Views { Frontal, Lateral, Both };

    /// One line of the statistics, which reads `Caption`, the value and `Unit` while `Item` is enabled.
    struct StatLine {
        std::string_view Item;
        std::string_view Caption;
        double Value;
        int Decimals;
        std::string_view Unit;
    };

    FaceMeasureBase(Views views, std::vector<MeasureItemInfo> items);

    /// Appends the header, the enabled lines and a spacer.
    void Report(FaceMeasureContext& ctx, std::initializer_list<StatLine> lines) const;
    /// Like Report, but appends nothing when no line is enabled.
    void ReportIfAnyEnabled(FaceMeasureContext& ctx, std::initializer_list<StatLine> lines) const;
};

using MeasureList = std::vector<std::unique_ptr<FaceMeasureBase>>;

} // namespace quorvane
