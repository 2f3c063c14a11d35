#pragma once

// The 2D physics module: its classes (Physics2DSettings 19, Rigidbody2D 50,
// Collider2D 53 with the box, circle, edge and polygon colliders 61, 58, 68,
// 69 and 60, PhysicsMaterial2D 62, the joints 230 and 229 with the five
// concrete ones 231 to 235) handed to the class table, and the module state that
// lives for the whole process: the one 2D world, its static ground body, the
// manager that steps it, the contact listener and the contact filter.
//
// The world is made when the classes are initialised (InitializePhysics2D,
// the initialise callback of Physics2DSettings) and destroyed at their
// clean-up; scene loads never make it again. Its gravity starts at
// (0, -9.81); the settings apply theirs when they are awakened. The start
// installs the two frame hooks of the 2D slots: the fixed step (right after
// the 3D one, in every fixed-step iteration) and the interpolation (once a
// frame after the fixed steps).
//
// Before the start and after the clean-up the accessors answer null and the
// frame routine has no 2D hooks. Main thread only.

class b2World;
class b2Body;
class b2Joint;
class Physics2DManager;
class Object;

// Hands the module's classes to the class table (before RegisterAllClasses);
// call from a ClassStartup's RegisterClassOwners.
void RegisterPhysics2DModule();

void InitializePhysics2D();
void CleanupPhysics2D();

Physics2DManager* GetPhysics2DManager();
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();

// The frame hooks (also called by tests and benchmarks directly).
void Physics2DFixedUpdateHook();
void Physics2DInterpolateHook();

// What a rigid body asks of the 2D joints attached to its body: the joint
// component behind a library joint (its user data) re-creates its joint, or
// destroys it. The joint classes install theirs at their class start-up
// (Joint2D.h); without them no library joint exists and the null operations
// are never reached.
class Joint2DOperations
{
public:
    virtual ~Joint2DOperations() = default;
    virtual void ReCreate(Object& /*joint*/) {}
    virtual void DestroyJoint(Object& /*joint*/) {}
    // The library destroyed the joint together with a body (a body freed
    // without its rigid body's clean-up): the component forgets it.
    virtual void ForgetJoint(Object& /*joint*/) {}
};
Joint2DOperations& GetJoint2DOperations();
// Null puts the null operations back.
void SetJoint2DOperations(Joint2DOperations* operations);
