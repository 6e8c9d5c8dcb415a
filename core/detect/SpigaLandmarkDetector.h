// Places the 98 WFLW landmarks on a detected face with the SPIGA network.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/image/FaceImage.h"
#include "core/image/ImageUtils.h"
#include "core/image/LandmarkLayout.h"
#include "core/image/Parallel.h"
#include "core/image/Vec2.h"

#include <optional>
#include <span>
#include <vector>

namespace quorvane {

class SpigaLandmarkDetector {
public:
    static constexpr int NumWflwLandmarks = LandmarkLayout::Count;
    /// The side of the window that the network sees, in lengths of the box's longer side.
    static constexpr float SpigaTargetDist = 1.6f;
    static constexpr int SpigaCropSize = 256;
    /// The most times the network runs on one face: once on the first window, then on windows placed from its answer.
    static constexpr int MaxPasses = 2;
    /// A window that would move its content by less than this many window pixels is not cut again.
    static constexpr float StillWindowPixels = 0.25f;
    /// The answer of the last pass is taken when it would move the window by less than this; otherwise, the network
    /// not having settled, the answer on the first window is.
    static constexpr float SettledWindowPixels = 1;
    /// Landmarks of a previous frame place the first window when it lies within this share of the box's size of the
    /// box's, and is as large within that share.
    static constexpr float SeedAgreement = 0.25f;
    /// Faces turned further than this, in degrees of yaw, keep the box's window.
    static constexpr float FrontalYawDeg = 20;

    /// The window that the landmarks of the frame before give, cut ahead of Detect: in a video, on other threads
    /// while the face's box is being found. Its centre is in the buffer's pixel-corner coordinates, the face's size in
    /// photo pixels and its turn in radians, as the window's own.
    struct Followed {
        Vec2 Centre;
        float FaceSize = 0;
        float Angle = 0;
        std::vector<float> Tensor;
    };

    struct Detection {
        /// 98 finite points in top-left pixels of the photo.
        std::vector<Vec2> Landmarks;
        /// Yaw, pitch and roll in degrees as the network answered them; may be empty.
        std::vector<float> HeadPose;
    };

    /// What the network's runs are for: those of a side profile go to IQuorvaneInference::RunSpigaOnProfile.
    enum class Views { Any, Profiles };

    /// Borrows `runner`, which may be null, and `parallel`, on which the windows are cut, or on this thread without.
    explicit SpigaLandmarkDetector(IQuorvaneInference* runner, Parallel* parallel = nullptr, Views views = Views::Any)
        : _runner(runner), _parallel(parallel), _views(views) {}

    bool IsReady() const { return _runner && _runner->IsReady(); }

    /// `bbox` is in buffer pixels, as BlazeFaceDetector reports it. Answers nothing unless the network yields all
    /// landmarks and all of them are finite. The window is averaged over each of its pixels' footprints in the photo;
    /// for a face seen from the front it is then placed again from the landmarks, turned upright, until it stays where
    /// it is.
    ///
    /// \param previous the landmarks of the same face in the frame before, in top-left pixels of this one, or none:
    ///                 where they agree with the box, the window is placed on them, turned upright, and the network
    ///                 runs once
    [[nodiscard]] std::optional<Detection> Detect(const FaceImage& photo, ImageUtils::Rect bbox,
                                                  std::span<const Vec2> previous = {}) const;
    /// The same with the window of `previous` cut from this photo already, or none.
    [[nodiscard]] std::optional<Detection> Detect(const FaceImage& photo, ImageUtils::Rect bbox,
                                                  std::optional<Followed> followed) const;

    /// The window that Detect takes for these landmarks of the frame before, when they agree with the box; none for
    /// fewer than all landmarks. Reads only the photo, so it may run beside the face detector, shared out on
    /// `parallel` or, without one, on this thread alone, to the same bits.
    [[nodiscard]] std::optional<Followed> CutFollowed(const FaceImage& photo, std::span<const Vec2> previous,
                                                      Parallel* parallel = nullptr) const;

    /// Whether a head pose is turned little enough to place the window from the landmarks.
    static bool IsFrontal(std::span<const float> headPose);

private:
    /// The network on the window that shows buffer point `centre` (pixel-corner coordinates) in its middle, `scale`
    /// window pixels a photo pixel, turned by `angle` radians as TurnedWindowTensor turns it, from `fine` x `fine`
    /// points a window pixel.
    [[nodiscard]] std::optional<Detection> RunOn(const FaceImage& photo, float scale, Vec2 centre, float angle,
                                                 int fine) const;
    /// The network on a window already cut, with the place and turn that it was cut with.
    [[nodiscard]] std::optional<Detection> RunOnWindow(std::vector<float> window, int photoHeight, float scale,
                                                       Vec2 centre, float angle) const;

    IQuorvaneInference* _runner;
    Parallel* _parallel;
    Views _views;
};

} // namespace quorvane
