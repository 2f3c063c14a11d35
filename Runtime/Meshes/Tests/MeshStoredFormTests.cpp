/*
 * Builds whole stored meshes from literal numbers, so that reader and writer are checked against a
 * fixed layout and not merely against each other. Small helpers return pieces of bytes, StoredQuad
 * joins them in field order, and the fixture's Read loads the result and checks that the reader
 * used up every byte. The `big` argument of the helpers has to match the template argument of
 * Read, which takes the machine to be little-endian. Length prefixes and pad bytes are typed by
 * hand, so a change to the stored form has to be repeated in each joined list.
 */
#include <cstring>

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Meshes/Tests/MeshTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace meshtest;
using namespace HandTypedBytes;

// The stored mesh typed byte by byte: the current form (version 8) in both
// byte orders, the old layout of "3.5.0f5" files, the tolerant reader's
// conversion of version-7 strips, and what the reader leaves of data that
// does not hold together.

namespace
{
// Single bytes have no byte order, so unlike the other helpers this takes no `big`; pad bytes are
// typed with it too.
Bytes U8s(std::initializer_list<uint8_t> values)
{
    return Bytes(values);
}

// The eleven packed vectors of an uncompressed mesh, all empty: five float
// vectors (count, range, start, byte array, bit size, pad) and six integer
// vectors (count, byte array, bit size, pad).
Bytes EmptyCompressedMesh(bool big)
{
    // The last four bytes of each entry are the bit size and three pad bytes. That makes 5 x 20 +
    // 6 x 12 = 172 bytes in all.
    Bytes out;
    for (int i = 0; i < 5; ++i)
        out = Join({out, U32(0, big), F32(0, big), F32(0, big), U32(0, big), U8s({0, 0, 0, 0})});
    for (int i = 0; i < 6; ++i)
        out = Join({out, U32(0, big), U32(0, big), U8s({0, 0, 0, 0})});
    return out;
}

// The box is stored as centre and half size, not as two corners: the unit quad has 0.5 for both in
// x and y.
Bytes Aabb(Vector3f center, Vector3f extent, bool big)
{
    return Floats({center.x, center.y, center.z, extent.x, extent.y, extent.z}, big);
}

// What the hand-typed meshes vary.
struct StoredMesh
{
    // The defaults describe a quad that holds together, so a test changes just the field it is
    // about. The submesh range is separate from the index array below, which lets the two
    // disagree.
    uint32_t firstByte = 0;
    uint32_t indexCount = 6;
    int32_t topology = 0;
    std::vector<uint16_t> indices {0, 2, 1, 2, 3, 1};
    Bytes shapes; // the four blend-shape arrays; empty means four counts of 0
    uint32_t skinCount = 0;
    uint8_t normalFormat = 0;
    // 36 bytes x 4 vertices. A smaller value cuts the data while the header still announces four
    // vertices.
    uint32_t dataSize = 144;
    uint8_t compression = 0;
};

// Positions of the unit quad, normals (0, 0, 1), colours typed as RGBA bytes,
// uv0 = position xy.
const float kQuadXY[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// The last colour has four different bytes, so a swapped or shifted component shows up in a
// comparison.
const uint8_t kQuadColors[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 4}};

// One interleaved stream, 12 + 12 + 4 + 8 = 36 bytes per vertex. Only the floats follow `big`; the
// colour bytes are the same in both orders.
Bytes QuadVertexBytes(bool big)
{
    Bytes out;
    for (int v = 0; v < 4; ++v)
        out = Join({out, Floats({kQuadXY[v][0], kQuadXY[v][1], 0}, big), Floats({0, 0, 1}, big),
                    U8s({kQuadColors[v][0], kQuadColors[v][1], kQuadColors[v][2], kQuadColors[v][3]}),
                    Floats({kQuadXY[v][0], kQuadXY[v][1]}, big)});
    return out;
}

Bytes StoredQuad(bool big, const StoredMesh& spec = StoredMesh())
{
    // The prefix counts bytes, so six 16-bit indices give 12.
    Bytes indices = U32(uint32_t(spec.indices.size() * 2), big);
    for (uint16_t index : spec.indices)
        indices = Join({indices, U16(index, big)});
    // Fills up to four bytes, as the stored form wants after a byte array. The prefix is itself
    // four bytes long, so measuring the whole piece gives the same pad; six indices need none,
    // three need two bytes.
    while (indices.size() % 4)
        indices.push_back(0);
    Bytes skin = U32(spec.skinCount, big);
    // Each influence is 32 bytes, four weights and then four bone indices, with the full weight on
    // bone 0.
    for (uint32_t i = 0; i < spec.skinCount; ++i)
        skin = Join({skin, Floats({1, 0, 0, 0}, big), U32(0, big), U32(0, big), U32(0, big), U32(0, big)});
    const Bytes shapes =
        spec.shapes.empty() ? Join({U32(0, big), U32(0, big), U32(0, big), U32(0, big)}) : spec.shapes;
    Bytes data = QuadVertexBytes(big);
    // The size written in front of the data is the same spec.dataSize, so even a cut array can be
    // read to its end and the fields after it stay in place.
    data.resize(spec.dataSize);
    // The order of this list is the stored order. Each channel takes four bytes: stream, offset,
    // format and dimension, so {0, 28, 0, 2} is uv0 at byte 28 with two floats. Each stream begins
    // with its channel mask, offset and a stride byte.
    return Join({
        Text("Quad", big),
        // m_SubMeshes: one 44-byte SubMesh.
        U32(1, big), U32(spec.firstByte, big), U32(spec.indexCount, big), I32(spec.topology, big), U32(0, big),
        U32(4, big), Aabb(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0), big),
        shapes,
        U32(0, big),                       // m_BindPose
        U32(0, big),                       // m_BoneNameHashes
        U32(0, big),                       // m_RootBoneNameHash
        U8s({spec.compression, 0, 1, 0, 0}), // compression, stream compression, readable, keep vertices, keep indices
        U8s({0, 0, 0}),                    // pad
        indices, skin,
        // m_VertexData: channels 0x0F, 4 vertices, 6 channels, 4 streams.
        U32(0x0F, big), U32(4, big), U32(6, big),
        U8s({0, 0, 0, 3, 0, 12, spec.normalFormat, 3, 0, 24, 2, 1, 0, 28, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
        U32(4, big), U32(0x0F, big), U32(0, big), U8s({36, 0}), U16(0, big),
        U32(0, big), U32(0, big), U8s({0, 0}), U16(0, big),
        U32(0, big), U32(0, big), U8s({0, 0}), U16(0, big),
        U32(0, big), U32(0, big), U8s({0, 0}), U16(0, big),
        U32(spec.dataSize, big), data,
        EmptyCompressedMesh(big),
        Aabb(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0), big),
        U32(0, big), // m_MeshUsageFlags
    });
}

class MeshStoredFormTest : public MeshTest
{
protected:
    // Comparing the count of bytes read with the input size catches a field that is missing, extra
    // or of the wrong width, even where the values look right. A mismatch is only recorded; the
    // mesh is still returned.
    template <bool kSwap>
    Mesh* Read(const Bytes& bytes, UInt32 flags = 0)
    {
        Mesh* mesh = ProduceMesh();
        EXPECT_EQ(ReadFromBytes<kSwap>(bytes, *mesh, flags), bytes.size());
        return mesh;
    }
    // Suits only channels of three floats, such as position and normal. It copies the bytes out,
    // so the channel's address needs no particular alignment.
    static Vector3f ChannelVector3(const StridedData& channel, size_t i)
    {
        Vector3f v;
        std::memcpy(&v, channel.At(i), sizeof(v));
        return v;
    }
    // Lists the triangles of the whole mesh whatever the topology of its submeshes, so strips and
    // lists can be compared with each other.
    static std::vector<uint32_t> Triangles(const Mesh& mesh)
    {
        std::vector<uint32_t> out;
        mesh.GetTriangles(out);
        return out;
    }
    // kSwap picks the byte order both for typing the bytes and for reading them, so one body
    // serves the two tests below.
    template <bool kSwap>
    void ExpectQuadReadAndWrittenBack()
    {
        const Bytes bytes = StoredQuad(kSwap);
        Mesh* mesh = Read<kSwap>(bytes);
        EXPECT_STREQ(mesh->GetName(), "Quad");
        // Stops here on a wrong count, since the loop below reads four vertices from the channels.
        ASSERT_EQ(mesh->GetVertexCount(), 4u);
        EXPECT_EQ(mesh->GetAvailableChannels(), 0x0Fu);
        EXPECT_EQ(mesh->GetVertexData().GetStream(0).stride, 36u);
        EXPECT_EQ(Triangles(*mesh), (std::vector<uint32_t> {0, 2, 1, 2, 3, 1}));
        EXPECT_EQ(mesh->GetSubMesh(0).vertexCount, 4u);
        EXPECT_EQ(mesh->GetSubMesh(0).localAABB.GetCenter(), Vector3f(0.5f, 0.5f, 0));
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(ChannelVector3(mesh->GetVertexBegin(), v), Vector3f(kQuadXY[v][0], kQuadXY[v][1], 0));
            EXPECT_EQ(ChannelVector3(mesh->GetNormalBegin(), v), Vector3f(0, 0, 1));
            EXPECT_EQ(std::memcmp(mesh->GetColorBegin().At(v), kQuadColors[v], 4), 0);
            float uv[2];
            std::memcpy(uv, mesh->GetUvBegin(0).At(v), 8);
            EXPECT_EQ(uv[0], kQuadXY[v][0]);
            EXPECT_EQ(uv[1], kQuadXY[v][1]);
        }
        EXPECT_EQ(mesh->GetBounds().GetExtent(), Vector3f(0.5f, 0.5f, 0));
        EXPECT_TRUE(mesh->GetIsReadable());
        // The writer gives the same bytes, and leaves the mesh native.
        EXPECT_EQ(WriteToBytesInOrder<kSwap>(*mesh), bytes);
        // Looks at the mesh once more after the write: had its own memory been left in swapped
        // order, index 1 would now read as 256.
        EXPECT_EQ(Triangles(*mesh), (std::vector<uint32_t> {0, 2, 1, 2, 3, 1}));
        EXPECT_EQ(ChannelVector3(mesh->GetVertexBegin(), 3), Vector3f(1, 1, 0));
    }
};
} // namespace

