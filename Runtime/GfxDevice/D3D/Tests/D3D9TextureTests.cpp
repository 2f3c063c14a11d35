// The texture store on the model device: levels read back from the model
// against conversions worked out by hand, reuse, skipped compressed levels,
// refused short data, sampler settings and the record pool.

#include "Runtime/GfxDevice/D3D/D3D9Textures.h"
#include "Runtime/GfxDevice/D3D/Tests/D3D9TestSupport.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
class D3D9TextureTest : public D3D9DeviceTest
{
protected:
    void TearDown() override
    {
        for (int id : ids)
            if (device)
                device->DeleteTexture(TextureID(id));
        D3D9DeviceTest::TearDown();
    }
    void Caps()
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.d3d9.d3dcaps.TextureCaps |= D3DPTEXTURECAPS_MIPMAP;
        caps.maxTextureSize = 4096;
        caps.videoMemoryMB = 256;
    }
    D3D9ModelTexture2D* Texture(int id)
    {
        return dynamic_cast<D3D9ModelTexture2D*>(
            static_cast<IDirect3DBaseTexture9*>(device->GetNativeTexturePointer(TextureID(id))));
    }
    std::vector<int> ids;
};
} // namespace

TEST_F(D3D9TextureTest, LevelsHoldTheFormatsConvertedByHand)
{
    Create();
    Caps();
    struct Case
    {
        int format;
        bool l16, l8;
        std::vector<uint8_t> texels;   // a 2 x 1 level
        D3DFORMAT expectedFormat;
        std::vector<uint8_t> expected; // the level's bytes
    };
    const Case cases[] = {
        // RGB24 (R, G, B) into X8R8G8B8 (bytes B, G, R, X) with X = 255.
        {kTexFormatRGB24, false, false, {10, 20, 30, 40, 50, 60}, D3DFMT_X8R8G8B8, {30, 20, 10, 255, 60, 50, 40, 255}},
        // RGBA32 into A8R8G8B8.
        {kTexFormatRGBA32, false, false, {1, 2, 3, 4, 5, 6, 7, 8}, D3DFMT_A8R8G8B8, {3, 2, 1, 4, 7, 6, 5, 8}},
        // BGRA32 is A8R8G8B8's own byte order.
        {kTexFormatBGRA32, false, false, {1, 2, 3, 4, 5, 6, 7, 8}, D3DFMT_A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Format 9 (16-bit values 0x12AB, 0x80FF): L16 as is, L8 the high
        // byte, A8R8G8B8 the high byte in every colour channel.
        {kTexFormatAlphaLum16, true, true, {0xAB, 0x12, 0xFF, 0x80}, D3DFMT_L16, {0xAB, 0x12, 0xFF, 0x80}},
        {kTexFormatAlphaLum16, false, true, {0xAB, 0x12, 0xFF, 0x80}, D3DFMT_L8, {0x12, 0x80}},
        {kTexFormatAlphaLum16, false, false, {0xAB, 0x12, 0xFF, 0x80}, D3DFMT_A8R8G8B8,
         {0x12, 0x12, 0x12, 0xFF, 0x80, 0x80, 0x80, 0xFF}},
    };
    int id = 900;
    for (const Case& c : cases)
    {
        GetGraphicsCaps().d3d9.hasTextureFormatL16 = c.l16;
        GetGraphicsCaps().d3d9.hasTextureFormatL8 = c.l8;
        ids.push_back(++id);
        Take();
        device->UploadTexture2D(TextureID(id), 2, c.texels.data(), int(c.texels.size()), 2, 1, c.format, 1, 0, 0, 0,
                                0);
        std::vector<D3DCall> made = TakeOnly({D3DCallKind::CreateTexture});
        ASSERT_EQ(made.size(), 1u) << c.format;
        EXPECT_EQ(made[0], (D3DCall{D3DCallKind::CreateTexture, 2, 1, 1, c.expectedFormat, {}, {0, D3DPOOL_MANAGED}}))
            << c.format;
        D3D9ModelTexture2D* texture = Texture(id);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->levels[0]->pixels, c.expected) << c.format;
    }
}

