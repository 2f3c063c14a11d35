// Terrain: one frame's traversal of a 4097 x 4097 heightmap (level
// selection by pixel error from a camera walking over it, crack fixing, and
// each drawn patch's edge mask and index strip), and the base map's 16.16
// fixed-point computation beside a plain float blend of the same alphamaps
// and textures, in the same binary.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Guarded by a static flag, because the library calls a benchmark function several times while it
// settles on an iteration count. The order matters: the thread ID and the memory manager come
// first, then the classes, and only then can NewTerrain produce objects.
void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            // The base class registers the game object classes first; textures and terrain are
            // added to the same startup run.
            GameObjectClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterTerrainModule();
        }
    } startup;
    RunClassStartup(startup);
}

// Resolution counts samples per side, so 4097 samples over 4096 units lie 4096 / 4096 = 1 unit
// apart, and 513 samples lie 8 units apart.
TerrainData* NewTerrain(int resolution)
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault));
    data->Reset();
    data->GetHeightmap().SetResolution(resolution);
    data->GetHeightmap().SetSize(Vector3f(4096.0f, 600.0f, 4096.0f));
    return data;
}

// Rolling hills: a few sine waves.
TerrainData* Hills4097()
{
    // Kept for the whole run: filling 16,785,409 samples (about 67 MB of floats) on every call
    // would dwarf the traversal. StartEngine must have run before the first call.
    static TerrainData* s_Data = nullptr;
    if (s_Data)
        return s_Data;
    s_Data = NewTerrain(4097);
    // Row-major, z * 4097 + x. The sum stays within 0.5 ± 0.25 ± 0.05, that is 0.2 to 0.8, so no
    // height needs clamping to the 0 to 1 range.
    std::vector<float> heights(size_t(4097) * 4097);
    for (int z = 0; z < 4097; ++z)
        for (int x = 0; x < 4097; ++x)
            heights[size_t(z) * 4097 + size_t(x)] =
                0.5f + 0.25f * std::sin(float(x) * 0.01f) * std::cos(float(z) * 0.013f) +
                0.05f * std::sin(float(x + 3 * z) * 0.11f);
    s_Data->GetHeightmap().SetHeights(0, 0, 4097, 4097, heights.data(), false);
    return s_Data;
}

void BM_TerrainTraversal4097(benchmark::State& state)
{
    StartEngine();
    TerrainData* data = Hills4097();
    // Built outside the timed loop and reused, so a frame pays only for the traversal.
    TerrainRenderer renderer(PPtr<TerrainData>(data), Vector3f::zero, -1);
    int frame = 0;
    size_t drawn = 0, indices = 0;
    for (auto _ : state)
    {
        // The camera walks across the terrain, 300 units above it.
        const float t = float(frame++ % 100) / 100.0f;
        // The walk repeats every 100 frames. Frame 50 gives t = 0.5 and the camera (2000, 650,
        // 2000); frame 100 is back at (200, 650, 1000).
        const Vector3f camera(200.0f + 3600.0f * t, 650.0f, 1000.0f + 2000.0f * t);
        renderer.SelectLevels(camera, 60.0f, 0.3f, 1080.0f, 0, 5.0f, 1000.0f);
        // Has to follow the level selection and precede the edge masks: a mask depends on the
        // levels of the neighbours, so it is taken only once those are final.
        renderer.LimitNeighborLevels();
        // Reset for each frame, so the counters describe one frame and not a sum over the run.
        drawn = indices = 0;
        for (QuadTreeNode& node : renderer.GetNodes())
            if (node.state == kNodeDrawn)
            {
                // Stored in the node first, then used to pick the index strip whose length is
                // added up.
                node.edgeMask = renderer.ComputeEdgeMask(node);
                indices += GetPatchIndexStrip(node.edgeMask).size();
                ++drawn;
            }
        benchmark::DoNotOptimize(indices);
    }
    // Values of the last frame only. The frame number starts at 0 in each call, so a run of 250
    // iterations reports the camera position of frame 49.
    state.counters["patches"] = double(drawn);
    state.counters["indices"] = double(indices);
}
BENCHMARK(BM_TerrainTraversal4097)->Unit(benchmark::kMicrosecond);

// The base map of four prototypes over 512 x 512 alphamaps, 512 x 512.
struct BasemapScene
{
    TerrainData* data = nullptr;
    // In prototype order, so that the float blend can read the same pixels by prototype index.
    std::vector<Texture2D*> textures;
    // Four bytes per alphamap texel, one per prototype side by side, with 255 as full weight.
    std::vector<uint8_t> weights;
};

