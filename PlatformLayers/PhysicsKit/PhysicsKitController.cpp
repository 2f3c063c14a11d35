// The kit's character controllers (PhysicsKitController.h): sweep-and-slide
// over the scene's capsule sweep.

#include "PlatformLayers/PhysicsKit/PhysicsKitController.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace PhysicsKit
{
namespace
{
// Sideways passes slide along at most this many surfaces per move.
const int kMaxSlideIterations = 4;

// Zero passes, so a skin, step or slope limit may be switched off with 0. NaN and infinity fail
// the finite test.
bool FiniteNonNegative(float value)
{
    return std::isfinite(value) && value >= 0.0f;
}
bool FinitePositive(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// Positions and motions are worked out in double and narrowed to the kit's float vectors only when
// handed to the scene, the actor or a hit record.
struct V3
{
    double x = 0.0, y = 0.0, z = 0.0;
};
V3 operator+(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(V3 a)
{
    return std::sqrt(Dot(a, a));
}
Vec3 ToKit(V3 a)
{
    return Vec3 {float(a.x), float(a.y), float(a.z)};
}
V3 FromKit(Vec3 a)
{
    return {a.x, a.y, a.z};
}
} // namespace

bool CapsuleControllerDesc::IsValid() const
{
    // Only y as the up axis is accepted, because the vertical and sideways passes are written for
    // y. slopeLimit is compared with the y of a unit normal, so it is the cosine of the steepest
    // walkable angle: about 0.707 stands for 45 degrees.
    return upDirection == 1 && FiniteNonNegative(slopeLimit) && FiniteNonNegative(skinWidth) &&
           FiniteNonNegative(stepOffset) && FinitePositive(radius) && FinitePositive(height) &&
           std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z);
}

// Holds the controllers that CreateController made; ReleaseController takes each one out of the
// list before deleting it.
struct ControllerManager::Impl
{
    Allocator* allocator = nullptr;
    std::vector<Controller*> controllers;
};

// State of one capsule. position is its centre and height is the distance between the end-sphere
// centres, so the whole capsule is height plus twice the radius tall. radius and height repeat
// what the actor's shape holds and must be changed together with it.
struct Controller::Impl
{
    ControllerManager* manager = nullptr;
    Scene* scene = nullptr;
    Actor* actor = nullptr;
    ExtendedVec3 position;
    float slopeLimit = 0.0f;
    float skinWidth = 0.0f;
    float stepOffset = 0.0f;
    float radius = 0.0f;
    float height = 0.0f;
    bool collision = true;
    UserControllerHitReport* callback = nullptr;
    void* userData = nullptr;
    // Hits gathered during a move, handed to the callback only once the move is settled.
    std::vector<ControllerShapeHit> pending;

    // The capsule's end-sphere centres about `centre`.
    void Ends(V3 centre, Vec3& p0, Vec3& p1) const
    {
        p0 = ToKit(centre - V3 {0.0, height * 0.5, 0.0});
        p1 = ToKit(centre + V3 {0.0, height * 0.5, 0.0});
    }

    // Sweeps from `centre` by `motion`, counting what lies within the skin
    // beyond it (a surface met at a slant by the skin over the slant). Answers the distance the capsule may go (never past the
    // motion, never closer than the skin) and the closest hit.
    double Sweep(V3 centre, V3 motion, uint32_t groups, SweepQueryHit& hit, bool& touched) const
    {
        touched = false;
        const double length = Length(motion);
        if (length <= 0.0)
            return 0.0;
        const V3 direction = motion * (1.0 / length);
        // The sweep looks past the motion so that a surface just beyond its end still keeps its
        // skin gap. At a facing of 0.25 the gap along the motion is four skins, which is exactly
        // the extra reach.
        const double reach = length + 4.0 * skinWidth; // slants down to a quarter
        Vec3 p0, p1;
        Ends(centre, p0, p1);
        SweepQueryHit hits[1];
        const uint32_t count = scene->LinearCapsuleSweep(p0, p1, radius, ToKit(direction * reach),
                                                         kSweepStatics | kSweepDynamics, hits, 1, groups, actor);
        if (count == 0)
            return length;
        // The skin is kept along the normal of what was met, so an oblique
        // approach stops farther back along the motion.
        const double facing = -Dot(direction, FromKit(hits[0].normal));
        // The hit's t is a fraction of the reach, not of the motion. With length 1 and skin 0.1
        // the reach is 1.4; t = 0.5 puts the hit at 0.7, so a head-on approach may go 0.6 and one
        // with facing 0.5 only 0.5. The floor of 0.05 keeps a grazing or receding normal from
        // dividing by zero or flipping the sign.
        const double distance = double(hits[0].t) * reach - skinWidth / std::max(facing, 0.05);
        if (distance >= length)
            return length;
        touched = true;
        hit = hits[0];
        // A capsule already inside the skin gives a negative distance; it stays where it is
        // instead of being pushed back.
        return std::max(0.0, distance);
    }

    // Stores the hit with the motion that was asked of this pass, before it was cut short, as a
    // unit direction and a length.
    void Record(const SweepQueryHit& hit, V3 motion, Controller& self)
    {
        ControllerShapeHit record;
        record.controller = &self;
        record.shape = hit.hitShape;
        record.worldPos = ExtendedVec3 {hit.point.x, hit.point.y, hit.point.z};
        record.worldNormal = hit.normal;
        record.id = hit.faceID;
        const double length = Length(motion);
        record.dir = length > 0.0 ? ToKit(motion * (1.0 / length)) : Vec3 {};
        record.length = float(length);
        pending.push_back(record);
    }

    // One vertical pass; answers the distance travelled.
    double Vertical(V3& centre, double amount, uint32_t groups, bool& touched, float& normalY, Controller& self)
    {
        touched = false;
        normalY = 1.0f;
        if (amount == 0.0)
            return 0.0;
        const V3 motion {0.0, amount, 0.0};
        SweepQueryHit hit;
        const double travelled = Sweep(centre, motion, groups, hit, touched);
        // Sweep answers an unsigned distance, so the sign of the amount is put back here. The
        // centre moves before the slope is looked up, since that lookup aims from the contact
        // towards the capsule's new axis.
        centre = centre + V3 {0.0, amount > 0.0 ? travelled : -travelled, 0.0};
        if (touched)
        {
            normalY = SurfaceNormalY(hit, centre, groups);
            // Upward passes write this too. Attempt reads it only when its down pass touched, and
            // that pass has then overwritten it.
            lastDownHitY = hit.point.y;
            Record(hit, motion, self);
        }
        return travelled;
    }

    // The slope under a contact: a capsule resting on an edge touches it
    // with a slanted normal, which is no slope. A short ray just inside the
    // contact, towards the capsule's axis, finds the face there; when it
    // finds none close below, the contact is an edge and counts as flat.
    float SurfaceNormalY(const SweepQueryHit& hit, V3 centre, uint32_t groups) const
    {
        if (hit.normal.y >= slopeLimit)
            return hit.normal.y; // walkable whatever lies under it
        const double reach = 0.08, inward = 0.005, above = 0.01;
        V3 towards = V3 {centre.x - hit.point.x, 0.0, centre.z - hit.point.z};
        const double length = Length(towards);
        towards = length > 1e-9 ? towards * (inward / length) : V3 {};
        // The ray starts 0.01 above the contact and 0.005 nearer the axis, so with a reach of 0.08
        // it finds faces down to 0.07 below the contact. A contact straight under the axis has no
        // inward direction and is probed in place.
        const V3 origin = FromKit(hit.point) + towards + V3 {0.0, above, 0.0};
        Ray ray {ToKit(origin), Vec3 {0.0f, -1.0f, 0.0f}};
        RaycastHit face;
        Shape* shape = scene->RaycastClosestShape(ray, kAllShapes, face, groups, float(reach));
        // Meeting the controller's own actor counts as finding no face, so the contact is taken as
        // flat.
        if (!shape || &shape->GetActor() == actor)
            return 1.0f;
        return face.worldNormal.y;
    }

    // The sideways pass: slides along what it meets; steep surfaces are
    // met as walls (their horizontal normal), walkable ones along their own.
    bool Sideways(V3& centre, V3 motion, uint32_t groups, Controller& self)
    {
        bool touchedAny = false;
        for (int i = 0; i < kMaxSlideIterations && Length(motion) > 1e-7; ++i)
        {
            SweepQueryHit hit;
            bool touched = false;
            const double length = Length(motion);
            const double travelled = Sweep(centre, motion, groups, hit, touched);
            centre = centre + motion * (travelled / length);
            if (!touched)
                break;
            touchedAny = true;
            Record(hit, motion, self);
            V3 normal = FromKit(hit.normal);
            // Dropping the y of a steep normal keeps the slide from climbing the slope. A walkable
            // normal keeps its y, so the slide can gain height along a ramp.
            if (normal.y < slopeLimit || slopeLimit <= 0.0f)
                normal.y = 0.0;
            const double normalLength = Length(normal);
            // A purely vertical normal that was flattened leaves no direction to slide along, so
            // the pass ends.
            if (normalLength <= 1e-9)
                break;
            normal = normal * (1.0 / normalLength);
            // Only the part of the remaining motion that points into the surface is removed. A
            // motion of (1, 0, 0) stopped after 0.4 leaves (0.6, 0, 0); against the normal (-0.8,
            // 0, 0.6), into is -0.48 and the next motion is (0.216, 0, 0.288).
            const V3 rest = motion * ((length - travelled) / length);
            const double into = Dot(rest, normal);
            motion = into < 0.0 ? rest - normal * into : rest;
        }
        return touchedAny;
    }

    // One whole try at a move: up, sideways, then down. It changes the centre, the pending hits
    // and the ground fields but not the stored position, so Move can throw the result away and try
    // again.
    uint32_t Attempt(V3& centre, const Vec3& displacement, uint32_t groups, double lift, Controller& self)
    {
        uint32_t flags = 0;
        bool touched = false;
        float normalY = 1.0f;
        const V3 side {displacement.x, 0.0, displacement.z};
        const double up = lift + std::max(0.0, double(displacement.y));
        const double lifted = Vertical(centre, up, groups, touched, normalY, self);
        // A ceiling met by the step lift alone is not reported; the up flag needs an upward
        // displacement.
        if (touched && displacement.y > 0.0f)
            flags |= kControllerCollisionUp;
        if (Sideways(centre, side, groups, self))
            flags |= kControllerCollisionSides;
        // Takes back only the lift that was really gained, then adds the wanted fall. With a lift
        // of 0.3 stopped by a ceiling at 0.2 and a displacement of -0.1 the pass goes down 0.3. An
        // upward displacement is not taken back.
        const double down = std::min(lifted, lift) + std::max(0.0, -double(displacement.y));
        Vertical(centre, -down, groups, touched, normalY, self);
        if (touched)
            flags |= kControllerCollisionDown;
        // Without ground the values are set so that neither step test in Move can reject the move.
        lastGroundNormalY = touched ? normalY : 1.0f;
        groundHeight = touched ? lastDownHitY : -1e30;
        return flags;
    }
    float lastGroundNormalY = 1.0f;
    double groundHeight = -1e30; // where the last down pass touched
    double lastDownHitY = -1e30;
};

Controller::~Controller()
{
    delete m_Impl;
}

void Controller::Move(const Vec3& displacement, uint32_t activeGroups, float minDist, uint32_t& collisionFlags, float,
                      const void*)
{
    collisionFlags = 0;
    Impl& c = *m_Impl;
    if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z))
        return;
    const V3 wanted = FromKit(displacement);
    // Short moves are dropped, not saved up for the next call, and answer no collision flags, not
    // even for ground underfoot.
    if (Length(wanted) < double(minDist))
        return;
    const V3 start {c.position.x, c.position.y, c.position.z};
    const bool sideways = displacement.x != 0.0f || displacement.z != 0.0f;
    // The lift is used only with sideways motion; a purely vertical move has no step to climb.
    const double lift = sideways ? double(c.stepOffset) : 0.0;
    c.pending.clear();
    V3 centre = start;
    uint32_t flags = c.Attempt(centre, displacement, activeGroups, lift, *this);
    // A step that ends higher on a slope too steep to walk is not taken:
    // the move is made again without the lift.
    // So is one that stands on something higher above the capsule's foot
    // than the step offset.
    const double foot = start.y - c.height * 0.5 - c.radius - c.skinWidth;
    // With height 1, radius 0.4, skin 0.1 and a start at y = 1, the foot is at 0. For a step
    // offset of 0.3, ground touched at 0.25 is kept, while ground at 0.35 causes the second try.
    // The small margins absorb rounding.
    if (lift > 0.0 && (flags & kControllerCollisionDown) &&
        ((c.lastGroundNormalY < c.slopeLimit && centre.y > start.y + 1e-6) ||
         c.groundHeight - foot > double(c.stepOffset) + 1e-4))
    {
        // Hits of the rejected try must go, or the callback would hear of surfaces the final path
        // never met.
        c.pending.clear();
        centre = start;
        flags = c.Attempt(centre, displacement, activeGroups, 0.0, *this);
    }
    c.position = ExtendedVec3 {centre.x, centre.y, centre.z};
    c.actor->SetGlobalPosition(ToKit(centre));
    collisionFlags = flags;
    std::vector<ControllerShapeHit> hits;
    // The hits are moved to a local list because a callback may call Move again, which clears and
    // refills pending. Position, actor and flags are already set by then, so callbacks see the
    // finished move.
    hits.swap(c.pending);
    if (c.callback)
        for (const ControllerShapeHit& hit : hits)
            c.callback->OnShapeHit(hit);
}

