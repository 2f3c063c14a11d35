/*
 * Keeps the LOD entries in one dense array and turns them, for each culling, into a level byte and
 * a fade per entry. Group and entry refer to each other: the group stores its index and the entry
 * stores the group's pointer, so an entry that moves must take its group and the cached renderers'
 * nodes along. Level distances are worked out when a group is added or updated. The view, the LOD
 * bias and the maximum level enter in ComputeLODVisibility, so changing them needs no rebuild of
 * the entries.
 */
#include "Runtime/Camera/LODGroupRegistry.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Interfaces/LODGroupsInterface.h"

namespace
{
// What the quality settings write goes to the registry.
class RegistryLODGroups : public LODGroupsInterface
{
public:
    bool HasRegistry() const override { return GetLODGroupRegistry() != nullptr; }
    void SetLODBias(float bias) override
    {
        if (LODGroupRegistry* registry = GetLODGroupRegistry())
            registry->SetLODBias(bias);
    }
    void SetMaximumLODLevel(int level) override
    {
        if (LODGroupRegistry* registry = GetLODGroupRegistry())
            registry->SetMaximumLODLevel(level);
    }
};
RegistryLODGroups s_RegistryLODGroups;
LODGroupRegistry* s_LODGroupRegistry = nullptr;
} // namespace

LODGroupRegistry::LODGroupRegistry() : m_Entries(kMemDynamicArray)
{
    m_Entries.push_back(LODGroupEntry());
}

LODGroupRegistry::~LODGroupRegistry() = default;

void LODGroupRegistry::AddLODGroup(LODGroup& group, const Vector3f& worldPoint, float worldSize)
{
    const int index = int(m_Entries.size());
    // Full capacity grows 1, 2, 4, 8 and so on, so a run of additions seldom reallocates.
    // References to entries do not survive the growth.
    if (m_Entries.size() == m_Entries.capacity())
        m_Entries.reserve(m_Entries.capacity() ? m_Entries.capacity() * 2 : 1);
    m_Entries.push_back(LODGroupEntry());
    group.SetLODGroupIndex(index);
    UpdateLODGroup(index, group, worldPoint, worldSize);
    m_Entries[size_t(index)].forceLODLevelMask = 0;
}

void LODGroupRegistry::RemoveLODGroup(LODGroup& group)
{
    const int index = group.GetLODGroupIndex();
    // Index 0 (registered as disabled) and -1 own no entry, so there is nothing to take out of the
    // array.
    if (index <= 0 || index >= int(m_Entries.size()))
    {
        group.SetLODGroupIndex(-1);
        return;
    }
    const size_t last = m_Entries.size() - 1;
    if (size_t(index) != last)
    {
        // With entries 1 to 5, removing 2 copies entry 5 into slot 2. Its group and nodes must
        // then switch from 5 to 2, or they would read a byte past the shortened array.
        m_Entries[size_t(index)] = m_Entries[last];
        if (LODGroup* moved = m_Entries[size_t(index)].lodGroup)
        {
            moved->SetLODGroupIndex(index);
            moved->UpdateCachedRendererNodes();
        }
    }
    m_Entries.pop_back();
    group.SetLODGroupIndex(-1);
}

// Leaves forceLODLevelMask alone, so a forced level survives an update; AddLODGroup starts it at
// 0.
void LODGroupRegistry::UpdateLODGroup(int index, LODGroup& group, const Vector3f& worldPoint, float worldSize)
{
    if (index <= 0 || index >= int(m_Entries.size()))
        return;
    LODGroupEntry& entry = m_Entries[size_t(index)];
    entry.worldReferencePoint = worldPoint;
    entry.lodGroup = &group;
    const std::vector<LOD>& lods = group.GetLODs();
    const size_t count = std::min(lods.size(), size_t(kMaximumLODLevels));
    entry.lodCount = uint32_t(count);
    float largest = 0.0f;
    for (size_t i = 0; i < kMaximumLODLevels; ++i)
    {
        // A world size of 2 with heights 0.5 and 0.1 gives the distances 4 and 20.
        entry.distances[i] = i < count ? worldSize / lods[i].screenRelativeHeight : 0.0f;
        if (i < count)
            largest = std::fmax(largest, entry.distances[i]);
    }
    entry.cullDistanceSqr = largest * largest;
    const float transition = group.GetScreenRelativeTransitionHeight();
    entry.fadeDistance = 0.0f;
    if (transition > 0.00001f && count > 0)
    {
        const float h0 = lods[0].screenRelativeHeight;
        // The fade width is measured at level 0 and used for every level: size 1, height 0.5 and
        // transition 0.1 give 1/0.4 - 1/0.5 = 0.5. A transition above the height gives a negative
        // width, which later counts as no fade.
        entry.fadeDistance = worldSize / (h0 - transition) - worldSize / h0;
    }
}

