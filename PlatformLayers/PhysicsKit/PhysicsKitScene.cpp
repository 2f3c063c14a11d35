// Scenes: the Bullet world, the step (with what the kit adds around
// Bullet's own), the collision filters and the contact reports.

#include "PlatformLayers/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>

#include <algorithm>

namespace PhysicsKit
{
namespace
{
// CreateActor puts the kit actor in the body's user pointer. A collision object without one gives
// null, so callers that go through Bullet's manifolds or candidate pairs test the result before
// they use it.
Actor* ActorOf(const btCollisionObject* object)
{
    return static_cast<Actor*>(object->getUserPointer());
}

// An actor without a body counts as not awake, whatever Bullet's activation state says of the
// rigid body that stands for it.
bool IsAwakeBody(const Actor& actor)
{
    const Actor::Impl& a = KitAccess::Of(actor);
    return a.dynamic && a.body->getActivationState() != ISLAND_SLEEPING;
}

// The smaller creation number goes first, so the order of the arguments does not matter: serials 7
// and 3 give the key (3, 7) either way round. Setting, clearing and looking up an ignored pair all
// rely on this.
std::pair<uint64_t, uint64_t> PairKey(const Shape& a, const Shape& b)
{
    const uint64_t sa = KitAccess::Of(a).serial, sb = KitAccess::Of(b).serial;
    return sa < sb ? std::make_pair(sa, sb) : std::make_pair(sb, sa);
}

bool IsAwakeOrMoving(const Actor& actor)
{
    return IsAwakeBody(actor);
}
} // namespace

// Bullet numbers a compound's children in its contact points and sweep hits, and the child's user
// pointer leads back to the kit shape. An index outside the child list, such as -1, gives null,
// which callers must expect.
Shape* ChildShape(const Actor& actor, int index)
{
    const btCompoundShape* compound = KitAccess::Of(actor).compound;
    if (index < 0 || index >= compound->getNumChildShapes())
        return nullptr;
    return static_cast<Shape*>(compound->getChildShape(index)->getUserPointer());
}

const Shape* KitShapeOf(const btCollisionObjectWrapper* wrapper)
{
    // A compound's child carries its kit shape; the parts Bullet makes of it
    // (a mesh's triangles) carry none and lead up to it.
    for (; wrapper; wrapper = wrapper->m_parent)
        if (const void* shape = wrapper->getCollisionShape()->getUserPointer())
            return static_cast<const Shape*>(shape);
    return nullptr;
}

// Bullet's own test goes first and refuses, among others, a pair in which both bodies are
// inactive. An object with no kit actor is then left to Bullet's answer alone.
// ClampContinuousMotion asks the same question, so its sweeps and the ordinary contacts follow one
// filter.
bool KitDispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1)
{
    if (!btCollisionDispatcher::needsCollision(body0, body1))
        return false;
    const Actor* a = ActorOf(body0);
    const Actor* b = ActorOf(body1);
    if (!a || !b)
        return true;
    const Actor::Impl& ia = KitAccess::Of(*a);
    const Actor::Impl& ib = KitAccess::Of(*b);
    if ((ia.actorFlags | ib.actorFlags) & kActorDisableCollision)
        return false;
    // This answers for the whole actors: one pair of shapes that may meet is enough to let the
    // bodies through. Single shape pairs are judged by ShapePairTested.
    return KitAccess::Of(*ia.scene).ShapesMayCollide(*a, *b);
}

namespace
{
// Collides two boxes that are each grown a little, then moves the points back to the true
// surfaces. The box detector gives points only for boxes that overlap, so the growth lets contacts
// appear while there is still a small gap, and the solver sees them before the boxes sink in.
class KitBoxBoxAlgorithm : public btActivatingCollisionAlgorithm
{
public:
    KitBoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                       const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1)
    {
        // The filter is asked once, here. A pair it refuses gets no manifold and processCollision
        // does nothing for it, so a later change of filter needs the pair to be made anew. The
        // manifold belongs to this object, and the destructor gives it back.
        if (m_dispatcher->needsCollision(body0->getCollisionObject(), body1->getCollisionObject()))
            m_manifold = m_dispatcher->getNewManifold(body0->getCollisionObject(), body1->getCollisionObject());
    }
    ~KitBoxBoxAlgorithm() override
    {
        if (m_manifold)
            m_dispatcher->releaseManifold(m_manifold);
    }
    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& dispatchInfo, btManifoldResult* result) override
    {
        if (!m_manifold)
            return;
        // This has to come before the detector runs, because the points it finds go through the
        // result into this manifold.
        result->setPersistentManifold(m_manifold);
        // Each box grows by half the breaking threshold, so together they start to overlap at a
        // gap of about the full threshold, the distance at which a persistent contact would be
        // dropped.
        const btScalar grow = m_manifold->getContactBreakingThreshold() * 0.5f;
        const btBoxShape* a = static_cast<const btBoxShape*>(body0->getCollisionShape());
        const btBoxShape* b = static_cast<const btBoxShape*>(body1->getCollisionShape());
        const btBoxShape grownA(a->getHalfExtentsWithMargin() + btVector3(grow, grow, grow));
        const btBoxShape grownB(b->getHalfExtentsWithMargin() + btVector3(grow, grow, grow));
        // Points on B's grown surface go back onto B: in along the normal,
        // and within its faces.
        struct TrueSurfaces : btDiscreteCollisionDetectorInterface::Result
        {
            btManifoldResult* out;
            btScalar grow;
            btTransform boxB;
            btVector3 halfB;
            void setShapeIdentifiersA(int part, int index) override { out->setShapeIdentifiersA(part, index); }
            void setShapeIdentifiersB(int part, int index) override { out->setShapeIdentifiersB(part, index); }
            void addContactPoint(const btVector3& normalOnB, const btVector3& pointOnB, btScalar depth) override
            {
                // The normal on B points towards A, so going against it by the growth leads from
                // the grown surface to the true one. The clamp below handles what still hangs over
                // an edge: with a half extent of 1 and a growth of 0.01, a local x of 1.01 becomes
                // 1.
                btVector3 local = boxB.invXform(pointOnB - normalOnB * grow);
                local.setMax(-halfB);
                local.setMin(halfB);
                // The detector measured between the grown surfaces, so both growths are added
                // back. With a growth of 0.01, true surfaces 0.005 apart come in as -0.015 and go
                // out as +0.005. Negative values are penetration.
                out->addContactPoint(normalOnB, boxB(local), depth + 2.0f * grow);
            }
        } surfaces;
        surfaces.out = result;
        surfaces.grow = grow;
        surfaces.boxB = body1->getWorldTransform();
        surfaces.halfB = b->getHalfExtentsWithMargin();
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        btBoxBoxDetector detector(&grownA, &grownB);
        detector.getClosestPoints(input, surfaces, dispatchInfo.m_debugDraw);
        // The points persist (their impulses start the solver) until they
        // part or slide away.
        result->refreshContactPoints();
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        // A fraction of 1 means no impact within the step. Fast bodies are held back by
        // ClampContinuousMotion instead.
        return 1.0f;
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_manifold)
            manifolds.push_back(m_manifold);
    }

