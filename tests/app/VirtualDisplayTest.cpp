// The virtual display whose pixels the tests of the built program read while it draws.
#include "harness/VirtualDisplay.h"

#include <gmock/gmock.h>
#include <xcb/xcb.h>

#include <array>
#include <stdexcept>

namespace quorvane::test {
namespace {

/// A program of its own that covers the screen with a window, and fills all of it in one colour at each request.
class Painter {
public:
    explicit Painter(const VirtualDisplay& display) : _connection(xcb_connect(display.Name().toLocal8Bit(), nullptr)) {
        if (xcb_connection_has_error(_connection) != 0)
            throw std::runtime_error("The painter could not reach the display.");
        const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
        _area = {0, 0, screen.width_in_pixels, screen.height_in_pixels};
        const std::uint32_t overWindows = 1;
        xcb_create_window(_connection, XCB_COPY_FROM_PARENT, _window, screen.root, 0, 0, _area.width, _area.height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_OVERRIDE_REDIRECT, &overWindows);
        xcb_create_gc(_connection, _pen, _window, 0, nullptr);
        xcb_map_window(_connection, _window);
    }
    ~Painter() { xcb_disconnect(_connection); }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    /// Sent at the next Send, and carried out by the server while the caller goes on.
    void Fill(QRgb colour) {
        const std::uint32_t pixel = colour & RGB_MASK;
        xcb_change_gc(_connection, _pen, XCB_GC_FOREGROUND, &pixel);
        xcb_poly_fill_rectangle(_connection, _window, _pen, 1, &_area);
    }
    void Send() { xcb_flush(_connection); }

private:
    xcb_connection_t* _connection;
    xcb_window_t _window = xcb_generate_id(_connection);
    xcb_gcontext_t _pen = xcb_generate_id(_connection);
    xcb_rectangle_t _area{};
};

TEST(VirtualDisplayTest, AScreenReadWhileAnotherProgramDrawsIsNeverHalfDrawn) {
    const VirtualDisplay display;
    Painter painter(display);
    constexpr std::array<QRgb, 2> Colours{qRgb(240, 240, 240), qRgb(20, 40, 200)};
    painter.Fill(Colours[0]);
    painter.Send();
    const QPoint corner(display.Size().width() - 1, display.Size().height() - 1);
    WaitUntil("the painter's window",
              [&] { return display.Pixel({}) == Colours[0] && display.Pixel(corner) == Colours[0]; });

    // Each read is asked for while the server has fills still to carry out.
    constexpr int Reads = 60;
    int halfDrawn = 0;
    for (int read = 0; read < Reads; ++read) {
        for (int fill = 1; fill <= 8; ++fill)
            painter.Fill(Colours[fill % 2]);
        painter.Send();
        const QImage screen = display.Screen();
        bool whole = true;
        for (int row = 0; row < screen.height(); ++row)
            whole = whole && screen.pixel(0, row) == screen.pixel(0, 0) &&
                    screen.pixel(screen.width() - 1, row) == screen.pixel(0, 0);
        halfDrawn += whole ? 0 : 1;
    }
    EXPECT_EQ(halfDrawn, 0) << "of " << Reads << " reads";
}

} // namespace
} // namespace quorvane::test
