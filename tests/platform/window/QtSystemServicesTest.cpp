#include "platform/window/QtSystemServices.h"

#include "platform/image/QtImage.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestPlatform.h"

#include <QClipboard>
#include <QColorSpace>
#include <QGuiApplication>
#include <QWidget>

#include <gmock/gmock.h>

namespace quorvane::platform {
namespace {

TEST(QtSystemServices, APastedPictureShowsTheColoursOfItsColourSpace) {
    test::TestPlatform platform;
    QWidget window;
    QtSystemServices services(window);
    // What another program copies keeps its colour space, here a phone's wider one.
    QImage copied = ToQImage(test::Quadrants(32, 32));
    copied.setColorSpace(QColorSpace::SRgb);
    copied.convertToColorSpace(QColorSpace::DisplayP3);
    QGuiApplication::clipboard()->setImage(copied);
    EXPECT_EQ(test::CornersOf(services.ClipboardImage()), "RGBS");
}

} // namespace
} // namespace quorvane::platform