TEST_F(MeshStoredFormTest, HandTypedQuadLittleEndian)
{
    ExpectQuadReadAndWrittenBack<false>();
}

TEST_F(MeshStoredFormTest, HandTypedQuadBigEndian)
{
    ExpectQuadReadAndWrittenBack<true>();
}

TEST_F(MeshStoredFormTest, StreamsStartAt16ByteOffsetsAndIndexBuffersArePadded)
{
    // Three vertices: positions in stream 0 (36 bytes), uv0 in stream 1 at
    // 48; three indices (6 bytes, then 2 pad bytes).
    for (bool big : {false, true})
    {
        // Nine floats fill 36 bytes, the block is filled with zeros to 48, and three uv pairs of 8
        // bytes bring it to 72, the size typed below.
        Bytes block = Floats({1, 2, 3, 4, 5, 6, 7, 8, 9}, big);
        block.resize(48, 0);
        block = Join({block, Floats({0.5f, 0.25f, 1, 2, 3, 4}, big)});
        // Mask 0x09 is position (0x01) plus uv0 (0x08). The channel entry for uv0 names stream 1
        // with offset 0, and it is the stream's own offset of 48 that leads past the gap.
        const Bytes bytes = Join({
            Text("Tri", big),
            U32(1, big), U32(0, big), U32(3, big), I32(0, big), U32(0, big), U32(3, big),
            Aabb(Vector3f(4, 5, 6), Vector3f(3, 3, 3), big),
            U32(0, big), U32(0, big), U32(0, big), U32(0, big),
            U32(0, big), U32(0, big), U32(0, big),
            U8s({0, 0, 1, 0, 0, 0, 0, 0}),
            U32(6, big), U16(0, big), U16(1, big), U16(2, big), U8s({0, 0}),
            U32(0, big),
            U32(0x09, big), U32(3, big), U32(6, big),
            U8s({0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}),
            U32(4, big), U32(0x01, big), U32(0, big), U8s({12, 0}), U16(0, big),
            U32(0x08, big), U32(48, big), U8s({8, 0}), U16(0, big),
            U32(0, big), U32(0, big), U8s({0, 0}), U16(0, big),
            U32(0, big), U32(0, big), U8s({0, 0}), U16(0, big),
            U32(72, big), block,
            EmptyCompressedMesh(big),
            Aabb(Vector3f(4, 5, 6), Vector3f(3, 3, 3), big),
            U32(0, big),
        });
        // The byte order is a template argument and has to be known at compile time, hence the
        // choice between two calls.
        Mesh* mesh = big ? Read<true>(bytes) : Read<false>(bytes);
        ASSERT_EQ(mesh->GetVertexCount(), 3u);
        EXPECT_EQ(mesh->GetVertexData().GetStream(1).offset, 48u);
        EXPECT_EQ(ChannelVector3(mesh->GetVertexBegin(), 2), Vector3f(7, 8, 9));
        float uv[2];
        // Vertex 2 of stream 1 lies at byte 48 + 2 x 8 = 64, where 3 and 4 were typed.
        std::memcpy(uv, mesh->GetUvBegin(0).At(2), 8);
        EXPECT_EQ(uv[0], 3.0f);
        EXPECT_EQ(uv[1], 4.0f);
        EXPECT_EQ(Triangles(*mesh), (std::vector<uint32_t> {0, 1, 2}));
        // The comparison covers the 12 gap bytes and the index pad too, so the writer has to leave
        // zeros there.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(*mesh) : WriteToBytesInOrder<false>(*mesh), bytes);
    }
}