private:
    btPersistentManifold* m_manifold = nullptr;
};
} // namespace

btCollisionAlgorithm* KitBoxBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                    const btCollisionObjectWrapper* body0,
                                                                    const btCollisionObjectWrapper* body1)
{
    // Bullet destroys an algorithm by calling its destructor and handing the memory back to the
    // dispatcher, so the memory has to come from the dispatcher and not from plain new.
    void* memory = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(KitBoxBoxAlgorithm));
    return new (memory) KitBoxBoxAlgorithm(info, body0, body1);
}

// Bullet calls this inside its step, after finding contacts and before solving them. That is the
// moment to take trigger points out: any later and the solver would already have pushed bodies
// away from triggers. Simulate also calls it directly for a step of no length.
void KitWorld::performDiscreteCollisionDetection()
{
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    m_Scene->CollectTriggerPoints();
}

Scene* KitAccess::NewScene()
{
    Scene* scene = KitNew<Scene>();
    scene->m_Impl = KitNew<Scene::Impl>();
    return scene;
}

// Things go in order of dependence: cloths and joints while the actors they may hold still exist,
// then the actors through the ordinary release, then materials. The loops end because each release
// takes its entry out of the list.
void KitAccess::DeleteScene(Scene* scene)
{
    Scene::Impl& s = *scene->m_Impl;
    ReleaseSceneCloths(*scene);
    while (!s.joints.empty())
        scene->ReleaseJoint(*s.joints.back());
    KitDelete(s.worldBody);
    s.worldBody = nullptr;
    while (!s.actors.empty())
        scene->ReleaseActor(*s.actors.back());
    for (Material* material : s.materials)
        DeleteMaterial(material);
    s.materials.clear();
    // The world goes first because its destructor still uses the broadphase and the dispatcher to
    // clean up. The configuration goes last, since the dispatcher works with the pools and
    // algorithm makers it owns.
    delete s.world;
    delete s.solver;
    delete s.broadphase;
    delete s.dispatcher;
    delete s.configuration;
    KitDelete(scene->m_Impl);
    KitDelete(scene);
}

Scene::~Scene() = default;

SDK& Scene::GetSDK() const
{
    return *m_Impl->sdk;
}

void Scene::SetGravity(const Vec3& gravity)
{
    if (!IsFinite(gravity))
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::setGravity: the gravity is not finite");
        return;
    }
    m_Impl->gravity = gravity;
    m_Impl->world->setGravity(ToBt(gravity));
    // Bullet gives the new gravity to awake bodies only; sleeping ones get it
    // too, so that they fall with it when they wake.
    for (Actor* actor : m_Impl->actors)
        KitAccess::Of(*actor).ApplyGravityFlag();
}

Vec3 Scene::GetGravity() const
{
    return m_Impl->gravity;
}

void Scene::SetTiming(float maxTimestep, uint32_t maxIterations, int method)
{
    if (!Positive(maxTimestep))
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::setTiming: the time step is not positive");
        return;
    }
    m_Impl->maxTimestep = maxTimestep;
    m_Impl->maxIterations = maxIterations;
    m_Impl->timingMethod = method;
}

void Scene::Impl::ApplySolverSettings()
{
    btContactSolverInfo& info = world->getSolverInfo();
    const float* p = KitAccess::Of(*sdk).parameters;
    // Bodies rest sunk into each other by about half the skin width (within
    // it, also after gravity's pull of the step); relative speeds below the
    // bounce threshold (stored negative) do not bounce.
    info.m_linearSlop = p[kParamSkinWidth] * 0.5f;
    info.m_restitutionVelocityThreshold = -p[kParamBounceThreshold];
    // One iteration count for the scene: the highest an awake body asks for.
    uint32_t iterations = 1;
    // Sleeping bodies have no say, so one costly body at rest does not slow the scene. With awake
    // bodies asking for 4 and 8 and a sleeping one for 30, the scene runs 8; with nobody awake it
    // runs 1.
    for (Actor* actor : actors)
    {
        const Actor::Impl& a = KitAccess::Of(*actor);
        if (a.IsSimulated() && a.body->getActivationState() != ISLAND_SLEEPING && a.solverIterations > iterations)
            iterations = a.solverIterations;
    }
    info.m_numIterations = int(iterations);
}

