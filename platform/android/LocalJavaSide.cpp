/*
 * Imitates the app's Java classes with C++ closures over this machine's video reader and system
 * services. FindClass maps a class name to a constructor, static methods or static ints, and the
 * AndroidBridge calls the closures by method name with untyped arguments. The photo picker's
 * answer travels back through AndroidBridge::SendMessage, as a message from Java would.
 */
#include "platform/android/LocalJavaSide.h"

#include "platform/android/AndroidBridge.h"
#include "platform/android/JavaPixels.h"
#include "platform/system/SystemServices.h"
#include "platform/video/VideoReader.h"

namespace quorvane::platform::LocalJavaSide {

namespace {

constexpr std::int32_t ApiLevel = 34;

JavaObject NewVideoDecoder() {
    // One slot shared by all the closures of this decoder: open fills it, close empties it, and
    // copies of the handle see the same video. Each constructor call makes its own slot.
    const auto reader = std::make_shared<std::unique_ptr<VideoReader>>();
    // Guards the methods that need a video, so that calling one before open, after a failed open
    // or after close throws JavaError instead of following a null pointer.
    const auto opened = [reader]() -> VideoReader& {
        if (!*reader)
            throw JavaError("The video is not open.");
        return **reader;
    };

    JavaObject decoder;
    decoder.Methods["open"] = [reader](const JavaArguments& arguments) {
        *reader = VideoReader::Open(std::get<std::string>(arguments.at(0)));
        return *reader != nullptr;
    };
    decoder.Methods["getWidth"] = [opened](const JavaArguments&) { return opened().Width(); };
    decoder.Methods["getHeight"] = [opened](const JavaArguments&) { return opened().Height(); };
    decoder.Methods["getFrameCount"] = [opened](const JavaArguments&) { return opened().FrameCount(); };
    decoder.Methods["getFps"] = [opened](const JavaArguments&) { return opened().Fps(); };
    decoder.Methods["readFrame"] = [opened](const JavaArguments& arguments) {
        return JavaPixels::FromTexture(opened().ReadFrame(std::get<std::int32_t>(arguments.at(0))));
    };
    decoder.Methods["close"] = [reader](const JavaArguments&) {
        reader->reset();
        return JavaValue();
    };
    return decoder;
}

JavaObject PhotoPicker() {
    JavaObject picker;
    picker.Methods["isAvailable"] = [](const JavaArguments&) { return true; };
    picker.Methods["pick"] = [](const JavaArguments& arguments) {
        const bool includeVideos = std::get<bool>(arguments.at(1));
        // The receiver's name is copied into the closure, which may outlive the arguments. No path
        // is sent as an empty string, since a message carries only text.
        auto answer = [receiver =
                           std::get<std::string>(arguments.at(0))](const std::optional<std::filesystem::path>& path) {
            AndroidBridge::SendMessage(receiver, "OnNativePhotoPicked", path.value_or(""));
        };
        SystemServices::Current().PickMedia(includeVideos ? "Select a photo or video" : "Select a photo", includeVideos,
                                            std::move(answer));
        return JavaValue();
    };
    return picker;
}

} // namespace

std::optional<JavaClass> FindClass(const std::string& className) {
    if (className == "com.ostvale.quorvane.QuorvaneVideoDecoder")
        return JavaClass{.Constructor = NewVideoDecoder};
    if (className == "com.ostvale.quorvane.QuorvanePhotoPicker")
        return JavaClass{.Static = PhotoPicker()};
    if (className == "android.os.Build$VERSION")
        return JavaClass{.StaticInts = {{"SDK_INT", ApiLevel}}};
    // The bridge turns this into a JavaError that names the class.
    return std::nullopt;
}

JavaObject Activity() {
    JavaObject activity;
    activity.Methods["moveTaskToBack"] = [](const JavaArguments&) {
        SystemServices::Current().MoveToBackground();
        return true;
    };
    return activity;
}

} // namespace quorvane::platform::LocalJavaSide
