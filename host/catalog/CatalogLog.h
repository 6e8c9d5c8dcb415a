// The catalog's warnings.
#pragma once

#include "platform/system/Log.h"

#include <fmt/format.h>

namespace quorvane::CatalogLog {

template <class... Args>
void Warn(fmt::format_string<Args...> format, Args&&... args) {
    platform::Log::Warning("[FaceCatalog] " + fmt::format(format, std::forward<Args>(args)...));
}

/// Runs `work` and answers its result. An error is logged after `failure` and answers the empty value: false, null or
/// none.
template <class Work>
auto OrWarn(std::string_view failure, Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::exception& error) {
        Warn("{}: {}", failure, error.what());
        return decltype(work())();
    }
}

} // namespace quorvane::CatalogLog
