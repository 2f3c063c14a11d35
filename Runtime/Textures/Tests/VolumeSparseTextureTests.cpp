// Volume and sparse textures on the logging device: Texture3D's sizes,
// messages, levels as images, mips and uploads; SparseTexture's mip counts,
// tile bounds and extents, uploads with their checks and conversion; both
// stored forms typed by hand in both byte orders, a volume whose stored
// data disagrees with its sizes kept as none.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"
#include "Runtime/Textures/Texture3D.h"

namespace
{
using namespace HandTypedBytes;
using Log = std::vector<std::string>;

// The base fixture as it is. Its device starts without volume support, so a test that expects an
// upload has to switch has3DTextures on itself.
class VolumeTextureTest : public LoggingDeviceTextureTestBase<>
{
};

// One object goes through a good InitTexture, a run of refused ones and a smaller good one. The
// order matters: the size check after the loop only means something because the first call left
// 18724 bytes behind.
TEST_F(VolumeTextureTest, SizesLevelsAndMessages)
{
    Texture3D* texture = Make<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(16, 16, 16, kTexFormatARGB32, true));
    // 16384 + 2048 + 256 + 32 + 4 bytes, then one pixel of padding filled too.
    EXPECT_EQ(texture->GetDataSize(), 18724u);
    // The padding pixel is left out of both sizes, although it is part of the allocation.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 18724);
    // 16, 8, 4, 2, 1: five levels.
    EXPECT_EQ(texture->CountMipmaps(), 5);
    // The fourth and last byte of the padding pixel. Reading it is valid only because the buffer
    // is one pixel longer than GetDataSize reports.
    EXPECT_EQ(texture->GetData()[18724 + 3], 0xCD);
    EXPECT_EQ(texture->GetDimension(), 3);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1.0f / 16.0f);

    struct Case
    {
        int width, height, depth, format;
        const char* message;
    };
    // Each row breaks one rule and keeps the other arguments valid. A side of 0 is reported as a
    // non-power of two, not as out of range, while 2048 is a power of two and so gets as far as
    // the range check.
    const Case cases[] = {
        {16, 16, 3, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {0, 16, 16, kTexFormatARGB32, "Texture3D has non-power of two size"},
        {2048, 1, 1, kTexFormatARGB32, "Texture3D has out of range width / height / depth"},
        {4, 4, 4, kTexFormatDXT1, "Invalid texture format for Texture3D"},
        {4, 4, 4, 0, "Invalid texture format for Texture3D"},
    };
    for (const Case& c : cases)
    {
        // Without this the second row would already find two messages, and Only would return "".
        TextureTestLog::Clear();
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.depth, TextureFormat(c.format), false));
        // Comparing with Only also proves that there was a single report, since none or several
        // give "".
        EXPECT_EQ(TextureTestLog::Only(), c.message);
    }
    EXPECT_EQ(texture->GetDataSize(), 18724u) << "failures keep the texture";
    // A good call replaces the kept data: 4 x 2 x 1 texels of one byte are 8 bytes, and without
    // mips there is one level.
    ASSERT_TRUE(texture->InitTexture(4, 2, 1, kTexFormatAlpha8, false));
    EXPECT_EQ(texture->GetDataSize(), 8u);
    EXPECT_EQ(texture->CountMipmaps(), 1);
}

