/*
 * Runs a caller's store, catches whatever it throws, and lets a set of titles decide whether the
 * failure is logged and told.
 */
#include "screens/detail/ShownItem.h"

#include "host/image/FacePipelineRunner.h"
#include "platform/system/Log.h"
#include "screens/shell/AppController.h"

namespace quorvane {

void ShownItem::Store(std::string_view title, std::string_view what, const std::function<void()>& store) {
    std::exception_ptr error;
    try {
        store();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        _toldOfUnstored.erase(std::string(title));
        return;
    }
    // emplace gives false when the title is already in the set, so a repeated failure skips the
    // log as well as the alert.
    if (!_toldOfUnstored.emplace(title).second)
        return;
    platform::Log::Warning("[FaceDetailView] A change could not be stored: " + FacePipelineRunner::SafeDescribe(error));
    AppController::Instance().Tell(std::string(title),
                                   std::string(what) + "\n\n" + FacePipelineRunner::SafeMessage(error));
}

} // namespace quorvane
