// The "EXPORT" panel and Save As: the shown image, statistics, table and video on their way out of the app.
#pragma once

#include "platform/loop/TaskScope.h"
#include "screens/detail/MeasureSelection.h"
#include "screens/detail/ShownItem.h"
#include "screens/detail/StatisticsPanel.h"
#include "screens/detail/VideoExport.h"
#include "screens/detail/Viewport.h"
#include "screens/shell/Widgets.h"

#include <filesystem>

namespace quorvane {

/// A failure is logged and told in a dialog that names the user's file or folder, and never harms a file that is
/// already there.
class Exports {
public:
    /// What there is to export.
    struct Sources {
        const ShownItem& Item;
        MeasureSelection& Selection;
        const Viewport& View;
        const StatisticsPanel& Statistics;
    };

    /// Removes what an export or a Save As that was cut short by a crash left in the folders that exports go to and in
    /// those that a Save As was writing in: its own temporary file, by its exact name, and nothing else. For the start,
    /// before any export.
    static void DiscardLeftovers();

    /// `beforeVideo` runs when a video export starts.
    Exports(ui::Node& canvas, const Sources& sources, Action beforeVideo);

    void OnExportButton();
    void CloseExportPanel() { _panel.Close(); }
    [[nodiscard]] bool IsPanelOpen() const { return _panel.IsOpen(); }

    void CopyImageToClipboard() const;
    /// By the extension: ".csv", ".mp4", which only starts here, ".jpg" or ".jpeg"; anything else is a PNG.
    void SaveToPath(const std::filesystem::path& path);
    /// Yields true when the video is complete.
    platform::Task<bool> ExportVideoAsync(std::filesystem::path path,
                                          VideoExport::Existing existing = VideoExport::Existing::Replace);

private:
    void ExportImageToPhotos();
    void ExportTextToClipboard() const;
    void ExportMeasuresCsv() const;
    platform::Task<> ExportVideoWithMeasures();
    void SaveByExtension(const std::filesystem::path& path);
    /// Shows `what`, the file or folder `shown` and `why` in a dialog, without waiting for it.
    void TellFailure(const std::string& title, std::string_view what, const std::filesystem::path& shown,
                     std::string_view why);

    Sources _shown;
    Action _beforeVideo;
    Popup _panel;
    ui::Node* _videoRow = nullptr;
    platform::TaskScope _routines;
};

} // namespace quorvane