TEST_F(VolumeTextureTest, LevelsReadAndWriteAsImagesOfTheirSlices)
{
    Texture3D* texture = Make<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
    // Level 1 is 2 x 2 x 2: an image of 2 x 4 colours.
    std::vector<ColorRGBA> colors(8);
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA(float(i) / 8.0f, 1.0f, 0.0f, 1.0f);
    // The first argument counts colours, not bytes, and the last one is the mip level.
    texture->SetPixels(8, colors.data(), 1);
    // Level 1 starts right behind level 0, which takes 4 x 4 x 4 texels of 4 bytes, 256 in all.
    const uint8_t* level1 = texture->GetData() + 4 * 4 * 4 * 4;
    // The red byte of the eighth and last texel, which lies in the second slice. 7/8 x 255 + 0.5
    // is 223.6, cut to 223.
    EXPECT_EQ(level1[7 * 4], uint8_t(7.0f / 8.0f * 255.0f + 0.5f));
    // Prefilled with 9, which no 8-bit channel can read back as, so a colour that GetPixels leaves
    // out would show.
    std::vector<ColorRGBA> read(8, ColorRGBA(9, 9, 9, 9));
    texture->GetPixels(read.data(), 1);
    // One byte step of tolerance: 0.625 is stored as 159, which reads back as about 0.6235.
    EXPECT_NEAR(read[5].r, 5.0f / 8.0f, 1.0f / 255.0f);
    EXPECT_EQ(read[5].g, 1.0f);
    // Too few colours are refused by the image's check.
    TextureTestLog::Clear();
    texture->SetPixels(7, colors.data(), 1);
    EXPECT_EQ(TextureTestLog::Messages().size(), 1u);
    // No colours: nothing; bad levels; no data.
    TextureTestLog::Clear();
    // A zero count and a null pointer are both ignored without a report, unlike the short count
    // above.
    texture->SetPixels(0, colors.data(), 1);
    texture->SetPixels(8, nullptr, 1);
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    // A side of 4 gives levels 0 to 2, so 3 is the first invalid one.
    texture->GetPixels(read.data(), 3);
    EXPECT_EQ(TextureTestLog::Only(), "Invalid mip level");
    TextureTestLog::Clear();
    Texture3D* empty = Make<Texture3D>();
    // Level 0 is asked for here, so the report is about the missing data and not about the level.
    empty->GetPixels(read.data(), 0);
    EXPECT_EQ(TextureTestLog::Only(), "Texture has no data");

    // The first slice of level 0 extracts into an image.
    Image image(4, 4, kTexFormatRGBA32);
    // 64 bytes are one slice of 4 x 4 texels of 4 bytes. Byte 60 of the image, checked below,
    // starts its last pixel, so the whole slice must have been copied.
    std::memset(texture->GetData(), 0x22, 64);
    ASSERT_TRUE(texture->ExtractImage(&image));
    EXPECT_EQ(image.GetImageData()[60], 0x22);
    EXPECT_FALSE(empty->ExtractImage(&image));
}

// The same volume is applied first without and then with device support, which separates the mip
// rebuild on the CPU from the upload.
TEST_F(VolumeTextureTest, MipsRebuildAndUploadOnlyWithVolumeSupport)
{
    Texture3D* texture = Make<Texture3D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    uint8_t* data = texture->GetData();
    const uint8_t level0[8] = {10, 30, 50, 70, 90, 110, 130, 150};
    std::memcpy(data, level0, 8);
    // Drops the device lines logged so far, so that the next check sees those of Apply alone.
    TakeLog();
    // The mips are rebuilt even though the device can't take the volume; only the upload is
    // skipped.
    texture->Apply(true);
    // Each slice halves to one texel (the mean 40, 120), then the two slices
    // average byte-wise: (40 + 120) >> 1.
    EXPECT_EQ(data[8], 80);
    EXPECT_TRUE(TakeLog().empty()) << "no volume textures on the device";
    EXPECT_FALSE(texture->IsUploaded());

    // Support is switched on between two calls on the same texture, so the capability is looked up
    // at each Apply and not remembered from InitTexture.
    GetGraphicsCaps().has3DTextures = true;
    texture->Apply(false);
    const int id = texture->Texture::GetTextureID().m_ID;
    // Size 9 is the 8 texels of level 0 plus the one of level 1, and the checksum covers the same
    // bytes, so the upload carries the rebuilt mip. The parameters follow the order of
    // GLTextureSettings::Apply: dimension 3, filter 1, wrap 0, aniso 1, mips 1, colour space 0.
    EXPECT_EQ(TakeLog(),
              (Log {Format("UploadTexture3D tex=%d size=9 data=%08x 2x2x2 format=1 mips=2 flags=1", id,
                           LoggingChecksum(data, 9)),
                    Format("SetTextureParams tex=%d 3 1 0 1 1 0", id)}));
    // After the upload the texture can be found by its id.
    EXPECT_EQ(Texture::FindTextureByID(texture->Texture::GetTextureID()), texture);
    // The argument comes out as the flags value: false gives 0 here, and the upload after the
    // unload below gives 1.
    texture->UploadTexture(false);
    EXPECT_EQ(TakeLog().front().find("flags=0") != std::string::npos, true);
    // Unloading deletes the device texture but keeps the id and the pixel data, so the next upload
    // works without another InitTexture and the last check can still use the same id.
    texture->UnloadFromGfxDevice(false);
    EXPECT_EQ(TakeLog(), (Log {Format("DeleteTexture tex=%d", id)}));
    texture->UploadToGfxDevice();
    EXPECT_NE(TakeLog().front().find("flags=1"), std::string::npos);
    // Destroying a texture that is still uploaded has to delete it on the device as well.
    Object::DestroyLocked(texture);
    EXPECT_EQ(TakeLog(), (Log {Format("DeleteTexture tex=%d", id)}));
}

