/*
 * Draws the portrait, scaled about its face, onto a grey picture and roughens it with noise. The
 * photo and the video are both made of such shots, and the noise is the same for each call, so
 * equal arguments give equal pictures.
 */
#include "harness/Portraits.h"

#include "harness/SampleData.h"
#include "harness/TestVideo.h"
#include "platform/files/Files.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/QtImage.h"

#include <QPainter>

#include <cmath>
#include <random>

namespace quorvane::test {

namespace {

/// An enlarged picture is far smoother than a camera's, and would make decoding and encoding look too cheap.
void AddSensorNoise(QImage& image) {
    // The fixed seed makes every shot repeatable.
    std::minstd_rand random(1);
    // Adds -6 to 6 to each byte. Bytes of 255 stay, which keeps the unused fourth byte of
    // Format_RGB32 at the value it must have.
    for (uchar& channel : std::span(image.bits(), image.sizeInBytes()))
        channel = channel == 255 ? channel : std::clamp(channel + static_cast<int>(random() % 13) - 6, 0, 255);
}

} // namespace

platform::Texture HeadShot(int width, int height, double sway) {
    static const QImage portrait(QString::fromStdString(PortraitPath()));
    constexpr QPointF FaceCentre(225, 135);
    constexpr double ShownHeight = 270;

    QImage shot(width, height, QImage::Format_RGB32);
    shot.fill(Qt::gray);
    QPainter painter(&shot);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter applies these in reverse: the face's centre moves to the origin, is scaled, then
    // lands in the middle. At a height of 540 the scale is 2, and a sway of 3 shifts by 16.2
    // pixels.
    painter.translate(width / 2.0 + sway * height / 100, height / 2.0);
    painter.scale(height / ShownHeight, height / ShownHeight);
    painter.drawImage(-FaceCentre, portrait);
    painter.end();
    AddSensorNoise(shot);
    return platform::FromQImage(std::move(shot));
}

std::filesystem::path WriteHeadShotJpeg(const std::filesystem::path& path, int width, int height) {
    platform::Files::Write(path, platform::ImageCodec::EncodeJpeg(HeadShot(width, height), 92));
    return path;
}

std::filesystem::path WriteSwayingVideo(const std::filesystem::path& path, int width, int height, int frames) {
    // Swings by 3 hundredths of the height to either side, once in about 63 frames.
    return WriteVideo(path, frames, [=](int index) { return HeadShot(width, height, 3 * std::sin(index / 10.0)); },
                      {.KeyFrameInterval = 30, .BFrames = 2});
}

} // namespace quorvane::test
