// The "Video Tools" popup with its jumps and cuts, and the "Evaluation" popup that it leads to.
#pragma once

#include "screens/detail/Transport.h"

#include <optional>

namespace quorvane {

/// Close both popups before the video leaves the screen.
class VideoTools {
public:
    VideoTools(ui::Node& canvas, const ShownItem& item, Transport& transport);

    /// Stops playback.
    void OpenCutPopup();
    [[nodiscard]] bool IsCutPopupOpen() const { return _cutPopup.IsOpen(); }
    void CloseCutPopup() { _cutPopup.Close(); }
    void CloseEvalPopup() { _evalPopup.Close(); }

private:
    void BuildCutPopup();
    void BuildEvalPopup();

    void OnJumpMaxDental();
    void OnJumpMaxOcular();
    void JumpToMaxFrame(std::optional<int> frame);
    void OnEvalRow();
    void CopyEvalText();

    const ShownItem& _item;
    Transport& _transport;
    Popup _cutPopup;
    Popup _evalPopup;
    ui::Button* _cutLeftRow = nullptr;
    ui::Button* _cutRightRow = nullptr;
    ui::Button* _restoreRow = nullptr;
    ui::Text* _evalText = nullptr;
};

} // namespace quorvane
