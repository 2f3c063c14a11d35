#pragma once

// The fixed-function state a generated shader pair is chosen by. Every field
// is part of a program's identity; the map order compares the lighting
// fields first, then the units' sources and masks, then only the combiners
// of the units in use, so keys that differ above the unit count name one
// program.

#include <cstdint>

struct FixedFunctionStateD3D11
{
    // 4 bits per unit (unit i in bits 4i..4i+3): 8 and above texture
    // coordinate generation (mode + 7), below 8 the vertex channel read.
    uint64_t texCoordSources = 0;
    int colorCombiners[16];
    int alphaCombiners[16];
    uint32_t cubeUnits = 0;
    uint32_t volumeUnits = 0;
    uint32_t projectiveUnits = 0;
    int unitCount = 0;
    int alphaTest = 0;
    uint8_t noVertexColor = 0;
    uint8_t lighting = 0;
    uint8_t separateSpecular = 0;
    int lightCount = 0;
    int colorMaterial = 0;
    int fogMode = 0;

    FixedFunctionStateD3D11()
    {
        for (int i = 0; i < 16; ++i)
            colorCombiners[i] = alphaCombiners[i] = -1;
    }
    // All zero (combiners included), then no vertex colour (invalidation).
    void Reset()
    {
        *this = FixedFunctionStateD3D11();
        for (int i = 0; i < 16; ++i)
            colorCombiners[i] = alphaCombiners[i] = 0;
        noVertexColor = 1;
    }
};

struct FixedFunctionStateLessD3D11
{
    bool operator()(const FixedFunctionStateD3D11& a, const FixedFunctionStateD3D11& b) const
    {
#define KAVIO_FF_COMPARE(field)                                                                                        \
    if (a.field != b.field)                                                                                            \
        return a.field < b.field;
        KAVIO_FF_COMPARE(lighting)
        KAVIO_FF_COMPARE(separateSpecular)
        KAVIO_FF_COMPARE(lightCount)
        KAVIO_FF_COMPARE(unitCount)
        KAVIO_FF_COMPARE(texCoordSources)
        KAVIO_FF_COMPARE(cubeUnits)
        KAVIO_FF_COMPARE(volumeUnits)
        KAVIO_FF_COMPARE(projectiveUnits)
        KAVIO_FF_COMPARE(alphaTest)
        const int units = a.unitCount < 0 ? 0 : a.unitCount > 16 ? 16 : a.unitCount;
        for (int i = 0; i < units; ++i)
        {
            KAVIO_FF_COMPARE(colorCombiners[i])
            KAVIO_FF_COMPARE(alphaCombiners[i])
        }
        KAVIO_FF_COMPARE(noVertexColor)
        KAVIO_FF_COMPARE(colorMaterial)
        KAVIO_FF_COMPARE(fogMode)
#undef KAVIO_FF_COMPARE
        return false;
    }
};
