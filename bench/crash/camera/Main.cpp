// The app with one stand-in camera that films a head, for the crash bench's captures on a system without a camera.
// It holds the data folder's lock as the program does, so that no other start tidies under its work.
#include "app/Application.h"
#include "harness/FakeCameras.h"
#include "harness/Portraits.h"
#include "platform/files/InstanceLock.h"

#include <QApplication>

#include <iostream>

int main(int argc, char** argv) {
    using namespace quorvane;
    constexpr platform::PlatformKind Desktop = platform::PlatformKind::Linux;
    const auto lock = platform::InstanceLock::TryTake(platform::Device::OfThisUser(Desktop).DataDir / "quorvane.lock");
    if (!lock) {
        std::cerr << "Another program has the data folder.\n";
        return EXIT_FAILURE;
    }
    int argumentsForQt = std::min(argc, 1);
    const QApplication qt(argumentsForQt, argv);
    test::FakeCameras cameras;
    constexpr int Width = 720;
    constexpr int Height = 960;
    cameras.Add({.Scene = test::HeadShot(Width, Height)});
    const Application app(Desktop);
    return QApplication::exec();
}
