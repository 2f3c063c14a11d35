// The 2D physics unit over the started player: its 200 calls, typed from
// their lists, are each declared in "KavioEngine.dll" and registered once,
// and nothing else of their classes is; then the C# checks of the queries,
// the polygon paths and the joints (Physics2DChecks.cs).

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
// Class, then its calls separated by blanks.
const std::pair<const char*, const char*> kCalls[] = {
    {"Physics2D",
     "get_velocityIterations set_velocityIterations get_positionIterations set_positionIterations "
     "INTERNAL_get_gravity INTERNAL_set_gravity get_raycastsHitTriggers set_raycastsHitTriggers "
     "get_velocityThreshold set_velocityThreshold get_maxLinearCorrection set_maxLinearCorrection "
     "get_maxAngularCorrection set_maxAngularCorrection get_maxTranslationSpeed set_maxTranslationSpeed "
     "get_maxRotationSpeed set_maxRotationSpeed get_baumgarteScale set_baumgarteScale get_baumgarteTOIScale "
     "set_baumgarteTOIScale get_timeToSleep set_timeToSleep get_linearSleepTolerance set_linearSleepTolerance "
     "get_angularSleepTolerance set_angularSleepTolerance IgnoreLayerCollision GetIgnoreLayerCollision "
     "IgnoreCollision GetIgnoreCollision INTERNAL_CALL_Internal_Linecast INTERNAL_CALL_LinecastAll "
     "INTERNAL_CALL_LinecastNonAlloc INTERNAL_CALL_Internal_Raycast INTERNAL_CALL_RaycastAll "
     "INTERNAL_CALL_RaycastNonAlloc INTERNAL_CALL_Internal_CircleCast INTERNAL_CALL_CircleCastAll "
     "INTERNAL_CALL_CircleCastNonAlloc INTERNAL_CALL_Internal_BoxCast INTERNAL_CALL_BoxCastAll "
     "INTERNAL_CALL_BoxCastNonAlloc INTERNAL_CALL_Internal_GetRayIntersection INTERNAL_CALL_GetRayIntersectionAll "
     "INTERNAL_CALL_GetRayIntersectionNonAlloc INTERNAL_CALL_OverlapPoint INTERNAL_CALL_OverlapPointAll "
     "INTERNAL_CALL_OverlapPointNonAlloc INTERNAL_CALL_OverlapCircle INTERNAL_CALL_OverlapCircleAll "
     "INTERNAL_CALL_OverlapCircleNonAlloc INTERNAL_CALL_OverlapArea INTERNAL_CALL_OverlapAreaAll "
     "INTERNAL_CALL_OverlapAreaNonAlloc"},
    {"Rigidbody2D",
     "INTERNAL_get_position INTERNAL_set_position get_rotation set_rotation INTERNAL_CALL_MovePosition "
     "INTERNAL_CALL_MoveRotation INTERNAL_get_velocity INTERNAL_set_velocity get_angularVelocity "
     "set_angularVelocity get_mass set_mass INTERNAL_get_centerOfMass INTERNAL_set_centerOfMass "
     "INTERNAL_get_worldCenterOfMass get_inertia set_inertia get_drag set_drag get_angularDrag set_angularDrag "
     "get_gravityScale set_gravityScale get_isKinematic set_isKinematic get_fixedAngle set_fixedAngle IsSleeping "
     "IsAwake Sleep WakeUp get_simulated set_simulated get_interpolation set_interpolation get_sleepMode "
     "set_sleepMode get_collisionDetectionMode set_collisionDetectionMode INTERNAL_CALL_AddForce "
     "INTERNAL_CALL_AddRelativeForce INTERNAL_CALL_AddForceAtPosition AddTorque "
     "INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint "
     "INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector "
     "INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity "
     "INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity"},
    {"Collider2D",
     "get_isTrigger set_isTrigger get_attachedRigidbody get_shapeCount INTERNAL_get_bounds "
     "INTERNAL_CALL_OverlapPoint get_sharedMaterial set_sharedMaterial"},
    {"BoxCollider2D", "INTERNAL_get_size INTERNAL_set_size INTERNAL_get_center INTERNAL_set_center"},
    {"CircleCollider2D", "get_radius set_radius INTERNAL_get_center INTERNAL_set_center"},
    {"EdgeCollider2D", "get_pointCount get_edgeCount get_points set_points Reset"},
    {"PolygonCollider2D",
     "get_points set_points get_pathCount set_pathCount GetPath SetPath GetTotalPointCount "
     "INTERNAL_CALL_CreatePrimitive"},
    {"PhysicsMaterial2D", "get_friction set_friction get_bounciness set_bounciness Internal_Create"},
    {"Joint2D", "get_connectedBody set_connectedBody get_collideConnected set_collideConnected"},
    {"AnchoredJoint2D",
     "INTERNAL_get_anchor INTERNAL_set_anchor INTERNAL_get_connectedAnchor INTERNAL_set_connectedAnchor"},
    {"DistanceJoint2D",
     "get_distance set_distance get_maxDistanceOnly set_maxDistanceOnly "
     "DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce INTERNAL_CALL_GetReactionTorque"},
    {"HingeJoint2D",
     "get_useMotor set_useMotor get_useLimits set_useLimits INTERNAL_get_motor INTERNAL_set_motor "
     "INTERNAL_get_limits INTERNAL_set_limits get_limitState get_referenceAngle get_jointAngle get_jointSpeed "
     "HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce INTERNAL_CALL_GetReactionTorque INTERNAL_CALL_GetMotorTorque"},
    {"SliderJoint2D",
     "get_angle set_angle get_useMotor set_useMotor get_useLimits set_useLimits INTERNAL_get_motor "
     "INTERNAL_set_motor INTERNAL_get_limits INTERNAL_set_limits get_limitState get_referenceAngle "
     "get_jointTranslation get_jointSpeed INTERNAL_CALL_GetMotorForce"},
    {"SpringJoint2D",
     "get_distance set_distance get_dampingRatio set_dampingRatio get_frequency set_frequency "
     "SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce INTERNAL_CALL_GetReactionTorque"},
    {"WheelJoint2D",
     "INTERNAL_get_suspension INTERNAL_set_suspension get_useMotor set_useMotor INTERNAL_get_motor "
     "INTERNAL_set_motor get_jointTranslation get_jointSpeed INTERNAL_CALL_GetMotorTorque"},
};
// One term per row of the table, in the same order; Physics2D and Rigidbody2D alone make 105 of
// the sum. Whoever changes a row has to change its term as well.
constexpr int kCallCount = 56 + 49 + 8 + 4 + 4 + 5 + 8 + 5 + 4 + 4 + 6 + 15 + 15 + 8 + 9;
// Checks the typed terms when compiling, while the names themselves are counted when the test
// runs. Adding a call therefore takes three edits: the row, its term and this total.
static_assert(kCallCount == 200, "the 2D physics unit's table");

