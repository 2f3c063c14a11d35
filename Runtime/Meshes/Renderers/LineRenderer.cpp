/*
 * Draws a line through a list of points as a camera-dependent triangle strip, and holds the strip
 * helpers it draws with. The setters change the points and parameters and report changed bounds,
 * and UpdateTransformInfo turns the points into boxes. Render brings the points to world space,
 * has BuildStripChunk write vertices into the device's dynamic buffer, then draws them with
 * DrawStripChunk. The build must succeed before the draw, which uses the chunk just released. At
 * least two points and a current camera are needed for anything to appear.
 */
#include "Runtime/Meshes/Renderers/LineRenderer.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// The chunk's memory is written as LineStripVertex, so this set of channels must match that
// struct's layout.
constexpr uint32_t kStripChannels = kVertexBit | kColorBit | kTexCoord0Bit;
} // namespace

// --- Shared strip drawing ------------------------------------------------------------------------------

Camera* GetCurrentStripCamera()
{
    Object* current = GetCameraRegistryInterface().GetCurrentCamera();
    return current && current->IsDerivedFrom(ClassID::Camera) ? static_cast<Camera*>(current) : nullptr;
}

// Up to kStackPoints points live inside the object and larger counts go to a temporary allocation.
// The allocation is not initialised, so the caller must write each point before reading it.
StripPoints::StripPoints(int count) : m_Points(m_Stack)
{
    if (count > kStackPoints)
        m_Points = static_cast<Vector3f*>(KAVIO_MALLOC(kMemTempAlloc, size_t(count) * sizeof(Vector3f)));
}

StripPoints::~StripPoints()
{
    // The pointer itself records which storage is in use; only the allocated one may be freed.
    if (m_Points != m_Stack)
        KAVIO_FREE(kMemTempAlloc, m_Points);
}

bool BuildStripChunk(LineParameters& params, const Camera& camera, const Vector3f* points, int count)
{
    // Two vertices a point, counted in 64 bits: the chunk's vertex count is
    // an int, and a strip it cannot count is refused like one the buffer
    // has no room for.
    const int64_t vertexCount = 2 * int64_t(count);
    // A count of 1,100,000,000 gives 2,200,000,000 vertices, more than an int holds, but the
    // 64-bit comparison still rejects it.
    if (count < 0 || vertexCount > kMaxStripVertices)
        return false;
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    if (!buffer.GetChunk(kStripChannels, int(vertexCount), 0, DynamicVBO::kDrawTriangleStrip, &vertices, nullptr))
        return false;
    // The output pointer is valid only while the chunk is held. It is cleared again before the
    // release, so the parameters, which outlive this call, keep no stale address.
    params.outVertices = static_cast<LineStripVertex*>(vertices);
    params.cameraMatrix = camera.GetWorldToCameraMatrix();
    BuildLineStrip(params, points, count);
    params.outVertices = nullptr;
    buffer.ReleaseChunk(int(vertexCount), 0);
    return true;
}

void DrawStripChunk(const BaseRenderer& renderer, const Camera& camera, const VertexChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // The strip was built with the world-to-camera matrix, so the camera-to-world matrix is its
    // world matrix. This must be the same camera that built the chunk.
    device.SetWorldMatrix(camera.GetCameraToWorldMatrix().GetPtr());
    if (MaterialPropertyBlock* block = renderer.GetCustomProperties())
        device.SetMaterialProperties(*block);
    device.GetDynamicVBO().DrawChunk(channels);
}

// --- LineRenderer ----------------------------------------------------------------------------------------

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererLine, label, creationMode), m_Positions(label)
{
    // There are no points yet; Reset or AwakeAfterLoad turns rendering on once a line exists.
    SetRenderable(false);
}

LineRenderer::~LineRenderer() = default;

// The field names identify the values in serialised data, so renaming one needs a matching entry
// in InitializeClass_LineRenderer.
template <class TransferFunction> void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Positions, "m_Positions", TransferMetaFlags(0x800));
    transfer.Transfer(m_Parameters, "m_Parameters", TransferMetaFlags(0x800));
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

KAVIO_INSTANTIATE_TRANSFER(LineRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(LineRenderer)

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    // The default line is one unit long, along z. The resize leaves both points uninitialised, so
    // both are assigned.
    m_Positions.resize_uninitialized(2);
    m_Positions[0] = Vector3f(0.0f, 0.0f, 0.0f);
    m_Positions[1] = Vector3f(0.0f, 0.0f, 1.0f);
    m_Parameters.m_StartColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.m_EndColor = ColorRGBA32(255, 255, 255, 255);
    SetRenderable(true);
}

void LineRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // Loaded data may hold fewer than two points, so whether the line can render is worked out
    // from the count.
    SetRenderable(m_Positions.size() >= 2);
    if ((int(awakeMode) & 1) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateRenderer()
{
    UpdateSceneRegistration();
    if (m_BoundsDirty)
        BoundsChanged();
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    SetUpdateListMembership(true);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetUpdateListMembership(true);
    // Valid indices run from 0 to size - 1. A bad one logs an error and changes no point, though
    // the bounds are still reported as changed.
    if (index < 0 || index >= int(m_Positions.size()))
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Positions[size_t(index)] = position;
    BoundsChanged();
}

bool LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", GetInstanceID());
        // After the error a negative count acts as 0: the line is emptied, stops rendering, and
        // the call still returns true.
        count = 0;
    }
    // The count comes from a script: memory for it may not be had, and then
    // the line stays as it was.
    if (!m_Positions.try_resize_initialized(size_t(count), Vector3f(0.0f, 0.0f, 0.0f)))
        return false;
    SetUpdateListMembership(true);
    SetRenderable(count >= 2);
    BoundsChanged();
    return true;
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    BoundsChanged();
}

// Colours do not affect the line's extent, so unlike the other setters this one leaves the bounds
// alone.
void LineRenderer::SetColors(const ColorRGBA& start, const ColorRGBA& end)
{
    ColorRGBAfToRGBA32(start, m_Parameters.m_StartColor);
    ColorRGBAfToRGBA32(end, m_Parameters.m_EndColor);
}

// The matrix and the boxes are refreshed separately, each only when its own dirty flag is set.
// Neither flag is cleared here.
void LineRenderer::UpdateTransformInfo()
{
    const Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = int(transform.GetWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (!m_BoundsDirty)
        return;
    MinMaxBounds box;
    // The points (0, 0, 0) and (0, 0, 1) give a box centred at (0, 0, 0.5) with half-size (0, 0,
    // 0.5).
    for (const Vector3f& p : m_Positions)
        box.Encapsulate(p);
    AABB bounds;
    bounds.SetFromMinMax(box);
    // The box is exact in the space the points are stored in. The other one is derived by
    // transforming that box, so under a rotation it can be larger than the points need.
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = bounds;
        m_TransformInfo.localAABB = TransformAABB(bounds, transform.GetWorldToLocalMatrix());
    }
    else
    {
        m_TransformInfo.localAABB = bounds;
        m_TransformInfo.worldAABB = TransformAABB(bounds, transform.GetLocalToWorldMatrix());
    }
}

void LineRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    const int count = int(m_Positions.size());
    Camera* camera = GetCurrentStripCamera();
    // One point has no direction to build a strip along, and without a camera there is nothing to
    // face it to.
    if (count < 2 || !camera)
        return;
    // The points are copied so that the stored ones stay in their own space; the strip is built
    // from world positions in both cases.
    StripPoints world(count);
    if (m_UseWorldSpace)
        std::copy(m_Positions.begin(), m_Positions.end(), world.Get());
    else
    {
        const Transform& transform =
            *static_cast<Transform*>(GetGameObject().QueryComponentExactClassID(int(ClassID::Transform)));
        for (int i = 0; i < count; ++i)
            world.Get()[i] = transform.TransformPoint(m_Positions[size_t(i)]);
    }
    MinMaxBounds unused;
    // The builder's bounds go to a local that nobody reads. The pointer is cleared straight after
    // the build because m_Parameters outlives this function.
    m_Parameters.outBounds = &unused;
    const bool built = BuildStripChunk(m_Parameters, *camera, world.Get(), count);
    m_Parameters.outBounds = nullptr;
    // When the buffer had no room, the line is skipped for this draw.
    if (built)
        DrawStripChunk(*this, *camera, channels);
}

namespace
{
void RegisterClass_LineRenderer()
{
    // The base class must be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::LineRenderer), int(ClassID::Renderer), "LineRenderer", int(sizeof(LineRenderer)),
                          ProduceObjectOfClass<LineRenderer>, false);
}

void InitializeClass_LineRenderer()
{
    // Serialised data that calls the field m_WorldSpace is read into m_UseWorldSpace.
    SafeBinaryRead::RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}
} // namespace

void RegisterLineRendererClass()
{
    RegisterClassImplementation(
        int(ClassID::LineRenderer),
        ClassCallbacks{RegisterClass_LineRenderer, InitializeClass_LineRenderer, nullptr, nullptr});
}
