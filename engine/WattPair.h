#pragma once

#include <cstdint>

// Standby (low) and active (high) power of one device, in whole watts.
struct WattPair
{
    std::int32_t low;
    std::int32_t high;
};
