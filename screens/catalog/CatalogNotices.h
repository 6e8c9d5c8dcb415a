// What the catalog screen tells the user of what the app could not use or read, each once, one at a time.
#pragma once

#include <optional>
#include <string>

namespace quorvane {

/// Main thread only. Asks the running app's catalog and networks.
class CatalogNotices {
public:
    struct Notice {
        std::string Title;
        std::string Message;
    };

    /// The next one that has yet to be told, which counts as told from then on: a catalog folder that is a link or
    /// cannot be read, entries that could not be read or were found damaged as it was loaded or later, and networks
    /// that could not be loaded. None when all have been. Entries found damaged after the load are held while
    /// `setAsideSettled` is false, so that those of one pass over the grid's thumbnails are told in one message.
    [[nodiscard]] std::optional<Notice> Next(bool setAsideSettled = true);
    /// An entry was found damaged after the catalog was loaded, and moved aside.
    void CountSetAside() { ++_untoldSetAside; }

private:
    bool _toldOfFolder = false;
    bool _toldOfFailure = false;
    bool _toldOfLoad = false;
    bool _toldOfUnusableNetworks = false;
    int _untoldSetAside = 0;
    /// Those set aside that have been told of, at the load and after it.
    int _toldSetAside = 0;
};

} // namespace quorvane
