/*
 * Moves a capsule through the physics scene and carries the result back to the game object's
 * transform. The component owns one kit controller, made from a shared manager that must exist
 * first; without it, moves do nothing. Simple moves and root motion both add gravity to one
 * vertical speed and end in Move, which runs the kit's sweep, delivers the hits collected
 * meanwhile to scripts, then updates flags, velocity and transform. Changes coming from the
 * transform travel the other way, into the kit controller. Settings are pushed to the live
 * controller or, where they are only read at creation, cause it to be rebuilt.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "PlatformLayers/PhysicsKit/PhysicsKitController.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/RootMotionData.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
// Floor for the kit capsule's radius and height, so that a zero scale or size still yields
// positive dimensions.
const float kMinimumDimension = 0.00001f;

// The allocator the controller manager is given: the C heap.
class ControllerAllocator : public PhysicsKit::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 20
        // bytes at alignment 16 become 32.
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        return std::aligned_alloc(alignment, rounded);
    }
    void Free(void* memory) override { std::free(memory); }
};

// Keeps the allocator next to the manager that was given its address. The holder therefore lives
// on the heap at a fixed place and has to outlive the manager.
struct CharacterControllerManagerHolder
{
    ControllerAllocator allocator;
    PhysicsKit::ControllerManager* manager = nullptr;
};
CharacterControllerManagerHolder* s_Holder = nullptr;

// The one hit report every kit controller is given: the hits of the running
// move, handed over to it before any script runs.
class ControllerHitReport : public PhysicsKit::UserControllerHitReport
{
public:
    // Runs inside the kit's move, so it only queues a record; Move sends the messages once the kit
    // has returned. Objects that do not handle the message cost no record.
    int OnShapeHit(const PhysicsKit::ControllerShapeHit& hit) override
    {
        CharacterController* controller =
            hit.controller ? static_cast<CharacterController*>(hit.controller->GetUserData()) : nullptr;
        Kavio::GameObject* gameObject = controller ? controller->GetGameObjectPtr() : nullptr;
        if (!gameObject || !gameObject->WillHandleMessage(kControllerColliderHit))
            return 0;
        ControllerHitRecord record;
        record.collider = hit.shape ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = FromKit(hit.worldNormal);
        record.moveDirection = FromKit(hit.dir);
        record.moveLength = hit.length;
        records.push_back(record);
        return 0;
    }
    int OnControllerHit(const PhysicsKit::ControllersHit&) override { return 0; }
    std::vector<ControllerHitRecord> records;
};
ControllerHitReport s_HitReport;

// For a step near zero this returns 1 instead of dividing, so the velocity in Move is then the
// plain displacement. A step of 0.02 gives 50.
float InverseDeltaTime()
{
    const float dt = GetTimeInterface().GetDeltaTime();
    return dt <= 0.00001f ? 1.0f : 1.0f / dt;
}

PhysicsKit::ExtendedVec3 Extended(const Vector3f& v)
{
    return PhysicsKit::ExtendedVec3 {double(v.x), double(v.y), double(v.z)};
}
// Kit positions are doubles; precision beyond a float is lost here.
Vector3f Single(const PhysicsKit::ExtendedVec3& v)
{
    return Vector3f(float(v.x), float(v.y), float(v.z));
}

// The scripting object a hit is delivered as (null without the scripting
// runtime or its class).
MonoObject* NewManagedHit(CharacterController& controller, const ControllerHitRecord& record)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return nullptr;
    MonoClass* klass = manager->FindScriptClass("ControllerColliderHit", "KavioEngine", "KavioEngine.dll");
    if (!klass)
        return nullptr;
    MonoObject* hit = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass);
    if (!hit)
        return nullptr;
    struct Fields
    {
        MonoObject* controller;
        MonoObject* collider;
        Vector3f point, normal, moveDirection;
        float moveLength;
        int32_t push;
    } fields {Scripting::ScriptingWrapperFor(&controller), Scripting::ScriptingWrapperFor(record.collider), record.point, record.normal,
              record.moveDirection, record.moveLength, 0};
    const char* names[] = {"m_Controller", "m_Collider", "m_Point", "m_Normal", "m_MoveDirection", "m_MoveLength",
                           "m_Push"};
    // Mono takes a reference field's value as the object pointer itself and a value field's as the
    // address of the data, hence the mix. The order must match the names above, since the loop
    // pairs them by index.
    void* values[] = {fields.controller, fields.collider, &fields.point, &fields.normal, &fields.moveDirection,
                      &fields.moveLength, &fields.push};
    // A field the script class lacks is skipped, and the others are still filled in.
    for (int i = 0; i < 7; ++i)
        if (MonoClassField* field = KAVIO_RUNTIME.mono_class_get_field_from_name(klass, names[i]))
            KAVIO_RUNTIME.mono_field_set_value(hit, field, values[i]);
    return hit;
}

// The message value carries a pointer to the sender's RootMotionData, so the didApply mark set
// while handling it is visible to the sender.
void OnAnimatorMoveBuiltin(Object* receiver, int, MessageData& data)
{
    if (data.value)
        static_cast<CharacterController*>(receiver)->ApplyRootMotion(*reinterpret_cast<RootMotionData*>(data.value));
}

void RegisterClass_CharacterController()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Collider));
    Object::RegisterClass(int(ClassID::CharacterController), int(ClassID::Collider), "CharacterController",
                          int(sizeof(CharacterController)), ProduceObjectOfClass<CharacterController>, false);
}

void InitializeClass_CharacterController()
{
    RegisterMessageHandler(int(ClassID::CharacterController), kAnimatorMoveBuiltin, OnAnimatorMoveBuiltin,
                           kMessageRootMotion);
}
} // namespace

void CreateCharacterControllerManager()
{
    if (s_Holder)
        return;
    s_Holder = new CharacterControllerManagerHolder();
    // If the kit returns null the holder still exists, so later calls do not try again; Create
    // checks for the null manager.
    s_Holder->manager = PhysicsKit::NxCreateControllerManager(&s_Holder->allocator);
}

void ReleaseCharacterControllerManager()
{
    if (!s_Holder)
        return;
    // The manager goes first because its allocator is a member of the holder deleted next.
    if (s_Holder->manager)
        s_Holder->manager->Release();
    delete s_Holder;
    s_Holder = nullptr;
}

PhysicsKit::ControllerManager* GetCharacterControllerManager()
{
    // Null before creation and after release; callers in this component test for it.
    return s_Holder ? s_Holder->manager : nullptr;
}

CharacterController::CharacterController(MemoryLabel label, ObjectCreationMode creationMode)
    : Collider(label, creationMode)
{
}

CharacterController::~CharacterController()
{
    Cleanup();
}

// Only the component's own fields are stored: the collider base's material,
// trigger and enabled flags are not.
template <class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height", TransferMetaFlags(2048));
    transfer.Transfer(m_Radius, "m_Radius", TransferMetaFlags(2048));
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", TransferMetaFlags(2048));
    transfer.Transfer(m_StepOffset, "m_StepOffset", TransferMetaFlags(2048));
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", TransferMetaFlags(2048));
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Data of version 1 has its slope limit capped on reading: a stored 60 becomes 45, a stored 30
    // stays. The test is compiled only for the reader that knows the stored version.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

KAVIO_INSTANTIATE_TRANSFER(CharacterController)
KAVIO_DEFINE_TRANSFER_REDIRECTS(CharacterController)

void CharacterController::Reset()
{
    Collider::Reset();
    m_MinMoveDistance = 0.0f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f::zero;
}

void CharacterController::ResetWithContext()
{
    FitToBounds();
}

// Sizes the capsule symmetrically about the object's origin, measuring to the box's upper corner.
// A box with center (0, 1, 0) and extent (0.5, 1, 0.5) gives radius 0.5 and height 2 x (1 + 1) =
// 4. Without bounds, radius 0.5 and height 2 are used. The center setting is left as it is.
void CharacterController::FitToBounds()
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    AABB bounds;
    if (gameObject && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        m_Radius = std::max(c.x + e.x, c.z + e.z);
        UpdateKitSize();
        m_Height = 2.0f * (c.y + e.y);
        UpdateKitSize();
        return;
    }
    m_Radius = 0.5f;
    UpdateKitSize();
    m_Height = 2.0f;
    UpdateKitSize();
}

void CharacterController::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    // An inactive object gets no kit controller here.
    if (gameObject && gameObject->IsActive())
        Create(nullptr);
    Collider::AwakeAfterLoad(awakeMode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    // Stays false whatever was asked; a request for true is only reported.
    m_IsTrigger = false;
}

// Converts the component's total height into the kit's, which leaves out the two round caps. With
// height 2, radius 0.3 and scale 1 the result is radius 0.3 and height 2 - 0.6 = 1.4. The wider of
// the x and z scales sets the radius. When the caps use up the whole height, the floor applies and
// the capsule is nearly a sphere.
void CharacterController::ComputeKitRadiusAndHeight(float& radius, float& height) const
{
    Transform* transform = GetTransformPtr();
    const Vector3f s = transform ? transform->GetWorldScaleLossy() : Vector3f(1.0f, 1.0f, 1.0f);
    const float h = std::max(std::fabs(m_Height * s.y), kMinimumDimension);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    radius = std::max(r, kMinimumDimension);
    height = std::max(h - 2.0f * r, kMinimumDimension);
}

void CharacterController::UpdateKitSize()
{
    if (!m_Controller)
        return;
    float radius, height;
    ComputeKitRadiusAndHeight(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

AABB CharacterController::GetBounds()
{
    if (!m_Controller)
        return Collider::GetBounds();
    Transform* transform = GetTransformPtr();
    const Vector3f c = transform ? transform->TransformPoint(m_Center) : m_Center;
    float r, h;
    ComputeKitRadiusAndHeight(r, h);
    // Half the kit height plus one cap: 0.7 + 0.3 = 1 for the default size. The capsule stays
    // upright, so the object's rotation does not enter the extent.
    return AABB(c, Vector3f(r, h * 0.5f + r, r));
}

// Builds the kit controller from the current settings, replacing an existing one. It serves both
// activation and setters whose value is passed only through the descriptor.
void CharacterController::Create(Rigidbody*)
{
    PhysicsKit::ControllerManager* manager = GetCharacterControllerManager();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    Transform* transform = GetTransformPtr();
    PhysicsKit::CapsuleControllerDesc desc;
    desc.position = Extended(transform ? transform->TransformPoint(m_Center) : m_Center);
    desc.upDirection = 1;
    // The kit takes the cosine of the angle: 45 degrees give about 0.707. Angles past 90 would
    // turn negative and are held at 0.
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit * 2.0f * 3.1415927f / 360.0f));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &s_HitReport;
    desc.interactionFlag = 2;
    // The hit report casts this pointer back to find the component.
    desc.userData = this;
    ComputeKitRadiusAndHeight(desc.radius, desc.height);
    desc.climbingMode = 1;
    // The old controller goes even if no manager or scene is available, so the component then ends
    // up without one.
    if (m_Controller)
        Cleanup();
    if (!manager || !scene)
        return;
    // A refused descriptor (a negative skin width or step offset) leaves the
    // component without a kit controller: it then moves nothing.
    m_Controller = manager->CreateController(scene, desc);
    if (!m_Controller)
        return;
    m_Shape = m_Controller->GetActor()->GetShapes()[0];
    m_Shape->userData = this;
    // The layer becomes the shape's collision group, the same number that selects the matrix row
    // in Move.
    if (Kavio::GameObject* gameObject = GetGameObjectPtr())
        m_Shape->SetGroup(uint16_t(gameObject->GetLayer()));
    // The flag may have been set before this controller existed, so it is applied to each new one.
    m_Controller->SetCollision(m_DetectCollisions);
}

void CharacterController::Cleanup()
{
    if (!m_Controller)
        return;
    // Once the manager has been released there is nothing to hand the controller back to, and only
    // the pointers are dropped. The shape belongs to the controller's actor, so both are cleared
    // together. Repeated calls do nothing.
    if (PhysicsKit::ControllerManager* manager = GetCharacterControllerManager())
        manager->ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
}

// Takes over changes made to the transform from outside; a change of rotation alone has no effect
// here. Move silences this callback for its own write.
void CharacterController::TransformChanged(int changeMask)
{
    if (!m_Controller)
        return;
    if (changeMask & kScaleChanged)
        UpdateKitSize();
    if (changeMask & kPositionChanged)
    {
        Transform* transform = GetTransformPtr();
        m_Controller->SetPosition(Extended(transform ? transform->TransformPoint(m_Center) : m_Center));
        // Fall speed gathered at the old place must not carry over to the new one.
        m_VerticalSpeed = 0.0f;
    }
}

uint32_t CharacterController::Move(const Vector3f& displacement)
{
    if (!m_Controller)
        return 0;
    const Vector3f p0 = Single(m_Controller->GetPosition());
    m_Controller->ReportSceneChanged();
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    // All groups collide unless the layer has a row in the collision matrix.
    uint32_t groups = 0xFFFFFFFFu;
    if (PhysicsManager* physics = GetPhysicsManagerPtr())
    {
        const std::vector<uint32_t>& matrix = physics->GetLayerCollisionMatrix();
        const uint32_t layer = gameObject ? gameObject->GetLayer() : 0u;
        if (layer < matrix.size())
            groups = matrix[layer];
    }
    uint32_t flags = 0;
    m_Controller->Move(ToKit(displacement), groups, m_MinMoveDistance, flags, 1.0f, nullptr);

    const bool forbidden = IsImmediateDestroyForbidden();
    // Scripts run in the loop below while this object is still in use, so immediate destruction is
    // blocked. The previous state is kept and restored, which lets a move nested in a script's
    // handler leave the block in place.
    SetImmediateDestroyForbidden(true);
    std::vector<ControllerHitRecord> records;
    // Emptying the shared report before any script runs lets a handler call Move itself without
    // changing the list being walked.
    records.swap(s_HitReport.records);
    for (const ControllerHitRecord& record : records)
    {
        MessageData data;
        data.kind = kMessageManagedObject;
        data.value = reinterpret_cast<intptr_t>(NewManagedHit(*this, record));
        SendMessage(kControllerColliderHit, data);
        // A handler can cause the kit controller to be released. The remaining hits and the
        // transform update are then dropped, and the destruction block has to be restored on this
        // exit as well.
        if (!m_Controller)
        {
            SetImmediateDestroyForbidden(forbidden);
            return flags;
        }
    }
    SetImmediateDestroyForbidden(forbidden);

    m_CollisionFlags = flags;
    // Only downward speed is cleared; an upward one is kept.
    if ((flags & 4u) && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const Vector3f p1 = Single(m_Controller->GetPosition());
    // Taken from the distance really covered, so a blocked move reports less than was asked.
    // Covering 0.1 in 0.02 seconds gives 5.
    m_Velocity = (p1 - p0) * InverseDeltaTime();
    if (Transform* transform = GetTransformPtr())
    {
        // This component does not hear of the move it makes itself; the game
        // object's other components do.
        MessageHandler& handler = GetMessageHandler();
        const int classID = int(ClassID::CharacterController);
        const bool handled = handler.HasMessageCallback(classID, kTransformChanged.messageID);
        // Otherwise TransformChanged would answer this write by setting the kit position again and
        // clearing the vertical speed on every move.
        handler.SetMessageCallback(classID, kTransformChanged.messageID, false);
        // The kit position is the capsule's center, so the transform is placed such that its
        // center offset lands there.
        transform->SetPositionByOffsetPoint(p1, m_Center);
        handler.SetMessageCallback(classID, kTransformChanged.messageID, handled);
    }
    return flags;
}

// Takes a speed, not a displacement, and ignores its y: the vertical part comes from accumulated
// gravity. In the air the last grounded x and z are kept, so steering has no effect until landing.
bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const float dt = GetTimeInterface().GetDeltaTime();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    const Vector3f gravity = physics ? physics->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
    m_VerticalSpeed += gravity.y * dt;
    Vector3f motion;
    // Asked before moving, this reflects the state left by earlier moves; the return value
    // reflects the new one.
    if (IsGrounded())
    {
        motion = Vector3f(speed.x, m_VerticalSpeed, speed.z);
        m_LastGroundedSpeed = motion;
    }
    else
        motion = Vector3f(m_LastGroundedSpeed.x, m_VerticalSpeed, m_LastGroundedSpeed.z);
    Move(motion * dt);
    return IsGrounded();
}

void CharacterController::ApplyRootMotion(RootMotionData& motion)
{
    if (!m_Enabled)
        return;
    const float dt = GetTimeInterface().GetDeltaTime();
    PhysicsManager* physics = GetPhysicsManagerPtr();
    m_VerticalSpeed += (physics ? physics->GetGravity().y : -9.81f) * dt;
    const float w = std::clamp(motion.gravityWeight, 0.0f, 1.0f);
    const Vector3f& d = motion.deltaPosition;
    // Blends falling with the animation's own height change. With weight 0.5, a fall of -0.2 and
    // an animated rise of 0.1 the result is -0.05. The vertical speed keeps accumulating even at
    // weight 0.
    Move(Vector3f(d.x, w * (m_VerticalSpeed * dt) + (1.0f - w) * d.y, d.z));
    if (Transform* transform = GetTransformPtr())
        transform->SetRotationWithoutNormalizing(motion.targetRotation);
    motion.didApply = true;
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    UpdateKitSize();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    UpdateKitSize();
}

void CharacterController::SetCenter(const Vector3f& center)
{
    // The center is passed at creation, so a live controller is rebuilt; without one the value
    // waits for the next Create.
    m_Center = center;
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    // The kit can change this on a live controller, so no rebuild is needed.
    if (m_Controller)
        m_Controller->SetStepOffset(offset);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Stored even without a controller, because Create applies it later.
    m_DetectCollisions = detect;
    if (m_Controller)
        m_Controller->SetCollision(detect);
}

void RegisterCharacterControllerClass()
{
    RegisterClassImplementation(int(ClassID::CharacterController),
                                ClassCallbacks {RegisterClass_CharacterController, InitializeClass_CharacterController,
                                                nullptr, nullptr});
}
