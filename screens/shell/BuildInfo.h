// Facts about this build; the build writes their definitions.
#pragma once

namespace quorvane::BuildInfo {

extern const char* const BuildTimeUtc;

} // namespace quorvane::BuildInfo
