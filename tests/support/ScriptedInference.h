// An inference service that answers what a test tells it to.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "tests/support/SyntheticFace.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvane {

/// Starts out answering SyntheticFace::Front() and SyntheticFace::ProfileMask(). Change the script only while no
/// analysis runs; the counters may be read at any time.
class ScriptedInference : public IQuorvaneInference {
public:
    using Tensor = std::vector<float>;

    bool Ready = true;
    // The script, which a test may also write itself.
    std::function<std::optional<BlazeFaceOutput>(const Tensor&)> BlazeFace;
    std::function<std::optional<SpigaOutput>(const Tensor&)> Spiga;
    std::function<Tensor(const Tensor&)> U2Net = [](const Tensor&) { return SyntheticFace::ProfileMask(); };

    /// SpigaCalls counts a profile's landmark runs too.
    std::atomic<int> BlazeFaceCalls = 0, SpigaCalls = 0, ProfileSpigaCalls = 0, U2NetCalls = 0;

    ScriptedInference() { AnswerFace(SyntheticFace::Front()); }

    /// Every photo shows this face, its 1024 x 1024 picture stretched over the photo's centre square. On an unturned
    /// photo of that very size the landmarks come out exactly as given.
    void AnswerFace(SyntheticFace::Face face) { AnswerFaces({std::move(face)}); }

    /// One entry for each further detection, the last for all that follow; an empty entry is a photo without a face.
    void AnswerFaces(std::vector<std::optional<SyntheticFace::Face>> faces) {
        BlazeFace = [this, faces = std::move(faces), next = std::size_t{0}](const Tensor&) mutable {
            _detected = faces[std::min(next++, faces.size() - 1)];
            return _detected ? CentredFaceOutput() : NoFaceOutput();
        };
        Spiga = [this](const Tensor&) { return _detected ? std::optional(LandmarkOutput(*_detected)) : std::nullopt; };
    }

    void AnswerNoFace() { AnswerFaces({std::nullopt}); }

    void AnswerMask(Tensor mask) {
        U2Net = [mask = std::move(mask)](const Tensor&) { return mask; };
    }

    /// The face detector, with which every analysis begins, throws std::runtime_error.
    void Throw(const std::string& message) {
        BlazeFace = [message](const Tensor&) -> BlazeFaceOutput { throw std::runtime_error(message); };
    }

    static BlazeFaceOutput NoFaceOutput() { return {Tensor(Anchors * RowLength), Tensor(Anchors, -10)}; }

    /// Makes an anchor a candidate. `values` begin its row: box centre offset, box size, then the eyes' offsets.
    static void SetAnchor(BlazeFaceOutput& output, int anchor, float logit, const Tensor& values) {
        output.Scores[anchor] = logit;
        std::ranges::copy(values, output.Regressors.begin() + anchor * RowLength);
    }

    /// An upright face whose landmark window is the photo's centre square: on 1024 pixels the box spans 192..832.
    static BlazeFaceOutput CentredFaceOutput() {
        BlazeFaceOutput output = NoFaceOutput();
        SetAnchor(output, 0, 5, {60.06f, 59.94f, 80.1f, 80.1f, 44, 56, 76, 56});
        return output;
    }

    static SpigaOutput LandmarkOutput(const SyntheticFace::Face& face) {
        // Each window pixel averages four by four photo pixels, and stands for the middle of them: 1.5 photo pixels
        // beyond the centre of the first.
        SpigaOutput output{.HeadPose = face.HeadPose};
        for (const Vec2 point : face.Landmarks) {
            output.Landmarks.push_back((point.X - 1.5f) / SyntheticFace::Size);
            output.Landmarks.push_back((point.Y - 1.5f) / SyntheticFace::Size);
        }
        return output;
    }

    bool IsReady() const override { return Ready; }

    std::optional<BlazeFaceOutput> RunBlazeFace(Tensor tensor) override {
        ++BlazeFaceCalls;
        return BlazeFace(tensor);
    }

    std::optional<SpigaOutput> RunSpiga(Tensor imageTensor) override {
        ++SpigaCalls;
        return Spiga(imageTensor);
    }

    std::optional<SpigaOutput> RunSpigaOnProfile(Tensor imageTensor) override {
        ++ProfileSpigaCalls;
        return RunSpiga(std::move(imageTensor));
    }

    Tensor RunU2Net(Tensor imageTensor) override {
        ++U2NetCalls;
        return U2Net(imageTensor);
    }

private:
    static constexpr int Anchors = 896;
    static constexpr int RowLength = 16;

    std::optional<SyntheticFace::Face> _detected;
};

} // namespace quorvane
