#pragma once

// The physics kit: the rigid-body operations 3D physics calls, with the
// numbers, flags and results it relies on, over Bullet (single precision).
//
// Objects and their owners:
// - one SDK at a time (CreateSDK / ReleaseSDK), made with the caller's
//   allocator and output stream; every allocation of the kit and of Bullet
//   goes through that allocator while the SDK lives (the allocator must
//   outlive the blocks it made), every error and warning through the stream
//   (a refused call reports kErrorInvalidParameter or kErrorInvalidOperation
//   and changes nothing);
// - scenes, made and released by the SDK: a Bullet world each, stepped by
//   Simulate (the elapsed time in one step, 0 included) and FetchResults
//   (the report sinks are called there);
// - actors, made and released by their scene: a body (dynamic or kinematic)
//   or a static actor, each one Bullet rigid body over a compound shape whose
//   children are the actor's shapes; the actor's frame is apart from its mass
//   frame (the body's Bullet frame), which carries the mass-space inertia;
// - shapes, made and released by their actor (primitives: box, sphere,
//   capsule, plane, convex mesh, triangle mesh, height field);
// - materials, made and released by their scene and found by index (index 0,
//   the default material, always exists);
// - triangle meshes and convex meshes (made by the SDK from a stream the
//   kit's cooking wrote), height fields (from a descriptor of samples) and
//   continuous-collision skeletons, made and released by the SDK and shared
//   by the shapes that use them (a used one is not released).
//
// What Bullet lacks is done here: the zero-time simulate (collision
// detection and reports without integration), mass from shapes, the force
// modes, kinematic targets, wake counters, the angular-velocity clamp, the
// 32 x 32 group table and ignored shape pairs, per-contact materials and
// contact reports from the difference of touching pairs between steps,
// trigger shapes and their reports, cooking into the kit's stream format
// (PhysicsKitCooking.md beside this file), single-shape ray tests with face
// indices and barycentric coordinates, and continuous collision from
// skeletons.
// The defaults the kit chooses are in PhysicsKitDefaults.md beside this file.
//
// Main thread of the caller: a scene and everything in it is used by one
// thread at a time; cooking (InitCooking, then CookTriangleMesh and
// CookConvexMesh) may run on any thread. Nothing here includes an engine
// header.

#include <cstddef>
#include <cstdint>

namespace PhysicsKit
{
struct Vec3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Quat
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
// A rigid transform: rotation, then translation.
struct Pose
{
    Vec3 position;
    Quat rotation;
};
struct Bounds
{
    Vec3 min, max;
};

// The version CreateSDK accepts.
const uint32_t kKitVersion = 0x02080300;

enum ErrorCode
{
    kErrorNoError = 0,
    kErrorInvalidParameter = 1,
    kErrorInvalidOperation = 2,
    kErrorOutOfMemory = 3,
    kErrorInternal = 4,
    kErrorAssertion = 5,
    kErrorDebugInfo = 205,
    kErrorDebugWarning = 206
};

// The SDK's two callbacks, alive while the SDK lives.
class Allocator
{
public:
    virtual ~Allocator() = default;
    // alignment is a power of two; null only when out of memory.
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Free(void* memory) = 0;
};

class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual void ReportError(ErrorCode code, const char* message, const char* file, int line) = 0;
    // The answer is ignored (0: go on).
    virtual int ReportAssertViolation(const char* message, const char* file, int line) = 0;
    virtual void Print(const char* message) = 0;
};

// SDK parameters, by their numbers.
enum Parameter
{
    kParamSkinWidth = 1,
    kParamDefaultSleepLinearVelocitySquared = 2,
    kParamDefaultSleepAngularVelocitySquared = 3,
    kParamBounceThreshold = 4,
    kParamMaxAngularVelocity = 7,
    kParamContinuousCD = 8,
    kParamCCDEpsilon = 73,
    kParamImprovedSpringSolver = 98,
    kParamCount = 100
};

// Body flags.
enum BodyFlag : uint32_t
{
    kBodyDisableGravity = 0x1,
    kBodyFrozenPositionX = 0x2,
    kBodyFrozenPositionY = 0x4,
    kBodyFrozenPositionZ = 0x8,
    kBodyFrozenRotationX = 0x10,
    kBodyFrozenRotationY = 0x20,
    kBodyFrozenRotationZ = 0x40,
    kBodyFrozen = 0x7E,
    kBodyKinematic = 0x80,
    kBodyVisualization = 0x100,
    kBodyEnergySleepTest = 0x800
};

// Actor flags.
enum ActorFlag : uint32_t
{
    kActorDisableCollision = 0x1,
    kActorDisableResponse = 0x2,
    kActorForceConeFriction = 0x20
};

// Shape flags.
enum ShapeFlag : uint32_t
{
    kShapeTriggerOnEnter = 0x1,
    kShapeTriggerOnLeave = 0x2,
    kShapeTriggerOnStay = 0x4,
    kShapeTrigger = 0x7,
    kShapeVisualization = 0x8,
    kShapeDisableCollision = 0x10,
    kShapeDisableRaycasting = 0x40,
    kShapeDynamicDynamicCCD = 0x2000
};

// Contact-report events of an actor pair (and the actor-group pair flags
// that ask for them).
enum ContactEvent : uint32_t
{
    kNotifyOnStartTouch = 0x2,
    kNotifyOnEndTouch = 0x4,
    kNotifyOnTouch = 0x8
};

// Shape-pair flags.
enum ShapePairFlag : uint32_t
{
    kShapePairIgnore = 0x1
};

