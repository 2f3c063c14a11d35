// A NavMesh asset read from arbitrary bytes and woken up: the stored form
// (name, tile-set blob, heightmaps) through the streamed reader in the byte
// order bit 0 of the first byte picks, then the wake-up, which builds the
// runtime mesh and query from whatever blob came in and binds the crowd to
// it through NavMeshSettings; a bound mesh is then asked for a path, its
// corners, a sample and its triangles. Whatever comes in: no crash, no
// write outside a buffer, the engine's heaps whole, and a mesh that failed
// leaves no runtime objects.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct NavigationStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterNavigationModule();
    }
};

NavMeshSettings* s_Settings = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    NavigationStartup startup;
    RunClassStartup(startup);
    s_Settings = static_cast<NavMeshSettings*>(ProduceManagerFromCode(int(ClassID::NavMeshSettings)));
    SetGameManagerAt(kNavMeshSettingsSlot, s_Settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const bool swap = (data[0] & 1) != 0;
    const std::vector<UInt8> bytes(data + 1, data + size);
    NavMesh* mesh = static_cast<NavMesh*>(Object::Produce(ClassID::NavMesh, 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(mesh);
    MemoryStreamReader provider(bytes);
    if (swap)
    {
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, bytes.size());
        mesh->VirtualRedirectTransfer(reader);
    }
    else
    {
        StreamedBinaryRead<false> reader(0);
        reader.Init(provider, 0, bytes.size());
        mesh->VirtualRedirectTransfer(reader);
    }
    s_Settings->SetNavMesh(PPtr<NavMesh>(mesh));
    s_Settings->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    FUZZ_CHECK((mesh->GetTiledNavMesh() == nullptr) == (mesh->GetNavMeshQuery() == nullptr));
    if (mesh->GetNavMeshQuery())
    {
        NavMeshPath path;
        QueryFilter filter;
        if (mesh->CalculatePolygonPath(path, Vector3f(1, 0, 1), Vector3f(9, 0, 9), filter) > 0)
        {
            Vector3f corners[NavMeshPath::kMaxPolygons + 2];
            FUZZ_CHECK(mesh->CalculatePathCorners(path, corners, path.polygonCount + 2) <= path.polygonCount + 2);
        }
        NavMeshHit hit;
        mesh->SamplePosition(hit, Vector3f(2, 0, 2), 4.0f, filter);
        std::vector<int> areas, indices;
        std::vector<Vector3f> vertices;
        mesh->Triangulate(areas, indices, vertices);
        for (int index : indices)
            FUZZ_CHECK(index >= 0 && size_t(index) < vertices.size());
    }
    s_Settings->SetNavMesh(PPtr<NavMesh>());
    s_Settings->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    Object::Delete(mesh);
    return 0;
}
