// The settings of the analysis. They are unguarded: write them only while no analysis runs.
#pragma once

#include "core/face/QuorvaneConstants.h"

namespace quorvane::QuorvaneConfig {

/// Lets FacePose::Detect choose the lateral branch.
inline bool AutoLateral = true;

/// The real distance between the pupils, from which every frontal millimetre value follows.
inline float PupilDistMm = QuorvaneConstants::StdPupilDistMm;

} // namespace quorvane::QuorvaneConfig
