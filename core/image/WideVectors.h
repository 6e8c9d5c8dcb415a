// Loops over plain arrays that the compiler vectorises twice: for the processor every build runs on, and eight floats
// wide for one with AVX2, which is chosen when the program loads.
#pragma once

/// Put before such a function. Both versions round each lane as a float alone is rounded, so they give the same bits.
/// ThreadSanitizer cannot run the chooser, which runs before it starts: its builds keep the first version only.
#if defined(__SANITIZE_THREAD__)
#define QUORVANE_WIDE_VECTORS
#else
#define QUORVANE_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#endif
