// The photo or video on the detail screen, and which of its frames is the current one.
#pragma once

#include "host/catalog/FaceClip.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace quorvane {

/// A routine that waits holds on to Clip() or Entry() and compares it afterwards: the screen may have moved on.
class ShownItem {
public:
    /// Binds the first kept frame.
    void Open(std::shared_ptr<FaceClip> clip) {
        _clip = std::move(clip);
        _toldOfUnstored.clear();
        BindFrame(_clip->CutStart);
    }
    void Close() { *this = {}; }

    /// Keeps a change of the open entry on disk by `store`, which throws when it cannot. The change is shown all the
    /// same, and the failure told in an alert of `title` that gives `what` and why, once for each title while the entry
    /// is open until a store of it works again: the user makes such changes one tap at a time.
    void Store(std::string_view title, std::string_view what, const std::function<void()>& store);

    /// `index` counts from the clip's first stored frame. For a video this decodes the frame.
    void BindFrame(int index) {
        _frameIndex = index;
        _alignedCrop = _clip->Source().GetAlignedCrop(index);
    }

    /// Both are null while nothing is open.
    [[nodiscard]] const std::shared_ptr<FaceClip>& Clip() const { return _clip; }
    [[nodiscard]] std::shared_ptr<CatalogEntry> Entry() const { return _clip ? _clip->Entry() : nullptr; }
    [[nodiscard]] bool IsVideo() const { return _clip && _clip->IsVideo(); }

    // The bound frame, while something is open.

    [[nodiscard]] int FrameIndex() const { return _frameIndex; }
    /// None when the frame cannot be decoded.
    [[nodiscard]] const platform::Texture& AlignedCrop() const { return _alignedCrop; }
    [[nodiscard]] const FrameRecord& Frame() const { return _clip->Frames()[_frameIndex]; }
    [[nodiscard]] bool IsLateral() const { return Frame().Analysis && Frame().Analysis->IsLateral; }

private:
    std::shared_ptr<FaceClip> _clip;
    int _frameIndex = 0;
    platform::Texture _alignedCrop;
    /// By title.
    std::set<std::string, std::less<>> _toldOfUnstored;
};

} // namespace quorvane
