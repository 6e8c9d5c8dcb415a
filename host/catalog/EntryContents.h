// What the catalog hands out of an entry's files.
#pragma once

#include "host/catalog/FaceAnalysisMeta.h"
#include "platform/image/Texture.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvane {

/// A photo's analysis. Without a crop there is nothing else either.
struct PhotoDetail {
    platform::Texture Crop;
    std::vector<Vec2> Landmarks;
    std::optional<FaceAnalysisMeta> Analysis;
};

/// A photo exactly as it was handed to the analysis, with the turn and mirroring the analysis was told to apply.
struct OriginalPhoto {
    platform::Texture Image;
    int RotAngle = 0;
    bool FlipHorizontal = false;
};

/// What a re-analysis was made from, where that changed with it: each is stored in the same step as its crop.
struct ReanalysisSource {
    /// The stored photo turned, or none.
    platform::Texture TurnedOriginal;
    /// The pose that the analysis was told, from now on the entry's, or none to leave the entry's as it is.
    std::optional<std::string> ForcedPose;
};

/// The stored switches of one measure.
struct MeasureState {
    std::string Label;
    bool Enabled = false;
    /// Of equal length when loaded; both empty when the items have no stored state.
    std::vector<std::string> ItemNames;
    std::vector<bool> ItemEnabled;

    friend bool operator==(const MeasureState&, const MeasureState&) = default;
};

} // namespace quorvane
