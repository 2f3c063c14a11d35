/*
 * Resolves the mesh handed over by the filter, caches it, and draws it alone or in batches.
 * Changes to the mesh or transform only set dirty flags; the hidden scaled copy is brought up to
 * date when GetMeshUsedForRendering is next called. Both the single draw and the batch path obtain
 * their mesh through that method, so they agree on which vertices are drawn. RenderMultiple splits
 * its records into consecutive runs, tries a static or a dynamic batch for each, and draws one by
 * one whatever was not batched. Non-empty subset indices mark a renderer as part of a static
 * batch, which changes its bounds, its batch key and its use of the scaled copy.
 */
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/BuildSettingsInterface.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// A scale matrix within this of the one a copy was built with keeps the copy.
constexpr float kScaledMeshTolerance = 0.00001f;
// Hide flags of the hidden scaled copy: hidden, not saved.
constexpr int kHiddenMeshFlags = 13;

// Compares element by element with an absolute tolerance, so a matrix with a single scale factor
// moved from 2.0 to 2.001 counts as different.
bool NearlyEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.m_Data[i] - b.m_Data[i]) > kScaledMeshTolerance)
            return false;
    return true;
}
} // namespace

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererMesh, label, creationMode), m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    // The copy is a separate object that nothing else here would destroy, and the node must leave
    // the mesh's user list before the renderer's memory goes, or the mesh would message a dead
    // object.
    DeleteScaledMesh();
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // The mesh reference is not part of the renderer's stored data. If the filter awoke first, the
    // reference is already set; if not, this resolves nothing and the filter's later SetSharedMesh
    // does the work.
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(DeactivateMode deactivateMode)
{
    Renderer::Deactivate(deactivateMode);
    DeleteScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int materialIndex, int subMeshIndex)
{
    Renderer::SetSubsetIndex(materialIndex, subMeshIndex);
    // With subset indices present, GetMeshUsedForRendering still prefers an existing copy over the
    // cached mesh. The copy has to go, or the renderer would keep drawing it instead of the
    // combined mesh.
    DeleteScaledMesh();
}

// --- Mesh -------------------------------------------------------------------------------------------

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

// Brings the cached pointer, the flags and the user-list entry in line with the reference. It
// returns early when the resolved mesh is unchanged, so repeated calls cost little and keep the
// subset indices.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh == m_CachedMesh)
        return;
    // A renderer moved to another mesh leaves its static batch.
    if (m_CachedMesh)
        ClearSubsetIndices();
    // Both flags are needed: the first makes the next draw look at the copy again, the second
    // stops it from keeping a copy of the old mesh just because the scale still matches.
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    m_CachedMesh = mesh;
    m_TransformDirty = true;
    // Called after the new pointer is stored, because the local bounds are computed from the
    // cached mesh.
    BoundsChanged();
    // The node sits in one mesh's user list at a time, so it leaves the old list before joining
    // the new one. With a null mesh it stays in none.
    m_MeshNode.RemoveFromList();
    if (mesh)
        mesh->AddObjectUser(m_MeshNode);
}

void MeshRenderer::OnTransformChanged(int changeMask)
{
    // Moving or rotating leaves the baked vertices valid, so only a scale change puts the copy in
    // doubt.
    if (changeMask & kScaleChanged)
        m_ScaledMeshDirty = true;
    TransformChanged();
}

void MeshRenderer::OnDidModifyMeshBounds()
{
    // Only the bounds are refreshed here; the scaled copy is not marked for rebuilding.
    m_TransformDirty = true;
    BoundsChanged();
}

void MeshRenderer::OnDidModifyMesh()
{
    // The vertices changed while the scale may not have, so the modified flag is set too and
    // forces the copy to be refilled despite an equal scale matrix.
    m_ScaledMeshDirty = true;
    m_MeshWasModified = true;
    m_TransformDirty = true;
    BoundsChanged();
}

