// Tile pools of sparse textures over the layer's tiled-resource calls: the
// mapping table the model keeps, the pool's memory and the journal.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/GfxDevice/D3D11/TilePoolsD3D11.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Drives the tile pools through a fake device whose calls land in a journal, while a model of the
// tiled resources keeps the mapping table and the pool's bytes. Tests create a pool for one
// texture, upload or unload tiles, then compare the journal lines, the mappings and the memory.
// Pool tile 0 is shared by the tiles without data, so uploaded data starts at tile 1. Log messages
// reach this list through Listen, which the fixture registers before each test and removes after
// it.
std::vector<std::string> g_Log;
// Formats into a fixed buffer, so a message longer than 511 characters is cut.
bool Listen(int, const char* format, va_list args)
{
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, args);
    g_Log.push_back(buf);
    return true;
}

// What the code prints to the log file while it runs.
template <class F> std::string Printed(F run)
{
    // mkstemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/d3d11-tiles-log-XXXXXX";
    const int fd = mkstemp(path);
    // The returned text matches no expected output, so the calling test fails visibly.
    if (fd < 0)
        return "no log file";
    // Just the unique name is needed; the log opens the file again by its path.
    close(fd);
    SetLogFileName(path);
    OpenLogFile();
    run();
    // Closed before reading, so that buffered output has reached the file.
    CloseLogFile();
    std::string text;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    std::remove(path);
    ResetLogStateForTests();
    // Registered again after the reset, so that later messages of the same test still reach g_Log.
    AddLogListener(Listen);
    return text;
}

// A tiled texture as the layer names it.
struct Texture : ID3D11DeviceChild
{
    explicit Texture(D3D11Journal* j) : ID3D11DeviceChild(j) {}
};

// Stands in for the real device towards TilePoolsD3D11. The journal comes first because the device
// and the tiled-resource model are built on its address.
struct Device : SparseTextureDeviceD3D11
{
    D3D11Journal journal;
    ID3D11Device device{&journal};
    D3D11TiledResources tiles{&journal};
    struct LevelWrite
    {
        uint32_t level, rowPitch;
        std::vector<uint8_t> bytes;
    };
    std::vector<LevelWrite> levelWrites;
    // Size in bytes of the level a test is about to write. It must be set before a packed-level
    // upload; with the default 0 the size check below fails.
    size_t levelBytes = 0;

    ID3D11Device* GetDevice() override { return &device; }
    D3D11TiledResources* GetTiledResources() override { return &tiles; }
    void UpdateTextureLevel(ID3D11DeviceChild* t, uint32_t level, const void* data, size_t size,
                            uint32_t rowPitch) override
    {
        EXPECT_EQ(size, levelBytes);
        journal.Add("UpdateSubresource #" + std::to_string(t->GetID()) + " sub " + std::to_string(level) + " " +
                    std::to_string(rowPitch));
        const uint8_t* b = static_cast<const uint8_t*>(data);
        // Keeps a copy of the bytes, so that a test can look at them after the upload call has
        // returned.
        levelWrites.push_back({level, rowPitch, std::vector<uint8_t>(b, b + levelBytes)});
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> l = journal.Lines();
        journal.Clear();
        return l;
    }
};

struct TilePools : ::testing::Test
{
    Device d;
    Texture* texture = new Texture(&d.journal);
    // Built from d, so it must be declared after it; it is also destroyed before it.
    TilePoolsD3D11 pools{d};
    const TextureID id{7};

