// A colour laid over the screen, which keeps a picture of what it covers.
#pragma once

#include "platform/ui/Image.h"

#include <cstdint>

namespace quorvane::ui {

/// A colour over all that the canvas shows before it, as a child of the canvas that fills it. It catches the pointer.
/// While it is shown it draws a picture of what it covers with its colour over that, made once what lies beneath has
/// held still over a few paints, and kept until that or the screen's size changes again: a paint of a change within
/// the shade, such as a line of progress told of every frame, then copies the picture where that changed, instead of
/// drawing all that lies beneath it again.
class Shade : public Image {
public:
    explicit Shade(Color color);

protected:
    [[nodiscard]] bool HidesBeneath(QPainter& painter) override;
    void Paint(QPainter& painter, Point size) override;
    /// A picture of a whole screen is large, and is made again when the shade shows again.
    void OnDeactivated() override { _picture = nullptr; }

private:
    [[nodiscard]] bool FillsCanvas();
    /// Draws what lies beneath and the colour into `picture`, a screen's pixels.
    void DrawBeneath(QPainter& painter, QImage& picture);

    std::shared_ptr<QImage> _picture;
    /// The canvas's count of changes when the picture was made, and at the last paint.
    std::uint64_t _picturedChanges = 0;
    std::uint64_t _changesAtLastPaint = 0;
    /// The paints in a row, up to this one, that found that count as the one before had.
    int _stillPaints = 0;
    /// The paint under way draws the picture.
    bool _drawsPicture = false;
};

} // namespace quorvane::ui
