// The SDK: its one instance, the parameters, the allocation of the kit and
// of Bullet, error reports, the descriptors' validity and materials.

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cstdlib>

namespace PhysicsKit
{
namespace
{
// Null while no SDK lives. KitAllocate and ReportKitError look at it on each call to decide where
// blocks and messages go.
SDK* s_SDK = nullptr;

// In front of every block: who made it, and where the block really starts.
struct BlockHeader
{
    Allocator* allocator; // null: malloc's aligned form
    void* start;
};
// The least space in front of a block. It is also the distance from the caller's pointer back to
// the header, whatever the alignment.
const size_t kHeaderRoom = 16;
static_assert(sizeof(BlockHeader) <= kHeaderRoom, "the block header fits its room");

void* BulletAllocate(size_t size, int alignment)
{
    // A zero or negative alignment becomes 16, since a negative int turned into size_t would be an
    // enormous number.
    return KitAllocate(size, size_t(alignment > 0 ? alignment : 16));
}
void BulletFree(void* memory)
{
    KitFree(memory);
}

// Bullet allocates through the kit from the program's start, so that every
// block it frees carries the kit's header, whether an SDK lived when it was
// made or not.
const bool s_BulletAllocatorInstalled = [] {
    // The two functions must be installed as a pair: BulletFree reads a header that only
    // KitAllocate writes.
    btAlignedAllocSetCustomAligned(BulletAllocate, BulletFree);
    return true;
}();

// Bullet's compound filters, set for the process while an SDK lives: child
// pairs of two kit actors pass the kit's shape kinds, group table and
// ignored pairs.
bool ChildShapePairCallback(const btCollisionShape* first, const btCollisionShape* second)
{
    const Shape* a = static_cast<const Shape*>(first->getUserPointer());
    const Shape* b = static_cast<const Shape*>(second->getUserPointer());
    // A shape that carries no kit shape in its user pointer is not subject to the kit's filters,
    // so the pair goes on to the narrow phase.
    if (!a || !b)
        return true;
    // The scene is reached through the first shape's actor; its group table and ignored pairs
    // decide for both shapes.
    const Scene::Impl& scene = KitAccess::Of(*KitAccess::Of(*KitAccess::Of(*a).actor).scene);
    return scene.ShapePairTested(*a, *b);
}

float CombineValues(int mode, float a, float b)
{
    // For 0.2 and 0.8: minimum 0.2, product 0.16, maximum 0.8, and the average 0.5 for any other
    // mode.
    switch (mode)
    {
    case kCombineMin:
        return a < b ? a : b;
    case kCombineMultiply:
        return a * b;
    case kCombineMax:
        return a > b ? a : b;
    default:
        return (a + b) * 0.5f;
    }
}

// A height field's triangles carry their own materials.
uint16_t ContactMaterial(const Shape& shape, int part, int index)
{
    const Shape::Impl& s = KitAccess::Of(shape);
    // A negative part means that the contact names no triangle, and the shape's own material is
    // used.
    if (s.type == kShapeHeightField && part >= 0)
        return static_cast<const KitHeightFieldShape*>(s.shape)->TriangleMaterial(part, index);
    return s.material;
}

// Per-contact materials: the two shapes' materials combined by the higher
// of their modes, for each contact point the narrow phase adds or renews.
// The point's indices then name the two shapes' places in their compounds
// (Bullet puts a mesh's triangle there), which the reports read.
bool ContactAddedCallback(btManifoldPoint& point, const btCollisionObjectWrapper* first, int partA, int indexA,
                          const btCollisionObjectWrapper* second, int partB, int indexB)
{
    const Shape* a = KitShapeOf(first);
    const Shape* b = KitShapeOf(second);
    // Contacts with anything but a kit shape keep Bullet's own friction and restitution. Index -1
    // on both sides marks them as having no kit shape to look up.
    if (!a || !b)
    {
        point.m_index0 = point.m_index1 = -1;
        return false;
    }
    // Bullet wraps a single triangle of a mesh or height field in a shape of its own. A wrapper
    // shape that differs from the kit shape's therefore means that part and index name a triangle;
    // otherwise -1 is passed on.
    const bool aPart = first->getCollisionShape() != KitAccess::Of(*a).shape;
    const bool bPart = second->getCollisionShape() != KitAccess::Of(*b).shape;
    const Scene::Impl& scene = KitAccess::Of(*KitAccess::Of(*KitAccess::Of(*a).actor).scene);
    const Material& ma = scene.MaterialOrDefault(ContactMaterial(*a, aPart ? partA : -1, indexA));
    const Material& mb = scene.MaterialOrDefault(ContactMaterial(*b, bPart ? partB : -1, indexB));
    // Overwriting the point's indices does not disturb the material lookup, which uses the
    // callback's own arguments.
    point.m_index0 = KitAccess::Of(*a).ChildIndex();
    point.m_index1 = KitAccess::Of(*b).ChildIndex();
    point.m_partId0 = point.m_partId1 = -1;
    // Taking the larger number makes the order of the mode constants matter. Average is the lowest
    // and maximum the highest, so one material set to maximum decides for the pair: frictions 0.2
    // and 0.8 give 0.8.
    const int frictionMode = std::max(ma.GetFrictionCombineMode(), mb.GetFrictionCombineMode());
    const int restitutionMode = std::max(ma.GetRestitutionCombineMode(), mb.GetRestitutionCombineMode());
    // A Bullet contact point has one combined friction value for sliding, and it is filled from
    // the dynamic friction; the static friction is not read here.
    point.m_combinedFriction = CombineValues(frictionMode, ma.GetDynamicFriction(), mb.GetDynamicFriction());
    point.m_combinedRestitution = CombineValues(restitutionMode, ma.GetRestitution(), mb.GetRestitution());
    return true;
}

// Relies on the mode constants being consecutive, with average first and maximum last. A new mode
// has to fall between them or move this limit.
bool ValidCombineMode(int mode)
{
    return mode >= kCombineAverage && mode <= kCombineMax;
}
} // namespace

void* KitAllocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    // Because the room is never smaller than the alignment, adding it to an aligned start gives an
    // aligned pointer. At alignment 64, a start of 0x1000 gives the caller 0x1040, with the header
    // at 0x1030. Alignments must be powers of two.
    const size_t room = alignment > kHeaderRoom ? alignment : kHeaderRoom;
    // The allocator is looked up for each block, so blocks made before, during and after an SDK's
    // life can exist side by side. The size for aligned_alloc is rounded up because it has to be a
    // multiple of the alignment: 100 bytes plus 16 becomes 128.
    Allocator* allocator = s_SDK ? s_SDK->m_Impl->allocator : nullptr;
    void* start = allocator ? allocator->Allocate(size + room, alignment) : std::aligned_alloc(alignment,
                                                                                              (size + room + alignment - 1) / alignment * alignment);
    if (!start)
        return nullptr;
    char* user = static_cast<char*>(start) + room;
    // The header sits directly before the caller's pointer and not at the start of the block, so
    // KitFree finds it without knowing the alignment.
    BlockHeader* header = reinterpret_cast<BlockHeader*>(user - kHeaderRoom);
    header->allocator = allocator;
    header->start = start;
    return user;
}

