#pragma once

// The 3D physics module's interface for other subsystems (the physics
// interface of Runtime/Interfaces/PhysicsInterface.h, installed by the
// module start-up and removed by its shutdown), the extraction of collision
// geometry from a Mesh and its cooking into kit meshes, and the memory
// stream the cooking writes into.
//
// Cooking only reads the mesh and writes a stream of the caller's, so it
// may run on the loading thread; everything else runs on the main thread.

#include <cstddef>
#include <cstdint>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Memory/dynamic_array.h"

class Mesh;
class Matrix4x4f;

// The kit's stream over a buffer that grows: a store that reaches the
// capacity grows it by 4096 bytes (for at most 4096 bytes stored) or by
// twice the bytes stored, into a new buffer; reads run from the start and
// read nothing past the bytes written (the destination keeps its value, the
// typed reads answer 0). Values cross in the machine's byte order.
class MemoryStream : public PhysicsKit::Stream
{
public:
    // An empty stream owning a buffer of `capacity` bytes.
    explicit MemoryStream(size_t capacity = 0);
    // A stream that reads (and may store after) a caller's bytes, which it
    // does not own until it outgrows them.
    MemoryStream(void* buffer, size_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t ReadByte() override;
    uint16_t ReadWord() override;
    uint32_t ReadDword() override;
    float ReadFloat() override;
    double ReadDouble() override;
    bool ReadBuffer(void* buffer, size_t size) override;
    PhysicsKit::Stream& StoreByte(uint8_t value) override;
    PhysicsKit::Stream& StoreWord(uint16_t value) override;
    PhysicsKit::Stream& StoreDword(uint32_t value) override;
    PhysicsKit::Stream& StoreFloat(float value) override;
    PhysicsKit::Stream& StoreDouble(double value) override;
    PhysicsKit::Stream& StoreBuffer(const void* buffer, size_t size) override;

    size_t GetCapacity() const { return m_Capacity; }
    size_t GetWrittenSize() const { return m_Size; }
    size_t GetReadPosition() const { return m_ReadPosition; }
    const uint8_t* GetData() const { return m_Buffer; }

private:
    template <class T>
    T ReadValue();

    bool m_OwnsBuffer = true;
    size_t m_ReadPosition = 0;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
    uint8_t* m_Buffer = nullptr;
};

// The mesh's positions, its triangles as 16-bit indices (strips turned into
// lists), and the remap from old to new vertex after vertices of identical
// positions are merged. False without vertices; false with an error for a
// mesh whose vertices are not accessible ("CollisionMeshData couldn't be
// created because the mesh has been marked as non-accessible") or a
// sub-mesh of another topology ("Failed to extract collision data:
// non-triangle mesh."). A sub-mesh's trailing indices that make no whole
// triangle, and triangles that name vertices the mesh does not have, are
// left out.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap);
// Cooks a convex or triangle mesh into the stream; with a scale kind other
// than 0 the vertices are transformed by `transform` first, and a mirroring
// one (bit 4) turns the triangles. One triangle is cooked as two.
bool CookCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleKind, MemoryStream& stream);
// A new stream with the mesh cooked at identity (returned also when the
// cooking failed).
MemoryStream* CookToNewStream(Mesh& mesh, bool convex);
// The kit mesh of a cooked stream (PhysicsKit::ConvexMesh or TriangleMesh),
// or null.
void* CreateMeshFromStream(bool convex, MemoryStream& stream);
void* CookAndCreateMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleKind);

// The module's start-up and shutdown install and remove the interface.
void InstallPhysicsModuleInterface();
void RemovePhysicsModuleInterface();