// Places the capsule directly, without a sweep, so it may end up overlapping something. A position
// that is not finite changes nothing.
bool Controller::SetPosition(const ExtendedVec3& position)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    m_Impl->position = position;
    m_Impl->actor->SetGlobalPosition(ToKit(V3 {position.x, position.y, position.z}));
    return true;
}

const ExtendedVec3& Controller::GetPosition() const
{
    return m_Impl->position;
}
const ExtendedVec3& Controller::GetFilteredPosition() const
{
    return m_Impl->position;
}
Actor* Controller::GetActor() const
{
    return m_Impl->actor;
}
void Controller::SetStepOffset(float offset)
{
    m_Impl->stepOffset = offset;
}
float Controller::GetStepOffset() const
{
    return m_Impl->stepOffset;
}
void Controller::SetCollision(bool enabled)
{
    m_Impl->collision = enabled;
    // Sets the flag on the actor's shapes. The controller's own sweeps do not read it, so Move
    // goes on colliding.
    for (int i = 0; i < m_Impl->actor->GetShapeCount(); ++i)
        m_Impl->actor->GetShapes()[i]->SetFlag(kShapeDisableCollision, !enabled);
}
bool Controller::GetCollision() const
{
    return m_Impl->collision;
}
void Controller::ReportSceneChanged() {}
void* Controller::GetUserData() const
{
    return m_Impl->userData;
}
bool Controller::SetRadius(float radius)
{
    if (!FinitePositive(radius))
        return false;
    // The sweeps use the stored radius and the scene uses the shape's, so both change here. The
    // centre stays put: growing from 0.4 to 0.5 lowers the foot by 0.1.
    m_Impl->radius = radius;
    m_Impl->actor->GetShapes()[0]->SetRadius(radius);
    return true;
}
float Controller::GetRadius() const
{
    return m_Impl->radius;
}
bool Controller::SetHeight(float height)
{
    if (!FinitePositive(height))
        return false;
    // The centre stays put here too, so a height cut from 2 to 1 raises the foot by 0.5.
    m_Impl->height = height;
    m_Impl->actor->GetShapes()[0]->SetHeight(height);
    return true;
}
float Controller::GetHeight() const
{
    return m_Impl->height;
}
float Controller::GetSlopeLimit() const
{
    return m_Impl->slopeLimit;
}
float Controller::GetSkinWidth() const
{
    return m_Impl->skinWidth;
}

