/*
 * Covers the screens with panels for progress, app information, settings and questions. Their
 * nodes are built once, in the constructors, and used again, so whatever can change is filled in
 * at each opening. A setting is saved when its edit ends, and closing the card counts as such an
 * end. A question is a coroutine: Ask fills the card and waits, and a button or key resumes it
 * through ResolveConfirm, with one question waiting at a time.
 */
#include "screens/shell/Overlays.h"

#include "core/image/NumberFormat.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "platform/ui/Shade.h"
#include "screens/shell/AppSettings.h"
#include "screens/shell/BuildInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace quorvane {

using ui::Placement;
using ui::TextStyle;

namespace {

constexpr const char* Disclaimer =
    "Quorvane is not a registered medical device and is not intended to diagnose, treat, cure, prevent, or monitor any "
    "disease or medical condition. Quorvane provides informational facial symmetry measurements only.\n\n"
    "AI-based measurements may contain errors and can be affected by image quality, lighting, pose, facial expression, "
    "camera angle, and landmark detection accuracy. Always independently verify results before relying on them for "
    "clinical, research, or decision-making purposes.";

// The two gaps take the limits when the Settings card is built, giving 40–85 mm. The 63 is plain
// text and does not follow DefaultPupilDistMm.
constexpr const char* PupilDistanceHelp =
    "Calibrates the pixel-to-millimeter conversion ({:.0f}–{:.0f} mm; population average 63).\n\n"
    "Applies to new photos and video imports. Use Recalculate to apply it to an existing photo; videos use the value "
    "from import time.";

// The two places are 102 units apart for buttons 88 high, which leaves 14 between them.
constexpr Placement UpperCardButton = Placement::At(ui::BottomCentre, {0, 130}, {620, 88});
constexpr Placement LowerCardButton = Placement::At(ui::BottomCentre, {0, 28}, {620, 88});

LabelledButton BuildSettingsButton(ui::Node& card, const std::string& label, ui::Color bg, const Placement& placement,
                                   Action action) {
    return MakeLabelledButton(card, label, placement, bg, label, std::move(action));
}

std::string FormatPd(float millimetres) {
    return NumberFormat::TrimmedInvariant(millimetres, 1);
}

/// Takes a comma for a point, a sign, an exponent and blanks around the number.
std::optional<float> ParseDecimal(std::string text) {
    std::ranges::replace(text, ',', '.');
    // In blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is erased
    // and from_chars reports an error below.
    text.erase(text.find_last_not_of(" \t") + 1);
    text.erase(0, text.find_first_not_of(" \t"));
    // std::from_chars does not accept a leading plus.
    if (text.starts_with('+'))
        text.erase(0, 1);

    float value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "62,5" gives 62.5, but "63mm" gives nothing, nor does
    // "1,234.5", which has become "1.234.5". "nan" does get through, and SetPupilDistMm ignores
    // it.
    return error == std::errc() && stop == end ? std::optional(value) : std::nullopt;
}

} // namespace

ProcessingOverlay::ProcessingOverlay(ui::Node& canvas)
    : _overlay(canvas.Add<ui::Shade>("ProcessingOverlay", Placement::Fill(), ui::Black.WithAlpha(0.75f))),
      _title(_overlay.Add<ui::Text>("Label", Placement::AcrossMiddle(115, 100), DefaultProcessingTitle, Heading(72))),
      _status(_overlay.Add<ui::Text>("Status", Placement::AcrossMiddle(5, 60), "",
                                     TextStyle{.Size = 42, .Tint = Theme::SoftText})),
      _cancelButton(_overlay.Add<ui::Button>("CancelBtn", Placement::At(ui::Centre, {0, -115}, {360, 100}),
                                             Theme::Cancel, [this] { OnCancelButton(); })) {
    MakeLabel(_cancelButton, "Cancel", 44);
    _overlay.SetActive(false);
}

