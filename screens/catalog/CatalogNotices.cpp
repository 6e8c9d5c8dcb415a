/*
 * Turns the state of the catalog and the networks into titled messages, at most one per call of
 * Next. Next tries its cases in a fixed order, the folder first and the networks last, and returns
 * at the first that applies and is still untold, so the rest come out on later calls. Flags in the
 * object mark the cases already told. Damaged entries are counted instead, since more may turn up
 * after the load: one counter holds those waiting, the other those announced.
 */
#include "screens/catalog/CatalogNotices.h"

#include "host/catalog/FaceCatalog.h"
#include "platform/system/Device.h"
#include "screens/shell/AppController.h"
#include "screens/shell/UserFileError.h"

#include <fmt/format.h>

#include <utility>

namespace quorvane {

namespace {

/// Names the catalog folder.
constexpr fmt::format_string<std::string> PassedOverMessage =
    "The catalog folder is a link to another place. Quorvane does not follow such a link, so that it never changes "
    "files that are not its own: the photos there are not shown, and nothing there was changed.\n\n{}";

/// Names the folder of the model files.
constexpr fmt::format_string<std::string> UnusableNetworksMessage =
    "The networks that find a face and its landmarks could not be loaded, so no face will be found in any photo or "
    "video. Their model files belong in this folder, and the log says what is wrong with them:\n\n{}";

std::string UnreadMessage(int count) {
    return count == 1 ? "A photo or video in the catalog could not be read, so it is not shown. It is kept as it is, "
                        "and will be shown again once it can be read."
                      : fmt::format("{} photos or videos in the catalog could not be read, so they are not shown. They "
                                    "are kept as they are, and will be shown again once they can be read.",
                                    count);
}

/// Names the folder where they are kept. Those told before are counted in, so that two messages in a row never read
/// the same: the second would look as though OK had done nothing.
std::string MovedAsideMessage(int count, const std::filesystem::path& folder, int toldBefore = 0) {
    const bool one = count == 1;
    const std::string which = toldBefore == 0
                                  ? (one ? "a photo or video" : fmt::format("{} photos or videos", count))
                                  : (one ? "one more photo or video" : fmt::format("{} more photos or videos", count));
    // With 2 told before and a count of 3, the text speaks of "3 more photos or videos" and "5 in
    // all".
    const std::string inAll = toldBefore == 0 ? "" : fmt::format(" as well, which makes {} in all", toldBefore + count);
    return fmt::format(
        "The files of {} are damaged, so {} taken out of the catalog{}. {} kept as {} in the folder:\n\n{}", which,
        one ? "it was" : "they were", inAll, one ? "It is" : "They are", one ? "it was" : "they were",
        UserFileError::Shown(folder));
}

} // namespace

std::optional<CatalogNotices::Notice> CatalogNotices::Next(bool setAsideSettled) {
    const FaceCatalog& catalog = FaceCatalog::Instance();
    // The condition stands before the exchange, so the flag is set only when there is something to
    // tell; a case that first arises later is still told then.
    if (catalog.FolderIsLink() && !std::exchange(_toldOfFolder, true))
        return Notice{"Catalog Passed Over", fmt::format(PassedOverMessage, UserFileError::Shown(catalog.Folder()))};
    const FaceCatalog::LoadReport& loaded = catalog.Loaded();
    if (loaded.Failure && !std::exchange(_toldOfFailure, true)) {
        return Notice{"Catalog Not Read",
                      UserFileError::Message("The catalog folder could not be read, so no photos or videos are shown, "
                                             "and nothing there was changed:",
                                             catalog.Folder(), UserFileError::WhyNotRead(loaded.Failure))};
    }
    // What the load passed over, in one message.
    if ((loaded.Unread > 0 || loaded.MovedAside > 0) && !std::exchange(_toldOfLoad, true)) {
        std::string message = loaded.Unread > 0 ? UnreadMessage(loaded.Unread) : "";
        if (loaded.MovedAside > 0)
            message += (message.empty() ? "" : "\n\n") + MovedAsideMessage(loaded.MovedAside, catalog.DamagedDir());
        // Zero if the load only left entries unread, and a later damage message then reads as the
        // first of its kind.
        _toldSetAside = loaded.MovedAside;
        // When both kinds occurred, the title goes by the unread entries, whose text comes first.
        return Notice{loaded.Unread > 0 ? "Not All Shown" : "Damaged Files Set Aside", std::move(message)};
    }
    // While the loads are unsettled the counter is left untouched, so its entries wait for a later
    // call, and the networks below can still be told of.
    if (const int setAside = setAsideSettled ? std::exchange(_untoldSetAside, 0) : 0; setAside > 0) {
        // The exchange adds the new entries to the total but hands back the old one, which the
        // message needs: 2 told and 3 new give 2 here and leave 5.
        const int toldBefore = std::exchange(_toldSetAside, _toldSetAside + setAside);
        return Notice{"Damaged Files Set Aside", MovedAsideMessage(setAside, catalog.DamagedDir(), toldBefore)};
    }
    if (AppController::NetworksAreUnusable() && !std::exchange(_toldOfUnusableNetworks, true)) {
        return Notice{
            "Faces Cannot Be Found",
            fmt::format(UnusableNetworksMessage, UserFileError::Shown(platform::Device::Current().ResourcesDir))};
    }
    return std::nullopt;
}

} // namespace quorvane
