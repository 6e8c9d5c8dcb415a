#include "screens/shell/AppSettings.h"

#include "core/face/QuorvaneConfig.h"
#include "core/render/FaceRenderer.h"
#include "platform/system/Preferences.h"

#include <algorithm>
#include <cmath>

namespace quorvane::AppSettings {

namespace Preferences = platform::Preferences;

float PupilDistMm() {
    const float stored = Preferences::GetFloat(KeyPupilDist, DefaultPupilDistMm);
    return std::isfinite(stored) ? std::clamp(stored, MinPupilDistMm, MaxPupilDistMm) : DefaultPupilDistMm;
}

void SetPupilDistMm(float millimetres) {
    if (!std::isfinite(millimetres))
        return;
    Preferences::SaveFloat(KeyPupilDist, std::clamp(millimetres, MinPupilDistMm, MaxPupilDistMm));
    Apply();
}

int MeasureTextSize() {
    return std::clamp(Preferences::GetInt(KeyTextSize, MinTextSize), MinTextSize, MaxTextSize);
}

void SetMeasureTextSize(int size) {
    Preferences::SaveInt(KeyTextSize, std::clamp(size, MinTextSize, MaxTextSize));
    Apply();
}

void Apply() {
    QuorvaneConfig::PupilDistMm = PupilDistMm();
    FaceRenderer::TEXT_SIZE_MEASURE = MeasureTextSize() + 2;
    FaceRenderer::NumberScale = MeasureTextSize() + 1;
}

} // namespace quorvane::AppSettings
