// Reads arbitrary bytes as a cooked stream of the physics kit through the
// engine's memory stream over the bytes: the first byte chooses a triangle
// mesh or a convex mesh, the rest is the stream. What the kit makes of it
// must hold together: every triangle names a vertex, every value is finite,
// a shape on the mesh takes a ray through it, and the mesh goes again; a
// stream the kit refuses makes nothing (and the engine's heaps stay whole).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "fuzz/FuzzSupport.h"

namespace
{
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
PhysicsKit::Scene* s_Scene = nullptr;

bool Finite(const PhysicsKit::Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A static actor with the shape, a ray down through the middle of its
// bounds, then the actor's release.
void UseShape(PhysicsKit::ShapeDesc& shape)
{
    const PhysicsKit::ShapeDesc* shapes[] = {&shape};
    PhysicsKit::ActorDesc actor;
    actor.shapes = shapes;
    actor.shapeCount = 1;
    PhysicsKit::Actor* made = s_Scene->CreateActor(actor);
    FUZZ_CHECK(made);
    const PhysicsKit::Bounds bounds = made->GetShapes()[0]->GetWorldBounds();
    PhysicsKit::Ray ray;
    ray.origin = PhysicsKit::Vec3 {(bounds.min.x + bounds.max.x) * 0.5f, bounds.max.y + 1.0f,
                                   (bounds.min.z + bounds.max.z) * 0.5f};
    ray.direction = PhysicsKit::Vec3 {0.0f, -1.0f, 0.0f};
    PhysicsKit::RaycastHit hit;
    if (Finite(ray.origin) && made->GetShapes()[0]->Raycast(ray, INFINITY, 0xFFFFFFFFu, hit, false))
        FUZZ_CHECK(std::isfinite(hit.distance) && hit.distance >= 0.0f);
    s_Scene->ReleaseActor(*made);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    s_SDK = PhysicsKit::CreateSDK(PhysicsKit::kKitVersion, s_Allocator, s_Output);
    PhysicsKit::SceneDesc desc;
    s_Scene = s_SDK->CreateScene(desc);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    MemoryStream stream(bytes.data(), bytes.size());
    if (data[0] & 1)
    {
        PhysicsKit::ConvexMesh* mesh = s_SDK->CreateConvexMesh(stream);
        if (!mesh)
            return 0;
        FUZZ_CHECK(mesh->GetVertexCount() >= 3);
        for (uint32_t i = 0; i < mesh->GetVertexCount(); ++i)
            FUZZ_CHECK(Finite(mesh->GetVertices()[i]));
        PhysicsKit::ShapeDesc shape;
        shape.type = PhysicsKit::kShapeConvex;
        shape.convexMesh = mesh;
        UseShape(shape);
        s_SDK->ReleaseConvexMesh(*mesh);
        FUZZ_CHECK(s_SDK->GetConvexMeshCount() == 0);
        return 0;
    }
    PhysicsKit::TriangleMesh* mesh = s_SDK->CreateTriangleMesh(stream);
    if (!mesh)
        return 0;
    for (uint32_t i = 0; i < mesh->GetTriangleCount() * 3; ++i)
        FUZZ_CHECK(mesh->GetTriangles()[i] < mesh->GetVertexCount());
    for (uint32_t i = 0; i < mesh->GetVertexCount(); ++i)
        FUZZ_CHECK(Finite(mesh->GetVertices()[i]));
    PhysicsKit::ShapeDesc shape;
    shape.type = PhysicsKit::kShapeMesh;
    shape.triangleMesh = mesh;
    UseShape(shape);
    s_SDK->ReleaseTriangleMesh(*mesh);
    FUZZ_CHECK(s_SDK->GetTriangleMeshCount() == 0);
    return 0;
}