// Force modes, the scripting layer's numbers.
enum ForceMode
{
    kForce = 0,              // N: v += F / m dt over the next step
    kImpulse = 1,            // N s: v += F / m at once
    kVelocityChange = 2,     // m/s: v += F at once
    kSmoothImpulse = 3,      // N s, spread over the next step
    kSmoothVelocityChange = 4, // m/s, spread over the next step
    kAcceleration = 5        // m/s^2: v += F dt over the next step
};

// Material flags and combine modes (the higher mode of the two wins).
enum MaterialFlag : uint32_t
{
    kMaterialAnisotropic = 0x1
};
enum CombineMode
{
    kCombineAverage = 0,
    kCombineMin = 1,
    kCombineMultiply = 2,
    kCombineMax = 3
};

enum ShapeType
{
    kShapePlane = 0,
    kShapeSphere = 1,
    kShapeBox = 2,
    kShapeCapsule = 3,
    // A vehicle wheel: a suspension ray down its local y, no volume of its
    // own (it neither collides nor is met by queries).
    kShapeWheel = 4,
    kShapeConvex = 5,
    kShapeMesh = 6,
    kShapeHeightField = 7
};

// Capsule flags: a swept shape (kept; it collides as the capsule).
enum CapsuleFlag : uint32_t
{
    kCapsuleSweptShape = 0x1
};

// Mesh-shape flags of convex, triangle-mesh and height-field shapes (kept).
enum MeshShapeFlag : uint32_t
{
    kMeshSmoothSphereCollisions = 0x1
};

class SDK;
class Scene;
class Actor;
class Shape;
class Material;
class TriangleMesh;
class ConvexMesh;
class HeightField;
class CCDSkeleton;
class Joint;

// The kit's byte stream: cooking stores into one, mesh creation reads from
// one. Values cross in the machine's byte order. A read of bytes the stream
// does not hold reads nothing: ReadBuffer answers false and the typed reads
// 0 (the kit's readers use ReadBuffer).
class Stream
{
public:
    virtual ~Stream() = default;
    virtual uint8_t ReadByte() = 0;
    virtual uint16_t ReadWord() = 0;
    virtual uint32_t ReadDword() = 0;
    virtual float ReadFloat() = 0;
    virtual double ReadDouble() = 0;
    virtual bool ReadBuffer(void* buffer, size_t size) = 0;
    virtual Stream& StoreByte(uint8_t value) = 0;
    virtual Stream& StoreWord(uint16_t value) = 0;
    virtual Stream& StoreDword(uint32_t value) = 0;
    virtual Stream& StoreFloat(float value) = 0;
    virtual Stream& StoreDouble(double value) = 0;
    virtual Stream& StoreBuffer(const void* buffer, size_t size) = 0;
};

// Triangle-mesh descriptor flags.
enum MeshFlag : uint32_t
{
    kMeshFlipNormals = 0x1,  // every triangle's winding is turned
    kMesh16BitIndices = 0x2  // indices are 16-bit (else 32-bit)
};

// A triangle mesh to cook: points of 3 floats at a byte stride, triangles of
// 3 indices at a byte stride.
struct TriangleMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
    // Kept and stored (no material indices and no height-field axis here).
    const void* materialIndices = nullptr;
    uint8_t heightFieldVerticalAxis = 255;
    float convexEdgeThreshold = 0.001f;
    // Vertices and triangles given, strides that hold their values.
    bool IsValid() const;
};

// Convex-mesh descriptor flags.
enum ConvexFlag : uint32_t
{
    kConvexComputeConvex = 0x4 // the hull is computed from the points
};

struct ConvexMeshDesc
{
    uint32_t numVertices = 0;
    uint32_t pointStrideBytes = 12;
    const void* points = nullptr;
    uint32_t flags = kConvexComputeConvex;
    bool IsValid() const;
};

// Every shape made from a cooked mesh shares it; the kit's cooking must be
// started first (false without it, or for points that are not finite,
// indices past the vertices, no triangles or no points, with the reason
// reported through the cooking's output stream).
bool InitCooking(OutputStream* output);
void CloseCooking();
bool CookTriangleMesh(const TriangleMeshDesc& desc, Stream& stream);
bool CookConvexMesh(const ConvexMeshDesc& desc, Stream& stream);

// A height field's samples: 4 bytes each, row by row (a row runs along the
// shape's local z, rows follow along x): bits 0-15 the height (signed 16
// bits), 16-22 the first triangle's material index, 23 the tessellation
// flag, 24-30 the second triangle's material index. A cell's diagonal runs
// from sample (row, column) to (row + 1, column + 1); its first triangle is
// (r, c), (r, c + 1), (r + 1, c + 1).
enum HeightFieldFormat
{
    kHeightFieldS16TM = 1
};

struct HeightFieldDesc
{
    uint32_t rows = 0;    // at least 2
    uint32_t columns = 0; // at least 2
    int format = kHeightFieldS16TM;
    uint32_t sampleStride = 4; // bytes from one sample to the next, at least 4
    const void* samples = nullptr;
    float thickness = 0.0f;
    float convexEdgeThreshold = 4.0f;
    uint32_t flags = 0;
    bool IsValid() const;
};

// Points and 32-bit triangles of a continuous-collision skeleton.
struct SimpleTriangleMesh
{
    uint32_t numVertices = 0;
    uint32_t numTriangles = 0;
    uint32_t pointStrideBytes = 12;
    uint32_t triangleStrideBytes = 12;
    const void* points = nullptr;
    const void* triangles = nullptr;
    uint32_t flags = 0;
    bool IsValid() const;
};

