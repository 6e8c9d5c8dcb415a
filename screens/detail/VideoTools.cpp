/*
 * Builds both popups once and keeps pointers to the rows and the text that change later. Opening
 * the tools stops playback and asks the transport which cuts are possible; a tapped row then
 * either calls the transport or evaluates the clip. An evaluation ends in a jump to a frame or in
 * the text of the second popup, from which "Copy Text" reads it back.
 */
#include "screens/detail/VideoTools.h"

#include "platform/system/SystemServices.h"
#include "screens/detail/Evaluation.h"

namespace quorvane {

VideoTools::VideoTools(ui::Node& canvas, const ShownItem& item, Transport& transport)
    : _item(item), _transport(transport),
      _cutPopup(canvas, {.Name = "CutPopup", .CardName = "CutCard", .CardHeight = 820, .Title = "Video Tools"},
                [this] { CloseCutPopup(); }),
      _evalPopup(canvas, {.Name = "EvalPopup", .CardName = "EvalCard", .CardHeight = 800, .Title = "Evaluation"},
                 [this] { CloseEvalPopup(); }) {
    BuildCutPopup();
    BuildEvalPopup();
}

void VideoTools::BuildCutPopup() {
    ui::Node& list = _cutPopup.AddList("CutList");
    // Passes each action through the popup's Closing, so the handlers below need not close it
    // themselves; "Cancel" has nothing else to do and closes it directly.
    const auto addRow = [&](const std::string& label, ui::Color color, Action action) {
        return &AddExportRow(list, label, color, _cutPopup.Closing(std::move(action)));
    };
    addRow("Jump to Max Dental", Theme::Neutral, [this] { OnJumpMaxDental(); });
    addRow("Jump to Max Ocular", Theme::Neutral, [this] { OnJumpMaxOcular(); });
    addRow("Evaluation", Theme::Neutral, [this] { OnEvalRow(); });
    _cutLeftRow = addRow("Cut Left of Frame", Theme::Neutral, [this] { _transport.OnCutLeft(); });
    _cutRightRow = addRow("Cut Right of Frame", Theme::Neutral, [this] { _transport.OnCutRight(); });
    _restoreRow = addRow("Restore All Frames", Theme::Primary, [this] { _transport.OnRestore(); });
    AddExportRow(list, "Cancel", Theme::Cancel, [this] { CloseCutPopup(); });
}

void VideoTools::BuildEvalPopup() {
    ui::Node& list = _evalPopup.AddList("EvalList");
    _evalText = &list.Add<ui::Text>("Report", {}, "", ui::TextStyle{.Size = 34, .Align = ui::TopLeft});
    _evalText->SetPreferredHeight(470);
    AddExportRow(list, "Copy Text", Theme::Neutral, [this] { CopyEvalText(); });
    AddExportRow(list, "Done", Theme::Primary, [this] { CloseEvalPopup(); });
    _evalPopup.SetKeyChoices([this] { CloseEvalPopup(); });
}

void VideoTools::OpenCutPopup() {
    // The rows' handlers use the clip without a check, so the popup must not open unless a video
    // is there.
    if (!_item.IsVideo())
        return;
    // Comes before the checks below: with playback running, the current frame could move on and
    // leave the rows' states out of date.
    _transport.SetPlaying(false);
    SetUsable(*_cutLeftRow, *_cutLeftRow, _transport.CanCut());
    SetUsable(*_cutRightRow, *_cutRightRow, _transport.CanCut());
    SetUsable(*_restoreRow, *_restoreRow, _transport.CanRestore());
    _cutPopup.Open();
}

void VideoTools::OnJumpMaxDental() {
    JumpToMaxFrame(Evaluation::MaxDentalFrame(*_item.Clip()));
}

void VideoTools::OnJumpMaxOcular() {
    JumpToMaxFrame(Evaluation::MaxOcularFrame(*_item.Clip()));
}

// Without a frame to show, the current one stays. A frame outside the kept range is clamped to its
// nearer end by GoToFrame.
void VideoTools::JumpToMaxFrame(std::optional<int> frame) {
    if (frame)
        _transport.GoToFrame(*frame);
}

void VideoTools::OnEvalRow() {
    // Without a report the second popup stays closed and its text unchanged.
    if (const auto report = Evaluation::BuildEvalReport(*_item.Clip())) {
        _evalText->SetText(*report);
        _evalPopup.Open();
    }
}

void VideoTools::CopyEvalText() {
    platform::SystemServices::Current().SetClipboardText(_evalText->GetText());
}

} // namespace quorvane