TEST_F(MeshStoredFormTest, SwizzledColoursAreStoredAsRGBAAndStaySwizzled)
{
    // Set before the mesh gets its colours, as the setting decides the order in which they are
    // kept in memory.
    GetGraphicsCaps().needsToSwizzleVertexColors = true;
    Mesh* mesh = NewMesh();
    FillQuad(*mesh);
    ASSERT_TRUE(mesh->GetVertexColorsSwizzled());
    // The colour (1, 2, 3, 4) has its first and third bytes exchanged, so memory begins with the
    // blue value 3.
    EXPECT_EQ(mesh->GetColorBegin().At(3)[0], 3); // BGRA in memory
    const Bytes bytes = WriteToBytes(*mesh);
    // Writing must not change the mesh as its user sees it: both the flag and the bytes are as
    // before.
    EXPECT_TRUE(mesh->GetVertexColorsSwizzled());
    EXPECT_EQ(mesh->GetColorBegin().At(3)[0], 3);
    // In the stored bytes the colour is 1, 2, 3, 4.
    const uint8_t rgba[4] = {1, 2, 3, 4};
    // Searching for the four bytes spares the test from knowing where in the stored form the
    // colours begin.
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), rgba, rgba + 4), bytes.end());
    // The capabilities are global, so the setting is put back for the tests that follow.
    GetGraphicsCaps().needsToSwizzleVertexColors = false;
}