class TriangleMesh
{
public:
    uint32_t GetVertexCount() const;
    uint32_t GetTriangleCount() const;
    const Vec3* GetVertices() const;
    // Three indices a triangle, as cooked (turned when cooked so).
    const uint32_t* GetTriangles() const;
    // The shapes using it.
    int GetReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

class ConvexMesh
{
public:
    // The hull's vertices.
    uint32_t GetVertexCount() const;
    const Vec3* GetVertices() const;
    int GetReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

class HeightField
{
public:
    uint32_t GetRows() const;
    uint32_t GetColumns() const;
    uint32_t GetSample(uint32_t row, uint32_t column) const;
    // New samples (and size) for the field and every shape using it; false
    // (nothing changed) for an invalid descriptor.
    bool LoadFromDesc(const HeightFieldDesc& desc);
    // A block of samples rewritten in place: `rows` x `columns` samples from
    // (startRow, startColumn), rows `rowStrideBytes` apart in `samples`;
    // false (nothing changed) when the block leaves the field.
    bool ModifySamples(uint32_t startRow, uint32_t startColumn, uint32_t rows, uint32_t columns,
                       uint32_t rowStrideBytes, const void* samples);
    int GetReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

class CCDSkeleton
{
public:
    int GetReferenceCount() const;
    struct Impl;
    Impl* m_Impl = nullptr;
};

// A ray for the single-shape test: a unit direction.
struct Ray
{
    Vec3 origin;
    Vec3 direction;
};

// What a ray hit (every field filled whatever the hints ask).
struct RaycastHit
{
    Shape* shape = nullptr;
    Vec3 worldImpact;
    Vec3 worldNormal;
    // Triangle meshes and height fields: the triangle (a height field's
    // first triangle of cell (r, c) is 2 (r x (columns - 1) + c)), with the
    // impact's barycentric coordinates in it (impact = (1 - u - v) p0 + u p1
    // + v p2); 0 for other shapes.
    uint32_t faceID = 0;
    float distance = 0.0f;
    float u = 0.0f, v = 0.0f;
    uint16_t materialIndex = 0;
};

// Which actors' shapes a query considers.
enum ShapesType
{
    kStaticShapes = 1,
    kDynamicShapes = 2,
    kAllShapes = 3
};

// Sweep flags: the static and the dynamic actors' shapes, and every hit
// (else only the closest).
enum SweepFlag : uint32_t
{
    kSweepStatics = 0x1,
    kSweepDynamics = 0x2,
    kSweepAllHits = 0x8
};

// What a sweep met: the shape, the fraction of the motion at the touch,
// the touching point and the normal of the shape met there (world), and the
// triangle of a mesh shape (0 for other shapes).
struct SweepQueryHit
{
    Shape* hitShape = nullptr;
    float t = 0.0f;
    Vec3 point;
    Vec3 normal;
    uint32_t faceID = 0;
};

// Every hit of RaycastAllShapes, in the order the broadphase finds the
// actors; false stops the query.
class RaycastReport
{
public:
    virtual ~RaycastReport() = default;
    virtual bool OnHit(const RaycastHit& hit) = 0;
};

// Every shape whose world bounds touch the query's; false stops it.
class ShapeReport
{
public:
    virtual ~ShapeReport() = default;
    virtual bool OnShape(Shape& shape) = 0;
};

struct MaterialDesc
{
    float dynamicFriction = 0.0f;
    float staticFriction = 0.0f;
    float restitution = 0.0f;
    float dynamicFrictionV = 0.0f;
    float staticFrictionV = 0.0f;
    Vec3 directionOfAnisotropy {1.0f, 0.0f, 0.0f};
    uint32_t flags = 0;
    int frictionCombineMode = kCombineAverage;
    int restitutionCombineMode = kCombineAverage;
    // Frictions and restitution not negative and finite, restitution at most
    // 1, combine modes 0-3.
    bool IsValid() const;
};

struct SpringDesc
{
    float spring = 0.0f;
    float damper = 0.0f;
    float targetValue = 0.0f;
};

// A tire's force over its slip: rising in a line to the extremum, falling
// in a line to the asymptote, flat beyond; times the stiffness factor.
struct TireFunctionDesc
{
    float extremumSlip = 1.0f;
    float extremumValue = 0.02f;
    float asymptoteSlip = 2.0f;
    float asymptoteValue = 0.01f;
    float stiffnessFactor = 1000000.0f;
    float Force(float slip) const;
};

// What a wheel touched at the last step (world values).
struct WheelContactData
{
    Vec3 contactPoint;
    Vec3 contactNormal;
    Vec3 longitudalDirection;
    Vec3 lateralDirection;
    float contactForce = 0.0f;
    float longitudalSlip = 0.0f;
    float lateralSlip = 0.0f;
    float lateralImpulse = 0.0f;
    float longitudalImpulse = 0.0f;
    uint16_t otherShapeMaterialIndex = 0;
    float contactPosition = 0.0f;
};

struct ShapeDesc
{
    ShapeType type = kShapeBox;
    Pose localPose; // relative to the actor's frame
    uint32_t flags = kShapeVisualization;
    uint16_t group = 0;         // 0-31
    uint16_t materialIndex = 0;
    float density = 1.0f;
    float skinWidth = -1.0f;    // negative: the SDK's
    void* userData = nullptr;
    // Box: half extents; sphere and capsule: radius; capsule: height between
    // the centres of its end spheres, along its local y; plane: normal and
    // the distance of the plane from the origin along it.
    Vec3 dimensions {1.0f, 1.0f, 1.0f};
    float radius = 1.0f;
    float height = 1.0f;
    Vec3 normal {0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    uint32_t capsuleFlags = 0;
    // Convex and triangle-mesh shapes: their mesh; height fields: the field,
    // a sample's height times heightScale, rows rowScale and columns
    // columnScale apart (sample (0, 0) at the shape's origin), a triangle's
    // material index its sample's 7 bits plus materialIndexHighBits << 7,
    // and no triangle where that index is holeMaterial.
    ConvexMesh* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    HeightField* heightField = nullptr;
    uint32_t meshFlags = 0;
    int meshPagingMode = 0;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t holeMaterial = 0;
    // Continuous collision of the shape's body (null: none).
    CCDSkeleton* ccdSkeleton = nullptr;
    // Wheels (radius above): the suspension's travel below the shape's
    // origin, its spring-damper (target 0: no force fully extended, 1: none
    // fully compressed), the two tire functions, the wheel's inverse mass,
    // flags kept, and the torques (N m) and steer angle (radians, about the
    // local y) they start with.
    float suspensionTravel = 1.0f;
    SpringDesc suspension;
    TireFunctionDesc longitudalTireForceFunction;
    TireFunctionDesc lateralTireForceFunction;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;
    // Box half extents finite and not negative, radii and heights positive
    // and finite, a mesh or field for its kind, pose finite, group below 32.
    bool IsValid() const;
};

struct BodyDesc
{
    Pose massLocalPose;
    Vec3 massSpaceInertia {1.0f, 1.0f, 1.0f};
    float mass = 1.0f;
    Vec3 linearVelocity;
    Vec3 angularVelocity;
    float wakeUpCounter = 0.4f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float maxAngularVelocity = -1.0f;   // negative: the SDK's
    float sleepLinearVelocity = -1.0f;  // not squared; negative: the SDK's
    float sleepAngularVelocity = -1.0f; // not squared; negative: the SDK's
    uint32_t solverIterationCount = 4;
    uint32_t flags = kBodyVisualization | kBodyEnergySleepTest;
    bool IsValid() const;
};

struct ActorDesc
{
    Pose globalPose;
    const BodyDesc* body = nullptr; // null: a static actor
    float density = 0.0f;
    // The shapes made with the actor, in order.
    const ShapeDesc* const* shapes = nullptr;
    int shapeCount = 0;
    uint16_t group = 0;
    uint32_t flags = 0;
    void* userData = nullptr;
    bool IsValid() const;
};

// A contact report: one touching actor pair with its points.
struct ContactPoint
{
    Shape* shapes[2];
    Vec3 point;
    // From the second shape towards the first.
    Vec3 normal;
    float separation;
};
struct ContactPair
{
    Actor* actors[2];
    Vec3 sumNormalForce;
    Vec3 sumFrictionForce;
    const ContactPoint* points;
    int pointCount;
};
class ContactReport
{
public:
    virtual ~ContactReport() = default;
    // From FetchResults, once a step for each pair whose actor-group flags ask
    // for one of the events; `events` holds only the asked ones.
    virtual void OnContactNotify(const ContactPair& pair, uint32_t events) = 0;
};

// A trigger shape overlapping another shape: from FetchResults, with status
// kShapeTriggerOnEnter, kShapeTriggerOnLeave or kShapeTriggerOnStay, each
// only when the trigger shape's flag of it is set.
class TriggerReport
{
public:
    virtual ~TriggerReport() = default;
    virtual void OnTrigger(Shape& triggerShape, Shape& otherShape, uint32_t status) = 0;
};

class Material
{
public:
    uint16_t GetIndex() const;
    void LoadFromDesc(const MaterialDesc& desc);
    void SaveToDesc(MaterialDesc& desc) const;
    void SetDynamicFriction(float value);
    float GetDynamicFriction() const;
    void SetStaticFriction(float value);
    float GetStaticFriction() const;
    void SetRestitution(float value);
    float GetRestitution() const;
    void SetDynamicFrictionV(float value);
    float GetDynamicFrictionV() const;
    void SetStaticFrictionV(float value);
    float GetStaticFrictionV() const;
    void SetDirOfAnisotropy(const Vec3& direction);
    Vec3 GetDirOfAnisotropy() const;
    void SetFlags(uint32_t flags);
    uint32_t GetFlags() const;
    void SetFrictionCombineMode(int mode);
    int GetFrictionCombineMode() const;
    void SetRestitutionCombineMode(int mode);
    int GetRestitutionCombineMode() const;
    Scene& GetScene() const;