// Looks the copy up by id on each call instead of keeping a pointer that could dangle. The class
// check rejects an object of another kind found under that id.
Mesh* MeshRenderer::GetScaledCopy() const
{
    if (!m_ScaledMesh || m_ScaledMesh->meshID == 0)
        return nullptr;
    Object* object = Object::FindByInstanceID(m_ScaledMesh->meshID);
    return object && object->IsDerivedFrom(int(ClassID::Mesh)) ? static_cast<Mesh*>(object) : nullptr;
}

void MeshRenderer::DeleteScaledMesh()
{
    if (!m_ScaledMesh)
        return;
    // The copy may already have been destroyed elsewhere; in that case only the record is dropped.
    if (GetScaledCopy())
        Object::DestroyByInstanceID(m_ScaledMesh->meshID);
    m_ScaledMesh.reset();
    m_ScaledMeshDirty = false;
}

// Chooses between the cached mesh and the scaled copy, creating or refilling the copy when needed.
// It can therefore create or destroy an object in the middle of drawing, and a pointer from an
// earlier call may be stale once the transform or mesh has changed.
Mesh* MeshRenderer::GetMeshUsedForRendering()
{
    Mesh* mesh = m_CachedMesh;
    if (!mesh)
        return nullptr;
    Mesh* copy = GetScaledCopy();
    if (m_ScaledMesh && !copy)
    {
        // Destroyed elsewhere: built again below.
        m_ScaledMesh.reset();
        m_ScaledMeshDirty = true;
    }
    // A renderer in a static batch never bakes scale: it has to keep drawing the shared combined
    // mesh to be batched with the others.
    if (!m_ScaledMeshDirty || !m_SubsetIndices.empty())
        return copy ? copy : mesh;

    // Cleared before the work, so each scale or mesh change is examined once; later draws leave at
    // the test above.
    m_ScaledMeshDirty = false;
    Matrix4x4f withoutScale, scale;
    float uniformScale = 1.0f;
    const int kind = int(GetTransformForRendering().GetWorldMatrixAndScale(withoutScale, scale, uniformScale));
    // Scale (2, 2, 2) is uniform and needs no copy, while (1, 2, 1) does. A mesh without vertices
    // has nothing to bake, so it also drops the copy and is drawn as it is.
    if ((kind & kNonUniformScaleTransform) == 0 || mesh->GetVertexCount() == 0)
    {
        DeleteScaledMesh();
        m_MeshWasModified = false;
        return mesh;
    }
    // The dirty flag only says that something may have changed. If the scale ended up where it was
    // and the mesh was not edited, the vertices are not transformed again.
    if (copy && NearlyEqual(m_ScaledMesh->scale, scale) && !m_MeshWasModified)
        return copy;
    // An existing copy is refilled in place and keeps its instance id; a new object is made only
    // when there is none.
    if (!copy)
    {
        m_ScaledMesh = std::make_unique<ScaledMesh>();
        copy = CreateMeshFromCode();
        copy->SetHideFlags(kHiddenMeshFlags);
        m_ScaledMesh->meshID = copy->GetInstanceID();
    }
    m_MeshWasModified = false;
    m_ScaledMesh->scale = scale;
    copy->CopyTransformed(*mesh, scale);
    return copy;
}