void KitFree(void* memory)
{
    if (!memory)
        return;
    // Accepts only pointers from KitAllocate, since anything else has no header in front of it.
    // The block goes back to the allocator recorded there, which must still exist, even after its
    // SDK is released.
    BlockHeader* header = reinterpret_cast<BlockHeader*>(static_cast<char*>(memory) - kHeaderRoom);
    if (header->allocator)
        header->allocator->Free(header->start);
    else
        std::free(header->start);
}

void ReportKitError(ErrorCode code, const char* message, const char* file, int line)
{
    // Without an SDK there is no output stream, and the report is dropped.
    if (s_SDK)
        s_SDK->m_Impl->output->ReportError(code, message, file, line);
}

// Friction has no upper limit, while restitution must stay within 0 to 1.
bool MaterialDesc::IsValid() const
{
    return NonNegative(dynamicFriction) && NonNegative(staticFriction) && NonNegative(restitution) &&
           restitution <= 1.0f && NonNegative(dynamicFrictionV) && NonNegative(staticFrictionV) &&
           IsFinite(directionOfAnisotropy) && ValidCombineMode(frictionCombineMode) &&
           ValidCombineMode(restitutionCombineMode);
}

bool ShapeDesc::IsValid() const
{
    // Groups are bit positions in 32-bit masks, hence the limit of 32.
    if (!IsFinite(localPose) || !IsUsableRotation(localPose.rotation) || group >= 32 || !NonNegative(density) ||
        !std::isfinite(skinWidth))
        return false;
    // Only the fields that belong to the shape's kind are checked, so unused ones may hold
    // anything. A kind not listed falls through to the final false.
    switch (type)
    {
    case kShapeBox:
        // A box may be flat, with a side of 0, whereas spheres and capsules need a radius above 0.
        return NonNegative(dimensions.x) && NonNegative(dimensions.y) && NonNegative(dimensions.z);
    case kShapeSphere:
        return Positive(radius);
    case kShapeCapsule:
        return Positive(radius) && Positive(height);
    case kShapeWheel:
        return Positive(radius) && NonNegative(suspensionTravel) && Positive(inverseWheelMass) &&
               std::isfinite(suspension.spring) && std::isfinite(suspension.damper) &&
               std::isfinite(suspension.targetValue) && std::isfinite(motorTorque) && std::isfinite(brakeTorque) &&
               std::isfinite(steerAngle);
    case kShapePlane:
        // The normal need not have unit length, only a length above 1e-6, so that it can be
        // normalized.
        return IsFinite(normal) && normal.x * normal.x + normal.y * normal.y + normal.z * normal.z > 1e-12f &&
               std::isfinite(distance);
    case kShapeConvex:
        return convexMesh != nullptr;
    case kShapeMesh:
        return triangleMesh != nullptr;
    case kShapeHeightField:
        return heightField != nullptr && NonNegative(heightScale) && Positive(rowScale) && Positive(columnScale) &&
               materialIndexHighBits < 512;
    }
    return false;
}

