// Levels through staging textures into a destination texture; the device's
// 2D textures are played by a stand-in that keeps the bytes of each
// subresource (rows padded past the texels, as drivers do) and writes its
// calls into the layer's journal.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/StagingUploadD3D11.h"
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Makes every row pitch larger than the row's texels, so code that assumes tightly packed rows
// puts its bytes in the wrong place and fails the comparison.
constexpr uint32_t kPad = 16;

// A reference-counted object like the real textures: created with new and given up through
// Release, which lets the journal count the live ones.
struct StagedTexture : ID3D11DeviceChild
{
    // Subresources slice by slice, each slice's levels in order.
    StagedTexture(D3D11Journal* j, int w, int h, int levels, uint32_t format, int slices = 1)
        : ID3D11DeviceChild(j), format(format)
    {
        for (int n = 0; n < slices * levels; ++n)
        {
            // Subresource n is slice * levels + level, so the remainder is the level. With two
            // levels, subresource 7 is slice 3, level 1.
            const int i = n % levels;
            // Each level halves the size and stops at 1, so an 8-texel width gives 8, 4, 2.
            const int lw = w >> i > 0 ? w >> i : 1, lh = h >> i > 0 ? h >> i : 1;
            const bool blocks = IsDXGIFormatBlockCompressed(format);
            widths.push_back(lw);
            heights.push_back(lh);
            pitches.push_back(GetDXGIRowPitch(format, lw) + kPad);
            // Compressed formats store one row per four texel lines, rounded up, so a level 2 high
            // still has one row. The 0xCC fill lets a test recognise bytes that were never
            // written.
            subresources.emplace_back(size_t(pitches.back()) * size_t(blocks ? (lh + 3) / 4 : lh), 0xCC);
        }
    }
    uint32_t format;
    std::vector<int> widths, heights;
    std::vector<uint32_t> pitches;
    std::vector<std::vector<uint8_t>> subresources;
    // The texels of a level without the row padding.
    std::vector<uint8_t> Texels(size_t level) const
    {
        const bool blocks = IsDXGIFormatBlockCompressed(format);
        const uint32_t row = GetDXGIRowPitch(format, widths[level]);
        const int rows = blocks ? (heights[level] + 3) / 4 : heights[level];
        std::vector<uint8_t> out;
        // Copies only the texel bytes of each row and steps by the pitch, so expected values can
        // be written without padding.
        for (int y = 0; y < rows; ++y)
            out.insert(out.end(), subresources[level].begin() + long(y) * pitches[level],
                       subresources[level].begin() + long(y) * pitches[level] + row);
        return out;
    }
};

// Carries out the calls on StagedTexture memory and writes each into the journal, so tests can
// check both the resulting bytes and the exact order of calls.
struct StagingDevice : StagingTextureDeviceD3D11
{
    D3D11Journal journal;
    // Number of upcoming calls that fail. Each failure counts down by one, after which calls
    // succeed again.
    int failCreate = 0, failMap = 0;