// Builds the scene on the first call and returns the same one to both base map benchmarks, so they
// blend identical input.
BasemapScene& Basemap()
{
    static BasemapScene s_Scene;
    if (s_Scene.data)
        return s_Scene;
    s_Scene.data = NewTerrain(513);
    SplatDatabase& splats = s_Scene.data->GetSplatDatabase();
    std::vector<SplatPrototype> prototypes;
    for (int i = 0; i < 4; ++i)
    {
        Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
        texture->InitTexture(256, 256, kTexFormatRGBA32, 0);
        std::vector<ColorRGBA32> pixels(256 * 256);
        // Red wraps at 256 (p = 200 in the second texture gives 400, stored as 144), green is the
        // row and blue tells the textures apart: 0, 40, 80, 120.
        for (int p = 0; p < 256 * 256; ++p)
            pixels[size_t(p)] = ColorRGBA32(uint8_t(p * (i + 1)), uint8_t(p >> 8), uint8_t(40 * i), 255);
        texture->SetPixels32(0, pixels.data(), int(pixels.size()));
        s_Scene.textures.push_back(texture);
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(texture);
        // Widths of 40, 50, 60 and 70 units make the prototypes repeat at different rates along x.
        prototype.tileSize = Vector2f(40.0f + 10.0f * float(i), 60.0f);
        prototypes.push_back(prototype);
    }
    // Resolution and prototypes are set before the weights, which are passed as a 512 x 512 block
    // with one layer per prototype.
    splats.SetAlphamapResolution(512);
    splats.SetBaseMapResolution(512);
    splats.SetSplatPrototypes(prototypes);
    std::vector<float> alpha(size_t(512) * 512 * 4);
    for (size_t p = 0; p < size_t(512) * 512; ++p)
    {
        const float a = float(p % 512) / 511.0f, b = float(p / 512) / 511.0f;
        // Bilinear corner weights, which add up to 1 at every texel: a * (b + 1 - b) + (1 - a) *
        // (b + 1 - b). Texel 0 has a = b = 0 and gives everything to the last prototype.
        const float w[4] = {a * b, a * (1 - b), (1 - a) * b, (1 - a) * (1 - b)};
        for (int i = 0; i < 4; ++i)
            alpha[p * 4 + size_t(i)] = w[i];
    }
    splats.SetAlphamaps(0, 0, 512, 512, alpha.data());
    // Read back after SetAlphamaps, so the float blend starts from the database's weights and not
    // from the floats above.
    splats.CollectAlphamapWeights(s_Scene.weights);
    return s_Scene;
}

void BM_BasemapFixedPoint(benchmark::State& state)
{
    StartEngine();
    BasemapScene& scene = Basemap();
    for (auto _ : state)
        scene.data->GetSplatDatabase().RecalculateBasemap(false);
}
BENCHMARK(BM_BasemapFixedPoint)->Unit(benchmark::kMillisecond);

// The same blend in floats: per base-map texel, each prototype's tiled
// texel (nearest, wrapped with fmod) times its weight / 255.
void BM_BasemapPlainFloat(benchmark::State& state)
{
    StartEngine();
    BasemapScene& scene = Basemap();
    // These repeat the sizes chosen in Basemap and must change together with them.
    const int R = 512, A = 512, n = 4;
    const Vector3f size = scene.data->GetHeightmap().GetSize();
    const std::vector<SplatPrototype>& prototypes = scene.data->GetSplatDatabase().GetSplatPrototypes();
    // Copied out before timing starts, so the loop measures blending and not pixel access through
    // the texture.
    std::vector<std::vector<ColorRGBA32>> pixels(n);
    for (int i = 0; i < n; ++i)
    {
        pixels[size_t(i)].resize(256 * 256);
        scene.textures[size_t(i)]->GetPixels32(0, pixels[size_t(i)].data());
    }
    std::vector<float> out(size_t(R) * R * 3);
    for (auto _ : state)
    {
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < R; ++c)
            {
                // Integer scaling from base map to alphamap texels. At equal sizes it is the
                // identity; with R = 1024, row 5 would read alphamap row 2.
                const size_t alphaTexel = size_t(r * A / R) * size_t(A) + size_t(c * A / R);
                float rgb[3] = {0, 0, 0};
                for (int i = 0; i < n; ++i)
                {
                    const float w = float(scene.weights[alphaTexel * size_t(n) + size_t(i)]) / 255.0f;
                    // Samples at the texel centre. Column 0 lies at 0.5 / 512 * 4096 = 4 units,
                    // 0.1 of a 40-unit tile, hence texel 25; column 5 lies at 44 units, 1.1 tiles,
                    // and wraps to the same texel.
                    const float u = std::fmod((float(c) + 0.5f) / float(R) * size.x / prototypes[size_t(i)].tileSize.x, 1.0f);
                    const float v = std::fmod((float(r) + 0.5f) / float(R) * size.z / prototypes[size_t(i)].tileSize.y, 1.0f);
                    // u and v stay below 1, so the truncated indices end at 255 and stay inside
                    // the 256 x 256 texture.
                    const ColorRGBA32& t = pixels[size_t(i)][size_t(int(v * 256.0f)) * 256 + size_t(int(u * 256.0f))];
                    rgb[0] += float(t.r) * w;
                    rgb[1] += float(t.g) * w;
                    rgb[2] += float(t.b) * w;
                }
                float* o = &out[(size_t(r) * R + size_t(c)) * 3];
                o[0] = rgb[0];
                o[1] = rgb[1];
                o[2] = rgb[2];
            }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BasemapPlainFloat)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
