/*
 * Opens the Java photo picker and turns its callback into a task. PickAsync stores a weak
 * reference to its promise, registers the receiver and starts the picker; OnNativePhotoPicked
 * later resolves that promise with the path. One pick can wait at a time.
 */
#include "host/picker/NativeImagePickerAndroid.h"

#include "platform/android/AndroidBridge.h"
#include "platform/loop/Promise.h"
#include "platform/system/Device.h"

namespace quorvane::NativeImagePickerAndroid {

using namespace platform;

namespace {

using PickedPath = std::optional<std::filesystem::path>;

constexpr auto JavaClassName = "com.ostvale.quorvane.QuorvanePhotoPicker";

/// Belongs to the routine that waits for it, so a pick that fails or is abandoned does not block the next.
std::weak_ptr<Promise<PickedPath>> pending;

namespace Receiver {

constexpr auto ObjectName = "QuorvanePhotoPickerReceiver";

void OnNativePhotoPicked(const std::string& path) {
    // `pending` is cleared before the promise is resolved, so code that resumes from it can start
    // another pick at once. An answer that nobody waits for any more is dropped.
    if (const auto pick = std::exchange(pending, {}).lock())
        pick->Resolve(path.empty() ? PickedPath() : PickedPath(path));
}

void Ensure() {
    AndroidBridge::SetReceiver(ObjectName, "OnNativePhotoPicked", OnNativePhotoPicked);
}

} // namespace Receiver

} // namespace

bool IsSupported() {
    // An error from the bridge, such as a class that cannot be found, counts as no support.
    try {
        return Device::Current().IsAndroid() &&
               AndroidBridge::FindClass(JavaClassName).Static.Call<bool>("isAvailable");
    } catch (const std::exception&) {
        return false;
    }
}

Task<PickedPath> PickAsync(bool includeVideos) {
    if (!pending.expired())
        co_return std::nullopt;
    // The coroutine holds the lasting reference. If the call below throws or the task is
    // destroyed, the promise goes with it and `pending` expires by itself.
    const auto pick = std::make_shared<Promise<PickedPath>>();
    pending = pick;
    // The promise and the receiver are in place before the picker opens, so its answer finds both.
    Receiver::Ensure();
    AndroidBridge::FindClass(JavaClassName).Static.Call("pick", std::string(Receiver::ObjectName), includeVideos);
    co_return co_await pick->Wait();
}

} // namespace quorvane::NativeImagePickerAndroid
