// The accuracy figures of a folder of faces.
#pragma once

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace quorvane::bench {

/// NaN when nothing could be measured.
struct Figure {
    std::string Name;
    double Value;
};

std::vector<Figure> FrontalFigures(const std::filesystem::path& faces);
std::vector<Figure> ProfileFigures(const std::filesystem::path& faces);
std::vector<Figure> RepeatFigures(const std::filesystem::path& faces);
std::vector<Figure> FeatureFigures(const std::filesystem::path& faces);
std::vector<Figure> StabilityFigures(const std::filesystem::path& faces);

// Values pushed from a bool count as 0 or 1, so their mean is a share: three hits in four give
// 0.75.
inline double Mean(const std::vector<double>& values) {
    return values.empty() ? NAN : std::reduce(values.begin(), values.end()) / static_cast<double>(values.size());
}

// Sorts its own copy, so the caller's order stays. Of four values it averages those at 1 and 2; of
// five, both indices are 2 and the middle one is returned.
inline double Median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? NAN : (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

} // namespace quorvane::bench
