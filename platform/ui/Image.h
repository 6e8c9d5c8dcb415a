// A filled rectangle or a picture, and the button made of one.
#pragma once

#include "platform/image/Texture.h"
#include "platform/ui/Node.h"

#include <functional>

class QImage;

namespace quorvane::ui {

/// Shows its texture stretched over the rectangle, or its colour while it has none. It catches the pointer, also when
/// it is transparent.
class Image : public Node {
public:
    explicit Image(Color color);

    void SetColor(Color color) { Change(_color, color); }
    [[nodiscard]] Color GetColor() const { return _color; }

    void SetTexture(const platform::Texture& texture);
    [[nodiscard]] const platform::Texture& GetTexture() const { return _texture; }

    /// The part of the texture that is shown, as fractions from its bottom-left. A negative extent shows it reversed.
    void SetTextureRect(const Rect& fractions) { Change(_textureRect, fractions); }
    [[nodiscard]] const Rect& GetTextureRect() const { return _textureRect; }

protected:
    void Paint(QPainter& painter, Point size) override;

private:
    void PaintTexture(QPainter& painter, Point size);

    Color _color;
    platform::Texture _texture;
    Rect _textureRect{0, 0, 1, 1};
    /// The texture at the size it has on the screen, kept while that is much smaller than its own.
    std::shared_ptr<QImage> _reduced;
};

class Button : public Image {
public:
    Button(Color color, std::function<void()> onTap) : Image(color), _onTap(std::move(onTap)) {}

    /// A button that is not interactable is dimmed, and swallows its taps.
    void SetInteractable(bool interactable) { Change(_interactable, interactable); }
    [[nodiscard]] bool IsInteractable() const { return _interactable; }
    /// Off for backdrops, which should not light up under a finger.
    void SetShowsPress(bool shows) { _showsPress = shows; }

protected:
    void Paint(QPainter& painter, Point size) override;
    [[nodiscard]] float Opacity() const override;
    [[nodiscard]] bool TakesPresses() const override { return true; }
    void OnPress(Point local) override;
    void OnRelease(bool tapped) override;
    /// Does what a tap does.
    void Tap();

private:
    std::function<void()> _onTap;
    bool _interactable = true;
    bool _showsPress = true;
    bool _lit = false;
};

/// Covers what lies behind a dialog, and does not light up. A tap on it dismisses the dialog, and so does Escape on the
/// desktop unless the dialog names another choice for it; Return and Enter choose the dialog's default, if it has one.
class Backdrop : public Button {
public:
    Backdrop(Color color, std::function<void()> onTap);

    void SetKeyChoices(std::function<void()> choose, std::function<void()> cancel = {});

protected:
    [[nodiscard]] bool TakesDialogKeys() const override { return true; }
    void OnDialogKey(DialogKey key) override;

private:
    std::function<void()> _choose;
    std::function<void()> _cancel;
};

} // namespace quorvane::ui