// The Texture3D fields after the name.
Bytes VolumeFields(int width, int height, int depth, int format, bool mips, uint32_t dataSize, bool big)
{
    // The mip flag is one byte followed by three zero bytes, so the next field starts on a
    // multiple of four. The data size is a parameter and isn't worked out from the sides, which
    // lets a test store one that disagrees with them.
    return Join({I32(width, big), I32(height, big), I32(depth, big), U32(uint32_t(format), big),
                 Bytes {uint8_t(mips), 0, 0, 0}, U32(dataSize, big),
                 // filter 0, aniso 5, mip bias 0.25, wrap 1
                 I32(0, big), I32(5, big), F32(0.25f, big), I32(1, big)});
}

// Typed bytes are read, checked field by field and written back. Comparing with typed bytes, and
// not just with an earlier write, also catches a mistake that reading and writing share.
TEST_F(VolumeTextureTest, StoredFormHandTypedInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // 2 x 1 x 2 RGB565: 4 texels, 8 bytes, read as stored (no swap).
        const Bytes bytes = Join({Text("Fog", big), VolumeFields(2, 1, 2, kTexFormatRGB565, false, 8, big), U32(8, big),
                                  Bytes {1, 2, 3, 4, 5, 6, 7, 8}});
        Texture3D texture(kMemTexture, kCreateObjectDefault);
        const size_t end = big ? ReadFromBytes<true>(bytes, texture) : ReadFromBytes<false>(bytes, texture);
        // The read must end exactly at the last byte; stopping early or late would shift whatever
        // follows in a stream.
        EXPECT_EQ(end, bytes.size());
        EXPECT_STREQ(texture.GetName(), "Fog");
        EXPECT_EQ(texture.GetDataWidth(), 2);
        EXPECT_EQ(texture.GetDataHeight(), 1);
        EXPECT_EQ(texture.GetDepth(), 2);
        EXPECT_EQ(texture.GetFormat(), kTexFormatRGB565);
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_EQ(texture.GetAnisoLevel(), 5);
        EXPECT_EQ(texture.GetMipBias(), 0.25f);
        EXPECT_EQ(texture.GetWrapMode(), 1);
        ASSERT_NE(texture.GetData(), nullptr);
        EXPECT_EQ(texture.GetData()[0], 1);
        // Two-byte texels would become 2, 1 if they were swapped like the integer fields, so this
        // check matters in the big-endian pass.
        EXPECT_EQ(texture.GetData()[1], 2) << "texels are not swapped";
        // The written form must match byte for byte, including the three zero bytes after the mip
        // flag.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(texture) : WriteToBytes(texture), bytes) << big;
    }
}

