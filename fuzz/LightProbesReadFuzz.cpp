// Reads arbitrary bytes as a LightProbes asset, checks it as a load does,
// and looks the probes up. The first byte chooses the path: bit 0 the byte
// order, bit 1 the tolerant reader against the class's own type tree. The
// lookups walk from every kind of start (none, each cell, past the cells)
// at the probes, between them and far outside; whatever was stored, a walk
// ends in a cell of the asset (or -1 without cells), never reads past its
// arrays, and SetBakedCoefficients keeps one set per probe.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct ProbesStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterLightProbesClass();
    }
};

void Look(const LightProbes& probes, const Vector3f& position, int start)
{
    float sh[27];
    int cell = start;
    Vector4f weights;
    float t = 0.0f;
    probes.GetInterpolatedLightProbe(position, nullptr, sh, cell, weights, t);
    FUZZ_CHECK(probes.GetCellCount() == 0 ? cell == -1 : cell >= 0 && cell < probes.GetCellCount());
    int steps = 0;
    cell = start;
    probes.FindLightProbeTetrahedron(position, cell, weights, t, steps);
    FUZZ_CHECK(steps <= probes.GetCellCount());
}

void UseProbes(LightProbes& probes)
{
    std::vector<Vector3f> points = {Vector3f(0, 0, 0), Vector3f(1e4f, -1e4f, 3e4f), Vector3f(-0.5f, 0.25f, 2)};
    const dynamic_array<Vector3f>& positions = probes.GetBakedPositions();
    for (size_t i = 0; i < positions.size() && i < 8; ++i)
    {
        points.push_back(positions[i]);
        if (i > 0)
            points.push_back((positions[i] + positions[i - 1]) * 0.5f);
    }
    const int cells = probes.GetCellCount();
    for (const Vector3f& p : points)
        for (int start : {-1, 0, cells / 2, cells - 1, cells, cells + 7})
            Look(probes, p, start);
    std::vector<float> sets(size_t(probes.GetProbeCount()) * 27, 0.5f);
    probes.SetBakedCoefficients(sets.data(), int(sets.size()));
    FUZZ_CHECK(probes.GetBakedCoefficients().size() == size_t(probes.GetProbeCount()));
    probes.SetBakedCoefficients(sets.data(), int(sets.size()) + 27);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    ProbesStartup startup;
    RunClassStartup(startup);
    SafeBinaryRead::RegisterBuiltinConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<UInt8> bytes(data + 1, data + size);
    const bool swap = (mode & 1) != 0;
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    if (mode & 2)
    {
        TypeTree tree;
        BuildTypeTree(*probes, tree);
        SafeReadFromBytes(bytes, tree, *probes, swap ? UInt32(kTransferSwapEndian) : 0u);
    }
    else if (swap)
        ReadFromBytes<true>(bytes, *probes);
    else
        ReadFromBytes<false>(bytes, *probes);
    probes->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    UseProbes(*probes);
    Object::DestroyByInstanceID(probes->GetInstanceID());
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
