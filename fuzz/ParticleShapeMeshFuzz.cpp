// Hands arbitrary meshes to the particle shape module's mesh cache and
// places particles on them. The first byte chooses the path: bit 7 clear,
// a mesh made through the editing calls from the bytes (a vertex count up
// to 65,535, normals and colours or not, any topology and index count, the
// indices set through the internal setter, which checks nothing: odd
// counts, short strips and indices past the vertices come through), bit 7
// set, a mesh read from the rest of the bytes by the streamed reader (bit 0
// the byte order). Whatever the mesh holds, the cache may name only its own
// vertices, and placement by vertex, edge and triangle, with and without a
// random direction, must stay inside the cache (and the heaps whole).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct ShapeMeshStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterMeshClass();
        RegisterParticleSystemClass();
    }
};

// Reads little-endian values from the input, zeros once it runs out.
class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t U8() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    uint16_t U16()
    {
        const uint16_t low = U8();
        return uint16_t(low | uint16_t(U8()) << 8);
    }
    float F32()
    {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits |= uint32_t(U8()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    // The rest of the input, repeated as needed (vertex data of long meshes
    // from short inputs).
    float CyclicF32(size_t i) const
    {
        const size_t left = m_Size - m_At;
        if (left < 4)
            return float(i % 7);
        float value;
        std::memcpy(&value, m_Data + m_At + (4 * i) % (left - left % 4), 4);
        return value;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

void MakeMesh(Input& in, Mesh& mesh)
{
    const uint32_t vertexCount = in.U16();
    const uint8_t flags = in.U8();
    const int topology = in.U8() % 8;
    const uint16_t indexCount = in.U16();
    std::vector<uint16_t> indices(indexCount);
    for (uint16_t& index : indices)
        index = in.U16();
    std::vector<Vector3f> positions(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
        positions[i] = Vector3f(in.CyclicF32(3 * i), in.CyclicF32(3 * i + 1), in.CyclicF32(3 * i + 2));
    mesh.SetVertices(positions.data(), positions.size());
    if (flags & 1)
        mesh.SetNormals(positions.data(), positions.size());
    if (flags & 2)
    {
        std::vector<ColorRGBA32> colors(vertexCount, ColorRGBA32(10, 20, 30, 40));
        mesh.SetColors32(colors.data(), colors.size());
    }
    mesh.SetSubMeshCount((flags & 4) ? 2 : 1);
    mesh.SetIndicesInternal(indices.data(), unsigned(indices.size()), 0, topology, kSetIndices16Bit);
}

void PlaceOn(ShapeModule& shape, const ParticleSystemState& state)
{
    const size_t vertices = shape.GetMeshVertices().size();
    for (const ShapeMeshTriangle& triangle : shape.GetMeshTriangles())
        for (uint16_t index : triangle.index)
            FUZZ_CHECK(index < vertices);
    FUZZ_CHECK(shape.GetMeshTriangles().empty() == (vertices == 0));
    shape.SetType(ShapeModule::kMesh);
    for (int mode = 0; mode < 3; ++mode)
    {
        for (bool randomDirection : {false, true})
        {
            shape.SetPlacementMode(mode);
            shape.SetRandomDirection(randomDirection);
            ParticleSystemParticles ps;
            ps.EnsureAxisOfRotation();
            ps.Resize(16);
            for (size_t i = 0; i < 16; ++i)
            {
                ps.position[i] = Vector3f::zero;
                ps.velocity[i] = Vector3f(0.0f, 0.0f, 1.0f);
                ps.color[i] = PackedColorRGBA(255, 255, 255, 255);
            }
            shape.Start(state, ps, Matrix4x4f::identity, 0);
            Vector3f low = Vector3f::zero, high = Vector3f::zero;
            shape.GetBounds(low, high, state.emitterScale, 0.0f, 1.0f);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    ShapeMeshStartup startup;
    RunClassStartup(startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    Mesh* mesh = CreateMeshFromCode();
    if (mode & 0x80)
    {
        const std::vector<UInt8> bytes(data + 1, data + size);
        if (mode & 1)
            ReadFromBytes<true>(bytes, *mesh);
        else
            ReadFromBytes<false>(bytes, *mesh);
        mesh->ValidateAfterRead();
    }
    else
    {
        Input in(data + 1, size - 1);
        MakeMesh(in, *mesh);
    }
    {
        ShapeModule shape;
        shape.SetMesh(PPtr<Mesh>(mesh));
        ParticleSystemReadOnlyState ro;
        ro.randomSeed = uint32_t(size);
        shape.AwakeFromLoad(nullptr, ro);
        ParticleSystemState state;
        PlaceOn(shape, state);
        shape.ForgetMesh();
    }
    Object::DestroyByInstanceID(mesh->GetInstanceID());
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
