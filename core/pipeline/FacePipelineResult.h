// What the analysis of one image yields.
#pragma once

#include "core/face/FacePose.h"
#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"
#include "core/lateral/LateralAnalyzer.h"

#include <optional>
#include <vector>

namespace quorvane {

struct FacePipelineResult {
    /// The 1024 x 1024 aligned crop, or the profile crop with its chart. A frontal analysis without cropping holds the
    /// analysed image itself, sharing its pixels.
    FaceImage AlignedCrop;
    /// The 98 landmarks in top-left pixels of AlignedCrop.
    std::vector<Vec2> Wflw98;
    /// Yaw, pitch and roll in degrees; empty when the network gave none.
    std::vector<float> HeadPose;
    /// Never FacePose::Detect.
    FacePose Pose = FacePose::Frontal;
    bool IsLateral = false;
    /// The lateral branch mirrored the image to make the face look left.
    bool Flipped = false;
    /// Millimetres per pixel of AlignedCrop; NaN when the pupils of a frontal face coincide.
    float Pix2mm = 0;
    /// In pixels of AlignedCrop; 0 for a side profile.
    float PupillaryDistance = 0;
    /// Present when the photo was levelled.
    std::optional<float> FaceRotationRad;
    /// Present when a sagittal profile was found.
    std::optional<LateralAnalyzer::Result> LateralAnalysis;
};

} // namespace quorvane
