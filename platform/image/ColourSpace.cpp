#include "platform/image/ColourSpace.h"

#include <QColorTransform>

#include <array>
#include <cmath>

namespace quorvane::platform::ColourSpace {

namespace {

/// How far sRGB's nominal gamma of 2.2 may be off and still be taken for sRGB, as image libraries allow.
constexpr float GammaTolerance = 0.05f;
constexpr float NominalGamma = 2.2f;
/// Levels by which the primaries of a profile may move a pure colour and still count as sRGB's: profiles round them.
constexpr int PrimaryTolerance = 2;

bool HasSrgbCurve(const QColorSpace& space) {
    switch (space.transferFunction()) {
    case QColorSpace::TransferFunction::SRgb:
        return true;
    case QColorSpace::TransferFunction::Gamma:
        return std::abs(space.gamma() - NominalGamma) <= NominalGamma * GammaTolerance;
    default:
        return false;
    }
}

bool HasSrgbPrimaries(const QColorSpace& space) {
    if (space.primaries() == QColorSpace::Primaries::SRgb)
        return true;
    if (space.primaries() != QColorSpace::Primaries::Custom)
        return false;
    // A profile's primaries are rounded, so they are compared by what they do to pure colours, on sRGB's curve.
    const QColorTransform toSrgb =
        space.withTransferFunction(QColorSpace::TransferFunction::SRgb).transformationToColorSpace(QColorSpace::SRgb);
    constexpr std::array<QRgb, 4> pure{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    for (const QRgb colour : pure) {
        const QRgb mapped = toSrgb.map(colour);
        if (std::abs(qRed(mapped) - qRed(colour)) > PrimaryTolerance ||
            std::abs(qGreen(mapped) - qGreen(colour)) > PrimaryTolerance ||
            std::abs(qBlue(mapped) - qBlue(colour)) > PrimaryTolerance)
            return false;
    }
    return true;
}

} // namespace

void IntoSrgb(QImage& image) {
    const QColorSpace space = image.colorSpace();
    if (!space.isValid() || (HasSrgbCurve(space) && HasSrgbPrimaries(space)))
        return;
    image.convertToColorSpace(QColorSpace::SRgb);
}

QColorSpace OfIccProfile(QByteArrayView profile) {
    return profile.empty() ? QColorSpace() : QColorSpace::fromIccProfile(profile.toByteArray());
}

} // namespace quorvane::platform::ColourSpace