// Passed to both registration walks, which hand the map back as an untyped pointer; it must point
// to a std::map<std::string, int>. The middle argument is ignored.
void CountRegistered(const char* name, const void*, void* counts)
{
    // A new name starts at 0, so the value is the number of times that the name was met over both
    // walks.
    ++(*static_cast<std::map<std::string, int>*>(counts))[name];
}

// "KavioEngine.Class::method" -> "Class".
std::string ClassOf(const std::string& name)
{
    // For "KavioEngine.Joint2D::get_connectedBody" the dot is at 11, the class starts at 12 and
    // "::" is at 19, which leaves 7 characters. The whole class name is compared later, so
    // "HingeJoint2D" is not mistaken for "Joint2D".
    const size_t start = name.find('.') + 1;
    return name.substr(start, name.find("::") - start);
}

// Runs one check of the 2D C# class. Empty returned text means success, and other text is shown as
// the failure; an exception the check does not catch itself fails it as well.
void ExpectCheck(const char* check)
{
    const CallResult result = CallStatic("Physics2DTests.Checks", check);
    // Ends this helper alone when the method is not found; the test goes on to its next check.
    ASSERT_TRUE(result.found) << check << ": " << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << check << ": " << result.exceptionType << " " << result.exceptionMessage;
    EXPECT_EQ(result.text, "") << check;
}
} // namespace

