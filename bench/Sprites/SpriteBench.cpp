// Sprite outlines and sprite batching.
//
// BM_OutlineAndMesh generates the contours and the tight mesh of a 2048 x
// 2048 masked sprite (a field of blobs); BM_PixelPasses runs only its linear
// pixel passes (mask, growth, corner grids and tracing) on the same mask, so
// the two figures of one run give the cost of reduction, simplification and
// triangulation against the passes every generator must make.
//
// BM_SpriteBatch draws 400 quad sprites through the batch draw (two vertex
// batches of at most 2048 indices) and BM_SpriteSingle through 400 single
// draws, over the logging device with logging off and an optional busy wait
// per draw standing for a driver's cost of a draw call.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LODGroup.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/RenderersOwner.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr int kSide = 2048;

// Blobs of radius 20 to 120 over the square, fixed seed.
const std::vector<ColorRGBA32>& Mask()
{
    static std::vector<ColorRGBA32> s_Mask;
    if (!s_Mask.empty())
        return s_Mask;
    // Every pixel is white and transparent at first; the blobs differ from the background in alpha
    // alone, so the loops below write nothing else.
    s_Mask.assign(size_t(kSide) * kSide, ColorRGBA32(255, 255, 255, 0));
    // The C++ standard fixes the output sequence of std::mt19937, so seed 7 gives the same mask in
    // every run and on every platform.
    std::mt19937 random(7);
    for (int b = 0; b < 60; ++b)
    {
        // The declarators are evaluated in order, so each blob takes three numbers: centre x,
        // centre y, then a radius of 20 to 119.
        const int cx = int(random() % kSide), cy = int(random() % kSide), r = 20 + int(random() % 100);
        // The blob's bounding square is clipped to the mask, so a blob near an edge is cut off
        // there: with cx = 10 and r = 50, x runs from 0 to 59. Overlapping blobs set the same
        // alpha again and merge into one shape.
        for (int y = std::max(0, cy - r); y < std::min(kSide, cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(kSide, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    s_Mask[size_t(y) * kSide + size_t(x)].a = 255;
    }
    return s_Mask;
}

void BM_OutlineAndMesh(benchmark::State& state)
{
    const std::vector<ColorRGBA32>& mask = Mask();
    // Overwritten in each iteration rather than summed, so the counter shows the vertex count of a
    // single mesh.
    size_t vertices = 0;
    for (auto _ : state)
    {
        // A new generator per iteration keeps contours from one round out of the next. The
        // contours must be generated first, because TriangulateContours is passed only its output
        // arrays and works from what the generator holds.
        SpriteOutlineGenerator generator;
        generator.GenerateSpriteContours(mask.data(), kSide, kSide, -1.0f, 0, true, 1, 1.0f, 1);
        dynamic_array<Vector2f> out(kMemTempAlloc);
        dynamic_array<int32_t> indices(kMemTempAlloc);
        generator.TriangulateContours(out, indices);
        vertices = out.size();
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_OutlineAndMesh)->Unit(benchmark::kMillisecond);

void BM_PixelPasses(benchmark::State& state)
{
    const std::vector<ColorRGBA32>& mask = Mask();
    int contours = 0;
    for (auto _ : state)
    {
        SpriteOutlineGenerator generator;
        contours = generator.TraceOnly(mask.data(), kSide, kSide, 0, 1);
        benchmark::DoNotOptimize(contours);
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_PixelPasses)->Unit(benchmark::kMillisecond);

// Adds the classes the sprite scene needs to the base registration. BuildSprites produces
// textures, sprites and renderers by class, so it runs this start-up before creating any of them.
struct SpriteStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterTextureClasses();
        RegisterMeshClass();
        RegisterCameraClass();
        RegisterLODGroupClass();
        RegisterRendererClasses();
        RegisterSpriteClasses();
    }
};

struct Sprites
{
    LoggingGfxDevice* device = nullptr;
    std::vector<BatchInstance> records;
};

Sprites& BuildSprites()
{
    // Both sprite benchmarks, at both draw costs, share this one scene. It is built on the first
    // call and never deleted, so the device and the renderer pointers in the records stay usable
    // until the process ends.
    static Sprites* s_Sprites = nullptr;
    if (s_Sprites)
        return *s_Sprites;
    RecordMainThreadID();
    InitializeMemory();
    SpriteStartup startup;
    RunClassStartup(startup);
    CallPostInitializeClassCallbacks();
    s_Sprites = new Sprites();
    s_Sprites->device = KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, kGfxRendererOpenGL);
    s_Sprites->device->SetLogging(false);
    SetGfxDevice(s_Sprites->device);
    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    texture->InitTexture(32, 32, kTexFormatRGBA32, 0);
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(ClassID::Sprite, 0, kMemSprites, kCreateObjectDefault));
    sprite->Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, 0, Vector4f());
    for (int i = 0; i < 400; ++i)
    {
        Kavio::GameObject* go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
        // Lays the sprites out in a 20 x 20 grid, the integer division giving the row: sprite 45
        // goes to column 5, row 2.
        go->QueryTransform()->SetPosition(Vector3f(float(i % 20), float(i / 20), 0));
        SpriteRenderer* renderer =
            static_cast<SpriteRenderer*>(go->QueryComponentByClassID(int(ClassID::SpriteRenderer)));
        renderer->SetSprite(PPtr<Sprite>(sprite));
        // Read only after the position and sprite are set, so that the record describes the sprite
        // where it will be drawn.
        const TransformInfo& info = renderer->GetTransformInfo();
        s_Sprites->records.push_back(BatchInstance{info.worldMatrix, renderer, 0, info.transformType});
    }
    return *s_Sprites;
}

VertexChannelBindings PositionAndUV()
{
    VertexChannelBindings bindings;
    bindings.Bind(kShaderChannelVertex, kVertexCompVertex);
    bindings.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return bindings;
}

void BM_SpriteBatch(benchmark::State& state)
{
    Sprites& sprites = BuildSprites();
    // The device is shared and keeps the cost of the previous run, so it is set here even when the
    // argument is 0. At 2000 ns a draw, the two batch draws wait about 4 microseconds per
    // iteration, against about 800 for 400 single draws.
    sprites.device->SetDrawCostNanoseconds(int(state.range(0)));
    const VertexChannelBindings bindings = PositionAndUV();
    for (auto _ : state)
        SpriteRenderer::RenderBatch(sprites.records.data(), sprites.records.size(), bindings);
    state.SetItemsProcessed(state.iterations() * int64_t(sprites.records.size()));
}

void BM_SpriteSingle(benchmark::State& state)
{
    Sprites& sprites = BuildSprites();
    sprites.device->SetDrawCostNanoseconds(int(state.range(0)));
    const VertexChannelBindings bindings = PositionAndUV();
    // This is the device that BuildSprites installed, so the scene has to be built before this
    // line.
    GfxDevice& device = GetGfxDevice();
    for (auto _ : state)
        for (const BatchInstance& record : sprites.records)
        {
            // Render is given no transform, so the device must hold this record's matrix before
            // the call. The batch draw needs no such step here because it receives the records,
            // matrices included.
            device.SetWorldMatrixAndTransformType(record.xform.GetPtr(), record.xformType);
            static_cast<BaseRenderer*>(record.renderer)->Render(0, bindings);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(sprites.records.size()));
}
BENCHMARK(BM_SpriteBatch)->Arg(0)->Arg(2000);
BENCHMARK(BM_SpriteSingle)->Arg(0)->Arg(2000);
} // namespace

BENCHMARK_MAIN();
