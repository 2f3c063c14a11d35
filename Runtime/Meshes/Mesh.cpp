/*
 * Keeps a mesh's vertex storage, its skin and the data derived from the skin in step. Derived data
 * is built on first request and kept; it counts as stale when its size no longer matches its
 * source or, for the bone index range, when the maximum is -1. An edit that leaves the sizes alone
 * therefore has to go through ClearSkinCaches to be seen. Vertex storage is resized only after
 * waiting for the render thread, and changes of bounds are passed on to both user lists.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The data model: construction, accessors, layouts, the derived skin data,
// byte and colour order, and the two user lists. Editing is in
// MeshEditing.cpp, the device buffer and life cycle in MeshBuffers.cpp, the
// stored form in MeshTransfer.cpp.

Mesh::Mesh(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode)
{
    // The arrays are still empty here, so the label is set before they hold any elements.
    m_BindPose.set_memory_label(label);
    m_BoneNameHashes.set_memory_label(label);
    m_CachedBonesAABB.set_memory_label(label);
    m_Skin.set_memory_label(label);
    m_CachedSkin2.set_memory_label(label);
    m_CachedSkin1.set_memory_label(label);
    // A new mesh starts with one submesh, so submesh 0 can be addressed before any geometry is
    // set.
    m_SubMeshes.push_back(SubMesh());
}

Mesh::~Mesh()
{
    // Resources are released while both lists still hold their users; the lists are emptied last.
    ReleaseMainThreadResources();
    m_ObjectUsers.clear();
    m_IntermediateUsers.clear();
}

// The source is tightly packed while the target may be interleaved: with 12-byte elements, element
// 2 is read from byte 24 and lands wherever the target's stride puts it. A channel that is absent
// is skipped silently. The target must have room for count elements.
void CopyPackedIntoChannel(const void* source, size_t elementSize, size_t count, const StridedData& target)
{
    if (!target.pointer)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(target.At(i), in + i * elementSize, elementSize);
}

// Without a position channel the output is left unwritten, so callers that need defined values
// must fill it first. Otherwise it needs room for one vector per vertex.
void Mesh::CopyVertices(Vector3f* out) const
{
    const StridedData begin = GetVertexBegin();
    for (uint32_t i = 0; begin.pointer && i < GetVertexCount(); ++i)
        std::memcpy(&out[i], begin.At(i), sizeof(Vector3f));
}

void Mesh::CopyUv(int uvIndex, float* out) const
{
    const StridedData begin = GetUvBegin(uvIndex);
    // Eight bytes are the two floats of one coordinate pair, so the output needs 2 x vertex count
    // floats.
    for (uint32_t i = 0; begin.pointer && i < GetVertexCount(); ++i)
        std::memcpy(out + 2 * i, begin.At(i), 8);
}

const uint16_t* Mesh::GetSubMeshIndexPointer(int subMesh) const
{
    // firstByte counts bytes while indices are 16-bit, so an odd offset cannot start an index and
    // gives null, as does a start at or past the end. The submesh number itself must be valid.
    const UInt32 firstByte = m_SubMeshes[subMesh].firstByte;
    if (m_IndexBuffer.empty() || firstByte >= m_IndexBuffer.size() || (firstByte & 1) != 0)
        return nullptr;
    return reinterpret_cast<const uint16_t*>(m_IndexBuffer.data() + m_SubMeshes[subMesh].firstByte);
}

// Leftover indices are dropped and a quad counts as two triangles: 10 indices make 4 primitives as
// quads, 3 as triangles and 8 as a triangle strip. The strip cases test n first because it is
// unsigned and the subtraction would wrap.
int GetPrimitiveCount(int topology, uint32_t n)
{
    switch (topology)
    {
    case kTopologyTriangles: return int(n / 3);
    case kTopologyTriangleStrip: return n >= 2 ? int(n - 2) : 0;
    case kTopologyQuads: return int(n / 4) * 2;
    case kTopologyLines: return int(n / 2);
    case kTopologyLineStrip: return n >= 1 ? int(n - 1) : 0;
    case kTopologyPoints: return int(n);
    default: return 0;
    }
}

int Mesh::GetPrimitiveCount() const
{
    int total = 0;
    for (const SubMesh& subMesh : m_SubMeshes)
        total += ::GetPrimitiveCount(subMesh.topology, subMesh.indexCount);
    return total;
}

// Blend shapes alone are enough for the skinned layout, because their deltas are added to a copy
// of the skinned stream even when there are no bones.
VertexStreamsLayout Mesh::GetStreamsLayout() const
{
    return !m_Skin.empty() || !m_Shapes.channels.empty() ? kVertexStreamsSkinned : kVertexStreamsDefault;
}

VertexChannelsLayout Mesh::GetChannelsLayout() const
{
    // Without 16-bit float vertex support, the compression setting is ignored.
    if (!GetGraphicsCaps().has16BitFloatVertex)
        return kVertexChannelsDefault;
    switch (m_StreamCompression)
    {
    case 1: return kVertexChannelsCompressed;
    case 2: return kVertexChannelsCompressedAggressive;
    default: return kVertexChannelsDefault;
    }
}

// Returns the channels that were added, so the caller knows which hold no data of its own yet:
// going from mask 0b0011 to 0b1011 returns 0b1000. Zero can mean either that nothing changed or
// that a resize added no channel.
uint32_t Mesh::ResizeVertices(uint32_t vertexCount, uint32_t channelMask, const VertexStreamsLayout& streams,
                              const VertexChannelsLayout& channels)
{
    const uint32_t oldMask = m_VertexData.GetChannelMask();
    if (vertexCount == m_VertexData.GetVertexCount() && channelMask == oldMask &&
        m_VertexData.ConformsToStreamsLayout(streams) && m_VertexData.ConformsToChannelsLayout(channels))
        return 0;
    // The render thread may still be using the old storage, so the wait must come before Resize.
    // It sits after the early return so that an unchanged request does not stall.
    WaitOnRenderThreadUse();
    m_VertexData.Resize(vertexCount, channelMask, streams, channels);
    // A skin must keep one entry per vertex, or ComputeBonesBounds gives up on it. An empty skin
    // stays empty, since filling it would turn the mesh into a skinned one.
    if (!m_Skin.empty())
        ResizeSkinToVertexCount();
    return m_VertexData.GetChannelMask() & ~oldMask;
}

uint32_t Mesh::ResizeVerticesWithLayouts(uint32_t vertexCount, uint32_t channelMask)
{
    return ResizeVertices(vertexCount, channelMask, GetStreamsLayout(), GetChannelsLayout());
}

void Mesh::ResizeSkinToVertexCount()
{
    m_Skin.resize(GetVertexCount(), BoneInfluence());
}

// --- Derived skin data ----------------------------------------------------

void Mesh::ClearSkinCaches()
{
    m_CachedSkin1.free_and_clear();
    m_CachedSkin2.free_and_clear();
    m_CachedBonesAABB.free_and_clear();
    // This one marker covers both the minimum and the maximum, which are computed together; that
    // is why GetMinBoneIndex tests the maximum.
    m_MaxBoneIndex = -1;
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
        ComputeBoneIndexRange();
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    if (m_MaxBoneIndex == -1)
        ComputeBoneIndexRange();
    return m_MinBoneIndex;
}

void Mesh::ComputeBoneIndexRange()
{
    // Starting from 0 means the maximum can never come out as the -1 marker. The minimum drops
    // below 0 only for negative indices: bones 2, 5 and 3 give a range of 0 to 5, and an empty
    // skin gives 0 to 0.
    int largest = 0, smallest = 0;
    for (const BoneInfluence& influence : m_Skin)
        for (int k = 0; k < 4; ++k)
        {
            largest = std::max(largest, int(influence.boneIndex[k]));
            smallest = std::min(smallest, int(influence.boneIndex[k]));
        }
    m_MaxBoneIndex = largest;
    m_MinBoneIndex = smallest;
}

// Returns one entry per vertex, laid out for 1, 2 or 4 bones; other counts and an unskinned mesh
// give null. The pointer refers to the mesh's own arrays, so it must not be kept across a change
// to the skin or a clearing of the caches.
const void* Mesh::GetSkinInfluence(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 1:
        if (m_CachedSkin1.size() != m_Skin.size())
        {
            // With one bone no weight is stored: the first influence takes the whole vertex, so
            // the order of influences matters.
            m_CachedSkin1.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    case 2:
        if (m_CachedSkin2.size() != m_Skin.size())
        {
            m_CachedSkin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                // Dropping two influences leaves weights that no longer sum to 1, so the remaining
                // pair is rescaled: 0.5 and 0.3 become 0.625 and 0.375.
                const float inverse = 1.0f / (in.weight[0] + in.weight[1]);
                BoneInfluence2& out = m_CachedSkin2[i];
                out.weight[0] = in.weight[0] * inverse;
                out.weight[1] = in.weight[1] * inverse;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    case 4: return m_Skin.data();
    default: return nullptr;
    }
}

const dynamic_array<MinMaxBounds>& Mesh::GetCachedBonesBounds()
{
    if (m_CachedBonesAABB.size() != m_BindPose.size())
        ComputeBonesBounds();
    return m_CachedBonesAABB;
}

void Mesh::ComputeBonesBounds()
{
    const size_t boneCount = m_BindPose.size();
    // Sized before the early return, so a mesh without usable positions or skin still has one
    // entry per bone and is not recomputed on each request.
    m_CachedBonesAABB.resize(boneCount, MinMaxBounds());
    const StridedData positions = GetVertexBegin();
    const size_t vertexCount = GetVertexCount();
    if (!positions.pointer || m_Skin.size() != vertexCount)
        return;

    auto position = [&](size_t v)
    {
        Vector3f p;
        std::memcpy(&p, positions.At(v), sizeof(p));
        return p;
    };
    // Grows the box of each bone that really influences the vertex, in that bone's bind space.
    // Influences without weight or with an index outside the bind poses are skipped; high is
    // ignored unless both is set.
    auto extend = [&](size_t v, const Vector3f& low, const Vector3f& high, bool both)
    {
        const BoneInfluence& influence = m_Skin[v];
        for (int k = 0; k < 4; ++k)
        {
            const int bone = influence.boneIndex[k];
            if (influence.weight[k] <= 0.0f || bone < 0 || size_t(bone) >= boneCount)
                continue;
            m_CachedBonesAABB[size_t(bone)].Encapsulate(m_BindPose[size_t(bone)].MultiplyPoint3(low));
            if (both)
                m_CachedBonesAABB[size_t(bone)].Encapsulate(m_BindPose[size_t(bone)].MultiplyPoint3(high));
        }
    };

    if (m_Shapes.vertices.empty())
    {
        for (size_t v = 0; v < vertexCount; ++v)
            extend(v, position(v), Vector3f(), false);
        return;
    }

    // Per vertex the smallest and largest position any shape moves it to.
    enum { kStackVertices = 1999 / sizeof(Vector3f) };
    // With 12-byte vectors this is 166 vertices per array; larger meshes take temporary heap
    // memory, which is freed at the end.
    Vector3f stackMinimum[kStackVertices], stackMaximum[kStackVertices];
    Vector3f* minimum = stackMinimum;
    Vector3f* maximum = stackMaximum;
    const bool onHeap = vertexCount > size_t(kStackVertices);
    if (onHeap)
    {
        minimum = static_cast<Vector3f*>(KAVIO_MALLOC(kMemTempAlloc, vertexCount * sizeof(Vector3f)));
        maximum = static_cast<Vector3f*>(KAVIO_MALLOC(kMemTempAlloc, vertexCount * sizeof(Vector3f)));
    }
    // Both extremes start at the unmoved position, so the mesh at rest stays covered.
    for (size_t v = 0; v < vertexCount; ++v)
        minimum[v] = maximum[v] = position(v);
    for (const BlendShapeVertex& moved : m_Shapes.vertices)
    {
        if (moved.index >= vertexCount)
            continue;
        // Each delta is applied alone at full strength, not summed with others: a vertex at x = 1
        // with deltas 0.5 and -0.25 spans 0.75 to 1.5.
        const Vector3f p = position(moved.index) + moved.vertex;
        minimum[moved.index] = Vector3f(std::min(minimum[moved.index].x, p.x), std::min(minimum[moved.index].y, p.y),
                                        std::min(minimum[moved.index].z, p.z));
        maximum[moved.index] = Vector3f(std::max(maximum[moved.index].x, p.x), std::max(maximum[moved.index].y, p.y),
                                        std::max(maximum[moved.index].z, p.z));
    }
    for (size_t v = 0; v < vertexCount; ++v)
        extend(v, minimum[v], maximum[v], true);
    if (onHeap)
    {
        KAVIO_FREE(kMemTempAlloc, minimum);
        KAVIO_FREE(kMemTempAlloc, maximum);
    }
}

// --- Byte and colour order -------------------------------------------------

void Mesh::ByteSwapIndices()
{
    // Swaps the two bytes of each 16-bit index; a second call restores the original order.
    const size_t count = m_IndexBuffer.size() / 2;
    for (size_t i = 0; i < count; ++i)
        std::swap(m_IndexBuffer[2 * i], m_IndexBuffer[2 * i + 1]);
}

void Mesh::SwapColorBytes()
{
    const StridedData colors = GetColorBegin();
    for (uint32_t i = 0; colors.pointer && i < GetVertexCount(); ++i)
        std::swap(colors.At(i)[0], colors.At(i)[2]);
}

// The swap of bytes 0 and 2 is its own inverse, so the flag records the current order and stops a
// repeated call from undoing it.
void Mesh::SwizzleVertexColorsIfNeeded()
{
    const bool wanted = GetGraphicsCaps().needsToSwizzleVertexColors;
    if (m_VertexColorsSwizzled == wanted)
        return;
    SwapColorBytes();
    m_VertexColorsSwizzled = wanted;
}

// --- Users -------------------------------------------------------------------

void Mesh::AddObjectUser(MeshObjectUser& user)
{
    // The list links the user object itself, not a copy, so the user has to be unlinked before it
    // is destroyed.
    m_ObjectUsers.push_back(user);
}

void Mesh::AddIntermediateUser(MeshIntermediateUser& user)
{
    m_IntermediateUsers.push_back(user);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    // The successor is read before each delivery, so a user may unlink
    // itself while it is told.
    ListNode* root = &m_ObjectUsers.root();
    for (ListNode* node = root->GetNext(); node && node != root;)
    {
        ListNode* next = node->GetNext();
        MessageData data = MessageData::ObjectOfClass(int(kClassID), this);
        SendMessageToObject(static_cast<MeshObjectUser*>(node)->GetUser(), message, data);
        node = next;
    }
}

void Mesh::NotifyIntermediateUsers(bool deleted)
{
    ListNode* root = &m_IntermediateUsers.root();
    // Here too a callback may unlink its own user, but it must not remove the next one, whose node
    // is already held.
    for (ListNode* node = root->GetNext(); node && node != root;)
    {
        ListNode* next = node->GetNext();
        MeshIntermediateUser* user = static_cast<MeshIntermediateUser*>(node);
        if (deleted)
            user->OnMeshDeleted(*this);
        else
            user->OnMeshBoundsChanged(*this);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    NotifyObjectUsers(kDidModifyBounds);
    NotifyIntermediateUsers(false);
}

// The flag is cleared after the wait, so further calls return at once until it is set again.
// Without a device there is nothing to wait for, and the flag is cleared all the same.
void Mesh::WaitOnRenderThreadUse()
{
    if (!m_WaitOnCPUFence)
        return;
    if (IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(m_CurrentCPUFence);
    m_WaitOnCPUFence = false;
}

// --- Registration -------------------------------------------------------------

namespace
{
void RegisterClass_Mesh()
{
    // The parent class has to be registered before Mesh can name it as its base.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::Mesh), int(ClassID::NamedObject), "Mesh", int(sizeof(Mesh)),
                          ProduceObjectOfClass<Mesh>, false);
}
} // namespace

void RegisterMeshClass()
{
    RegisterClassImplementation(int(ClassID::Mesh), ClassCallbacks {RegisterClass_Mesh, nullptr, nullptr, nullptr});
}

Mesh* CreateMeshFromCode()
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    // A mesh made by code has no stored data to load, so Reset comes first and the awake step then
    // runs on that state. A failed Produce is passed on as null.
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return mesh;
}