TEST_F(MeshStoredFormTest, Version7StripsLoadAsTriangleLists)
{
    Mesh* source = NewMesh();
    FillQuad(*source);
    const uint32_t strip[4] = {0, 1, 2, 3};
    // Sets the topology to strip directly, so the stored submesh holds four strip indices and not
    // a converted list.
    ASSERT_TRUE(source->SetIndices32(strip, 4, 0, kTopologyTriangleStrip));
    const Bytes bytes = WriteToBytes(*source);
    TypeTree tree;
    BuildTypeTree(*source, tree);
    EXPECT_EQ(tree.m_Version, 8);

    // Stored as version 8 the strip stays.
    Mesh* current = ProduceMesh();
    SafeReadFromBytes(bytes, tree, *current);
    EXPECT_EQ(current->GetSubMesh(0).topology, kTopologyTriangleStrip);

    // Only the version in the tree changes and the bytes stay the same, so the number alone makes
    // the reader convert.
    tree.m_Version = 7;
    Mesh* old = ProduceMesh();
    SafeReadFromBytes(bytes, tree, *old);
    EXPECT_EQ(old->GetSubMesh(0).topology, kTopologyTriangles);
    // A strip of n indices gives (n - 2) x 3 list indices, here (4 - 2) x 3 = 6.
    EXPECT_EQ(old->GetSubMesh(0).indexCount, 6u);
    EXPECT_EQ(Triangles(*old), (std::vector<uint32_t> {0, 1, 2, 2, 1, 3}));
    // Written again with version 8 it keeps topology 0.
    Mesh* again = Read<false>(WriteToBytes(*old));
    EXPECT_EQ(again->GetSubMesh(0).topology, kTopologyTriangles);
}

