#pragma once

// Per-object light selection: for one visible renderer at a time, which of
// the camera's visible lights light it and how. The forward form gives a
// main directional light for the base pass, per-pixel lights for the add
// passes, up to four per-vertex lights and the rest folded into spherical
// harmonics with the ambient colour; the vertex-lit forms give up to eight
// fixed-function lights.
//
// Blocks and lists are appended to one growing byte buffer per camera pass
// (the caller remembers each start offset; a later append may move the
// buffer, so read blocks only once the pass's buffer is complete). The
// pointers in them point into the camera's VisibleLightSet. Main thread.
//
// The forward loop, per renderer: BuildForwardLightsBlock; for the base
// pass SetupForwardBaseLights(block); for each additional light i,
// SetupForwardAddLight(block.GetLights()[i]->light, i == count - 1 ?
// block.lastAddLightFade : 1). The vertex-lit loop: BuildObjectLightList,
// then SetupVertexLitObjectLights.

#include <cstdint>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/VisibleLights.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Light;

struct LightScore
{
    int index = 0; // into the camera's VisibleLightSet
    float score = 0.0f;
};

struct ForwardLightsBlock
{
    float sh[27];
    const VisibleLight* mainLight;
    int addLightCount;
    int vertexLightCount;
    float lastAddLightFade;
    float lastVertexLightFade;

    // The additional lights, then the vertex lights, each best first.
    const VisibleLight* const* GetLights() const
    {
        return reinterpret_cast<const VisibleLight* const*>(this + 1);
    }
};

// An int count, then that many VisibleLight pointers, best first. The head
// is padded to 8 bytes so that 8-byte pointers follow it aligned.
struct ObjectLightList
{
    int count;
    int padding;
    const VisibleLight* const* GetLights() const
    {
        return reinterpret_cast<const VisibleLight* const*>(
            reinterpret_cast<const uint8_t*>(this) + sizeof(ObjectLightList));
    }
};

// The head is padded so that the pointers after it are aligned.
static_assert(sizeof(ForwardLightsBlock) % alignof(void*) == 0, "pointers follow the block head");
static_assert(sizeof(ObjectLightList) == 8, "the count widened to 8 bytes for 8-byte pointers");

// bias[render mode] + importance at the position; sorted by decreasing score
// (equal scores keep index order for up to 32 lights).
void SortLightsByImportance(dynamic_array<LightScore>& out, const int* lightIndices, int count,
                            const VisibleLight* lights, const Vector3f& objectPosition);

// Appends an ObjectLightList of at most min(device lights, 8, count) lights.
void BuildObjectLightList(dynamic_array<uint8_t>& buffer, const int* lightIndices, int count,
                          const VisibleLightSet& lights, const VisibleRendererNode& node);

// Appends one ForwardLightsBlock. ambient is the render settings' ambient in
// the active colour space; pixelLightLimit the quality level's pixel light
// count.
void BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const int* lightIndices, int count,
                             const VisibleLightSet& lights, const VisibleRendererNode& node, bool lightmapped,
                             bool dualLightmaps, bool vertexLitForm, int pixelLightLimit, bool forbidAddLights,
                             const ColorRGBA& ambient);

// The block at an offset of the buffer.
inline const ForwardLightsBlock& GetForwardLightsBlock(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
}
inline const ObjectLightList& GetObjectLightList(const dynamic_array<uint8_t>& buffer, size_t offset)
{
    return *reinterpret_cast<const ObjectLightList*>(buffer.data() + offset);
}

// The base pass's constants: SH, the four vertex lights, the main light.
void SetupForwardBaseLights(const ForwardLightsBlock& block);
// One additional-light pass.
void SetupForwardAddLight(Light& light, float multiplier);
// The fixed-function lights of a vertex-lit object.
void SetupVertexLitObjectLights(const ObjectLightList& list);
