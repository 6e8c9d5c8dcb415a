// What the controller lays over the screens. Each builds itself on the canvas, hidden.
#pragma once

#include "platform/loop/Promise.h"
#include "platform/ui/InputField.h"
#include "screens/shell/Widgets.h"

#include <optional>

namespace quorvane {

/// Covers the screens while a capture, an import, a re-analysis or an export runs.
class ProcessingOverlay {
public:
    static constexpr const char* DefaultProcessingTitle = "Analyzing...";

    explicit ProcessingOverlay(ui::Node& canvas);

    /// There is a Cancel button only with an `onCancel`. Cancelling leaves the overlay up until the work hides it.
    void Show(Action onCancel, const std::string& title);
    void SetStatus(const std::string& status) { _status.SetText(status); }
    void Hide();
    [[nodiscard]] bool IsShown() const { return _overlay.IsActive(); }

private:
    void OnCancelButton();

    ui::Node& _overlay;
    ui::Text& _title;
    ui::Text& _status;
    ui::Node& _cancelButton;
    Action _onCancel;
};

class AboutOverlay {
public:
    explicit AboutOverlay(ui::Node& canvas);

    void Show();
    void Hide() { _overlay.SetActive(false); }

private:
    ui::Node& _overlay;
    ui::ScrollView& _scroll;
};

/// Edits the pupil distance.
class SettingsOverlay {
public:
    explicit SettingsOverlay(ui::Node& canvas);

    void Show();
    /// Commits what the field holds.
    void Hide();
    [[nodiscard]] bool IsShown() const { return _popup.IsOpen(); }

private:
    void OnPdFieldEndEdit(const std::string& raw);
    void OnPdReset();
    void ShowStoredValue();

    Popup _popup;
    ui::InputField& _pdField;
};

/// One question or message at a time.
class ConfirmOverlay {
public:
    explicit ConfirmOverlay(ui::Node& canvas);

    /// Yields true for OK. While another dialog waits for its answer, shows nothing and yields false at once.
    platform::Task<bool> Ask(const std::string& title, const std::string& message, const std::string& okLabel,
                             const std::optional<std::string>& cancelLabel);
    [[nodiscard]] bool IsPending() const { return _answer.has_value(); }

private:
    void ResolveConfirm(bool ok);

    Popup _popup;
    ui::Text& _body;
    LabelledButton _ok;
    LabelledButton _cancel;
    std::optional<platform::Promise<bool>> _answer;
};

} // namespace quorvane
