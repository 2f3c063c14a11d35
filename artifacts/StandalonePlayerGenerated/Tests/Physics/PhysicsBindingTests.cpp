// The 3D physics queries and the rigid body's calls over the started
// player: the calls of Physics, Rigidbody and RaycastHit, typed from their
// lists, are each declared in "KavioEngine.dll" and registered once, and
// nothing else of their classes is; the managed RaycastHit is as long as
// the runtime makes it (44 bytes only with 4-byte references); then the C#
// checks (PhysicsChecks.cs), joints among them.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "Runtime/Physics/PhysicsManager.h"

using namespace BindingTestHost;

namespace
{
// Each row pairs a class with its calls, split on blanks when the registration test reads it.
// Adjacent literals are joined with nothing between them, so a literal that is followed by another
// must end in a blank; without it the last name of one line and the first of the next would merge
// into one unknown call. A row holds just the names found under its own class: get_connectedBody
// stands under Joint and is not repeated for HingeJoint or SpringJoint.
const std::pair<const char*, const char*> kCalls[] = {
    {"Physics",
     "INTERNAL_get_gravity INTERNAL_set_gravity get_minPenetrationForPenalty set_minPenetrationForPenalty "
     "get_bounceThreshold set_bounceThreshold get_sleepVelocity set_sleepVelocity get_sleepAngularVelocity "
     "set_sleepAngularVelocity get_maxAngularVelocity set_maxAngularVelocity get_solverIterationCount "
     "set_solverIterationCount get_penetrationPenaltyForce set_penetrationPenaltyForce "
     "INTERNAL_CALL_Internal_Raycast INTERNAL_CALL_Internal_RaycastTest INTERNAL_CALL_RaycastAll "
     "INTERNAL_CALL_Internal_CapsuleCast INTERNAL_CALL_CapsuleCastAll INTERNAL_CALL_CheckSphere "
     "INTERNAL_CALL_CheckCapsule INTERNAL_CALL_OverlapSphere IgnoreCollision IgnoreLayerCollision "
     "GetIgnoreLayerCollision"},
    {"Rigidbody",
     "INTERNAL_get_velocity INTERNAL_set_velocity INTERNAL_get_angularVelocity INTERNAL_set_angularVelocity "
     "get_drag set_drag get_angularDrag set_angularDrag get_mass set_mass INTERNAL_CALL_SetDensity "
     "get_useGravity set_useGravity get_isKinematic set_isKinematic get_freezeRotation set_freezeRotation "
     "get_constraints set_constraints get_collisionDetectionMode set_collisionDetectionMode "
     "INTERNAL_CALL_AddForce INTERNAL_CALL_AddRelativeForce INTERNAL_CALL_AddTorque "
     "INTERNAL_CALL_AddRelativeTorque INTERNAL_CALL_AddForceAtPosition INTERNAL_CALL_AddExplosionForce "
     "INTERNAL_CALL_ClosestPointOnBounds INTERNAL_CALL_GetRelativePointVelocity INTERNAL_CALL_GetPointVelocity "
     "INTERNAL_get_centerOfMass INTERNAL_set_centerOfMass INTERNAL_get_worldCenterOfMass "
     "INTERNAL_get_inertiaTensorRotation INTERNAL_set_inertiaTensorRotation INTERNAL_get_inertiaTensor "
     "INTERNAL_set_inertiaTensor get_detectCollisions set_detectCollisions get_useConeFriction "
     "set_useConeFriction INTERNAL_get_position INTERNAL_set_position INTERNAL_get_rotation "
     "INTERNAL_set_rotation INTERNAL_CALL_MovePosition INTERNAL_CALL_MoveRotation get_interpolation "
     "set_interpolation INTERNAL_CALL_Sleep INTERNAL_CALL_IsSleeping INTERNAL_CALL_WakeUp "
     "get_solverIterationCount set_solverIterationCount get_sleepVelocity set_sleepVelocity "
     "get_sleepAngularVelocity set_sleepAngularVelocity get_maxAngularVelocity set_maxAngularVelocity "
     "INTERNAL_CALL_SweepTest INTERNAL_CALL_SweepTestAll"},
    {"RaycastHit", "INTERNAL_CALL_CalculateRaycastTexCoord"},
    {"Joint",
     "get_connectedBody set_connectedBody INTERNAL_get_axis INTERNAL_set_axis INTERNAL_get_anchor "
     "INTERNAL_set_anchor INTERNAL_get_connectedAnchor INTERNAL_set_connectedAnchor "
     "get_autoConfigureConnectedAnchor set_autoConfigureConnectedAnchor get_breakForce set_breakForce "
     "get_breakTorque set_breakTorque get_enableCollision set_enableCollision"},
    {"HingeJoint",
     "INTERNAL_get_motor INTERNAL_set_motor INTERNAL_get_limits INTERNAL_set_limits INTERNAL_get_spring "
     "INTERNAL_set_spring get_useMotor set_useMotor get_useLimits set_useLimits get_useSpring set_useSpring "
     "get_velocity get_angle"},
    {"SpringJoint",
     "get_spring set_spring get_damper set_damper get_minDistance set_minDistance get_maxDistance set_maxDistance"},
    {"CharacterJoint",
     "INTERNAL_get_swingAxis INTERNAL_set_swingAxis INTERNAL_get_lowTwistLimit INTERNAL_set_lowTwistLimit "
     "INTERNAL_get_highTwistLimit INTERNAL_set_highTwistLimit INTERNAL_get_swing1Limit "
     "INTERNAL_set_swing1Limit INTERNAL_get_swing2Limit INTERNAL_set_swing2Limit "
     "INTERNAL_get_targetRotation INTERNAL_set_targetRotation INTERNAL_get_targetAngularVelocity "
     "INTERNAL_set_targetAngularVelocity INTERNAL_get_rotationDrive INTERNAL_set_rotationDrive"},
    {"ConfigurableJoint",
     "INTERNAL_get_secondaryAxis INTERNAL_set_secondaryAxis get_xMotion set_xMotion get_yMotion "
     "set_yMotion get_zMotion set_zMotion get_angularXMotion set_angularXMotion get_angularYMotion "
     "set_angularYMotion get_angularZMotion set_angularZMotion INTERNAL_get_linearLimit "
     "INTERNAL_set_linearLimit INTERNAL_get_lowAngularXLimit INTERNAL_set_lowAngularXLimit "
     "INTERNAL_get_highAngularXLimit INTERNAL_set_highAngularXLimit INTERNAL_get_angularYLimit "
     "INTERNAL_set_angularYLimit INTERNAL_get_angularZLimit INTERNAL_set_angularZLimit "
     "INTERNAL_get_targetPosition INTERNAL_set_targetPosition INTERNAL_get_targetVelocity "
     "INTERNAL_set_targetVelocity INTERNAL_get_xDrive INTERNAL_set_xDrive INTERNAL_get_yDrive "
     "INTERNAL_set_yDrive INTERNAL_get_zDrive INTERNAL_set_zDrive INTERNAL_get_targetRotation "
     "INTERNAL_set_targetRotation INTERNAL_get_targetAngularVelocity INTERNAL_set_targetAngularVelocity "
     "get_rotationDriveMode set_rotationDriveMode INTERNAL_get_angularXDrive INTERNAL_set_angularXDrive "
     "INTERNAL_get_angularYZDrive INTERNAL_set_angularYZDrive INTERNAL_get_slerpDrive "
     "INTERNAL_set_slerpDrive get_projectionMode set_projectionMode get_projectionDistance "
     "set_projectionDistance get_projectionAngle set_projectionAngle get_configuredInWorldSpace "
     "set_configuredInWorldSpace get_swapBodies set_swapBodies"},
    {"CharacterController",
     "INTERNAL_CALL_SimpleMove INTERNAL_CALL_Move get_isGrounded INTERNAL_get_velocity get_collisionFlags "
     "get_radius set_radius get_height set_height INTERNAL_get_center INTERNAL_set_center get_slopeLimit "
     "set_slopeLimit get_stepOffset set_stepOffset get_detectCollisions set_detectCollisions"},
    {"WheelCollider",
     "INTERNAL_get_center INTERNAL_set_center get_radius set_radius get_suspensionDistance "
     "set_suspensionDistance INTERNAL_get_suspensionSpring INTERNAL_set_suspensionSpring get_mass set_mass "
     "INTERNAL_get_forwardFriction INTERNAL_set_forwardFriction INTERNAL_get_sidewaysFriction "
     "INTERNAL_set_sidewaysFriction get_motorTorque set_motorTorque get_brakeTorque set_brakeTorque "
     "get_steerAngle set_steerAngle get_isGrounded GetGroundHit get_rpm"},
    {"Cloth",
     "get_bendingStiffness set_bendingStiffness get_stretchingStiffness set_stretchingStiffness get_damping "
     "set_damping get_thickness set_thickness INTERNAL_get_externalAcceleration INTERNAL_set_externalAcceleration "
     "INTERNAL_get_randomAcceleration INTERNAL_set_randomAcceleration get_useGravity set_useGravity "
     "get_selfCollision set_selfCollision get_enabled set_enabled get_vertices get_normals"},
    {"InteractiveCloth",
     "get_mesh set_mesh get_friction set_friction get_density set_density get_pressure set_pressure "
     "get_collisionResponse set_collisionResponse get_tearFactor set_tearFactor get_attachmentTearFactor "
     "set_attachmentTearFactor get_attachmentResponse set_attachmentResponse get_isTeared "
     "INTERNAL_CALL_AddForceAtPosition AttachToCollider DetachFromCollider"},
    {"SkinnedCloth",
     "get_coefficients set_coefficients get_worldVelocityScale set_worldVelocityScale get_worldAccelerationScale "
     "set_worldAccelerationScale SetEnabledFading"},
    {"ClothRenderer", "get_pauseWhenNotVisible set_pauseWhenNotVisible"},
};
// One term per row, in the table's order, 289 in all. The sum is typed apart from the names so
// that a name lost from or added to a row shows up as a mismatch; a change to a row needs the same
// change to its term.
constexpr int kCallCount = 27 + 62 + 1 + 16 + 14 + 8 + 16 + 56 + 17 + 23 + 20 + 20 + 7 + 2;

// Callback for the two registration walks. The untyped last argument must be the address of a
// std::map<std::string, int>, since it is cast back without any check; the middle argument is
// ignored.
void CountRegistered(const char* name, const void*, void* counts)
{
    // operator[] starts an unseen name at 0, so the first visit leaves 1 and a second registration
    // of the same name leaves 2.
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// Cuts the class out of a full call name: "KavioEngine.Rigidbody::get_mass" gives "Rigidbody".
// Callers compare the result as a whole word, so calls of "Rigidbody2D" are not taken for calls of
// "Rigidbody".
std::string ClassOf(const std::string& name)
{
    // In "KavioEngine.Rigidbody::get_mass" the dot is at 11, so the class starts at 12. Without a
    // dot, npos + 1 wraps to 0 and the name is read from its beginning.
    const size_t start = name.find('.') + 1;
    // With "::" at 21 the length is 21 - 12 = 9. Without "::" the length becomes huge and substr
    // stops at the end of the string.
    return name.substr(start, name.find("::") - start);
}

// Runs one static C# check and turns its outcome into test failures. The check passes by returning
// empty text; any other text is printed as the failure. An exception that leaves the check is a
// failure too, so a check that provokes exceptions has to catch them itself.
void ExpectCheck(const char* check, const char* className = "PhysicsTests.Checks")
{
    const CallResult result = CallStatic(className, check);
    // A fatal assertion leaves just this helper, not the test that called it, so the caller's
    // following checks still run after a missing method.
    ASSERT_TRUE(result.found) << check << ": " << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << check << ": " << result.exceptionType << " " << result.exceptionMessage;
    EXPECT_EQ(result.text, "") << check;
}
} // namespace

// Compares three sets of names: those the table expects, those the managed assembly declares and
// those the native side registers. Expected names are looked up in the other two, then both are
// walked back against the table, so a missing call and a surplus one are each reported by name.
TEST(PhysicsRegistration, TheQueryRigidbodyAndJointCallsAreDeclaredAndRegisteredOnceAndNothingElseOfTheirClasses)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The managed walk returns an array of full call names in the same "KavioEngine.Class::method"
    // form that the expected names are built in below; the lookups compare the strings exactly.
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    // Has to come before the cast below, as a walk that threw has no array to read.
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // Both walks add to the same map, so a call present in the generated bindings and also among
    // the added internal calls counts 2 and fails the "registered once" check.
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    ForEachAddedInternalCall(&CountRegistered, &registered);

