#pragma once

// LODGroupRegistry: one entry per enabled, active LOD group, with the level
// distances precomputed from the group's world size, turned per culling into
// one byte per group (the levels to draw: one, or two adjacent while cross-
// fading) and a fade value. Entry 0 is a dummy: group indices start at 1, and
// a scene node with group index 0 and mask 0 is not LOD-controlled.
//
// The quality settings write the LOD bias and the maximum level through the
// LOD owner interface (LODGroupsInterface), which the registry installs while
// it exists. One process-wide instance (GetLODGroupRegistry), made at the
// LODGroup class's initialisation and freed at its clean-up. Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class LODGroup;
struct SceneCullingParameters;

enum
{
    kMaximumLODLevels = 8
};

struct LODGroupEntry
{
    Vector3f worldReferencePoint;
    float cullDistanceSqr = 0.0f;
    float distances[kMaximumLODLevels] = {};
    uint32_t lodCount = 0;
    float fadeDistance = 0.0f;
    LODGroup* lodGroup = nullptr;
    uint32_t forceLODLevelMask = 0;
};
// Sixteen 32-bit words; the group pointer widens it to 72 bytes.
static_assert(sizeof(LODGroupEntry) == 72, "the registry entry is 16 words with an 8-byte pointer");

class LODGroupRegistry
{
public:
    LODGroupRegistry();
    ~LODGroupRegistry();

    // The group's index becomes the new entry's.
    void AddLODGroup(LODGroup& group, const Vector3f& worldPoint, float worldSize);
    // The last entry moves into the slot (its group and cached renderers
    // take the index); the group's index becomes -1.
    void RemoveLODGroup(LODGroup& group);
    void UpdateLODGroup(int index, LODGroup& group, const Vector3f& worldPoint, float worldSize);
    void SetWorldReferencePoint(int index, const Vector3f& worldPoint);
    void SetForcedLODMask(int index, uint32_t mask);

    // One byte and one fade per entry (both arrays sized to GetEntryCount()).
    void ComputeLODVisibility(const SceneCullingParameters& parameters, uint8_t* outLevels, float* outFades) const;

    int GetEntryCount() const { return int(m_Entries.size()); }
    const LODGroupEntry& GetEntry(int index) const { return m_Entries[size_t(index)]; }
    float GetLODBias() const { return m_LODBias; }
    void SetLODBias(float bias) { m_LODBias = bias; }
    int GetMaximumLODLevel() const { return m_MaximumLODLevel; }
    void SetMaximumLODLevel(int level) { m_MaximumLODLevel = level; }

private:
    dynamic_array<LODGroupEntry> m_Entries;
    float m_LODBias = 1.0f;
    int m_MaximumLODLevel = 0;
};

// Null outside the span between the LODGroup class's initialisation and
// clean-up.
LODGroupRegistry* GetLODGroupRegistry();
void CreateLODGroupRegistry();
void DestroyLODGroupRegistry();
