#include "platform/android/AndroidBridge.h"

#include "platform/android/LocalJavaSide.h"
#include "platform/system/Device.h"

namespace quorvane::platform::AndroidBridge {

namespace {

/// By object name and message.
std::map<std::pair<std::string, std::string>, std::function<void(const std::string&)>> receivers;
std::map<std::string, std::weak_ptr<const JavaClass>> standIns;

void RequireAndroid() {
    if (!Device::Current().IsAndroid())
        throw JavaError("There is no Java on this platform.");
}

} // namespace

JavaClass FindClass(const std::string& className) {
    RequireAndroid();
    if (const auto standIn = standIns[className].lock())
        return *standIn;
    if (auto local = LocalJavaSide::FindClass(className))
        return std::move(*local);
    throw JavaError("No Java class " + className);
}

JavaObject NewObject(const std::string& className) {
    const JavaClass javaClass = FindClass(className);
    if (!javaClass.Constructor)
        throw JavaError("No constructor in the Java class " + className);
    return javaClass.Constructor();
}

std::int32_t GetStaticInt(const std::string& className, const std::string& field) {
    const JavaClass javaClass = FindClass(className);
    if (!javaClass.StaticInts.contains(field))
        throw JavaError("No field " + field + " in the Java class " + className);
    return javaClass.StaticInts.at(field);
}

JavaObject CurrentActivity() {
    RequireAndroid();
    return LocalJavaSide::Activity();
}

void SetReceiver(const std::string& objectName, const std::string& message,
                 std::function<void(const std::string&)> handler) {
    receivers[{objectName, message}] = std::move(handler);
}

void SendMessage(const std::string& objectName, const std::string& message, const std::string& argument) {
    // A copy, because the handler may set its receiver anew.
    if (const auto handler = receivers[{objectName, message}])
        Log::Guarded([&] { handler(argument); });
}

Subscription Substitute(const std::string& className, JavaClass standIn) {
    auto held = std::make_shared<const JavaClass>(std::move(standIn));
    standIns[className] = held;
    return held;
}

} // namespace quorvane::platform::AndroidBridge