// Picks the box that fits what is drawn: the whole mesh normally, only this renderer's own
// sub-meshes inside a static batch. Using the combined mesh's bounds there would make every member
// as large as the batch.
void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_TransformInfo.localAABB;
    if (!m_CachedMesh)
    {
        local = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    if (m_SubsetIndices.empty())
    {
        local = m_CachedMesh->GetBounds();
        return;
    }
    const int subMeshes = m_CachedMesh->GetSubMeshCount();
    // Checked before any sub-mesh is read, because the clamp returns 0 for an empty mesh and that
    // index would not exist.
    if (subMeshes == 0)
    {
        local = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    // Subset indices come from stored data: each is clamped to the combined
    // mesh's sub-meshes, as the draw path does.
    const int materials = GetMaterialCount();
    if (materials == 1)
    {
        local = m_CachedMesh->GetSubMesh(ClampSubMeshIndex(*m_CachedMesh, GetSubsetIndex(0))).localAABB;
        return;
    }
    // With zero materials the loop adds nothing, the bounds stay invalid and the box falls back to
    // zero.
    MinMaxBounds bounds;
    for (int i = 0; i < materials; ++i)
        bounds.EncapsulateAABB(m_CachedMesh->GetSubMesh(ClampSubMeshIndex(*m_CachedMesh, GetSubsetIndex(i))).localAABB);
    if (bounds.IsValid())
        local.SetFromMinMax(bounds);
    else
        local = AABB(Vector3f::zero, Vector3f::zero);
}

// RenderMultiple uses this as its grouping key: equal non-zero values mean the same combined mesh,
// and 0 means the renderer is in no static batch.
int MeshRenderer::GetStaticBatchIndex() const
{
    return m_CachedMesh && !m_SubsetIndices.empty() ? m_CachedMesh->GetInstanceID() : 0;
}

int MeshRenderer::GetMeshID() const
{
    return m_CachedMesh ? int(m_CachedMesh->GetInternalMeshID()) : 0;
}

// --- Drawing ----------------------------------------------------------------------------------------

int ClampSubMeshIndex(const Mesh& mesh, int subsetIndex)
{
    // With 3 sub-meshes, index 5 becomes 2 and -1 becomes 0. For an empty mesh the result 0 is not
    // a valid index, so callers must check the count themselves; the early return also keeps
    // std::clamp from getting an upper limit below its lower one.
    const int count = mesh.GetSubMeshCount();
    if (count == 0)
        return 0;
    return std::clamp(subsetIndex, 0, count - 1);
}

void DrawMeshRaw(VBO& vbo, const Mesh& mesh, const VertexChannelBindings& channels, int subsetIndex)
{
    if (mesh.GetSubMeshCount() == 0)
        return;
    const SubMesh& s = mesh.GetSubMesh(ClampSubMeshIndex(mesh, subsetIndex));
    vbo.DrawVBO(channels, s.firstByte, s.indexCount, s.topology, int(s.firstVertex), int(s.vertexCount));
}

void DrawMeshSubMesh(const VertexChannelBindings& channels, Mesh& mesh, int subsetIndex)
{
    if (VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap()))
        DrawMeshRaw(*vbo, mesh, channels, subsetIndex);
}

void MeshRenderer::Render(int subsetIndex, const VertexChannelBindings& channels)
{
    Mesh* mesh = GetMeshUsedForRendering();
    if (!mesh)
        return;
    // Set before the draw so that this renderer's own property values apply to it.
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    DrawMeshSubMesh(channels, *mesh, subsetIndex);
}

// The component limit tightens with the channels read: with 3 channels all 300 vertices pass
// (900), with 4 only 225 do, since 226 x 4 is 904. A mesh with stream compression or without index
// data is refused whatever its size.
bool MeshRenderer::CanDynamicBatch(const Mesh& mesh, uint32_t channelMask, int vertexCount)
{
    return mesh.GetStreamCompression() == 0 && mesh.GetIndexBufferSize() != 0 &&
           vertexCount <= kDynamicBatchingMaxVertices &&
           vertexCount * std::popcount(channelMask) <= kDynamicBatchingMaxComponents;
}

