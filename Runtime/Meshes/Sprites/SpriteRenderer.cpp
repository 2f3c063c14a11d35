/*
 * Turns a sprite's stored triangles into draws, either one renderer at a time or in runs handed
 * over by the batch renderer. Assigning or loading a sprite marks the bounds dirty and writes its
 * texture into the property block, and both draw paths later hand that block to the device.
 * Geometry is read from the sprite's render data at draw time, so nothing is cached here. The
 * default material and the animation binding are file-wide state, set up by the class
 * initialisation and the graphics-init callback and undone by the class cleanup.
 */
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"

#include <string>

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TransformVertices.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/AnimationBindingInterface.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kSpriteBindingType = 23;
// The global callback array run once the engine has initialised graphics.
constexpr int kCallbackArrayAfterGraphicsInit = 5;
constexpr uint32_t kSpriteBaseChannels = kVertexBit | kColorBit | kTexCoord0Bit;
constexpr uint32_t kNormalChannelBit = 1u << 1;
constexpr uint32_t kTangentChannelBit = 1u << 5;

// Null until LoadDefaultMaterial has run, so a component reset before then gets a null material
// reference.
PPtr<Material> s_DefaultSpriteMaterial;

// The cast is unchecked. It holds because RenderBatch is registered for kRendererSprite alone, so
// instances of another renderer type must not be passed in.
Sprite* ResolveSprite(const BatchInstance& instance)
{
    return static_cast<SpriteRenderer*>(instance.renderer)->GetSprite().Resolve();
}

// The animation binding of "m_Sprite" reference curves.
class SpriteRendererSpriteBinding : public CustomBindingHandler
{
public:
    float GetFloatValue(const CustomBoundValue&) override { return 0.0f; }
    void SetFloatValue(const CustomBoundValue&, float) override {}
    void SetPPtrValue(const CustomBoundValue& bound, int instanceID) override
    {
        // Going through SetSprite, not the field, keeps the bounds and the texture properties in
        // step with the animated sprite. A missing target or one of another class is ignored.
        if (bound.targetObject && bound.targetObject->IsDerivedFrom(ClassID::SpriteRenderer))
            static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(PPtr<Sprite>(instanceID));
    }
    int GetPPtrValue(const CustomBoundValue& bound) override
    {
        if (bound.targetObject && bound.targetObject->IsDerivedFrom(ClassID::SpriteRenderer))
            return static_cast<SpriteRenderer*>(bound.targetObject)->GetSprite().GetInstanceID();
        return 0;
    }
    bool GenerateBinding(const std::string& path, bool isObjectReferenceCurve, uint32_t& outAttribute) override
    {
        // Both conditions must hold: a float curve on the same path is refused, which is why the
        // float accessors above can be empty.
        if (path != "m_Sprite" || !isObjectReferenceCurve)
            return false;
        // One attribute value is enough, since a single property is accepted.
        outAttribute = 0;
        return true;
    }
    int BindValue(Object&, CustomBoundValue&) override { return int(ClassID::Sprite); }
    std::string SerializedPropertyPathToCurveAttribute(Object&, const std::string&) override { return {}; }
    std::string CurveAttributeToSerializedPath(Object&, const CustomBoundValue&) override { return {}; }
};
// Points at a function-local static, so it is never deleted. It is kept so that cleanup can
// unregister the same handler.
SpriteRendererSpriteBinding* s_Binding = nullptr;
} // namespace

uint32_t SpriteChannelMask(const VertexChannelBindings& channels)
{
    // The source map is masked before it is merged, so other channels a pass asks for are not
    // added. A map holding the normal bit (2) and a second texture coordinate adds just the 2 to
    // the base channels.
    return kSpriteBaseChannels | (channels.GetSourceMap() & (kNormalChannelBit | kTangentChannelBit));
}

