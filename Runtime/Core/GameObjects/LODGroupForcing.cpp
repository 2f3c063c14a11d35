/*
 * Works on an LOD group through LODGroupAccess alone and keeps no state of its own. ForceLOD turns
 * a level number into a bit mask on the group's registry record. RecalculateBounds gathers the
 * renderers' boxes in the group's local space and writes back a centre and a size.
 */
#include "Runtime/Core/GameObjects/LODGroupForcing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
const char* const kForceOutsideWarning = "SetLODs: Attempting to force a LOD outside the number available LODs";
} // namespace

void ForceLOD(LODGroupAccess& group, int index)
{
    // A negative index passes this test too, which is how forcing is switched off. Index 2 gives
    // the mask 1 << 2 = 4.
    if (index < group.GetLODCount())
    {
        if (group.GetRegistryIndex() != -1)
        {
            // Negative: no forcing. Indices past bit 31 cannot be forced.
            group.SetForcedLODMask(index < 0 ? 0u : (index < 32 ? 1u << index : 0u));
            return;
        }
        LogMessage(kForceOutsideWarning, 0, "", 78, kModeWarning);
        return;
    }
    LogMessage(kForceOutsideWarning, 0, "", 64, kModeWarning);
}

void RecalculateBounds(LODGroupAccess& group)
{
    Transform& transform = group.GetGroupTransform();
    const Matrix4x4f worldToLocal = transform.GetWorldToLocalMatrix();
    MinMaxBounds box;
    for (int lod = 0; lod < group.GetLODCount(); ++lod)
    {
        for (int i = 0; i < group.GetRendererCount(lod); ++i)
        {
            AABB local;
            Matrix4x4f localToWorld;
            if (!group.GetRendererBounds(lod, i, local, localToWorld))
                continue;
            const Matrix4x4f m = worldToLocal * localToWorld;
            // The bits of corner pick the signs, so 5 (binary 101) is +x, -y, +z. All eight are
            // transformed because a rotation can make any of them the outermost.
            for (int corner = 0; corner < 8; ++corner)
            {
                const Vector3f offset((corner & 1) ? local.m_Extent.x : -local.m_Extent.x,
                                      (corner & 2) ? local.m_Extent.y : -local.m_Extent.y,
                                      (corner & 4) ? local.m_Extent.z : -local.m_Extent.z);
                box.Encapsulate(m.MultiplyPoint3(local.m_Center + offset));
            }
        }
    }
    Vector3f referencePoint(0.0f, 0.0f, 0.0f);
    float size = 1.0f;
    if (box.IsValid())
    {
        referencePoint = (box.m_Min + box.m_Max) * 0.5f;
        const Vector3f span = box.m_Max - box.m_Min;
        size = std::max(span.x, std::max(span.y, span.z));
    }
    const Vector3f scale = transform.GetWorldScaleLossy();
    const float s = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    // At or below this limit the size stays undivided, so a group scaled to zero does not get an
    // infinite size.
    if (s > 0.0001f)
        size /= s;
    group.SetLocalReferencePoint(referencePoint);
    group.SetSize(size);
}
