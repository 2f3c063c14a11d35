// The Sprite asset: construction, the quad and tight set-up, uv against the
// data or the uploaded size, the derived UV rectangles, and the stored form
// typed by hand in both byte orders (version-1 vertices with uv included).

#include "Runtime/Meshes/Sprites/Tests/SpriteTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace spritetest;
using namespace HandTypedBytes;

namespace
{
// Positions and uv come out of float divisions, where 0.32 has no exact form, so they are compared
// within this margin. Values that a float holds exactly, such as 100 or -32, are compared with
// EXPECT_EQ.
const float kTol = 1e-6f;

void ExpectVertex(const SpriteVertex& v, float x, float y)
{
    EXPECT_NEAR(v.pos.x, x, kTol);
    EXPECT_NEAR(v.pos.y, y, kTol);
    EXPECT_EQ(v.pos.z, 0.0f);
}

// Writes x, y, z, w in that order, the order the stored uvTransform is expected in.
Bytes Vec4(const Vector4f& v, bool big)
{
    return Floats({v.x, v.y, v.z, v.w}, big);
}
} // namespace

TEST_F(SpriteTest, ANewSpriteHasTheConstructorValues)
{
    Sprite* sprite = NewSprite();
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    const Vector4f& uv = sprite->GetRenderData().uvTransform;
    EXPECT_EQ(uv.x, 1.0f);
    EXPECT_EQ(uv.y, 0.0f);
    EXPECT_EQ(uv.z, 1.0f);
    EXPECT_EQ(uv.w, 0.0f);
    EXPECT_TRUE(sprite->GetRenderData().vertices.empty());
    // With no vertices the bounds sit at the origin with no width or height. The z extent is still
    // 0.1, so the box has some depth.
    const AABB bounds = sprite->GetBounds();
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_NEAR(bounds.m_Extent.x, 0.0f, kTol);
    EXPECT_NEAR(bounds.m_Extent.y, 0.0f, kTol);
    EXPECT_NEAR(bounds.m_Extent.z, 0.1f, kTol);
}

TEST_F(SpriteTest, InitializeBuildsTheQuadAroundThePivot)
{
    Texture2D* texture = NewMaskTexture(64, 32, [](int, int) { return true; });
    Sprite* sprite = NewSprite();
    // With the pivot in the middle, the 64 x 32 rect reaches 32 / 100 = 0.32 to each side and 16 /
    // 100 = 0.16 up and down.
    sprite->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    EXPECT_EQ(sprite->GetOffset().x, 0.0f);
    EXPECT_EQ(sprite->GetOffset().y, 0.0f);
    const SpriteRenderData& rd = sprite->GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4u);
    ExpectVertex(rd.vertices[0], -0.32f, 0.16f);
    ExpectVertex(rd.vertices[1], 0.32f, 0.16f);
    ExpectVertex(rd.vertices[2], -0.32f, -0.16f);
    ExpectVertex(rd.vertices[3], 0.32f, -0.16f);
    // The vertices run top left, top right, bottom left, bottom right, and the two triangles share
    // the edge between 1 and 2.
    EXPECT_EQ(std::vector<uint16_t>(rd.indices.begin(), rd.indices.end()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 3}));
    // Scale and pivot pixel for each axis: a position times 100, plus 32 or 16, gives the pixel.
    // The left edge is -0.32 * 100 + 32 = 0 and the right edge 0.32 * 100 + 32 = 64, which over
    // the width of 64 gives u = 0 and 1.
    EXPECT_EQ(rd.uvTransform.x, 100.0f);
    EXPECT_EQ(rd.uvTransform.y, 32.0f);
    EXPECT_EQ(rd.uvTransform.z, 100.0f);
    EXPECT_EQ(rd.uvTransform.w, 16.0f);
    // The mask leaves the two bits of interest: tight must be clear and the transform bit set,
    // while other bits may hold anything.
    EXPECT_EQ(rd.settingsRaw & (kSpriteTightMesh | kSpriteUVFromTransform), uint32_t(kSpriteUVFromTransform));
    // The scripted creation awakens the sprite, which derives the uv.
    sprite->AwakeAfterLoad(AwakeFromLoadMode(4));
    // Listed in vertex order. The top row has v = 1, so v grows upward like y.
    const float uv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(rd.vertices[size_t(i)].uv.x, uv[i][0], kTol) << i;
        EXPECT_NEAR(rd.vertices[size_t(i)].uv.y, uv[i][1], kTol) << i;
    }

    // Pivot (0, 0): the corner.
    Sprite* corner = NewSprite();
    // The offset is the pivot's distance from the rect's middle in pixels: (0 - 0.5) * 64 = -32
    // and (0 - 0.5) * 32 = -16. Positions shift the other way, which puts the top left vertex at
    // (0, 0.32).
    corner->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0, 0), 100.0f, 0, 0, Vector4f());
    EXPECT_EQ(corner->GetOffset().x, -32.0f);
    EXPECT_EQ(corner->GetOffset().y, -16.0f);
    ExpectVertex(corner->GetRenderData().vertices[0], 0.0f, 0.32f);
    const AABB bounds = corner->GetBounds();
    EXPECT_NEAR(bounds.m_Center.x, 0.32f, kTol);
    EXPECT_NEAR(bounds.m_Center.y, 0.16f, kTol);
    EXPECT_NEAR(bounds.m_Center.z, 0.0f, kTol);
}