void Scene::Impl::StepBodiesBefore(float elapsed)
{
    // Both arrays run parallel to the actor list and are read by index after Bullet's step, so the
    // list must keep its order and length until StepBodiesAfter is done.
    wakeCountersBefore.resize(actors.size());
    continuousFrom.resize(actors.size());
    for (size_t i = 0; i < actors.size(); ++i)
    {
        Actor::Impl& a = KitAccess::Of(*actors[i]);
        // Zero stays in place for a body that sleeps now. If the step wakes it, its counter ends
        // above zero, and StepBodiesAfter takes that as a restart.
        wakeCountersBefore[i] = 0.0f;
        // The body's origin is its mass centre, not the actor's own origin. ClampContinuousMotion
        // starts its sweep here, so it has to be noted before anything moves.
        continuousFrom[i] = a.body->getWorldTransform().getOrigin();
        if (!a.dynamic)
            continue;
        if (a.IsKinematic())
        {
            // Bullet moves a kinematic body to its target at the step's start
            // and gives it the velocity of that move.
            if (a.hasTarget)
            {
                // Bullet derives a kinematic body's velocity from the difference between the
                // interpolation pose and the world pose, so the old pose is stored before the new
                // one is set. A target 0.1 away in a step of 0.02 gives a velocity of 5, which
                // pushes whatever it touches. In the other order the velocity would be zero.
                a.body->setInterpolationWorldTransform(a.body->getWorldTransform());
                a.body->setWorldTransform(a.target * a.massLocal);
                a.hasTarget = false;
            }
            continue;
        }
        // Forces gathered on a sleeping body are not cleared by this loop; they are applied in the
        // first step that finds it awake.
        if (a.body->getActivationState() == ISLAND_SLEEPING)
            continue;
        wakeCountersBefore[i] = a.WakeCounter();
        // The smooth amounts are impulses to be spread over the step, and dividing by its length
        // makes them forces. An amount of 2 over a step of 0.02 becomes a force of 100, which
        // delivers 2 again by the end of the step.
        const btVector3 force = a.force + a.smoothLinear / elapsed;
        const btVector3 torque = a.torque + a.smoothAngular / elapsed;
        if (!force.isZero())
            a.body->applyCentralForce(force);
        if (!torque.isZero())
            a.body->applyTorque(torque);
        a.force.setZero();
        a.torque.setZero();
        a.smoothLinear.setZero();
        a.smoothAngular.setZero();
        // Damping takes max(0, 1 - damping x step) of the velocity a step:
        // Bullet's factor (1 - d)^step made to match it for this step.
        if (a.dampingStep != elapsed)
        {
            auto bulletDamping = [elapsed](float damping)
            {
                // With damping 0.5 and a step of 0.02 the body should keep 0.99 of its velocity.
                // The factor is then 1 - 0.99^50, about 0.395, and Bullet's 0.605^0.02 gives 0.99
                // back. Damping 60 would leave less than nothing, so the factor becomes 1 and the
                // velocity is stopped.
                const float keep = 1.0f - damping * elapsed;
                return keep <= 0.0f ? 1.0f : 1.0f - std::pow(keep, 1.0f / elapsed);
            };
            a.body->setDamping(bulletDamping(a.linearDamping), bulletDamping(a.angularDamping));
            // The powers are worked out again only when the step length differs from the one
            // remembered here. New damping values therefore reach Bullet through this path only
            // once dampingStep no longer matches.
            a.dampingStep = elapsed;
        }
    }
}

void Scene::Impl::StepBodiesAfter(float elapsed)
{
    for (size_t i = 0; i < actors.size(); ++i)
    {
        Actor::Impl& a = KitAccess::Of(*actors[i]);
        if (!a.IsSimulated())
            continue;
        // A body that fell asleep may still hold a small remainder of velocity. It is cleared so
        // that the body does not wake with it or report motion while at rest.
        if (a.body->getActivationState() == ISLAND_SLEEPING)
        {
            a.body->setLinearVelocity(btVector3(0, 0, 0));
            a.body->setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        // A negative limit on the body means it has none of its own and takes the kit's default
        // parameter.
        const float maximum = a.maxAngularVelocity >= 0.0f ? a.maxAngularVelocity
                                                           : a.DefaultParameter(kParamMaxAngularVelocity);
        const btVector3 w = a.body->getAngularVelocity();
        const float length = w.length();
        // Scaling the whole vector keeps the axis of rotation: at a limit of 7, a spin of length
        // 14 has each component halved.
        if (length > maximum && length > 0.0f)
            a.body->setAngularVelocity(w * (maximum / length));
        // Bullet restarts its sleep clock from zero when a body moves or is
        // woken by a touch; the kit's counter restarts at the reset value
        // instead (or keeps what it had above that).
        const float before = wakeCountersBefore[i];
        // A counter that is higher after the step than before it shows that Bullet restarted its
        // clock. The value the body would have had anyway, its old counter less the step, is kept
        // if it lies above the reset value: 1.0 before a step of 0.02 goes on as 0.98 in that
        // case.
        if (a.WakeCounter() > before)
        {
            const float counter = before - elapsed;
            a.SetWakeCounter(counter > kWakeCounterResetValue ? counter : kWakeCounterResetValue);
        }
    }
}

// Runs the whole step before it returns and only stores the reports; FetchResults hands them to
// the sinks. The guard is held throughout.
void Scene::Simulate(float elapsed)
{
    SceneWriteGuard guard(this);
    Impl& s = *m_Impl;
    if (!std::isfinite(elapsed) || elapsed < 0.0f)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::simulate: the elapsed time is negative or not finite");
        return;
    }
    // Reports that were not fetched since the last call are dropped here, so each step needs its
    // own FetchResults if no event is to be missed.
    s.pendingReports.clear();
    s.pendingPoints.clear();
    s.pendingTriggerReports.clear();
    s.ApplySolverSettings();
    // Bullet takes no step at all for a time it holds to be fuzzily zero, so such tiny times go
    // the same way as zero. This also keeps the divisions by the elapsed time out of reach of such
    // values.
    if (elapsed == 0.0f || btFuzzyZero(elapsed))
    {
        // Collision detection alone: contacts and reports, nothing moves but
        // kinematic bodies, which are put at their targets.
        for (Actor* actor : s.actors)
        {
            Actor::Impl& a = KitAccess::Of(*actor);
            if (a.IsKinematic() && a.hasTarget)
            {
                a.body->setWorldTransform(a.target * a.massLocal);
                // Both poses are set alike, so this move leaves no difference from which Bullet
                // could later derive a velocity.
                a.body->setInterpolationWorldTransform(a.body->getWorldTransform());
                a.hasTarget = false;
            }
        }
        s.world->performDiscreteCollisionDetection();
        s.FindTriggerReports();
        s.FindReports(0.0f);
        return;
    }
    s.StepWheels(elapsed);
    s.StepBodiesBefore(elapsed);
    s.StepJointsBefore(elapsed);
    // With no substeps allowed Bullet takes one step of exactly the elapsed time, instead of fixed
    // slices with a remainder carried over. The forces and damping prepared by StepBodiesBefore
    // are worked out for that one length.
    s.world->stepSimulation(elapsed, 0, elapsed);
    // This needs the poses after the motion, and has to come before FindReports, which looks at
    // the final poses to tell whether a new pair still touches.
    s.ClampContinuousMotion();
    s.StepBodiesAfter(elapsed);
    s.StepJointsAfter(elapsed);
    StepSceneCloths(*this, elapsed);
    s.FindTriggerReports();
    s.FindReports(elapsed);
}

