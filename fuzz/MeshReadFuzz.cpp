// Reads arbitrary bytes as a mesh and uses what was read. The first byte
// chooses the path: bit 0 the byte order; bit 1 the old layout's flag; bits
// 2-3 the reader: the streamed reader, the tolerant reader against the
// current type tree stored under an older version (bits 4-5: 8, 7, 5 or 1),
// the decompressor on a packed record read from the bytes, or the
// compressed rotation curve. Whatever comes in, the mesh that results must
// hold together: every index of its triangles names a vertex, and editing,
// bounds, normals, buffer records and a compressed round trip stay inside
// its arrays (and the engine's heaps stay whole).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshCompression.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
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

Mesh* NewMesh()
{
    return static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
}

void UseMesh(Mesh& mesh)
{
    std::vector<uint32_t> triangles;
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
        if (mesh.GetSubMesh(s).topology <= kTopologyQuads)
            mesh.AppendTriangles(triangles, unsigned(s));
    for (uint32_t index : triangles)
        FUZZ_CHECK(index < mesh.GetVertexCount());
    std::vector<uint32_t> indices;
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
        mesh.GetIndices(indices, unsigned(s));
    mesh.GetMaxBoneIndex();
    mesh.GetSkinInfluence(2);
    mesh.GetCachedBonesBounds();
    mesh.RecalculateBounds();
    mesh.RecalculateNormals();
    VertexBufferData vertices;
    mesh.GetVertexBufferData(vertices, 0x3F);
    IndexBufferData indexData;
    mesh.GetIndexBufferData(indexData);
    FUZZ_CHECK(vertices.bufferSize <= int(mesh.GetVertexData().GetAllocatedDataSize()) || !vertices.buffer);
    // A compressed round trip of what was read.
    CompressedMesh compressed;
    CompressMesh(compressed, mesh, 2);
    Mesh* copy = NewMesh();
    DecompressMesh(compressed, *copy);
    copy->ValidateAfterRead();
    Object::DestroyByInstanceID(copy->GetInstanceID());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    MeshStartup startup;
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
    const UInt32 flags = (mode & 2) ? UInt32(kTransferFileVersion350f5) : 0u;
    Mesh* mesh = NewMesh();
    switch ((mode >> 2) & 3)
    {
        case 0:
            if (swap)
                ReadFromBytes<true>(bytes, *mesh, flags);
            else
                ReadFromBytes<false>(bytes, *mesh, flags);
            UseMesh(*mesh);
            break;
        case 1:
        {
            static const int kVersions[4] = {8, 7, 5, 1};
            TypeTree tree;
            BuildTypeTree(*mesh, tree, flags);
            tree.m_Version = kVersions[(mode >> 4) & 3];
            SafeReadFromBytes(bytes, tree, *mesh, flags | (swap ? UInt32(kTransferSwapEndian) : 0u));
            UseMesh(*mesh);
            break;
        }
        case 2:
        {
            CompressedMesh compressed;
            if (swap)
                ReadFromBytes<true>(bytes, compressed);
            else
                ReadFromBytes<false>(bytes, compressed);
            DecompressMesh(compressed, *mesh);
            mesh->ValidateAfterRead();
            UseMesh(*mesh);
            break;
        }
        default:
        {
            CompressedAnimationCurve curve;
            if (swap)
                ReadFromBytes<true>(bytes, curve);
            else
                ReadFromBytes<false>(bytes, curve);
            QuaternionCurve target;
            curve.DecompressQuatCurve(target);
            FUZZ_CHECK(target.curve.GetKeyCount() == int(curve.m_Times.m_NumItems) || target.curve.GetKeyCount() == 0);
            break;
        }
    }
    Object::DestroyByInstanceID(mesh->GetInstanceID());
    // The engine's heaps are one block each to the address sanitizer: a write
    // past an array inside them shows only as a heap that no longer holds
    // together, checked here right after the input that did it.
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