    std::set<std::string> expected;
    // Collected from the table while it is read, and used afterwards to limit the two reverse
    // checks to these classes; calls of other classes are passed over.
    std::set<std::string> classes;
    for (const auto& [className, methods] : kCalls)
    {
        classes.insert(className);
        // Extraction with >> skips runs of blanks, so the spacing within a row does not matter as
        // long as there is some.
        std::istringstream list(methods);
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    // A name typed twice in a row is stored once, so it fails the insertion check above and also
    // leaves the set one short of the sum.
    EXPECT_EQ(int(expected.size()), kCallCount);
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // Indexing inserts a 0 for a name that was not registered, so the failure shows 0 against
        // 1. It also means that the map can hold zero entries from here on.
        EXPECT_EQ(registered[name], 1) << name;
    }
    // The reverse direction: a call the assembly declares for one of these classes but the table
    // lacks is reported, for instance after a new method was added to the class.
    for (const std::string& name : declared)
        if (classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its class";
    // The count test passes over the zero entries that the lookup above may have inserted; they
    // were not registered and have already been reported.
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its class";
}

// Native code and scripts share this structure's layout, so its managed size is checked against
// the sum of its fields.
TEST(PhysicsRegistration, ARaycastHitIsFortyBytesAndAReference)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    MonoClass* hit = GetMonoManagerPtr()->GetCommonClasses().GetClass(kCommonRaycastHit);
    // Fatal, because the size query below needs a class to work on.
    ASSERT_NE(hit, nullptr);
    // Two Vector3, an int, a float and a Vector2 (40 bytes), then the
    // collider's reference.
    EXPECT_EQ(KAVIO_RUNTIME.mono_class_array_element_size(hit), int(sizeof(void*) == 4 ? 44 : 48));
}