// Continuous collision, by hand (Bullet sweeps only bodies of one convex
// shape): a body that moved farther than its swept radius in the step is
// swept as a sphere of that radius from where its mass centre was; at the
// first shape it meets it stops there, keeping its velocity for the next
// step's contacts.
void Scene::Impl::ClampContinuousMotion()
{
    struct Sweep : btCollisionWorld::ClosestConvexResultCallback
    {
        Sweep(const btVector3& from, const btVector3& to, const btCollisionObject* self, KitDispatcher* kitDispatcher)
            : ClosestConvexResultCallback(from, to), me(self), dispatcher(kitDispatcher)
        {
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override
        {
            const btCollisionObject* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            // Whole objects are refused here before any shape is swept: the body itself, what the
            // broadphase groups exclude, actors whose contacts have no response, and pairs the
            // kit's filter rejects. None of these may stop a body in flight.
            return other != me && ClosestConvexResultCallback::needsCollision(proxy) && other->hasContactResponse() &&
                   dispatcher->needsCollision(me, other);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
        {
            // A compound's child comes as the triangle index: triggers and
            // filtered children are passed.
            const Actor* mine = ActorOf(me);
            const Actor* other = ActorOf(result.m_hitCollisionObject);
            // A body whose Bullet shape is not the kit's compound carries its one shape directly.
            // The hit's triangle index, if any, then does not number a child, so child 0 is taken.
            const bool single = other && result.m_hitCollisionObject->getCollisionShape() != KitAccess::Of(*other).compound;
            if (mine && other && (single || result.m_localShapeInfo))
            {
                const Shape* hitShape =
                    single ? ChildShape(*other, 0) : ChildShape(*other, result.m_localShapeInfo->m_triangleIndex);
                bool tested = false;
                // One shape of the moving actor that may meet the hit shape is enough, because the
                // sphere stands for the whole actor. A hit that leads to no kit shape does not
                // count.
                for (const Shape* shape : KitAccess::Of(*mine).shapes)
                    tested = tested || (hitShape && KitAccess::Of(*KitAccess::Of(*mine).scene).ShapePairTested(*shape, *hitShape) &&
                                        !KitAccess::Of(*shape).IsTrigger() && !KitAccess::Of(*hitShape).IsTrigger());
                // Giving back the fraction unchanged tells Bullet that nothing nearer was found,
                // so the sweep goes on to whatever lies behind this shape.
                if (!tested)
                    return m_closestHitFraction;
            }
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        const btCollisionObject* me;
        KitDispatcher* dispatcher;
    };
    for (size_t i = 0; i < actors.size() && i < continuousFrom.size(); ++i)
    {
        Actor::Impl& a = KitAccess::Of(*actors[i]);
        const btScalar radius = a.body->getCcdSweptSphereRadius();
        // Only simulated bodies with both a swept radius and a motion threshold take part. A
        // kinematic body has to reach its target whatever stands in its way.
        if (!a.IsSimulated() || radius <= 0.0f || a.body->getCcdMotionThreshold() <= 0.0f)
            continue;
        btTransform moved = a.body->getWorldTransform();
        const btVector3 from = continuousFrom[i];
        const btVector3 motion = moved.getOrigin() - from;
        if (motion.length2() <= a.body->getCcdSquareMotionThreshold())
            continue;
        btSphereShape sphere(radius);
        Sweep sweep(from, moved.getOrigin(), a.body, dispatcher);
        // The callback starts with Bullet's default groups. It takes over those of the body's own
        // broadphase entry so that the sweep meets what the body itself would meet.
        sweep.m_collisionFilterGroup = a.body->getBroadphaseHandle()->m_collisionFilterGroup;
        sweep.m_collisionFilterMask = a.body->getBroadphaseHandle()->m_collisionFilterMask;
        // Both ends use the final rotation, so the sweep is a pure shift. For a sphere the
        // rotation makes no difference anyway.
        const btQuaternion rotation = moved.getRotation();
        world->convexSweepTest(&sphere, btTransform(rotation, from), btTransform(rotation, moved.getOrigin()), sweep, 0.0f);
        if (sweep.hasHit() && sweep.m_closestHitFraction < 1.0f)
        {
            // A body that went from x = 0 to x = 10 and met something at fraction 0.3 is put back
            // to x = 3. It keeps the rotation it reached in the step.
            moved.setOrigin(from + motion * sweep.m_closestHitFraction);
            a.body->setWorldTransform(moved);
            a.body->setInterpolationWorldTransform(moved);
            // The broadphase box was made for the place the body has just been taken back from, so
            // it has to follow.
            a.UpdateAabb();
        }
    }
}

// Whether a new pair's manifolds [first, last) of `found` keep a point at
// the bodies' poses after the step's motion: within the breaking distance
// along its normal, as Bullet's next collision detection keeps it.
bool Scene::Impl::PairHoldsAfterStep(size_t first, size_t last) const
{
    for (size_t m = first; m < last; ++m)
    {
        // The entry holds an index into the dispatcher's list and not a pointer, so it is good
        // only as long as no manifold is added or released after FindReports has filled the list.
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(found[m].manifold);
        const btTransform& a = manifold->getBody0()->getWorldTransform();
        const btTransform& b = manifold->getBody1()->getWorldTransform();
        const btScalar threshold = manifold->getContactBreakingThreshold();
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // The local points move with the bodies, while the normal stays as the detection left
            // it. With a threshold of 0.02, surfaces that touched and then moved 0.01 apart along
            // the normal still hold; at 0.03 they have parted.
            const btVector3 onA = a(point.m_localPointA);
            const btVector3 onB = b(point.m_localPointB);
            // A point that slid sideways is renewed elsewhere, not parted.
            if ((onA - onB).dot(point.m_normalWorldOnB) <= threshold)
                return true;
        }
    }
    return false;
}

// The points of trigger shapes found by the collision detection: the pairs
// they overlap in (a point of negative separation), taken out of the
// manifolds so that nothing responds to them.
void Scene::Impl::CollectTriggerPoints()
{
    triggerFound.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const Actor* a = ActorOf(manifold->getBody0());
        const Actor* b = ActorOf(manifold->getBody1());
        if (!a || !b || (!KitAccess::Of(*a).triggerCount && !KitAccess::Of(*b).triggerCount))
            continue;
        // Bullet fills the gap of a removed point with the last one. Going from the end means that
        // the point moved down has already been looked at; going upwards would skip it.
        for (int p = manifold->getNumContacts() - 1; p >= 0; --p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            Shape* first = ChildShape(*a, point.m_index0);
            Shape* second = ChildShape(*b, point.m_index1);
            if (!first || !second)
                continue;
            const bool firstTrigger = KitAccess::Of(*first).IsTrigger();
            if (!firstTrigger && !KitAccess::Of(*second).IsTrigger())
                continue;
            // Bullet also keeps points for shapes that are merely close. Those are no overlap and
            // are not recorded, but they too are removed below, as they could otherwise act on the
            // bodies.
            if (point.getDistance() < 0.0f)
            {
                // ShapePairTested refuses two triggers, so normally one side is the trigger and
                // the other is what entered it.
                Shape* trigger = firstTrigger ? first : second;
                Shape* other = firstTrigger ? second : first;
                triggerFound.push_back(TriggerPair {KitAccess::Of(*trigger).serial, KitAccess::Of(*other).serial,
                                                    trigger, other});
            }
            manifold->removeContactPoint(p);
        }
    }
}

// The overlaps now against those of the last step, as for contacts: a new
// one enters, one that goes on stays (reported while either body is awake;
// a pair of sleeping or static actors the detection skips goes on
// silently), one gone leaves.
void Scene::Impl::FindTriggerReports()
{
    // A resting pair is not run through the detection again, and its points were taken out of the
    // manifold when it was last found. Without this carrying over, a body that falls asleep inside
    // a trigger would be reported as leaving.
    for (const TriggerPair& pair : triggerPairs)
        if (!IsAwakeOrMoving(*KitAccess::Of(*pair.trigger).actor) &&
            !IsAwakeOrMoving(*KitAccess::Of(*pair.other).actor))
            triggerFound.push_back(pair);
    std::sort(triggerFound.begin(), triggerFound.end());
    // An overlap with several points, such as a box lying in a trigger with four corners, was
    // recorded once per point and shrinks to one entry. This needs the sort above, and so does the
    // walk below.
    triggerFound.erase(std::unique(triggerFound.begin(), triggerFound.end(),
                                   [](const TriggerPair& x, const TriggerPair& y) { return x.SameKey(y); }),
                       triggerFound.end());
    auto report = [this](const TriggerPair& pair, uint32_t status)
    {
        if (triggerReport && (KitAccess::Of(*pair.trigger).flags & status))
            pendingTriggerReports.push_back(PendingTriggerReport {pair.trigger, pair.other, status});
    };
    // Both lists are sorted, so one walk compares them. If the last step held pairs A and B and
    // this one holds A and C, in that order, then A stays, B leaves when C is reached, and C
    // enters.
    size_t before = 0;
    for (const TriggerPair& pair : triggerFound)
    {
        while (before < triggerPairs.size() && triggerPairs[before] < pair)
            report(triggerPairs[before++], kShapeTriggerOnLeave);
        const bool continued = before < triggerPairs.size() && triggerPairs[before].SameKey(pair);
        if (continued)
        {
            ++before;
            if (IsAwakeOrMoving(*KitAccess::Of(*pair.trigger).actor) || IsAwakeOrMoving(*KitAccess::Of(*pair.other).actor))
                report(pair, kShapeTriggerOnStay);
        }
        else
            report(pair, kShapeTriggerOnEnter);
    }
    while (before < triggerPairs.size())
        report(triggerPairs[before++], kShapeTriggerOnLeave);
    // What was found becomes the base for the next comparison, and the swap lets both vectors keep
    // their memory.
    triggerPairs.swap(triggerFound);
    triggerFound.clear();
}

bool Scene::FlushStream()
{
    return true;
}

void Scene::FlushCaches() {}

// Trigger reports go out first, then contacts, then broken joints. A sink may release shapes and
// actors while these loops run: ForgetShape and ForgetActor blank the entries in place and leave
// the lists' lengths alone, so the loops can go on.
bool Scene::FetchResults()
{
    Impl& s = *m_Impl;
    if (s.triggerReport)
    {
        // A shape released by an earlier report's sink is gone: its reports
        // are dropped.
        for (size_t i = 0; i < s.pendingTriggerReports.size(); ++i)
        {
            // The entry is copied, so a release inside the sink that blanks the stored one does
            // not change the report being delivered.
            const PendingTriggerReport report = s.pendingTriggerReports[i];
            if (report.trigger && report.other)
                s.triggerReport->OnTrigger(*report.trigger, *report.other, report.status);
        }
    }
    s.pendingTriggerReports.clear();
    if (s.contactReport)
    {
        for (const PendingContactReport& report : s.pendingReports)
        {
            // An actor released by an earlier report's sink is gone: its
            // reports are dropped.
            if (!report.actors[0] || !report.actors[1])
                continue;
            ContactPair pair;
            pair.actors[0] = report.actors[0];
            pair.actors[1] = report.actors[1];
            pair.sumNormalForce = report.sumNormalForce;
            pair.sumFrictionForce = report.sumFrictionForce;
            // The points belong to the scene and are cleared after the loop, so a sink that needs
            // them later has to copy them. A pair that stopped touching has no points and gets
            // null.
            pair.points = report.pointCount ? &s.pendingPoints[report.firstPoint] : nullptr;
            pair.pointCount = int(report.pointCount);
            s.contactReport->OnContactNotify(pair, report.events);
        }
    }
    s.pendingReports.clear();
    s.pendingPoints.clear();
    s.ReportJointBreaks();
    return true;
}

// The touching pairs now against those after the last step: a pair new in
// the list has begun touching, one gone from it has stopped, one in both
// goes on (a pair whose bodies both sleep, or sleep and are static, goes on
// without a report). Pairs are keyed by creation numbers, so the reports come
// in the same order on every run.
void Scene::Impl::FindReports(float elapsed)
{
    // One entry per touching manifold, sorted by pair (then manifold): a
    // pair's manifolds (one per touching child pair of two compounds) are one run.
    found.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold for bodies that are merely near each other. One emptied by
        // CollectTriggerPoints also drops out here, so a pure trigger overlap does not become a
        // contact.
        if (manifold->getNumContacts() == 0)
            continue;
        Actor* a = ActorOf(manifold->getBody0());
        Actor* b = ActorOf(manifold->getBody1());
        if (!a || !b)
            continue;
        uint64_t sa = KitAccess::Of(*a).serial, sb = KitAccess::Of(*b).serial;
        // The actor created first becomes number 0, whatever order Bullet uses. For serials 9 and
        // 4 the key is (4, 9) and the flag is set, which later turns round the normal, the
        // friction and the two child indices.
        const bool swapped = sa > sb;
        if (swapped)
        {
            std::swap(sa, sb);
            std::swap(a, b);
        }
        found.push_back(TouchingPair {sa, sb, a, b, i, swapped});
    }
    std::sort(found.begin(), found.end(), [](const TouchingPair& x, const TouchingPair& y)
              { return x < y || (x.SameKey(y) && x.manifold < y.manifold); });

    // The run [first, last) of `found` holds the pair's manifolds (empty for
    // a pair that stopped touching).
    auto report = [this, elapsed](const TouchingPair& pair, uint32_t events, size_t first, size_t last)
    {
        const Actor::Impl& a0 = KitAccess::Of(*pair.actor0);
        const Actor::Impl& a1 = KitAccess::Of(*pair.actor1);
        // The pair's group entry masks the events, and a pair left with none costs nothing more.
        // Without a sink nothing is recorded either, so one set after Simulate does not receive
        // that step's contacts.
        events &= actorGroupPairFlags[a0.group][a1.group];
        if (!events || !contactReport)
            return;
        // The start of the points is kept as an index because the vector may move as it grows. The
        // count is taken from the difference once all the pair's manifolds have been added.
        PendingContactReport pending {{pair.actor0, pair.actor1}, events, Vec3(), Vec3(), pendingPoints.size(), 0};
        btVector3 normalForce(0, 0, 0), frictionForce(0, 0, 0);
        for (size_t m = first; m < last; ++m)
        {
            const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(found[m].manifold);
            const bool swapped = found[m].swapped;
            for (int p = 0; p < manifold->getNumContacts(); ++p)
            {
                const btManifoldPoint& point = manifold->getContactPoint(p);
                // Bullet's normal points from its second body to its first.
                const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                ContactPoint contact;
                contact.shapes[0] = ChildShape(*pair.actor0, swapped ? point.m_index1 : point.m_index0);
                contact.shapes[1] = ChildShape(*pair.actor1, swapped ? point.m_index0 : point.m_index1);
                contact.point = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
                contact.normal = FromBt(normal);
                contact.separation = point.getDistance();
                pendingPoints.push_back(contact);
                if (elapsed > 0.0f)
                {
                    // The solver leaves impulses, and dividing by the step gives the mean force:
                    // an impulse of 0.5 over 0.02 is a force of 25. In a step of no length the
                    // sums stay zero.
                    normalForce += normal * (point.getAppliedImpulse() / elapsed);
                    const btVector3 friction = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                               point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
                    frictionForce += (swapped ? -friction : friction) / elapsed;
                }
            }
        }
        pending.sumNormalForce = FromBt(normalForce);
        pending.sumFrictionForce = FromBt(frictionForce);
        pending.pointCount = pendingPoints.size() - pending.firstPoint;
        pendingReports.push_back(pending);
    };

    // The pairs now, one each, become the touching list for the next step.
    next.clear();
    size_t before = 0;
    for (size_t first = 0; first < found.size();)
    {
        size_t last = first + 1;
        while (last < found.size() && found[last].SameKey(found[first]))
            ++last;
        const TouchingPair& pair = found[first];
        // Old pairs that sort before the current one can no longer turn up in the list, so they
        // have ended. They are reported without points, as their run is empty.
        while (before < touching.size() && touching[before] < pair)
        {
            report(touching[before], kNotifyOnEndTouch, 0, 0);
            ++before;
        }
        const bool continued = before < touching.size() && touching[before].SameKey(pair);
        if (continued)
            ++before;
        // Asked only for pairs that are new, and only if time has passed, since otherwise nothing
        // could have parted. Such a pair is left out of the next list, or the following step would
        // report its end a second time.
        if (!continued && elapsed > 0.0f && !PairHoldsAfterStep(first, last))
        {
            // Found by this step's collision detection and parted by its
            // motion: it began and ended touching in the step.
            report(pair, kNotifyOnStartTouch | kNotifyOnEndTouch, first, last);
            first = last;
            continue;
        }
        if (!continued)
            report(pair, kNotifyOnStartTouch | kNotifyOnTouch, first, last);
        else if (IsAwakeBody(*pair.actor0) || IsAwakeBody(*pair.actor1))
            report(pair, kNotifyOnTouch, first, last);
        // A resting pair is kept here even though it was not reported, so it does not count as new
        // when one of its bodies wakes.
        next.push_back(pair);
        first = last;
    }
    while (before < touching.size())
    {
        report(touching[before], kNotifyOnEndTouch, 0, 0);
        ++before;
    }
    touching.swap(next);
}