    StagedTexture* Make(int w, int h, int levels, uint32_t format)
    {
        return new StagedTexture(&journal, w, h, levels, format);
    }
    ID3D11DeviceChild* CreateStagingTexture(int w, int h, int levels, uint32_t format, HRESULT& hr) override
    {
        // The line is added before the failure branch, so a failed creation appears in the journal
        // too.
        journal.Add("CreateTexture2D " + std::to_string(w) + "x" + std::to_string(h) + " levels " +
                    std::to_string(levels) + " fmt " + std::to_string(format) + " usage 3 bind 0 cpu 65536");
        if (failCreate > 0)
        {
            --failCreate;
            hr = E_OUTOFMEMORY;
            return nullptr;
        }
        return Make(w, h, levels, format);
    }
    uint8_t* MapForWrite(ID3D11DeviceChild* t, uint32_t sub, uint32_t& rowPitch, HRESULT& hr) override
    {
        journal.Add("Map #" + std::to_string(t->GetID()) + " sub " + std::to_string(sub) + " WRITE");
        if (failMap > 0)
        {
            --failMap;
            hr = E_INVALIDARG;
            return nullptr;
        }
        StagedTexture* tex = static_cast<StagedTexture*>(t);
        rowPitch = tex->pitches[sub];
        // Hands out the stored bytes directly; what the uploader writes through the pointer is
        // already in the subresource when Unmap is called.
        return tex->subresources[sub].data();
    }
    void Unmap(ID3D11DeviceChild* t, uint32_t sub) override
    {
        journal.Add("Unmap #" + std::to_string(t->GetID()) + " sub " + std::to_string(sub));
    }
    void CopySubresourceRegion(ID3D11DeviceChild* dst, uint32_t dstSub, ID3D11DeviceChild* src, uint32_t srcSub,
                               const D3D11_BOX* box) override
    {
        std::string line = "CopySubresourceRegion #" + std::to_string(dst->GetID()) + " sub " + std::to_string(dstSub) +
                           " from #" + std::to_string(src->GetID()) + " sub " + std::to_string(srcSub);
        if (box != nullptr)
            line += " box " + std::to_string(box->right) + "x" + std::to_string(box->bottom);
        journal.Add(line);
        StagedTexture* d = static_cast<StagedTexture*>(dst);
        StagedTexture* s = static_cast<StagedTexture*>(src);
        const bool blocks = IsDXGIFormatBlockCompressed(d->format);
        // A box is read as a size from the top left corner: only right and bottom are used.
        // Without one, the whole source level is copied.
        const int w = box ? int(box->right) : s->widths[srcSub], h = box ? int(box->bottom) : s->heights[srcSub];
        // Source and destination must agree in format. This also shows that the uploader created
        // its staging texture in the destination's format.
        ASSERT_EQ(s->format, d->format);
        ASSERT_LE(w, d->widths[dstSub]);
        const uint32_t row = GetDXGIRowPitch(d->format, w);
        // Rows are copied one at a time because each texture has its own pitch. Compressed levels
        // are counted in block rows, so a height of 2 still copies one.
        for (int y = 0; y < (blocks ? (h + 3) / 4 : h); ++y)
            std::memcpy(d->subresources[dstSub].data() + size_t(y) * d->pitches[dstSub],
                        s->subresources[srcSub].data() + size_t(y) * s->pitches[srcSub], row);
    }
    void UpdateSubresource(ID3D11DeviceChild* t, uint32_t sub, const D3D11_BOX* box, const void* data,
                           uint32_t rowPitch, uint32_t depthPitch) override
    {
        std::string line = "UpdateSubresource #" + std::to_string(t->GetID()) + " sub " + std::to_string(sub) + " " +
                           std::to_string(rowPitch) + " " + std::to_string(depthPitch);
        const uint8_t* b = static_cast<const uint8_t*>(data);
        // Without a box the call is taken as a volume level, whose bytes are recorded whole. The
        // slice count is not part of the call, so the test must set depths first; at() throws if
        // the level has no entry.
        if (box == nullptr)
        {
            journal.Add(line);
            volume.emplace_back(b, b + size_t(depthPitch) * size_t(depths.at(sub)));
            return;
        }
        line += " box " + std::to_string(box->left) + "," + std::to_string(box->top) + "," +
                std::to_string(box->front) + "-" + std::to_string(box->right) + "," + std::to_string(box->bottom) +
                "," + std::to_string(box->back);
        journal.Add(line);
        // Into the 2D stand-in's level, row by row.
        StagedTexture* tex = static_cast<StagedTexture*>(t);
        // The pitch of a one-texel row is the size of a texel, which turns box coordinates into
        // byte offsets. In a 4-wide RGBA level with a pitch of 32, texel (1, 1) starts at 32 + 4 =
        // 36.
        const uint32_t texel = GetDXGIRowPitch(tex->format, 1);
        for (uint32_t y = box->top; y < box->bottom; ++y)
            std::memcpy(tex->subresources[sub].data() + y * tex->pitches[sub] + box->left * texel,
                        b + (y - box->top) * rowPitch, (box->right - box->left) * texel);
    }
    std::vector<int> depths;
    std::vector<std::vector<uint8_t>> volume;
    // Returns the calls since the last Take and empties the journal, so setup calls do not mix
    // with those under test.
    std::vector<std::string> Take()
    {
        std::vector<std::string> l = journal.Lines();
        journal.Clear();
        return l;
    }
};

// Runs the callback with the log sent to a temporary file and returns what was logged. If the file
// cannot be made, the text returned matches no expected message and the test fails.
template <class F> std::string PrintedWhile(F run)
{
    char path[] = "/tmp/d3d11-staging-log-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "no log file";
    // mkstemp is needed only for a unique name. The log opens the file itself, by path.
    close(fd);
    SetLogFileName(path);
    OpenLogFile();
    run();
    // The log is closed before the file is read, so that everything written is in it.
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
    return text;
}

