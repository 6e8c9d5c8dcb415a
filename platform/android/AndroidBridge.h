// Calls into the app's Java side and messages back from it. In phone mode the Java side is answered locally.
#pragma once

#include "platform/android/JavaObject.h"
#include "platform/loop/Callbacks.h"

/// Main thread only. Looking up what does not exist, or anything at all when the platform is not Android, throws
/// JavaError.
namespace quorvane::platform::AndroidBridge {

[[nodiscard]] JavaClass FindClass(const std::string& className);
[[nodiscard]] JavaObject NewObject(const std::string& className);
[[nodiscard]] std::int32_t GetStaticInt(const std::string& className, const std::string& field);

/// Answers `Call("moveTaskToBack", true)`.
[[nodiscard]] JavaObject CurrentActivity();

/// From now on `handler` takes the messages of this name that Java sends to the object of this name.
void SetReceiver(const std::string& objectName, const std::string& message,
                 std::function<void(const std::string&)> handler);
/// What Java calls to reach a receiver. A message that nobody receives is dropped.
void SendMessage(const std::string& objectName, const std::string& message, const std::string& argument);

/// Puts `standIn` in the place of the class of this name for as long as the result is held.
[[nodiscard]] Subscription Substitute(const std::string& className, JavaClass standIn);

} // namespace quorvane::platform::AndroidBridge
