// The item switches and the statistics block that all measures share.
#include "core/measures/FaceMeasureBase.h"

#include "core/image/NumberFormat.h"
#include "core/measures/FaceMeasureContext.h"

#include <algorithm>
#include <utility>

namespace quorvane {

// Holds the switches of a measure and turns its results into statistics lines. The constructor
// fixes the kinds of view and copies them into the items. After that the setters change only
// switches, which IsEnabled looks up by name while Report builds the text.
std::string MeasureItemInfo::ToString() const {
    return "(name=" + Name + ",enabled=" + (Enabled ? "True" : "False") + ")";
}

FaceMeasureBase::FaceMeasureBase(Views views, std::vector<MeasureItemInfo> items)
    : IsFrontal(views != Views::Lateral), IsLateral(views != Views::Frontal), Items(std::move(items)) {
    // Must follow the initialisers, since it copies the finished flags into the finished items.
    SyncItems();
}

bool FaceMeasureBase::IsEnabled(std::string_view name) const {
    const auto item = std::ranges::find(Items, name, &MeasureItemInfo::Name);
    return item == Items.end() || item->Enabled;
}

void FaceMeasureBase::SetEnabled(bool enabled) {
    Enabled = enabled;
    for (MeasureItemInfo& item : Items)
        item.Enabled = enabled;
}

// A name that no item has is ignored, and the measure's own switch stays as it is.
void FaceMeasureBase::SetItemEnabled(std::string_view name, bool enabled) {
    if (const auto item = std::ranges::find(Items, name, &MeasureItemInfo::Name); item != Items.end())
        item->Enabled = enabled;
}

// Overwrites individual item choices but leaves the measure's own Enabled alone, so Analyze still
// runs a measure whose items are all off here.
void FaceMeasureBase::UpdateForType(bool lateral) {
    for (MeasureItemInfo& item : Items)
        item.Enabled = lateral ? IsLateral : IsFrontal;
}

void FaceMeasureBase::SyncItems() {
    for (MeasureItemInfo& item : Items) {
        item.IsLateral = IsLateral;
        item.IsFrontal = IsFrontal;
    }
}

// Header and spacer are written even when every line is disabled; ReportIfAnyEnabled exists for
// callers that need to avoid that.
void FaceMeasureBase::Report(FaceMeasureContext& ctx, std::initializer_list<StatLine> lines) const {
    ctx.AddHeader(Label());
    for (const StatLine& line : lines)
        if (IsEnabled(line.Item))
            ctx.AddValue(
                std::string(line.Caption).append(NumberFormat::Fixed(line.Value, line.Decimals)).append(line.Unit));
    ctx.AddSpacer();
}

void FaceMeasureBase::ReportIfAnyEnabled(FaceMeasureContext& ctx, std::initializer_list<StatLine> lines) const {
    if (std::ranges::any_of(lines, [this](const StatLine& line) { return IsEnabled(line.Item); }))
        Report(ctx, lines);
}

} // namespace quorvane
