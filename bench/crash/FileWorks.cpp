/*
 * Brings the app to the point where one key press or click is left that makes it replace a file,
 * and says how to tell that the replacing is complete. The Begin functions hand the file and a
 * test of its new content to Replacing, which reads the old content at once, so it must be called
 * before that last input. They then lead the app to the right screen and leave the input in
 * `Last`, unsent, for the caller to time. `Done` needs a change of content, so the new value is
 * picked to differ from the stored one.
 */
#include "bench/crash/FileWorks.h"

#include "host/catalog/JsonRecords.h"
#include "platform/files/Files.h"
#include "screens/shell/AppSettings.h"
#include "screens/shell/Theme.h"

#include <fmt/format.h>

#include <algorithm>

namespace quorvane::test {

namespace fs = std::filesystem;
namespace Files = platform::Files;

namespace {

constexpr int MeasureSettingsButton = 1;

/// A file that the work replaces, and the test of its new content, which must differ from the old.
Begun Replacing(const fs::path& file, const std::function<bool(const std::string&)>& isNew) {
    // The old content is read here, once, while the test reads the file afresh at every call, and
    // a file that is not there never passes it.
    Replaced replaced{file, ReadIfThere(file), [file, isNew] {
                          const std::optional<std::string> now = ReadIfThere(file);
                          return now && isNew(*now);
                      }};
    // Holds its own copy of `replaced`, as the original is moved into the result below. Content
    // that passes the test but equals the old does not count as done: otherwise a work would seem
    // finished before its input was sent.
    const auto done = [replaced] {
        const std::optional<std::string> now = ReadIfThere(replaced.File);
        return now && now != replaced.Before && replaced.IsNew();
    };
    return {done, std::move(replaced)};
}

/// The value of a key of the settings file as the app writes it: one section, a line a key, every line ended.
std::optional<std::string> SettingOf(const std::string& text, std::string_view key) {
    // Text cut off before its last line break gives none, so a half-written value such as "6" of
    // "61.25" is not taken for a setting. It also ensures that the search for the value's end
    // below finds one.
    if (!text.starts_with("[General]\n") || !text.ends_with('\n'))
        return std::nullopt;
    // The leading line break keeps the key from matching the tail of a longer one. In
    // "[General]\nx=63\n" the key x is found at 9, its value starts at 9 + 3 = 12 and ends before
    // 14, which gives "63".
    const std::string line = fmt::format("\n{}=", key);
    const std::size_t at = text.find(line);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t start = at + line.size();
    return text.substr(start, text.find('\n', start) - start);
}

constexpr Card SettingsCard{760};
/// A point of the Settings card that no control covers, its field and Reset to Default, from the middle of the card.
constexpr ui::Point SettingsCardCorner{-330, -370};
constexpr ui::Point PupilDistanceField{210, 205};
constexpr ui::Point ResetButton{0, -206};

void OpenSettings(RealApp& app) {
    app.Press("ctrl+comma");
    app.WaitForCard("the Settings", SettingsCard, SettingsCardCorner, Theme::Card);
}

constexpr float MeasuresListSide = 20;

/// The "All" or "None" button at the top of the photo's measures panel, at that share of its width.
ui::Point AllOrNone(const RealApp& app, bool all, float across) {
    constexpr float ListTop = 102 + 4;
    constexpr float RowHeight = 76;
    const ui::Rect panel = DetailLayout::MeasurementLayout(app.Metrics(), false).Settings;
    const float half = (panel.Width - 2 * MeasuresListSide) / 2;
    // "All" fills the left half and "None" the right, so `across` 0.5 for "None" lies one and a
    // half halves from the list's left side. Heights count upwards: the row's middle is 106 + 38 =
    // 144 below the panel's top.
    return {panel.X + MeasuresListSide + half * ((all ? 0 : 1) + across), panel.Top() - ListTop - RowHeight / 2};
}

} // namespace

std::optional<std::string> ReadIfThere(const fs::path& file) {
    // With an error code, a failed look counts as no file instead of throwing. None stays distinct
    // from the empty string of an empty file.
    std::error_code absent;
    if (!fs::exists(file, absent))
        return std::nullopt;
    return Files::ReadText(file);
}

ui::Point AtEndOfMeasures(const RealApp& app, float across, float up) {
    // The panel's margin below its list, and the list's own.
    constexpr float ListBottom = 12 + 4;
    const ui::Rect panel = DetailLayout::MeasurementLayout(app.Metrics(), false).Settings;
    return {panel.X + MeasuresListSide + across * (panel.Width - 2 * MeasuresListSide), panel.Y + ListBottom + up};
}

void OpenMeasuresAtEnd(RealApp& app, ui::Point control) {
    constexpr int ListLength = 100;
    app.Click(app.ActionButton(MeasureSettingsButton, false).Centre());
    const ui::Point panel = DetailLayout::MeasurementLayout(app.Metrics(), false).Settings.Centre();
    app.WaitUntil("the end of the measures panel", [&] {
        // Scrolling is part of the awaited test, so it is repeated until the control shows. The
        // control must be one drawn in the neutral colour, or the wait is not met.
        app.ScrollDown(panel, ListLength);
        return app.Shows(control, Theme::Neutral);
    });
}

fs::path PrepareSaveAs(const Home& home, const Work& work) {
    const char* extension = work.Kind == WorkKind::SaveTable                                          ? ".csv"
                            : work.Kind == WorkKind::SaveVideo || work.Kind == WorkKind::ExportCancel ? ".mp4"
                            : work.Jpeg                                                               ? ".jpg"
                                                                                                      : ".png";
    fs::path file = (SaveAsFolder(home) / "measured") += extension;
    Files::CreateFolder(file.parent_path());
    std::error_code absent;
    // Without `Replacing`, a file of an earlier round must go, or the work would replace it after
    // all. With it, a file already there stays as it is, so the old content may be an earlier save
    // and not the text below.
    if (!work.Replacing)
        fs::remove(file);
    else if (!fs::exists(file, absent))
        Files::WriteText(file, "An older file of the user's, which the app must replace whole or not at all.\n");
    return file;
}

Begun BeginSaveAs(RealApp& app, const Home& home, const Work& work) {
    const fs::path file = PrepareSaveAs(home, work);
    // Comes after PrepareSaveAs, so that the old content is what that left. The test ignores the
    // text it is given and checks the file by its path, as the extension decides what whole means.
    Begun begun = Replacing(file, [file](const std::string&) { return IsWholeSave(file); });
    app.OpenCell(work.Target->Cell, work.Target->Video);
    // The key is made ready here, which leaves only its press to `Last`.
    begun.Last = [&app, key = app.SaveAs(file)] { app.PressNoWait(key); };
    return begun;
}

Begun BeginSettings(RealApp& app, const Home& home) {
    const fs::path file = SettingsFile(home);
    const std::optional<std::string> before = ReadIfThere(file);
    const std::optional<std::string> textSize = before ? SettingOf(*before, AppSettings::KeyTextSize) : std::nullopt;
    const bool first = before && SettingOf(*before, AppSettings::KeyPupilDist) == "61.25";
    // Alternates between two values: a stored 61.25 gives 66.75, and anything else, or no file,
    // gives 61.25.
    const std::string typed = first ? "66.75" : "61.25";
    Begun begun = Replacing(file, [typed, textSize](const std::string& text) {
        // The other setting must survive the rewrite. None equals none here, so a text size that
        // was absent must stay absent.
        return SettingOf(text, AppSettings::KeyPupilDist) == typed &&
               SettingOf(text, AppSettings::KeyTextSize) == textSize;
    });
    OpenSettings(app);
    app.Click(app.OnCard(SettingsCard, PupilDistanceField));
    app.Type(QString::fromStdString(typed));
    // A tap beside the field ends the edit, and closes the card.
    begun.Last = [&app] { app.ClickNoWait(app.OnCard(SettingsCard, SettingsCardCorner)); };
    return begun;
}

Begun BeginReset(RealApp& app, const Home& home) {
    const fs::path file = SettingsFile(home);
    const std::optional<std::string> before = ReadIfThere(file);
    const std::optional<std::string> textSize = before ? SettingOf(*before, AppSettings::KeyTextSize) : std::nullopt;
    // From 63 the file would not change to another distance, and the work could not be seen to
    // end.
    if (!before || SettingOf(*before, AppSettings::KeyPupilDist) == "63")
        throw std::logic_error("Reset to Default needs another pupillary distance than its own");
    Begun begun = Replacing(file, [textSize](const std::string& text) {
        return SettingOf(text, AppSettings::KeyPupilDist) == "63" &&
               SettingOf(text, AppSettings::KeyTextSize) == textSize;
    });
    OpenSettings(app);
    begun.Last = [&app] { app.ClickNoWait(app.OnCard(SettingsCard, ResetButton)); };
    return begun;
}

Begun BeginTextSize(RealApp& app, const Home& home, const StoredEntry& entry) {
    const fs::path file = SettingsFile(home);
    const std::optional<std::string> before = ReadIfThere(file);
    const auto setting = [&](const char* key) { return before ? SettingOf(*before, key) : std::nullopt; };
    const std::optional<std::string> distance = setting(AppSettings::KeyPupilDist);
    // A text size not stored counts as 1. Below the largest the work goes one up, at the largest
    // one down, so there is a step to take at either end.
    const int size = std::stoi(setting(AppSettings::KeyTextSize).value_or("1"));
    const bool larger = size < AppSettings::MaxTextSize;
    const std::string wanted = std::to_string(larger ? size + 1 : size - 1);
    Begun begun = Replacing(file, [wanted, distance](const std::string& text) {
        return SettingOf(text, AppSettings::KeyTextSize) == wanted &&
               SettingOf(text, AppSettings::KeyPupilDist) == distance;
    });
    app.OpenCell(entry.Cell, entry.Video);
    // The row of the text size lies above Done; its buttons are a quarter of it wide, at either end.
    constexpr float RowCentre = 88 + 6 + 88 / 2.0f;
    // Looks near the button's left edge, at 0.78 or 0.03 of the width, whereas the click below
    // goes to the middle of its quarter: 0.75 + 0.125 = 0.875, or 0.125. The row's middle is 88 +
    // 6 + 44 = 138 above the list's end.
    OpenMeasuresAtEnd(app, AtEndOfMeasures(app, larger ? 0.78f : 0.03f, RowCentre));
    begun.Last = [&app, at = AtEndOfMeasures(app, larger ? 0.875f : 0.125f, RowCentre)] { app.ClickNoWait(at); };
    return begun;
}

Begun BeginMeasures(RealApp& app, const Home& home, const StoredEntry& entry) {
    const fs::path file = home.DataDir() / "catalog" / entry.Id / "measures.json";
    // The catalog's own entry is shown with the measures it holds, which are then not written again.
    app.OpenCell(entry.Cell, entry.Video);
    const auto allAre = [](const std::string& json, bool on) {
        try {
            const std::vector<MeasureState> states = JsonRecords::DeserializeMeasures(Files::ToBytes(json));
            // An empty list is refused, as `all_of` holds for it whichever way is asked.
            return !states.empty() &&
                   std::ranges::all_of(states, [&](const auto& state) { return state.Enabled == on; });
        } catch (const std::exception&) {
            return false;
        }
    };
    // One measure off, or no readable file, leads to "All"; only a file with every measure on
    // leads to "None". Either way the click changes what is stored.
    const bool all = !allAre(ReadIfThere(file).value_or(""), true);
    Begun begun = Replacing(file, [all, allAre](const std::string& json) { return allAre(json, all); });
    app.Click(app.ActionButton(MeasureSettingsButton, false).Centre());
    app.WaitUntil("the measures panel", [&] { return app.Shows(AllOrNone(app, true, 0.05f), Theme::Neutral); });
    begun.Last = [&app, at = AllOrNone(app, all, 0.5f)] { app.ClickNoWait(at); };
    return begun;
}

} // namespace quorvane::test
