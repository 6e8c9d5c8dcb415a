// Java objects and classes as the Android bridge hands them out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorvane::platform {

/// A Java `int[]`; null is the empty array.
using JavaIntArray = std::vector<std::int32_t>;
/// An argument or a result; `std::monostate` is the result of a void method.
using JavaValue = std::variant<std::monostate, bool, std::int32_t, float, std::string, JavaIntArray>;
using JavaArguments = std::vector<JavaValue>;

/// A class, method or field that does not exist, or a result of another type than the caller expects.
class JavaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A handle to an object, which is released with the last copy of the handle.
struct JavaObject {
    /// Whatever the method throws reaches the caller.
    template <class Result = void, class... Arguments>
    Result Call(const std::string& method, const Arguments&... arguments) const {
        const auto found = Methods.find(method);
        if (found == Methods.end())
            throw JavaError("No Java method " + method);
        [[maybe_unused]] JavaValue result = found->second({JavaValue(arguments)...});
        if constexpr (!std::is_void_v<Result>) {
            if (!std::holds_alternative<Result>(result))
                throw JavaError("Unexpected result type of the Java method " + method);
            return std::get<Result>(std::move(result));
        }
    }

    std::map<std::string, std::function<JavaValue(const JavaArguments&)>> Methods;
};

struct JavaClass {
    /// The constructor without arguments; empty when there is none.
    std::function<JavaObject()> Constructor;
    /// The static methods.
    JavaObject Static;
    std::map<std::string, std::int32_t> StaticInts;
};

} // namespace quorvane::platform
