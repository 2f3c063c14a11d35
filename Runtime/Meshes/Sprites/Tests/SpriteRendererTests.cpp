// The sprite renderer on the logging device: defaults, the texture
// properties, packed tint colours, single draws, batched chunks of at most
// 2048 indices with their fences, and the rotated bounds.

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/Sprites/Tests/SpriteTestFixture.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

using namespace spritetest;

namespace
{
// Holds a texture coordinate binding next to the position one; the single draws, the batched draws
// and the batch renderer test below all pass this set.
VertexChannelBindings PositionBindings()
{
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return bindings;
}

// A device that hands out numbered fences and records the waits.
class FenceCountingDevice : public LoggingGfxDevice
{
public:
    FenceCountingDevice() : LoggingGfxDevice(kGfxRendererOpenGL) {}
    // Returns the value from before the increment, so a fence gets the number GetNextCPUFence
    // reported just ahead of it. Starting at 1, the first insert returns 1 and leaves 2 as the
    // next.
    uint32_t InsertCPUFence() override { return ++m_Next - 1; }
    uint32_t GetNextCPUFence() override { return m_Next; }
    // Records the number and returns at once, so a test can check which fence was waited for, and
    // in what order, without a real GPU.
    void WaitOnCPUFence(uint32_t fence) override { waits.push_back(fence); }
    uint32_t m_Next = 1;
    std::vector<uint32_t> waits;
};
} // namespace

