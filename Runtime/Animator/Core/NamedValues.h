#pragma once

// The process-wide table of named value identifiers: 103 (id, name) pairs,
// each id the CRC-32 of its name, in a fixed order ("T", "Q", "S", ...,
// "DynamicCurve"). The binding code finds the gravity weight by entry 43,
// transform channels by entries 92 to 101 ("PositionX" ... "ScaleZ") and
// dynamic curves by entry 102; the other entries are reserved names.
// Built on first use, read-only afterwards: any thread.

#include <cstdint>

enum
{
    kNamedValueCount = 103,
    kNamedValueGravityWeight = 43,
    kNamedValuePositionX = 92,
    kNamedValueQuaternionX = 95,
    kNamedValueScaleX = 99,
    kNamedValueDynamicCurve = 102
};

// The id of entry n (0 .. 102).
uint32_t GetNamedValueId(int n);
const char* GetNamedValueName(int n);
