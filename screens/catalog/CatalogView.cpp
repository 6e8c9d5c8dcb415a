#include "screens/catalog/CatalogView.h"

#include "host/catalog/CorruptFile.h"
#include "host/catalog/FaceCatalog.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "platform/system/Locale.h"
#include "platform/system/Log.h"
#include "screens/shell/AppController.h"
#include "screens/shell/UIIcons.h"
#include "screens/shell/UIScale.h"
#include "screens/shell/UserFileError.h"

#include <fmt/format.h>

#include <algorithm>

namespace quorvane {

using ui::Placement;

namespace {

constexpr ui::Color BarButton = ui::Grey(0.22f);
constexpr ui::Color CellPlaceholder = ui::Grey(0.18f);
constexpr ui::TextStyle HintStyle{.Size = 48, .Tint = ui::Grey(0.55f), .LineSpacing = 1.4f};
constexpr ui::TextStyle DateStyle{
    .Size = 30, .Bold = true, .Align = ui::BottomCentre, .Edge = {ui::Black.WithAlpha(0.8f), 1}};

/// Names the folder where the photo is kept.
constexpr fmt::format_string<std::string> MovedAsideMessage =
    "This photo's files are damaged, so it was taken out of the catalog. It is kept as it was in the folder:\n\n{}";

constexpr int PixelsPerColumn = 350;
constexpr int MinColumns = 2;
constexpr int MaxColumns = 10;

struct BarLayout {
    float Height;
    Placement Camera;
    Placement Import;
    Placement Menu;
};

constexpr BarLayout PortraitBar{180,
                                {ui::MiddleLeft, ui::Centre, ui::Centre, {10, 0}, {-20, 110}},
                                {ui::Centre, ui::MiddleRight, ui::Centre, {-10, 0}, {-20, 110}},
                                Placement::At(ui::TopRight, {-20, -20}, {120, 120})};

constexpr BarLayout LandscapeBar(float height, float button) {
    const ui::Point square{button, button};
    return {height,
            {ui::Centre, ui::Centre, ui::MiddleRight, {-button / 8, 0}, square},
            {ui::Centre, ui::Centre, ui::MiddleLeft, {button / 8, 0}, square},
            Placement::At(ui::TopRight, square * -0.3125f, square)};
}

/// Rows beyond those in view whose thumbnails are loaded, so that they are there as they scroll in, and further rows
/// whose thumbnails are kept once loaded, so that scrolling to and fro by a row does not load them again.
constexpr int LoadedMarginRows = 2;
constexpr int KeptMarginRows = 4;

} // namespace

CatalogView::CatalogView(ui::Node& canvas, ui::Node& safeArea)
    : _canvas(canvas), _view(safeArea.Add("CatalogView")),
      _bottomBar(_view.Add<ui::Image>("CatalogBottomBar", {}, Theme::Bar)),
      _cameraButton(MakeIconButton(_bottomBar, "CatalogCameraBtn", {}, BarButton, "photo_camera",
                                   [] { AppController::Instance().ShowCamera(); })
                        .Button),
      _importButton(MakeIconButton(_bottomBar, "CatalogImportBtn", {}, BarButton, "photo_library",
                                   [this] { _imports.OnImportButton(); })
                        .Button),
      _scroll(_view.Add<ui::ScrollView>("CatalogScroll")),
      _grid(MakeScrollContent(_scroll, "CatalogViewport", "CatalogGrid")),
      _empty(_view.Add<ui::Text>("CatalogEmpty", Placement::Box({0.05f, 0.25f}, {0.95f, 0.75f}),
                                 "No photos yet.\nTap Camera or Import to get started.", HintStyle)),
      _menuButton(
          MakeIconButton(_view, "CatalogMenuBtn", {}, Theme::Floating, "menu", [this] { OnMenuButton(); }).Button),
      _menu(_view,
            {.Name = "AppMenuPanel",
             .CardName = "AppMenuCard",
             .CardHeight = 520,
             .Title = "MENU",
             .TitleSize = 52,
             .TitleTop = 20,
             .ShrinksToFit = false},
            [this] { CloseAppMenu(); }),
      _onUpdate(platform::FrameLoop::Current().Update.Add([this] { Update(); })) {
    BuildAppMenuPanel();
    Hide();
}

CatalogView& CatalogView::Instance() {
    return AppController::Instance().Catalog();
}

void CatalogView::BuildAppMenuPanel() {
    ui::Node& list = _menu.AddList("AppMenuList");
    const auto addMenuRow = [&](const std::string& label, void (AppController::*command)()) {
        AddExportRow(list, label, Theme::Neutral, [this, command] {
            CloseAppMenu();
            (AppController::Instance().*command)();
        });
    };
    addMenuRow("Settings", &AppController::ShowSettings);
    addMenuRow("Quorvane Manual", &AppController::OnNativeMenuHelp);
    addMenuRow("About", &AppController::ShowAbout);
    AddExportRow(list, "Close", Theme::Cancel, [this] { CloseAppMenu(); });
}

void CatalogView::OnMenuButton() {
    if (_menu.IsOpen())
        CloseAppMenu();
    else
        _menu.Open();
}

void CatalogView::Show() {
    const ui::Point size = _canvas.Size();
    _canvasSize.Changed(size);
    _view.SetActive(true);
    ApplyButtonSizes(size.X > size.Y);
    RefreshGrid();
    TellOfWhatCannotBeUsed();
}

void CatalogView::TellOfWhatCannotBeUsed() {
    AppController& app = AppController::Instance();
    // The dialog holds one message at a time, and work under way may need it for its own.
    if (app.IsDialogPending() || app.IsProcessing())
        return;
    if (std::optional<CatalogNotices::Notice> notice = _notices.Next(_thumbnailsLoading == 0))
        _alerts.Start(app.ShowAlertAsync(notice->Title, notice->Message, "OK"));
}

void CatalogView::Update() {
    if (!_view.IsActive())
        return;
    if (_canvasSize.Changed(_canvas.Size()) || std::exchange(_entriesChanged, false))
        Show();
    else
        HoldThumbnailsNearView();
    TellOfWhatCannotBeUsed();
}

void CatalogView::ApplyButtonSizes(bool landscape) {
    const auto mm = [&](float millimetres) { return UIScale::MmToUnits(millimetres, _canvas.Size().X); };
    BarLayout bar = PortraitBar;
    if (landscape)
        bar = UIScale::DesktopChrome() ? LandscapeBar(mm(11), mm(8)) : LandscapeBar(110, 64);

    _bottomBar.Place(Placement::AlongBottom(bar.Height));
    _scroll.Place(Placement::Fill({.Bottom = bar.Height}));
    _cameraButton.Place(bar.Camera);
    _importButton.Place(bar.Import);
    _menuButton.Place(bar.Menu);
}

void CatalogView::RefreshGrid() {
    for (Cell& cell : _cells)
        cell.Wanted.request_stop();
    _thumbnailLoads = {};
    _cells.clear();
    _kept = {};
    _grid.DestroyChildren();

    const int columns = std::clamp(platform::Device::Current().ScreenWidth / PixelsPerColumn, MinColumns, MaxColumns);
    const float cellSize = std::floor(_canvas.Size().X / static_cast<float>(columns));
    _gridLayout = {.Columns = columns, .CellSize = cellSize, .Spacing = 2, .Padding = {.Bottom = 200}};
    _grid.SetLayout(_gridLayout);

    const auto& entries = FaceCatalog::Instance().Entries();
    _empty.SetActive(entries.empty());
    for (const auto& entry : entries)
        AddCell(entry, cellSize);
    HoldThumbnailsNearView();
    // Such as one just imported, or those that were near the view before.
    for (const Cell& cell : _cells) {
        if (!cell.Held)
            cell.Entry->DestroyThumbnail();
    }
}

void CatalogView::HoldThumbnailsNearView() {
    const auto near = [&](int marginRows) {
        return CellsNear(_gridLayout, static_cast<int>(_cells.size()), _scroll.Offset(), _grid.Parent()->Size().Y,
                         marginRows);
    };
    const CellRange kept = near(KeptMarginRows);
    if (kept == _kept)
        return;
    for (int cell = _kept.Begin; cell < _kept.End; ++cell) {
        if (!kept.Contains(cell))
            Release(_cells[cell]);
    }
    _kept = kept;
    const CellRange loaded = near(LoadedMarginRows);
    for (int cell = loaded.Begin; cell < loaded.End; ++cell) {
        // One that could not be read stays grey, neither read nor told of again until the entry's thumbnail changes.
        if (!std::exchange(_cells[cell].Held, true) && !_cells[cell].Entry->ThumbnailUnreadable()) {
            _cells[cell].Wanted = {};
            _thumbnailLoads.Start(LoadThumbnail(cell));
        }
    }
}

void CatalogView::Release(Cell& cell) {
    cell.Held = false;
    cell.Wanted.request_stop();
    cell.Image->SetTexture({});
    cell.Entry->DestroyThumbnail();
}

platform::Task<> CatalogView::LoadThumbnail(int cell) {
    const std::shared_ptr<CatalogEntry> entry = _cells[cell].Entry;
    // Counts until the load ends, or is dropped with its cell.
    const std::unique_ptr<int, void (*)(int*)> loading(&++_thumbnailsLoading, [](int* count) { --*count; });
    const std::stop_token wanted = _cells[cell].Wanted.get_token();
    try {
        platform::Texture thumbnail = co_await entry->LoadThumbnailAsync(wanted);
        // Scrolled away meanwhile, and perhaps back, when a load of its own is on its way.
        if (!wanted.stop_requested())
            _cells[cell].Image->SetTexture(thumbnail);
        else if (!_cells[cell].Held)
            entry->DestroyThumbnail();
    } catch (const CorruptFile& error) {
        // One that could not be moved aside keeps its grey cell, as an unread thumbnail does: the grid, laid out
        // anew, would read it again at once, and again, without end.
        if (FaceCatalog::Instance().SetAside(entry->Id, error)) {
            _notices.CountSetAside();
            _entriesChanged = true;
        }
    } catch (const std::exception& error) {
        // The cell stays grey: the file could not be read, and the entry itself may still open.
        platform::Log::Warning("[CatalogView] Could not show the thumbnail of " + entry->Id + ": " + error.what());
    }
}

void CatalogView::OnEntryTapped(const CatalogEntry& entry) {
    AppController& app = AppController::Instance();
    FaceCatalog& catalog = FaceCatalog::Instance();
    if (auto clip = catalog.LoadClip(entry.Id))
        return app.ShowDetailFromCatalog(std::move(clip));
    const bool video = entry.IsVideo();
    // A photo found damaged has been moved aside, and is gone from the grid; one that is kept could not be read.
    const bool kept =
        video || std::ranges::any_of(catalog.Entries(), [&](const auto& listed) { return listed->Id == entry.Id; });
    app.ShowCatalog();
    std::string message(video ? Imports::UnopenedVideoMessage : Imports::UnopenedPhotoMessage);
    if (!kept)
        message = fmt::format(MovedAsideMessage, UserFileError::Shown(catalog.DamagedDir()));
    _alerts.Start(app.ShowAlertAsync("Open Failed", message, "OK"));
}

void CatalogView::AddCell(const std::shared_ptr<CatalogEntry>& entry, float cellSize) {
    auto& cell = _grid.Add<ui::Button>("Cell", {}, CellPlaceholder, [this, entry] { OnEntryTapped(*entry); });
    _cells.push_back({entry, &cell});
    cell.Add<ui::Text>("Date", {.Position = {0, 6}}, platform::Locale::MonthAndDay(entry->Timestamp), DateStyle);
    if (entry->IsVideo()) {
        ui::Icon& badge = UIIcons::MakeIcon(cell, "videocam");
        badge.Place(
            Placement::At(ui::TopLeft, ui::Point{0.045f, -0.045f} * cellSize, ui::Point{0.16f, 0.16f} * cellSize));
        badge.SetOutline({ui::Black.WithAlpha(0.85f), 2});
    }
}

} // namespace quorvane