TEST_F(MeshStoredFormTest, OldLayoutStripSubMeshLoadsAsListAndPrintsItsLine)
{
    for (bool big : {false, true})
    {
        // This mesh has positions only, 4 x 12 = 48 bytes, which is the data size typed below.
        Bytes positions;
        for (int v = 0; v < 4; ++v)
            positions = Join({positions, Floats({kQuadXY[v][0], kQuadXY[v][1], 0}, big)});
        // The submesh says isTriStrip 1 with four indices and two triangles. The index bytes come
        // to 8 and need no pad, and the first stream has mask 0x01, offset 0 and stride 12, here
        // in fields of four bytes each.
        const Bytes bytes = Join({
            Text("Old", big),
            // Old SubMesh: firstByte, indexCount, isTriStrip, triangleCount,
            // firstVertex, vertexCount, localAABB.
            U32(1, big), U32(0, big), U32(4, big), U32(1, big), U32(2, big), U32(0, big), U32(4, big),
            Aabb(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0), big),
            U8s({0, 0, 0, 0}), // m_MeshCompression, pad
            U32(8, big), U16(0, big), U16(1, big), U16(2, big), U16(3, big),
            U32(0, big), // m_Skin
            U32(0, big), // m_BindPose
            // Old VertexData: channels, count, four 16-byte streams, data.
            U32(0x01, big), U32(4, big),
            U32(0x01, big), U32(0, big), U32(12, big), U32(0, big),
            U32(0, big), U32(0, big), U32(0, big), U32(0, big),
            U32(0, big), U32(0, big), U32(0, big), U32(0, big),
            U32(0, big), U32(0, big), U32(0, big), U32(0, big),
            U32(48, big), positions,
            EmptyCompressedMesh(big),
            Aabb(Vector3f(0.5f, 0.5f, 0), Vector3f(0.5f, 0.5f, 0), big),
            U32(0, big),
        });
        // Capturing starts just before the read and is ended by GetCapturedStdout, so each pass of
        // the loop sees only its own output. The text has to match exactly, line end included.
        testing::internal::CaptureStdout();
        Mesh* mesh = big ? Read<true>(bytes, kTransferFileVersion350f5) : Read<false>(bytes, kTransferFileVersion350f5);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Reading compressed mesh...\n");
        EXPECT_EQ(mesh->GetSubMesh(0).topology, kTopologyTriangles);
        EXPECT_EQ(Triangles(*mesh), (std::vector<uint32_t> {0, 1, 2, 2, 1, 3}));
        EXPECT_EQ(ChannelVector3(mesh->GetVertexBegin(), 3), Vector3f(1, 1, 0));
    }
}

TEST_F(MeshStoredFormTest, CompressedLevelsTravelInTheCompressedRecord)
{
    for (int level : {1, 2, 3})
    {
        Mesh* mesh = NewMesh();
        FillQuad(*mesh);
        // The level only takes effect on writing; the mesh in memory keeps its plain vertices,
        // which the copy further down relies on.
        mesh->SetMeshCompression(UInt8(level));
        const Bytes bytes = WriteToBytes(*mesh);
        Mesh* back = Read<false>(bytes);
        ASSERT_EQ(back->GetVertexCount(), 4u) << level;
        EXPECT_EQ(back->GetAvailableChannels(), 0x0Fu);
        // Packing keeps the order of the triangles and their indices, not just the shape.
        EXPECT_EQ(Triangles(*back), Triangles(*mesh));
        for (int v = 0; v < 4; ++v)
        {
            const Vector3f p = ChannelVector3(back->GetVertexBegin(), v);
            // Positions are packed into a limited number of bits and come back rounded, so they
            // get a tolerance, whereas the colours must match exactly.
            EXPECT_NEAR(p.x, kQuadXY[v][0], 1e-3f);
            EXPECT_NEAR(p.y, kQuadXY[v][1], 1e-3f);
            EXPECT_NEAR(ChannelVector3(back->GetNormalBegin(), v).z, 1.0f, 1e-6f);
            EXPECT_EQ(std::memcmp(back->GetColorBegin().At(v), kQuadColors[v], 4), 0);
        }
        // The uncompressed fields are stored empty (at byte 88, after the
        // empty name, the submesh, the shapes, three empty fields and the
        // five flag bytes with their pad: index buffer, skin, channels and
        // vertex count all 0); the copy flag writes the mesh plain.
        const Bytes empty = Join({U32(0, false), U32(0, false), U32(0, false), U32(0, false)});
        // Byte 88 is 4 for the name, 4 + 44 for the submesh, 16 for the shapes, 12 for three empty
        // fields and 8 for the flags with their pad. Any field added before the index buffer moves
        // it.
        EXPECT_TRUE(std::equal(empty.begin(), empty.end(), bytes.begin() + 88)) << level;
        const Bytes plain = WriteToBytes(*mesh, kTransferCopyOrCompare);
        // The same place now holds the low byte of the index buffer's size, 6 x 2 = 12.
        EXPECT_EQ(plain[88], 12);
        Mesh* copy = Read<false>(plain, kTransferCopyOrCompare);
        EXPECT_EQ(ChannelVector3(copy->GetVertexBegin(), 3), Vector3f(1, 1, 0));
    }
    // Levels the compressor has no bit sizes for are stored uncompressed and
    // read back exactly.
    for (int level : {4, 17, 255})
    {
        Mesh* mesh = NewMesh();
        FillQuad(*mesh);
        mesh->SetMeshCompression(UInt8(level));
        Mesh* back = Read<false>(WriteToBytes(*mesh));
        EXPECT_EQ(back->GetMeshCompression(), level);
        ASSERT_EQ(back->GetVertexCount(), 4u);
        EXPECT_EQ(ChannelVector3(back->GetVertexBegin(), 3), Vector3f(1, 1, 0));
    }
}

