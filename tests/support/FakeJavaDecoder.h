// A stand-in for Android's Java decoder class, in place while it lives.
#pragma once

#include "platform/android/AndroidBridge.h"

#include <functional>

namespace quorvane::test {

class FakeJavaDecoder {
public:
    /// What each method answers; one without an answer throws.
    std::map<std::string, platform::JavaValue> Answers{{"open", true},   {"getWidth", 2},
                                                       {"getHeight", 2}, {"getFrameCount", 3},
                                                       {"getFps", 24.f}, {"readFrame", platform::JavaIntArray()},
                                                       {"close", {}}};
    /// The methods called so far; a frame's index follows "readFrame".
    std::vector<std::string> Calls;
    /// Told of each call, by the method's name, before it answers.
    std::function<void(const std::string&)> OnCall;

private:
    platform::JavaObject NewObject() {
        platform::JavaObject object;
        for (const auto& name : _methods) {
            object.Methods[name] = [this, name](const platform::JavaArguments& arguments) {
                Calls.push_back(name == "readFrame" ? name + std::to_string(std::get<int>(arguments.at(0))) : name);
                if (OnCall)
                    OnCall(name);
                if (!Answers.contains(name))
                    throw platform::JavaError("broken");
                return Answers[name];
            };
        }
        return object;
    }

    const std::vector<std::string> _methods{"open",   "getWidth",  "getHeight", "getFrameCount",
                                            "getFps", "readFrame", "close"};
    const platform::Subscription _inPlace = platform::AndroidBridge::Substitute(
        "com.ostvale.quorvane.QuorvaneVideoDecoder", {.Constructor = [this] { return NewObject(); }});
};

} // namespace quorvane::test