void ProcessingOverlay::Show(Action onCancel, const std::string& title) {
    // Lets the frame loop go on while the app is in the background, until Hide.
    platform::FrameLoop::Current().RunInBackground = true;
    _onCancel = std::move(onCancel);
    _title.SetText(title);
    _status.SetText("");
    // Tests the member because the parameter has been moved from. Work that cannot be cancelled
    // passes no callback and gets no button.
    _cancelButton.SetActive(_onCancel != nullptr);
    _overlay.SetActive(true);
}

void ProcessingOverlay::Hide() {
    platform::FrameLoop::Current().RunInBackground = false;
    // Lets go of whatever the callback has captured once the work is over.
    _onCancel = nullptr;
    _overlay.SetActive(false);
}

void ProcessingOverlay::OnCancelButton() {
    // Written first, so that a status set by the callback is not overwritten. The overlay and its
    // button stay until the work calls Hide, so the callback can be called more than once.
    SetStatus("Canceling...");
    if (_onCancel)
        _onCancel();
}

AboutOverlay::AboutOverlay(ui::Node& canvas)
    : _overlay(MakeBackdrop(canvas, "AboutOverlay", ui::Black.WithAlpha(0.97f), [this] { Hide(); })),
      _scroll(_overlay.Add<ui::ScrollView>("AboutScroll", Placement::Box({0.06f, 0.05f}, {0.94f, 0.95f}))) {
    ui::Node& content = MakeScrollContent(_scroll, "Viewport", "Content");
    content.Place(Placement::AcrossMiddle(0, 0));
    content.SetLayout(ui::ListLayout{.Spacing = 20, .Padding = {30, 10, 30, 10}});

    const auto addRow = [&](const std::string& text, const TextStyle& style) {
        // The placement is left empty because the list layout stacks the rows.
        content.Add<ui::Text>("Row", {}, text, style);
    };
    const platform::Device& device = platform::Device::Current();
    addRow(device.ProductName, Heading(96));
    addRow("Version " + device.Version, {.Size = 48, .Tint = ui::Grey(0.8f)});
    addRow(Disclaimer, {.Size = 26, .Tint = ui::Grey(0.55f), .Align = ui::TopLeft});
    addRow(std::string("Built ") + BuildInfo::BuildTimeUtc,
           {.Size = 20, .Tint = ui::Grey(0.45f), .Align = ui::MiddleLeft});
}

void AboutOverlay::Show() {
    // The desktop menu can open this while another overlay is up, even one created later, so its
    // place in front is taken anew each time.
    _overlay.MoveToFront();
    _overlay.SetActive(true);
    _scroll.ScrollToTop();
}

SettingsOverlay::SettingsOverlay(ui::Node& canvas)
    : _popup(canvas,
             {.Name = "SettingsOverlay",
              .CardName = "SettingsCard",
              .CardHeight = 760,
              .Title = "Settings",
              .TitleSize = 52,
              .TitleTop = 20},
             [this] { Hide(); }),
      _pdField(_popup.Card().Add<ui::InputField>("PdField", Placement::At(ui::TopRight, {-40, -130}, {200, 90}),
                                                 ui::Grey(0.22f), TextStyle{.Size = 44}, ui::Insets{10, 6, 10, 6}, 5,
                                                 [this](const std::string& raw) { OnPdFieldEndEdit(raw); })) {
    ui::Node& card = _popup.Card();
    card.Add<ui::Text>("PdLabel", Placement::At(ui::TopLeft, {40, -130}, {400, 90}), "Pupillary Distance (mm)",
                       TextStyle{.Size = 38, .Align = ui::MiddleLeft});
    card.Add<ui::Text>("Help", Placement::AlongTop(240, 270, 40),
                       fmt::format(PupilDistanceHelp, AppSettings::MinPupilDistMm, AppSettings::MaxPupilDistMm),
                       TextStyle{.Size = 30, .Tint = ui::Grey(0.75f), .Align = ui::TopLeft});
    BuildSettingsButton(card, "Reset to Default", Theme::Neutral, UpperCardButton, [this] { OnPdReset(); });
    BuildSettingsButton(card, "Done", Theme::Primary, LowerCardButton, [this] { Hide(); });
    _popup.SetKeyChoices([this] { Hide(); });
}

