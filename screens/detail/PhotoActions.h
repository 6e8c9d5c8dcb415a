// What the detail screen does to the stored entry: deleting it, and analysing a photo's original again.
#pragma once

#include "core/pipeline/FacePipelineResult.h"
#include "host/catalog/EntryContents.h"
#include "platform/loop/TaskScope.h"
#include "screens/detail/ShownItem.h"
#include "screens/shell/Widgets.h"

namespace quorvane {

/// Every action applies to the entry that was shown when it was asked for, or to none.
class PhotoActions {
public:
    /// `redraw` runs when the shown photo has been replaced.
    PhotoActions(ui::Node& canvas, ShownItem& item, Action redraw);

    void OnDeleteButton();
    void OnPhotoToolsButton();
    void OnRotateButton();
    /// With an index into PoseKeys. The pose is stored only once the photo has been analysed with it.
    void OnPoseRowTapped(std::size_t index);

    [[nodiscard]] bool IsPopupOpen() const { return _deleteConfirm.IsOpen() || _photoTools.IsOpen(); }
    void CloseDeleteConfirm() { _deleteConfirm.Close(); }
    void ClosePhotoToolsPopup() { _photoTools.Close(); }

private:
    void OnDeleteConfirm();
    void OnRecalculateRow();
    void OnRotateRow();

    platform::Task<> RotateAsync(std::shared_ptr<FaceClip> clip);
    platform::Task<> ForcePoseAsync(std::shared_ptr<FaceClip> clip, std::string key);
    /// Yields whether the photo was replaced. Otherwise what is stored and shown is as it was. `storedPose`, the key of
    /// `forcePose`, becomes the entry's with the new analysis.
    platform::Task<bool> RecalculateAsync(std::shared_ptr<FaceClip> clip, FacePose forcePose,
                                          std::optional<std::string> storedPose = std::nullopt);
    /// None, with a warning, when no face is found.
    static platform::Task<std::optional<FacePipelineResult>> AnalyseAsync(const OriginalPhoto& original, FacePose pose);
    static platform::Task<> ReportAnalysisFailureAsync(const std::exception_ptr& error);
    /// Stores the result, with what it was made from where that changed, and shows it. False, changing nothing, for a
    /// clip that is no photo.
    [[nodiscard]] bool ReplacePhoto(FaceClip& clip, FacePipelineResult result, const ReanalysisSource& source = {});

    ShownItem& _item;
    Action _redraw;
    Popup _deleteConfirm;
    Popup _photoTools;
    platform::TaskScope _routines;
};

} // namespace quorvane