TEST_F(SpriteTest, ATightRequestBelow32PixelsGivesTheQuad)
{
    // The opaque part is the block of pixels 9 to 19 on both axes, well inside both rects used
    // below.
    Texture2D* texture = NewMaskTexture(64, 64, [](int x, int y) { return x > 8 && y > 8 && x < 20 && y < 20; });
    Sprite* sprite = NewSprite();
    sprite->GetRenderDataRW().settingsRaw = kSpriteTightMesh;
    // One short side is enough to refuse the tight mesh: the width is 31 though the height is 64.
    // Initialize also clears the tight bit set by hand above, so the settings describe the mesh
    // that was really built.
    sprite->Initialize(texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, 1, Vector4f());
    EXPECT_EQ(sprite->GetRenderData().vertices.size(), 4u);
    EXPECT_EQ(sprite->GetRenderData().settingsRaw & kSpriteTightMesh, 0u);
    // At 32 the tight path runs.
    sprite->Initialize(texture, Rectf(0, 0, 32, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, 1, Vector4f());
    // The first call left the bit clear, so it is the argument 1 that asks for the tight mesh
    // here, not the earlier setting.
    EXPECT_NE(sprite->GetRenderData().settingsRaw & kSpriteTightMesh, 0u);
}

TEST_F(SpriteTest, UVRectanglesFollowTheTextureRect)
{
    Texture2D* texture = NewMaskTexture(100, 100, [](int, int) { return true; });
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(10, 10, 20, 20), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f(1, 1, 1, 1));
    // Changed by hand after Initialize, so the texture rect keeps its full 20 x 20 size while its
    // offset is no longer 0.
    sprite->GetRenderDataRW().textureRectOffset = Vector2f(2, 3);
    const Vector4f inner = sprite->GetInnerUV();
    // The near edges add rect start, offset and border: (10 + 2 + 1) / 100 and (10 + 3 + 1) / 100.
    // The far edges are the rect's end less the border, (10 + 20 - 1) / 100 = 0.29, and the offset
    // does not move them.
    EXPECT_NEAR(inner.x, 0.13f, kTol);
    EXPECT_NEAR(inner.y, 0.14f, kTol);
    EXPECT_NEAR(inner.z, 0.29f, kTol);
    EXPECT_NEAR(inner.w, 0.29f, kTol);
    const Vector4f padding = sprite->GetPadding();
    EXPECT_EQ(padding.x, 2.0f);
    EXPECT_EQ(padding.y, 3.0f);
    // The right padding is the rect's width less the offset and the texture rect's width, 20 - (2
    // + 20) = -2. It is negative because the offset was set without narrowing the texture rect.
    EXPECT_EQ(padding.z, 20.0f - 22.0f);
    // Without a texture both answer the whole texture.
    sprite->GetRenderDataRW().texture = PPtr<Texture2D>();
    // The whole texture is (0, 0, 1, 1), so the far edge is 1 and the near edge 0. Neither the
    // rect nor the border counts any more.
    EXPECT_EQ(sprite->GetOuterUV().z, 1.0f);
    EXPECT_EQ(sprite->GetInnerUV().x, 0.0f);
}

