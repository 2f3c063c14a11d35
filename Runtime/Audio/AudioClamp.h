#pragma once

// Clamping for the audio components' field checks.

#include <algorithm>

template <class T>
inline T AudioClamp(T value, T low, T high)
{
    return std::min(std::max(value, low), high);
}