// Each bad volume must load without pixel data and without upsetting the reader, and later calls
// must treat it like a texture that was never filled.
TEST_F(VolumeTextureTest, StoredDataThatDisagreesWithTheSizesIsNotKept)
{
    struct Case
    {
        const char* what;
        int width, height, depth, format;
        bool mips;
        // dataSize is the stored size field; byteCount is the length of the byte array that really
        // follows.
        uint32_t dataSize, byteCount;
    };
    // Worked sizes: 2 x 2 x 2 Alpha8 needs 8 bytes, so 16 is too many. 4 x 4 x 4 ARGB32 with mips
    // needs (64 + 8 + 1) x 4 = 292, and 256 covers level 0 alone. The DXT1 row has the right 8
    // bytes for its one block, so the format alone rules it out. 65536 x 65536 x 2 x 4 is 2 to the
    // power 35, more than a 32-bit int holds.
    const Case cases[] = {
        {"size above the levels'", 2, 2, 2, kTexFormatAlpha8, false, 16, 16},
        {"size below the levels'", 4, 4, 4, kTexFormatARGB32, true, 256, 256},
        {"count unlike the size", 2, 2, 2, kTexFormatAlpha8, false, 8, 4},
        {"compressed format", 4, 4, 1, kTexFormatDXT1, false, 8, 8},
        {"negative side", -2, 2, 2, kTexFormatAlpha8, false, 8, 8},
        {"sides past an int", 65536, 65536, 2, kTexFormatARGB32, false, 8, 8},
    };
    for (const Case& c : cases)
    {
        const Bytes bytes = Join({Text("Bad", false), VolumeFields(c.width, c.height, c.depth, c.format, c.mips,
                                                                   c.dataSize, false),
                                  U32(c.byteCount, false), Bytes(c.byteCount, 7)});
        Texture3D texture(kMemTexture, kCreateObjectDefault);
        // Bad data is still read to its end, so objects stored behind it in the same stream would
        // stay readable.
        EXPECT_EQ(ReadFromBytes<false>(bytes, texture), bytes.size()) << c.what;
        EXPECT_EQ(texture.GetData(), nullptr) << c.what;
        EXPECT_EQ(texture.GetDataSize(), 0u) << c.what;
        // With support on, an empty device log can only come from the missing data.
        GetGraphicsCaps().has3DTextures = true;
        TakeLog();
        texture.UploadTexture(true);
        EXPECT_TRUE(TakeLog().empty()) << c.what;
        ColorRGBA color;
        TextureTestLog::Clear();
        // Room for one colour is enough, because the call has to stop before it writes any.
        texture.GetPixels(&color, 0);
        EXPECT_EQ(TextureTestLog::Only(), "Texture has no data") << c.what;
    }
    // A consistent mipped volume is kept: 4x4x4 + 2x2x2 + 1 texels.
    const Bytes good = Join({Text("Good", false), VolumeFields(4, 4, 4, kTexFormatAlpha8, true, 73, false),
                             U32(73, false), Bytes(73, 7)});
    // The counter-check: 64 + 8 + 1 = 73 bytes agree with the sides, so the checks above don't
    // simply turn every volume away.
    Texture3D texture(kMemTexture, kCreateObjectDefault);
    ReadFromBytes<false>(good, texture);
    EXPECT_NE(texture.GetData(), nullptr);
    EXPECT_EQ(texture.CountMipmaps(), 3);
}

// ---- sparse textures ---------------------------------------------------------------

class SparseTextureTest : public LoggingDeviceTextureTestBase<>
{
protected:
    // Support is set after the base's SetUp, so nothing done there can overwrite it. Tests that
    // switch it off do so on their own.
    void SetUp() override
    {
        LoggingDeviceTextureTestBase::SetUp();
        GetGraphicsCaps().hasSparseTextures = 1;
    }
    // The logging device answers tiles of 128 x 64.
    SparseTexture* MakeSparse(int width, int height, TextureFormat format = kTexFormatRGBA32, int mips = -1)
    {
        // Returns a created texture with both logs emptied, so a test's first check sees its own
        // calls only. The check is an EXPECT because gtest's ASSERT macros return without a value
        // and can't be used in a function that returns one.
        SparseTexture* texture = Make<SparseTexture>();
        EXPECT_TRUE(texture->Create(width, height, format, mips, true));
        TakeLog();
        TextureTestLog::Clear();
        return texture;
    }
};