TEST_F(SpriteTest, UVsUseTheUploadedSizeWhenTheDeviceCannotSampleTheOwnSize)
{
    GetGraphicsCaps().npot = 0;
    Texture2D* texture = NewMaskTexture(100, 100, [](int, int) { return true; });
    // 128 is the next power of two above 100. Without this difference in size the uv checks below
    // could not tell which of the two was used as divisor.
    ASSERT_EQ(texture->GetGLWidth(), 128);
    Sprite* sprite = NewSprite();
    sprite->Initialize(texture, Rectf(0, 0, 100, 100), Vector2f(0, 0), 100.0f, 0, 0, Vector4f());
    sprite->AwakeAfterLoad(AwakeFromLoadMode(4));
    // Vertex 1 is the rect's top-right corner: 100 / 128.
    EXPECT_NEAR(sprite->GetRenderData().vertices[1].uv.x, 100.0f / 128.0f, kTol);
    EXPECT_NEAR(sprite->GetRenderData().vertices[1].uv.y, 100.0f / 128.0f, kTol);
    GetGraphicsCaps().npot = 2;
}

TEST_F(SpriteTest, TheStoredFormReadsInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // The NamedObject part as the writer puts it (an empty name).
        Sprite* probe = NewSprite();
        // The prefix is taken from the writer, so the typed bytes below cover just the fields that
        // belong to the sprite.
        const std::vector<UInt8> prefix = big ? WriteToBytesInOrder<true>(*static_cast<NamedObject*>(probe))
                                              : WriteToBytes(*static_cast<NamedObject*>(probe));
        // The stream carries no field names, so order and width alone decide what each value
        // means. A vertex here is three floats without uv, and the three 2-byte indices take two
        // bytes of padding to end on a multiple of 4.
        const Bytes body = Join({
            Floats({1, 2, 30, 40}, big), // m_Rect
            Floats({-3, 4}, big),        // m_Offset
            Floats({1, 2, 3, 4}, big),   // m_Border
            F32(50, big),                // m_PixelsToUnits
            U32(7, big),                 // m_Extrude
            I32(0, big),
            I32(0, big), // m_RD.texture
            I32(2, big),
            Floats({0.5f, 0.25f, 0, -1, 2, 0}, big), // two vertices
            I32(3, big),
            U16(0, big),
            U16(1, big),
            U16(2, big),
            Bytes{0, 0},                 // three indices, padded
            Floats({1, 2, 30, 40}, big), // textureRect
            Floats({0, 0}, big),         // textureRectOffset
            U32(0x81, big),              // settingsRaw
            Vec4(Vector4f(50, 16, 50, 22), big),
        });
        std::vector<UInt8> bytes(prefix);
        bytes.insert(bytes.end(), body.begin(), body.end());
        Sprite* sprite = NewSprite();
        const size_t end = big ? ReadFromBytes<true>(bytes, *sprite) : ReadFromBytes<false>(bytes, *sprite);
        // Ending exactly at the last byte shows that no field was skipped, read twice or read at a
        // wrong width.
        EXPECT_EQ(end, bytes.size());
        EXPECT_EQ(sprite->GetRect(), Rectf(1, 2, 30, 40));
        EXPECT_EQ(sprite->GetOffset().x, -3.0f);
        EXPECT_EQ(sprite->GetBorder().w, 4.0f);
        EXPECT_EQ(sprite->GetPixelsToUnits(), 50.0f);
        EXPECT_EQ(sprite->GetExtrude(), 7u);
        const SpriteRenderData& rd = sprite->GetRenderData();
        ASSERT_EQ(rd.vertices.size(), 2u);
        EXPECT_EQ(rd.vertices[1].pos, Vector3f(-1, 2, 0));
        EXPECT_EQ(std::vector<uint16_t>(rd.indices.begin(), rd.indices.end()), (std::vector<uint16_t>{0, 1, 2}));
        // 0x81 sets bits 0 and 7. The word must come through whole, and with it the sprite counts
        // as packed.
        EXPECT_EQ(rd.settingsRaw, 0x81u);
        EXPECT_TRUE(sprite->IsPacked());
        EXPECT_EQ(rd.uvTransform.w, 22.0f);

        // Written again: the same bytes.
        const std::vector<UInt8> again = big ? WriteToBytesInOrder<true>(*sprite) : WriteToBytes(*sprite);
        EXPECT_EQ(again, bytes) << (big ? "big" : "little");
    }
}