bool BodyDesc::IsValid() const
{
    // A mass of 0 is valid here; ActorDesc::IsValid then demands a density and shapes. The wake-up
    // counter, the largest angular velocity and the sleep velocities only have to be finite, so
    // negative values pass.
    return IsFinite(massLocalPose) && IsUsableRotation(massLocalPose.rotation) && IsFinite(massSpaceInertia) &&
           massSpaceInertia.x >= 0.0f && massSpaceInertia.y >= 0.0f && massSpaceInertia.z >= 0.0f &&
           NonNegative(mass) && IsFinite(linearVelocity) && IsFinite(angularVelocity) &&
           std::isfinite(wakeUpCounter) && NonNegative(linearDamping) && NonNegative(angularDamping) &&
           std::isfinite(maxAngularVelocity) && std::isfinite(sleepLinearVelocity) &&
           std::isfinite(sleepAngularVelocity) && solverIterationCount >= 1 && solverIterationCount <= 255;
}

bool ActorDesc::IsValid() const
{
    if (!IsFinite(globalPose) || !IsUsableRotation(globalPose.rotation) || !NonNegative(density) || shapeCount < 0 ||
        (shapeCount > 0 && !shapes) || group >= 32)
        return false;
    if (body && !body->IsValid())
        return false;
    // A body needs a mass, or a density and shapes to take it from.
    if (body && body->mass <= 0.0f && (density <= 0.0f || shapeCount == 0))
        return false;
    // Planes and height fields are accepted only for actors without a body, so they stay static.
    for (int i = 0; i < shapeCount; ++i)
        if (!shapes[i] || !shapes[i]->IsValid() ||
            (body && (shapes[i]->type == kShapePlane || shapes[i]->type == kShapeHeightField)))
            return false;
    return true;
}

// Materials ---------------------------------------------------------------

Material::Material(Scene& scene, uint16_t index, const MaterialDesc& desc) : m_Scene(&scene), m_Index(index), m_Desc(desc) {}

uint16_t Material::GetIndex() const
{
    return m_Index;
}
Scene& Material::GetScene() const
{
    return *m_Scene;
}

