// Every kind of change that the app makes to its folders, begun by mouse as a user would, and how its end shows.
#pragma once

#include "bench/crash/Audit.h"

#include <functional>
#include <optional>

namespace quorvane::test {

enum class WorkKind {
    PhotoImport,
    VideoImport,
    Rotate,
    Recalculate,
    ImageExport,
    Cut,
    Undo,
    VideoExport,
    Delete,
    SaveImage,
    SaveTable,
    SaveVideo,
    Settings,
    Measures,
    Pose,
    TextSize,
    Reset,
    /// The move of a photo that the bench damaged beside the catalog, as the app finds it damaged on opening it.
    SetAside,
    /// A video import, and Video with Measures, cancelled while the processing overlay shows them.
    ImportCancel,
    ExportCancel,
    /// A photo taken with the camera, in the app with a stand-in camera that films a head.
    Capture,
    /// A start, killed as it tidies what a killed work left.
    Start,
};

struct Inputs {
    std::filesystem::path Photo;
    std::filesystem::path Video;
};

/// One piece of work on the catalog as it was examined.
struct Work {
    WorkKind Kind;
    /// The entry it changes, or whose view a Save As saves; none for an import or the settings.
    std::optional<StoredEntry> Target;
    /// Of a Save As: the chosen file is there before it, and an image is saved as a JPEG.
    bool Replacing = false;
    bool Jpeg = false;
};

/// A file apart from an entry's own that a work replaces whole: the user's chosen file, the settings, or an entry's
/// choice of the measures shown.
struct Replaced {
    std::filesystem::path File;
    /// Its bytes before the work; none when there was no such file.
    std::optional<std::string> Before;
    /// The file there is the whole of what the work writes.
    std::function<bool()> IsNew;

    /// The file is as it was before, or the whole new one.
    [[nodiscard]] bool Holds() const;
};

/// A photo whose crop the bench cut in half, which the app moves whole beside the catalog.
struct Damaged {
    std::string Id;
    /// Of its folder once damaged.
    FolderContent Content;
    /// The whole crop, for the bench to put back.
    std::string Crop;
};

struct Begun {
    /// Whether the work has ended, as the next start would find it.
    std::function<bool()> Done;
    std::optional<Replaced> Replaces;
    /// The click or key that makes the work, for the caller to make once it has started the clock of the kill; none
    /// where Begin made every one.
    std::function<void()> Last;
    std::optional<Damaged> SetsAside;
    /// Of a work that has ended while the program runs on: what it left in the folders that no one is to keep.
    std::function<std::vector<std::filesystem::path>()> LeftBehind;
};

[[nodiscard]] const char* NameOf(WorkKind kind);

/// Clicks the work into being, from the catalog screen; answers once the last click is made.
[[nodiscard]] Begun Begin(RealApp& app, const Home& home, const Work& work, const Inputs& files, const Audit& before);

} // namespace quorvane::test