TEST_F(SpriteTest, VersionOneVerticesCarryTheirUVAndKeepThemWithoutBitSeven)
{
    Texture2D* texture = NewMaskTexture(64, 32, [](int, int) { return true; });
    Sprite* source = NewSprite();
    source->Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    // Initialize sets this bit, and with it set awaking would derive the uv anew. It has to be
    // cleared before the bytes are written, since the loaded sprite takes its settings from them.
    source->GetRenderDataRW().settingsRaw &= ~uint32_t(kSpriteUVFromTransform);
    source->GetRenderDataRW().texture = PPtr<Texture2D>();
    TypeTree tree;
    BuildTypeTree(*source, tree);
    // The node describes one array element, so a change to it holds for all four vertices. The
    // lookup gives a const node, hence the cast.
    TypeTree* vertex = const_cast<TypeTree*>(FindNodeByPath(tree, "m_RD.vertices.Array.data"));
    ASSERT_NE(vertex, nullptr);
    EXPECT_EQ(vertex->m_Type, "SpriteVertex");
    EXPECT_EQ(vertex->m_Version, 2);
    ASSERT_EQ(vertex->m_Children.size(), 1u);
    EXPECT_EQ(vertex->m_Children.front().m_Name, "pos");

    // The same tree as version 1, with "uv" after "pos".
    vertex->m_Version = 1;
    // Added after "pos" because the order of children is the order of the bytes: 12 bytes of
    // position, then 8 of uv.
    TypeTree& uv = vertex->AddChild();
    uv.m_Type = "Vector2f";
    uv.m_Name = "uv";
    uv.m_ByteSize = 8;
    for (const char* name : {"x", "y"})
    {
        TypeTree& c = uv.AddChild();
        c.m_Type = "float";
        c.m_Name = name;
        c.m_ByteSize = 4;
    }
    // 12 + 8: the element's size has to agree with its children, as it is the step from one vertex
    // to the next.
    vertex->m_ByteSize = 20;

    // Little-endian bytes of that layout: the writer's, with 8 uv bytes
    // spliced in after each position.
    std::vector<UInt8> bytes = WriteToBytes(*source);
    const Bytes count = I32(4, false);
    // Finds the vertex count by its bytes 04 00 00 00. This relies on no earlier field holding
    // that pattern; the null texture just before it adds zeros alone.
    auto at = std::search(bytes.begin(), bytes.end(), count.begin(), count.end());
    ASSERT_NE(at, bytes.end());
    size_t position = size_t(at - bytes.begin()) + 4;
    // The place is kept as an index because inserting may move the storage and leave iterators
    // dangling. For vertex 0 it steps over 12 position bytes, inserts 8, then steps over those to
    // reach vertex 1.
    for (int v = 0; v < 4; ++v)
    {
        position += 12;
        // Vertex 2 gets (0.5, 0.75). Deriving uv for this quad would give it (0, 0), so the checks
        // below can tell stored uv from derived.
        const Bytes uvBytes = Floats({float(v) * 0.25f, 0.75f}, false);
        bytes.insert(bytes.begin() + std::ptrdiff_t(position), uvBytes.begin(), uvBytes.end());
        position += 8;
    }
    Sprite* loaded = NewSprite();
    SafeReadFromBytes(bytes, tree, *loaded);
    loaded->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    const SpriteRenderData& rd = loaded->GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4u);
    EXPECT_EQ(rd.vertices[2].uv.x, 0.5f);
    EXPECT_EQ(rd.vertices[2].uv.y, 0.75f);
    // The last vertex's position is right only if the reader stepped 20 bytes for each vertex
    // before it.
    EXPECT_NEAR(rd.vertices[3].pos.x, 0.32f, kTol);
    EXPECT_FALSE(rd.uvDirty);
}
