// Fills the planes of a tensor through one table of values a channel.
#include "core/detect/ImageTensor.h"

namespace quorvane {

std::vector<float> ToPlanarTensor(const FaceImage& image, const std::array<float, 3>& mean,
                                  const std::array<float, 3>& deviation) {
    std::array<std::array<float, 256>, 3> valueOf;
    for (int channel = 0; channel < 3; ++channel)
        for (int byte = 0; byte < 256; ++byte)
            valueOf[channel][byte] = (static_cast<float>(byte) / 255 - mean[channel]) / deviation[channel];

    const std::size_t planeSize = image.Pixels().size();
    std::vector<float> tensor(3 * planeSize);
    std::size_t index = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (const Rgba32 pixel : image.RowFromTop(y)) {
            tensor[index] = valueOf[0][pixel.R];
            tensor[index + planeSize] = valueOf[1][pixel.G];
            tensor[index + 2 * planeSize] = valueOf[2][pixel.B];
            ++index;
        }
    }
    return tensor;
}

} // namespace quorvane
