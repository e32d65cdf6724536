#pragma once

#include <iterator>

// The power modes and the times their presets set. The engine applies them, the settings
// file reads its defaults from them and the settings window shows them, so a label cannot
// drift from the scheme actually applied.

constexpr int LowMode = 0;
constexpr int MediumMode = 1;
constexpr int HighMode = 2;
// Custom, like any value without a preset, keeps the times as they are.
constexpr int CustomMode = 3;

// A power time as the applying setters take it: a number in its unit, 0 = never.
struct PresetTime
{
    int time;
    bool inMinutes; // false: hours
};

struct Preset
{
    PresetTime monitorOff;
    PresetTime diskOff;
    PresetTime pcOff;
    int pcOffOption; // 0 shutdown, 1 hibernate
};

// Indexed by the mode: LowMode, MediumMode, HighMode.
inline constexpr Preset presets[] = {
    {{15, true}, {1, false}, {0, false}, 0},
    {{10, true}, {30, true}, {4, false}, 0},
    {{5, true}, {15, true}, {1, false}, 0},
};
static_assert(std::size(presets) == HighMode + 1, "one preset per mode up to High");

// The preset of a mode; null for Custom and every other value.
constexpr const Preset *presetOf(int mode)
{
    return mode >= LowMode && mode <= HighMode ? &presets[mode] : nullptr;
}