void SettingsOverlay::Show() {
    ShowStoredValue();
    _popup.Open();
}

void SettingsOverlay::Hide() {
    // Text still being edited is taken over before the card closes. If the field has reported it
    // already, it equals the stored value's text by now and is not saved again.
    OnPdFieldEndEdit(_pdField.GetText());
    _popup.Close();
}

void SettingsOverlay::OnPdFieldEndEdit(const std::string& raw) {
    // The field shows the stored value rounded; reading that back would lose the second decimal the user typed.
    const std::optional<float> typed = raw == FormatPd(AppSettings::PupilDistMm()) ? std::nullopt : ParseDecimal(raw);
    // "200" is saved as 85 and "abc" is not saved at all; either way the field then goes back to
    // showing the stored value.
    if (typed)
        AppSettings::SetPupilDistMm(*typed);
    ShowStoredValue();
}

void SettingsOverlay::OnPdReset() {
    AppSettings::SetPupilDistMm(AppSettings::DefaultPupilDistMm);
    ShowStoredValue();
}

void SettingsOverlay::ShowStoredValue() {
    _pdField.SetText(FormatPd(AppSettings::PupilDistMm()));
}

ConfirmOverlay::ConfirmOverlay(ui::Node& canvas)
    : _popup(
          canvas,
          {.Name = "ConfirmOverlay", .CardName = "ConfirmCard", .CardHeight = 640, .TitleTop = 24, .TitleHeight = 70},
          [this] { ResolveConfirm(false); }),
      _body(_popup.Card().Add<ui::Text>(
          "Body", Placement::AlongTop(110, 280, 40), "",
          TextStyle{.Size = 32, .Tint = Theme::SoftText, .Align = ui::TopLeft, .BestFitMinSize = 20})),
      _ok(BuildSettingsButton(_popup.Card(), "OK", Theme::Primary, UpperCardButton, [this] { ResolveConfirm(true); })),
      _cancel(BuildSettingsButton(_popup.Card(), "Cancel", Theme::Cancel, LowerCardButton,
                                  [this] { ResolveConfirm(false); })) {
    // An alert's only button answers Escape too.
    _popup.SetKeyChoices([this] { ResolveConfirm(true); }, [this] { ResolveConfirm(!_cancel.Button.IsActive()); });
}

platform::Task<bool> ConfirmOverlay::Ask(const std::string& title, const std::string& message,
                                         const std::string& okLabel, const std::optional<std::string>& cancelLabel) {
    // _answer has room for one question; a second would replace it, and the first caller would
    // lose its answer.
    if (IsPending())
        co_return false;
    _popup.Title().SetText(title);
    _body.SetText(message);
    _ok.Label.SetText(okLabel);
    // Without a Cancel button, OK moves down into the place Cancel would have had.
    _ok.Button.Place(cancelLabel ? UpperCardButton : LowerCardButton);
    _cancel.Label.SetText(cancelLabel.value_or(""));
    _cancel.Button.SetActive(cancelLabel.has_value());
    _popup.Open();
    // The string references are not used after this wait, since the caller's strings may be gone
    // by the time the user answers.
    co_return co_await _answer.emplace().Wait();
}

void ConfirmOverlay::ResolveConfirm(bool ok) {
    _popup.Close();
    // The slot is emptied before Resolve, so work that resumes can ask its next question, and a
    // second press finds nothing left to answer.
    if (const auto answer = std::exchange(_answer, std::nullopt))
        answer->Resolve(ok);
}

} // namespace quorvane
