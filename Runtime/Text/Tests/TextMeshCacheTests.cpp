// The text-mesh cache: hits across frames, the collection's age limit, the
// anchor that matches any, static fonts asked for sizes, the mesh of an
// entry, and cursor look-ups.

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using texttest::TextTest;

namespace
{
// The device's dynamic buffer, recording what is drawn through it.
struct RecordingDynamicBuffer : DynamicVBO
{
    // The contents of the latest chunk. They stay readable after the draw because ReleaseChunk
    // leaves them alone.
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t channels = 0;
    int mode = -1, draws = 0;
    bool GetChunk(uint32_t channelMask, int maxVertices, int maxIndices, int renderMode, void** outVertices,
                  void** outIndices) override
    {
        channels = channelMask;
        mode = renderMode;
        // Sized by what the caller asks for at 24 bytes a vertex, so the vector's length records
        // the request. A wider vertex would be written past its end. Each call may move the
        // storage, which ends the use of pointers from an earlier chunk.
        vertices.assign(size_t(maxVertices) * 24, 0);
        indices.assign(size_t(maxIndices), 0);
        *outVertices = vertices.data();
        *outIndices = indices.data();
        return true;
    }
    void ReleaseChunk(int, int) override {}
    void DrawChunk(const VertexChannelBindings&) override { ++draws; }
};
// A null device whose one difference is the dynamic buffer, which lives inside it and can be
// inspected for as long as the device exists.
struct BufferDevice : NullGfxDevice
{
    RecordingDynamicBuffer buffer;
    DynamicVBO& GetDynamicVBO() override { return buffer; }
};

class TextMeshCacheTest : public TextTest
{
protected:
    // Fixes the remaining layout arguments, so two calls can differ just in font, text, anchor and
    // font size. The cache owns the entry: the pointer must not be used after a collection or
    // flush that removes it.
    static TextMeshGenerator* Get(Font* font, const char* text, int anchor = 0, int fontSize = 0)
    {
        return TextMeshGenerator::Get(UTF16String(text), font, anchor, 0, 0, 4, 1, true, false,
                                      ColorRGBA32(255, 255, 255, 255), fontSize, 0);
    }
};
} // namespace

TEST_F(TextMeshCacheTest, EntriesLiveFiveUnusedFramesAndAreSharedAcrossFrames)
{
    Font* font = StaticFont();
    m_Clock.frame = 10;
    TextMeshGenerator* hello = Get(font, "hello");
    m_Clock.frame = 11;
    EXPECT_EQ(Get(font, "hello"), hello); // laid out once
    EXPECT_EQ(GetTextMeshCacheSize(), 1u);
    // A hit also renews the entry's age, which is counted from frame 11 from here on.
    EXPECT_EQ(hello->GetLastUsedFrame(), 11);
    Get(font, "other");
    EXPECT_EQ(GetTextMeshCacheSize(), 2u);

    m_Clock.frame = 16; // hello: 5 frames old
    // The limit is inclusive: 16 - 11 = 5 is still kept, and an entry goes once its age exceeds
    // the limit.
    GarbageCollectTextMeshes(5);
    EXPECT_EQ(GetTextMeshCacheSize(), 2u);
    m_Clock.frame = 17; // 6 frames old: both go
    Get(font, "new");
    GarbageCollectTextMeshes(5);
    // The entry made in this frame has age 0 and is the one that remains.
    EXPECT_EQ(GetTextMeshCacheSize(), 1u);
    FlushTextMeshCache();
    EXPECT_EQ(GetTextMeshCacheSize(), 0u);
}

TEST_F(TextMeshCacheTest, AnyAnchorFindsAnEntryOfAnotherAnchor)
{
    Font* font = StaticFont();
    TextMeshGenerator* middle = Get(font, "abc", 4);
    // Asked before the anchor 0 entry exists, while the middle one is the only match.
    EXPECT_EQ(Get(font, "abc", kTextAnchorAny), middle);
    EXPECT_NE(Get(font, "abc", 0), middle);
    // A new entry asked with any anchor is anchor 0.
    TextMeshGenerator* fresh = Get(font, "xyz", kTextAnchorAny);
    EXPECT_EQ(fresh->GetAnchor(), 0);
    // Alignment from the anchor.
    TextMeshGenerator* right = TextMeshGenerator::Get(UTF16String("r"), font, 5, kTextAlignmentFromAnchor, 0, 4, 1,
                                                      true, false, ColorRGBA32(255, 255, 255, 255), 0, 0);
    // Anchors run in rows of three, so 5 is the right-hand one of the middle row and gives
    // alignment 2.
    EXPECT_EQ(right->GetAlignment(), 2);
}

