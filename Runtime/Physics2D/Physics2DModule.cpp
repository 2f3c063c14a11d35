/*
 * Owns the module's process-wide state and ties its lifetime to the class table.
 * RegisterPhysics2DModule hands over callbacks, among them InitializePhysics2D and
 * CleanupPhysics2D under Physics2DSettings, which build and tear down the world, its manager and
 * the frame hooks. Between those two calls the hooks forward each fixed step and each frame to the
 * manager. Joint work goes through a replaceable Joint2DOperations object, which the destruction
 * listener uses to tell components that the library has destroyed their joints.
 */
#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Collision2DScripting.h"
#include "Runtime/Physics2D/ContactListener2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The world's gravity at creation: -9.81 as a float (-9.8100004).
const float kInitialGravity = -9.81f;

// Everything this file keeps for the process, as it is at process start.
struct Physics2DModuleState
{
    // Created and deleted by this module together with the world.
    Physics2DManager* manager = nullptr;
    b2World* world = nullptr;
    // Belongs to the world and is freed with it, so it is never destroyed on its own.
    b2Body* groundBody = nullptr;
    // Borrowed, not owned: it is set by SetJoint2DOperations, and null selects the shared null
    // operations.
    Joint2DOperations* jointOperations = nullptr;
};
Physics2DModuleState s_Physics2DState;

// A b2World stores only a pointer to its filter. The function-local static is built on the first
// call and stays valid for every world made afterwards.
ContactFilter2D& GetContactFilter2D()
{
    static ContactFilter2D s_Filter;
    return s_Filter;
}

// Joints the library destroys with a body reach their components.
class JointDestructionListener : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint* joint) override
    {
        // The library frees the joint once this call returns, so the component has to drop its
        // pointer now. A joint without user data has no component to tell.
        if (Object* component = Box2DAdapter::GetUserData<Object>(joint))
            GetJoint2DOperations().ForgetJoint(*component);
    }
    // The library declares both overloads pure virtual, so this one must exist even though
    // fixtures need no action here.
    void SayGoodbye(b2Fixture*) override {}
};

JointDestructionListener& GetJointDestructionListener()
{
    static JointDestructionListener s_Listener;
    return s_Listener;
}

// The base class with its empty methods serves as the null object, so callers of
// GetJoint2DOperations need no null check.
Joint2DOperations& NullJointOperations()
{
    static Joint2DOperations s_Null;
    return s_Null;
}

// A test's reset while the classes were never cleaned up: the world goes
// after the objects (which still destroy their bodies) and the class
// clean-up callbacks.
void ResetPhysics2DModuleState()
{
    // Clean-up must come first, while the pointers are still there to delete. The assignment after
    // it also clears jointOperations, which CleanupPhysics2D leaves alone.
    CleanupPhysics2D();
    s_Physics2DState = Physics2DModuleState();
}
// The constant exists for its initialiser, which registers the reset during static initialisation.
const bool s_Physics2DStateResetRegistered = RegisterStateReset(ResetPhysics2DModuleState, kStateResetObjects + 3);
} // namespace

void InitializePhysics2D()
{
    // The world pointer marks the module as started, so a repeated call creates nothing and leaves
    // the hooks as they are.
    if (s_Physics2DState.world)
        return;
    // The manager's constructor looks up the classes derived from Collider2D, so they must already
    // be in the class table here.
    s_Physics2DState.manager = new Physics2DManager();
    s_Physics2DState.world = new b2World(b2Vec2(0.0f, kInitialGravity));
    s_Physics2DState.world->SetContactListener(&GetContactListener2D());
    s_Physics2DState.world->SetContactFilter(&GetContactFilter2D());
    s_Physics2DState.world->SetDestructionListener(&GetJointDestructionListener());
    // A default b2BodyDef describes a static body at the origin, which is what the ground body
    // needs.
    const b2BodyDef ground;
    s_Physics2DState.groundBody = s_Physics2DState.world->CreateBody(&ground);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The hooks go in after the world and manager exist, so a hook call finds both ready.
    callbacks.SetFrameHook(kFrameHookPhysics2DSimulate, Physics2DFixedUpdateHook);
    callbacks.SetFrameHook(kFrameHookPhysics2DInterpolation, Physics2DInterpolateHook);
    InstallCollision2DConversion();
}

