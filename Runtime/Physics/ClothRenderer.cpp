/*
 * Draws the interactive cloth found on the same game object, turning its latest simulated vertices
 * into one vertex and index buffer. A nonzero kit vertex count on the cloth signals new data:
 * Render then has the cloth process its results, clears the count, recomputes the bounds and
 * repacks the buffer. At zero the old buffer is drawn again, unless it lacks a requested channel
 * or the device lost it. UpdateTransformInfo can use up the new data before Render does, while the
 * bounds have yet to be computed. The visibility messages suspend and resume the simulation.
 */
#include "Runtime/Physics/ClothRenderer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// The channels in bit order and their sizes in a packed vertex.
struct ClothChannel
{
    int channel;
    uint32_t bit;
    uint8_t format;
    uint8_t dimension;
    // Bytes in the packed vertex, which must agree with format and dimension: three floats take
    // 12, while a colour has dimension 1 yet takes 4.
    int size;
};
// UpdateVertexBuffer assigns offsets by walking this table but copies the values with handwritten
// calls, so a channel added or moved here must change there too.
const ClothChannel kClothChannels[] = {
    {kChannelVertex, kVertexBit, kChannelFormatFloat, 3, 12},
    {kChannelNormal, kNormalBit, kChannelFormatFloat, 3, 12},
    {kChannelColor, kColorBit, kChannelFormatColor, 1, 4},
    {kChannelTexCoord0, kTexCoord0Bit, kChannelFormatFloat, 2, 8},
    {kChannelTexCoord1, kTexCoord1Bit, kChannelFormatFloat, 2, 8},
    {kChannelTangent, kTangentBit, kChannelFormatFloat, 4, 16},
};

void RegisterClass_ClothRenderer()
{
    // The base class must be known before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::ClothRenderer), int(ClassID::Renderer), "ClothRenderer",
                          int(sizeof(ClothRenderer)), ProduceObjectOfClass<ClothRenderer>, false);
}
} // namespace

ClothRenderer::ClothRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererCloth, label, creationMode)
{
}

ClothRenderer::~ClothRenderer()
{
    // The device is checked again because it may no longer exist when the renderer is destroyed.
    if (m_VBO && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VBO);
}

template <class TransferFunction>
void ClothRenderer::Transfer(TransferFunction& transfer)
{
    // Base fields go first; streamed data is read in the order it was written, so this order is
    // part of the layout.
    Renderer::Transfer(transfer);
    transfer.Transfer(m_PauseWhenNotVisible, "m_PauseWhenNotVisible");
}

KAVIO_INSTANTIATE_TRANSFER(ClothRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ClothRenderer)

void ClothRenderer::Reset()
{
    Renderer::Reset();
    m_PauseWhenNotVisible = true;
}

void ClothRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // Without a device (a program that draws nothing) there is no buffer.
    if (!m_VBO && IsGfxDevice())
    {
        m_VBO = GetGfxDevice().CreateVBO();
        if (m_VBO)
        {
            m_VBO->SetVertexStreamMode(0, kStreamModeDynamic);
            m_VBO->SetIndicesDynamic(true);
        }
        // With no channels recorded, the first Render that requests one packs the buffer even if
        // the cloth's new data was already consumed.
        m_BufferChannels = 0;
        m_MissingChannels = 0;
    }
}

// Looks the cloth up afresh on each call, so no pointer can go stale. Null without a game object
// or a cloth on it, which callers must check.
InteractiveCloth* ClothRenderer::Cloth() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? static_cast<InteractiveCloth*>(
                            gameObject->QueryComponentExactClassID(int(ClassID::InteractiveCloth)))
                      : nullptr;
}

void ClothRenderer::RefreshFromCloth()
{
    InteractiveCloth* cloth = Cloth();
    if (!cloth)
        return;
    cloth->ProcessSimulationResults();
    // Cleared only after processing, so that later draws reuse the buffer until the kit writes
    // again.
    cloth->ConsumeKitData();
    UpdateBounds();
}

