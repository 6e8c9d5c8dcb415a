// The views of a face that the analysis tells apart.
#pragma once

#include <cstdint>

namespace quorvane {

enum class FacePose : std::int32_t {
    Frontal = 0,
    Lateral = 1, ///< A side profile.
    Quarter = 2, ///< Analysed like a frontal view.
    Detect = 3,  ///< Asks the pipeline to classify the pose.
};

} // namespace quorvane