TEST_F(SparseTextureTest, CreateClampsTheMipCountAndAsksTheDeviceForTiles)
{
    // Pairs of asked and resulting levels. 1024 x 512 has 11 levels, as 1024 is 2 to the power 10:
    // -1 asks for all of them, 20 is cut to 11, and 0 and -5 are raised to 1.
    for (const auto& [asked, levels] : std::vector<std::pair<int, int>> {{-1, 11}, {20, 11}, {0, 1}, {-5, 1}, {4, 4}})
    {
        SparseTexture* texture = Make<SparseTexture>();
        // Taken after Make and before Create, so that only the lines of Create are compared.
        TakeLog();
        ASSERT_TRUE(texture->Create(1024, 512, kTexFormatRGBA32, asked, false));
        EXPECT_EQ(texture->CountMipmaps(), levels) << asked;
        // A single level counts as no mips, and the same value goes to the device as the fifth
        // sampler parameter.
        EXPECT_EQ(texture->HasMipMap(), levels > 1);
        const int id = texture->Texture::GetTextureID().m_ID;
        EXPECT_EQ(TakeLog(), (Log {Format("CreateSparseTexture tex=%d 1024x512 format=4 mips=%d cs=0", id, levels),
                                  Format("SetTextureParams tex=%d 2 1 0 1 %d 0", id, int(levels > 1))}));
        EXPECT_EQ(texture->GetTileWidth(), 128);
        EXPECT_EQ(texture->GetTileHeight(), 64);
        // The stored space is 1 while the device lines above show 0: GetActiveTextureColorSpace
        // passes the stored value on only while the linear space is active.
        EXPECT_EQ(texture->GetStoredColorSpace(), 1) << "not linear";
    }

    struct Case
    {
        int width, height, format;
        // Null leaves the capabilities alone. The lambdas below capture nothing, so they convert
        // to this plain function pointer.
        void (*caps)(GraphicsCaps&);
        const char* message;
    };
    const Case cases[] = {
        {64, 64, 15, nullptr, "Invalid texture format for SparseTexture"},
        {64, 64, kTexFormatRGBA32, [](GraphicsCaps& c) { c.hasSparseTextures = 0; }, "Sparse textures are not supported"},
        {0, 64, kTexFormatRGBA32, nullptr, "SparseTexture has out of range width / height"},
        {64, 16385, kTexFormatRGBA32, nullptr, "SparseTexture has out of range width / height"},
        {64, 64, kTexFormatRGBA32, [](GraphicsCaps& c) { c.supportsTextureFormat[kTexFormatRGBA32] = false; },
         "SparseTexture format is not supported on this platform"},
    };
    for (const Case& c : cases)
    {
        // A row may take a capability away. The copy is put back at the end of the loop, otherwise
        // the following rows would fail for the wrong reason. The checks in between are EXPECTs,
        // so a failed one doesn't skip the restore.
        const GraphicsCaps saved = GetGraphicsCaps();
        if (c.caps)
            c.caps(GetGraphicsCaps());
        SparseTexture* texture = Make<SparseTexture>();
        TextureTestLog::Clear();
        TakeLog();
        EXPECT_FALSE(texture->Create(c.width, c.height, TextureFormat(c.format), 1, true));
        EXPECT_EQ(TextureTestLog::Only(), c.message);
        EXPECT_FALSE(texture->IsCreated());
        // A refusal comes before the device is asked for anything.
        EXPECT_TRUE(TakeLog().empty());
        GetGraphicsCaps() = saved;
    }
}

