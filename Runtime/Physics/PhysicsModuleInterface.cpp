/*
 * Turns engine meshes into kit collision meshes and offers physics to the rest of the engine
 * through one PhysicsInterface object. A mesh's vertices and triangles are extracted and welded,
 * optionally transformed, then cooked into a MemoryStream, from which the kit creates a convex or
 * triangle mesh. Cooked data and meshes cross the interface as void pointers, so the caller must
 * remember the kind and release each with the matching call. Install must run before the interface
 * is used, and Remove takes it down again.
 */
#include "Runtime/Physics/PhysicsModuleInterface.h"
#include "Runtime/Physics/PhysicsRaycast.h"

#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/PhysicsInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsReports.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"

// MemoryStream ------------------------------------------------------------------

MemoryStream::MemoryStream(size_t capacity) : m_Capacity(capacity)
{
    // A capacity of 0 allocates nothing: the buffer stays null until the first store grows it.
    m_Buffer = capacity ? static_cast<uint8_t*>(KAVIO_MALLOC(kMemPhysics, capacity)) : nullptr;
}

// Wraps the caller's bytes for reading, all of them readable at once. Size equals capacity here,
// so a store first moves the contents to a buffer of the stream's own; the caller's memory is
// neither written nor freed.
MemoryStream::MemoryStream(void* buffer, size_t size)
    : m_OwnsBuffer(false), m_Size(size), m_Capacity(size), m_Buffer(static_cast<uint8_t*>(buffer))
{
}

MemoryStream::~MemoryStream()
{
    if (m_OwnsBuffer && m_Buffer)
        KAVIO_FREE(kMemPhysics, m_Buffer);
}

// Reads stop at the bytes written: the capacity past them holds nothing
// that was stored.
bool MemoryStream::ReadBuffer(void* buffer, size_t size)
{
    // The read position never passes m_Size, so the unsigned subtraction cannot wrap. A read that
    // asks for too much copies nothing and leaves the position where it was.
    if (size > m_Size - m_ReadPosition)
        return false;
    // An empty stream may have a null buffer, which memcpy must not be given even for zero bytes.
    if (size)
        std::memcpy(buffer, m_Buffer + m_ReadPosition, size);
    m_ReadPosition += size;
    return true;
}

// Answers 0 when fewer bytes are left than the type needs, so a caller cannot tell a stored 0 from
// the end of the data.
template <class T>
T MemoryStream::ReadValue()
{
    T value = 0;
    ReadBuffer(&value, sizeof(value));
    return value;
}

uint8_t MemoryStream::ReadByte()
{
    return ReadValue<uint8_t>();
}
uint16_t MemoryStream::ReadWord()
{
    return ReadValue<uint16_t>();
}
uint32_t MemoryStream::ReadDword()
{
    return ReadValue<uint32_t>();
}
float MemoryStream::ReadFloat()
{
    return ReadValue<float>();
}
double MemoryStream::ReadDouble()
{
    return ReadValue<double>();
}

// Appends the bytes, growing the buffer first when they would fill it exactly or overflow it.
// Growth always makes enough room: up to 4096 bytes add 4096, more add twice their size. With
// capacity 4096 and 4000 bytes held, storing 5000 gives 4096 + 10000 = 14096.
PhysicsKit::Stream& MemoryStream::StoreBuffer(const void* buffer, size_t size)
{
    if (m_Size + size >= m_Capacity)
    {
        const size_t capacity = m_Capacity + (size <= 4096 ? 4096 : 2 * size);
        uint8_t* grown = static_cast<uint8_t*>(KAVIO_MALLOC(kMemPhysics, capacity));
        if (m_Size)
            std::memcpy(grown, m_Buffer, m_Size);
        // Freed only after its contents are copied, and only if the stream owns it; a wrapped
        // buffer stays with its caller.
        if (m_OwnsBuffer && m_Buffer)
            KAVIO_FREE(kMemPhysics, m_Buffer);
        m_Buffer = grown;
        m_Capacity = capacity;
        m_OwnsBuffer = true;
    }
    if (size)
        std::memcpy(m_Buffer + m_Size, buffer, size);
    m_Size += size;
    return *this;
}

PhysicsKit::Stream& MemoryStream::StoreByte(uint8_t value)
{
    return StoreBuffer(&value, sizeof(value));
}
PhysicsKit::Stream& MemoryStream::StoreWord(uint16_t value)
{
    return StoreBuffer(&value, sizeof(value));
}
PhysicsKit::Stream& MemoryStream::StoreDword(uint32_t value)
{
    return StoreBuffer(&value, sizeof(value));
}
PhysicsKit::Stream& MemoryStream::StoreFloat(float value)
{
    return StoreBuffer(&value, sizeof(value));
}
PhysicsKit::Stream& MemoryStream::StoreDouble(double value)
{
    return StoreBuffer(&value, sizeof(value));
}