    void SetUp() override
    {
        // The list is global and would otherwise carry messages over from the previous test.
        g_Log.clear();
        AddLogListener(Listen);
        D3D11TiledResources::Tiling tiling;
        tiling.tileCount = 85;
        // In order: 3 standard levels, 2 packed levels, 1 tile for the packed levels, and 84 as
        // that tile's index. Tiles 0 to 83 are the standard ones, which makes 85 in total.
        tiling.packedMips = {3, 2, 1, 84};
        // 128 x 128 texels of 4 bytes are 65536 bytes, exactly one tile.
        tiling.shape = {128, 128, 1};
        d.tiles.SetResourceTiling(texture, tiling);
    }
    void TearDown() override
    {
        ReleaseLogListeners();
        // Drops the reference that came with new.
        texture->Release();
    }
    std::string Tex() const { return "#" + std::to_string(texture->GetID()); }
    // The width and height handed back are the tile's shape. They start at 0 so that the checks
    // prove they were written.
    void Create(int format = kTexFormatRGBA32, uint32_t dxgi = kDXGIFormatR8G8B8A8UNorm)
    {
        int w = 0, h = 0;
        pools.CreateTilePool(id, texture, format, dxgi, w, h);
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 128);
    }
    // Pool tile n begins at byte n * 65536. Needs an existing record with a buffer; look it up
    // again after a pool is replaced.
    const std::vector<uint8_t>& Memory() const { return pools.FindTilePool(id)->pool->GetContents(); }
};

std::vector<uint8_t> Tile(uint8_t fill)
{
    return std::vector<uint8_t>(D3D11_TILE_SIZE_IN_BYTES, fill);
}
} // namespace

TEST_F(TilePools, CreationMapsEveryTileToTheSharedTile)
{
    Create();
    const std::vector<std::string> l = d.Take();
    const TilePoolD3D11* p = pools.FindTilePool(id);
    ASSERT_NE(p, nullptr);
    const std::string pool = "#" + std::to_string(p->pool->GetID());
    // 1048576 bytes are 16 tiles of 64 KB, and misc 131072 is the tile-pool flag. Range 4 reuses a
    // single tile for the whole region, so one call points the entire texture at tile 0. Mapping
    // flag 1 means no overwrite.
    const std::vector<std::string> expected = {
        "GetResourceTiling " + Tex(),
        "CreateBuffer 1048576 usage 0 bind 0 cpu 0 misc 131072 stride 0",
        "SetDebugName " + pool + " SparseTexture-TilePool-7",
        "UpdateTileMappings " + Tex() + " whole pool " + pool + " range 4 @0 n1 flags 1",
    };
    EXPECT_EQ(l, expected);
    EXPECT_EQ(p->capacity, 16);
    // The shared tile is not counted as used, although it takes one of the 16 places.
    EXPECT_EQ(p->used, 0);
    EXPECT_EQ(p->firstPackedMip, 3);
    EXPECT_EQ(d.tiles.GetMapping(texture, 0, 5, 9), 0);
    EXPECT_EQ(d.tiles.GetMapping(texture, 2, 0, 0), 0);
    // No texture: 1 x 1 and no pool.
    int w = 0, h = 0;
    // The size falls back to 1 x 1, so the caller still gets a nonzero tile size.
    pools.CreateTilePool(TextureID(8), nullptr, kTexFormatRGBA32, kDXGIFormatR8G8B8A8UNorm, w, h);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(pools.FindTilePool(TextureID(8)), nullptr);
}

