// The tile data and tile-set formats typed byte by byte from their layout, in
// both byte orders, and the checks a tile passes before the mesh uses it.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Navigation/Library/NavMeshMemory.h"
#include "Runtime/Navigation/Library/NavMeshQuery.h"
#include "Runtime/Navigation/Library/Tests/NavTestTiles.h"
#include "Runtime/Navigation/Library/TiledNavMesh.h"

namespace tile_format_tests
{
// Writes fields in a chosen byte order.
struct Bytes
{
    // True writes the high byte first. It is applied in u16 and u32, and everything wider than a
    // byte goes through those.
    bool big;
    std::vector<uint8_t> b;

    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v)
    {
        if (big) { u8(uint8_t(v >> 8)); u8(uint8_t(v)); }
        else { u8(uint8_t(v)); u8(uint8_t(v >> 8)); }
    }
    // Orders the two halves and leaves the bytes within each to u16. 0x444E4156 becomes 56 41 4E
    // 44 in little order and 44 4E 41 56 in big.
    void u32(uint32_t v)
    {
        if (big) { u16(uint16_t(v >> 16)); u16(uint16_t(v)); }
        else { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void f32(float f)
    {
        // Copies the bit pattern so that a float is ordered like any 32-bit word: 1.0f is
        // 0x3F800000, written 00 00 80 3F in little order.
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    void vec(float x, float y, float z) { f32(x); f32(y); f32(z); }
};

// One quad (vertices 0-3) with a centre detail vertex and four detail
// triangles, one tree node, one off-mesh connection (polygon 1, vertices 4-5).
std::vector<uint8_t> TypedTile(bool big, int32_t version = 13)
{
    Bytes t {big, {}};
    // header, 26 words
    t.u32(0x444E4156); t.i32(version); t.i32(0); t.i32(0); t.i32(0); t.u32(0);
    t.i32(2); /*polys*/ t.i32(6); /*verts*/ t.i32(4); /*links*/ t.i32(1); /*detail meshes*/
    t.i32(1); /*detail verts*/ t.i32(4); /*detail tris*/ t.i32(1); /*nodes*/ t.i32(1); /*connections*/
    t.i32(1); /*off-mesh base*/ t.u32(0); /*flags*/
    t.f32(2.0f); t.f32(0.5f); t.f32(0.5f); // agent height, radius, climb
    t.vec(0, -1, 0); t.vec(1, 1, 1); t.f32(1.0f);
    // 26 words of 4 bytes. The offsets used to damage a tile further down count on this size.
    EXPECT_EQ(t.b.size(), 104u);
    // vertices
    t.vec(0, 0, 0); t.vec(0, 0, 1); t.vec(1, 0, 1); t.vec(1, 0, 0); t.vec(0.2f, 0, 0.2f); t.vec(0.8f, 0, 0.8f);
    // polygon 0: the quad
    t.i32(-1);
    // There are always six vertex slots. The quad uses four, as its vertex count of 4 says, and
    // the rest are filled with 0.
    for (uint16_t v : {0, 1, 2, 3, 0, 0}) t.u16(v);
    for (int i = 0; i < 6; ++i) t.u16(0);
    t.u32(1); t.u8(4); t.u8(0); t.u8(0); t.u8(0);
    // polygon 1: the connection (type 1, area 0)
    t.i32(-1);
    for (uint16_t v : {4, 5, 0, 0, 0, 0}) t.u16(v);
    for (int i = 0; i < 6; ++i) t.u16(0);
    // 0x40 sets bit 6, which puts type 1 above the area bits; the 2 before it is the vertex count.
    t.u32(1); t.u8(2); t.u8(0x40); t.u8(0); t.u8(0);
    // links: 4 x 12 bytes, filled at run time
    for (int i = 0; i < 48; ++i) t.u8(0);
    // detail mesh
    t.u32(0); t.u32(0); t.u16(1); t.u16(4);
    // detail vertex
    t.vec(0.5f, 0, 0.5f);
    // detail triangles: (0 1 4) (1 2 4) (2 3 4) (3 0 4), index 4 = detail vertex 0
    for (uint16_t v : {0, 1, 4, 0, 1, 2, 4, 0, 2, 3, 4, 0, 3, 0, 4, 0}) t.u16(v);
    // tree node
    t.u16(0); t.u16(0); t.u16(0); t.u16(1); t.u16(2); t.u16(1); t.i32(0);
    // connection
    t.vec(0.2f, 0, 0.2f); t.vec(0.8f, 0, 0.8f); t.f32(0.5f); t.f32(-1.0f); t.u16(1); t.u8(1); t.u8(0xff); t.u32(77);
    return t.b;
}

// The tile bytes are copied in as they are, so the caller must have typed them in the same byte
// order as big.
std::vector<uint8_t> TypedSet(bool big, const std::vector<uint8_t>& tile, int32_t tileCount = 1)
{
    Bytes s {big, {}};
    s.u32(0x4D534554); s.i32(1); s.i32(tileCount);
    s.vec(0, 0, 0); s.f32(1.0f); s.f32(1.0f); s.i32(1); s.i32(8);
    EXPECT_EQ(s.b.size(), 40u);
    for (int i = 0; i < tileCount; ++i)
    {
        s.u32(8); // salt 1, tile 0, polygon 0: 3 polygon bits, 0 tile bits
        // The size in front of each tile tells a reader where the next one starts, and it is what
        // exposes a set that was cut short.
        s.i32(int32_t(tile.size()));
        s.b.insert(s.b.end(), tile.begin(), tile.end());
    }
    return s.b;
}

TEST(TileFormat, TypedTileInOneTileSetLoadsAndLinks)
{
    const std::vector<uint8_t> tile = TypedTile(false);
    // 104 + 6 x 12 + 2 x 36 + 4 x 12 + 12 + 12 + 4 x 8 + 16 + 40
    ASSERT_EQ(tile.size(), 408u);
    const std::vector<uint8_t> set = TypedSet(false, tile);
    ASSERT_EQ(set.size(), 40u + 8u + 408u);
    // The stored magic bytes.
    EXPECT_EQ(std::vector<uint8_t>(set.begin(), set.begin() + 4), (std::vector<uint8_t> {0x54, 0x45, 0x53, 0x4D}));
    EXPECT_EQ(std::vector<uint8_t>(tile.begin(), tile.begin() + 4), (std::vector<uint8_t> {0x56, 0x41, 0x4E, 0x44}));

    std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> mesh(CreateTiledNavMesh());
    ASSERT_EQ(mesh->InitFromSet(set.data(), int(set.size())), kNavStatusSuccess);
    EXPECT_EQ(mesh->GetTileCount(), 1);
    const NavMeshTile* t = mesh->GetTileAt(0, 0, 0);
    ASSERT_NE(t, nullptr);
    // One salt step is worth 8 because three bits below it hold the polygon index; polygon 0
    // therefore shares its reference with the tile.
    EXPECT_EQ(mesh->GetTileRef(t), 8u);
    EXPECT_EQ(t->polys[0].vertCount, 4);
    // Third index of triangle 2, with four values stored per triangle: the centre vertex.
    EXPECT_EQ(t->detailTris[2 * 4 + 2], 4);
    const PolygonRef con = mesh->GetOffMeshConnectionRef(t, 0);
    EXPECT_EQ(con, 8u | 1u);
    uint32_t userId = 0;
    EXPECT_EQ(mesh->GetConnectionUserId(con, &userId), kNavStatusSuccess);
    EXPECT_EQ(userId, 77u);
    // Both connection ends land on the quad: two links from the connection,
    // two back (it is bidirectional).
    int links = 0;
    for (int i = t->polys[1].firstLink; i != -1; i = t->links[i].next)
        links++;
    EXPECT_EQ(links, 2);
    std::unique_ptr<NavMeshQuery, NavTest::QueryDeleter> query(CreateNavMeshQuery(mesh.get(), 64));
    float h = 0.0f;
    // The point floats at y = 5, yet the height returned is that of the surface below it, 0.
    EXPECT_EQ(query->GetPolyHeight(8u, Vector3f(0.3f, 5.0f, 0.6f), &h), kNavStatusSuccess);
    EXPECT_EQ(h, 0.0f);
}

TEST(TileFormat, SwappingEitherOrderGivesTheOther)
{
    const std::vector<uint8_t> little = TypedSet(false, TypedTile(false));
    const std::vector<uint8_t> big = TypedSet(true, TypedTile(true));
    ASSERT_EQ(little.size(), big.size());
    ASSERT_NE(little, big);
    std::vector<uint8_t> converted = big;
    // The same call works in both directions, so it has to recognise from the data which order it
    // was given.
    ASSERT_TRUE(dtNavMeshSetSwapEndian(converted.data(), int(converted.size())));
    EXPECT_EQ(converted, little);
    converted = little;
    ASSERT_TRUE(dtNavMeshSetSwapEndian(converted.data(), int(converted.size())));
    EXPECT_EQ(converted, big);

    // The tile functions alone: header either way, body from this order.
    std::vector<uint8_t> tile = TypedTile(false);
    const std::vector<uint8_t> tileBig = TypedTile(true);
    // The body goes first because its sections are found through the header's counts, which must
    // still be in this machine's order. After a header swap the polygon count 2 would read as
    // 0x02000000.
    ASSERT_TRUE(SwapTileDataByteOrder(tile.data(), int(tile.size())));
    ASSERT_TRUE(SwapTileHeaderByteOrder(tile.data()));
    EXPECT_EQ(tile, tileBig);
    // A size that is not the computed total is refused, untouched.
    std::vector<uint8_t> shorter = TypedTile(false);
    const std::vector<uint8_t> before = shorter;
    EXPECT_FALSE(SwapTileDataByteOrder(shorter.data(), int(shorter.size()) - 4));
    EXPECT_EQ(shorter, before);
    // A set cut short fails instead of reading past its end.
    std::vector<uint8_t> cut = little;
    // The tile's size field still says 408, but only 400 bytes of it remain.
    cut.resize(cut.size() - 8);
    EXPECT_FALSE(dtNavMeshSetSwapEndian(cut.data(), int(cut.size())));
}

TEST(TileFormat, WrongMagicVersionAndEmptySet)
{
    std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> mesh(CreateTiledNavMesh());
    NavMeshParams params {{0, 0, 0}, 1.0f, 1.0f, 4, 8};
    ASSERT_EQ(mesh->Init(params, 4), kNavStatusSuccess);
    std::vector<uint8_t> big = TypedTile(true);
    // The magic typed in big order reads back with its bytes reversed, so the mismatch shows
    // before any count is used.
    EXPECT_EQ(mesh->AddTile(big.data(), int(big.size()), 0, 0, nullptr), kNavStatusFailure | kNavStatusWrongMagic);
    std::vector<uint8_t> seven = TypedTile(false, 7);
    EXPECT_EQ(mesh->AddTile(seven.data(), int(seven.size()), 0, 0, nullptr), kNavStatusFailure | kNavStatusWrongVersion);
    EXPECT_EQ(mesh->GetTileCount(), 0);

    std::vector<uint8_t> bigSet = TypedSet(true, TypedTile(true));
    EXPECT_EQ(mesh->InitFromSet(bigSet.data(), int(bigSet.size())), kNavStatusFailure | kNavStatusWrongMagic);
    std::vector<uint8_t> set = TypedSet(false, TypedTile(false));
    // Byte 4 is the low byte of the version, which follows the four magic bytes, so the version
    // becomes 2.
    set[4] = 2;
    EXPECT_EQ(mesh->InitFromSet(set.data(), int(set.size())), kNavStatusFailure | kNavStatusWrongVersion);

    const std::vector<uint8_t> empty = TypedSet(false, {}, 0);
    ASSERT_EQ(empty.size(), 40u);
    std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> none(CreateTiledNavMesh());
    EXPECT_EQ(none->InitFromSet(empty.data(), int(empty.size())), kNavStatusSuccess);
    EXPECT_EQ(none->GetTileCount(), 0);
    // The set's header still names room for one tile, but a set without tiles gives a mesh with no
    // slots.
    EXPECT_EQ(none->GetMaxTiles(), 0);
    EXPECT_EQ(none->GetTileAt(0, 0, 0), nullptr);
    std::unique_ptr<NavMeshQuery, NavTest::QueryDeleter> query(CreateNavMeshQuery(none.get(), 16));
    ASSERT_NE(query, nullptr);
    // Starts at a value other than 0, so the 0 checked below must come from the call. Finding
    // nothing is a success with a null reference, not a failure.
    PolygonRef ref = 1;
    QueryFilter filter;
    EXPECT_EQ(query->FindNearestPoly(Vector3f(0, 0, 0), Vector3f(10, 10, 10), &filter, &ref, nullptr), kNavStatusSuccess);
    EXPECT_EQ(ref, 0u);
}

// Each damaged copy of the typed tile must fail with invalid param and leave
// the mesh as it was.
TEST(TileFormat, ValidatingLoaderRefusesBadCountsAndIndexes)
{
    const std::vector<uint8_t> good = TypedTile(false);
    struct Damage
    {
        // Shown by SCOPED_TRACE, so a failure names the damaged field.
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        // Changes only the size passed to AddTile; the buffer itself keeps its length.
        int sizeChange;
    };
    // Offsets follow the order of TypedTile: polygons at 176, detail triangles at 320, the tree
    // node at 352, the connection at 368, and 368 + 40 = 408. A change to that layout has to be
    // repeated here.
    const size_t polys = 104 + 72;
    const size_t detailTris = polys + 72 + 48 + 12 + 12;
    const size_t node = detailTris + 32;
    const size_t con = node + 16;
    // Bytes are in little order and most values lie just past a limit. Vertex index 6 follows the
    // last of six, neighbour code 3 means polygon 2 of two, detail index 5 exceeds 4 corners plus
    // 1 detail vertex, and first triangle 1 plus a count of 4 passes the four stored. The escape
    // is -2 in a tree of one node, and the last entry is 0x7FC00000, a NaN.
    const std::vector<Damage> damages = {
        {"vertex count beyond the block", 28, {0xff, 0, 0, 0}, 0},
        {"block shorter than its sections", 0, {}, -4},
        {"negative link count", 32, {0xff, 0xff, 0xff, 0xff}, 0},
        {"vertex index", polys + 4, {6, 0}, 0},
        {"vertex count above 6", polys + 32, {7}, 0},
        {"inner neighbour beyond the polygons", polys + 16, {3, 0}, 0},
        {"detail triangle index", detailTris + 4, {5, 0}, 0},
        {"detail mesh beyond the triangles", polys + 72 + 48 + 4, {1, 0, 0, 0}, 0},
        {"tree leaf beyond the polygons", node + 12, {2, 0, 0, 0}, 0},
        {"tree escape beyond the nodes", node + 12, {0xfe, 0xff, 0xff, 0xff}, 0},
        {"connection polygon index", con + 32, {2, 0}, 0},
        {"connection naming a ground polygon", con + 32, {0, 0}, 0},
        {"off-mesh base beyond the polygons", 56, {2, 0, 0, 0}, 0},
        {"non-finite vertex", 104, {0, 0, 0xc0, 0x7f}, 0},
    };
    // Sits beside the tile under test, so links made before a refusal would show up on it.
    NavTest::TileRecipe other;
    other.tx = 1;
    other.rows = {"."};
    other.tileSize = 1.0f;
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> mesh(NavTest::MakeMesh({other}, 1.0f, 4, 8));
        ASSERT_EQ(mesh->GetTileCount(), 1);
        std::vector<uint8_t> bad = good;
        // The entry that only shortens the size has no bytes, and data() of an empty vector may be
        // null, which memcpy must not be given.
        if (!damage.bytes.empty())
            std::memcpy(bad.data() + damage.offset, damage.bytes.data(), damage.bytes.size());
        const int size = int(bad.size()) + damage.sizeChange;
        EXPECT_EQ(mesh->AddTile(bad.data(), size, 0, 0, nullptr), kNavStatusFailure | kNavStatusInvalidParam);
        EXPECT_EQ(mesh->GetTileCount(), 1);
        // The slot at (0, 0) must be free again, not merely missing from the count.
        EXPECT_EQ(mesh->GetTileAt(0, 0, 0), nullptr);
        // The neighbour gained no links into the refused tile.
        const NavMeshTile* t = mesh->GetTileAt(1, 0, 0);
        for (int i = t->polys[0].firstLink; i != -1; i = t->links[i].next)
            EXPECT_EQ(t->links[i].side, 0xff);
    }
    // The undamaged tile is accepted.
    std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> mesh(NavTest::MakeMesh({other}, 1.0f, 4, 8));
    // AddTile takes a writable buffer, so the constant good is copied first.
    std::vector<uint8_t> copy = good;
    EXPECT_EQ(mesh->AddTile(copy.data(), int(copy.size()), 0, 0, nullptr), kNavStatusSuccess);
}

TEST(TileFormat, SaltBitsAndRemovedSlots)
{
    // 2^12 tiles and 2^10 polygons leave 10 salt bits; one polygon bit more is refused.
    std::unique_ptr<TiledNavMesh, NavTest::MeshDeleter> mesh(CreateTiledNavMesh());
    EXPECT_EQ(mesh->Init(NavMeshParams {{0, 0, 0}, 1, 1, 4096, 1024}, 4), kNavStatusSuccess);
    // 32 - 12 - 10 = 10 bits remain for the salt.
    EXPECT_EQ(mesh->GetSaltBits(), 10u);
    EXPECT_EQ(mesh->Init(NavMeshParams {{0, 0, 0}, 1, 1, 4096, 2048}, 4), kNavStatusFailure | kNavStatusInvalidParam);

    ASSERT_EQ(mesh->Init(NavMeshParams {{0, 0, 0}, 1, 1, 4096, 1024}, 1), kNavStatusSuccess);
    NavTest::TileRecipe recipe;
    recipe.rows = {"."};
    const std::vector<uint8_t> data = NavTest::BuildTile(recipe);
    std::vector<uint8_t> block = data;
    TileRef ref = 0;
    ASSERT_EQ(mesh->AddTile(block.data(), int(block.size()), 0, 0, &ref), kNavStatusSuccess);
    // The tile reference has polygon index 0, so it also serves as a reference to the tile's only
    // polygon.
    const PolygonRef first = ref;
    EXPECT_TRUE(mesh->IsValidPolyRef(first));
    uint32_t previousSalt = mesh->DecodePolyIdSalt(ref);
    // 1100 removals wrap the 10-bit salt at least once; it never becomes 0.
    for (int i = 0; i < 1100; ++i)
    {
        uint8_t* back = nullptr;
        int size = 0;
        ASSERT_EQ(mesh->RemoveTile(ref, &back, &size), kNavStatusSuccess);
        // The pointer given to AddTile comes back, so the mesh holds on to the caller's block,
        // which has to stay in place while the tile is loaded.
        EXPECT_EQ(back, block.data());
        EXPECT_FALSE(mesh->IsValidPolyRef(ref));
        // Reads slot 0 after every removal, which relies on the tile being put back into the same
        // slot each time. The salt has already changed here, before the next tile is added.
        const NavMeshTile* slot = mesh->GetTile(0);
        ASSERT_NE(slot->salt, 0u);
        EXPECT_NE(slot->salt, previousSalt);
        previousSalt = slot->salt;
        ASSERT_EQ(mesh->AddTile(block.data(), int(block.size()), 0, 0, &ref), kNavStatusSuccess);
        // A 10-bit salt without 0 has 1023 values, so within 1100 rounds it can return to its
        // first one. The old reference then names the live tile again, and the check has to be
        // skipped.
        if (ref != first)
            EXPECT_FALSE(mesh->IsValidPolyRef(first));
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* poly;
    // A null reference gives a plain failure, without the invalid-param bit that wrong references
    // get.
    EXPECT_EQ(mesh->GetTileAndPolyByRef(0, &tile, &poly), kNavStatusFailure);
    // Names polygon 5 in a tile that has one polygon.
    EXPECT_EQ(mesh->GetTileAndPolyByRef(ref | 5u, &tile, &poly), kNavStatusFailure | kNavStatusInvalidParam);
    // The ten lowest bits hold the polygon, so adding 1 << 10 moves on to tile slot 1, where
    // nothing was loaded.
    EXPECT_EQ(mesh->GetTileAndPolyByRef(ref + (1u << 10), &tile, &poly), kNavStatusFailure | kNavStatusInvalidParam);
}
} // namespace tile_format_tests
