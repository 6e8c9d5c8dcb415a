// The entry point of the analysis: from a photo to landmarks, a crop and a millimetre scale.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/detect/SpigaLandmarkDetector.h"
#include "core/face/FacePose.h"
#include "core/image/FaceImage.h"
#include "core/image/Parallel.h"
#include "core/pipeline/FacePipelineResult.h"

#include <functional>
#include <optional>
#include <span>
#include <vector>

/// The state is process-wide and unguarded: any thread may call, but only one call may be in progress at a time.
namespace quorvane::FacePipeline {

/// Creates the detectors on `inference`, which is borrowed until the next call. Null leaves the pipeline not ready.
/// `parallel`, borrowed as long, lends the threads that cut the landmark network's windows; without it, the calling
/// thread cuts them alone, to the same result.
void Initialize(IQuorvaneInference* inference, Parallel* parallel = nullptr);

bool IsReady();

/// Whether the eye keypoints of the face that Run detected last were plausible.
bool LastDetectionEyesOk();

/// Analyses the most probable face and never changes the photo's pixels. A photo with transparent parts is analysed
/// as ImageUtils::OnWhite lays it on white, and so is cut into the crop. Answers nothing when the pipeline is not
/// ready or finds no face. Throws CropError when a face cannot be aligned, and lets the service's exceptions through.
///
/// \param rotationAngle  the clockwise quarter turn, in degrees, that shows the photo upright; only the face detector
///                       uses it
/// \param flipHorizontal analyse a mirrored copy
/// \param tiltThreshold  level a frontal photo that is tilted by more degrees than this; negative: never
/// \param crop           cut the aligned crop of a frontal face; a side profile is always cut
/// \param previous       a video frame's predecessor's landmarks, in this frame's top-left pixels, or none: where
///                       the face is still found there, the landmark network runs on it once
[[nodiscard]] std::optional<FacePipelineResult> Run(const FaceImage& photo, int rotationAngle, bool flipHorizontal,
                                                    FacePose forcePose, float tiltThreshold, bool crop,
                                                    std::span<const Vec2> previous = {});

/// The landmark network's window of a video's frame that the landmarks of the frame before place, or none.
using Followed = std::optional<SpigaLandmarkDetector::Followed>;

/// Cuts the window that `previous`, the landmarks of the frame before in this frame's top-left pixels, place in
/// `frame`; none where the pipeline is not ready, the frame is not valid or the landmarks are too few. Runs no
/// network, so that it may run on any thread beside DetectFrontal, shared out on `parallel` or, without one, on that
/// thread alone, to the same bits.
[[nodiscard]] Followed CutFollowed(const FaceImage& frame, std::span<const Vec2> previous, Parallel* parallel);

/// The two halves of a video frame's Run(frame, 0, false, FacePose::Frontal, tiltThreshold, false, previous), which
/// give the same bits whatever the threshold: FinishFrontal(frame, *DetectFrontal(frame, followed), parallel), where
/// `followed` answers CutFollowed(frame, previous, ...). The first runs the networks, on this thread; the second none,
/// so that a frame can be finished on another thread while this one goes on to the next frame's networks.
///
/// `followed`, where given, is called at most once, on this thread after the face detector has found a face, so that
/// the window may be cut elsewhere meanwhile. `detectorInput`, where not empty, is DetectorInput(frame), made
/// elsewhere beforehand. Answers nothing where Run would.
[[nodiscard]] std::optional<SpigaLandmarkDetector::Detection>
DetectFrontal(const FaceImage& frame, const std::function<Followed()>& followed, std::vector<float> detectorInput = {});
/// The face detector's input for a video frame, for DetectFrontal. Runs no network, so that it may be made on any
/// thread beside the networks.
[[nodiscard]] std::vector<float> DetectorInput(const FaceImage& frame);
/// Reads the frame's own pixels for the pupils, the corners, the lids and the brows, shared out on `parallel` or,
/// without one, on this thread alone, to the same bits. May run on any thread, beside DetectFrontal.
[[nodiscard]] FacePipelineResult FinishFrontal(const FaceImage& frame, SpigaLandmarkDetector::Detection face,
                                               Parallel* parallel);

/// The rotation angle for a landscape photo: 90 unless it shows an upright face or the pipeline is not ready, else 0.
/// The photo is seen laid on white, as Run sees it.
int SuggestRotation(const FaceImage& image);

} // namespace quorvane::FacePipeline