ColorRGBA32 PackVertexColor(const ColorRGBA& color)
{
    // The conversion runs on the floats, before rounding to bytes, so dark tints lose less
    // precision.
    const ColorRGBA c = GetActiveColorSpace() == kLinearColorSpace ? GammaToActiveColorSpace(color) : color;
    ColorRGBA32 out(NormalizedFloatToByte(c.r), NormalizedFloatToByte(c.g), NormalizedFloatToByte(c.b),
                    NormalizedFloatToByte(c.a));
    // Opaque red, bytes 255, 0, 0, 255, becomes 0, 0, 255, 255 here. Green and alpha keep their
    // places.
    if (GetGraphicsCaps().needsToSwizzleVertexColors)
        std::swap(out.r, out.b);
    return out;
}

SpriteRenderer::SpriteRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererSprite, label, creationMode)
{
    m_CastShadows = false;
    m_ReceiveShadows = false;
}

SpriteRenderer::~SpriteRenderer() = default;

// Streamed data is read in the order of these calls, so reordering them would misread data already
// written.
template <class TransferFunction> void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(SpriteRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SpriteRenderer)

void SpriteRenderer::ResetWithContext()
{
    // The slot has to exist before material 0 is assigned.
    SetMaterialCount(1);
    SetMaterial(s_DefaultSpriteMaterial, 0);
}

void SpriteRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // Loading may have replaced the sprite reference without going through SetSprite, so the
    // bounds and texture are refreshed here too.
    BoundsChanged();
    if (m_Sprite.Resolve())
        ApplySpriteTexture();
}

void SpriteRenderer::SetSprite(PPtr<Sprite> sprite)
{
    // The comparison is on the reference, so assigning the same sprite again does not pick up
    // changes made inside that sprite.
    if (sprite == m_Sprite)
        return;
    m_Sprite = sprite;
    BoundsChanged();
    // With no sprite the property block keeps its earlier contents. Nothing is drawn in that
    // state, because the geometry counts are zero.
    if (m_Sprite.Resolve())
        ApplySpriteTexture();
}