TEST_F(D3D9TextureTest, ReuploadsReuseTheTextureAndShortDataIsRefused)
{
    Create();
    Caps();
    ids.push_back(950);
    std::vector<uint8_t> texels(4 * 4 * 4 + 2 * 2 * 4 + 4, 0x40);
    device->UploadTexture2D(TextureID(950), 2, texels.data(), int(texels.size()), 4, 4, kTexFormatRGBA32, 3, 0, 0, 0,
                            0);
    D3D9ModelTexture2D* texture = Texture(950);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->levels.size(), 3u);
    EXPECT_EQ(texture->levels[2]->pixels, (std::vector<uint8_t>{0x40, 0x40, 0x40, 0x40}));
    // Another size: the same texture is filled again at its own size
    // (the texels scaled into it, never written past it).
    Take();
    std::vector<uint8_t> other(8 * 8 * 4, 0x11);
    device->UploadTexture2D(TextureID(950), 2, other.data(), int(other.size()), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0,
                            0);
    EXPECT_TRUE(TakeOnly({D3DCallKind::CreateTexture}).empty());
    EXPECT_EQ(Texture(950), texture);
    EXPECT_EQ(texture->levels[0]->pixels, std::vector<uint8_t>(4 * 4 * 4, 0x11));
    // Another format: the texture stays, its levels are not overwritten.
    std::vector<uint8_t> rgb(8 * 8 * 3, 0x22);
    device->UploadTexture2D(TextureID(950), 2, rgb.data(), int(rgb.size()), 8, 8, kTexFormatRGB24, 1, 0, 0, 0, 0);
    EXPECT_EQ(texture->levels[0]->pixels, std::vector<uint8_t>(4 * 4 * 4, 0x11));
    // Three levels promised, two given: nothing is read or made.
    ids.push_back(951);
    device->UploadTexture2D(TextureID(951), 2, texels.data(), 4 * 4 * 4 + 2 * 2 * 4, 4, 4, kTexFormatRGBA32, 3, 0, 0,
                            0, 0);
    EXPECT_TRUE(TakeOnly({D3DCallKind::CreateTexture}).empty());
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(951)), nullptr);
    // Without mip-map support only level 0 is made.
    GetGraphicsCaps().d3d9.d3dcaps.TextureCaps = 0;
    ids.push_back(952);
    device->UploadTexture2D(TextureID(952), 2, texels.data(), int(texels.size()), 4, 4, kTexFormatRGBA32, 3, 0, 0, 0,
                            0);
    ASSERT_NE(Texture(952), nullptr);
    EXPECT_EQ(Texture(952)->levels.size(), 1u);
}

TEST_F(D3D9TextureTest, SkippedCompressedLevelsKeepFourByFour)
{
    Create();
    Caps();
    GetGraphicsCaps().hasS3TCCompression = true;
    // DXT1 8 x 8 with 4 levels (8, 4, 2, 1): 32 + 8 + 8 + 8 bytes. Skipping
    // two levels keeps 4 x 4 as the top.
    std::vector<uint8_t> blocks(32 + 8 + 8 + 8);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = uint8_t(i);
    ids.push_back(960);
    device->UploadTexture2D(TextureID(960), 2, blocks.data(), int(blocks.size()), 8, 8, kTexFormatDXT1, 4, 0, 2, 0, 0);
    D3D9ModelTexture2D* texture = Texture(960);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->levels[0]->width, 4u);
    EXPECT_EQ(texture->levels[0]->format, D3DFMT_DXT1);
    // The 4 x 4 level's one block is the second level of the data.
    EXPECT_EQ(texture->levels[0]->pixels, std::vector<uint8_t>(blocks.begin() + 32, blocks.begin() + 40));
}

TEST_F(D3D9TextureTest, SamplerSettingsGoWithEveryBind)
{
    Create();
    Caps();
    GetGraphicsCaps().hasAnisoFilter = true;
    GetGraphicsCaps().maxAnisoLevel = 8;
    ids.push_back(970);
    const uint8_t texel[4] = {1, 2, 3, 4};
    device->UploadTexture2D(TextureID(970), 2, texel, 4, 1, 1, kTexFormatRGBA32, 1, 0, 0, 0, 0);
    // Aniso 16 on a device of at most 8: 8; repeat; trilinear without mips
    // is bilinear with a point mip filter; sRGB read.
    device->SetTextureParams(TextureID(970), 2, 2, 0, 16, false, 1);
    const uint32_t texture = ModelId(device->GetNativeTexturePointer(TextureID(970)));
    Take();
    device->SetTexture(kShaderVertex, 2, 0, TextureID(970), 2, 0);
    const uint32_t s = 259; // vertex unit 2
    EXPECT_EQ(TakeOnly({D3DCallKind::SetTexture, D3DCallKind::SetSamplerState}),
              (std::vector<D3DCall>{{D3DCallKind::SetTexture, s, texture},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_MIPFILTER, D3DTEXF_POINT},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_MAXANISOTROPY, 8},
                                    {D3DCallKind::SetSamplerState, s, D3DSAMP_SRGBTEXTURE, 1}}));
    // A volume texture gets no anisotropy.
    device->SetTextureParams(TextureID(970), 3, 1, 1, 16, true, 0);
    device->SetTexture(kShaderFragment, 0, 0, TextureID(970), 3, 0);
    std::vector<D3DCall> states = TakeOnly({D3DCallKind::SetSamplerState});
    auto sent = [&](uint32_t type) {
        for (const D3DCall& c : states)
            if (c.b == type)
                return c.c;
        return ~0u;
    };
    EXPECT_EQ(sent(D3DSAMP_MAXANISOTROPY), 1u);
    EXPECT_EQ(sent(D3DSAMP_ADDRESSU), uint32_t(D3DTADDRESS_CLAMP));
    EXPECT_EQ(sent(D3DSAMP_MIPFILTER), uint32_t(D3DTEXF_POINT));
}