    // The kit's own (made and released by the scene).
    Material(Scene& scene, uint16_t index, const MaterialDesc& desc);

private:
    Scene* m_Scene;
    uint16_t m_Index;
    MaterialDesc m_Desc;
};

class Shape
{
public:
    ShapeType GetType() const;
    Actor& GetActor() const;
    void* userData = nullptr;

    Pose GetLocalPose() const;
    void SetLocalPose(const Pose& pose);
    Pose GetGlobalPose() const;
    // Moves the shape within its actor so that it lies at `pose`.
    void SetGlobalPose(const Pose& pose);
    void SetGroup(uint16_t group);
    uint16_t GetGroup() const;
    void SetMaterial(uint16_t index);
    uint16_t GetMaterial() const;
    void SetFlag(uint32_t flag, bool value);
    bool GetFlag(uint32_t flag) const;
    uint32_t GetFlags() const;
    float GetSkinWidth() const;
    // World bounds of the shape (a plane's are the largest floats).
    Bounds GetWorldBounds() const;
    // Dimensions: see ShapeDesc; the setters refuse what IsValid would.
    Vec3 GetDimensions() const;
    void SetDimensions(const Vec3& halfExtents);
    float GetRadius() const;
    void SetRadius(float radius);
    float GetHeight() const;
    void SetHeight(float height);
    float GetDensity() const;
    uint32_t GetCapsuleFlags() const;
    // Mesh shapes: their mesh or field (null for other kinds) and flags.
    ConvexMesh* GetConvexMesh() const;
    TriangleMesh* GetTriangleMesh() const;
    HeightField* GetHeightField() const;
    uint32_t GetMeshFlags() const;
    float GetHeightScale() const;
    float GetRowScale() const;
    float GetColumnScale() const;
    void SetCCDSkeleton(CCDSkeleton* skeleton);
    CCDSkeleton* GetCCDSkeleton() const;
    // Whether the shape overlaps the sphere.
    bool CheckOverlapSphere(const Vec3& centre, float radius) const;
    // Wheels only (other kinds keep nothing and answer 0).
    void SetSuspensionTravel(float travel);
    float GetSuspensionTravel() const;
    void SetSuspension(const SpringDesc& spring);
    SpringDesc GetSuspension() const;
    void SetInverseWheelMass(float inverseMass);
    float GetInverseWheelMass() const;
    void SetLongitudalTireForceFunction(const TireFunctionDesc& function);
    TireFunctionDesc GetLongitudalTireForceFunction() const;
    void SetLateralTireForceFunction(const TireFunctionDesc& function);
    TireFunctionDesc GetLateralTireForceFunction() const;
    void SetMotorTorque(float torque);
    float GetMotorTorque() const;
    void SetBrakeTorque(float torque);
    float GetBrakeTorque() const;
    void SetSteerAngle(float radians);
    float GetSteerAngle() const;
    // Radians per second about the axle.
    float GetAxleSpeed() const;
    // The shape the wheel stood on at the last step (null: none), its
    // contact into `contact`.
    Shape* GetContact(WheelContactData& contact) const;
    // The ray (a unit direction) against this shape alone, up to
    // maxDistance (the largest float allowed); the nearest hit, or any
    // hit with `firstHit`. The hint flags are kept.
    bool Raycast(const Ray& worldRay, float maxDistance, uint32_t hintFlags, RaycastHit& hit, bool firstHit) const;