TEST(PhysicsScripting, ScriptsCastRaysAndCapsulesAndReadTheirHits)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("RaysHitTheBoxTopAndShortDirectionsRunNothing");
    ExpectCheck("CapsulesOverlapsAndIgnoredPairs");
}

// The C# check judges the values itself; what it cannot return, the message in the log, is counted
// here on the native side.
TEST(PhysicsScripting, JointsCrossTheirRecordsAndLogTheirLimits)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Must exist before the check runs, or the messages of the check would not be among its
    // entries.
    ScopedLogRecorder log;
    ExpectCheck("JointsCrossTheirRecords");
    int outOfBounds = 0;
    // rfind with position 0 can match just at the start of the text, which makes it a "starts
    // with" test; anything after the sentence is ignored. The comparison adds 1 for a match and 0
    // otherwise.
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        outOfBounds += entry.text.rfind(
                           "Joint limits for hinge joint out of bounds. Limits need to be between -360 and 360 degrees.",
                           0) == 0;
    // Exactly one: no message means that the limits were accepted silently, and two that a further
    // assignment was refused or the same one was reported twice.
    EXPECT_EQ(outOfBounds, 1);
}

// Both checks run even if the first fails, since the helper's failures do not end the test.
TEST(PhysicsScripting, ABodysCallsStoreTheirValuesAndADestroyedBodyRaises)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("BodiesKeepTheirSettings");
    ExpectCheck("EveryCallOnADestroyedBodyRaises");
}

