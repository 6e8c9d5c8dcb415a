// Detects a face and routes it to the frontal or the lateral branch.
#include "core/pipeline/FacePipeline.h"

#include "core/detect/BlazeFaceDetector.h"
#include "core/detect/BrowEvidence.h"
#include "core/detect/CornerEvidence.h"
#include "core/detect/LidEvidence.h"
#include "core/detect/PupilEvidence.h"
#include "core/detect/SpigaLandmarkDetector.h"
#include "core/face/PupilScale.h"
#include "core/image/ImageUtils.h"
#include "core/image/MathHelpers.h"
#include "core/lateral/LateralChartRenderer.h"
#include "core/lateral/LateralCropper.h"
#include "core/pipeline/ForewarnedNetworks.h"
#include "core/pipeline/PoseClassifier.h"
#include "core/pipeline/StyleGanCropper.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace quorvane::FacePipeline {
namespace {

using Face = SpigaLandmarkDetector::Detection;

/// Widening the photo leaves the profile crop room in front of the nose, and room for the chart behind the head.
constexpr float LateralWidthMultiplier = 1.5f;

struct State {
    IQuorvaneInference* Inference = nullptr;
    Parallel* Threads = nullptr;
    BlazeFaceDetector BlazeFace{Inference};
    SpigaLandmarkDetector Spiga{Inference, Threads};
    SpigaLandmarkDetector ProfileSpiga{Inference, Threads, SpigaLandmarkDetector::Views::Profiles};
    bool LastDetectionEyesOk = false;
};

ForewarnedNetworks networks;
State state;

FaceImage Mirrored(const FaceImage& image) {
    FaceImage copy = image.Clone();
    ImageUtils::FlipHorizontal(copy);
    return copy;
}

/// `previous`, where given, holds the landmarks of the frame before in this one's pixels.
std::optional<Face> DetectBboxAndLandmarks(const SpigaLandmarkDetector& spiga, const FaceImage& image,
                                           int rotationAngle, std::span<const Vec2> previous = {}) {
    // The window that the frame before gives is cut on a lent thread while the face detector runs on this one, whose
    // networks must stay where they were called, so that a video frame's one landmark run follows the box at once.
    // Where no thread can be had, it is cut here after the box.
    std::optional<BlazeFaceDetector::Detection> detection;
    Followed window;
    const auto step = [&](int part) {
        if (part == 0)
            detection = state.BlazeFace.TryDetectBbox(image, rotationAngle);
        else
            window = spiga.CutFollowed(image, previous);
    };
    RunParts(state.Threads, previous.empty() ? 1 : 2, step);
    state.LastDetectionEyesOk = state.BlazeFace.LastDetectionEyesOk();
    return detection ? spiga.Detect(image, detection->Bbox, std::move(window)) : std::nullopt;
}

/// The network's landmarks with the pupils set as the photo shows them. They come before every other point, as the
/// rest is levelled on them, and they alone place the aligned crop.
std::vector<Vec2> PupilsFromPhoto(const FaceImage& working, std::vector<Vec2> network, Parallel* threads) {
    if (network.size() < static_cast<std::size_t>(LandmarkLayout::Count))
        return network;
    return PupilEvidence::Refine(working, std::move(network), threads);
}

/// The corners, the upper lids' middles and the brows set as the photo shows them, about pupils already read, in
/// three parts that may run side by side. Each step reads only its own pairs and the pupils, which none of them moves,
/// so each is read on the landmarks as they came and their moves are joined: the same points as one step after
/// another gives.
class FeatureReading {
public:
    static constexpr int Parts = 3;

    /// `landmarks`, all of them, must outlive the reading.
    FeatureReading(const FaceImage& working, const std::vector<Vec2>& landmarks, Parallel* threads)
        : _working(working), _landmarks(landmarks), _threads(threads) {}

    void Read(int part) {
        if (part == 0)
            _corners = CornerEvidence::Refine(_working, _landmarks, _threads);
        else if (part == 1)
            _lids = LidEvidence::Refine(_working, _landmarks, _threads);
        else
            _brows = BrowEvidence::Refine(_working, _landmarks, _threads);
    }