namespace
{
// What one record draws with. Without a mesh all three stay null; with one, the buffer and the
// sub-mesh can each still be null, so callers test the fields they use.
struct RecordMesh
{
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    const SubMesh* subMesh = nullptr;
};

RecordMesh MeshOf(const BatchInstance& instance, uint32_t channelMask)
{
    RecordMesh out;
    // The cast is unchecked: each renderer in the records must be a MeshRenderer.
    MeshRenderer* renderer = static_cast<MeshRenderer*>(instance.renderer);
    out.mesh = renderer->GetMeshUsedForRendering();
    if (!out.mesh)
        return out;
    out.vbo = out.mesh->GetSharedVBO(channelMask);
    if (out.mesh->GetSubMeshCount() > 0)
        out.subMesh = &out.mesh->GetSubMesh(ClampSubMeshIndex(*out.mesh, instance.subsetIndex));
    return out;
}

// Index budget of the first sub-mesh in a run. Strips reserve extra indices: strips of 10 and 20
// count as 11 here plus 23 where the second is added, 34 in all.
int IndicesOf(const SubMesh& s)
{
    return int(s.indexCount) + (s.topology == kTopologyTriangleStrip ? 1 : 0);
}

// Draws the run from the combined mesh's own vertex buffer, gathering only the index ranges. A
// false return means nothing was drawn and the caller must draw the records singly, as it does for
// a run of one.
bool DrawStaticBatch(VBO& vbo, const BatchInstance* instances, size_t count, const VertexChannelBindings& channels,
                     Mesh& mesh, uint32_t channelMask)
{
    IndexBufferData indices;
    mesh.GetIndexBufferData(indices);
    if (count <= 1 || !indices.indices)
        return false;
    GfxDevice& device = GetGfxDevice();
    // The sub-mesh pointers are used untested here and in the loop, because the caller admits only
    // records that have one.
    device.BeginIndexBatch(channels, MeshOf(instances[0], channelMask).subMesh->topology);
    for (size_t k = 0; k < count; ++k)
    {
        const SubMesh& s = *MeshOf(instances[k], channelMask).subMesh;
        // The indices are 16-bit, so the byte offset is halved: firstByte 600 is index 300.
        device.AddIndexBatchMesh(int(s.firstVertex), int(s.vertexCount), indices, int(s.firstByte / 2),
                                 int(s.indexCount));
    }
    // The first record's matrix serves the whole batch, so the members' vertices must already
    // share one space.
    device.DrawIndexBatch(&vbo, instances[0].xform, instances[0].xformType, int(mesh.GetChannelsInVBO()));
    mesh.SetCurrentCPUFence(device.InsertCPUFence());
    return true;
}

// Joins small meshes by having the device transform their vertices with each record's own matrix
// into one temporary batch. It returns false before adding anything when the run has one record or
// the device cannot begin the batch.
bool DrawDynamicBatch(const BatchInstance* instances, size_t count, int totalVertices, int totalIndices,
                      const VertexChannelBindings& channels, uint32_t usedChannels, int topology, uint32_t channelMask)
{
    if (count <= 1)
        return false;
    GfxDevice& device = GetGfxDevice();
    // Taken before the batch begins and stamped on every mesh read; the InsertCPUFence call after
    // the draw then puts the matching fence in place.
    const uint32_t fence = device.GetNextCPUFence();
    if (!device.BeginVertexBatch(channels, usedChannels, totalVertices, totalIndices, topology))
        return false;
    for (size_t k = 0; k < count; ++k)
    {
        const RecordMesh m = MeshOf(instances[k], channelMask);
        if (!m.mesh || !m.subMesh)
            continue;
        VertexBufferData vertices;
        IndexBufferData indices;
        m.mesh->GetVertexBufferData(vertices, usedChannels);
        m.mesh->GetIndexBufferData(indices);
        m.mesh->SetCurrentCPUFence(fence);
        device.AddVertexBatchMesh(instances[k].xform, vertices, int(m.subMesh->firstVertex),
                                  int(m.subMesh->vertexCount), indices, int(m.subMesh->firstByte / 2),
                                  int(m.subMesh->indexCount));
    }
    // The batch is drawn with an identity world matrix from vertices already
    // transformed: a uniform scale is now in the normals, which need
    // normalising.
    int transformType = instances[0].xformType;
    if (transformType & kUniformScaleTransform)
        transformType = (transformType & ~kUniformScaleTransform) | kNonUniformScaleTransform;
    // The vertices are already scaled by their own matrices, so the scale left from earlier draws
    // must not be applied again.
    device.SetScaleVector(1.0f);
    device.DrawVertexBatch(transformType);
    device.InsertCPUFence();
    return true;
}
} // namespace

