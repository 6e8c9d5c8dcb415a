#include "bench/crash/Works.h"

#include "bench/crash/Cancels.h"
#include "bench/crash/FileWorks.h"
#include "host/catalog/JsonRecords.h"
#include "platform/files/Files.h"
#include "screens/detail/DetailLayout.h"
#include "screens/detail/ForcedPose.h"
#include "screens/shell/Theme.h"

namespace quorvane::test {

namespace fs = std::filesystem;

namespace {

constexpr int ExportButton = 0;
constexpr int PhotoToolsButton = 5;
constexpr float ExportCardHeight = 720;
constexpr float PhotoToolsCardHeight = 460;
constexpr int ImageToPhotosRow = 1;
constexpr int VideoRow = 4;

/// The entry has changed since it was examined.
std::function<bool()> Changes(const Home& home, const StoredEntry& entry) {
    return [folder = home.DataDir() / "catalog" / entry.Id, entry] { return LastChange(folder) > entry.Changed; };
}

/// Re-analyses, by the log, that found no face, and so changed nothing.
std::ptrdiff_t FacelessAnalyses(const Home& home) {
    std::error_code absent;
    if (!fs::exists(home.DataDir() / "quorvane.log", absent))
        return 0;
    const std::string log = platform::Files::ReadText(home.DataDir() / "quorvane.log");
    std::ptrdiff_t count = 0;
    for (auto at = log.find("found no face"); at != std::string::npos; at = log.find("found no face", at + 1))
        ++count;
    return count;
}

/// Forces the front on the photo, or gives the choice back to the analysis where the front is forced.
void ChoosePose(RealApp& app, const Home& home, const StoredEntry& entry) {
    const std::string id = entry.Id;
    const EntryMeta meta =
        JsonRecords::DeserializeMeta(platform::Files::Read(home.DataDir() / "catalog" / id / "meta.json"), id);
    const int wanted = meta.ForcedPose == PoseKeys[1] ? 0 : 1;
    // Below the rows: the heading of the text size, its row and Done, each with the list's spacing.
    constexpr float BelowRows = 88 + 6 + 88 + 6 + 70 + 6;
    constexpr float RowHeight = 88;
    constexpr float RowSpacing = 6;
    const float rowsBelow = static_cast<float>(PoseKeys.size()) - 1 - static_cast<float>(wanted);
    const ui::Point row = AtEndOfMeasures(app, 0.02f, BelowRows + rowsBelow * (RowHeight + RowSpacing) + RowHeight / 2);
    OpenMeasuresAtEnd(app, row);
    app.Click(row);
}

Begun BeginSetAside(RealApp& app, const Home& home, const StoredEntry& entry) {
    const fs::path folder = home.DataDir() / "catalog" / entry.Id;
    const std::string crop = platform::Files::ReadText(folder / "crop.png");
    platform::Files::WriteText(folder / "crop.png", crop.substr(0, crop.size() / 2));
    const fs::path aside = DamagedFolder(home) / entry.Id;
    return {[folder, aside] {
                std::error_code gone;
                return !fs::exists(folder, gone) && fs::exists(aside / "meta.json", gone);
            },
            std::nullopt, [&app, cell = app.Cell(entry.Cell)] { app.ClickNoWait(cell); },
            Damaged{entry.Id, ContentOf(folder), crop}};
}

/// Opens the camera from the catalog, waits for its first frame and answers the tap that takes the photo.
Begun BeginCapture(RealApp& app, const Home& home, const Audit& before) {
    const DetailLayout::Metrics& metrics = app.Metrics();
    // The catalog's bar and its camera button, whose right side lies an eighth of its size left of the middle.
    const float bar = 11 * metrics.UnitsPerMm;
    const float button = 8 * metrics.UnitsPerMm;
    app.Click({metrics.Width / 2 - button / 8 - button / 2, bar / 2});
    app.WaitUntil("the camera's first frame", [&] {
        return !app.ShowsCatalog() && !app.Shows({metrics.Width / 2, metrics.Height / 2}, ui::Black);
    });
    // The capture button, 120 units wide, 60 above the bottom in the middle.
    const ui::Point capture{metrics.Width / 2, 60 + 120 / 2.0f};
    return {[&home, count = before.Entries.size()] { return CountEntries(home) > count; }, std::nullopt,
            [&app, capture] { app.ClickNoWait(capture); }};
}

std::function<bool()> BeginImport(RealApp& app, const Home& home, const fs::path& file, const Audit& before) {
    app.Open(file);
    return [&home, count = before.Entries.size()] { return CountEntries(home) > count; };
}

} // namespace

const char* NameOf(WorkKind kind) {
    constexpr std::array Names{"photo_import",  "video_import",  "rotate",  "recalculate", "image_export", "cut",
                               "undo",          "video_export",  "delete",  "save_image",  "save_table",   "save_video",
                               "settings",      "measures",      "pose",    "text_size",   "reset",        "set_aside",
                               "import_cancel", "export_cancel", "capture", "start"};
    return Names[static_cast<std::size_t>(kind)];
}

bool Replaced::Holds() const {
    std::error_code absent;
    if (!fs::exists(File, absent))
        return !Before;
    return platform::Files::ReadText(File) == Before || IsNew();
}

namespace {

Begun BeginOnCatalog(RealApp& app, const Home& home, const Work& work, const Audit& before) {
    const StoredEntry& entry = *work.Target;
    app.OpenCell(entry.Cell, entry.Video);
    switch (work.Kind) {
    case WorkKind::Rotate:
    case WorkKind::Recalculate:
    case WorkKind::Pose: {
        if (work.Kind == WorkKind::Pose) {
            ChoosePose(app, home, entry);
        } else {
            app.ChoosePopupRow(app.ActionButton(PhotoToolsButton, false).Centre(), PhotoToolsCardHeight,
                               work.Kind == WorkKind::Rotate ? 1 : 0);
        }
        if (work.Kind == WorkKind::Rotate) {
            app.WaitForCard("the question", Question, QuestionOk(true), Theme::Primary);
            app.Click(app.OnCard(Question, QuestionOk(true)));
        }
        // A photo turned on its side may show no face, and then a re-analysis changes nothing. Either ends when the
        // processing overlay has gone.
        return {[&app, &home, changes = Changes(home, entry), faceless = FacelessAnalyses(home)] {
            return (changes() || FacelessAnalyses(home) > faceless) && app.ShowsDetail(false);
        }};
    }
    case WorkKind::Cut: {
        app.SeekToMiddle();
        const ui::Point cutLeft = app.TransportControl(&DetailLayout::TransportControls::CutLeft).Centre();
        return {Changes(home, entry), std::nullopt, [&app, cutLeft] { app.ClickNoWait(cutLeft); }};
    }
    case WorkKind::Undo:
        // Waited for, so that an undo mostly ends: a cut, which only a video that is not cut can have, then comes in
        // every pass over the kinds.
        app.Click(app.TransportControl(&DetailLayout::TransportControls::Restore).Centre());
        return {Changes(home, entry)};
    case WorkKind::ImageExport:
    case WorkKind::VideoExport:
    case WorkKind::ExportCancel: {
        if (work.Kind == WorkKind::ExportCancel && work.Replacing)
            return CancelSaveAs(app, home, work);
        const bool video = work.Kind != WorkKind::ImageExport;
        app.ChoosePopupRow(app.ActionButton(ExportButton, video).Centre(), ExportCardHeight,
                           video ? VideoRow : ImageToPhotosRow);
        if (work.Kind == WorkKind::ExportCancel)
            return CancelVideoExport(app, home, before);
        return {[&home, exported = before.Exported] { return CountExported(home) > exported; }};
    }
    case WorkKind::Delete: {
        constexpr Card DeleteCard{.Height = 420, .Shrinks = false};
        // Its first row, whose list begins that far below the card's top.
        constexpr float ListTop = 130;
        constexpr float RowHeight = 88;
        constexpr float RowAboveMiddle = DeleteCard.Height / 2 - ListTop - RowHeight / 2;
        app.Click(app.DeleteButton(entry.Video).Centre());
        app.WaitForCard("the question", DeleteCard, BesideRow(RowAboveMiddle), Theme::Card);
        const ui::Point row = app.OnCard(DeleteCard, {0, RowAboveMiddle});
        return {[&home, id = entry.Id] { return !fs::exists(home.DataDir() / "catalog" / id); }, std::nullopt,
                [&app, row] { app.ClickNoWait(row); }};
    }
    default:
        throw std::logic_error("No such work");
    }
}

} // namespace

Begun Begin(RealApp& app, const Home& home, const Work& work, const Inputs& files, const Audit& before) {
    switch (work.Kind) {
    case WorkKind::PhotoImport:
        return {BeginImport(app, home, files.Photo, before)};
    case WorkKind::VideoImport:
        return {BeginImport(app, home, files.Video, before)};
    case WorkKind::ImportCancel:
        return BeginImportCancel(app, home, files.Video, before);
    case WorkKind::Capture:
        return BeginCapture(app, home, before);
    case WorkKind::SaveImage:
    case WorkKind::SaveTable:
    case WorkKind::SaveVideo:
        return BeginSaveAs(app, home, work);
    case WorkKind::Settings:
        return BeginSettings(app, home);
    case WorkKind::Measures:
        return BeginMeasures(app, home, *work.Target);
    case WorkKind::TextSize:
        return BeginTextSize(app, home, *work.Target);
    case WorkKind::Reset:
        return BeginReset(app, home);
    case WorkKind::SetAside:
        return BeginSetAside(app, home, *work.Target);
    default:
        return BeginOnCatalog(app, home, work, before);
    }
}

} // namespace quorvane::test
