// Every kind of change that the app makes to its folders, begun by mouse as a user would, and how its end shows.
#pragma once

#include "bench/crash/Audit.h"

#include <functional>
#include <optional>

namespace quorvane::test {

enum class WorkKind { PhotoImport, VideoImport, Rotate, Recalculate, ImageExport, Cut, Undo, VideoExport, Delete };

struct Inputs {
    std::filesystem::path Photo;
    std::filesystem::path Video;
};

/// One piece of work on the catalog as it was examined.
struct Work {
    WorkKind Kind;
    /// The entry it changes; none for an import.
    std::optional<StoredEntry> Target;
};

[[nodiscard]] const char* NameOf(WorkKind kind);

/// Clicks the work into being, from the catalog screen; answers once the last click is made. `done` then tells
/// whether the work has ended, as the next start would find it.
[[nodiscard]] std::function<bool()> Begin(RealApp& app, const Home& home, const Work& work, const Inputs& files,
                                          const Audit& before);

} // namespace quorvane::test
