/*
 * Keeps the user's choice of measures and items and turns it into the flags that a computation
 * reads. A measure's switch lives in the measure itself, an item's in a map that records only
 * stated choices. The items' own flags are derived from that map and the kind of view, so they
 * have to be applied again after a change of either. Saving writes the answers drawn from the map
 * to the catalog, and loading puts them back.
 */
#include "screens/detail/MeasureSelection.h"

#include "core/measures/QuorvaneMeasures.h"
#include "host/catalog/FaceCatalog.h"

#include <algorithm>

namespace quorvane {

namespace {

template <class... Measures>
bool IsOneOf(const FaceMeasureBase& measure) {
    return (dynamic_cast<const Measures*>(&measure) || ...);
}

} // namespace

MeasureSelection::MeasureSelection()
    : _measures(
          QuorvaneMeasures::MakeList<MeasurePosition, MeasurePose, MeasureIntercanthalDistance, MeasureMouthLength,
                                     MeasureOuterEyeCorners, MeasureFAI, MeasureOCE, MeasureBrows, MeasureEyeArea,
                                     MeasureDentalArea, MeasureNoseFrontal, MeasureSkinTone, MeasureLateral>()) {
    ResetMeasureDefaults();
}

FaceMeasureBase* MeasureSelection::FindMeasure(const std::string& label) const {
    const auto found = std::ranges::find(_measures, label, &FaceMeasureBase::Label);
    return found != _measures.end() ? found->get() : nullptr;
}

bool MeasureSelection::ItemOn(const FaceMeasureBase& measure, const std::string& itemName) const {
    const auto items = _itemStates.find(measure.Label());
    // Both levels are tested first, because at() throws on a missing key.
    return items == _itemStates.end() || !items->second.contains(itemName) || items->second.at(itemName);
}

void MeasureSelection::ResetMeasureDefaults() {
    for (const auto& measure : _measures)
        measure->Enabled = IsOneOf<MeasureFAI, MeasureEyeArea, MeasureLateral>(*measure);
    // With the map empty, ItemOn answers true for any item, so the measures enabled above start
    // with all of their items on.
    ResetItemStates();
}

void MeasureSelection::SetAllItems(const FaceMeasureBase& measure, bool on) {
    for (const MeasureItemInfo& item : measure.Items)
        _itemStates[measure.Label()][item.Name] = on;
}

void MeasureSelection::SwitchMeasure(FaceMeasureBase& measure, bool on) {
    measure.Enabled = on;
    SetAllItems(measure, on);
}

void MeasureSelection::SwitchItem(FaceMeasureBase& measure, const std::string& itemName, bool on) {
    _itemStates[measure.Label()][itemName] = on;
    // Items missing from the map count as on here. With two items and one already off, switching
    // off the other leaves none, and the measure goes off too. Switching an item on does not bring
    // its measure back.
    if (std::ranges::none_of(measure.Items, [&](const MeasureItemInfo& item) { return ItemOn(measure, item.Name); }))
        measure.Enabled = false;
}

void MeasureSelection::ApplyItemStates(FaceMeasureBase& measure, bool isLateral) const {
    const bool applies = isLateral ? measure.IsLateral : measure.IsFrontal;
    for (MeasureItemInfo& item : measure.Items)
        item.Enabled = applies && ItemOn(measure, item.Name);
}

void MeasureSelection::ApplyAllItemStates(bool isLateral) {
    for (const auto& measure : _measures)
        ApplyItemStates(*measure, isLateral);
}

void MeasureSelection::SaveMeasuresToCatalog(const std::string& id) const {
    std::vector<MeasureState> states;
    for (const auto& measure : _measures) {
        MeasureState& state = states.emplace_back(MeasureState{measure->Label(), measure->Enabled});
        if (!HasItemSwitches(*measure))
            continue;
        for (const MeasureItemInfo& item : measure->Items) {
            state.ItemNames.push_back(item.Name);
            state.ItemEnabled.push_back(ItemOn(*measure, item.Name));
        }
    }
    FaceCatalog::Instance().SaveMeasures(id, states);
}

void MeasureSelection::LoadMeasuresFromCatalog(const std::string& id) {
    const auto states = FaceCatalog::Instance().LoadMeasures(id);
    if (!states)
        return;
    ResetItemStates();
    for (const MeasureState& state : *states) {
        FaceMeasureBase* measure = FindMeasure(state.Label);
        // A stored label that matches no measure is skipped, and a measure that the entry does not
        // mention keeps its present switch.
        if (!measure)
            continue;
        measure->Enabled = state.Enabled;
        for (std::size_t item = 0; item < state.ItemNames.size(); ++item)
            _itemStates[state.Label][state.ItemNames[item]] = state.ItemEnabled[item];
    }
}

} // namespace quorvane