TEST(PhysicsScripting, AControllerMovesOntoASlabAndKeepsItsSettings)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Covers both checks, so the single trigger message expected below is the total over the two
    // of them.
    ScopedLogRecorder log;
    ExpectCheck("ACapsuleMovesOntoASlab", "PhysicsTests.VehicleChecks");
    ExpectCheck("EveryCallOnADestroyedControllerRaises", "PhysicsTests.VehicleChecks");
    int triggerErrors = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        triggerErrors += entry.text.rfind("A Character Controller cannot be a trigger.", 0) == 0;
    EXPECT_EQ(triggerErrors, 1);
}

// The wheel test works in stages: a managed check, physics updates driven from here, then the
// managed checks that read the wheel afterwards. The order matters, because the ground check is
// meant to see the state after the updates.
TEST(PhysicsScripting, AWheelCrossesItsCurvesAndFillsItsHitWhereTheRuntimeSays)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    ExpectCheck("AWheelKeepsItsSettings", "PhysicsTests.VehicleChecks");
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Placed in the test body, so a missing manager ends the whole test before the loop uses the
    // pointer.
    ASSERT_NE(manager, nullptr);
    // The updates are called directly instead of waiting for the player's loop, so the number of
    // them between the two checks is fixed at five.
    for (int i = 0; i < 5; ++i)
        manager->FixedUpdate();
    ExpectCheck("AWheelStandsOnTheGround", "PhysicsTests.VehicleChecks");
    ExpectCheck("AWheelWithoutABodyReadsZero", "PhysicsTests.VehicleChecks");
    int bodyErrors = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        bodyErrors += entry.text.rfind("WheelCollider requires an attached Rigidbody to function.", 0) == 0;
    // At least one, unlike the exact counts in the neighbouring tests: the recorder spans three
    // checks and five updates, and repeats of the message are accepted.
    EXPECT_GE(bodyErrors, 1);
}

