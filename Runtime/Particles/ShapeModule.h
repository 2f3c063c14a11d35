#pragma once

// The shape module ("ShapeModule", version 2): where a new particle starts
// relative to the emitter and which way it flies. Stored after the module
// base: "type" (int), "radius", "angle" (degrees), "length", "boxX", "boxY",
// "boxZ" (float), "placementMode" (int), "m_Mesh" (PPtr<Mesh>),
// "randomDirection" (bool), alignment to 4. Data of version 1 read by the
// tolerant reader gets "randomDirection" set when its type is 4. Enabled by
// default (a cone of 25 degrees).
//
// After the initial module has put each new particle at the emitter's origin
// moving along the emission matrix's z axis, Start adds the shape's offset
// (scaled by the emitter's scale; the speed is not), turns the velocity onto
// the shape's direction keeping its length, sets the axis of rotation and,
// on meshes, tints the colour by the vertex colours.
//
// Mesh placement reads a cache of the mesh (the vertices' positions,
// normals and colours, and the first submesh's triangles sorted by area,
// largest first, with their total), built on the main thread when the
// system is awakened and whenever the mesh reports a change ("OnDidModifyMesh"
// to its users, of which the module is one on its system's behalf). The
// cache never trusts the mesh: a triangle naming a vertex the mesh does not
// have is left out. A deleted mesh is forgotten: type 6 then places nothing
// until the next awakening.
//
// Start and GetBounds run on the system's job, drawing from the module's own
// generator (seeded at awakening and by Simulate's restart); nothing
// rebuilds the cache while the job runs (the system syncs its jobs first).

#include <cstdint>

#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleModule.h"
#include "Runtime/Particles/ParticleSystemParticles.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Serialize/SerializePPtr.h"

class ParticleSystem;

// One mesh vertex as placement reads it: its normal is (0, 0, 0) and its
// colour opaque white when the mesh has none.
struct ShapeMeshVertex
{
    Vector3f position;
    Vector3f normal;
    PackedColorRGBA color;
};

// One triangle of the first submesh with its area.
struct ShapeMeshTriangle
{
    float area;
    uint16_t index[3];
};

class ShapeModule : public ParticleModule
{
public:
    enum Type
    {
        kSphere = 0,
        kSphereShell = 1,
        kHemiSphere = 2,
        kHemiSphereShell = 3,
        kCone = 4,
        kBox = 5,
        kMesh = 6,
        kConeShell = 7,
        kConeVolume = 8,
        kConeVolumeShell = 9,
        kTypeCount = 10
    };
    enum PlacementMode
    {
        kPlaceVertex = 0,
        kPlaceEdge = 1,
        kPlaceTriangle = 2
    };

