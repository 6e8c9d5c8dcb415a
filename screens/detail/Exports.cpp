/*
 * Sends the shown image, statistics, measures table or video to the clipboard, the gallery or a
 * file. The panel's rows and SaveToPath are the ways in; both read the current item through the
 * references in _shown at the moment of the export. Images and tables are written at once, while a
 * video is written by a coroutine that _routines keeps running. Failures of file writes end in
 * TellFailure, which opens a dialog without holding up its caller.
 */
#include "screens/detail/Exports.h"

#include "host/picker/DesktopClipboard.h"
#include "host/video/VideoEncoderFactory.h"
#include "platform/files/Files.h"
#include "platform/files/Gallery.h"
#include "platform/files/OutsideWrite.h"
#include "platform/files/PendingFile.h"
#include "platform/image/ImageCodec.h"
#include "platform/system/Ascii.h"
#include "platform/system/Device.h"
#include "platform/system/SystemServices.h"
#include "screens/detail/MeasuresCsv.h"
#include "screens/detail/VideoExport.h"
#include "screens/shell/AppController.h"
#include "screens/shell/UserFileError.h"

#include <fmt/chrono.h>

namespace quorvane {

using platform::Device;
using platform::OutsideWrite;
using platform::PendingFile;
using platform::SystemServices;
using platform::Task;
namespace Files = platform::Files;
namespace ImageCodec = platform::ImageCodec;
namespace Log = platform::Log;

namespace {

constexpr int JpegQuality = 75;
constexpr const char* PhotosAlbum = "Quorvane";

// What could not be done, before the file or folder it names.
constexpr std::string_view FileAs = "The file could not be saved:";
constexpr std::string_view VideoIntoFolder = "The video could not be saved in the folder:";
/// Save As of a photo under a video's name, which would otherwise leave the user waiting for a file that never comes.
constexpr std::string_view PhotoAsVideo =
    "A photo cannot be saved as a video. Choose a name that ends in .png or .jpg.";

// The fallback serves a device that reports no videos folder. DiscardLeftovers calls this too, so
// the folder that is cleared is the one that exports go to.
std::filesystem::path DesktopVideoExportDir() {
    const Device& device = Device::Current();
    return device.VideosDir.empty() ? device.DataDir / "export" : device.VideosDir;
}

/// Replaces the user's file, on record until it is done.
void WriteOutside(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // Must be a named object: a temporary would end at the semicolon, and the write would then run
    // without its record.
    const OutsideWrite recorded(PendingFile::FolderFor(path));
    Files::Write(path, bytes);
}

} // namespace

// Copying `sources` copies references only, so the item, selection, viewport and statistics must
// outlive this object.
Exports::Exports(ui::Node& canvas, const Sources& sources, Action beforeVideo)
    : _shown(sources), _beforeVideo(std::move(beforeVideo)), _panel(canvas,
                                                                    {.Name = "ExportPanel",
                                                                     .CardName = "ExportCard",
                                                                     .CardHeight = 720,
                                                                     .Title = "EXPORT",
                                                                     .TitleSize = 52,
                                                                     .TitleTop = 20},
                                                                    [this] { CloseExportPanel(); }) {
    ui::Node& list = _panel.AddList("ExportList");
    const auto addRow = [&](const std::string& label, Action action) {
        return &AddExportRow(list, label, Theme::Neutral, _panel.Closing(std::move(action)));
    };
    // The device is asked once, while the list is built; on Android the row does not exist at all.
    if (!Device::Current().IsAndroid())
        addRow("Image to Clipboard", [this] { CopyImageToClipboard(); });
    addRow("Image to Photos", [this] { ExportImageToPhotos(); });
    addRow("Text to Clipboard", [this] { ExportTextToClipboard(); });
    addRow("Measures CSV", [this] { ExportMeasuresCsv(); });
    // Kept in a member because OnExportButton shows or hides this row for each item. The coroutine
    // uses the other members; _routines is declared last in the class and so is destroyed before
    // them.
    _videoRow = addRow("Video with Measures", [this] { _routines.Start(ExportVideoWithMeasures()); });
    AddExportRow(list, "Cancel", Theme::Cancel, [this] { CloseExportPanel(); });
}

void Exports::DiscardLeftovers() {
    OutsideWrite::DiscardLeftovers();
    for (const std::filesystem::path& folder : {DesktopVideoExportDir(), platform::Gallery::Album(PhotosAlbum)}) {
        // Caught inside the loop, so that a folder that cannot be cleared does not keep the next
        // one from its turn.
        try {
            Files::DiscardTemporaryFiles(folder);
        } catch (const std::exception& error) {
            Log::Warning(fmt::format("[Export] Could not clear {}: {}", folder.string(), error.what()));
        }
    }
}

void Exports::OnExportButton() {
    // Decided on each press, since the shown item may have changed since the panel was last open.
    _videoRow->SetActive(_shown.Item.IsVideo() && VideoEncoderFactory::IsSupported());
    if (IsPanelOpen())
        CloseExportPanel();
    else
        _panel.Open();
}

void Exports::CopyImageToClipboard() const {
    DesktopClipboard::CopyImage(_shown.View.Image());
}

void Exports::ExportImageToPhotos() {
    const platform::Texture& image = _shown.View.Image();
    if (!image)
        return;
    try {
        // Lives to the end of the try block, so the record covers the whole save and is gone
        // before the handler runs.
        const OutsideWrite recorded(platform::Gallery::Album(PhotosAlbum));
        std::ignore = platform::Gallery::SaveImage(image, PhotosAlbum, "quorvane_export.png");
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Export] Save to Photos failed: {}", error.what()));
        const std::filesystem::path album = platform::Gallery::Album(PhotosAlbum);
        TellFailure("Export Failed", "The image could not be saved in the folder:", album,
                    UserFileError::WhyNotWritten(std::current_exception(), album));
    }
}

