// The error that tells bad content from a bad disk.
#pragma once

#include <stdexcept>

namespace quorvane {

/// A file of an entry is malformed, or is needed and known to be missing. No other error justifies deleting anything.
class CorruptFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quorvane