TEST_F(MeshStoredFormTest, InconsistentDataIsEmptiedAfterTheRead)
{
    // Pairs one altered quad with what should be left of it after the read; the name is printed
    // when a check fails.
    struct Case
    {
        const char* name;
        StoredMesh spec;
        uint32_t vertexCount;
        uint32_t subMeshIndexCount;
        size_t skinSize;
        size_t shapeCount;
    };
    // Starts from the default quad and applies one change, so each row differs from the good mesh
    // in a single respect.
    auto with = [](auto change)
    {
        StoredMesh spec;
        change(spec);
        return spec;
    };
    // No shape vertices, then one shape that claims five of them starting at 0, then two empty
    // arrays.
    Bytes badShapes = Join({U32(0, false), U32(1, false), U32(0, false), U32(5, false), U8s({0, 0, 0, 0}),
                            U32(0, false), U32(0, false)});
    // Damage empties only what depends on it. Bad vertex data takes the indices along, since they
    // would refer to nothing, while a bad skin or shape leaves the geometry alone. An index count
    // of 7 needs 14 of 12 bytes. The count 0x80000003 doubled is 6 in 32 bits, which would seem to
    // fit, so the check has to allow for the overflow.
    const Case cases[] = {
        {"as typed", StoredMesh(), 4, 6, 0, 0},
        {"format above 3", with([](StoredMesh& s) { s.normalFormat = 7; }), 0, 0, 0, 0},
        {"data short of the layout", with([](StoredMesh& s) { s.dataSize = 100; }), 0, 0, 0, 0},
        {"skin of another length", with([](StoredMesh& s) { s.skinCount = 3; }), 4, 6, 0, 0},
        {"skin of the same length", with([](StoredMesh& s) { s.skinCount = 4; }), 4, 6, 4, 0},
        {"index past the vertices", with([](StoredMesh& s) { s.indices = {0, 2, 1, 2, 3, 9}; }), 4, 0, 0, 0},
        {"range past the buffer", with([](StoredMesh& s) { s.indexCount = 7; }), 4, 0, 0, 0},
        {"odd first byte", with([](StoredMesh& s) { s.firstByte = 1; }), 4, 0, 0, 0},
        {"index count that wraps", with([](StoredMesh& s) { s.indexCount = 0x80000003u; }), 4, 0, 0, 0},
        {"blend shape outside its vertices", with([&](StoredMesh& s) { s.shapes = badShapes; }), 4, 6, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Read still expects every byte to be used: the damage lies in the values, and the lengths
        // remain readable.
        Mesh* mesh = Read<false>(StoredQuad(false, c.spec));
        EXPECT_EQ(mesh->GetVertexCount(), c.vertexCount) << c.name;
        EXPECT_EQ(mesh->GetSubMesh(0).indexCount, c.subMeshIndexCount) << c.name;
        EXPECT_EQ(mesh->GetSkin().size(), c.skinSize) << c.name;
        EXPECT_EQ(mesh->GetBlendShapeData().shapes.size(), c.shapeCount) << c.name;
        // Whatever was kept can be used.
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        // An emptied submesh gives no triangles and passes; otherwise each index has to be below
        // the vertex count that was kept.
        for (uint32_t index : triangles)
            EXPECT_LT(index, mesh->GetVertexCount()) << c.name;
        // These walk the vertices and triangles that are left, including the rows with no vertices
        // at all, and the test only asks that they run through.
        mesh->RecalculateBounds();
        mesh->RecalculateNormals();
    }
}
