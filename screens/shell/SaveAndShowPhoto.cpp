/*
 * Turns the aligned crop into a texture, waits until the catalog has saved it with the analysis,
 * then opens the saved entry on the detail screen with the same texture and record.
 */
#include "screens/shell/SaveAndShowPhoto.h"

#include "host/catalog/FaceCatalog.h"
#include "host/image/FaceImageBridge.h"
#include "screens/shell/AppController.h"

namespace quorvane {

platform::Task<> SaveAndShowPhoto(FacePipelineResult result, std::string source, FaceImage original, int rotAngle,
                                  std::optional<std::vector<std::uint8_t>> originalPng) {
    const platform::Texture crop = FaceImageBridge::ToTexture(result.AlignedCrop);
    // Reads `result` while it is still whole; the next line moves `Wflw98` out of it.
    FrameRecord record{.Analysis = FaceAnalysisMeta::From(result)};
    record.Wflw98 = std::move(result.Wflw98);
    auto saved = FaceCatalog::Instance().Save(crop, record.Wflw98, record.Analysis, std::move(source),
                                              std::move(original), rotAngle, false, std::move(originalPng));
    FaceCatalog::EntryPtr entry = co_await saved;
    AppController::Instance().ShowDetail(FaceClip::OfStill(std::move(entry), std::move(record), crop));
}

} // namespace quorvane
