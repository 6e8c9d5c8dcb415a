// The detail screen: one opened photo or video with its measures.
#pragma once

#include "host/catalog/FaceClip.h"
#include "platform/ui/Canvas.h"

#include <filesystem>

namespace quorvane {

class FaceDetailView {
public:
    /// Builds the screen, hidden.
    FaceDetailView(ui::Canvas& canvas, ui::Node& safeArea);
    ~FaceDetailView();

    /// The running app's detail screen.
    static FaceDetailView& Instance();

    void Show(std::unique_ptr<FaceClip> clip);
    void ShowFromCatalog(std::unique_ptr<FaceClip> clip);
    void ShowFaceNotFound(bool retryToCamera, const platform::Texture& failedImage);
    void Hide();

    [[nodiscard]] bool IsViewingClip() const;
    [[nodiscard]] bool IsViewingVideo() const;

    void CopyImageToClipboard();
    void SaveToPath(const std::filesystem::path& path);
    void PrintCurrent() {}
};

} // namespace quorvane