    // The kit's own state (PhysicsKitInternal.h); shapes are made and
    // released by their actor.
    Shape() = default;
    ~Shape();
    struct Impl;
    Impl* m_Impl = nullptr;
};

class Actor
{
public:
    Scene& GetScene() const;
    void* userData = nullptr;
    bool IsDynamic() const;

    // The actor's frame.
    Pose GetGlobalPose() const;
    Vec3 GetGlobalPosition() const;
    Quat GetGlobalOrientation() const;
    void SetGlobalPose(const Pose& pose);
    void SetGlobalPosition(const Vec3& position);
    void SetGlobalOrientation(const Quat& rotation);
    // Kinematic targets, reached over the next step.
    void MoveGlobalPose(const Pose& pose);
    void MoveGlobalPosition(const Vec3& position);
    void MoveGlobalOrientation(const Quat& rotation);

    Shape* CreateShape(const ShapeDesc& desc);
    void ReleaseShape(Shape& shape);
    int GetShapeCount() const;
    Shape* const* GetShapes() const;

    void SetGroup(uint16_t group);
    uint16_t GetGroup() const;
    void RaiseActorFlag(uint32_t flag);
    void ClearActorFlag(uint32_t flag);
    bool ReadActorFlag(uint32_t flag) const;

    // Bodies only (a static actor reports kErrorInvalidOperation and answers 0).
    void RaiseBodyFlag(uint32_t flag);
    void ClearBodyFlag(uint32_t flag);
    bool ReadBodyFlag(uint32_t flag) const;
    void SaveBodyToDesc(BodyDesc& desc) const;

    void SetMass(float mass);
    float GetMass() const;
    // Mass, mass centre and inertia from the shapes that are no triggers:
    // with totalMass > 0 the shapes' volumes share it; else each shape's
    // volume times `density` (or its own density when density is 0). False
    // (nothing changed) without such shapes or with neither given.
    bool UpdateMassFromShapes(float density, float totalMass);
    void SetCMassOffsetLocalPose(const Pose& pose);
    void SetCMassOffsetLocalPosition(const Vec3& position);
    void SetCMassOffsetLocalOrientation(const Quat& rotation);
    Pose GetCMassLocalPose() const;
    Vec3 GetCMassLocalPosition() const;
    Quat GetCMassLocalOrientation() const;
    Pose GetCMassGlobalPose() const;
    Vec3 GetCMassGlobalPosition() const;
    void SetMassSpaceInertiaTensor(const Vec3& inertia);
    Vec3 GetMassSpaceInertiaTensor() const;

    void SetLinearDamping(float damping);
    float GetLinearDamping() const;
    void SetAngularDamping(float damping);
    float GetAngularDamping() const;
    void SetLinearVelocity(const Vec3& velocity);
    Vec3 GetLinearVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);
    Vec3 GetAngularVelocity() const;
    void SetMaxAngularVelocity(float maximum);
    float GetMaxAngularVelocity() const;
    Vec3 GetPointVelocity(const Vec3& worldPoint) const;
    Vec3 GetLocalPointVelocity(const Vec3& localPoint) const;