// Extraction and cooking -------------------------------------------------------------

namespace
{
// A mesh's vertices are the engine's to read while it keeps them: readable,
// or kept for the physics module.
bool VerticesAccessible(const Mesh& mesh)
{
    return mesh.GetVertexBegin().pointer && (mesh.GetIsReadable() || mesh.GetKeepVertices());
}

// Copies whole triangles whose three indices all name a vertex, and drops a triangle entirely if
// one does not. One or two indices left at the end are ignored: a count of 7 gives two triangles.
// A count of 0 never touches the pointer, which may then be null.
void AppendTriangles(const uint16_t* triangles, size_t count, uint32_t vertexCount, dynamic_array<uint16_t>& out)
{
    for (size_t t = 0; t + 3 <= count; t += 3)
        if (triangles[t] < vertexCount && triangles[t + 1] < vertexCount && triangles[t + 2] < vertexCount)
        {
            out.push_back(triangles[t]);
            out.push_back(triangles[t + 1]);
            out.push_back(triangles[t + 2]);
        }
}
} // namespace

// Gathers the triangles of all sub-meshes into one list over a copy of the mesh's vertices, then
// welds them. A mesh without vertices fails silently, the other failures log an error. After a
// failure on a sub-mesh's topology the outputs are partly filled and must not be used. Success
// does not promise a triangle: sub-meshes with fewer than three usable indices add none.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap)
{
    vertices.clear();
    indices.clear();
    remap.clear();
    const uint32_t vertexCount = mesh.GetVertexCount();
    if (vertexCount == 0)
        return false;
    if (!VerticesAccessible(mesh))
    {
        ErrorStringObject("CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                          mesh.GetInstanceID());
        return false;
    }
    vertices.resize_uninitialized(vertexCount);
    mesh.CopyVertices(vertices.data());
    const size_t bufferIndices = mesh.GetIndexBufferSize();
    dynamic_array<uint16_t> strip;
    for (int subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
    {
        const SubMesh& part = mesh.GetSubMesh(subMesh);
        const uint16_t* first = mesh.GetSubMeshIndexPointer(subMesh);
        // A sub-mesh's indices past the buffer are not read.
        const size_t start = part.firstByte / 2;
        // The start is checked first because the subtraction would wrap for a start past the end.
        // With 100 indices in the buffer, a first byte of 180 and 30 indices wanted, start is 90
        // and count min(30, 10) = 10, which is three triangles.
        const size_t count = first && start <= bufferIndices ? std::min<size_t>(part.indexCount, bufferIndices - start) : 0;
        if (part.topology == kTopologyTriangles)
            AppendTriangles(first, count, vertexCount, indices);
        else if (part.topology == kTopologyTriangleStrip)
        {
            // The array is reused between sub-meshes; without this a strip too short to convert
            // would append the previous strip's triangles again.
            strip.clear();
            if (count >= 3)
            {
                // Room for three indices per triangle must exist before the conversion, which
                // writes through the bare pointer.
                strip.resize_uninitialized(3 * size_t(CountTrianglesInStrip(first, count)));
                ConvertStripToTriangleList(first, count, strip.data());
            }
            AppendTriangles(strip.data(), strip.size(), vertexCount, indices);
        }
        else
        {
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            return false;
        }
    }
    // Runs after the loop, when the list is complete and each index is known to be below
    // vertexCount.
    WeldVertices(vertices, indices, remap);
    return true;
}

// Appends the cooked form of the mesh to the stream; false when extraction or the kit's cooking
// fails. A scaleKind of 0 ignores the transform and any other value applies it to the vertices.
// Bit 4 also flips the normals of a triangle mesh: 1 only transforms, 5 transforms and flips.
bool CookCollisionMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleKind, MemoryStream& stream)
{
    dynamic_array<Vector3f> vertices;
    dynamic_array<uint16_t> indices;
    dynamic_array<uint16_t> remap;
    if (!ExtractCollisionMeshData(mesh, vertices, indices, remap))
        return false;
    if (scaleKind != 0)
        for (Vector3f& vertex : vertices)
            vertex = transform.MultiplyPoint3(vertex);
    // The kit gets two identical triangles for a lone one.
    if (indices.size() == 3)
    {
        // Copied out first, since the insert may reallocate the array it would be reading from.
        // Three indices become six, so numTriangles below is 2.
        const uint16_t triangle[3] = {indices[0], indices[1], indices[2]};
        indices.insert(indices.end(), triangle, triangle + 3);
    }
    if (convex)
    {
        // The kit computes the hull from the points alone: neither the indices nor the flip bit of
        // scaleKind reach it.
        PhysicsKit::ConvexMeshDesc desc;
        desc.numVertices = uint32_t(vertices.size());
        desc.pointStrideBytes = sizeof(Vector3f);
        desc.points = vertices.data();
        desc.flags = PhysicsKit::kConvexComputeConvex;
        return PhysicsKit::CookConvexMesh(desc, stream);
    }
    PhysicsKit::TriangleMeshDesc desc;
    desc.numVertices = uint32_t(vertices.size());
    desc.numTriangles = uint32_t(indices.size() / 3);
    desc.pointStrideBytes = sizeof(Vector3f);
    // Three 16-bit indices, 6 bytes per triangle; this stride and kMesh16BitIndices below must
    // both change if the index type does.
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    desc.points = vertices.data();
    desc.triangles = indices.data();
    desc.flags = PhysicsKit::kMesh16BitIndices | ((scaleKind & 4) ? PhysicsKit::kMeshFlipNormals : 0u);
    desc.heightFieldVerticalAxis = 255;
    desc.convexEdgeThreshold = 0.001f;
    return PhysicsKit::CookTriangleMesh(desc, stream);
}

// Cooks the mesh untransformed. The caller owns the stream and gives it back through
// ReleaseCookedData.
MemoryStream* CookToNewStream(Mesh& mesh, bool convex)
{
    MemoryStream* stream = KAVIO_NEW(MemoryStream, kMemPhysics, 0);
    CookCollisionMesh(mesh, convex, Matrix4x4f::identity, 0, *stream);
    return stream;
}

// The result is a ConvexMesh or a TriangleMesh behind a void pointer, so it must be released with
// the call for the same kind. Null without a kit.
void* CreateMeshFromStream(bool convex, MemoryStream& stream)
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return nullptr;
    if (convex)
        return sdk->CreateConvexMesh(stream);
    return sdk->CreateTriangleMesh(stream);
}

