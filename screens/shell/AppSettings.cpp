/*
 * Reads, saves and applies the pupil distance and the measure text size. Each setter clamps its
 * value, saves it through Preferences, reports a failed save and then calls Apply, which reads
 * both settings back and writes them into QuorvaneConfig and FaceRenderer. A failed save needs a
 * running AppController, since the alert goes through Instance().
 */
#include "screens/shell/AppSettings.h"

#include "core/face/QuorvaneConfig.h"
#include "core/render/FaceRenderer.h"
#include "platform/system/Preferences.h"
#include "screens/shell/AppController.h"
#include "screens/shell/UserFileError.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane::AppSettings {

namespace Preferences = platform::Preferences;

namespace {

/// A run of failed saves is told once, at its first: a setting is changed a step at a time.
bool toldOfUnsaved = false;

void TellIfUnsaved(const std::exception_ptr& error) {
    // Stores the outcome of this save and fetches that of the last: of fail, fail, success, fail,
    // the first and the fourth raise an alert.
    if (const bool told = std::exchange(toldOfUnsaved, error != nullptr); told || !error)
        return;
    const std::filesystem::path file = Preferences::File();
    AppController::Instance().Tell(
        "Setting Not Saved",
        UserFileError::Message("The new setting applies until Quorvane is closed, but it could not be saved in "
                               "this file, so the next start will not have it:",
                               file, UserFileError::WhyNotWritten(error, file.parent_path())));
}

} // namespace

float PupilDistMm() {
    const float stored = Preferences::GetFloat(KeyPupilDist, DefaultPupilDistMm);
    // NaN would pass through std::clamp unchanged, so it is caught first.
    return std::isfinite(stored) ? std::clamp(stored, MinPupilDistMm, MaxPupilDistMm) : DefaultPupilDistMm;
}

void SetPupilDistMm(float millimetres) {
    if (!std::isfinite(millimetres))
        return;
    TellIfUnsaved(Preferences::SaveFloat(KeyPupilDist, std::clamp(millimetres, MinPupilDistMm, MaxPupilDistMm)));
    Apply();
}

int MeasureTextSize() {
    return std::clamp(Preferences::GetInt(KeyTextSize, MinTextSize), MinTextSize, MaxTextSize);
}

void SetMeasureTextSize(int size) {
    TellIfUnsaved(Preferences::SaveInt(KeyTextSize, std::clamp(size, MinTextSize, MaxTextSize)));
    Apply();
}

void Start() {
    toldOfUnsaved = false;
    Apply();
}

void Apply() {
    QuorvaneConfig::PupilDistMm = PupilDistMm();
    // Size 1 gives 3 here and 2 below; size 5 gives 7 and 6.
    FaceRenderer::TEXT_SIZE_MEASURE = MeasureTextSize() + 2;
    FaceRenderer::NumberScale = MeasureTextSize() + 1;
}

} // namespace quorvane::AppSettings
