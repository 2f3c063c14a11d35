#include <vector>

#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Meshes/Mesh.h"

// The device buffer and the resource life cycle. The buffer mirrors the
// system copy and is refreshed lazily, at the next draw request after a batch
// of edits; it only ever gains channels, so renderers asking for different
// channel sets do not upload again and again. Meshes that are not readable
// give their system copies up after the upload on devices whose buffers hold
// their own copy. Without a device (tools, tests of the data model) no buffer
// is made.

namespace
{

// The process-wide mesh id pool: released ids are handed out again, the last
// released first, before any id never used.
struct MeshIDPool
{
    std::vector<uint32_t> released;
    uint32_t nextUnused = 1;
};
MeshIDPool& Pool()
{
    static MeshIDPool s_Pool;
    return s_Pool;
}
void ResetMeshIDPool()
{
    Pool() = MeshIDPool();
}
// Reset after the object registry destroyed the objects (its band +9), which
// gives the ids of the meshes destroyed back to the pool.
const bool s_MeshIDPoolResetRegistered = RegisterStateReset(ResetMeshIDPool, kStateResetObjects + 2);
} // namespace

uint32_t AllocateMeshID()
{
    MeshIDPool& pool = Pool();
    if (!pool.released.empty())
    {
        const uint32_t id = pool.released.back();
        pool.released.pop_back();
        return id;
    }
    return pool.nextUnused++;
}

void ReleaseMeshID(uint32_t id)
{
    if (id != 0)
        Pool().released.push_back(id);
}

// --- The shared buffer ----------------------------------------------------------------

VBO* Mesh::GetSharedVBO(uint32_t requiredChannels)
{
    if (requiredChannels == 0)
        requiredChannels = kVertexBit;
    // Without its system copy the buffer cannot be refreshed.
    if (!m_IsReadable && !m_KeepVertices && m_VBO)
        return m_VBO;
    if (m_IsDynamic && m_VBO && m_VBO->IsVertexBufferLost())
        m_VerticesDirty = true;
    if ((requiredChannels & ~m_ChannelsInVBO) != 0 || m_VerticesDirty || m_IndicesDirty)
        UpdateVBO(requiredChannels);
    return m_VBO;
}

void Mesh::UpdateVBO(uint32_t requiredChannels)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (m_IndexBuffer.empty())
    {
        if (m_VBO)
            device.DeleteVBO(m_VBO);
        m_VBO = nullptr;
        return;
    }
    if (!m_VBO)
    {
        m_VBO = device.CreateVBO();
        if (!m_VBO)
            return;
        // A new buffer holds nothing yet, whatever the flags say: a buffer
        // deleted with the indices and made again must get the vertices too.
        m_VerticesDirty = true;
        m_IndicesDirty = true;
    }
    const uint32_t channels = requiredChannels | m_ChannelsInVBO;
    if (m_VerticesDirty || channels != m_ChannelsInVBO)
    {
        if (m_IsDynamic)
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
        VertexBufferData data;
        GetVertexBufferData(data, channels);
        m_VBO->UpdateVertexData(data);
    }
    if (m_IndicesDirty)
    {
        if (m_IsDynamic)
            m_VBO->SetIndicesDynamic(true);
        IndexBufferData data;
        GetIndexBufferData(data);
        m_VBO->UpdateIndexData(data);
    }
    m_ChannelsInVBO = channels;
    m_VerticesDirty = false;
    m_IndicesDirty = false;
}

void Mesh::GetVertexBufferData(VertexBufferData& out, uint32_t requiredChannels)
{
    EnsureColorChannel(requiredChannels);
    const VertexData& data = m_VertexData;
    for (int c = 0; c < kChannelCount; ++c)
        out.channels[c] = data.GetChannel(c);
    for (int s = 0; s < kMaxVertexStreams; ++s)
        out.streams[s] = data.GetStream(s);
    out.buffer = data.GetDataPtr();
    out.bufferSize = int(data.GetDataSize());
    out.vertexCount = int(data.GetVertexCount());
    // The second texture coordinates are read from the first when absent.
    if (!data.HasChannel(kChannelTexCoord1) && data.HasChannel(kChannelTexCoord0))
    {
        out.channels[kChannelTexCoord1] = out.channels[kChannelTexCoord0];
        out.streams[out.channels[kChannelTexCoord0].stream].channelMask |= kTexCoord1Bit;
    }
}

void Mesh::GetIndexBufferData(IndexBufferData& out) const
{
    out.indices = m_IndexBuffer.empty() ? nullptr : m_IndexBuffer.data();
    out.count = int(m_IndexBuffer.size() / 2);
    out.hasTopologies = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        if (subMesh.topology >= 0 && subMesh.topology < 32)
            out.hasTopologies |= 1u << subMesh.topology;
}

void Mesh::UploadToVBO(uint32_t requiredChannels, VBO& target)
{
    if (m_IndexBuffer.empty())
        return;
    VertexBufferData vertices;
    GetVertexBufferData(vertices, requiredChannels);
    target.UpdateVertexData(vertices);
    IndexBufferData indices;
    GetIndexBufferData(indices);
    target.UpdateIndexData(indices);
}