    ShapeModule() : ParticleModule(true) {}
    ShapeModule(const ShapeModule&) = delete;
    ShapeModule& operator=(const ShapeModule&) = delete;

    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        ParticleModule::Transfer(transfer);
        transfer.Transfer(m_Type, "type");
        transfer.Transfer(m_Radius, "radius");
        transfer.Transfer(m_Angle, "angle");
        transfer.Transfer(m_Length, "length");
        transfer.Transfer(m_BoxX, "boxX");
        transfer.Transfer(m_BoxY, "boxY");
        transfer.Transfer(m_BoxZ, "boxZ");
        transfer.Transfer(m_PlacementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_RandomDirection, "randomDirection");
        transfer.Align();
        if (transfer.IsOldVersion(1) && m_Type == kCone)
            m_RandomDirection = true;
    }

    // type into [0, 9], radius at least 0.01, angle into [0, 90], length and
    // the box sizes at least 0, placement mode into [0, 2].
    void CheckConsistency();
    void SeedFromState(const ParticleSystemReadOnlyState& roState) { ::SeedFromState(m_Random, roState); }

    // Main thread, from the system's awakening: follows the stored mesh
    // (leaving the previous one's users, joining the new one's on behalf of
    // `system`, which may be null for a module of no system), rebuilds the
    // cache and seeds the generator from the settings.
    void AwakeFromLoad(ParticleSystem* system, const ParticleSystemReadOnlyState& roState);
    // Main thread: the cache from the mesh followed (empty without one).
    void BuildMeshCache();
    // The mesh is gone: no mesh placement until the next awakening.
    void ForgetMesh();

    // Places the particles from `first` to the end of the store; m is the
    // emission matrix (its rotation turns the shape's vectors).
    void Start(const ParticleSystemState& state, ParticleSystemParticles& ps, const Matrix4x4f& m, size_t first);
    // Widens [min, max] by what the shape's particles can reach with the
    // emitter scale and the distances the start speeds carry them.
    void GetBounds(Vector3f& min, Vector3f& max, const Vector3f& scale, float speedMin, float speedMax) const;

    // One sample applied to particle i: the offset p (scaled by `scale`,
    // turned by m) added to its position, the direction d (or a random unit
    // vector from `random`) for its velocity, of unchanged length.
    static void ApplyShapeSample(const Matrix4x4f& m, const Vector3f& scale, ParticleSystemParticles& ps, size_t i,
                                 const Vector3f& p, const Vector3f& d, XorshiftRandom& random, bool randomDirection);
    // The same, then the particle's colour tinted by the vertex colour.
    static void ApplyMeshSample(const Matrix4x4f& m, const Vector3f& scale, ParticleSystemParticles& ps, size_t i,
                                const ShapeMeshVertex& sample, XorshiftRandom& random, bool randomDirection);

    int GetType() const { return m_Type; }
    float GetRadius() const { return m_Radius; }
    float GetAngle() const { return m_Angle; }
    float GetLength() const { return m_Length; }
    Vector3f GetBoxSize() const { return Vector3f(m_BoxX, m_BoxY, m_BoxZ); }
    int GetPlacementMode() const { return m_PlacementMode; }
    PPtr<Mesh> GetMesh() const { return m_Mesh; }
    bool GetRandomDirection() const { return m_RandomDirection; }
    const XorshiftRandom& GetRandom() const { return m_Random; }
    // For the writer and tests; the stored form sets these otherwise.
    void SetType(int type) { m_Type = type; }
    void SetRadius(float radius) { m_Radius = radius; }
    void SetAngle(float degrees) { m_Angle = degrees; }
    void SetLength(float length) { m_Length = length; }
    void SetBoxSize(const Vector3f& size);
    void SetPlacementMode(int mode) { m_PlacementMode = mode; }
    void SetMesh(const PPtr<Mesh>& mesh) { m_Mesh = mesh; }
    void SetRandomDirection(bool value) { m_RandomDirection = value; }

    // The cache.
    const Mesh* GetFollowedMesh() const { return m_MeshPointer; }
    const dynamic_array<ShapeMeshVertex>& GetMeshVertices() const { return m_Vertices; }
    const dynamic_array<ShapeMeshTriangle>& GetMeshTriangles() const { return m_Triangles; }
    float GetMeshTotalArea() const { return m_TotalArea; }

private:
    void ClearMeshCache();

    int m_Type = kCone;
    float m_Radius = 1.0f;
    float m_Angle = 25.0f;
    float m_Length = 5.0f;
    float m_BoxX = 1.0f;
    float m_BoxY = 1.0f;
    float m_BoxZ = 1.0f;
    int m_PlacementMode = kPlaceVertex;
    PPtr<Mesh> m_Mesh;
    bool m_RandomDirection = false;
    XorshiftRandom m_Random;

    Mesh* m_MeshPointer = nullptr;
    MeshObjectUser m_MeshUser;
    dynamic_array<ShapeMeshVertex> m_Vertices = dynamic_array<ShapeMeshVertex>(kMemDynamicArray);
    dynamic_array<ShapeMeshTriangle> m_Triangles = dynamic_array<ShapeMeshTriangle>(kMemDynamicArray);
    float m_TotalArea = 0.0f;
    Vector3f m_MeshMin = Vector3f::zero;
    Vector3f m_MeshMax = Vector3f::zero;
};

// A vertex of the cache: RangeInt(0, count).
ShapeMeshVertex SampleMeshVertex(const ShapeMeshVertex* vertices, size_t vertexCount, XorshiftRandom& random);
// The triangle whose running area first reaches Range(0, total area) (the
// first when none does): the triangle table's index.
size_t PickMeshTriangle(const ShapeMeshTriangle* triangles, size_t count, float totalArea, XorshiftRandom& random);
// A point of such a triangle, on one of its edges or anywhere on it: the
// vertices' positions, normals and colours weighted by the point's
// barycentric weights. The triangles name vertices below vertexCount.
ShapeMeshVertex SampleMeshTriangle(const ShapeMeshVertex* vertices, const ShapeMeshTriangle* triangles, size_t count,
                                   float totalArea, XorshiftRandom& random, bool onEdge);
// For each triple of `indices` in order the record {half the length of
// (p1 - p0) x (p2 - p0), i0, i1, i2}; the positions are floats `stride`
// bytes apart. Returns the areas' sum, added in order.
float TriangleAreaTable(size_t triangleCount, ShapeMeshTriangle* out, const uint8_t* positions, size_t stride,
                        const uint16_t* indices);