Controller* ControllerManager::CreateController(Scene* scene, const CapsuleControllerDesc& desc)
{
    if (!scene || !desc.IsValid())
        return nullptr;
    ShapeDesc shape;
    shape.type = kShapeCapsule;
    shape.radius = desc.radius;
    shape.height = desc.height;
    const ShapeDesc* shapes[] = {&shape};
    BodyDesc body;
    // The body is kinematic because Move and SetPosition alone decide where it goes.
    body.flags |= kBodyKinematic;
    ActorDesc actorDesc;
    actorDesc.globalPose.position = ToKit(V3 {desc.position.x, desc.position.y, desc.position.z});
    actorDesc.body = &body;
    actorDesc.shapes = shapes;
    actorDesc.shapeCount = 1;
    // Made before the controller, so a failure here leaves nothing to undo.
    Actor* actor = scene->CreateActor(actorDesc);
    if (!actor)
        return nullptr;
    Controller* controller = new Controller();
    controller->m_Impl = new Controller::Impl();
    Controller::Impl& c = *controller->m_Impl;
    c.manager = this;
    c.scene = scene;
    c.actor = actor;
    c.position = desc.position;
    c.slopeLimit = desc.slopeLimit;
    c.skinWidth = desc.skinWidth;
    c.stepOffset = desc.stepOffset;
    c.radius = desc.radius;
    c.height = desc.height;
    c.callback = desc.callback;
    c.userData = desc.userData;
    m_Impl->controllers.push_back(controller);
    return controller;
}

