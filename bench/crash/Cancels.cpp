#include "bench/crash/Cancels.h"

#include "bench/crash/FileWorks.h"

#include "screens/shell/Theme.h"

namespace quorvane::test {

namespace fs = std::filesystem;

namespace {

/// A point of the processing overlay's Cancel button beside its label.
ui::Point CancelButton(const RealApp& app) {
    constexpr float BelowMiddle = 115;
    constexpr float LeftOfMiddle = 140;
    return {app.Metrics().Width / 2 - LeftOfMiddle, app.Metrics().Height / 2 - BelowMiddle};
}

bool ShowsProcessing(const RealApp& app) {
    return app.Shows(CancelButton(app), Theme::Cancel);
}

/// Whatever is in the folder, of those `kept` refuses.
std::vector<fs::path> Unkept(const fs::path& folder, const std::function<bool(const fs::path&)>& kept) {
    std::vector<fs::path> found;
    std::error_code gone;
    for (fs::directory_iterator item(folder, gone), end; !gone && item != end; item.increment(gone)) {
        if (!kept(item->path()))
            found.push_back(item->path());
    }
    return found;
}

/// What an export that has ended left, and the record of its write outside the app's folders, if that is left too.
std::vector<fs::path> WithRecord(const Home& home, std::vector<fs::path> left) {
    std::error_code absent;
    if (fs::exists(home.DataDir() / "outside-writes", absent))
        left.push_back(home.DataDir() / "outside-writes");
    return left;
}

/// A cancel on the detail screen of a video has ended when the overlay has gone, or when the work was `saved` before
/// the cancel came. The overlay is gone where its button is not seen and the detail is seen unshaded: the first look
/// alone would also take a moment when the button is drawn otherwise for the end of the work.
std::function<bool()> EndedOnDetail(const RealApp& app, std::function<bool()> saved) {
    return [&app, saved = std::move(saved)] { return (!ShowsProcessing(app) && app.ShowsDetail(true)) || saved(); };
}

/// Waits until the processing shows, or the work has been `finished` before it was seen, and cancels it with the last
/// click; the cancel has `ended` when the overlay has gone.
Begun Cancelling(RealApp& app, const std::function<bool()>& finished, std::function<bool()> ended,
                 std::function<std::vector<fs::path>()> leftBehind) {
    app.WaitUntil("the processing to cancel", [&] { return ShowsProcessing(app) || finished(); });
    return {std::move(ended), std::nullopt, [&app] { app.ClickNoWait(CancelButton(app)); }, std::nullopt,
            std::move(leftBehind)};
}

} // namespace

Begun BeginImportCancel(RealApp& app, const Home& home, const fs::path& video, const Audit& before) {
    app.Open(video);
    // Once cancelled, the catalog shows again; an import that had already come to save its entry shows the entry.
    const auto saved = [&home, count = before.Entries.size()] { return CountEntries(home) > count; };
    auto ended = [&app, saved] { return app.ShowsCatalog() || saved(); };
    // The copy of the video that the analysis reads goes with the import, whatever its end.
    auto staged = [catalog = home.DataDir() / "catalog"] {
        return Unkept(catalog, [](const fs::path& item) { return !item.filename().string().starts_with("staged_"); });
    };
    return Cancelling(app, saved, std::move(ended), std::move(staged));
}

Begun CancelVideoExport(RealApp& app, const Home& home, const Audit& before) {
    const auto written = [&home, exported = before.Exported] { return CountExported(home) > exported; };
    // The unfinished video goes, and with it the record of the write outside the app's folders.
    auto unfinished = [&home] {
        return WithRecord(home, Unkept(VideoExportFolder(home), [](const fs::path& item) {
                              return !item.filename().string().starts_with(".quorvane-");
                          }));
    };
    return Cancelling(app, written, EndedOnDetail(app, written), std::move(unfinished));
}

Begun CancelSaveAs(RealApp& app, const Home& home, const Work& work) {
    const fs::path file = PrepareSaveAs(home, work);
    // As a cancel that comes too late saves the whole video, either is kept.
    Replaced replaced{file, ReadIfThere(file), {}};
    replaced.IsNew = [file, before = replaced.Before] {
        const std::optional<std::string> now = ReadIfThere(file);
        return now && (now == before || IsWholeSave(file));
    };
    app.Press(app.SaveAs(file));
    const auto saved = [replaced] { return ReadIfThere(replaced.File) != replaced.Before; };
    auto unfinished = [&home] {
        return WithRecord(home, Unkept(SaveAsFolder(home), [](const fs::path& item) {
                              return item.filename().string().starts_with("measured");
                          }));
    };
    Begun begun = Cancelling(app, saved, EndedOnDetail(app, saved), std::move(unfinished));
    begun.Replaces = std::move(replaced);
    return begun;
}

} // namespace quorvane::test
