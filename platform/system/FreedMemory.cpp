#include "platform/system/FreedMemory.h"

#include "platform/loop/WorkerPool.h"

#include <malloc.h>

namespace quorvane::platform {

void ReturnFreedMemory(WorkerPool* pool) {
    // Trimming takes each arena's lock in turn, which the main thread should not wait for.
    if (pool)
        static_cast<void>(pool->TryStart([] { malloc_trim(0); }));
}

} // namespace quorvane::platform
