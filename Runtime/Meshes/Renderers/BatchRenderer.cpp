/*
 * Queues consecutive draws as records and submits them in groups, with immediate mesh draws,
 * procedural draws and an interpolation helper alongside. Add ends the current run when the
 * bindings or renderer type change, then either appends a record or draws directly. Flush chooses
 * the draw path from the record count and type, then resets the run. Records wait until the next
 * flush, so the caller must Flush after its last Add and keep the bindings object alive until
 * then.
 */
#include "Runtime/Meshes/Renderers/BatchRenderer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
constexpr size_t kInitialRecords = 128;
// The position channel bound to program input 1.
constexpr uint32_t kPositionInputBit = 1u << kVertexCompVertex;

// Indexed by renderer type up to and including kRendererIntermediate, hence the extra slot. A null
// entry means that the type has no batch draw.
BatchDrawFunction s_BatchDraws[kRendererIntermediate + 1] = {};

BatchDrawFunction BatchDrawOf(int type)
{
    return type >= 0 && type <= kRendererIntermediate ? s_BatchDraws[type] : nullptr;
}
} // namespace

void SetRendererTypeBatchDraw(RendererType type, BatchDrawFunction draw)
{
    // The mesh type is refused because Flush sends it to RenderMultiple before it looks at this
    // table.
    if (type <= kRendererIntermediate && type != kRendererMesh)
        s_BatchDraws[type] = draw;
}

BatchRenderer::BatchRenderer() : m_Records(kMemTempAlloc)
{
    m_Records.reserve(kInitialRecords);
}

BatchInstance& BatchRenderer::AppendInstance()
{
    // Capacity doubles when full, for example from 128 to 256; the max covers a capacity of 0.
    // Growth may move the storage, so a returned reference is good only until the next append.
    if (m_Records.size() == m_Records.capacity())
        m_Records.reserve(std::max<size_t>(1, m_Records.capacity() * 2));
    m_Records.resize_uninitialized(m_Records.size() + 1);
    return m_Records.back();
}

void BatchRenderer::Add(BaseRenderer& renderer, int subsetIndex, const VertexChannelBindings* channels,
                        const Matrix4x4f& world, int transformType)
{
    const int type = renderer.GetRendererType();
    // This must run before the two fields below are overwritten, because Flush draws the waiting
    // records with the old bindings and type.
    if (channels != m_CurrentChannels || type != m_CurrentType)
        Flush();
    m_CurrentChannels = channels;
    m_CurrentType = type;

    // Mesh renderers batch through RenderMultiple; other kinds through the
    // batch draw their subsystem handed in, else one at a time.
    const bool batchable =
        ((channels->GetInputMask() & kPositionInputBit) != 0 && type == kRendererMesh) || BatchDrawOf(type);
    if (!batchable)
    {
        // A change of kind was flushed above, so this direct draw keeps its place in the
        // submission order.
        SetDeviceWorldMatrix(world, transformType);
        renderer.Render(subsetIndex, *channels);
        return;
    }
    // The new record is uninitialised memory, so its fields must be assigned here before a flush
    // reads them.
    BatchInstance& record = AppendInstance();
    record.xform = world;
    record.renderer = static_cast<Renderer*>(&renderer);
    record.subsetIndex = subsetIndex;
    record.xformType = transformType;
}

void BatchRenderer::Flush()
{
    // A lone record gains nothing from batching and takes the same path as an unbatchable draw.
    if (m_Records.size() == 1)
    {
        const BatchInstance& record = m_Records[0];
        SetDeviceWorldMatrix(record.xform, record.xformType);
        static_cast<BaseRenderer*>(record.renderer)->Render(record.subsetIndex, *m_CurrentChannels);
    }
    else if (m_Records.size() >= 2 && m_CurrentType == kRendererMesh)
        MeshRenderer::RenderMultiple(m_Records.data(), m_Records.size(), *m_CurrentChannels);
    else if (BatchDrawFunction draw = m_Records.size() >= 2 ? BatchDrawOf(m_CurrentType) : nullptr)
        draw(m_Records.data(), m_Records.size(), *m_CurrentChannels);
    // With the list empty and the bindings null, the next Add starts a new run, and a second Flush
    // in a row draws nothing.
    m_Records.resize_uninitialized(0);
    m_CurrentChannels = nullptr;
    m_CurrentType = 0;
}

void SetDeviceWorldMatrix(const Matrix4x4f& world, int transformType)
{
    GetGfxDevice().SetWorldMatrixAndTransformType(world.GetPtr(), transformType);
}

void DrawMeshNow(Mesh& mesh, const VertexChannelBindings& channels, const Matrix4x4f& world, int subsetIndex,
                 int transformType)
{
    GfxDevice& device = GetGfxDevice();
    Object* current = GetCameraRegistryInterface().GetCurrentCamera();
    Camera* camera = current && current->IsDerivedFrom(ClassID::Camera) ? static_cast<Camera*>(current) : nullptr;
    Matrix4x4f savedWorld, savedView;
    // The matrices are copied out, 16 floats each, because the getters return pointers and the
    // device's matrices are replaced below.
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.m_Data);
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.m_Data);
    if (camera)
        device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    SetDeviceWorldMatrix(world, transformType);
    if (subsetIndex == -1)
    {
        // A sub-mesh is skipped when no vertex buffer can be had for these channels.
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            if (VBO* vbo = mesh.GetSharedVBO(channels.GetSourceMap()))
                DrawMeshRaw(*vbo, mesh, channels, i);
    }
    else
        DrawMeshSubMesh(channels, mesh, subsetIndex);
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

void DrawMeshNowMatrix(const VertexChannelBindings& channels, Mesh& mesh, const Matrix4x4f& world, int subsetIndex)
{
    DrawMeshNow(mesh, channels, world, subsetIndex, kUniformScaleTransform);
}

void DrawMeshNowPositionRotation(const VertexChannelBindings& channels, Mesh& mesh, const Vector3f& position,
                                 const Quaternionf& rotation, int subsetIndex)
{
    Matrix4x4f world;
    // The matrix holds only a translation and a rotation, which is why the no-scale flag fits it.
    world.SetTR(position, rotation);
    DrawMeshNow(mesh, channels, world, subsetIndex, kNoScaleTransform);
}

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // Counts of 0 and 1 pass even without instancing support, since only two or more need it.
    if (instanceCount >= 2 && !gGraphicsCaps.hasInstancing)
    {
        ErrorStringObject("Can't do instanced Graphics.DrawProcedural", 0);
        return;
    }
    GetGfxDevice().DrawProcedural(topology, vertexCount, instanceCount);
}

void DrawProceduralIndirect(int topology, bool hasBuffer, uint32_t buffer, uint32_t argumentOffset)
{
    if (!gGraphicsCaps.hasInstancing || !gGraphicsCaps.hasComputeShaders)
    {
        ErrorStringObject("Can't do indirect Graphics.DrawProcedural", 0);
        return;
    }
    if (!hasBuffer || buffer == 0)
    {
        ErrorStringObject("Graphics.DrawProcedural with invalid buffer", 0);
        return;
    }
    GetGfxDevice().DrawProceduralIndirect(topology, buffer, argumentOffset);
}

float SmoothStep(float from, float to, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // This is 3t² - 2t³. With t = 0.25 it gives 0.1875 - 0.03125 = 0.15625, so going from 0 to 10
    // returns 1.5625.
    const float s = t * (3.0f * t) - t * (t * 2.0f * t);
    return (1.0f - s) * from + s * to;
}
