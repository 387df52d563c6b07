#pragma once
// The three axes of the machine, each with one motor and one sensor.
#include <array>
#include <cstddef>

namespace tarvelo {

enum class Axis { X, Y, Z };
inline constexpr std::array<Axis, 3> kAllAxes{Axis::X, Axis::Y, Axis::Z};

constexpr std::size_t axisIndex(Axis axis) { return static_cast<std::size_t>(axis); }
constexpr const char* axisLetter(Axis axis)
{
    return axis == Axis::X ? "X" : axis == Axis::Y ? "Y" : "Z";
}

} // namespace tarvelo