void Exports::ExportTextToClipboard() const {
    SystemServices::Current().SetClipboardText(_shown.Statistics.ExportText());
}

void Exports::ExportMeasuresCsv() const {
    // The same table that SaveByExtension writes for ".csv", here as clipboard text.
    SystemServices::Current().SetClipboardText(BuildMeasuresCsv(_shown.Item, _shown.Selection));
}

Task<> Exports::ExportVideoWithMeasures() {
    const std::filesystem::path dir = DesktopVideoExportDir();
    try {
        // Done before the export starts, so that a folder that cannot be made is told at once and
        // playback and popups are left alone.
        Files::CreateFolder(dir);
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[Export] Cannot create export folder '{}': {}", dir.string(), error.what()));
        // The dialog names the export folder, but the reason is looked for in its parent, because
        // the folder itself may not exist.
        TellFailure("Export Failed", VideoIntoFolder, dir,
                    UserFileError::WhyNotWritten(std::current_exception(), dir.parent_path()));
        co_return;
    }
    // Local time to the second: an export begun at 14:07:09 ends in _140709.mp4. Two begun within
    // one second would share a name, hence Existing::Keep below.
    const std::string name = fmt::format("Quorvane_{:%Y%m%d_%H%M%S}.mp4", fmt::localtime(std::time(nullptr)));
    auto exported = ExportVideoAsync(dir / name, VideoExport::Existing::Keep);
    const bool complete = co_await exported;
    // The folder opens only for a complete video.
    if (complete)
        SystemServices::Current().OpenUrl(platform::FileUrl(dir));
}

// The path is taken by value because SaveByExtension starts this coroutine without waiting for it:
// a reference to the caller's path could dangle after the first suspension.
Task<bool> Exports::ExportVideoAsync(std::filesystem::path path, VideoExport::Existing existing) {
    if (!_shown.Item.IsVideo() || path.empty())
        co_return false;
    // Called after the checks, so a refused export disturbs nothing on screen, and before the
    // first wait, so playback has stopped when writing begins.
    _beforeVideo();
    // Part of the coroutine's frame, so the record lasts across the wait until the task ends. The
    // recorded folder depends on the mode: FolderFor(path) when a file is to be replaced, the
    // video's own folder otherwise.
    const OutsideWrite recorded(existing == VideoExport::Existing::Replace ? PendingFile::FolderFor(path)
                                                                           : path.parent_path());
    auto writing = VideoExport::WriteAsync(_shown.Item.Clip(), _shown.Selection, path, existing);
    const VideoExport::Written written = co_await writing;
    // An export may also end incomplete with no failure text; then no dialog appears and the
    // caller just gets false.
    if (!written.Failure.empty()) {
        // Keep comes from the panel, where the app chose the name, so the dialog names the folder.
        // With Replace it names the file.
        if (existing == VideoExport::Existing::Keep)
            TellFailure("Export Failed", VideoIntoFolder, path.parent_path(), written.Failure);
        else
            TellFailure("Save Failed", FileAs, path, written.Failure);
    }
    co_return written.Complete;
}

void Exports::SaveToPath(const std::filesystem::path& path) {
    if (!_shown.Item.Clip() || path.empty())
        return;
    try {
        // What is thrown while a table or image is encoded or written lands in the handler below.
        // The ".mp4" branch only starts a task, and ExportVideoAsync tells of that one's write
        // failures.
        SaveByExtension(path);
    } catch (const std::exception& error) {
        Log::Warning(fmt::format("[SaveAs] Save to '{}' failed: {}", path.string(), error.what()));
        TellFailure("Save Failed", FileAs, path,
                    UserFileError::WhyNotWritten(std::current_exception(), path.parent_path()));
    }
}

// Starts the dialog as a task of its own, which lets plain functions and catch blocks call this;
// co_await is not allowed in a handler.
void Exports::TellFailure(const std::string& title, std::string_view what, const std::filesystem::path& shown,
                          std::string_view why) {
    _routines.Start(AppController::Instance().ShowAlertAsync(title, UserFileError::Message(what, shown, why), "OK"));
}

void Exports::SaveByExtension(const std::filesystem::path& path) {
    // Lower case, so that "FACE.JPG" is encoded as a JPEG and does not fall through to PNG.
    const std::string extension = platform::AsciiLowerCase(path.extension());
    if (extension == ".csv") {
        WriteOutside(path, Files::ToBytes(BuildMeasuresCsv(_shown.Item, _shown.Selection)));
    } else if (extension == ".mp4") {
        if (_shown.Item.IsVideo())
            _routines.Start(ExportVideoAsync(path));
        else {
            Log::Warning("[SaveAs] .mp4 export needs a video clip on screen.");
            TellFailure("Save Failed", FileAs, path, PhotoAsVideo);
        }
    } else if (const platform::Texture& image = _shown.View.Image()) {
        const bool jpeg = extension == ".jpg" || extension == ".jpeg";
        // Encoding finishes before WriteOutside is entered, so an image that cannot be encoded
        // leaves the target untouched.
        WriteOutside(path, jpeg ? ImageCodec::EncodeJpeg(image, JpegQuality) : ImageCodec::EncodePng(image));
    }
}

} // namespace quorvane
