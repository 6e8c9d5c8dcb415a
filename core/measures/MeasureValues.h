// The named results of a measure.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

struct MeasureValue {
    std::string Name;
    double Value = 0;
};

/// Item name to value, enumerated in the order of insertion.
class MeasureValues {
public:
    using value_type = MeasureValue;
    using const_iterator = std::vector<MeasureValue>::const_iterator;

    MeasureValues() = default;
    /// The names must differ.
    MeasureValues(std::initializer_list<MeasureValue> values) : _values(values) {}
    explicit MeasureValues(std::vector<MeasureValue> values) : _values(std::move(values)) {}

    /// Replaces the value of a name that is present, in its place; appends any other.
    void Set(std::string_view name, double value) {
        if (const auto found = std::ranges::find(_values, name, &MeasureValue::Name); found != _values.end())
            found->Value = value;
        else
            _values.push_back({std::string(name), value});
    }

    /// Sets each of `others`. Their names differ, so they are only compared with those that were here before.
    void SetAll(const MeasureValues& others) {
        const auto earlier = std::ssize(_values);
        _values.reserve(_values.size() + others.size());
        for (const MeasureValue& other : others) {
            const auto last = _values.begin() + earlier;
            if (const auto found = std::ranges::find(_values.begin(), last, other.Name, &MeasureValue::Name);
                found != last)
                found->Value = other.Value;
            else
                _values.push_back(other);
        }
    }

    [[nodiscard]] std::optional<double> Find(std::string_view name) const {
        const auto found = std::ranges::find(_values, name, &MeasureValue::Name);
        return found != _values.end() ? std::optional(found->Value) : std::nullopt;
    }

    const_iterator begin() const { return _values.begin(); }
    const_iterator end() const { return _values.end(); }
    std::size_t size() const { return _values.size(); }
    bool empty() const { return _values.empty(); }

private:
    std::vector<MeasureValue> _values;
};

} // namespace quorvane
