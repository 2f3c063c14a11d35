#pragma once

// The built-in vector slots the shadow code writes (the device's built-in
// vector name table), named once for the shadow files.

enum ShadowBuiltinVector
{
    kShadowVecLightPositionRange = 39, // "_LightPositionRange"
    kShadowVecLightmapFade = 41,       // "kavio_LightmapFade"
    kShadowVecShadowOffsets0 = 42,     // "_ShadowOffsets0" .. 3
    kShadowVecLightShadowData = 46,    // "_LightShadowData"
    kShadowVecLightShadowBias = 47,    // "kavio_LightShadowBias"
    kShadowVecLightSplitsNear = 48,    // "_LightSplitsNear"
    kShadowVecLightSplitsFar = 49,     // "_LightSplitsFar"
    kShadowVecSplitSpheres0 = 50,      // "kavio_ShadowSplitSpheres0" .. 3
    kShadowVecSplitSquareRadii = 54,   // "kavio_ShadowSplitSqRadii"
    kShadowVecFadeCenterAndType = 55   // "kavio_ShadowFadeCenterAndType"
};
