// Memory that the program has freed, given back to the system.
#pragma once

namespace quorvane::platform {

class WorkerPool;

/// Gives the system back the pages that malloc keeps free in the arenas of all threads, on a thread of `pool` that is
/// free now, if there is one. An import leaves them there from the threads that decoded, analysed and saved it: over
/// a dozen imports of a video in one session they held hundreds of megabytes that nothing used. What lies free at the
/// top of a thread's own arena stays: glibc trims only the first arena's top, so large pictures are best kept out of
/// malloc.
void ReturnFreedMemory(WorkerPool* pool);

} // namespace quorvane::platform
