// The home screen: the grid of stored analyses, the camera and import buttons, and the app menu.
#pragma once

#include "host/catalog/CatalogEntry.h"
#include "platform/loop/TaskScope.h"
#include "screens/catalog/CatalogNotices.h"
#include "screens/catalog/Imports.h"
#include "screens/catalog/NearbyCells.h"
#include "screens/shell/Widgets.h"

namespace quorvane {

class CatalogView {
public:
    /// Builds the screen, hidden.
    CatalogView(ui::Node& canvas, ui::Node& safeArea);

    /// The running app's catalog screen.
    static CatalogView& Instance();

    void Show();
    void Hide() { _view.SetActive(false); }

    // Each returns at once, and does nothing while another import runs.
    void RunImportAsync(const std::filesystem::path& path) { _imports.RunImportAsync(path); }
    void ImportFromPath(const std::filesystem::path& path) { RunImportAsync(path); }
    void ImportFromTexture(const platform::Texture& texture) { _imports.ImportFromTexture(texture); }

private:
    void BuildAppMenuPanel();
    void OnMenuButton();
    void CloseAppMenu() { _menu.Close(); }

    /// A cell of the grid, and whether its thumbnail is held or on its way.
    struct Cell {
        std::shared_ptr<CatalogEntry> Entry;
        ui::Image* Image;
        bool Held = false;
        /// Stopped when the cell lets go of its thumbnail, which drops a load that has not begun.
        std::stop_source Wanted;
    };

    /// What the app could not use or read, each once, one at a time, while no other dialog or work is under way.
    void TellOfWhatCannotBeUsed();
    void Update();
    void ApplyButtonSizes(bool landscape);
    void RefreshGrid();
    void AddCell(const std::shared_ptr<CatalogEntry>& entry, float cellSize);
    /// An entry that cannot be opened says so. A photo found damaged says too that it has been moved aside, which the
    /// grid shows as it no longer lists it.
    void OnEntryTapped(const CatalogEntry& entry);
    /// Loads the thumbnails of the cells in view and near it, and lets go of those further away, so that the memory
    /// they take depends on the size of the screen and not on that of the catalog.
    void HoldThumbnailsNearView();
    void Release(Cell& cell);
    platform::Task<> LoadThumbnail(int cell);

    ui::Node& _canvas;
    ui::Node& _view;
    ui::Node& _bottomBar;
    ui::Node& _cameraButton;
    ui::Node& _importButton;
    ui::ScrollView& _scroll;
    ui::Node& _grid;
    ui::Node& _empty;
    ui::Node& _menuButton;
    Popup _menu;
    SizeWatch _canvasSize;
    platform::Subscription _onUpdate;
    Imports _imports;
    ui::GridLayout _gridLayout;
    std::vector<Cell> _cells;
    /// The cells whose thumbnails may be held: those of the last HoldThumbnailsNearView.
    CellRange _kept;
    /// An entry was moved aside, which the grid shows at the next update.
    bool _entriesChanged = false;
    CatalogNotices _notices;
    /// The thumbnail loads under way, until which the entries that they find damaged are held, to be told together.
    int _thumbnailsLoading = 0;
    /// Those of the present cells.
    platform::TaskScope _thumbnailLoads;
    platform::TaskScope _alerts;
};

} // namespace quorvane