void Mesh::ReformatAndSwizzle()
{
    ResizeVerticesWithLayouts(GetVertexCount(), GetAvailableChannels());
    SwizzleVertexColorsIfNeeded();
}

void Mesh::UploadMeshData(bool markNoLongerReadable)
{
    if (markNoLongerReadable)
        m_IsReadable = false;
    ClearSkinCaches();
    ReformatAndSwizzle();
    const bool releaseCopies = !m_IsReadable && m_Skin.empty();
    uint32_t channels = GetAvailableChannels();
    // No channel can be added once the copy is gone: colours go up now.
    if (releaseCopies && !m_KeepVertices)
        channels |= kColorBit;
    if (m_Skin.empty())
        UpdateVBO(channels);
    if (!releaseCopies || !m_VBO)
        return;
    if (!m_KeepVertices && !m_VBO->IsUsingSourceVertices())
    {
        m_VertexData.FreeData();
        m_VBO->UnloadSourceVertices();
    }
    if (!m_KeepIndices && !m_VBO->IsUsingSourceIndices())
        m_IndexBuffer.free_and_clear();
}

// --- Life cycle -----------------------------------------------------------------------

void Mesh::AwakeOnLoadingThread()
{
    PhysicsInterface* physics = GetPhysicsInterface();
    if (!physics)
        return;
    if (m_MeshUsageFlags & 4)
    {
        m_CollisionMesh.triangleMesh = physics->CookCollisionMesh(*this, 0);
        m_CollisionMesh.triangleIsCooked = m_CollisionMesh.triangleMesh != nullptr;
    }
    if (m_MeshUsageFlags & 2)
    {
        m_CollisionMesh.convexMesh = physics->CookCollisionMesh(*this, 1);
        m_CollisionMesh.convexIsCooked = m_CollisionMesh.convexMesh != nullptr;
    }
}

void Mesh::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    NamedObject::AwakeAfterLoad(awakeMode);
    CollisionMeshData& cache = m_CollisionMesh;
    if ((cache.convexMesh || cache.triangleMesh) && !HasAwakeBits(awakeMode, AwakeFromLoadMode::kDidLoadFromDisk))
        cache.needsRebuild = true;
    if (HasAwakeBits(awakeMode, AwakeFromLoadMode::kDidLoadThreaded))
    {
        PhysicsInterface* physics = GetPhysicsInterface();
        auto finish = [physics](void*& slot, bool& cooked, int kind)
        {
            if (!cooked)
                return;
            void* data = slot;
            slot = physics ? physics->CreateCollisionMeshFromCooked(kind, data) : nullptr;
            if (physics)
                physics->ReleaseCookedData(data);
            cooked = false;
        };
        finish(cache.triangleMesh, cache.triangleIsCooked, 0);
        finish(cache.convexMesh, cache.convexIsCooked, 1);
    }
    UploadMeshData(!m_IsReadable);
    if (m_InternalMeshID == 0)
        m_InternalMeshID = AllocateMeshID();
}

void Mesh::ReleaseCollisionMeshes()
{
    CollisionMeshData& cache = m_CollisionMesh;
    PhysicsInterface* physics = GetPhysicsInterface();
    if (physics)
    {
        if (cache.triangleMesh)
            cache.triangleIsCooked ? physics->ReleaseCookedData(cache.triangleMesh)
                                   : physics->ReleaseTriangleMesh(cache.triangleMesh);
        if (cache.convexMesh)
            cache.convexIsCooked ? physics->ReleaseCookedData(cache.convexMesh)
                                 : physics->ReleaseConvexMesh(cache.convexMesh);
    }
    cache.triangleMesh = cache.convexMesh = nullptr;
    cache.triangleIsCooked = cache.convexIsCooked = false;
}

bool Mesh::ReleaseMainThreadResources()
{
    WaitOnRenderThreadUse();
    NotifyObjectUsers(kDidDeleteMesh);
    NotifyIntermediateUsers(true);
    ReleaseCollisionMeshes();
    if (m_VBO && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = nullptr;
    ReleaseMeshID(m_InternalMeshID);
    m_InternalMeshID = 0;
    return true;
}

void* Mesh::GetCollisionTriangleMesh()
{
    if (!m_CollisionMesh.triangleMesh)
        if (PhysicsInterface* physics = GetPhysicsInterface())
            m_CollisionMesh.triangleMesh = physics->CreateCollisionMesh(*this, 0, Matrix4x4f::identity, 0);
    return m_CollisionMesh.triangleIsCooked ? nullptr : m_CollisionMesh.triangleMesh;
}

void* Mesh::GetCollisionConvexMesh()
{
    if (!m_CollisionMesh.convexMesh)
        if (PhysicsInterface* physics = GetPhysicsInterface())
            m_CollisionMesh.convexMesh = physics->CreateCollisionMesh(*this, 1, Matrix4x4f::identity, 0);
    return m_CollisionMesh.convexIsCooked ? nullptr : m_CollisionMesh.convexMesh;
}
