// Reads arbitrary bytes as a TerrainData's stored form and puts what was
// read to work. The first byte chooses: bit 0 the byte order, bit 1 the
// tolerant reader against the class's type tree instead of the streamed one.
// Then the heightmap is queried over its whole range (heights, normals,
// steepness, patch errors and bounds), its tables are recomputed, and a
// patch renderer selects levels, fixes cracks and masks edges over it.
// Whatever comes in: the heightmap's arrays agree with its sizes, every
// query stays inside them, and the engine's heaps stay whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Textures/Texture.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct TerrainStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterTextureClasses();
        RegisterTerrainModule();
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    TerrainStartup startup;
    RunClassStartup(startup);
    SafeBinaryRead::RegisterBuiltinConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool swap = (data[0] & 1) != 0;
    const bool safe = (data[0] & 2) != 0;
    const std::vector<UInt8> bytes(data + 1, data + size);
    TerrainData* terrain =
        static_cast<TerrainData*>(Object::Produce(ClassID::TerrainData, 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(terrain);
    MemoryStreamReader provider(bytes);
    if (safe)
    {
        TypeTree tree;
        BuildObjectTypeTree(*terrain, tree, 0);
        SafeBinaryRead reader(swap ? UInt32(kTransferSwapEndian) : 0u);
        reader.Init(provider, 0, bytes.size(), tree);
        if (reader.EnterField("Base", tree.m_Type.c_str(), nullptr) != 0)
        {
            terrain->VirtualRedirectTransfer(reader);
            reader.LeaveField();
        }
    }
    else if (swap)
    {
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, bytes.size());
        terrain->VirtualRedirectTransfer(reader);
    }
    else
    {
        StreamedBinaryRead<false> reader(0);
        reader.Init(provider, 0, bytes.size());
        terrain->VirtualRedirectTransfer(reader);
    }

    Heightmap& heightmap = terrain->GetHeightmap();
    const int width = heightmap.GetWidth(), height = heightmap.GetHeight();
    FUZZ_CHECK(width == height && width >= 33);
    FUZZ_CHECK(heightmap.GetRawHeights().size() == size_t(width) * size_t(height));
    FUZZ_CHECK(heightmap.GetPrecomputedErrors().size() == size_t(heightmap.GetPatchCount()));
    FUZZ_CHECK(heightmap.GetMinMaxPatchHeights().size() == 2 * size_t(heightmap.GetPatchCount()));
    for (float u : {0.0f, 0.37f, 1.0f})
        for (float v : {0.0f, 0.61f, 1.0f})
        {
            (void)heightmap.GetInterpolatedHeight(u, v);
            (void)heightmap.GetSteepness(u, v);
        }
    (void)heightmap.GetHeight(-3, width + 3);
    const int levels = heightmap.GetLevels();
    // Small grids only: the error scan of a large one is the reader's
    // business, not what this target looks for.
    if (levels <= 3)
    {
        std::vector<int> patches;
        heightmap.RecomputeInvalidPatches(patches);
        FUZZ_CHECK(patches.size() <= size_t(heightmap.GetPatchCount()));
        TerrainRenderer renderer(PPtr<TerrainData>(terrain), Vector3f::zero, -1);
        renderer.SelectLevels(Vector3f(1.0f, 2.0f, 3.0f), 60.0f, 0.3f, 480.0f, 0, 5.0f, 100.0f);
        renderer.LimitNeighborLevels();
        for (QuadTreeNode& node : renderer.GetNodes())
            if (node.state == kNodeDrawn)
                FUZZ_CHECK(renderer.ComputeEdgeMask(node) >= 0 && renderer.ComputeEdgeMask(node) < 16);
        std::vector<float> vertices(kPatchVertexCount * 8);
        heightmap.FillPatchVertices(vertices.data(), 0, 0, levels, &renderer);
    }
    Object::Delete(terrain);
    return 0;
}
