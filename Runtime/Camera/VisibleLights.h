#pragma once

// The lights one camera sees: the set light culling fills once per camera
// (the lights' owner, through LightsInterface) and that the per-node light
// lists index. It is part of the camera's CullingOutput, whose lifetime it
// shares; the Light pointers are the registered lights of the frame and must
// not be kept past it. Main thread only.

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Light;

struct VisibleLight
{
    Light* light = nullptr;
    void* shadowEntry = nullptr; // the shadow preparation's slot; culling leaves it null
    bool withinShadowRange = false;
    bool hasScreenRect = false;
    int lightmappingMode = 0; // 2 area, else m_Lightmapping when actually lightmapped, else 0
    int cullingMask = 0;
    bool reachesNearPlane = false;
    bool reachesFarPlane = false;
    AABB bounds;
    Rectf screenRect;
    bool hasCookie = false;
    int renderMode = 0;
    int type = 0;
    bool noRectRequested = false;
    float fade = 1.0f;
};

// The five groups of a set, in the order the entries lie.
enum VisibleLightGroup
{
    kVisibleLightsDirectional = 0,
    kVisibleLightsSpotWithRect,
    kVisibleLightsPointWithRect,
    kVisibleLightsSpotNoRect,
    kVisibleLightsPointNoRect,
    kVisibleLightGroupCount
};

struct VisibleLightSet
{
    VisibleLightSet() : lights(kMemCulling) {}

    void Clear()
    {
        lights.resize_uninitialized(0);
        hasMainLight = false;
        for (int& count : counts)
            count = 0;
    }

    dynamic_array<VisibleLight> lights;
    bool hasMainLight = false; // lights[0] is the main directional light
    int counts[kVisibleLightGroupCount] = {};
};
