#include "screens/detail/Annotation.h"

#include "core/render/FaceRenderer.h"
#include "host/image/FaceImageBridge.h"

namespace quorvane {

namespace {

FaceMeasureContext MakeContext(FaceImage crop, const FrameRecord& frame) {
    if (const auto& analysis = frame.Analysis; analysis && analysis->Pix2mm > 0) {
        return {std::move(crop),
                frame.Wflw98,
                analysis->Pix2mm,
                analysis->IsLateral,
                analysis->LateralLandmarks,
                analysis->HeadPose,
                FacePose::Frontal,
                false};
    }
    return {std::move(crop), frame.Wflw98};
}

} // namespace

std::optional<FaceMeasureContext> BuildAnnotatedContext(const platform::Texture& alignedCrop, const FrameRecord& frame,
                                                        MeasureSelection& selection) {
    if (!alignedCrop || frame.Wflw98.empty())
        return std::nullopt;

    FaceMeasureContext context = MakeContext(FaceImageBridge::ViewOf(alignedCrop), frame);
    context.DrawOnCopy();
    const bool lateral = frame.Analysis && frame.Analysis->IsLateral;
    selection.ApplyAllItemStates(lateral);
    // A measure of the other pose has nothing to draw or report here, though it would still head a section.
    for (const auto& measure : selection.Measures()) {
        if (measure->Enabled && (lateral ? measure->IsLateral : measure->IsFrontal))
            measure->Calc(context, true);
    }
    FaceRenderer::DrawLandmarksOnto(context.ToImage(), frame.Wflw98);
    return context;
}

} // namespace quorvane