// Cooks and creates in one go; the cooked bytes last only for this call. Null when cooking fails
// or there is no kit.
void* CookAndCreateMesh(Mesh& mesh, bool convex, const Matrix4x4f& transform, int scaleKind)
{
    MemoryStream stream(0);
    if (!CookCollisionMesh(mesh, convex, transform, scaleKind, stream))
        return nullptr;
    return CreateMeshFromStream(convex, stream);
}

// The interface ---------------------------------------------------------------------

namespace
{
// Null for a component of another class, which the callers below take as nothing to do.
Rigidbody* AsRigidbody(Kavio::Component& component)
{
    return component.IsDerivedFrom(ClassID::Rigidbody) ? static_cast<Rigidbody*>(&component) : nullptr;
}

// The engine's way into physics for code that knows only components and void pointers. Kind 1
// means convex and any other kind a triangle mesh. Component classes are checked before a cast,
// but void pointers cannot be, so they must come from the matching call.
class PhysicsModuleInterface : public PhysicsInterface
{
public:
    void SetCapsuleHeight(Kavio::Component& capsuleCollider, float height) override
    {
        if (capsuleCollider.IsDerivedFrom(ClassID::CapsuleCollider))
            static_cast<CapsuleCollider&>(capsuleCollider).SetHeight(height);
    }
    void* CookCollisionMesh(Mesh& mesh, int kind) override { return CookToNewStream(mesh, kind == 1); }
    void* CreateCollisionMeshFromCooked(int kind, void* cooked) override
    {
        return cooked ? CreateMeshFromStream(kind == 1, *static_cast<MemoryStream*>(cooked)) : nullptr;
    }
    // The flags are the cooking's scaleKind: with 0 the transform is ignored.
    void* CreateCollisionMesh(Mesh& mesh, int kind, const Matrix4x4f& transform, int flags) override
    {
        return CookAndCreateMesh(mesh, kind == 1, transform, flags);
    }
    void ReleaseCookedData(void* cooked) override
    {
        if (cooked)
            KAVIO_DELETE(static_cast<MemoryStream*>(cooked), kMemPhysics);
    }
    void ReleaseTriangleMesh(void* mesh) override
    {
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK(); sdk && mesh)
            sdk->ReleaseTriangleMesh(*static_cast<PhysicsKit::TriangleMesh*>(mesh));
    }
    void ReleaseConvexMesh(void* mesh) override
    {
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK(); sdk && mesh)
            sdk->ReleaseConvexMesh(*static_cast<PhysicsKit::ConvexMesh*>(mesh));
    }
    void SetRigidbodyState(Kavio::Component& rigidbody, const RigidbodyState& state) override
    {
        if (Rigidbody* body = AsRigidbody(rigidbody))
        {
            body->SetPosition(state.position);
            body->SetRotation(state.rotation);
            body->SetVelocity(state.velocity);
            body->SetAngularVelocity(state.angularVelocity);
        }
    }
    // For a component that is no Rigidbody the state is left as the caller filled it, unlike
    // GetRigidbodyVelocity, which answers zero.
    void GetRigidbodyState(Kavio::Component& rigidbody, RigidbodyState& state) override
    {
        if (Rigidbody* body = AsRigidbody(rigidbody))
        {
            state.position = body->GetPosition();
            state.rotation = body->GetRotation();
            state.velocity = body->GetVelocity();
            state.angularVelocity = body->GetAngularVelocity();
        }
    }
    Vector3f GetRigidbodyVelocity(Kavio::Component& rigidbody) override
    {
        Rigidbody* body = AsRigidbody(rigidbody);
        return body ? body->GetVelocity() : Vector3f::zero;
    }
    MonoObject* ConvertCollision(void* contactRecord) override
    {
        // The leading :: is needed: this member hides the free function of the same name.
        return contactRecord ? ::ConvertCollision(*static_cast<ContactPairRecord*>(contactRecord)) : nullptr;
    }
    int GetColliderMaterial(Kavio::Component& collider) override
    {
        return collider.IsDerivedFrom(ClassID::Collider) ? static_cast<Collider&>(collider).GetMaterial().GetInstanceID()
                                                         : 0;
    }
    int GetMeshColliderMesh(Kavio::Component& meshCollider) override
    {
        return meshCollider.IsDerivedFrom(ClassID::MeshCollider)
                   ? static_cast<MeshCollider&>(meshCollider).GetSharedMesh().GetInstanceID()
                   : 0;
    }
    // Cooks into a stream the caller already has and keeps; a null stream answers false before any
    // work is done.
    bool CookIntoStream(Mesh& mesh, int kind, const Matrix4x4f& transform, int scaleKind, void* stream) override
    {
        return stream && ::CookCollisionMesh(mesh, kind == 1, transform, scaleKind, *static_cast<MemoryStream*>(stream));
    }
    PhysicsKit::HeightField* CreateHeightField(const PhysicsKit::HeightFieldDesc& desc) override
    {
        PhysicsKit::SDK* sdk = GetPhysicsSDK();
        return sdk ? sdk->CreateHeightField(desc) : nullptr;
    }
    void ReleaseHeightField(PhysicsKit::HeightField* field) override
    {
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK(); sdk && field)
            sdk->ReleaseHeightField(*field);
    }
    // Always writes the result, zero when there is no manager.
    void GetGravity(Vector3f& gravity) override
    {
        PhysicsManager* manager = GetPhysicsManagerPtr();
        gravity = manager ? manager->GetGravity() : Vector3f::zero;
    }
    void SetSkinnedClothVertices(Kavio::Component& skinnedCloth, const void* positions, const void* normals,
                                 const void* tangents, int stride) override
    {
        // Compares the exact class, so a class derived from SkinnedCloth would be passed over.
        if (skinnedCloth.GetClassID() == int(ClassID::SkinnedCloth))
            static_cast<SkinnedCloth&>(skinnedCloth)
                .SetUpSkinnedVertices(const_cast<void*>(positions), const_cast<void*>(normals),
                                      const_cast<void*>(tangents), stride);
    }
};

// The single instance, made on the first install and null again after removal.
PhysicsModuleInterface* s_Interface = nullptr;
} // namespace

// Installing again reuses the existing object and only sets it anew.
void InstallPhysicsModuleInterface()
{
    if (!s_Interface)
        s_Interface = KAVIO_NEW(PhysicsModuleInterface, kMemPhysics);
    SetPhysicsInterface(s_Interface);
    InstallPhysicsRaycast();
}

void RemovePhysicsModuleInterface()
{
    // Undoes the install in reverse. The interface pointer is cleared before the object is
    // deleted, so it never points at freed memory, and only if it is still this one: an interface
    // set by someone else since then stays.
    RemovePhysicsRaycast();
    if (GetPhysicsInterface() == s_Interface)
        SetPhysicsInterface(nullptr);
    if (s_Interface)
        KAVIO_DELETE(s_Interface, kMemPhysics);
    s_Interface = nullptr;
}