// The kept values are compared in C#; the count below adds that exactly one value in the whole
// check was refused with a message.
TEST(PhysicsScripting, AClothKeepsItsParametersAndTheRoomForTearing)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    ExpectCheck("AClothKeepsItsParametersAndItsRoom", "PhysicsTests.ClothChecks");
    int refused = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        refused += entry.text.rfind("value must be greater than 0", 0) == 0;
    EXPECT_EQ(refused, 1);
}

// The refusal has two sides: the C# check has to finish without an escaping exception and with
// empty text, and the mismatch has to be logged exactly once.
TEST(PhysicsScripting, ASkinnedClothRefusesCoefficientsOfTheWrongCount)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ScopedLogRecorder log;
    ExpectCheck("ASkinnedClothRefusesAWrongCount", "PhysicsTests.ClothChecks");
    int refused = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        refused += entry.text.rfind("Number of coefficients must match number of vertices!", 0) == 0;
    EXPECT_EQ(refused, 1);
}

// Every 3D physics pair, counted from the classes' lists: the 355 calls of
// the classes above (Physics 27, Rigidbody 62, RaycastHit 1, the joints 110,
// CharacterController 17, WheelCollider 23, the cloth classes 49) and of
// the constant force (8), the physic material (17), the collider classes
// (Collider 12 with its ray test, the primitive, ray, mesh and terrain
// colliders 28) and the contact point's lookup (1), each declared and
// registered once.
TEST(PhysicsRegistration, AllThreeHundredAndFiftyFivePhysicsPairsAreDeclaredAndRegistered)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // Nothing is looked up in this map by index later on, so each entry comes from a real
    // registration and has a count of at least 1.
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    ForEachAddedInternalCall(&CountRegistered, &registered);
    // Ten classes that the table above does not list; their calls are counted but not compared
    // name by name. Adding the table's fourteen gives the twenty-four classes of the total.
    std::set<std::string> classes = {"ConstantForce", "PhysicMaterial", "Collider", "ContactPoint", "BoxCollider",
                                     "SphereCollider", "CapsuleCollider", "RaycastCollider", "MeshCollider",
                                     "TerrainCollider"};
    for (const auto& entry : kCalls)
        classes.insert(entry.first);
    // Counts distinct names, not registrations: a call registered twice adds one here and fails
    // the count check instead.
    int pairs = 0;
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
        {
            ++pairs;
            EXPECT_EQ(count, 1) << name;
            EXPECT_TRUE(declared.count(name)) << name << " is registered but not declared";
        }
    // 289 from the table and 66 from the ten further classes (8 + 17 + 12 + 28 + 1). The loop
    // starts from the registered names, so a call that is declared but not registered shows up as
    // a lower total, not by its name.
    EXPECT_EQ(pairs, 355);
}