void ClothRenderer::UpdateBounds()
{
    InteractiveCloth* cloth = Cloth();
    const int count = cloth ? cloth->GetProcessedVertexCount() : 0;
    const dynamic_array<Vector3f>* vertices = cloth ? &cloth->GetVertices() : nullptr;
    if (count > 0 && vertices && !vertices->empty())
    {
        // Starting from the first vertex, not from zero, keeps the origin out of the box of a
        // cloth far from it.
        Vector3f low = (*vertices)[0], high = (*vertices)[0];
        // The render vertices of every simulated vertex, torn ones included.
        const size_t n = std::min(vertices->size(), size_t(std::max(count, cloth->GetRenderVertexCount())));
        for (size_t i = 1; i < n; ++i)
        {
            const Vector3f& v = (*vertices)[i];
            low = Vector3f(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
            high = Vector3f(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
        }
        // Centre and half size: corners (-1, 0, 0) and (3, 2, 0) give centre (1, 1, 0) and extent
        // (2, 1, 0).
        m_Bounds = AABB((low + high) * 0.5f, (high - low) * 0.5f);
    }
    else
        m_Bounds = AABB(Vector3f::zero, Vector3f::zero);
    BoundsChanged();
    m_ClothBoundsDirty = false;
}

void ClothRenderer::UpdateVertexBuffer(uint32_t requested, uint32_t& missing)
{
    InteractiveCloth* cloth = Cloth();
    if (!cloth || !m_VBO)
        return;
    const dynamic_array<Vector3f>& vertices = cloth->GetVertices();
    const dynamic_array<Vector3f>& normals = cloth->GetNormals();
    const size_t c = vertices.size();
    uint32_t available = kVertexBit | kNormalBit | kColorBit;
    // An optional channel counts as available only with exactly one entry per vertex, so the copy
    // loop can index it like the positions.
    if (cloth->GetUV().size() == c)
        available |= kTexCoord0Bit;
    if (cloth->GetUV2().size() == c)
        available |= kTexCoord1Bit;
    if (cloth->GetTangents().size() == c)
        available |= kTangentBit;
    // A mesh without colours is drawn in white.
    if (cloth->GetColors().size() != c)
        cloth->GetColors().resize_initialized(c, ColorRGBA32(255, 255, 255, 255));
    missing = requested & ~available;
    // Position is packed even when it was not requested.
    const uint32_t chosen = (requested & available) | kVertexBit;

    VertexBufferData data;
    uint32_t stride = 0;
    for (const ClothChannel& layout : kClothChannels)
        if (chosen & layout.bit)
        {
            ChannelInfo& info = data.channels[layout.channel];
            info.stream = 0;
            // Offsets accumulate over the chosen channels only: position, normal and first texture
            // coordinates land at 0, 12 and 24, with a stride of 32.
            info.offset = uint8_t(stride);
            info.format = layout.format;
            info.dimension = layout.dimension;
            stride += uint32_t(layout.size);
        }
    // The arrays can be longer than the part in use, so the cloth's count limits the copy and the
    // array size bounds it.
    const int vertexCount = std::min<int>(cloth->GetRenderVertexCount(), int(c));
    std::vector<uint8_t> packed(size_t(stride) * size_t(std::max(vertexCount, 0)));
    data.streams[0].channelMask = chosen;
    data.streams[0].stride = stride;
    data.buffer = packed.data();
    data.bufferSize = int(packed.size());
    data.vertexCount = vertexCount;
    for (int i = 0; i < vertexCount; ++i)
    {
        uint8_t* at = packed.data() + size_t(i) * stride;
        // Each call advances the write position, so the calls below must keep the table's channel
        // order.
        auto put = [&](const void* value, int size) {
            std::memcpy(at, value, size_t(size));
            at += size;
        };
        put(&vertices[size_t(i)], 12);
        if (chosen & kNormalBit)
            put(&normals[size_t(i)], 12);
        if (chosen & kColorBit)
            put(&cloth->GetColors()[size_t(i)], 4);
        if (chosen & kTexCoord0Bit)
            put(&cloth->GetUV()[size_t(i)], 8);
        if (chosen & kTexCoord1Bit)
            put(&cloth->GetUV2()[size_t(i)], 8);
        if (chosen & kTangentBit)
            put(&cloth->GetTangents()[size_t(i)], 16);
    }
    m_VBO->SetVertexStreamMode(0, kStreamModeWritePersist);
    m_VBO->UpdateVertexData(data);
    m_BufferChannels = chosen;
    const dynamic_array<uint16_t>& indices = cloth->GetIndices();
    IndexBufferData index;
    index.indices = indices.data();
    index.count = std::min<int>(cloth->GetRenderIndexCount(), int(indices.size()));
    index.hasTopologies = 1u << kTopologyTriangles;
    m_VBO->UpdateIndexData(index);
}

void ClothRenderer::Render(int, const VertexChannelBindings& channels)
{
    InteractiveCloth* cloth = Cloth();
    // Waiting kit data is enough to go on, since nothing has been processed before the first
    // refresh.
    if (!cloth || !m_VBO || (cloth->GetProcessedVertexCount() == 0 && cloth->GetKitVertexCount() == 0))
        return;
    const uint32_t requested = channels.GetSourceMap();
    if (cloth->GetKitVertexCount() != 0)
    {
        RefreshFromCloth();
        UpdateVertexBuffer(requested, m_MissingChannels);
    }
    else if ((requested & ~m_BufferChannels) != 0 || m_VBO->IsVertexBufferLost())
        UpdateVertexBuffer(requested, m_MissingChannels);
    if (m_CustomProperties)
        GetGfxDevice().SetMaterialProperties(*m_CustomProperties);
    m_VBO->DrawVBO(channels, 0, size_t(std::max(cloth->GetProcessedIndexCount(), 0)), kPrimitiveTriangles, 0,
                   cloth->GetRenderVertexCount());
}

void ClothRenderer::UpdateTransformInfo()
{
    m_TransformInfo.worldMatrix = Matrix4x4f::identity;
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = 0;
    // Without a cloth the refresh returns early and the flag stays set, so it is tried again next
    // time.
    if (m_ClothBoundsDirty)
        RefreshFromCloth();
    m_TransformInfo.worldAABB = m_Bounds;
    const Transform& transform = GetTransformForRendering();
    // The bounds are already in world space, so the local box is derived from them, the reverse of
    // the usual direction.
    m_TransformInfo.localAABB = TransformAABB(m_Bounds, transform.GetWorldToLocalMatrixNoScale());
}

void ClothRenderer::SendBecameVisible()
{
    Renderer::SendBecameVisible();
    // Tests only the flag, not the option, so a cloth suspended earlier resumes even if the option
    // was switched off meanwhile.
    if (m_Suspended)
    {
        m_Suspended = false;
        if (InteractiveCloth* cloth = Cloth())
            cloth->SetSuspended(false);
    }
}

void ClothRenderer::SendBecameInvisible()
{
    Renderer::SendBecameInvisible();
    // The flag lets one suspension through until the renderer is seen again, keeping suspend and
    // resume calls paired.
    if (m_PauseWhenNotVisible && !m_Suspended)
    {
        m_Suspended = true;
        if (InteractiveCloth* cloth = Cloth())
            cloth->SetSuspended(true);
    }
}

void RegisterClothRendererClass()
{
    RegisterClassImplementation(int(ClassID::ClothRenderer),
                                ClassCallbacks {RegisterClass_ClothRenderer, nullptr, nullptr, nullptr});
}
