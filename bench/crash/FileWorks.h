// The works that replace a file apart from an entry's own: a Save As, the settings, and the choice of the measures that
// an entry shows.
#pragma once

#include "bench/crash/Works.h"

namespace quorvane::test {

/// From the catalog screen, to the entry's detail screen.
void Open(RealApp& app, const StoredEntry& entry);

/// Saves what the work's entry shows to a file of SaveAsFolder, which is there before the work exactly when
/// `work.Replacing`.
[[nodiscard]] Begun BeginSaveAs(RealApp& app, const Home& home, const Work& work);
/// Types another pupillary distance into the Settings.
[[nodiscard]] Begun BeginSettings(RealApp& app, const Home& home);
/// Switches every measure of the entry on, or every one off where all are on.
[[nodiscard]] Begun BeginMeasures(RealApp& app, const Home& home, const StoredEntry& entry);

} // namespace quorvane::test
