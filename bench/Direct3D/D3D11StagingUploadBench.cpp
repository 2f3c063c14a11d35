// A 1024 x 1024 RGBA32 mip chain through the Direct3D 11 staging uploads
// (cached staging textures, mapped, filled, copied into the levels) into a
// memory-backed stand-in for the device's textures, against a plain memcpy
// of the same bytes into the same level buffers, in one binary.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/D3D11/StagingUploadD3D11.h"
#include "Runtime/GfxDevice/D3D11/TextureFormatsD3D11.h"
#include "Runtime/Textures/Images/Image.h"

namespace
{
// Plays both the staging textures and the destination texture. MemoryTextures casts each
// ID3D11DeviceChild it copies or maps to this type, so such a handle must be a Levels.
struct Levels : ID3D11DeviceChild
{
    Levels(D3D11Journal* j, int w, int h, int levels) : ID3D11DeviceChild(j)
    {
        // Each side is clamped to 1 on its own, so a 4 x 1 image goes 4 x 1, 2 x 1, 1 x 1. Rows
        // are tight at 4 bytes a texel.
        for (int i = 0; i < levels; ++i)
        {
            widths.push_back(w > 1 ? w : 1);
            heights.push_back(h > 1 ? h : 1);
            bytes.emplace_back(size_t(4) * widths.back() * heights.back());
            w /= 2;
            h /= 2;
        }
    }
    std::vector<int> widths, heights;
    std::vector<std::vector<uint8_t>> bytes;
};

struct MemoryTextures : StagingTextureDeviceD3D11
{
    D3D11Journal journal;
    ID3D11DeviceChild* CreateStagingTexture(int w, int h, int levels, uint32_t, HRESULT&) override
    {
        return new Levels(&journal, w, h, levels);
    }
    // Hands out the level's own memory, with a pitch of 4,096 bytes for a 1,024-wide level and 4
    // for the last. The vectors are not resized after construction, so the pointer stays valid and
    // Unmap has nothing to do.
    uint8_t* MapForWrite(ID3D11DeviceChild* t, uint32_t sub, uint32_t& rowPitch, HRESULT&) override
    {
        Levels* l = static_cast<Levels*>(t);
        rowPitch = uint32_t(4 * l->widths[sub]);
        return l->bytes[sub].data();
    }
    void Unmap(ID3D11DeviceChild*, uint32_t) override {}
    // Ignores the box and copies the whole destination level. The byte count comes from the
    // destination, so the source level must hold at least as many bytes.
    void CopySubresourceRegion(ID3D11DeviceChild* d, uint32_t ds, ID3D11DeviceChild* s, uint32_t ss,
                               const D3D11_BOX*) override
    {
        std::vector<uint8_t>& to = static_cast<Levels*>(d)->bytes[ds];
        const std::vector<uint8_t>& from = static_cast<Levels*>(s)->bytes[ss];
        std::memcpy(to.data(), from.data(), to.size());
    }
    void UpdateSubresource(ID3D11DeviceChild*, uint32_t, const D3D11_BOX*, const void*, uint32_t, uint32_t) override {}
};

// Ten halvings take 1024 down to 1, which with the base level makes 11.
constexpr int kSize = 1024, kLevels = 11;

// The level buffers add up to 4 * 1,398,101 = 5,592,404 bytes, and the plain memcpy reads that
// many from this block.
std::vector<uint8_t> Chain()
{
    std::vector<uint8_t> data(size_t(CalculateImageMipMapSize(kSize, kSize, kTexFormatRGBA32)));
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31);
    return data;
}

void BM_MipChainThroughStaging(benchmark::State& state)
{
    MemoryTextures device;
    // Declared after the device it refers to, so it is destroyed first.
    StagingUploaderD3D11 uploader(device);
    Levels* texture = new Levels(&device.journal, kSize, kSize, kLevels);
    const std::vector<uint8_t> data = Chain();
    const UploadFormatChoice plain;
    // Planned once outside the loop, so the timing covers the upload alone.
    const Texture2DUploadPlanD3D11 plan =
        PlanTexture2DUpload(kSize, kSize, kTexFormatRGBA32, kLevels, 0, plain, 0, 5, 16384, false, data.size());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(
            UploadTexture2DLevels(uploader, plan, data.data(), kTexFormatRGBA32, false, texture, false));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    // The staging textures were made with a pointer to the device's journal, so they are cleared
    // while the device still exists.
    uploader.Clear();
    texture->Release();
}
BENCHMARK(BM_MipChainThroughStaging);

void BM_MipChainPlainMemcpy(benchmark::State& state)
{
    MemoryTextures device;
    Levels* texture = new Levels(&device.journal, kSize, kSize, kLevels);
    const std::vector<uint8_t> data = Chain();
    for (auto _ : state)
    {
        // The levels lie back to back in the data, largest first, and each iteration starts again
        // at the first.
        size_t at = 0;
        for (std::vector<uint8_t>& level : texture->bytes)
        {
            std::memcpy(level.data(), data.data() + at, level.size());
            at += level.size();
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
    texture->Release();
}
BENCHMARK(BM_MipChainPlainMemcpy);
} // namespace

BENCHMARK_MAIN();