TEST_F(SparseTextureTest, TilesAreBoundedByLevelZeroAndCutAtEachLevel)
{
    // In tiles of 128 x 64, 1000 texels give 8 columns (7.8 rounded up) and 16 rows (15.6 rounded
    // up), so the valid indices are 0 to 7 and 0 to 15.
    SparseTexture* texture = MakeSparse(1000, 1000);
    const int id = texture->Texture::GetTextureID().m_ID;
    int width = 0, height = 0;
    // Level 3 is 125 x 125: the width is cut to the level's 125, the height stays at the tile's
    // 64. Level 9 is 1 x 1.
    texture->GetTileExtent(3, width, height);
    EXPECT_EQ(width, 125);
    EXPECT_EQ(height, 64);
    texture->GetTileExtent(9, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    // The index bounds are those of level 0 at every level, even where the level itself is smaller
    // than one tile. So (7, 15) is accepted and column 8 or row 16 refused all the way down.
    for (int level = 0; level < texture->CountMipmaps(); ++level)
    {
        texture->UnloadTile(7, 15, level);
        EXPECT_TRUE(TextureTestLog::Messages().empty()) << level;
        texture->UnloadTile(8, 0, level);
        EXPECT_EQ(TextureTestLog::Only(), "Invalid tile X index for sparse texture tile upload") << level;
        TextureTestLog::Clear();
        texture->UnloadTile(0, 16, level);
        EXPECT_EQ(TextureTestLog::Only(), "Invalid tile Y index for sparse texture tile upload") << level;
        TextureTestLog::Clear();
    }
    texture->UnloadTile(-1, 0, 0);
    EXPECT_EQ(TextureTestLog::Only(), "Invalid tile X index for sparse texture tile upload");
    TextureTestLog::Clear();
    // 1000 halves to 1 at level 9, which makes ten levels, so 10 is the first invalid one.
    texture->UnloadTile(0, 0, 10);
    EXPECT_EQ(TextureTestLog::Only(), "Invalid mip level for sparse texture tile upload");
    // Unloading: no data, size 0, the pitch of the extent (125 x 4 at level 3).
    TakeLog();
    texture->UnloadTile(1, 2, 3);
    EXPECT_EQ(TakeLog(), (Log {Format("UploadSparseTextureTile tex=%d 1 2 mip=3 size=0 data=%08x pitch=500", id,
                                     LoggingChecksum(nullptr, 0))}));

    // Before creation, and without device support (silent).
    SparseTexture* uncreated = Make<SparseTexture>();
    TextureTestLog::Clear();
    uncreated->UnloadTile(0, 0, 0);
    EXPECT_EQ(TextureTestLog::Only(), "Uploading sparse texture tile before the texture is initialized!");
    GetGraphicsCaps().hasSparseTextures = 0;
    TextureTestLog::Clear();
    TakeLog();
    texture->UnloadTile(0, 0, 0);
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    EXPECT_TRUE(TakeLog().empty());
}

// Three formats take the three paths of a tile upload: colours passed through, colours converted,
// and block data that is accepted raw only.
TEST_F(SparseTextureTest, TileUploadsCheckTheirDataAndConvertColours)
{
    // RGBA32: the colours as they are.
    SparseTexture* rgba = MakeSparse(256, 256);
    const int rgbaID = rgba->Texture::GetTextureID().m_ID;
    // Exactly one full tile, 8192 colours.
    std::vector<ColorRGBA32> colors(128 * 64);
    // Red and green together hold the index, for example 44 and 1 for 300, so no two colours are
    // equal and a shifted or reordered upload changes the checksum.
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA32(uint8_t(i), uint8_t(i >> 8), 9, 200);
    // UpdateTile counts colours, UpdateTileRaw counts bytes: 8192 colours are the 32768 bytes in
    // the log, with a pitch of 128 x 4 = 512.
    rgba->UpdateTile(1, 0, 0, colors.data(), int(colors.size()));
    EXPECT_EQ(TakeLog(), (Log {Format("UploadSparseTextureTile tex=%d 1 0 mip=0 size=32768 data=%08x pitch=512", rgbaID,
                                     LoggingChecksum(colors.data(), 32768))}));
    // One colour too few is enough for a refusal, and nothing reaches the device.
    rgba->UpdateTile(0, 0, 0, colors.data(), int(colors.size()) - 1);
    EXPECT_EQ(TextureTestLog::Only(), "Not enough data passed for sparse texture tile upload");
    EXPECT_TRUE(TakeLog().empty());
    TextureTestLog::Clear();
    rgba->UpdateTileRaw(0, 0, 0, reinterpret_cast<const uint8_t*>(colors.data()), 100);
    EXPECT_EQ(TextureTestLog::Only(), "Not enough data passed for sparse texture tile upload");
    TextureTestLog::Clear();
    // Null data with a zero count isn't short data: it goes through with size 0, the same as
    // unloading the tile.
    rgba->UpdateTile(0, 0, 0, nullptr, 0);
    EXPECT_TRUE(TextureTestLog::Messages().empty());
    EXPECT_NE(TakeLog().front().find("size=0"), std::string::npos);

    // RGB24: converted into rows of 3 bytes.
    SparseTexture* rgb = MakeSparse(64, 32, kTexFormatRGB24);
    const int rgbID = rgb->Texture::GetTextureID().m_ID;
    // The expected bytes drop alpha and leave no padding between the rows.
    std::vector<uint8_t> expected;
    for (int i = 0; i < 64 * 32; ++i)
        expected.insert(expected.end(), {colors[size_t(i)].r, colors[size_t(i)].g, colors[size_t(i)].b});
    rgb->UpdateTile(0, 0, 0, colors.data(), 64 * 32);
    EXPECT_EQ(TakeLog(), (Log {Format("UploadSparseTextureTile tex=%d 0 0 mip=0 size=6144 data=%08x pitch=192", rgbID,
                                     LoggingChecksum(expected.data(), expected.size()))}));

    // DXT5: no colours, but block data of the extent (128 x 64: 512 blocks).
    SparseTexture* dxt = MakeSparse(512, 512, kTexFormatDXT5);
    const int dxtID = dxt->Texture::GetTextureID().m_ID;
    // The count would suffice for a full tile, so the compressed format is the only reason for
    // this report.
    dxt->UpdateTile(0, 0, 0, colors.data(), int(colors.size()));
    EXPECT_EQ(TextureTestLog::Only(), "Can't upload color data into a compressed sparse texture");
    // 128 x 64 is 32 x 16 blocks of 16 bytes, 8192 bytes. Tile (3, 7) is the last one of 512 x
    // 512.
    const std::vector<uint8_t> blocks(8192, 0x5C);
    dxt->UpdateTileRaw(3, 7, 0, blocks.data(), int(blocks.size()));
    EXPECT_EQ(TakeLog(), (Log {Format("UploadSparseTextureTile tex=%d 3 7 mip=0 size=8192 data=%08x pitch=128", dxtID,
                                     LoggingChecksum(blocks.data(), blocks.size()))}));
    TextureTestLog::Clear();
    // Unloading carries no colours, so a compressed texture takes it. Its device line isn't taken
    // here and comes first in the next comparison.
    dxt->UnloadTile(3, 7, 0);
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    // Unloading from the device deletes the texture once.
    dxt->UnloadFromGfxDevice(false);
    EXPECT_FALSE(dxt->IsCreated());
    EXPECT_EQ(TakeLog(), (Log {"UploadSparseTextureTile tex=" + std::to_string(dxtID) + " 3 7 mip=0 size=0 data=" +
                                   Format("%08x", LoggingChecksum(nullptr, 0)) + " pitch=128",
                              Format("DeleteTexture tex=%d", dxtID)}));
    // The device texture is already gone, so destroying the object must not delete it a second
    // time.
    Object::DestroyLocked(dxt);
    EXPECT_TRUE(TakeLog().empty());
}

// The sparse form holds settings but no pixels, so loading restores the description and leaves
// creating the device texture for later.
TEST_F(SparseTextureTest, StoredFormHandTypedInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // After the name come width, height, mip count, format and colour space, then filter,
        // aniso, mip bias and wrap. 13 is the full chain of 4096, which is 2 to the power 12.
        const Bytes bytes = Join({Text("Terrain", big), I32(4096, big), I32(2048, big), I32(13, big),
                                  U32(kTexFormatDXT1, big), I32(1, big),
                                  I32(2, big), I32(8, big), F32(1.5f, big), I32(0, big)});
        SparseTexture texture(kMemTexture, kCreateObjectDefault);
        const size_t end = big ? ReadFromBytes<true>(bytes, texture) : ReadFromBytes<false>(bytes, texture);
        EXPECT_EQ(end, bytes.size());
        EXPECT_STREQ(texture.GetName(), "Terrain");
        EXPECT_EQ(texture.GetDataWidth(), 4096);
        EXPECT_EQ(texture.GetDataHeight(), 2048);
        EXPECT_EQ(texture.CountMipmaps(), 13);
        EXPECT_EQ(texture.GetFormat(), kTexFormatDXT1);
        EXPECT_EQ(texture.GetStoredColorSpace(), 1);
        EXPECT_EQ(texture.GetFilterMode(), 2);
        EXPECT_EQ(texture.GetAnisoLevel(), 8);
        EXPECT_EQ(texture.GetMipBias(), 1.5f);
        EXPECT_FALSE(texture.IsCreated()) << "loading makes no device texture";
        // Writing must also work for a texture that was loaded but never created on the device.
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(texture) : WriteToBytes(texture), bytes) << big;
    }
}
} // namespace
