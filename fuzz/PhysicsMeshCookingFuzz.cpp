// Hands arbitrary meshes to cooking. The first byte chooses the path: bit 0
// a convex or a triangle mesh, bit 1 the engine's path (a Mesh of those
// vertices and indices, its sub-mesh's indices set as they come, not
// checked: a list, or with bit 2 a strip, or with bit 3 lines) or the kit's
// descriptor as it is (16-bit or, bit 2, 32-bit indices; bit 3 turned), bit
// 4 a grid of 65,535 vertices in place of the listed ones. Then a vertex
// count (16 bits), the vertices (three floats each, zeros where the bytes
// end) and the indices (16 or 32 bits) to the end. Indices past the
// vertices, counts that are no multiple of 3, degenerate triangles and
// points that are not finite come in freely; cooking answers true or false,
// and what it stored reads back into a mesh whose triangles all name its
// vertices.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct MeshStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterMeshClass();
    }
};

class MallocAllocator : public PhysicsKit::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* memory) override { std::free(memory); }
};

class QuietOutput : public PhysicsKit::OutputStream
{
public:
    void ReportError(PhysicsKit::ErrorCode, const char*, const char*, int) override {}
    int ReportAssertViolation(const char*, const char*, int) override { return 0; }
    void Print(const char*) override {}
};

MallocAllocator s_Allocator;
QuietOutput s_Output;
PhysicsKit::SDK* s_SDK = nullptr;

// What the stream holds makes a mesh of the kind, whose triangles name its
// vertices; the mesh goes again.
void CheckCooked(MemoryStream& stream, bool convex)
{
    if (convex)
    {
        PhysicsKit::ConvexMesh* mesh = s_SDK->CreateConvexMesh(stream);
        FUZZ_CHECK(mesh);
        s_SDK->ReleaseConvexMesh(*mesh);
        return;
    }
    PhysicsKit::TriangleMesh* mesh = s_SDK->CreateTriangleMesh(stream);
    FUZZ_CHECK(mesh);
    for (uint32_t i = 0; i < mesh->GetTriangleCount() * 3; ++i)
        FUZZ_CHECK(mesh->GetTriangles()[i] < mesh->GetVertexCount());
    s_SDK->ReleaseTriangleMesh(*mesh);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    MeshStartup startup;
    RunClassStartup(startup);
    s_SDK = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, s_Allocator, s_Output);
    PhysicsKit::InitCooking(&s_Output);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t mode = data[0];
    const bool convex = (mode & 1) != 0;
    const bool engine = (mode & 2) != 0;
    size_t at = 3;
    std::vector<Vector3f> vertices;
    if (mode & 16)
    {
        for (uint32_t i = 0; i < 65535; ++i)
            vertices.push_back(Vector3f(float(i % 256), float((i * 7) % 13), float(i / 256)));
    }
    else
    {
        uint16_t count;
        std::memcpy(&count, data + 1, 2);
        vertices.resize(count);
        for (Vector3f& v : vertices)
        {
            float xyz[3] = {0.0f, 0.0f, 0.0f};
            const size_t take = at < size ? std::min<size_t>(sizeof(xyz), size - at) : 0;
            std::memcpy(xyz, data + at, take);
            at += take;
            v = Vector3f(xyz[0], xyz[1], xyz[2]);
        }
    }
    const bool wide = !engine && (mode & 4);
    const size_t indexSize = wide ? 4 : 2;
    const size_t indexCount = at < size ? (size - at) / indexSize : 0;
    std::vector<uint8_t> indices(data + at, data + at + indexCount * indexSize);
    if (engine)
    {
        Mesh& mesh = *CreateMeshFromCode();
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetSubMeshCount(1);
        const int topology = (mode & 8) ? kTopologyLines : (mode & 4) ? kTopologyTriangleStrip : kTopologyTriangles;
        mesh.SetIndicesInternal(indices.data(), unsigned(indexCount), 0, topology, kSetIndices16Bit);
        MemoryStream stream(0);
        if (CookCollisionMesh(mesh, convex, Matrix4x4f::identity, 0, stream))
            CheckCooked(stream, convex);
        Object::DestroyByInstanceID(mesh.GetInstanceID());
    }
    else
    {
        MemoryStream stream(0);
        bool cooked = false;
        if (convex)
        {
            PhysicsKit::ConvexMeshDesc desc;
            desc.numVertices = uint32_t(vertices.size());
            desc.points = vertices.empty() ? nullptr : vertices.data();
            cooked = PhysicsKit::CookConvexMesh(desc, stream);
        }
        else
        {
            PhysicsKit::TriangleMeshDesc desc;
            desc.numVertices = uint32_t(vertices.size());
            desc.numTriangles = uint32_t(indexCount / 3);
            desc.points = vertices.empty() ? nullptr : vertices.data();
            desc.triangles = indices.empty() ? nullptr : indices.data();
            desc.triangleStrideBytes = uint32_t(3 * indexSize);
            desc.flags = (wide ? 0u : uint32_t(PhysicsKit::kMesh16BitIndices)) |
                         ((mode & 8) ? uint32_t(PhysicsKit::kMeshFlipNormals) : 0u);
            cooked = PhysicsKit::CookTriangleMesh(desc, stream);
        }
        if (cooked)
            CheckCooked(stream, convex);
    }
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