void Scene::Impl::ForgetShape(Shape& shape)
{
    const uint64_t serial = KitAccess::Of(shape).serial;
    // No leave report follows for a shape that is gone. Erasing this way keeps the order of the
    // rest, on which the walk in FindTriggerReports depends.
    triggerPairs.erase(std::remove_if(triggerPairs.begin(), triggerPairs.end(), [serial](const TriggerPair& pair)
                                      { return pair.triggerSerial == serial || pair.otherSerial == serial; }),
                       triggerPairs.end());
    // The entry is blanked and not erased, because FetchResults may be going through this list
    // right now.
    for (PendingTriggerReport& report : pendingTriggerReports)
        if (report.trigger == &shape || report.other == &shape)
            report.trigger = report.other = nullptr;
}

void Scene::Impl::ForgetActor(Actor& actor)
{
    const uint64_t serial = KitAccess::Of(actor).serial;
    // Pairs of a released actor end without a report, since the sink would be handed an actor that
    // no longer exists. Pending reports are blanked in place, as for shapes.
    touching.erase(std::remove_if(touching.begin(), touching.end(), [serial](const TouchingPair& pair)
                                  { return pair.serial0 == serial || pair.serial1 == serial; }),
                   touching.end());
    for (PendingContactReport& report : pendingReports)
        if (report.actors[0] == &actor || report.actors[1] == &actor)
            report.actors[0] = report.actors[1] = nullptr;
}