    /// Once every part is read.
    std::vector<Vec2> Joined() && {
        const auto take = [&](std::span<const TwinComparison::Pair> pairs, const std::vector<Vec2>& read) {
            for (const TwinComparison::Pair pair : pairs) {
                _corners[pair.Right] = read[pair.Right];
                _corners[pair.Left] = read[pair.Left];
            }
        };
        take(LidEvidence::Pairs, _lids);
        take(BrowEvidence::Pairs, _brows);
        return std::move(_corners);
    }

private:
    const FaceImage& _working;
    const std::vector<Vec2>& _landmarks;
    Parallel* _threads;
    std::vector<Vec2> _corners, _lids, _brows;
};

bool HasEveryLandmark(std::span<const Vec2> landmarks) {
    return landmarks.size() >= static_cast<std::size_t>(LandmarkLayout::Count);
}

/// The landmarks with the corners, the lids and the brows read, both parts side by side where a thread is lent.
std::vector<Vec2> FeaturesFromPhoto(const FaceImage& working, std::vector<Vec2> landmarks, Parallel* threads) {
    if (!HasEveryLandmark(landmarks))
        return landmarks;
    // In two parts, the lids and then the brows on one thread beside the corners: each thread more that is woken
    // delays the caller's own part, the corners.
    FeatureReading reading(working, landmarks, threads);
    RunParts(threads, 2, [&](int part) {
        if (part == 0)
            return reading.Read(0);
        reading.Read(1);
        reading.Read(2);
    });
    return std::move(reading).Joined();
}

FacePipelineResult RunFrontal(const FaceImage& working, Face face, FacePose resolvedPose, float tiltThreshold,
                              bool crop, Parallel* threads = state.Threads) {
    // A photo and a video frame alike: the same face measures the same in both. The crop is placed by the pupils,
    // which the rest of the reading leaves where they are, so it is cut beside that reading: the reading's parts go
    // first in the crop's sharing-out, on the threads that wake first, while the crop's bands go to this thread, which
    // starts last as it wakes the others, and to the rest.
    const float yaw = face.HeadPose.empty() ? 0 : face.HeadPose[0];
    face.Landmarks = PupilsFromPhoto(working, std::move(face.Landmarks), threads);
    const std::vector<Vec2> placed = face.Landmarks;
    std::optional<StyleGanCropper::Result> ahead;
    if (crop && threads && HasEveryLandmark(face.Landmarks)) {
        FeatureReading reading(working, placed, threads);
        BesideFirstRun cropThreads(*threads, FeatureReading::Parts, [&](int part) { reading.Read(part); });
        ahead = StyleGanCropper::Crop(working, placed, yaw, tiltThreshold, {}, {}, &cropThreads);
        cropThreads.Finish();
        face.Landmarks = std::move(reading).Joined();
    } else {
        face.Landmarks = FeaturesFromPhoto(working, std::move(face.Landmarks), threads);
        if (crop)
            ahead = StyleGanCropper::Crop(working, placed, yaw, tiltThreshold, {}, {}, threads);
    }
    StyleGanCropper::Result aligned =
        crop ? StyleGanCropper::WithLandmarks(std::move(*ahead), working, face.Landmarks, yaw, tiltThreshold, threads)
             : StyleGanCropper::Result{working, std::move(face.Landmarks)};
    const float pupillaryDistance = ComputePupillaryDistance(aligned.Landmarks);
    return {.AlignedCrop = std::move(aligned.Image),
            .Wflw98 = std::move(aligned.Landmarks),
            .HeadPose = std::move(face.HeadPose),
            .Pose = resolvedPose,
            .Pix2mm = Pix2mmFromPupillaryDistance(pupillaryDistance),
            .PupillaryDistance = pupillaryDistance,
            .FaceRotationRad = aligned.RotationRad};
}

/// Centres the photo on a wider black canvas and moves the landmarks with it.
std::pair<ImageUtils::PaddedImage, std::vector<Vec2>>
PadCanvasWidth(const FaceImage& photo, std::vector<Vec2> landmarks, float widthMultiplier) {
    const int width = MathHelpers::RoundToInt(static_cast<float>(photo.Width()) * widthMultiplier);
    const int added = std::max(width - photo.Width(), 0);
    const int leftBar = added / 2;
    for (Vec2& landmark : landmarks)
        landmark.X += static_cast<float>(leftBar);
    return {ImageUtils::PaddedImage{photo, leftBar, added - leftBar, QuorvaneConstants::FillColorBlack},
            std::move(landmarks)};
}

std::optional<FacePipelineResult> RunLateral(FaceImage working, Face face, bool facingLeft, FacePose resolvedPose) {
    if (!facingLeft) {
        working = Mirrored(working);
        auto mirroredFace = DetectBboxAndLandmarks(state.ProfileSpiga, working, 0);
        if (!mirroredFace)
            return std::nullopt;
        face = std::move(*mirroredFace);
    }

    const auto [padded, paddedLandmarks] = PadCanvasWidth(working, std::move(face.Landmarks), LateralWidthMultiplier);
    LateralCropper::Result crop = LateralCropper::Crop(padded, paddedLandmarks);
    auto analysis = LateralAnalyzer::Analyze(*state.Inference, crop.Image, crop.Landmarks);
    if (analysis)
        LateralChartRenderer::Overlay(crop.Image, *analysis);
    return FacePipelineResult{.AlignedCrop = std::move(crop.Image),
                              .Wflw98 = std::move(crop.Landmarks),
                              .HeadPose = std::move(face.HeadPose),
                              .Pose = resolvedPose,
                              .IsLateral = true,
                              .Flipped = !facingLeft,
                              .Pix2mm = QuorvaneConstants::LateralPix2mm,
                              .LateralAnalysis = std::move(analysis)};
}

} // namespace