TEST(D3D9TextureRecordPoolTest, RecordsComeFromBlocksOf255AndAreReused)
{
    TextureRecordPool pool;
    std::vector<TextureRecordD3D9*> records;
    for (int i = 0; i < 255; ++i)
        records.push_back(pool.Allocate());
    EXPECT_EQ(pool.BlockCount(), 1);
    // Consecutive records of one block.
    EXPECT_EQ(records[254] - records[0], 254);
    TextureRecordD3D9* extra = pool.Allocate();
    EXPECT_EQ(pool.BlockCount(), 2);
    // A freed record of the first block is found again before a third block.
    pool.Free(records[100]);
    pool.Free(extra);
    TextureRecordD3D9* again = pool.Allocate();
    EXPECT_EQ(again, extra);
    TextureRecordD3D9* reused = nullptr;
    for (int i = 0; i < 255 && !reused; ++i)
    {
        TextureRecordD3D9* r = pool.Allocate();
        if (r == records[100])
            reused = r;
    }
    EXPECT_EQ(reused, records[100]);
    // Defaults: clamp, point filters, no mip filter, anisotropy 1.
    EXPECT_EQ(reused->addressMode, D3DTADDRESS_CLAMP);
    EXPECT_EQ(reused->minFilter, D3DTEXF_POINT);
    EXPECT_EQ(reused->mipFilter, D3DTEXF_NONE);
    EXPECT_EQ(reused->maxAnisotropy, 1);
}

TEST_F(D3D9TextureTest, CubeFacesFollowOneAnotherInTheData)
{
    Create();
    Caps();
    GetGraphicsCaps().d3d9.d3dcaps.TextureCaps |= D3DPTEXTURECAPS_MIPCUBEMAP;
    // 2 x 2 RGBA32 faces with two levels: 16 + 4 bytes a face, face f
    // filled with f + 1, its 1 x 1 level with 0x80 + f.
    const int faceBytes = 20;
    std::vector<uint8_t> data(6 * faceBytes);
    for (int f = 0; f < 6; ++f)
    {
        std::fill(data.begin() + f * faceBytes, data.begin() + f * faceBytes + 16, uint8_t(f + 1));
        std::fill(data.begin() + f * faceBytes + 16, data.begin() + (f + 1) * faceBytes, uint8_t(0x80 + f));
    }
    ids.push_back(980);
    Take();
    device->UploadTextureCube(TextureID(980), data.data(), int(data.size()), faceBytes, 2, kTexFormatRGBA32, 2, 0, 0);
    EXPECT_EQ(TakeOnly({D3DCallKind::CreateCubeTexture}),
              (std::vector<D3DCall>{{D3DCallKind::CreateCubeTexture, 2, 2, D3DFMT_A8R8G8B8, 0, {}, {0, D3DPOOL_MANAGED}}}));
    auto* cube = dynamic_cast<D3D9ModelCubeTexture*>(
        static_cast<IDirect3DBaseTexture9*>(device->GetNativeTexturePointer(TextureID(980))));
    ASSERT_NE(cube, nullptr);
    for (uint32_t f = 0; f < 6; ++f)
    {
        EXPECT_EQ(cube->Find(f, 0)->pixels, std::vector<uint8_t>(16, uint8_t(f + 1))) << f;
        EXPECT_EQ(cube->Find(f, 1)->pixels, std::vector<uint8_t>(4, uint8_t(0x80 + f))) << f;
    }
    // Faces shorter than their levels: refused.
    ids.push_back(981);
    device->UploadTextureCube(TextureID(981), data.data(), int(data.size()), 16, 2, kTexFormatRGBA32, 2, 0, 0);
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(981)), nullptr);
}

TEST_F(D3D9TextureTest, VolumeSlicesFollowOneAnother)
{
    Create();
    Caps();
    GetGraphicsCaps().has3DTextures = true;
    // 2 x 1 x 2 RGB24: slice 0 (1, 2, 3) (4, 5, 6), slice 1 (7, 8, 9) (10, 11, 12).
    const uint8_t texels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ids.push_back(990);
    device->UploadTexture3D(TextureID(990), texels, 12, 2, 1, 2, kTexFormatRGB24, 1, 0);
    auto* volume = dynamic_cast<D3D9ModelVolumeTexture*>(
        static_cast<IDirect3DBaseTexture9*>(device->GetNativeTexturePointer(TextureID(990))));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(volume->levels[0].bytes,
              (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
    // Data for fewer slices than asked: refused.
    ids.push_back(991);
    device->UploadTexture3D(TextureID(991), texels, 12, 2, 1, 3, kTexFormatRGB24, 1, 0);
    EXPECT_EQ(device->GetNativeTexturePointer(TextureID(991)), nullptr);
}
