// Made-up faces whose measures can be worked out by hand. Everything is in top-left pixels of a 1024 x 1024 picture.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/LandmarkLayout.h"
#include "core/image/Vec2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvane::SyntheticFace {

inline constexpr int Size = 1024;

struct Face {
    std::vector<Vec2> Landmarks;
    /// Yaw, pitch and roll in degrees.
    std::vector<float> HeadPose;
};

/// A face that is symmetric about x = 510, with its pupils where the aligned crop puts them. Each eye covers 3,000
/// square pixels, the mouth's opening 3,600.
inline Face Front() {
    // clang-format off
    return {{
        // 0-32: the jaw line
        {240, 470}, {241, 508}, {244, 546}, {248, 584}, {254, 622}, {262, 659}, {273, 695}, {287, 730}, {304, 763},
        {324, 794}, {346, 823}, {369, 850}, {393, 875}, {419, 897}, {447, 914}, {478, 926}, {510, 930},
        {542, 926}, {573, 914}, {601, 897}, {627, 875}, {651, 850}, {674, 823}, {696, 794}, {716, 763},
        {733, 730}, {747, 695}, {758, 659}, {766, 622}, {772, 584}, {776, 546}, {779, 508}, {780, 470},
        // 33-50: the brows
        {290, 420}, {330, 390}, {375, 385}, {420, 390}, {460, 402}, {458, 422}, {418, 413}, {375, 408}, {332, 411},
        {560, 402}, {600, 390}, {645, 385}, {690, 390}, {730, 420}, {688, 411}, {645, 408}, {602, 413}, {562, 422},
        // 51-59: the nose
        {510, 475}, {510, 525}, {510, 575}, {510, 625}, {450, 660}, {480, 668}, {510, 675}, {540, 668}, {570, 660},
        // 60-75: the eyes
        {330, 480}, {355, 460}, {380, 460}, {405, 460}, {430, 480}, {405, 500}, {380, 500}, {355, 500},
        {590, 480}, {615, 460}, {640, 460}, {665, 460}, {690, 480}, {665, 500}, {640, 500}, {615, 500},
        // 76-95: the outer and the inner lips
        {410, 760}, {445, 735}, {490, 722}, {510, 726}, {530, 722}, {575, 735},
        {610, 760}, {585, 788}, {550, 804}, {510, 808}, {470, 804}, {435, 788},
        {430, 760}, {470, 745}, {510, 745}, {550, 745}, {590, 760}, {550, 775}, {510, 775}, {470, 775},
        // 96, 97: the pupils
        {380, 480}, {640, 480}},
        {2, -3, 1}};
    // clang-format on
}

/// Front(), with the inner lips parted by `pixels` instead of 30, which opens 120 square pixels for each.
inline Face FrontWithMouthOpen(float pixels) {
    using namespace LandmarkLayout;
    Face face = Front();
    for (int lowerLip = LeftInnerMouthCorner + 1; lowerLip <= InnerLips.Last; ++lowerLip)
        face.Landmarks[lowerLip].Y = face.Landmarks[UpperInnerLipMiddle].Y + pixels;
    return face;
}

/// Where the six lateral landmarks of Profile() truly lie, in their usual order.
inline constexpr std::array<Vec2, 6> ProfileTruth{
    {{280, 300}, {310, 380}, {205, 540}, {290, 600}, {310, 780}, {280, 860}}};

/// A face that looks left, placed so that the profile crop of a 1024 x 1024 photo is the photo itself.
inline Face Profile() {
    Face face = Front();
    for (Vec2& point : face.Landmarks)
        point = {300 + std::floor((point.X - 240) / 4), point.Y - 60};
    using namespace LandmarkLayout;
    const auto [glabella, nasion, tip, subnasal, fold, pogonion] = ProfileTruth;
    face.Landmarks[RightMidBrow].Y = glabella.Y;
    face.Landmarks[NoseRoot] = nasion;
    face.Landmarks[NoseTip] = tip;
    face.Landmarks[NoseBase].Y = subnasal.Y - 10;
    face.Landmarks[UpperLipMiddle].Y = subnasal.Y + 50;
    face.Landmarks[RightLowerCheek].Y = fold.Y - 50;
    face.Landmarks[RightChin].Y = pogonion.Y - 30;
    face.Landmarks[ChinBottom].Y = pogonion.Y + 40;
    face.HeadPose = {-70, 4, -2};
    return face;
}

/// The face as a mirror shows it. Only the jaw line is numbered anew, which is enough to classify the pose.
inline Face Mirrored(Face face) {
    for (Vec2& point : face.Landmarks)
        point.X = Size - 1 - point.X;
    std::reverse(face.Landmarks.begin(), face.Landmarks.begin() + LandmarkLayout::Outline.Size());
    face.HeadPose[0] = -face.HeadPose[0];
    return face;
}

/// The column at which the head of Profile() begins in row `y`.
inline float ProfileEdgeX(float y) {
    const auto [glabella, nasion, tip, subnasal, fold, pogonion] = ProfileTruth;
    const std::array<Vec2, 14> outline{{{460, 0},
                                        {310, 180},
                                        glabella,
                                        nasion,
                                        tip,
                                        subnasal,
                                        {265, 660},
                                        {285, 690},
                                        {270, 720},
                                        fold,
                                        pogonion,
                                        {340, 920},
                                        {470, 970},
                                        {490, Size}}};
    const auto below = std::ranges::lower_bound(outline.begin() + 1, outline.end() - 1, y, {}, &Vec2::Y);
    const Vec2 above = below[-1];
    return Vec2::Lerp(above, *below, (y - above.Y) / (below->Y - above.Y)).X;
}

/// The segmentation network's answer for Profile(): a soft edge that crosses the threshold on ProfileEdgeX.
inline std::vector<float> ProfileMask() {
    constexpr int side = 320;
    constexpr float threshold = 32 / 255.0f, softness = 64;
    const auto pictureFromMask = [](int i) { return (i + 0.5f) * Size / side - 0.5f; };
    std::vector<float> mask;
    for (int y = 0; y < side; ++y) {
        const float edge = ProfileEdgeX(pictureFromMask(y));
        for (int x = 0; x < side; ++x)
            mask.push_back(std::clamp(threshold + (pictureFromMask(x) - edge) / softness, 0.0f, 1.0f));
    }
    return mask;
}

/// An opaque picture in which neighbouring pixels differ, so that any shift, flip or turn shows.
inline FaceImage Photo(int width = Size, int height = Size) {
    FaceImage photo = FaceImage::Uninitialized(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            photo.RowFromTop(y)[x] = Rgba32(x * 255 / width, y * 255 / height, (x * 37 + y * 101) % 251, 255);
    return photo;
}

} // namespace quorvane::SyntheticFace
