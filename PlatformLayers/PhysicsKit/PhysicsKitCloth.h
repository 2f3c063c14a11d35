#pragma once

// Cloth in the kit: a cloth mesh cooked from welded points and 16-bit
// triangles, and cloths made from it in a scene. Each cloth is a Bullet soft
// body of its own (links along the triangles' edges, bending links across
// them, a pressure volume), stepped by its scene after the rigid bodies:
// per-cloth gravity and external acceleration, collision with the scene's
// convex shapes (pushing dynamic bodies back only when two-way), vertices
// pinned to static shapes or anchored to bodies, and tearing by hand. After
// every step the cloth writes its vertices, normals, triangles and the
// parents of torn vertices into the caller's receive buffers.
//
// Tearing splits a vertex of an edge stretched past the tear factor times
// its rest length: the split vertex keeps the triangles on the edge and the
// other keeps the rest; bending links are not remade after a tear. This is
// an approximation of a tearing solver, not a fracture model.
//
// The scene's thread only, except that the cloths of a scene no other
// thread touches may be stepped on a worker (Scene::Simulate of that scene).

#include <cstdint>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"

namespace PhysicsKit
{
enum ClothFlag : uint32_t
{
    kClothPressure = 0x1,
    kClothStatic = 0x2,
    kClothDisableCollision = 0x4,
    kClothSelfCollision = 0x8,
    kClothGravity = 0x20,
    kClothBending = 0x40,
    kClothDamping = 0x100,
    kClothCollisionTwoWay = 0x200,
    kClothTearable = 0x1000
};

enum ClothMeshFlag : uint32_t
{
    kClothMesh16BitIndices = 0x2,
    kClothMeshTearable = 0x100
};

// Attachment flags.
enum ClothAttachmentFlag : uint32_t
{
    kClothAttachmentTwoWay = 0x1,
    kClothAttachmentTearable = 0x2
};

struct ClothMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 6;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = kClothMesh16BitIndices;
    bool IsValid() const;
};

// False (with the reason through the cooking's output) for an invalid
// descriptor, points that are not finite or indices past the vertices.
bool CookClothMesh(const ClothMeshDesc& desc, Stream& stream);

class ClothMesh;

// Where a cloth writes its state after each step: at most the given counts,
// the counts written through the pointers. Indices are 16-bit.
struct ClothReceiveBuffers
{
    void* vertices = nullptr;
    uint32_t maxVertices = 0;
    uint32_t vertexStrideBytes = 12;
    void* normals = nullptr;
    uint32_t normalStrideBytes = 12;
    uint32_t* numVertices = nullptr;
    void* indices = nullptr;
    uint32_t maxIndices = 0;
    uint32_t indexStrideBytes = 2;
    uint32_t* numIndices = nullptr;
    void* parentIndices = nullptr;
    uint32_t maxParentIndices = 0;
    uint32_t parentIndexStrideBytes = 2;
    uint32_t* numParentIndices = nullptr;
};

// The kit's defaults for every field.
struct ClothDesc
{
    Pose globalPose;
    float thickness = 0.01f;
    float selfCollisionThickness = 0.2f;
    float density = 1.0f;
    float bendingStiffness = 1.0f;
    float stretchingStiffness = 1.0f;
    float hardStretchLimitationFactor = 1.0f;
    float dampingCoefficient = 0.5f;
    float friction = 0.5f;
    float pressure = 1.0f;
    float tearFactor = 1.5f;
    float collisionResponseCoefficient = 0.2f;
    float attachmentResponseCoefficient = 0.2f;
    float attachmentTearFactor = 1.5f;
    float toFluidResponseCoefficient = 1.0f;
    float fromFluidResponseCoefficient = 1.0f;
    float minAdhereVelocity = 1.0f;
    uint32_t solverIterations = 5;
    uint32_t hierarchicalSolverIterations = 2;
    Vec3 externalAcceleration;
    Vec3 windAcceleration;
    float wakeUpCounter = 0.39999998f;
    float sleepLinearVelocity = -1.0f;
    float relativeGridSpacing = 0.25f;
    uint16_t collisionGroup = 0;
    ClothMesh* clothMesh = nullptr;
    ClothReceiveBuffers meshData;
    void* userData = nullptr;
    uint32_t flags = kClothGravity;
    // A mesh, finite positive thickness and density, stiffnesses in (0, 1],
    // tear factors above 1 and receive buffers with room for the mesh.
    bool IsValid() const;
};

// Per-vertex limits of a cloth that follows given positions.
struct ClothConstrainCoefficients
{
    float maxDistance = 0.0f;
    float maxDistanceBias = 0.0f;
    float collisionSphereRadius = 0.0f;
    float collisionSphereDistance = 0.0f;
};

class Cloth
{
public:
    void* userData = nullptr;

    void SetFlags(uint32_t flags);
    uint32_t GetFlags() const;
    void SetBendingStiffness(float stiffness);
    float GetBendingStiffness() const;
    void SetStretchingStiffness(float stiffness);
    float GetStretchingStiffness() const;
    void SetDampingCoefficient(float damping);
    float GetDampingCoefficient() const;
    void SetThickness(float thickness);
    float GetThickness() const;
    void SetSelfCollisionThickness(float thickness);
    void SetFriction(float friction);
    float GetFriction() const;
    void SetPressure(float pressure);
    float GetPressure() const;
    void SetTearFactor(float factor);
    float GetTearFactor() const;
    void SetAttachmentTearFactor(float factor);
    void SetCollisionResponseCoefficient(float coefficient);
    void SetAttachmentResponseCoefficient(float coefficient);
    float GetDensity() const;
    void SetExternalAcceleration(const Vec3& acceleration);
    Vec3 GetExternalAcceleration() const;

    void PutToSleep();
    void WakeUp(float wakeCounter);
    bool IsSleeping() const;

    // Vertices within the cloth's thickness of the shape are pinned to it.
    void AttachToShape(const Shape& shape, uint32_t flags);
    void DetachFromShape(const Shape& shape);
    // A force on the vertices within `radius` of the point (the engine's
    // force modes: 0 force, 1 impulse, 2 velocity change, 5 acceleration).
    void AddDirectedForceAtPos(const Vec3& position, const Vec3& force, float radius, int mode);

    // The following cloth: particles moved to the positions at once; the
    // positions each particle is held near; its limits (stride in bytes).
    void SetPositions(const void* positions, uint32_t strideBytes);
    void SetConstrainPositions(const void* positions, uint32_t strideBytes);
    void SetConstrainNormals(const void* normals, uint32_t strideBytes);
    void SetConstrainCoefficients(const ClothConstrainCoefficients* coefficients, uint32_t strideBytes);

    uint32_t GetNumberOfParticles() const;
    ClothMesh* GetClothMesh() const;
    Scene& GetScene() const;

    Cloth() = default;
    ~Cloth();
    struct Impl;
    Impl* m_Impl = nullptr;
};

// Null (with the reason) for an invalid descriptor. The cloth writes its
// receive buffers at once.
Cloth* CreateCloth(Scene& scene, const ClothDesc& desc);
void ReleaseCloth(Scene& scene, Cloth& cloth);
int GetClothCount(const Scene& scene);
Cloth* const* GetCloths(const Scene& scene);
// From a stream CookClothMesh wrote (null, with the reason, otherwise).
ClothMesh* CreateClothMesh(SDK& sdk, Stream& stream);
// Refused (kErrorInvalidOperation) while a cloth uses it.
void ReleaseClothMesh(SDK& sdk, ClothMesh& mesh);
int GetClothMeshCount(const SDK& sdk);
} // namespace PhysicsKit