TEST_F(TilePools, UploadRewriteUnloadAndReuse)
{
    Create();
    d.Take();
    // Unloading a tile never uploaded: nothing.
    pools.UploadTile(id, texture, 1, 2, 0, nullptr, 0, 0);
    EXPECT_TRUE(d.Take().empty());

    const std::vector<uint8_t> a = Tile(0x11), b = Tile(0x22);
    // The pitch of 512 is one tile row: 128 texels of 4 bytes.
    pools.UploadTile(id, texture, 1, 2, 0, a.data(), int(a.size()), 512);
    const std::string pool = "#" + std::to_string(pools.FindTilePool(id)->pool->GetID());
    std::vector<std::string> l = d.Take();
    ASSERT_EQ(l.size(), 2u);
    // Mapping must come before the data; written first, the data would land in the shared tile and
    // show up wherever the texture is empty.
    EXPECT_EQ(l[0],
              "UpdateTileMappings " + Tex() + " (1,2,0 sub 0 1 box 1x1x1) pool " + pool + " range 4 @1 n1 flags 1");
    EXPECT_EQ(l[1], "UpdateTiles " + Tex() + " (1,2,0 sub 0) 1 flags 0");
    EXPECT_EQ(d.tiles.GetMapping(texture, 0, 1, 2), 1);
    // The swapped coordinates must still read the shared tile, which catches x and y being mixed
    // up.
    EXPECT_EQ(d.tiles.GetMapping(texture, 0, 2, 1), 0);
    EXPECT_EQ(Memory()[D3D11_TILE_SIZE_IN_BYTES], 0x11);
    EXPECT_EQ(Memory()[0], 0); // the shared tile stays empty

    // Again: the data only.
    pools.UploadTile(id, texture, 1, 2, 0, b.data(), int(b.size()), 512);
    l = d.Take();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].rfind("UpdateTiles", 0), 0u);
    // The last byte of tile 1, which shows that the whole tile was rewritten.
    EXPECT_EQ(Memory()[2 * D3D11_TILE_SIZE_IN_BYTES - 1], 0x22);

    // Another tile, then unload the first: back to tile 0, its tile freed
    // and handed out before a new one.
    pools.UploadTile(id, texture, 3, 3, 1, a.data(), int(a.size()), 512);
    EXPECT_EQ(d.tiles.GetMapping(texture, 1, 3, 3), 2);
    d.Take();
    pools.UploadTile(id, texture, 1, 2, 0, nullptr, 0, 0);
    l = d.Take();
    ASSERT_EQ(l.size(), 1u);
    // Back to offset 0, this time with flags 0 and not the no-overwrite flag that the upload used.
    EXPECT_EQ(l[0],
              "UpdateTileMappings " + Tex() + " (1,2,0 sub 0 1 box 1x1x1) pool " + pool + " range 4 @0 n1 flags 0");
    EXPECT_EQ(d.tiles.GetMapping(texture, 0, 1, 2), 0);
    const TilePoolD3D11* p = pools.FindTilePool(id);
    ASSERT_EQ(p->mappedTiles.size(), 1u);
    EXPECT_EQ(p->mappedTiles[0].x, 3); // the last entry moved into the freed place
    EXPECT_EQ(p->freeTiles, std::vector<int32_t>{1});
    // Takes tile 1 from the free list; without reuse the mapping would be 3.
    pools.UploadTile(id, texture, 0, 0, 2, b.data(), int(b.size()), 512);
    EXPECT_EQ(d.tiles.GetMapping(texture, 2, 0, 0), 1);
    EXPECT_TRUE(p->freeTiles.empty());
    EXPECT_EQ(p->used, 2);
}

TEST_F(TilePools, TheSixteenthTileDoublesThePool)
{
    Create();
    const std::vector<uint8_t> a = Tile(0x5A);
    // Tiles 1-15 fit the 16-tile pool beside the shared tile 0.
    for (int i = 0; i < 15; ++i)
        pools.UploadTile(id, texture, i, 0, 0, a.data(), int(a.size()), 512);
    d.Take();
    EXPECT_EQ(pools.FindTilePool(id)->capacity, 16);
    EXPECT_EQ(Memory().size(), 16u * D3D11_TILE_SIZE_IN_BYTES);
    // Upload number 16 needs tile 16, one past the last index of a 16-tile pool, so the pool must
    // grow before the tile is mapped.
    pools.UploadTile(id, texture, 15, 0, 0, a.data(), int(a.size()), 512);
    const std::vector<std::string> l = d.Take();
    ASSERT_GE(l.size(), 1u);
    // 2097152 bytes are 32 tiles. The resize has to be the first call, as the mapping that follows
    // points into the new part.
    EXPECT_EQ(l[0], "ResizeTilePool #" + std::to_string(pools.FindTilePool(id)->pool->GetID()) + " 2097152");
    EXPECT_EQ(pools.FindTilePool(id)->capacity, 32);
    EXPECT_EQ(d.tiles.GetMapping(texture, 0, 15, 0), 16);
    EXPECT_EQ(Memory().size(), 32u * D3D11_TILE_SIZE_IN_BYTES);
    EXPECT_EQ(Memory()[16 * D3D11_TILE_SIZE_IN_BYTES], 0x5A);
}

