/*
 * Only puts paths together and never looks at the disk, so whether a file exists is the caller's
 * to check.
 */
#include "harness/SampleData.h"

#include <cstdlib>

namespace quorvane::test {

std::filesystem::path PortraitPath() {
    return "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
}

std::filesystem::path SampleDataPath(const std::filesystem::path& relative) {
    const char* const data = std::getenv("QUORVANE_DATA");
    // A variable set to nothing counts as unset.
    const std::filesystem::path root =
        data != nullptr && *data != '\0' ? std::filesystem::path(data)
                                         : std::filesystem::path(QUORVANE_SOURCE_DIR).parent_path() / "shared" / "data";
    return root / relative;
}

} // namespace quorvane::test