    // Forces do nothing on a kinematic body; non-finite values are refused.
    void AddForce(const Vec3& force, ForceMode mode = kForce, bool wakeUp = true);
    void AddLocalForce(const Vec3& force, ForceMode mode = kForce, bool wakeUp = true);
    void AddTorque(const Vec3& torque, ForceMode mode = kForce, bool wakeUp = true);
    void AddLocalTorque(const Vec3& torque, ForceMode mode = kForce, bool wakeUp = true);
    void AddForceAtPos(const Vec3& force, const Vec3& position, ForceMode mode = kForce, bool wakeUp = true);
    void AddForceAtLocalPos(const Vec3& force, const Vec3& position, ForceMode mode = kForce, bool wakeUp = true);

    // Sleeping: a body sleeps once its wake counter has run down (it runs
    // only while the body moves slower than both sleep velocities) and with
    // it every body it touches.
    void WakeUp(float wakeCounter = 0.4f);
    void PutToSleep();
    bool IsSleeping() const;
    float GetWakeCounter() const;
    void SetSleepLinearVelocity(float threshold);
    float GetSleepLinearVelocity() const;
    void SetSleepAngularVelocity(float threshold);
    float GetSleepAngularVelocity() const;
    void SetSolverIterationCount(uint32_t count);
    uint32_t GetSolverIterationCount() const;

    // The actor's convex and primitive shapes moved together by `motion`
    // against the scene's other actors (Scene::LinearCapsuleSweep's rules).
    uint32_t LinearSweep(const Vec3& motion, uint32_t flags, SweepQueryHit* hits, uint32_t capacity,
                         uint32_t groups = 0xFFFFFFFFu) const;

    // The kit's own state (PhysicsKitInternal.h); actors are made and
    // released by their scene.
    Actor() = default;
    ~Actor();
    struct Impl;
    Impl* m_Impl = nullptr;
};

// Joints: a revolute joint (one free rotation about the axis, with a limit
// pair, a motor and a spring), a distance joint (the two anchors kept within
// a range, or pulled by a spring beyond it) and a six-degree-of-freedom
// joint (each motion locked or free). Actor 1 null ties actor 0 to the world
// (its frame is then in world space). Each side's frame is its anchor with
// an axis and a normal orthogonal to it, in the actor's frame.
enum JointType
{
    kJointRevolute = 1,
    kJointDistance = 6,
    kJointD6 = 9
};

enum JointState
{
    kJointUnbound = 0,    // an actor of it was released
    kJointSimulating = 1,
    kJointBroken = 2
};

enum JointFlag : uint32_t
{
    kJointCollisionEnabled = 0x1,
    kJointVisualization = 0x2
};

enum RevoluteJointFlag : uint32_t
{
    kRevoluteLimitEnabled = 0x1,
    kRevoluteMotorEnabled = 0x2,
    kRevoluteSpringEnabled = 0x4
};

enum DistanceJointFlag : uint32_t
{
    kDistanceMaxEnabled = 0x1,
    kDistanceMinEnabled = 0x2,
    kDistanceSpringEnabled = 0x4
};

enum D6Motion
{
    kD6MotionLocked = 0,
    kD6MotionLimited = 1,
    kD6MotionFree = 2
};

struct JointDesc
{
    JointType type;
    Actor* actor[2] = {nullptr, nullptr};
    Vec3 localNormal[2] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Vec3 localAxis[2] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    Vec3 localAnchor[2];
    // Above these the joint breaks (the largest float: never).
    float maxForce = 3.4028235e38f;
    float maxTorque = 3.4028235e38f;
    // Kept.
    float solverExtrapolationFactor = 1.0f;
    uint32_t useAccelerationSpring = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    uint32_t jointFlags = kJointVisualization;
    // Limits above 0, two different actors (one may be null), each side's
    // axis and normal of unit length and orthogonal (within 0.1).
    bool IsValid() const;

protected:
    explicit JointDesc(JointType jointType) : type(jointType) {}
};

struct JointLimitDesc
{
    float value = 0.0f; // radians
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct JointLimitPairDesc
{
    JointLimitDesc low, high;
};

struct MotorDesc
{
    float velTarget = 3.4028235e38f; // radians per second
    float maxForce = 0.0f;
    bool freeSpin = false;
};

struct RevoluteJointDesc : JointDesc
{
    RevoluteJointDesc() : JointDesc(kJointRevolute) {}
    JointLimitPairDesc limit;
    MotorDesc motor;
    SpringDesc spring;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;
    int projectionMode = 0;
    // Restitutions and hardnesses in [0, 1], the high limit not below the
    // low one, no negative motor force, spring or damper, projection
    // distance not negative and angle at least 0.02.
    bool IsValid() const;
};

struct DistanceJointDesc : JointDesc
{
    DistanceJointDesc() : JointDesc(kJointDistance) {}
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    SpringDesc spring;
    uint32_t flags = 0;
    // Nothing negative.
    bool IsValid() const;
};

// A soft limit: its value (a distance, or radians), restitution, spring
// and damping.
struct JointLimitSoftDesc
{
    float value = 0.0f;
    float restitution = 0.0f;
    float spring = 0.0f;
    float damping = 0.0f;
};

struct JointLimitSoftPairDesc
{
    JointLimitSoftDesc low, high;
};

// A drive's type: bit 0 towards the target position (or orientation), bit 1
// towards the target velocity; 0 no drive.
enum D6JointDriveType
{
    kD6DrivePosition = 0x1,
    kD6DriveVelocity = 0x2
};

struct JointDriveDesc
{
    int driveType = 0;
    float spring = 0.0f;
    float damping = 0.0f;
    float forceLimit = 3.4028235e38f;
};

enum D6JointFlag : uint32_t
{
    kD6SlerpDrive = 0x1,
    kD6GearEnabled = 0x2
};

// The joint's frame: x the axis (twist), y the normal (swing 1), z their
// cross product (swing 2).
struct D6JointDesc : JointDesc
{
    D6JointDesc() : JointDesc(kJointD6) {}
    D6Motion xMotion = kD6MotionFree, yMotion = kD6MotionFree, zMotion = kD6MotionFree;
    D6Motion swing1Motion = kD6MotionFree, swing2Motion = kD6MotionFree, twistMotion = kD6MotionFree;
    JointLimitSoftDesc linearLimit;
    JointLimitSoftDesc swing1Limit;
    JointLimitSoftDesc swing2Limit;
    JointLimitSoftPairDesc twistLimit;
    JointDriveDesc xDrive, yDrive, zDrive;
    JointDriveDesc swingDrive, twistDrive, slerpDrive;
    Vec3 drivePosition;
    Quat driveOrientation;
    Vec3 driveLinearVelocity;
    Vec3 driveAngularVelocity;
    int projectionMode = 0;
    float projectionDistance = 0.1f;
    float projectionAngle = 0.0872f;
    float gearRatio = 1.0f;
    uint32_t flags = 0;
    // Besides the common checks: no slerp drive while a swing or the twist
    // is locked, limited swings within [0, pi] (not above pi / 2 while the
    // other swing is free), a limited twist within [-pi, pi] and not
    // inverted, no gear with the twist locked.
    bool IsValid() const;
};

// A joint that broke: from FetchResults, with the force (N) that broke it
// (the impulse of the step over its time). Answering true lets the kit
// release the joint after the call.
class JointBreakReport
{
public:
    virtual ~JointBreakReport() = default;
    virtual bool OnJointBreak(float breakingImpulse, Joint& joint) = 0;
};

class Joint
{
public:
    JointType GetType() const;
    int GetState() const;
    Scene& GetScene() const;
    void* userData = nullptr;
    void GetActors(Actor** actor0, Actor** actor1) const;
    // Refused (nothing changed) for a limit not above 0.
    void SetBreakable(float maxForce, float maxTorque);
    void GetBreakable(float& maxForce, float& maxTorque) const;
    // A descriptor of the joint's own type: false (nothing changed) for
    // another type or, on load, an invalid descriptor. A load with other
    // actors binds the joint to them.
    bool SaveToDesc(RevoluteJointDesc& desc) const;
    bool LoadFromDesc(const RevoluteJointDesc& desc);
    bool SaveToDesc(DistanceJointDesc& desc) const;
    bool LoadFromDesc(const DistanceJointDesc& desc);
    bool SaveToDesc(D6JointDesc& desc) const;
    bool LoadFromDesc(const D6JointDesc& desc);
    // Revolute joints (nothing for the others).
    void SetLimits(const JointLimitPairDesc& pair);
    void SetMotor(const MotorDesc& motor);
    void SetSpring(const SpringDesc& spring);
    void SetFlags(uint32_t flags);
    uint32_t GetFlags() const;
    // Actor 0's turn about the axis relative to actor 1 (or the world) since
    // the joint was made, and its rate.
    float GetAngle() const;
    float GetVelocity() const;
    // Six-degree-of-freedom joints' drive targets (nothing for the others).
    void SetDrivePosition(const Vec3& position);
    void SetDriveOrientation(const Quat& orientation);
    void SetDriveLinearVelocity(const Vec3& velocity);
    void SetDriveAngularVelocity(const Vec3& velocity);