// Uses NewObject and AddComponent rather than NewSpriteObject, because that helper assigns a
// sprite and the spriteless state could no longer be checked.
TEST_F(SpriteTest, ANewRendererHasItsDefaults)
{
    Kavio::GameObject& go = NewObject("Sprite");
    SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(go, int(ClassID::SpriteRenderer)));
    EXPECT_EQ(renderer->GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_TRUE(renderer->GetSprite().IsNull());
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_FALSE(renderer->GetReceiveShadows());
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterial(0).GetInstanceID(), SpriteRenderer::GetDefaultSpriteMaterial().GetInstanceID());
    // Without a sprite the bounds are the zero box.
    EXPECT_EQ(renderer->GetTransformInfo().localAABB, AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST_F(SpriteTest, PackedTintFollowsTheDeviceByteOrder)
{
    // Half alpha shows the rounding: 0.5 * 255 is 127.5, which packs to 128.
    const ColorRGBA32 rgba = PackVertexColor(ColorRGBA(1, 0, 0, 0.5f));
    EXPECT_EQ(rgba, ColorRGBA32(255, 0, 0, 128));
    // With the flag set, red and blue trade places while green and alpha stay, so 255, 0, 0, 128
    // becomes 0, 0, 255, 128. The flag sits in the shared caps and is put back afterwards so that
    // later packing is not swapped.
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    EXPECT_EQ(PackVertexColor(ColorRGBA(1, 0, 0, 0.5f)), ColorRGBA32(0, 0, 255, 128));
    GetGraphicsCaps().needsToSwizzleVertexColors = false;
}

TEST_F(SpriteTest, TheSpriteTextureGoesIntoThePropertyBlockAndStaysOnNull)
{
    Texture2D* texture = NewMaskTexture(64, 32, [](int, int) { return true; });
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    SpriteRenderer& renderer = NewSpriteObject(sprite);
    // Taken by reference once and read again after the sprite is removed, so both checks look at
    // the same block.
    MaterialPropertyBlock& block = renderer.GetPropertyBlockRW();
    const ShaderPropertyName mainTex("_MainTex");
    ASSERT_TRUE(texture->GetTextureID().IsValid());
    EXPECT_EQ(block.GetTexture(mainTex), texture->GetTextureID());
    Vector4f texel;
    ASSERT_TRUE(block.GetVector(ShaderPropertyName("_MainTex_TexelSize"), texel));
    EXPECT_EQ(texel.x, 1.0f / 64.0f);
    EXPECT_EQ(texel.z, 64.0f);
    EXPECT_EQ(texel.w, 32.0f);
    const uint32_t hash = renderer.GetCustomPropertiesHash();
    EXPECT_NE(hash, 0u);
    // Clearing the sprite does not clear the block: the old texture stays bound and the hash keeps
    // its value.
    renderer.SetSprite(PPtr<Sprite>());
    EXPECT_EQ(block.GetTexture(mainTex), texture->GetTextureID());
    EXPECT_EQ(renderer.GetCustomPropertiesHash(), hash);
}

TEST_F(SpriteTest, OneSpriteDrawsThroughTheDynamicBuffer)
{
    Texture2D* texture = NewMaskTexture(64, 32, [](int, int) { return true; });
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    SpriteRenderer& renderer = NewSpriteObject(sprite);
    // Drops what setting up the texture and sprite may have logged, so the counts below belong to
    // the draw alone.
    m_Device->ClearLog();
    renderer.Render(3, PositionBindings());
    EXPECT_EQ(CountLog("DynamicVBO GetChunk mask=d vertices=4 indices=6 mode=0"), 1u);
    EXPECT_EQ(CountLog("DynamicVBO ReleaseChunk vertices=4 indices=6"), 1u);
    EXPECT_EQ(CountLog("DynamicVBO DrawChunk"), 1u);
    EXPECT_EQ(CountLog("SetMaterialProperties"), 1u);
    // Without indices nothing is drawn.
    sprite->GetRenderDataRW().indices.clear();
    m_Device->ClearLog();
    renderer.Render(0, PositionBindings());
    // The bare prefix matches the GetChunk, ReleaseChunk and DrawChunk lines alike, so zero means
    // that no chunk was even requested.
    EXPECT_EQ(CountLog("DynamicVBO"), 0u);
}

TEST_F(SpriteTest, BatchesSplitAt2048IndicesAndLargeSpritesDrawAlone)
{
    // The fixture's device has to be replaced before any texture or sprite is made, so that
    // everything in this test works with the fence-counting one.
    KAVIO_DELETE(m_Device, kMemGfxDevice);
    FenceCountingDevice* device = KAVIO_NEW(FenceCountingDevice, kMemGfxDevice);
    SetGfxDevice(device);
    // CountLog reads the log through m_Device, so the member must follow the swap or the counts
    // would go to the deleted device.
    m_Device = device;
    Texture2D* texture = NewMaskTexture(32, 32, [](int, int) { return true; });
    Sprite* quad = NewSprite();
    quad->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    std::vector<BatchInstance> instances;
    for (int i = 0; i < 400; ++i)
    {
        BatchInstance instance;
        instance.xform.SetTranslate(Vector3f(float(i), 0, 0));
        // All 400 renderers share one sprite, which is why a single fence on that sprite has to
        // stand for several chunks.
        instance.renderer = &NewSpriteObject(quad);
        instances.push_back(instance);
    }
    const VertexChannelBindings bindings = PositionBindings();
    device->ClearLog();
    // A quad takes 6 indices, and 2048 / 6 leaves room for 341 whole quads: 2046 indices and 341 *
    // 4 = 1364 vertices. One more would need 2052, so the other 59 go into a second chunk.
    SpriteRenderer::RenderBatch(instances.data(), instances.size(), bindings);
    EXPECT_EQ(CountLog("BeginVertexBatch"), 2u);
    EXPECT_EQ(CountLog("mask=d 1364 2046 0"), 1u); // 341 quads
    EXPECT_EQ(CountLog("mask=d 236 354 0"), 1u);   // 59 quads
    EXPECT_EQ(CountLog("AddVertexBatchData 4 6 ffffffff"), 400u);
    EXPECT_EQ(CountLog("DrawVertexBatch 0"), 2u);
    // The sprite waits for the fence of its last chunk when destroyed.
    EXPECT_TRUE(quad->IsFencePending());
    // The two chunks took fences 1 and 2, and the later one replaces the earlier on the sprite.
    EXPECT_EQ(quad->GetFence(), 2u);

    // A 3000-index sprite between two quads: quad, itself, quad.
    Sprite* big = NewSprite();
    big->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    SpriteRenderData& rd = big->GetRenderDataRW();
    // Only the index count matters here. Zero filling makes each index point at the first of the
    // sprite's 4 vertices, so the chunk is expected with 4 vertices and 3000 indices.
    rd.indices.resize_initialized(3000, 0);
    BatchInstance three[3] = {instances[0], instances[1], instances[2]};
    // The middle entry keeps its transform and changes only its renderer. The two quads would fit
    // one chunk together, but the large sprite between them forces a split on both sides, which
    // keeps the draw order.
    three[1].renderer = &NewSpriteObject(big);
    device->ClearLog();
    SpriteRenderer::RenderBatch(three, 3, bindings);
    EXPECT_EQ(CountLog("BeginVertexBatch"), 3u);
    EXPECT_EQ(CountLog("mask=d 4 3000 0"), 1u);
    EXPECT_EQ(CountLog("mask=d 4 6 0"), 2u);

    // The three chunks above took fences 3, 4 and 5, and the quad was in the first and last of
    // them. Destroying it therefore waits for 5 alone; the exact list also shows that neither
    // batch call waited.
    DestroyObjectChecked(quad, true);
    EXPECT_EQ(device->waits, (std::vector<uint32_t> {5}));
}

TEST_F(SpriteTest, TheBatchRendererHandsSpriteRunsToTheBatchDraw)
{
    Texture2D* texture = NewMaskTexture(32, 32, [](int, int) { return true; });
    Sprite* quad = NewSprite();
    quad->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    SpriteRenderer& a = NewSpriteObject(quad);
    SpriteRenderer& b = NewSpriteObject(quad, Vector3f(1, 0, 0));
    const VertexChannelBindings bindings = PositionBindings();
    BatchRenderer batch;
    batch.Add(a, 0, &bindings, a.GetTransformInfo().worldMatrix, 0);
    batch.Add(b, 0, &bindings, b.GetTransformInfo().worldMatrix, 0);
    EXPECT_EQ(batch.GetRecordCount(), 2u);
    // Cleared after both Add calls, so the batch lines counted below come from Flush. The two
    // renderers share a sprite and the default material and end up in one vertex batch.
    m_Device->ClearLog();
    batch.Flush();
    EXPECT_EQ(CountLog("BeginVertexBatch"), 1u);
    EXPECT_EQ(CountLog("AddVertexBatchData 4 6"), 2u);
}

TEST_F(SpriteTest, RotatedRendererBoundsHoldTheRotatedRectangle)
{
    Texture2D* texture = NewMaskTexture(100, 100, [](int, int) { return true; });
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(0, 0, 100, 100), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    SpriteRenderer& renderer = NewSpriteObject(sprite);
    // The angle is 45 degrees. The sprite is 100 pixels at 100 per unit, so its half size is 0.5,
    // and the turned box reaches 0.5 * (cos 45 + sin 45) = 0.7071, the square root of 0.5, in x
    // and y.
    renderer.GetGameObject().QueryTransform()->SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.785398163f));
    const AABB& world = renderer.GetWorldAABB();
    EXPECT_NEAR(world.m_Extent.x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(world.m_Extent.y, std::sqrt(0.5f), 1e-5f);
    // Turning about z leaves the depth alone, so this is the half depth of the local box.
    EXPECT_NEAR(world.m_Extent.z, 0.1f, 1e-5f);
    // Normals are always normalised for sprites.
    EXPECT_EQ(renderer.GetTransformInfo().transformType & 3, 2);
}