void Initialize(IQuorvaneInference* inference, Parallel* parallel) {
    networks = ForewarnedNetworks(inference, parallel);
    state = State{inference ? &networks : nullptr, parallel};
}

bool IsReady() {
    return state.BlazeFace.IsReady() && state.Spiga.IsReady();
}

bool LastDetectionEyesOk() {
    return state.LastDetectionEyesOk;
}

std::optional<FacePipelineResult> Run(const FaceImage& photo, int rotationAngle, bool flipHorizontal,
                                      FacePose forcePose, float tiltThreshold, bool crop,
                                      std::span<const Vec2> previous) {
    state.LastDetectionEyesOk = false;
    if (!IsReady() || !photo.IsValid())
        return std::nullopt;

    // A photo's window cuts and feature reading are shared out on the lent threads as soon as its networks answer.
    networks.Forewarns = true;
    // What lies under a transparent pixel may be anything; the networks see the cut-out as the screen shows its
    // crop, on the white that fills the crop beyond the photo.
    const FaceImage laid = ImageUtils::OnWhite(photo);
    FaceImage working = flipHorizontal ? Mirrored(laid) : laid;
    // A profile that the user asked for is known to be one before the landmarks show it.
    const SpigaLandmarkDetector& spiga = forcePose == FacePose::Lateral ? state.ProfileSpiga : state.Spiga;
    auto face = DetectBboxAndLandmarks(spiga, working, rotationAngle, previous);
    if (!face)
        return std::nullopt;
    if (forcePose == FacePose::Frontal || forcePose == FacePose::Quarter)
        return RunFrontal(working, std::move(*face), forcePose, tiltThreshold, crop);

    const auto classify = forcePose == FacePose::Detect ? PoseClassifier::IsLateral : PoseClassifier::ForceLateral;
    const auto [isLateral, facingLeft] = classify(face->HeadPose, face->Landmarks, working.Width());
    if (isLateral)
        return RunLateral(std::move(working), std::move(*face), facingLeft, FacePose::Lateral);
    return RunFrontal(working, std::move(*face), FacePose::Frontal, tiltThreshold, crop);
}

Followed CutFollowed(const FaceImage& frame, std::span<const Vec2> previous, Parallel* parallel) {
    if (!IsReady() || !frame.IsValid())
        return std::nullopt;
    return state.Spiga.CutFollowed(frame, previous, parallel);
}

std::optional<SpigaLandmarkDetector::Detection>
DetectFrontal(const FaceImage& frame, const std::function<Followed()>& followed, std::vector<float> detectorInput) {
    state.LastDetectionEyesOk = false;
    // A frame's work after its networks goes to threads that are awake, or to this one: told of it, they would wait.
    networks.Forewarns = false;
    if (!IsReady() || !frame.IsValid())
        return std::nullopt;
    if (detectorInput.empty())
        detectorInput = DetectorInput(frame);
    const std::optional<BlazeFaceDetector::Detection> detection =
        state.BlazeFace.TryDetectBbox(frame, 0, std::move(detectorInput));
    state.LastDetectionEyesOk = state.BlazeFace.LastDetectionEyesOk();
    if (!detection)
        return std::nullopt;
    Followed window = followed ? followed() : std::nullopt;
    return state.Spiga.Detect(frame, detection->Bbox, std::move(window));
}

std::vector<float> DetectorInput(const FaceImage& frame) {
    return BlazeFaceDetector::InputOf(frame, 0);
}

FacePipelineResult FinishFrontal(const FaceImage& frame, SpigaLandmarkDetector::Detection face, Parallel* parallel) {
    return RunFrontal(frame, std::move(face), FacePose::Frontal, QuorvaneConstants::DefaultTiltThreshold, false,
                      parallel);
}

int SuggestRotation(const FaceImage& image) {
    if (!IsReady())
        return 0;
    static_cast<void>(state.BlazeFace.TryDetectBbox(ImageUtils::OnWhite(image), 0));
    return state.BlazeFace.LastDetectionEyesOk() ? 0 : 90;
}

} // namespace quorvane::FacePipeline