    // The kit's own state; joints are made and released by their scene.
    Joint() = default;
    ~Joint();
    struct Impl;
    Impl* m_Impl = nullptr;
};

struct SceneDesc
{
    Vec3 gravity;
    uint32_t flags = 0x44;
};

class Scene
{
public:
    SDK& GetSDK() const;
    void SetGravity(const Vec3& gravity);
    Vec3 GetGravity() const;
    // Kept for the caller; every Simulate call advances by its own time.
    void SetTiming(float maxTimestep, uint32_t maxIterations, int method);

    // One step of `elapsed` seconds (0: collision detection and reports only).
    void Simulate(float elapsed);
    bool FlushStream();
    // Calls the report sinks with what the last Simulate found.
    bool FetchResults();
    void FlushCaches();

    Actor* CreateActor(const ActorDesc& desc);
    void ReleaseActor(Actor& actor);
    int GetActorCount() const;
    Actor* const* GetActors() const;
    // Shapes of static actors.
    int GetStaticShapeCount() const;
    // Null (with the reason) for an invalid descriptor. Releasing an actor
    // unbinds its joints (state kJointUnbound); their owners release them.
    Joint* CreateJoint(const JointDesc& desc);
    void ReleaseJoint(Joint& joint);
    int GetJointCount() const;
    void SetUserJointBreakReport(JointBreakReport* report);

    // Index 0, the default material, is made with the scene.
    Material* CreateMaterial(const MaterialDesc& desc);
    void ReleaseMaterial(Material& material);
    Material* GetMaterialFromIndex(uint16_t index) const;
    int GetMaterialCount() const;

    // The 32 x 32 table of shape groups that collide (symmetric; all true).
    void SetGroupCollisionFlag(uint16_t group1, uint16_t group2, bool collide);
    bool GetGroupCollisionFlag(uint16_t group1, uint16_t group2) const;
    // Flags of a shape pair (kShapePairIgnore); forgotten with either shape.
    void SetShapePairFlags(Shape& shape1, Shape& shape2, uint32_t flags);
    uint32_t GetShapePairFlags(Shape& shape1, Shape& shape2) const;
    // The contact events reported for actors of these groups (0-31).
    void SetActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t flags);
    uint32_t GetActorGroupPairFlags(uint16_t group1, uint16_t group2) const;

