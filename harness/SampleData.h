// The pictures that tests and benchmarks read: a portrait that every machine has, and the sample data.
#pragma once

#include <filesystem>

namespace quorvane::test {

/// A public-domain portrait that is on every machine the tests run on: 512 x 512, one frontal face.
std::filesystem::path PortraitPath();

/// A path in the sample data: below $QUORVANE_DATA when that is set, else in shared/data beside the project. Whatever
/// needs it skips, or does without, when it does not exist.
std::filesystem::path SampleDataPath(const std::filesystem::path& relative);

} // namespace quorvane::test