TEST_F(TilePools, PackedLevelsAreWrittenWholeAndConverted)
{
    // An RGB24 texture kept as RGBA: 4 texels a row, 2 rows.
    Create(kTexFormatRGB24, kDXGIFormatR8G8B8A8UNorm);
    d.Take();
    const uint8_t rgb[24] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    // 4 texels x 2 rows x 4 bytes, the size after conversion rather than the 24 bytes passed in.
    d.levelBytes = 32;
    // Level 3 is the first packed level, so it goes through UpdateTextureLevel and not
    // UpdateTiles.
    pools.UploadTile(id, texture, 0, 0, 3, rgb, 24, 12);
    const std::vector<std::string> l = d.Take();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].rfind("UpdateTileMappings", 0), 0u);
    // The source pitch of 12 has become 16, the pitch of the converted row.
    EXPECT_EQ(l[1], "UpdateSubresource " + Tex() + " sub 3 16");
    const std::vector<uint8_t> expected = {1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255, 10, 11, 12, 255,
                                           13, 14, 15, 255, 16, 17, 18, 255, 19, 20, 21, 255, 22, 23, 24, 255};
    ASSERT_EQ(d.levelWrites.size(), 1u);
    EXPECT_EQ(d.levelWrites[0].bytes, expected);
}

TEST_F(TilePools, UnknownPoolAndDestruction)
{
    const std::vector<uint8_t> a = Tile(1);
    // No pool exists yet: the upload logs one error and makes no device call.
    pools.UploadTile(id, texture, 0, 0, 0, a.data(), int(a.size()), 512);
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_NE(g_Log[0].find("Could not find tile pool for D3D11 sparse texture"), std::string::npos);
    EXPECT_TRUE(d.Take().empty());

    Create();
    pools.UploadTile(id, texture, 0, 0, 0, a.data(), int(a.size()), 512);
    const int live = d.journal.LiveObjects();
    d.Take();
    pools.DestroyTilePool(id, texture);
    const std::vector<std::string> l = d.Take();
    ASSERT_EQ(l.size(), 1u);
    // Range 1 is the null range, which needs no pool, hence #0. The mapping then reads -1, unlike
    // 0, which would mean the shared tile.
    EXPECT_EQ(l[0], "UpdateTileMappings " + Tex() + " whole pool #0 range 1 @0 n1 flags 1");
    EXPECT_EQ(d.tiles.GetMapping(texture, 0, 0, 0), -1);
    // One object fewer: the pool buffer is gone, while the texture still belongs to the fixture.
    EXPECT_EQ(d.journal.LiveObjects(), live - 1);
    EXPECT_EQ(pools.FindTilePool(id), nullptr);
    // A failed pool creation is printed and leaves a record without a buffer.
    d.device.FailNextCreations(1);
    const std::string printed = Printed([&] { Create(); });
    ASSERT_NE(pools.FindTilePool(id), nullptr);
    EXPECT_EQ(pools.FindTilePool(id)->pool, nullptr);
    // 8007000e is the out-of-memory HRESULT.
    EXPECT_EQ(printed, "d3d11: failed to create sparse texture tile pool id=7 [8007000e]\n");
}

TEST_F(TilePools, ShortTilesArePaddedAndPoolsReplaced)
{
    Create();
    // 100 bytes for a standard level's tile: the rest of the tile is zeros,
    // nothing read past the caller's bytes.
    std::vector<uint8_t> few(100, 0x77);
    pools.UploadTile(id, texture, 0, 0, 0, few.data(), int(few.size()), 100);
    // The upload went to tile 1, so its bytes start one tile in: 99 is the last byte from the
    // caller and 100 the first of the padding.
    const size_t at = D3D11_TILE_SIZE_IN_BYTES;
    EXPECT_EQ(Memory()[at + 99], 0x77);
    EXPECT_EQ(Memory()[at + 100], 0);
    // A second pool for the id releases the first.
    const int live = d.journal.LiveObjects();
    Create();
    // One buffer made and one released leave the count as it was; a leaked first pool would raise
    // it by one.
    EXPECT_EQ(d.journal.LiveObjects(), live);
    EXPECT_EQ(pools.FindTilePool(id)->used, 0);
}