// Walks the records in order, growing a run from i to j while the next record is compatible.
// Records are not reordered, so compatible ones batch only when adjacent. The first record's
// property block is applied to all of them, so callers must pass records that share it.
void MeshRenderer::RenderMultiple(const BatchInstance* instances, size_t count, const VertexChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // Remembered up front because a dynamic batch sets the scale to 1; each single draw puts this
    // value back.
    const float savedScale = device.GetBuiltinParamValues().GetInstanceVectorParam().w;
    const MaterialPropertyBlock* properties = count ? instances[0].renderer->GetCustomProperties() : nullptr;
    if (properties)
        device.SetMaterialProperties(*properties);
    const uint32_t mask = channels.GetSourceMap();
    const int maxIndices = GetMaxIndexBatchIndices();
    const bool dynamicBatching = GetBuildSettingsInterface().GetEnableDynamicBatching();

    size_t i = 0;
    while (i < count)
    {
        const RecordMesh first = MeshOf(instances[i], mask);
        // A record that cannot be drawn is skipped here. Met inside a run it ends that run, and
        // the outer loop then comes back to it as a first record.
        if (!first.mesh || !first.vbo || !first.subMesh)
        {
            ++i;
            continue;
        }
        // The channels both present in the mesh and read by the shader. One batch has one vertex
        // layout, so every member must give the same set.
        const uint32_t used = first.mesh->GetChannelsInVBO() & mask;
        const int key = instances[i].renderer->GetStaticBatchIndex();
        const SubMesh& s = *first.subMesh;
        int indices = IndicesOf(s);
        size_t j = i + 1;
        bool drawn = false;

        if (key != 0)
        {
            for (; j < count; ++j)
            {
                const BatchInstance& next = instances[j];
                if (next.xformType != instances[i].xformType || next.renderer->GetStaticBatchIndex() != key)
                    break;
                const RecordMesh m = MeshOf(next, mask);
                if (!m.mesh || !m.subMesh || m.subMesh->topology != s.topology || m.vbo != first.vbo ||
                    (m.mesh->GetChannelsInVBO() & mask) != used)
                    break;
                const int add = int(m.subMesh->indexCount) + (s.topology == kTopologyTriangleStrip ? 3 : 0);
                // Tested before the record is taken, so the run never exceeds the device's limit;
                // the record that did not fit starts the next run.
                if (indices + add > maxIndices)
                    break;
                indices += add;
            }
            drawn = DrawStaticBatch(*first.vbo, instances + i, j - i, channels, *first.mesh, mask);
        }
        else if (dynamicBatching && CanDynamicBatch(*first.mesh, mask, int(s.vertexCount)) && indices < maxIndices &&
                 s.topology != kTopologyLineStrip)
        {
            int vertices = int(s.vertexCount);
            for (; j < count; ++j)
            {
                const BatchInstance& next = instances[j];
                // A static-batch member ends the run, so that it can start a static batch of its
                // own.
                if (next.xformType != instances[i].xformType || next.renderer->GetStaticBatchIndex() != 0)
                    break;
                const RecordMesh m = MeshOf(next, mask);
                if (!m.mesh || !m.subMesh || m.subMesh->topology != s.topology ||
                    !CanDynamicBatch(*m.mesh, mask, int(m.subMesh->vertexCount)))
                    break;
                const int addVertices = int(m.subMesh->vertexCount);
                const int addIndices = int(m.subMesh->indexCount) + (s.topology == kTopologyTriangleStrip ? 3 : 0);
                // The vertex total stays within what 16-bit indices can address: at 65400
                // vertices, a mesh of 200 would reach 65600 and is left for the next run.
                if (vertices + addVertices > kDynamicBatchingMaxBatchVertices || indices + addIndices > maxIndices ||
                    !m.vbo || (m.mesh->GetChannelsInVBO() & mask) != used)
                    break;
                vertices += addVertices;
                indices += addIndices;
            }
            // Nothing to draw counts as drawn, which keeps an empty batch from the device and
            // skips the single draws as well.
            if (vertices == 0 || indices == 0)
                drawn = true;
            else
                drawn = DrawDynamicBatch(instances + i, j - i, vertices, indices, channels, used, s.topology, mask);
        }

        if (!drawn)
        {
            // Draws the whole run singly, whether it was never batchable, held one record or was
            // turned down by a batch function. Those functions refuse before drawing, so nothing
            // appears twice.
            for (size_t k = i; k < j; ++k)
            {
                const RecordMesh m = MeshOf(instances[k], mask);
                if (!m.mesh || !m.vbo)
                    continue;
                if (properties)
                    device.SetMaterialProperties(*properties);
                device.SetScaleVector(savedScale);
                device.SetWorldMatrixAndTransformType(instances[k].xform.GetPtr(), instances[k].xformType);
                DrawMeshRaw(*m.vbo, *m.mesh, channels, instances[k].subsetIndex);
            }
        }
        // Since j starts at i + 1, each pass consumes at least one record and the loop ends.
        i = j;
    }
}