TEST_F(TextMeshCacheTest, StaticFontSizesWarnOnceAndActAsTheFontsOwn)
{
    Font* font = StaticFont();
    TextMeshGenerator* sized = Get(font, "abc", 0, 20);
    EXPECT_EQ(Logged("Font size and style overrides are only supported for dynamic fonts."), 1u);
    // The refused size is replaced by 0 in the entry itself. Later requests for 20 or for 0
    // therefore find the same entry, and the warning count stays at 1.
    EXPECT_EQ(sized->GetFontSize(), 0);
    EXPECT_EQ(Get(font, "abc", 0, 20), sized);
    EXPECT_EQ(Get(font, "abc", 0, 0), sized);
    EXPECT_EQ(Logged("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(TextMeshCacheTest, EntryMeshHoldsTheLaidOutQuads)
{
    Font* font = StaticFont();
    TextMeshGenerator* entry = Get(font, "ab");
    // The width is 5 for a plus 6 for b, and the height is one line of 12.
    EXPECT_EQ(entry->GetBounds(), Rectf(0, 0, 11, 12));
    Mesh* mesh = entry->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 8u);
    EXPECT_EQ(int(mesh->GetHideFlags()), 13); // hidden, not saved
    EXPECT_EQ(mesh->GetSubMeshCount(), 1u);
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, 12u);
    const AABB& bounds = mesh->GetBounds();
    EXPECT_EQ(bounds.GetMin(), Vector3f(0, 0, 0));
    EXPECT_EQ(bounds.GetMax(), Vector3f(11, 12, 0));
    // Destroying the entries destroys their meshes.
    const int meshID = mesh->GetInstanceID();
    // The ID was taken beforehand because the mesh pointer is dead after the flush.
    FlushTextMeshCache();
    EXPECT_EQ(Object::FindByInstanceID(meshID), nullptr);
}

TEST_F(TextMeshCacheTest, CursorLookupsByIndexAndPoint)
{
    Font* font = StaticFont();
    TextMeshGenerator* entry = Get(font, "bc\nde");
    const Rectf r(100, 50, 40, 30);
    // Character 4 is e, one advance of 6 into the second line: 100 + 6 and 50 + 12. The line break
    // counts as character 2.
    EXPECT_EQ(entry->GetCursorPosition(r, 4), Vector2f(106, 62));
    EXPECT_EQ(entry->GetCursorPosition(r, 99), Vector2f(112, 62)); // clamped to the end
    EXPECT_EQ(entry->GetCursorIndexAtPosition(r, Vector2f(95, 65)), 3); // left of line 2: its first
    EXPECT_EQ(entry->GetCursorIndexAtPosition(r, Vector2f(95, 55)), 0);
    // Relative to the rectangle this is x 7 on the first line, just past the start of c at 6.
    EXPECT_EQ(entry->GetCursorIndexAtPosition(r, Vector2f(107, 52)), 1);
    // Below the text x no longer matters: the answer is the end of the text, even though this x
    // falls over d.
    EXPECT_EQ(entry->GetCursorIndexAtPosition(r, Vector2f(105, 500)), 5); // below: the last

    // Offsets by anchor: lower right puts the text's bottom at the bottom.
    TextMeshGenerator* lower = Get(font, "bc\nde", 8);
    const float height = lower->GetBounds().height;
    // The x is the rectangle's right edge itself, without the text's width taken off; just the y
    // is reduced, by the text's height.
    EXPECT_EQ(lower->GetTextOffset(r), Vector2f(140, 50 + 30 - height));
}

TEST_F(TextMeshCacheTest, RenderRawDrawsTheEntryThroughTheDynamicBuffer)
{
    BufferDevice* device = KAVIO_NEW(BufferDevice, kMemGfxDevice);
    // Installed before the entry is drawn, so that RenderRaw gets its chunk from the recording
    // buffer.
    SetGfxDevice(device);
    Font* font = StaticFont();
    TextMeshGenerator* entry = Get(font, "ab");
    // Set after the entry was made, so the frame checked below can only come from RenderRaw.
    // Drawing thus keeps an entry from ageing out.
    m_Clock.frame = 7;
    entry->RenderRaw(VertexChannelBindings());
    EXPECT_EQ(entry->GetLastUsedFrame(), 7);
    EXPECT_EQ(device->buffer.draws, 1);
    EXPECT_EQ(device->buffer.mode, int(DynamicVBO::kDrawIndexedTriangles));
    EXPECT_EQ(device->buffer.channels, uint32_t(kVertexBit | kColorBit | kTexCoord0Bit));
    // Two triangles per glyph, the second glyph's indices being the first's plus 4.
    EXPECT_EQ(device->buffer.indices, (std::vector<uint16_t> {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    ASSERT_EQ(device->buffer.vertices.size(), 8u * 24);
    // Vertex 4 ('b', 24-byte stride): at pen x 5.
    float position[3];
    // Copied out of the byte vector rather than read through a cast pointer. The position is the
    // first field of the vertex, here at byte 96.
    std::memcpy(position, device->buffer.vertices.data() + 4 * 24, sizeof(position));
    EXPECT_EQ(position[0], 5.0f);
    EXPECT_EQ(position[1], 0.0f);
}