void CleanupPhysics2D()
{
    RemoveCollision2DConversion();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // Each slot is cleared only while it still holds this module's function; a hook someone else
    // has put there since stays installed.
    if (callbacks.GetFrameHook(kFrameHookPhysics2DSimulate) == Physics2DFixedUpdateHook)
        callbacks.SetFrameHook(kFrameHookPhysics2DSimulate, nullptr);
    if (callbacks.GetFrameHook(kFrameHookPhysics2DInterpolation) == Physics2DInterpolateHook)
        callbacks.SetFrameHook(kFrameHookPhysics2DInterpolation, nullptr);
    // The world's destruction ends every contact without a callback; the
    // listener forgets what it kept of them.
    delete s_Physics2DState.world;
    // Cleared straight after the delete, so GetPhysics2DWorld and GetPhysics2DGroundBody answer
    // null rather than a freed object.
    s_Physics2DState.world = nullptr;
    s_Physics2DState.groundBody = nullptr;
    // Deleting null does nothing, so a clean-up that follows another one, as a state reset can
    // cause, passes through both deletes.
    delete s_Physics2DState.manager;
    s_Physics2DState.manager = nullptr;
    GetContactListener2D().Clear();
}

Physics2DManager* GetPhysics2DManager()
{
    return s_Physics2DState.manager;
}

b2World* GetPhysics2DWorld()
{
    return s_Physics2DState.world;
}

b2Body* GetPhysics2DGroundBody()
{
    return s_Physics2DState.groundBody;
}

// A plain function, because the hook slot holds a function pointer; CleanupPhysics2D recognises
// its own hook by comparing against this address.
void Physics2DFixedUpdateHook()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->FixedUpdate();
}

void Physics2DInterpolateHook()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->Interpolate();
}

Joint2DOperations& GetJoint2DOperations()
{
    return s_Physics2DState.jointOperations ? *s_Physics2DState.jointOperations : NullJointOperations();
}

// Only the pointer is kept, so the object must outlive its installation or be replaced, with null
// for instance, before it is destroyed.
void SetJoint2DOperations(Joint2DOperations* operations)
{
    s_Physics2DState.jointOperations = operations;
}

// Only stores function pointers; nothing is created until the class table runs them. In each entry
// the first callback registers the class, the second initialises it and the fourth cleans it up;
// the third is null throughout.
void RegisterPhysics2DModule()
{
    // The settings class carries the start and end of the whole module, so the world exists from
    // its initialise callback until its clean-up callback.
    RegisterClassImplementation(int(ClassID::Physics2DSettings),
                                ClassCallbacks {RegisterClass_Physics2DSettings, InitializePhysics2D, nullptr, CleanupPhysics2D});
    RegisterClassImplementation(int(ClassID::Rigidbody2D),
                                ClassCallbacks {RegisterClass_Rigidbody2D, InitializeClass_Rigidbody2D, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Collider2D),
                                ClassCallbacks {RegisterClass_Collider2D, InitializeClass_Collider2D, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::CircleCollider2D),
                                ClassCallbacks {RegisterClass_CircleCollider2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::BoxCollider2D),
                                ClassCallbacks {RegisterClass_BoxCollider2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::EdgeCollider2D),
                                ClassCallbacks {RegisterClass_EdgeCollider2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::PhysicsMaterial2D),
                                ClassCallbacks {RegisterClass_PhysicsMaterial2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::PolygonColliderBase2D),
                                ClassCallbacks {RegisterClass_PolygonColliderBase2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::PolygonCollider2D),
                                ClassCallbacks {RegisterClass_PolygonCollider2D, nullptr, nullptr, nullptr});
    // Besides the settings, Joint2D is the only class here with a clean-up callback. The concrete
    // joints below supply just their registration and rely on this base entry for start-up and
    // clean-up.
    RegisterClassImplementation(int(ClassID::Joint2D),
                                ClassCallbacks {RegisterClass_Joint2D, InitializeClass_Joint2D, nullptr, CleanupClass_Joint2D});
    RegisterClassImplementation(int(ClassID::AnchoredJoint2D),
                                ClassCallbacks {RegisterClass_AnchoredJoint2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::DistanceJoint2D),
                                ClassCallbacks {RegisterClass_DistanceJoint2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::SpringJoint2D),
                                ClassCallbacks {RegisterClass_SpringJoint2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::HingeJoint2D),
                                ClassCallbacks {RegisterClass_HingeJoint2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::SliderJoint2D),
                                ClassCallbacks {RegisterClass_SliderJoint2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::WheelJoint2D),
                                ClassCallbacks {RegisterClass_WheelJoint2D, nullptr, nullptr, nullptr});
}
