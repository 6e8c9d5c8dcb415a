// The user's two stored settings.
#pragma once

/// Values are clamped when they are read and when they are written. Writing saves and applies at once, and tells the
/// user in an alert when the value could not be saved.
namespace quorvane::AppSettings {

inline constexpr const char* KeyPupilDist = "quorvane.pupilDistMm";
inline constexpr const char* KeyTextSize = "quorvane.measureTextSize";

inline constexpr float DefaultPupilDistMm = 63;
inline constexpr float MinPupilDistMm = 40;
inline constexpr float MaxPupilDistMm = 85;
inline constexpr int MinTextSize = 1;
inline constexpr int MaxTextSize = 5;

/// The assumed real distance between the pupils. A stored value that is not finite counts as absent.
float PupilDistMm();
/// A value that is not finite is ignored.
void SetPupilDistMm(float millimetres);

/// The size step of the texts drawn into images.
int MeasureTextSize();
void SetMeasureTextSize(int size);

/// Hands both to the analysis library.
void Apply();
/// Applies them as the app starts, where no failed save has been told yet.
void Start();

} // namespace quorvane::AppSettings