struct Staging : ::testing::Test
{
    // The device is declared before the uploader because the uploader is constructed from it and
    // must also be destroyed first.
    StagingDevice d;
    StagingUploaderD3D11 up{d};
    std::vector<StagedTexture*> textures;
    StagedTexture* Make(int w, int h, int levels, uint32_t format, int slices = 1)
    {
        // The fixture keeps the reference and releases it in TearDown, so tests never free a
        // texture themselves.
        textures.push_back(new StagedTexture(&d.journal, w, h, levels, format, slices));
        return textures.back();
    }
    void TearDown() override
    {
        // The uploader keeps its staging textures between uploads, so they are cleared first.
        // After the tests' own textures are released, any object still alive is a leaked
        // reference.
        up.Clear();
        for (StagedTexture* t : textures)
            t->Release();
        EXPECT_EQ(d.journal.LiveObjects(), 0);
    }
};
} // namespace

TEST_F(Staging, ConvertedLevelsReadBack)
{
    StagedTexture* t = Make(2, 1, 1, kDXGIFormatR8G8B8A8UNorm);
    d.Take();
    // RGB565 red and blue.
    const uint8_t rgb565[4] = {0x00, 0xF8, 0x1F, 0x00};
    // The bytes are little-endian: 00 F8 is 0xF800, full red, and 1F 00 is 0x001F, full blue.
    // Alpha is filled with 255.
    ASSERT_TRUE(up.UploadLevel(rgb565, kTexFormatRGB565, 2, 1, false, t, kDXGIFormatR8G8B8A8UNorm, false, 0));
    EXPECT_EQ(t->Texels(0), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
    std::vector<std::string> l = d.Take();
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "CreateTexture2D 2x1 levels 1 fmt 28 usage 3 bind 0 cpu 65536");
    // "SetDebugName " is 13 characters long, so the id runs from there to the next space and keeps
    // its # sign.
    const std::string s = l[1].substr(13, l[1].find(' ', 13) - 13); // the staging texture's id
    EXPECT_EQ(l[1], "SetDebugName " + s + " Staging-Texture2D-2x1-fmt28");
    EXPECT_EQ(l[2], "Map " + s + " sub 0 WRITE");
    EXPECT_EQ(l[3], "Unmap " + s + " sub 0");
    EXPECT_EQ(l[4], "CopySubresourceRegion #" + std::to_string(t->GetID()) + " sub 0 from " + s + " sub 0");

    // ARGB4444 into the same size: the staging texture is reused.
    const uint8_t argb[4] = {0xF0, 0xF0, 0x0F, 0x0F};
    // 0xF0F0 has the nibbles A = F, R = 0, G = F, B = 0, giving opaque green. 0x0F0F gives red and
    // blue with alpha 0, so the source's alpha is kept here.
    ASSERT_TRUE(up.UploadLevel(argb, kTexFormatARGB4444, 2, 1, false, t, kDXGIFormatR8G8B8A8UNorm, false, 0));
    EXPECT_EQ(t->Texels(0), (std::vector<uint8_t>{0, 255, 0, 255, 255, 0, 255, 0}));
    EXPECT_EQ(up.GetStagingTextureCount(), 1u);
    // The first call is already the Map: no texture was created for the second upload.
    EXPECT_EQ(d.Take()[0], "Map " + s + " sub 0 WRITE");

    // R16 at 9.1 is kept as RGBA: grey from the high byte.
    StagedTexture* grey = Make(2, 1, 1, GetTextureDXGIFormat(kTexFormatAlphaLum16, 0, 0));
    const uint8_t r16[4] = {0x34, 0x12, 0xFF, 0x80};
    // The words are 0x1234 and 0x80FF. Their high bytes 0x12 and 0x80 go to all three colours and
    // the low bytes are dropped.
    ASSERT_TRUE(up.UploadLevel(r16, kTexFormatAlphaLum16, 2, 1, false, grey, grey->format, false, 0));
    EXPECT_EQ(grey->Texels(0), (std::vector<uint8_t>{0x12, 0x12, 0x12, 255, 0x80, 0x80, 0x80, 255}));
    // GDI-compatible textures take B8G8R8A8.
    StagedTexture* gdi = Make(2, 1, 1, kDXGIFormatB8G8R8A8UNorm);
    // The format argument still says R8G8B8A8; the true flag after it is what switches the staging
    // texture and the byte order to B8G8R8A8.
    ASSERT_TRUE(up.UploadLevel(rgb565, kTexFormatRGB565, 2, 1, false, gdi, kDXGIFormatR8G8B8A8UNorm, true, 0));
    EXPECT_EQ(gdi->Texels(0), (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST_F(Staging, SmallCompressedAndDecompressedLevels)
{
    // A DXT1 2 x 2 level: a 4 x 4 staging texture of two levels, the data
    // in its last level.
    StagedTexture* t = Make(8, 8, 3, kDXGIFormatBC1UNorm);
    d.Take();
    const uint8_t block[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}; // white, all index 0
    // Block-compressed textures need a top level in multiples of four, so a 2 x 2 staging texture
    // is not possible on its own. In a 4 x 4 chain of two levels, subresource 1 has exactly that
    // size.
    ASSERT_TRUE(up.UploadLevel(block, kTexFormatDXT1, 2, 2, false, t, kDXGIFormatBC1UNorm, false, 2));
    std::vector<std::string> l = d.Take();
    EXPECT_EQ(l[0], "CreateTexture2D 4x4 levels 2 fmt 71 usage 3 bind 0 cpu 65536");
    EXPECT_EQ(l[2].substr(l[2].size() - 11), "sub 1 WRITE");
    EXPECT_EQ(l[4].substr(l[4].size() - 5), "sub 1");
    EXPECT_EQ(t->Texels(2), std::vector<uint8_t>(block, block + 8));

    // The same block decompressed: staged at 4 x 4 RGBA, copied as 2 x 2.
    StagedTexture* rgba = Make(2, 2, 1, kDXGIFormatR8G8B8A8UNorm);
    d.Take();
    // The true flag asks for decompression. A block always decodes to 4 x 4 texels, more than the
    // level holds, so the box cuts the copy to 2 x 2.
    ASSERT_TRUE(up.UploadLevel(block, kTexFormatDXT1, 2, 2, true, rgba, kDXGIFormatR8G8B8A8UNorm, false, 0));
    l = d.Take();
    EXPECT_EQ(l[0], "CreateTexture2D 4x4 levels 1 fmt 28 usage 3 bind 0 cpu 65536");
    EXPECT_EQ(l[4].substr(l[4].size() - 7), "box 2x2");
    EXPECT_EQ(rgba->Texels(0), std::vector<uint8_t>(16, 255));
}

TEST_F(Staging, Failures)
{
    StagedTexture* t = Make(2, 1, 1, kDXGIFormatR8G8B8A8UNorm);
    const uint8_t rgba[8] = {};
    // The creation fails once, so nothing may be kept for reuse. The second upload then creates
    // its texture normally and reaches the failing Map.
    d.failCreate = 1;
    EXPECT_EQ(PrintedWhile([&] { EXPECT_FALSE(up.UploadLevel(rgba, kTexFormatRGBA32, 2, 1, false, t, 28, false, 0)); }),
              "d3d11: failed to create staging 2D texture w=2 h=1 d3dfmt=28 [8007000e]\n");
    EXPECT_EQ(up.GetStagingTextureCount(), 0u);
    d.failMap = 1;
    EXPECT_EQ(PrintedWhile([&] { EXPECT_FALSE(up.UploadLevel(rgba, kTexFormatRGBA32, 2, 1, false, t, 28, false, 0)); }),
              "d3d11: failed to map staging 2D texture w=2 h=1 d3dfmt=28 [80070057]\n");
    // Neither failed upload touched the destination: its 8 bytes still hold the fill value.
    EXPECT_EQ(t->Texels(0), std::vector<uint8_t>(8, 0xCC));
}

TEST_F(Staging, WholeChainsAndTexturesScaledToFit)
{
    // RGBA32 4 x 4 with two levels, each texel its own bytes.
    std::vector<uint8_t> data(64 + 16);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    const UploadFormatChoice plain;
    Texture2DUploadPlanD3D11 plan =
        PlanTexture2DUpload(4, 4, kTexFormatRGBA32, 2, 0, plain, 0, 5, 8192, false, data.size());
    StagedTexture* t = Make(plan.width, plan.height, plan.mipCount, plan.dxgiFormat);
    // The return value is the number of levels written. The second level's data follows the first
    // directly, at byte 4 * 4 * 4 = 64.
    EXPECT_EQ(UploadTexture2DLevels(up, plan, data.data(), kTexFormatRGBA32, false, t, false), 2);
    EXPECT_EQ(t->Texels(0), std::vector<uint8_t>(data.begin(), data.begin() + 64));
    EXPECT_EQ(t->Texels(1), std::vector<uint8_t>(data.begin() + 64, data.end()));

    // One 8 x 8 level over a maximum of 4: the texture is 4 x 4 and the
    // level is scaled into it (a uniform colour stays that colour).
    std::vector<uint8_t> uniform(256);
    // Every texel is 10, 20, 30, 40, so averaging neighbours cannot change it and the scaled level
    // can be compared exactly.
    for (size_t i = 0; i < uniform.size(); ++i)
        uniform[i] = uint8_t(10 * (i % 4 + 1));
    plan = PlanTexture2DUpload(8, 8, kTexFormatRGBA32, 1, 0, plain, 0, 5, 4, false, uniform.size());
    ASSERT_TRUE(plan.scaled);
    StagedTexture* small = Make(plan.width, plan.height, 1, plan.dxgiFormat);
    ASSERT_EQ(small->widths[0], 4);
    EXPECT_EQ(UploadTexture2DLevels(up, plan, uniform.data(), kTexFormatRGBA32, false, small, false), 1);
    // The scaled level is 4 x 4 texels, 64 bytes, a quarter of the source.
    EXPECT_EQ(small->Texels(0), std::vector<uint8_t>(uniform.begin(), uniform.begin() + 64));

    // Compressed data cannot be scaled: the smaller texture stays unwritten.
    std::vector<uint8_t> dxt(8 * 16, 0x11);
    const UploadFormatChoice dxtChoice = {true, false};
    plan = PlanTexture2DUpload(16, 16, kTexFormatDXT1, 1, 0, dxtChoice, 0, 5, 8, false, dxt.size());
    ASSERT_TRUE(plan.scaled);
    StagedTexture* bc = Make(plan.width, plan.height, 1, plan.dxgiFormat);
    d.Take();
    EXPECT_EQ(UploadTexture2DLevels(up, plan, dxt.data(), kTexFormatDXT1, false, bc, false), 0);
    // The refusal comes before any device call, so not even a staging texture is made.
    EXPECT_TRUE(d.Take().empty());
    // Data short of its levels: nothing.
    plan = PlanTexture2DUpload(4, 4, kTexFormatRGBA32, 2, 0, plain, 0, 5, 8192, false, 79);
    // Both levels need 80 bytes and the plan was given 79. Not even the complete first level is
    // sent, unlike cubes and volumes, which keep the levels that fit.
    EXPECT_EQ(UploadTexture2DLevels(up, plan, data.data(), kTexFormatRGBA32, false, t, false), 0);
}

TEST_F(Staging, CubeFacesAndVolumes)
{
    // RGB24 cube of 2 x 2 with two levels: 12 + 3 bytes a face.
    std::vector<uint8_t> data(6 * 15);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    StagedTexture* cube = Make(2, 2, 2, kDXGIFormatR8G8B8A8UNorm, 6);
    // The count covers faces and levels together, 6 * 2 = 12.
    EXPECT_EQ(UploadTextureCubeLevels(up, data.data(), 15, 2, kTexFormatRGB24, 2, cube, kDXGIFormatR8G8B8A8UNorm), 12);
    // Face 3, level 1 is subresource 7: its one texel is face 3's bytes 12-14.
    EXPECT_EQ(cube->Texels(7), (std::vector<uint8_t>{57, 58, 59, 255}));
    // Subresource 4 is face 2, level 0, whose 12 bytes start at 2 * 15 = 30.
    EXPECT_EQ(cube->Texels(4),
              (std::vector<uint8_t>{30, 31, 32, 255, 33, 34, 35, 255, 36, 37, 38, 255, 39, 40, 41, 255}));
    // A face data size too small for the second level: only base levels.
    StagedTexture* shortCube = Make(2, 2, 2, kDXGIFormatR8G8B8A8UNorm, 6);
    EXPECT_EQ(UploadTextureCubeLevels(up, data.data(), 14, 2, kTexFormatRGB24, 2, shortCube, kDXGIFormatR8G8B8A8UNorm),
              6);
    // Subresource 1 is the second level of the first face, left at the fill value.
    EXPECT_EQ(shortCube->Texels(1), std::vector<uint8_t>(4, 0xCC));

    // An RGB565 volume 2 x 1 x 2 with two levels, converted slice by slice.
    const uint8_t v[12] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    d.depths = {2, 1};
    StagedTexture* volume = Make(2, 1, 2, kDXGIFormatR8G8B8A8UNorm);
    d.Take();
    EXPECT_EQ(UploadTexture3DLevels(d, v, sizeof v, 2, 1, 2, kTexFormatRGB565, 2, volume, kDXGIFormatR8G8B8A8UNorm), 2);
    const std::vector<std::string> l = d.Take();
    ASSERT_EQ(l.size(), 2u);
    // The pitches are those of the converted RGBA texels: 2 * 4 = 8 bytes a row, and with one row
    // a slice also 8. Source RGB565 rows are only 4 bytes.
    EXPECT_EQ(l[0], "UpdateSubresource #" + std::to_string(volume->GetID()) + " sub 0 8 8");
    EXPECT_EQ(l[1], "UpdateSubresource #" + std::to_string(volume->GetID()) + " sub 1 4 4");
    // One update carries both slices: red and green from the first, blue and black from the
    // second.
    EXPECT_EQ(d.volume[0], (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 0, 255}));
    EXPECT_EQ(d.volume[1], (std::vector<uint8_t>{255, 255, 255, 255}));
    // Data short of the second level: one level.
    d.volume.clear();
    // The first level takes 2 * 1 * 2 texels of 2 bytes, 8 in all. The ninth byte is only half of
    // the second level's texel, so that level is left out.
    EXPECT_EQ(UploadTexture3DLevels(d, v, 9, 2, 1, 2, kTexFormatRGB565, 2, volume, kDXGIFormatR8G8B8A8UNorm), 1);
}

TEST_F(Staging, SubRectangles)
{
    StagedTexture* t = Make(4, 2, 1, kDXGIFormatR8G8B8A8UNorm);
    d.Take();
    // RGB565 2 x 1 at (1, 1): red and green, converted.
    const uint8_t rgb565[4] = {0x00, 0xF8, 0xE0, 0x07};
    // The box's right and bottom edges are exclusive: x from 1 to 3, y from 1 to 2. The row pitch
    // is 8 for two converted texels, and the depth pitch is 0 for a 2D update.
    ASSERT_TRUE(UploadTextureSubData2D(d, t, rgb565, 0, 1, 1, 2, 1, kTexFormatRGB565, kDXGIFormatR8G8B8A8UNorm, 4, 2));
    EXPECT_EQ(d.Take(), std::vector<std::string>{"UpdateSubresource #" + std::to_string(t->GetID()) +
                                                 " sub 0 8 0 box 1,1,0-3,2,1"});
    std::vector<uint8_t> expected(32, 0xCC);
    const uint8_t written[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    // Row 1 starts at byte 16 without padding and column 1 is 4 bytes further. All other bytes
    // must keep the fill, so a write outside the rectangle would show.
    std::memcpy(expected.data() + 16 + 4, written, 8);
    EXPECT_EQ(t->Texels(0), expected);
    // Reaching outside the level: refused, nothing sent.
    EXPECT_FALSE(UploadTextureSubData2D(d, t, rgb565, 0, 3, 0, 2, 1, kTexFormatRGB565, kDXGIFormatR8G8B8A8UNorm, 4, 2));
    // Row 2 is one past the last row of a level two high, so even a single texel there is refused.
    EXPECT_FALSE(UploadTextureSubData2D(d, t, rgb565, 0, 0, 2, 1, 1, kTexFormatRGB565, kDXGIFormatR8G8B8A8UNorm, 4, 2));
    // A negative offset is refused too, although the rectangle's right edge, -1 + 1 = 0, lies
    // within the width.
    EXPECT_FALSE(
        UploadTextureSubData2D(d, t, rgb565, 0, -1, 0, 1, 1, kTexFormatRGB565, kDXGIFormatR8G8B8A8UNorm, 4, 2));
    EXPECT_TRUE(d.Take().empty());
}
