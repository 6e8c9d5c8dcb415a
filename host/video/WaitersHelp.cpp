#include "host/video/WaitersHelp.h"

#include <exception>

namespace quorvane {

/// One Run's parts, on the worker's stack.
struct WaitersHelp::Batch {
    const std::function<void(int)>* Body = nullptr;
    int Parts = 0;
    std::atomic<int> Next = 0;
    /// Set by the waiter once it touches the batch no more.
    std::atomic<bool> HelperLeft = false;
    /// The waiter's error, read only after HelperLeft.
    std::exception_ptr HelperError;

    /// Claims and runs parts until none is left; the first error is kept.
    std::exception_ptr RunParts() {
        std::exception_ptr error;
        for (int part; (part = Next++) < Parts;) {
            try {
                (*Body)(part);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        return error;
    }
};

void WaitersHelp::Run(int parts, const std::function<void(int part)>& body) {
    // Work shared out again from inside a part, on either thread, is that part's alone.
    if (parts < 2 || _running.exchange(true)) {
        for (int part = 0; part < parts; ++part)
            body(part);
        return;
    }
    Batch batch;
    batch.Body = &body;
    batch.Parts = parts;
    _posted.store(&batch, std::memory_order_release);
    std::exception_ptr error = batch.RunParts();
    // A batch that the waiter never took is taken back; one that it took is waited for, as it may still run a part.
    // The waiter is running, so it is waited for awake.
    if (_posted.exchange(nullptr, std::memory_order_acq_rel) != &batch) {
        while (!batch.HelperLeft.load(std::memory_order_acquire)) {
        }
        if (!error)
            error = batch.HelperError;
    }
    _running.store(false, std::memory_order_release);
    if (error)
        std::rethrow_exception(error);
}

void WaitersHelp::Help() {
    if (Batch* batch = _posted.exchange(nullptr, std::memory_order_acq_rel)) {
        batch->HelperError = batch->RunParts();
        batch->HelperLeft.store(true, std::memory_order_release);
    }
}

} // namespace quorvane