void Material::LoadFromDesc(const MaterialDesc& desc)
{
    // Checked as a whole before anything is stored: one bad field leaves the material unchanged.
    // The index and the scene are not part of the descriptor and stay as they are.
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Material::loadFromDesc: the descriptor is invalid");
        return;
    }
    m_Desc = desc;
}

void Material::SaveToDesc(MaterialDesc& desc) const
{
    desc = m_Desc;
}

// Defines a setter and a getter for one float of the descriptor. `valid` is an expression over the
// setter's parameter, so it must use the name `value`. A refused value is reported and the old one
// stays.
#define KIT_MATERIAL_VALUE(Name, field, valid)                                                                         \
    void Material::Set##Name(float value)                                                                              \
    {                                                                                                                  \
        if (!(valid))                                                                                                  \
        {                                                                                                              \
            KIT_ERROR(kErrorInvalidParameter, "Material::set" #Name ": the value is out of range or not finite");     \
            return;                                                                                                    \
        }                                                                                                              \
        m_Desc.field = value;                                                                                          \
    }                                                                                                                  \
    float Material::Get##Name() const                                                                                  \
    {                                                                                                                  \
        return m_Desc.field;                                                                                           \
    }
KIT_MATERIAL_VALUE(DynamicFriction, dynamicFriction, NonNegative(value))
KIT_MATERIAL_VALUE(StaticFriction, staticFriction, NonNegative(value))
KIT_MATERIAL_VALUE(Restitution, restitution, NonNegative(value) && value <= 1.0f)
KIT_MATERIAL_VALUE(DynamicFrictionV, dynamicFrictionV, NonNegative(value))
KIT_MATERIAL_VALUE(StaticFrictionV, staticFrictionV, NonNegative(value))
#undef KIT_MATERIAL_VALUE

void Material::SetDirOfAnisotropy(const Vec3& direction)
{
    if (!IsFinite(direction))
    {
        KIT_ERROR(kErrorInvalidParameter, "Material::setDirOfAnisotropy: the direction is not finite");
        return;
    }
    m_Desc.directionOfAnisotropy = direction;
}
Vec3 Material::GetDirOfAnisotropy() const
{
    return m_Desc.directionOfAnisotropy;
}
void Material::SetFlags(uint32_t flags)
{
    m_Desc.flags = flags;
}
uint32_t Material::GetFlags() const
{
    return m_Desc.flags;
}
void Material::SetFrictionCombineMode(int mode)
{
    // The callback compares modes by size and CombineValues treats unknown ones as average, so a
    // stray number would go unnoticed later if it were stored.
    if (!ValidCombineMode(mode))
    {
        KIT_ERROR(kErrorInvalidParameter, "Material::setFrictionCombineMode: no such combine mode");
        return;
    }
    m_Desc.frictionCombineMode = mode;
}
int Material::GetFrictionCombineMode() const
{
    return m_Desc.frictionCombineMode;
}
void Material::SetRestitutionCombineMode(int mode)
{
    if (!ValidCombineMode(mode))
    {
        KIT_ERROR(kErrorInvalidParameter, "Material::setRestitutionCombineMode: no such combine mode");
        return;
    }
    m_Desc.restitutionCombineMode = mode;
}
int Material::GetRestitutionCombineMode() const
{
    return m_Desc.restitutionCombineMode;
}

Material* KitAccess::NewMaterial(Scene& scene, uint16_t index, const MaterialDesc& desc)
{
    // Allocated through the kit, so it must be released with DeleteMaterial and not with a plain
    // delete.
    return KitNew<Material>(scene, index, desc);
}
void KitAccess::DeleteMaterial(Material* material)
{
    KitDelete(material);
}

// The SDK ------------------------------------------------------------------

SDK* CreateSDK(uint32_t version, Allocator& allocator, OutputStream& output)
{
    // This error and the ones below go to the caller's stream, because ReportKitError knows only
    // the stream of an existing SDK.
    if (version != kKitVersion)
    {
        output.ReportError(kErrorInvalidParameter, "CreateSDK: the kit version asked for is not this kit's", __FILE__,
                           __LINE__);
        return nullptr;
    }
    if (s_SDK)
    {
        output.ReportError(kErrorInvalidOperation, "CreateSDK: an SDK exists already", __FILE__, __LINE__);
        return nullptr;
    }
    // The SDK object itself comes from the caller's allocator as well.
    void* memory = allocator.Allocate(sizeof(SDK) + sizeof(SDK::Impl) + 32, 16);
    if (!memory)
    {
        output.ReportError(kErrorOutOfMemory, "CreateSDK: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    // The SDK and its Impl share one block, with the Impl starting at the next multiple of 16: an
    // SDK of 24 bytes puts it at offset 32. The 32 spare bytes in the request cover that gap.
    SDK* sdk = new (memory) SDK();
    sdk->m_Impl = new (static_cast<char*>(memory) + ((sizeof(SDK) + 15) / 16 * 16)) SDK::Impl();
    sdk->m_Impl->allocator = &allocator;
    sdk->m_Impl->output = &output;
    float* p = sdk->m_Impl->parameters;
    // The sleep velocities are stored squared, so 0.15 is kept as 0.0225, and SetParameter expects
    // squares as well. The bounce threshold is zero or negative.
    p[kParamSkinWidth] = 0.025f;
    p[kParamDefaultSleepLinearVelocitySquared] = 0.15f * 0.15f;
    p[kParamDefaultSleepAngularVelocitySquared] = 0.14f * 0.14f;
    p[kParamBounceThreshold] = -2.0f;
    p[kParamMaxAngularVelocity] = 7.0f;
    p[kParamContinuousCD] = 0.0f;
    p[kParamCCDEpsilon] = 0.01f;
    p[kParamImprovedSpringSolver] = 1.0f;
    // Set only once the Impl has its allocator and output, since from here on KitAllocate and
    // ReportKitError read both.
    s_SDK = sdk;
    (void)s_BulletAllocatorInstalled;
    // These are Bullet globals, shared by the whole process, which is one reason why only one SDK
    // can live at a time.
    gCompoundCompoundChildShapePairCallback = ChildShapePairCallback;
    gCompoundChildShapePairCallback = ChildShapePairCallback;
    gContactAddedCallback = ContactAddedCallback;
    return sdk;
}

void ReleaseSDK(SDK& sdk)
{
    // ReleaseScene removes the scene from this list, which is what ends the loop. Scenes go first,
    // while the geometry and Bullet's callbacks still exist.
    while (!sdk.m_Impl->scenes.empty())
        sdk.ReleaseScene(*sdk.m_Impl->scenes.back());
    KitAccess::ReleaseGeometry(sdk);
    ReleaseAllClothMeshes();
    gCompoundCompoundChildShapePairCallback = nullptr;
    gCompoundChildShapePairCallback = nullptr;
    gContactAddedCallback = nullptr;
    // Copied out because the Impl that holds the pointer is destroyed before the memory is
    // returned.
    Allocator* allocator = sdk.m_Impl->allocator;
    // Both objects were built by placement new in a single block, so the destructors are called by
    // hand and the memory is freed once. The block came straight from the allocator without a kit
    // header, so KitFree must not be used on it.
    sdk.m_Impl->~Impl();
    sdk.~SDK();
    // Bullet goes on allocating through the kit's functions, which fall back
    // to malloc's and still free what the SDK's allocator made.
    if (s_SDK == &sdk)
        s_SDK = nullptr;
    allocator->Free(&sdk);
}

SDK* GetSDK()
{
    return s_SDK;
}

SDK::~SDK() = default;

void SDK::SetParameter(Parameter parameter, float value)
{
    // Parameter 0 is refused as well as negative numbers, so valid ones run from 1 to kParamCount
    // - 1.
    if (int(parameter) <= 0 || int(parameter) >= kParamCount || !std::isfinite(value))
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::setParameter: no such parameter, or the value is not finite");
        return;
    }
    const bool mustBeNonNegative = parameter == kParamSkinWidth || parameter == kParamDefaultSleepLinearVelocitySquared ||
                                   parameter == kParamDefaultSleepAngularVelocitySquared ||
                                   parameter == kParamMaxAngularVelocity || parameter == kParamCCDEpsilon;
    // Refused values leave the stored parameter and the bodies untouched.
    if ((mustBeNonNegative && value < 0.0f) || (parameter == kParamBounceThreshold && value > 0.0f))
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::setParameter: the value is out of the parameter's range");
        return;
    }
    // Stored before the loops below, so that the bodies see the new value when they apply it.
    // Other parameters are only stored here.
    m_Impl->parameters[parameter] = value;
    // Bodies that take the default sleep velocities follow them; continuous
    // collision is switched for every body.
    if (parameter == kParamDefaultSleepLinearVelocitySquared || parameter == kParamDefaultSleepAngularVelocitySquared)
        for (Scene* scene : m_Impl->scenes)
            for (Actor* actor : KitAccess::Of(*scene).actors)
                KitAccess::Of(*actor).ApplySleepThresholds();
    if (parameter == kParamContinuousCD)
        for (Scene* scene : m_Impl->scenes)
            for (Actor* actor : KitAccess::Of(*scene).actors)
                KitAccess::Of(*actor).ApplyContinuousCollision();
}

float SDK::GetParameter(Parameter parameter) const
{
    if (int(parameter) <= 0 || int(parameter) >= kParamCount)
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::getParameter: no such parameter");
        // 0 is also a valid value, such as that of continuous collision by default, so only the
        // error report tells the two apart.
        return 0.0f;
    }
    return m_Impl->parameters[parameter];
}