bool Scene::Impl::ShapePairTested(const Shape& a, const Shape& b) const
{
    const Shape::Impl& sa = KitAccess::Of(a);
    const Shape::Impl& sb = KitAccess::Of(b);
    if ((sa.flags | sb.flags) & kShapeDisableCollision)
        return false;
    const bool triggers = sa.IsTrigger() || sb.IsTrigger();
    if (sa.IsTrigger() && sb.IsTrigger())
        return false;
    const Actor::Impl& aa = KitAccess::Of(*sa.actor);
    const Actor::Impl& ab = KitAccess::Of(*sb.actor);
    // A trigger pair needs only an actor with a body, while a solid pair needs one that is
    // simulated.
    if (triggers ? !(aa.dynamic || ab.dynamic) : !(aa.IsSimulated() || ab.IsSimulated()))
        return false;
    // One row is enough, because SetGroupCollisionFlag writes both directions.
    if (!(groupCollision[sa.group] & (1u << sb.group)))
        return false;
    // An ignored pair counts on both of its shapes, so if either counter is zero the set need not
    // be searched.
    if (sa.ignoredPairs && sb.ignoredPairs && ignoredShapePairs.count(PairKey(a, b)))
        return false;
    return true;
}

bool Scene::Impl::ShapesMayCollide(const Actor& a, const Actor& b) const
{
    const Actor::Impl& ia = KitAccess::Of(a);
    const Actor::Impl& ib = KitAccess::Of(b);
    // Only when both actors have shapes with ignored pairs can such a pair lie between them. Then
    // each combination is tried; otherwise the group masks give the answer without a loop over
    // shapes.
    if (ia.shapesWithIgnoredPairs && ib.shapesWithIgnoredPairs)
    {
        for (const Shape* sa : ia.shapes)
            for (const Shape* sb : ib.shapes)
                if (ShapePairTested(*sa, *sb))
                    return true;
        return false;
    }
    auto meet = [this](uint32_t first, uint32_t second)
    {
        // Each round handles the lowest set bit and then clears it: a mask of binary 0110 visits
        // groups 1 and 2. The loop ends at zero, for which counting trailing zeros is undefined.
        for (uint32_t groups = first; groups; groups &= groups - 1)
            if (groupCollision[__builtin_ctz(groups)] & second)
                return true;
        return false;
    };
    // Contacts need a simulated body, trigger overlaps a body of any kind.
    if ((ia.IsSimulated() || ib.IsSimulated()) && meet(ia.groupMask, ib.groupMask))
        return true;
    return (ia.dynamic || ib.dynamic) &&
           (meet(ia.triggerGroupMask, ib.groupMask) || meet(ia.groupMask, ib.triggerGroupMask));
}