// Goes both ways: each call of the table must be declared and registered exactly once, and each
// declared or registered call of the table's classes must be in the table. A renamed call is thus
// reported twice, as a missing name and as a surplus one.
TEST(Physics2DRegistration, TheUnitsTwoHundredCallsAreDeclaredAndRegisteredOnceAndNothingElseOfTheirClasses)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const CallResult walk = CallStatic("FrameTests.RegistrationWalk", "DeclaredInternalCalls");
    // The returned object is read as an array next, so a walk that threw has to stop the test
    // here.
    ASSERT_FALSE(walk.Threw()) << walk.exceptionMessage;
    MonoArray* array = reinterpret_cast<MonoArray*>(walk.object);
    // A set is enough, since declarations are tested for presence and not counted.
    std::set<std::string> declared;
    for (int i = 0; i < Scripting::GetArrayLength(array); ++i)
        declared.insert(Scripting::ToStdString(reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(array, i))));
    // Filled by both walks, so a call that is registered through the two routes reaches 2 and
    // fails.
    std::map<std::string, int> registered;
    ForEachScriptingBinding(&CountRegistered, &registered);
    ForEachAddedInternalCall(&CountRegistered, &registered);

    std::set<std::string> expected;
    // Limits the reverse checks to the classes of the 2D table; without it every call of the 3D
    // physics or of rendering would be reported as surplus.
    std::set<std::string> classes;
    for (const auto& [className, methods] : kCalls)
    {
        classes.insert(className);
        // Splits the row at blanks. The same method may occur in several rows, as get_useMotor
        // does under three joints, because the class is part of the stored name.
        std::istringstream list(methods);
        for (std::string method; list >> method;)
            EXPECT_TRUE(expected.insert(std::string("KavioEngine.") + className + "::" + method).second) << method;
    }
    // The insertion check names a duplicate, and this one catches a row whose number of names
    // differs from its term in the sum.
    EXPECT_EQ(int(expected.size()), kCallCount);
    for (const std::string& name : expected)
    {
        EXPECT_TRUE(declared.count(name)) << name << " is not declared";
        // For an unregistered call the index operator creates an entry of 0, which gives a
        // readable failure of 0 against 1.
        EXPECT_EQ(registered[name], 1) << name;
    }
    for (const std::string& name : declared)
        if (classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is declared but not a call of its class";
    // Entries of 0 are those the lookup above created, not registrations, hence the test of the
    // count.
    for (const auto& [name, count] : registered)
        if (count > 0 && classes.count(ClassOf(name)))
            EXPECT_TRUE(expected.count(name)) << name << " is registered but not a call of its class";
}

// The expected hits are held in the C# checks; here it counts that each is found, throws nothing
// and returns empty text.
TEST(Physics2DScripting, QueriesGiveScriptsTheirHitsAndColliders)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("RaycastsCarryTheirCollidersAndFractions");
    ExpectCheck("OverlapsAndTheCameraRayComeByDepth");
}

TEST(Physics2DScripting, PolygonPathsRaiseForBadIndicesAndPrimitivesLogTheirErrors)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Set up ahead of the check so that the errors logged while it runs can be counted afterwards.
    ScopedLogRecorder log;
    ExpectCheck("PathIndicesAndPrimitivesAreChecked");
    // The two errors are counted apart, so one of them logged twice cannot stand in for the other.
    int sides = 0, scale = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
    {
        // Position 0 makes rfind a "starts with" test. The two messages share their opening up to
        // "collider with", so the text compared has to run past that point to tell them apart.
        sides += entry.text.rfind("Cannot create a 2D polygon primitive collider with less than two sides.", 0) == 0;
        scale += entry.text.rfind(
                     "Cannot create a 2D polygon primitive collider with an axis scale less than or equal to zero.", 0) == 0;
    }
    // One refused side count and one refused scale are expected; a second message of either kind
    // fails as much as none.
    EXPECT_EQ(sides, 1);
    EXPECT_EQ(scale, 1);
}

// One managed check covers all of it. It shares its method name with the 3D joint check but is
// looked up in the 2D class that the helper fixes.
TEST(Physics2DScripting, JointsMaterialsAndSettingsCrossTheirValues)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectCheck("JointsCrossTheirRecords");
}