Scene* SDK::CreateScene(const SceneDesc& desc)
{
    // Checked before anything is allocated, so a refused descriptor leaves nothing to clean up.
    if (!IsFinite(desc.gravity))
    {
        KIT_ERROR(kErrorInvalidParameter, "SDK::createScene: the gravity is not finite");
        return nullptr;
    }
    Scene* scene = KitAccess::NewScene();
    Scene::Impl& s = *scene->m_Impl;
    // The links back to the SDK and the scene are filled in before the world is built, because
    // KitWorld is handed this Impl.
    s.sdk = this;
    s.self = scene;
    s.flags = desc.flags;
    // The order follows the dependencies: the dispatcher takes the configuration, and the world
    // takes all four objects.
    s.configuration = new btDefaultCollisionConfiguration();
    s.dispatcher = new KitDispatcher(s.configuration);
    // Replaces Bullet's algorithm for box against box. The dispatcher keeps the address, so the
    // function object inside the Impl must live as long as the dispatcher does.
    s.dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &s.boxBox);
    s.broadphase = new btDbvtBroadphase();
    s.solver = new btSequentialImpulseConstraintSolver();
    s.world = new KitWorld(s.dispatcher, s.broadphase, s.solver, s.configuration, s);
    s.world->setWorldUserInfo(scene);
    // Each row is a mask with one bit per group; all bits set means that every group collides with
    // every other to begin with.
    for (uint32_t& row : s.groupCollision)
        row = 0xFFFFFFFFu;
    scene->SetGravity(desc.gravity);
    // The first entry, with index 0, friction 0.5 and no bounce, exists from the start, so a new
    // scene's material list is never empty.
    s.materials.push_back(KitAccess::NewMaterial(*scene, 0, MaterialDesc {0.5f, 0.5f, 0.0f}));
    m_Impl->scenes.push_back(scene);
    return scene;
}

void SDK::ReleaseScene(Scene& scene)
{
    KitVector<Scene*>& scenes = m_Impl->scenes;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i] == &scene)
        {
            // Taken off the list before deletion, so that nothing walking the SDK's scenes meets a
            // dead one. The caller's reference is invalid afterwards.
            scenes.erase(scenes.begin() + ptrdiff_t(i));
            KitAccess::DeleteScene(&scene);
            return;
        }
    // Reached only when no entry matched; the scene passed in is then left alone.
    KIT_ERROR(kErrorInvalidParameter, "SDK::releaseScene: the scene is not this SDK's");
}

int SDK::GetSceneCount() const
{
    return int(m_Impl->scenes.size());
}

Allocator& SDK::GetAllocator() const
{
    return *m_Impl->allocator;
}

OutputStream& SDK::GetOutputStream() const
{
    return *m_Impl->output;
}
} // namespace PhysicsKit