// --- Local bounds of a game object --------------------------------------------------------------------

bool GetGameObjectLocalAABB(const Kavio::GameObject& gameObject, AABB& out)
{
    Renderer* renderer = static_cast<Renderer*>(gameObject.QueryComponentByClassID(int(ClassID::Renderer)));
    // An inactive object or a renderer that is not renderable falls through to the filter's mesh
    // bounds instead of failing.
    if (renderer && gameObject.IsActive() && renderer->GetRenderable())
    {
        // The cached box and matrix may be out of date after a move or mesh change, so they are
        // refreshed before being read.
        renderer->RefreshTransformInfoIfDirty();
        const TransformInfo& info = renderer->GetCachedTransformInfo();
        // The box goes from the renderer's space to world and back into the object's own space.
        // Where the two matrices cancel out, it comes through unchanged. The game object must have
        // a transform, as the result is used without a test.
        const Matrix4x4f worldToLocal = gameObject.QueryTransform()->GetWorldToLocalMatrix();
        Matrix4x4f local;
        MultiplyMatrices4x4Fast(&worldToLocal, &info.worldMatrix, &local);
        out = TransformAABB(info.localAABB, local);
        return true;
    }
    if (const MeshFilter* filter = static_cast<const MeshFilter*>(gameObject.QueryComponentByClassID(int(ClassID::MeshFilter))))
    {
        if (Mesh* mesh = filter->GetMeshPPtr().Resolve())
        {
            out = mesh->GetBounds();
            return true;
        }
    }
    out = AABB(Vector3f::zero, Vector3f::zero);
    return false;
}

// --- Class ------------------------------------------------------------------------------------------------

namespace
{
void OnMeshRendererTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->OnTransformChanged(int(data.value));
}
void OnMeshBounds(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnDidModifyMeshBounds();
}
void OnMeshDelete(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnDidModifyMeshDelete();
}
void OnMeshModified(Object* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnDidModifyMesh();
}

void RegisterClass_MeshRenderer()
{
    // The Renderer class has to exist before its id is given as the base.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::MeshRenderer), int(ClassID::Renderer), "MeshRenderer", int(sizeof(MeshRenderer)),
                          ProduceObjectOfClass<MeshRenderer>, false);
}

void InitializeClass_MeshRenderer()
{
    const int id = int(ClassID::MeshRenderer);
    // The transform message carries its change mask as an integer, which the handler passes on so
    // that scale changes can be told from plain moves.
    RegisterMessageHandler(id, kTransformChanged, OnMeshRendererTransformChanged, kMessageInt);
    RegisterMessageHandler(id, kDidModifyBounds, OnMeshBounds, kDidModifyBounds.parameterKind);
    RegisterMessageHandler(id, kDidDeleteMesh, OnMeshDelete, kDidDeleteMesh.parameterKind);
    RegisterMessageHandler(id, kDidModifyMesh, OnMeshModified, kDidModifyMesh.parameterKind);
}
} // namespace

void RegisterMeshRendererClass()
{
    RegisterClassImplementation(int(ClassID::MeshRenderer),
                                ClassCallbacks {RegisterClass_MeshRenderer, InitializeClass_MeshRenderer, nullptr, nullptr});
}
