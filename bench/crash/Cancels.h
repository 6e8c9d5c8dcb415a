// The works that the user cancels while the processing overlay shows them: a video import and Video with Measures.
#pragma once

#include "bench/crash/Works.h"

namespace quorvane::test {

/// Opens the video through File > Open, and cancels its import once its processing shows.
[[nodiscard]] Begun BeginImportCancel(RealApp& app, const Home& home, const std::filesystem::path& video,
                                      const Audit& before);

/// Cancels the Video with Measures that the last click began, once its processing shows.
[[nodiscard]] Begun CancelVideoExport(RealApp& app, const Home& home, const Audit& before);

/// Saves the shown video through Save As over a file of the user's, and cancels it once its processing shows: the
/// file must stay as it was.
[[nodiscard]] Begun CancelSaveAs(RealApp& app, const Home& home, const Work& work);

} // namespace quorvane::test
