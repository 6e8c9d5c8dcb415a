// The works that replace a file apart from an entry's own: a Save As, the settings, and the choice of the measures that
// an entry shows.
#pragma once

#include "bench/crash/Works.h"

namespace quorvane::test {

/// None when there is no such file.
[[nodiscard]] std::optional<std::string> ReadIfThere(const std::filesystem::path& file);

/// A point of the photo's measures panel scrolled to its end, at that share of its list's width and that far above the
/// list's end.
[[nodiscard]] ui::Point AtEndOfMeasures(const RealApp& app, float across, float up);
/// Opens the photo's measures panel and scrolls it to its end, where `control` is then shown as a button not chosen.
void OpenMeasuresAtEnd(RealApp& app, ui::Point control);

/// The file of a Save As in SaveAsFolder, by the work's kind, there exactly when `work.Replacing`.
[[nodiscard]] std::filesystem::path PrepareSaveAs(const Home& home, const Work& work);
/// Saves what the work's entry shows to a file of SaveAsFolder, which is there before the work exactly when
/// `work.Replacing`.
[[nodiscard]] Begun BeginSaveAs(RealApp& app, const Home& home, const Work& work);
/// Types another pupillary distance into the Settings.
[[nodiscard]] Begun BeginSettings(RealApp& app, const Home& home);
/// Switches every measure of the entry on, or every one off where all are on.
[[nodiscard]] Begun BeginMeasures(RealApp& app, const Home& home, const StoredEntry& entry);
/// Puts the pupillary distance back to its default through Reset to Default in the Settings, from another one.
[[nodiscard]] Begun BeginReset(RealApp& app, const Home& home);
/// Makes the labels drawn into the entry's pictures a size larger, or smaller at the largest, in its measures panel.
[[nodiscard]] Begun BeginTextSize(RealApp& app, const Home& home, const StoredEntry& entry);

} // namespace quorvane::test