void ControllerManager::ReleaseController(Controller& controller)
{
    auto& list = m_Impl->controllers;
    auto found = std::find(list.begin(), list.end(), &controller);
    // A controller this manager does not hold is left alone.
    if (found == list.end())
        return;
    list.erase(found);
    // The actor must be released first, since its scene is reached through the controller's state,
    // which the delete frees. The scene therefore has to be alive still.
    controller.m_Impl->scene->ReleaseActor(*controller.m_Impl->actor);
    delete &controller;
}

int ControllerManager::GetNbControllers() const
{
    return int(m_Impl->controllers.size());
}

// Answers null outside the list. Indices of later controllers drop by one when an earlier one is
// released.
Controller* ControllerManager::GetController(int index) const
{
    if (index < 0 || index >= GetNbControllers())
        return nullptr;
    return m_Impl->controllers[size_t(index)];
}

void ControllerManager::PurgeControllers()
{
    // Each release removes its entry from the list, which is what ends this loop.
    while (!m_Impl->controllers.empty())
        ReleaseController(*m_Impl->controllers.back());
}

// Destroys the manager itself, so it must not be used after this call.
void ControllerManager::Release()
{
    NxReleaseControllerManager(this);
}

ControllerManager* NxCreateControllerManager(Allocator* allocator)
{
    if (!allocator)
        return nullptr;
    void* memory = allocator->Allocate(sizeof(ControllerManager), alignof(ControllerManager));
    if (!memory)
        return nullptr;
    // The manager lives in memory from the caller's allocator, which must therefore outlive it.
    ControllerManager* manager = new (memory) ControllerManager();
    manager->m_Impl = new ControllerManager::Impl();
    manager->m_Impl->allocator = allocator;
    return manager;
}

void NxReleaseControllerManager(ControllerManager* manager)
{
    if (!manager)
        return;
    // Controllers whose scene was released with the SDK went with it; the
    // caller releases the manager before the scene.
    manager->PurgeControllers();
    // Copied out first, because the state that holds it is deleted before the memory is given
    // back. The destructor is called by hand since the object was built in place and a plain
    // delete would not return the memory to this allocator.
    Allocator* allocator = manager->m_Impl->allocator;
    delete manager->m_Impl;
    manager->~ControllerManager();
    allocator->Free(manager);
}
} // namespace PhysicsKit
