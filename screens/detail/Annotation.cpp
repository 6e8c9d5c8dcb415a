/*
 * Turns a frame's crop and landmarks into a measuring context, lets each enabled measure calculate
 * and draw into it, and then draws the landmarks. The returned context holds both the values and
 * the picture.
 */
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
    // Without a positive scale from the analysis, the context gets the crop and the landmarks
    // alone and keeps its defaults for the rest.
    return {std::move(crop), frame.Wflw98};
}

} // namespace

std::optional<FaceMeasureContext> BuildAnnotatedContext(const platform::Texture& alignedCrop, const FrameRecord& frame,
                                                        MeasureSelection& selection) {
    if (!alignedCrop || frame.Wflw98.empty())
        return std::nullopt;

    FaceMeasureContext context = MakeContext(FaceImageBridge::ViewOf(alignedCrop), frame);
    // This comes before the first drawing, because the context starts out on a view of the crop's
    // own pixels.
    context.DrawOnCopy();
    selection.ApplyAllItemStates(frame.Analysis && frame.Analysis->IsLateral);
    for (const auto& measure : selection.Measures()) {
        if (measure->Enabled)
            measure->Calc(context, true);
    }
    FaceRenderer::DrawLandmarksOnto(context.ToImage(), frame.Wflw98);
    return context;
}

} // namespace quorvane