    // Scene queries. A shape takes part when its actor is of `shapes`, the
    // bit of its group is set in `groups` and it does not carry
    // kShapeDisableRaycasting (trigger shapes carry it unless queries are to
    // meet them; the sweeps and overlaps follow the rays' rule). Rays have a
    // unit direction and reach maxDistance (the largest float at most).
    bool RaycastAnyShape(const Ray& worldRay, ShapesType shapes, uint32_t groups, float maxDistance) const;
    // The closest hit's shape (null without one), its hit into `hit`.
    Shape* RaycastClosestShape(const Ray& worldRay, ShapesType shapes, RaycastHit& hit, uint32_t groups,
                               float maxDistance, uint32_t hintFlags = 0xFFFFFFFFu) const;
    // Each shape's nearest hit to the report; the count of hits reported.
    uint32_t RaycastAllShapes(const Ray& worldRay, RaycastReport& report, ShapesType shapes, uint32_t groups,
                              float maxDistance, uint32_t hintFlags = 0xFFFFFFFFu) const;
    // The capsule {point0, point1, radius} moved by `motion` (flags: the
    // SweepFlag bits); at most `capacity` hits, the closest first with
    // kSweepAllHits else the one closest. Convex, primitive, mesh and
    // height-field shapes are met; planes too. The count written.
    uint32_t LinearCapsuleSweep(const Vec3& point0, const Vec3& point1, float radius, const Vec3& motion,
                                uint32_t flags, SweepQueryHit* hits, uint32_t capacity, uint32_t groups = 0xFFFFFFFFu,
                                const Actor* ignore = nullptr) const;
    // Whether a shape overlaps the sphere or the capsule.
    bool CheckOverlapSphere(const Vec3& centre, float radius, ShapesType shapes, uint32_t groups) const;
    bool CheckOverlapCapsule(const Vec3& point0, const Vec3& point1, float radius, ShapesType shapes,
                             uint32_t groups) const;
    // The shapes whose world bounds touch the sphere's bounds; the count
    // reported.
    uint32_t OverlapSphereShapes(const Vec3& centre, float radius, ShapesType shapes, ShapeReport& report,
                                 uint32_t groups) const;
    // The shapes whose world bounds touch the box, at most `capacity` into
    // `out`; the count written.
    uint32_t OverlapAABBShapes(const Bounds& box, ShapesType shapes, uint32_t capacity, Shape** out,
                               uint32_t groups) const;

    void SetUserContactReport(ContactReport* report);
    ContactReport* GetUserContactReport() const;
    void SetUserTriggerReport(TriggerReport* report);
    TriggerReport* GetUserTriggerReport() const;

    // The kit's own state (PhysicsKitInternal.h); scenes are made and
    // released by the SDK.
    Scene() = default;
    ~Scene();
    struct Impl;
    Impl* m_Impl = nullptr;
};

class SDK
{
public:
    void SetParameter(Parameter parameter, float value);
    float GetParameter(Parameter parameter) const;
    Scene* CreateScene(const SceneDesc& desc);
    void ReleaseScene(Scene& scene);
    int GetSceneCount() const;
    Allocator& GetAllocator() const;
    OutputStream& GetOutputStream() const;

    // From a stream the kit's cooking wrote (null, with the reason, for one
    // it did not write or that ends early).
    TriangleMesh* CreateTriangleMesh(Stream& stream);
    ConvexMesh* CreateConvexMesh(Stream& stream);
    HeightField* CreateHeightField(const HeightFieldDesc& desc);
    CCDSkeleton* CreateCCDSkeleton(const SimpleTriangleMesh& mesh);
    // Refused (kErrorInvalidOperation) while a shape uses it.
    void ReleaseTriangleMesh(TriangleMesh& mesh);
    void ReleaseConvexMesh(ConvexMesh& mesh);
    void ReleaseHeightField(HeightField& field);
    void ReleaseCCDSkeleton(CCDSkeleton& skeleton);
    int GetTriangleMeshCount() const;
    int GetConvexMeshCount() const;
    int GetHeightFieldCount() const;

    // The kit's own state (PhysicsKitInternal.h); made by CreateSDK.
    SDK() = default;
    ~SDK();
    struct Impl;
    Impl* m_Impl = nullptr;
};

// Queries on other threads: while one lives, the scene's actors and shapes
// are not moved, made or released (the calls that would wait for it), so
// the broadphase and the shapes' bounds may be read (OverlapAABBShapes,
// Shape::GetWorldBounds, Shape::Raycast) by several threads at once. The
// scene's own thread takes none.
class SceneReadLock
{
public:
    explicit SceneReadLock(const Scene& scene);
    ~SceneReadLock();
    SceneReadLock(const SceneReadLock&) = delete;
    SceneReadLock& operator=(const SceneReadLock&) = delete;

private:
    const Scene* m_Scene;
};

// Null (with the reason reported) for another version or while an SDK lives.
SDK* CreateSDK(uint32_t version, Allocator& allocator, OutputStream& output);
// Releases every scene first; Bullet then allocates with malloc's aligned
// form (through the kit, which frees each block where it came from).
void ReleaseSDK(SDK& sdk);
// The live SDK, or null.
SDK* GetSDK();
} // namespace PhysicsKit