const Material& Scene::Impl::MaterialOrDefault(uint16_t index) const
{
    // Slot 0 holds the default. CreateMaterial begins at 1 and ReleaseMaterial refuses 0, so a
    // shape whose material was released falls back to it.
    if (index < materials.size() && materials[index])
        return *materials[index];
    return *materials[0];
}

// Actors -------------------------------------------------------------------

Actor* Scene::CreateActor(const ActorDesc& desc)
{
    SceneWriteGuard guard(this);
    Impl& s = *m_Impl;
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::createActor: the actor descriptor is invalid");
        return nullptr;
    }
    Actor* actor = KitAccess::NewActor();
    Actor::Impl& a = KitAccess::Of(*actor);
    a.scene = this;
    a.self = actor;
    // Each actor takes a new number, so the pair keys and the order of the reports follow creation
    // and not memory addresses.
    a.serial = s.nextSerial++;
    actor->userData = desc.userData;
    a.group = desc.group;
    a.actorFlags = desc.flags;
    a.compound = new btCompoundShape(true, desc.shapeCount > 0 ? desc.shapeCount : 1);
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, a.compound, btVector3(0, 0, 0));
    info.m_friction = 0.5f;
    a.body = new btRigidBody(info);
    a.body->setUserPointer(actor);
    // This flag makes Bullet call the contact callback for points that involve the body.
    int collisionFlags = a.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    // Contacts are still found and can be reported, but nothing is pushed by them.
    if (desc.flags & kActorDisableResponse)
        collisionFlags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    a.body->setCollisionFlags(collisionFlags);
    if (const BodyDesc* body = desc.body)
    {
        a.dynamic = true;
        a.massLocal = ToBt(body->massLocalPose);
        a.mass = body->mass;
        a.inertia = ToBt(body->massSpaceInertia);
        a.bodyFlags = body->flags;
        a.linearDamping = body->linearDamping;
        a.angularDamping = body->angularDamping;
        a.maxAngularVelocity = body->maxAngularVelocity;
        a.sleepLinearVelocity = body->sleepLinearVelocity;
        a.sleepAngularVelocity = body->sleepAngularVelocity;
        a.solverIterations = body->solverIterationCount;
        // The descriptor's damping is kept on the actor only. StepBodiesBefore turns it into
        // Bullet's factor once the length of the step is known.
        a.body->setDamping(0.0f, 0.0f);
        a.ApplyMassProperties();
        a.ApplyFactors();
        a.ApplySleepThresholds();
        a.body->setLinearVelocity(ToBt(body->linearVelocity));
        a.body->setAngularVelocity(ToBt(body->angularVelocity));
    }
    // Bullet places a body by its mass centre, so the mass pose must be known by now. An unrotated
    // actor at x = 2 with its mass centre at 0.5 puts the body at 2.5.
    a.body->setWorldTransform(ToBt(desc.globalPose) * a.massLocal);
    a.body->setInterpolationWorldTransform(a.body->getWorldTransform());
    for (int i = 0; i < desc.shapeCount; ++i)
        KitAccess::CreateShape(*actor, *desc.shapes[i]);
    a.AddToWorld();
    if (a.dynamic)
    {
        // Bullet hands a body the world's gravity when it is added, so the actor's own choice has
        // to be applied after that.
        a.ApplyGravityFlag();
        if (desc.body->wakeUpCounter > 0.0f)
            actor->WakeUp(desc.body->wakeUpCounter);
        else
            actor->PutToSleep();
        // A mass of zero or less asks for one worked out from the density, which is possible only
        // now that the shapes are there.
        if (desc.body->mass <= 0.0f)
            actor->UpdateMassFromShapes(desc.density, 0.0f);
    }
    s.actors.push_back(actor);
    return actor;
}

void Scene::ReleaseActor(Actor& actor)
{
    SceneWriteGuard guard(this);
    Impl& s = *m_Impl;
    auto found = std::find(s.actors.begin(), s.actors.end(), &actor);
    if (found == s.actors.end())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::releaseActor: the actor is not this scene's");
        return;
    }
    // The actor leaves the list first. Cloths, joints and reports then let go of it while it is
    // still whole, and only after it has left the world are its shapes released and its memory
    // freed.
    s.actors.erase(found);
    DetachClothsFrom(*this, actor);
    s.UnbindJoints(actor);
    s.ForgetActor(actor);
    Actor::Impl& a = KitAccess::Of(actor);
    a.RemoveFromWorld();
    while (!a.shapes.empty())
        actor.ReleaseShape(*a.shapes.back());
    KitAccess::DeleteActor(&actor);
}

int Scene::GetActorCount() const
{
    return int(m_Impl->actors.size());
}

Actor* const* Scene::GetActors() const
{
    return m_Impl->actors.data();
}

int Scene::GetStaticShapeCount() const
{
    return m_Impl->staticShapeCount;
}