void LODGroupRegistry::SetWorldReferencePoint(int index, const Vector3f& worldPoint)
{
    if (index > 0 && index < int(m_Entries.size()))
        m_Entries[size_t(index)].worldReferencePoint = worldPoint;
}

void LODGroupRegistry::SetForcedLODMask(int index, uint32_t mask)
{
    if (index > 0 && index < int(m_Entries.size()))
        m_Entries[size_t(index)].forceLODLevelMask = mask;
}

void LODGroupRegistry::ComputeLODVisibility(const SceneCullingParameters& parameters, uint8_t* outLevels,
                                            float* outFades) const
{
    const float kPi = 3.1415927f;
    const float a = parameters.orthographic ? parameters.orthoSize
                                            : std::tan(parameters.fieldOfView * 0.5f * kPi / 180.0f);
    // At a 60 degree field of view and bias 1, s is 2 * 0.577 = 1.155, so a distance of 10
    // measures 11.55. Bias 2 halves that, and levels last twice as far.
    const float s = 2.0f * a / m_LODBias;
    const int start = m_MaximumLODLevel;
    const uint32_t startBit = start >= 0 && start < 32 ? 1u << start : 0u;
    if (!m_Entries.empty())
    {
        outLevels[0] = 0;
        outFades[0] = 0.0f;
    }
    for (size_t e = 1; e < m_Entries.size(); ++e)
    {
        const LODGroupEntry& entry = m_Entries[e];
        outLevels[e] = 0;
        outFades[e] = 0.0f;
        if (entry.forceLODLevelMask != 0)
        {
            // A forced mask bypasses distance, culling and the maximum level.
            outLevels[e] = uint8_t(entry.forceLODLevelMask);
            outFades[e] = 1.0f;
            continue;
        }
        // The measure compared with the level distances: the distance scaled
        // by the view's size in perspective, the view's size alone in
        // orthographic views.
        float measure;
        uint32_t k = uint32_t(start < 0 ? 0 : start);
        uint32_t bit = startBit;
        if (!parameters.orthographic)
        {
            // Distances are compared squared, which leaves the square root to groups that pass the
            // cull test.
            const float q = s * s * SqrMagnitude(entry.worldReferencePoint - parameters.lodPosition);
            if (q > entry.cullDistanceSqr)
                continue;
            while (k < entry.lodCount && q >= entry.distances[k] * entry.distances[k])
            {
                ++k;
                bit <<= 1;
            }
            measure = std::sqrt(q);
        }
        else
        {
            while (k < entry.lodCount && s >= entry.distances[k])
            {
                ++k;
                bit <<= 1;
            }
            measure = s;
        }
        if (k >= entry.lodCount)
            continue;
        const float w = entry.fadeDistance;
        // r is what remains of level k. With distance 4, width 0.5 and measure 3.75, r is 0.25:
        // levels k and k + 1 are both drawn and the fade is 0.5.
        const float r = entry.distances[k] - measure;
        if (w > 0.0f && r < w)
        {
            outLevels[e] = uint8_t(bit | (bit << 1));
            outFades[e] = r / w;
        }
        else
        {
            outLevels[e] = uint8_t(bit);
            outFades[e] = 1.0f;
        }
    }
}

LODGroupRegistry* GetLODGroupRegistry()
{
    return s_LODGroupRegistry;
}

void CreateLODGroupRegistry()
{
    if (!s_LODGroupRegistry)
        s_LODGroupRegistry = new LODGroupRegistry();
    SetLODGroupsInterface(&s_RegistryLODGroups);
}

void DestroyLODGroupRegistry()
{
    // Another owner may have been installed since; it is left in place.
    if (&GetLODGroupsInterface() == &s_RegistryLODGroups)
        SetLODGroupsInterface(nullptr);
    delete s_LODGroupRegistry;
    s_LODGroupRegistry = nullptr;
}

namespace
{
const bool s_LODGroupRegistryResetRegistered = RegisterStateReset(DestroyLODGroupRegistry, kStateResetObjects + 2);
} // namespace