void SpriteRenderer::ApplySpriteTexture()
{
    Sprite* sprite = m_Sprite.Resolve();
    Texture2D* texture = sprite ? sprite->GetRenderData().texture.Resolve() : nullptr;
    MaterialPropertyBlock& block = GetPropertyBlockRW();
    if (texture)
    {
        block.SetTexture(ShaderPropertyName("_MainTex"), kTexDim2D, texture->GetTextureID());
        // Holds the texel size in x and y, then the data width and height, so a shader can convert
        // between texels and texture coordinates either way.
        block.SetVector(ShaderPropertyName("_MainTex_TexelSize"),
                        Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                 float(texture->GetDataHeight())));
    }
    else
    {
        // Reached when the sprite resolves but its texture does not. Writing empty values replaces
        // what an earlier sprite left in the block.
        block.SetTexture(ShaderPropertyName("_MainTex"), kTexDim2D, TextureID());
        block.SetVector(ShaderPropertyName("_MainTex_TexelSize"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
    // Must follow the writes above, or the hash would describe the block's previous contents.
    ComputeCustomPropertiesHash();
}

void SpriteRenderer::UpdateLocalAABB()
{
    // Without a sprite the local box collapses to a point at the origin, so the world box still
    // follows the transform.
    if (Sprite* sprite = m_Sprite.Resolve())
        m_TransformInfo.localAABB = sprite->GetBounds(0.0f, 0.0f);
    else
        m_TransformInfo.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SpriteRenderer::UpdateTransformInfo()
{
    const Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        const int type = int(transform.GetWorldMatrix(m_TransformInfo.worldMatrix));
        // The device always normalises sprite normals.
        m_TransformInfo.transformType = (type & ~1) | 2;
        m_TransformInfo.invScale = 1.0f;
    }
    // Has to come before the world box below, which is computed from the local box.
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Recomputed on each call, because a change to either the matrix or the local box moves it.
    m_TransformInfo.worldAABB = TransformAABBSlow(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

void SpriteRenderer::GetGeometrySize(int& indexCount, int& vertexCount) const
{
    indexCount = vertexCount = 0;
    if (Sprite* sprite = m_Sprite.Resolve())
    {
        const SpriteRenderData& rd = sprite->GetRenderData();
        // Both counts stay zero when there are no indices, even if vertices exist, so callers can
        // test the index count alone. A plain quad gives 6 indices and 4 vertices.
        if (!rd.indices.empty())
        {
            indexCount = int(rd.indices.size());
            vertexCount = int(rd.vertices.size());
        }
    }
}

// Uses the same test as GetGeometrySize, so the pointers are non-null exactly when the index count
// is above zero. They point into the sprite's own arrays and must not be kept past a change to its
// render data.
void SpriteRenderer::GetGeometry(const SpriteVertex*& vertices, const uint16_t*& indices) const
{
    vertices = nullptr;
    indices = nullptr;
    if (Sprite* sprite = m_Sprite.Resolve())
    {
        const SpriteRenderData& rd = sprite->GetRenderData();
        if (!rd.indices.empty())
        {
            vertices = rd.vertices.data();
            indices = rd.indices.data();
        }
    }
}

void SpriteRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    int indexCount, vertexCount;
    GetGeometrySize(indexCount, vertexCount);
    if (indexCount == 0)
        return;
    const SpriteVertex* vertices;
    const uint16_t* indices;
    GetGeometry(vertices, indices);
    const uint32_t mask = SpriteChannelMask(channels);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& buffer = device.GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!buffer.GetChunk(mask, vertexCount, indexCount, DynamicVBO::kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return;
    // The identity matrix leaves the vertices in sprite space, so the device's current world
    // matrix places them. The batched path instead passes each instance's own transform.
    TransformSpriteVertices(vertexMemory, static_cast<uint16_t*>(indexMemory), mask, Matrix4x4f::identity, vertices,
                            vertexCount, indices, indexCount, PackVertexColor(m_Color).GetUInt32(), 0);
    // The chunk is released with the same counts it was requested with, and before the draw that
    // uses it.
    buffer.ReleaseChunk(vertexCount, indexCount);
    if (m_CustomProperties)
        device.SetMaterialProperties(*m_CustomProperties);
    buffer.DrawChunk(channels);
}

// Collects consecutive instances greedily and draws a run when the next sprite would exceed the
// limit. With index counts 1200, 600, 600 and 3000, the first two form a run of 1800. The third
// would make 2400, so that run is drawn and a new one starts. The 3000 then closes the second run
// and is drawn alone. Instance order is kept throughout.
void SpriteRenderer::RenderBatch(const BatchInstance* instances, size_t count, const VertexChannelBindings& channels)
{
    size_t runStart = 0;
    int runIndices = 0, runVertices = 0;
    size_t i = 0;
    while (i < count)
    {
        // The skipped instance stays inside the run's range but adds nothing to the totals;
        // DrawBatchChunk skips it again.
        if (!ResolveSprite(instances[i]))
        {
            ++i;
            continue;
        }
        int indices, vertices;
        static_cast<SpriteRenderer*>(instances[i].renderer)->GetGeometrySize(indices, vertices);
        if (runIndices + indices <= kSpriteBatchMaxIndices)
        {
            runIndices += indices;
            runVertices += vertices;
            ++i;
            continue;
        }
        if (runIndices > 0)
        {
            DrawBatchChunk(instances + runStart, i - runStart, runIndices, runVertices, channels);
            runStart = i;
            runIndices = runVertices = 0;
            // The index is not advanced, so the same sprite is examined again against an empty
            // run.
            continue;
        }
        // A sprite that exceeds the limit by itself cannot be split, so it gets a draw of its own,
        // larger than the limit.
        DrawBatchChunk(instances + i, 1, indices, vertices, channels);
        ++i;
        runStart = i;
    }
    // Draws the last run, which no later sprite has closed.
    if (runIndices > 0)
        DrawBatchChunk(instances + runStart, count - runStart, runIndices, runVertices, channels);
}

void SpriteRenderer::DrawBatchChunk(const BatchInstance* instances, size_t count, int indexTotal, int vertexTotal,
                                    const VertexChannelBindings& channels)
{
    GfxDevice& device = GetGfxDevice();
    // The first instance's block serves the whole chunk, so the instances passed together must
    // agree on their texture and other properties.
    if (MaterialPropertyBlock* block = instances[0].renderer->GetCustomProperties())
        device.SetMaterialProperties(*block);
    const uint32_t mask = SpriteChannelMask(channels);
    // Read before the batch so that sprites can be marked with it. The matching fence is inserted
    // after the draw, at the end of this method.
    const uint32_t fence = device.GetNextCPUFence();
    if (!device.BeginVertexBatch(channels, mask, vertexTotal, indexTotal, kPrimitiveTriangles))
        return;
    for (size_t k = 0; k < count; ++k)
    {
        Sprite* sprite = ResolveSprite(instances[k]);
        const SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(instances[k].renderer);
        int indices, vertices;
        renderer.GetGeometrySize(indices, vertices);
        // Skipped instances were counted as zero by RenderBatch, so the data added still matches
        // the totals the batch was opened with.
        if (!sprite || indices == 0)
            continue;
        // Ties the sprite to the fence that follows this draw, so its use by the batch can be
        // tracked.
        sprite->SetPendingFence(fence);
        const SpriteRenderData& rd = sprite->GetRenderData();
        // Passes the address of the first float, so the device relies on SpriteVertex staying
        // tightly laid out as position, then uv. Each sprite brings its own transform and tint,
        // which lets differently coloured sprites share one draw.
        device.AddVertexBatchData(instances[k].xform, &rd.vertices.data()->pos.x, vertices, rd.indices.data(), indices,
                                  PackVertexColor(renderer.m_Color).GetUInt32());
    }
    device.SetScaleVector(1.0f);
    device.DrawVertexBatch(0);
    device.InsertCPUFence();
}

void SpriteRenderer::LoadDefaultMaterial()
{
    Object* material = GetBuiltinResourcesInterface().Find(int(ClassID::Material), "Sprites-Default.mat");
    // A failed lookup stores instance ID 0, the null reference.
    s_DefaultSpriteMaterial = PPtr<Material>(material ? material->GetInstanceID() : 0);
}

PPtr<Material> SpriteRenderer::GetDefaultSpriteMaterial()
{
    return s_DefaultSpriteMaterial;
}

namespace
{
void RegisterClass_SpriteRenderer()
{
    // The base class must be in the table before a class that names it as parent.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::SpriteRenderer), int(ClassID::Renderer), "SpriteRenderer",
                          int(sizeof(SpriteRenderer)), ProduceObjectOfClass<SpriteRenderer>, false);
}

void InitializeClass_SpriteRenderer()
{
    // The material lookup is deferred to this callback, since it has to wait for graphics
    // initialisation.
    GetGlobalCallbacks().arrays[kCallbackArrayAfterGraphicsInit].Register(SpriteRenderer::LoadDefaultMaterial);
    static SpriteRendererSpriteBinding s_Handler;
    s_Binding = &s_Handler;
    GetAnimationBindingRegistryInterface().RegisterCustomBinding(int(ClassID::SpriteRenderer), kSpriteBindingType,
                                                                 s_Binding);
    SetRendererTypeBatchDraw(kRendererSprite, SpriteRenderer::RenderBatch);
}

// Undoes each registration made by InitializeClass_SpriteRenderer. The handler pointer is cleared
// only after it has been used to unregister, and the material reference is dropped so that no old
// ID survives into a later initialisation.
void CleanupClass_SpriteRenderer()
{
    SetRendererTypeBatchDraw(kRendererSprite, nullptr);
    GetGlobalCallbacks().arrays[kCallbackArrayAfterGraphicsInit].Unregister(SpriteRenderer::LoadDefaultMaterial);
    GetAnimationBindingRegistryInterface().UnregisterCustomBinding(kSpriteBindingType, s_Binding);
    s_Binding = nullptr;
    s_DefaultSpriteMaterial = PPtr<Material>();
}
} // namespace

void RegisterSpriteClasses()
{
    RegisterSpriteClass();
    RegisterClassImplementation(int(ClassID::SpriteRenderer),
                                ClassCallbacks{RegisterClass_SpriteRenderer, InitializeClass_SpriteRenderer, nullptr,
                                               CleanupClass_SpriteRenderer});
}