int Scene::GetJointCount() const
{
    return int(m_Impl->joints.size());
}

// Materials ----------------------------------------------------------------

Material* Scene::CreateMaterial(const MaterialDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::createMaterial: the material descriptor is invalid");
        return nullptr;
    }
    KitVector<Material*>& materials = m_Impl->materials;
    // The lowest free slot is taken: with 1 and 3 in use and 2 released, the new material gets 2.
    // The highest index handed out is 0xFFFE.
    size_t index = 1;
    while (index < materials.size() && materials[index])
        ++index;
    if (index > 0xFFFE)
    {
        KIT_ERROR(kErrorOutOfMemory, "Scene::createMaterial: every material index is taken");
        return nullptr;
    }
    Material* material = KitAccess::NewMaterial(*this, uint16_t(index), desc);
    if (index == materials.size())
        materials.push_back(material);
    else
        materials[index] = material;
    return material;
}

void Scene::ReleaseMaterial(Material& material)
{
    KitVector<Material*>& materials = m_Impl->materials;
    const uint16_t index = material.GetIndex();
    if (index == 0 || index >= materials.size() || materials[index] != &material)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::releaseMaterial: not a releasable material of this scene");
        return;
    }
    // The slot is emptied and not closed up, so the other materials keep their indices. A shape
    // that still holds this index uses the default until a new material takes the slot, and then
    // that one.
    materials[index] = nullptr;
    KitAccess::DeleteMaterial(&material);
}

Material* Scene::GetMaterialFromIndex(uint16_t index) const
{
    return index < m_Impl->materials.size() ? m_Impl->materials[index] : nullptr;
}

int Scene::GetMaterialCount() const
{
    int count = 0;
    for (Material* material : m_Impl->materials)
        count += material ? 1 : 0;
    return count;
}

// Filters and reports ------------------------------------------------------

void Scene::SetGroupCollisionFlag(uint16_t group1, uint16_t group2, bool collide)
{
    SceneWriteGuard guard(this);
    if (group1 >= 32 || group2 >= 32)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::setGroupCollisionFlag: groups are 0 to 31");
        return;
    }
    // Each row is a 32-bit mask of the groups that its group meets, hence the limit of 32. Both
    // rows are kept alike, because readers look at only one of them.
    uint32_t* rows = m_Impl->groupCollision;
    if (collide)
    {
        rows[group1] |= 1u << group2;
        rows[group2] |= 1u << group1;
    }
    else
    {
        rows[group1] &= ~(1u << group2);
        rows[group2] &= ~(1u << group1);
    }
    // Pairs that already exist were judged by the old flags, so actors with a shape in either
    // group have theirs made anew.
    const uint32_t groups = (1u << group1) | (1u << group2);
    for (Actor* actor : m_Impl->actors)
        if (KitAccess::Of(*actor).groupMask & groups)
            KitAccess::Of(*actor).ResetPairs();
}

bool Scene::GetGroupCollisionFlag(uint16_t group1, uint16_t group2) const
{
    if (group1 >= 32 || group2 >= 32)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::getGroupCollisionFlag: groups are 0 to 31");
        return false;
    }
    return (m_Impl->groupCollision[group1] & (1u << group2)) != 0;
}

void Scene::SetShapePairFlags(Shape& shape1, Shape& shape2, uint32_t flags)
{
    if (&shape1 == &shape2 || KitAccess::Of(*KitAccess::Of(shape1).actor).scene != this ||
        KitAccess::Of(*KitAccess::Of(shape2).actor).scene != this)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::setShapePairFlags: two different shapes of this scene are needed");
        return;
    }
    const auto key = PairKey(shape1, shape2);
    const bool had = m_Impl->ignoredShapePairs.count(key) != 0;
    const bool ignore = (flags & kShapePairIgnore) != 0;
    // Nothing changes, so the counters below must not move either: ignoring the same pair twice
    // would otherwise count it twice and clear it once.
    if (had == ignore)
        return;
    const int change = ignore ? 1 : -1;
    if (ignore)
        m_Impl->ignoredShapePairs.insert(key);
    else
        m_Impl->ignoredShapePairs.erase(key);
    for (Shape* shape : {&shape1, &shape2})
    {
        Shape::Impl& s = KitAccess::Of(*shape);
        Actor::Impl& a = KitAccess::Of(*s.actor);
        const bool hadAny = s.ignoredPairs != 0;
        s.ignoredPairs += change;
        // The actor counts shapes that have at least one ignored pair, so it moves only when a
        // shape's own count leaves or reaches zero. Going from 1 to 2 changes nothing here; going
        // from 1 to 0 takes one off.
        if (hadAny != (s.ignoredPairs != 0))
            a.shapesWithIgnoredPairs += change;
        a.ResetPairs();
    }
}

uint32_t Scene::GetShapePairFlags(Shape& shape1, Shape& shape2) const
{
    return m_Impl->ignoredShapePairs.count(PairKey(shape1, shape2)) ? kShapePairIgnore : 0u;
}

void Scene::SetActorGroupPairFlags(uint16_t group1, uint16_t group2, uint32_t flags)
{
    if (group1 >= 32 || group2 >= 32)
    {
        KIT_ERROR(kErrorInvalidParameter, "Scene::setActorGroupPairFlags: actor groups are 0 to 31");
        return;
    }
    // Both directions are written because FindReports reads the entry in order of creation, which
    // has nothing to do with the order given here.
    m_Impl->actorGroupPairFlags[group1][group2] = flags;
    m_Impl->actorGroupPairFlags[group2][group1] = flags;
}

uint32_t Scene::GetActorGroupPairFlags(uint16_t group1, uint16_t group2) const
{
    // Unlike the setter, this raises no error: a group out of range simply has no events.
    if (group1 >= 32 || group2 >= 32)
        return 0;
    return m_Impl->actorGroupPairFlags[group1][group2];
}

void Scene::SetUserContactReport(ContactReport* report)
{
    // Only the pointer is kept, so the sink has to outlive its use here. Null stops contacts from
    // being recorded, and FetchResults then drops those still pending.
    m_Impl->contactReport = report;
}

ContactReport* Scene::GetUserContactReport() const
{
    return m_Impl->contactReport;
}

void Scene::SetUserTriggerReport(TriggerReport* report)
{
    m_Impl->triggerReport = report;
}

TriggerReport* Scene::GetUserTriggerReport() const
{
    return m_Impl->triggerReport;
}
} // namespace PhysicsKit
