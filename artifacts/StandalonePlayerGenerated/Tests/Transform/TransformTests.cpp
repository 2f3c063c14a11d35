// Transform and maths calls as scripts make them, over the started player:
// the C# checks compare with values worked out by hand and report the labels
// of failed checks; single components of fixed maths calls are compared here
// with the engine's own routines.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kMaths = "TransformTests.MathsChecks";
const char* const kTransforms = "TransformTests.TransformChecks";

// "" from a check group, and nothing thrown.
void ExpectPasses(const CallResult& result)
{
    // A fatal failure returns from this helper only. The calling test goes on, so several groups
    // in a row each report their own result.
    ASSERT_TRUE(result.found) << result.exceptionType;
    EXPECT_FALSE(result.Threw()) << result.exceptionType << ": " << result.exceptionMessage;
    EXPECT_EQ(result.text, "");
}

MonoObject* WrapperOf(Transform& transform)
{
    return Scripting::ScriptingWrapperFor(&transform);
}

// Children are appended in the order of these calls, which the tests rely on when they fetch child
// 0 and child 1. Destroying the parent's hierarchy also destroys the child, unless it has been
// detached before.
Transform& Child(Kavio::GameObject& parent, const char* name)
{
    Kavio::GameObject* child = MakeGameObject(name);
    Transform& transform = *child->QueryTransform();
    transform.SetParent(parent.QueryTransform());
    return transform;
}

// A with the children B (no children) and B (with the child C), as the
// scripts expect it.
Kavio::GameObject& MakeHierarchy()
{
    Kavio::GameObject& a = *MakeGameObject("A");
    Transform& root = *a.QueryTransform();
    root.SetLocalPosition(Vector3f(1, 2, 3));
    // A quarter turn about y, in radians: it takes the x axis to -z.
    root.SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.5707964f));
    root.SetLocalScale(Vector3f(2, 2, 2));
    Transform& first = Child(a, "B");
    // Set after parenting, so these are values in A's space whatever SetParent left there. The
    // world position follows from A's pose: (1, 0, 0) scaled by 2 is (2, 0, 0), turned it is (0,
    // 0, -2), and moved by (1, 2, 3) it ends at (1, 2, 1).
    first.SetLocalPosition(Vector3f(1, 0, 0));
    first.SetLocalRotation(Quaternionf::identity());
    first.SetLocalScale(Vector3f(1, 1, 1));
    // This child keeps the pose it got from creation and parenting; the tests below look only at
    // its parent and its children.
    Transform& second = Child(a, "B");
    Child(*second.GetGameObjectPtr(), "C");
    return a;
}

float Component(const char* call, int index)
{
    // Each call brings back one float, so a quaternion takes four calls. A thrown exception is
    // recorded without stopping, and the caller's comparison still runs.
    const CallResult result = CallStatic(kMaths, "Component", {call, index});
    EXPECT_FALSE(result.Threw()) << call << ": " << result.exceptionType;
    return result.Float();
}

// absolute 1e-6 plus relative 1e-6: the same single-precision routine on
// both sides, with room for a differently rounded degree factor.
void ExpectAgrees(const char* call, int index, float engine, float tolerance = 1e-6f)
{
    const float managed = Component(call, index);
    // The absolute part serves values near zero, the relative part large ones: for an angle of 100
    // with a tolerance of 1e-5 the allowed difference is 0.00001 + 0.001 = 0.00101. A tolerance of
    // 0 demands equal floats.
    EXPECT_NEAR(managed, engine, tolerance + tolerance * std::fabs(engine)) << call << "[" << index << "]";
}
} // namespace

TEST(MathsBindings, PowersOfTwoNoiseAndColourSpaces)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectPasses(CallStatic(kMaths, "PowersOfTwoAndScalars"));
    // The exact integers, straight from the engine class.
    EXPECT_EQ(CallEngineStatic("KavioEngine.Mathf", "ClosestPowerOfTwo", {6}).Int(), 8);
    // 6 lies midway between 4 and 8 and goes up; 5 is nearer to 4 and goes down.
    EXPECT_EQ(CallEngineStatic("KavioEngine.Mathf", "ClosestPowerOfTwo", {5}).Int(), 4);
}

TEST(MathsBindings, QuaternionsVectorsMatricesAndBounds)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ExpectPasses(CallStatic(kMaths, "Quaternions"));
    ExpectPasses(CallStatic(kMaths, "Vectors"));
    ExpectPasses(CallStatic(kMaths, "Matrices"));
    ExpectPasses(CallStatic(kMaths, "BoundsAndRays"));
}

TEST(MathsBindings, AgreeWithTheEngineRoutines)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // Only a call's name and an index go to the script, so the script holds its own copy of these
    // inputs. A value changed here must be changed there too, or the two sides compute different
    // things.
    const Vector3f va(1, 2, 3), vb(-2, 0.5f, 1);
    // Both are of unit length: 0.01 + 0.04 + 0.09 + 0.86 = 1 for the first, and four times 0.25
    // for the second.
    const Quaternionf qa(0.1f, 0.2f, 0.3f, 0.927362f), qb(-0.5f, 0.5f, 0.5f, 0.5f);
    const float deg2Rad = 3.14159274f * 2.0f / 360.0f;

    const Vector3f slerp = SlerpVector3f(va, vb, 0.3f);
    const Vector3f towards = RotateTowards(va, vb, 0.4f, 0.25f);
    // The routine answers in radians, and dividing by the degree factor turns that into the
    // degrees scripts see.
    const Vector3f euler = QuaternionToEuler(NormalizeSafe(qa)) * (1.0f / deg2Rad);
    for (int i = 0; i < 3; ++i)
    {
        ExpectAgrees("Vector3.Slerp", i, slerp[i]);
        ExpectAgrees("Vector3.RotateTowards", i, towards[i]);
        // The change to degrees multiplies any rounding error by about 57.3, so the angles get a
        // tolerance ten times wider.
        ExpectAgrees("Quaternion.eulerAngles", i, euler[i], 1e-5f);
    }

    const Quaternionf slerpQ = Slerp(qa, qb, 0.7f);
    const Quaternionf lerpQ = QuaternionLerp(qa, qb, 0.7f);
    const Quaternionf fromEuler = EulerToQuaternion(Vector3f(30, -45, 100) * deg2Rad);
    Matrix3x3f look;
    // The routine reports failure through its result, so the matrix is used only after this check.
    // The two directions are neither zero nor parallel, which gives a well-defined rotation.
    ASSERT_TRUE(LookRotationToMatrix3x3(Vector3f(1, 2, -3), Vector3f(0.2f, 1, 0), &look));
    const Quaternionf lookQ = MatrixToQuaternion(look);
    const Quaternionf fromTo = FromToRotationQuaternion(Vector3f(1, 2, -3), Vector3f(0.2f, 1, 0));
    for (int i = 0; i < 4; ++i)
    {
        ExpectAgrees("Quaternion.Slerp", i, slerpQ[i]);
        ExpectAgrees("Quaternion.Lerp", i, lerpQ[i]);
        ExpectAgrees("Quaternion.Euler", i, fromEuler[i]);
        ExpectAgrees("Quaternion.LookRotation", i, lookQ[i]);
        ExpectAgrees("Quaternion.FromToRotation", i, fromTo[i]);
    }

    Matrix4x4f trs;
    // The scale differs on each axis, yet 1 x 2 x 0.5 = 1 keeps the determinant at 1, well away
    // from a singular matrix.
    trs.SetTRS(Vector3f(1, 2, 3), qa, Vector3f(1, 2, 0.5f));
    Matrix4x4f inverse;
    ASSERT_TRUE(InvertMatrix4x4Full(trs.m_Data, inverse.m_Data));
    // The index runs over the matrix's flat storage, so this also requires both sides to order the
    // 16 elements alike.
    for (int i = 0; i < 16; ++i)
        ExpectAgrees("Matrix4x4.Inverse", i, inverse[i]);

    for (int i = 0; i < 3; ++i)
    {
        // Here the index is not a component but a step in x: the samples are at 3.7, 4.7 and 5.7.
        const double noise = PerlinNoise2D(3.7f + float(i), 12.25f);
        // The raw noise is shifted and scaled so that -0.69 becomes 0 and 0.793 becomes 1. The
        // tolerance is 0, so the sum must stay in double, with the constants widened from float,
        // and be rounded once at the end.
        ExpectAgrees("Mathf.PerlinNoise", i, float((noise + double(0.69f)) / double(1.483f)), 0.0f);
    }
}

TEST(TransformBindings, HierarchyValuesAndRotations)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject& a = MakeHierarchy();
    Transform& root = *a.QueryTransform();
    ExpectPasses(CallStatic(kTransforms, "Hierarchy", {WrapperOf(root)}));
    ExpectPasses(CallStatic(kTransforms, "Values", {WrapperOf(root)}));

    // What the scripts read is what the engine holds.
    Transform& first = *root.GetChildPtr(0);
    // Both script groups ran on this same tree, so the count also shows that they left A with its
    // two children.
    EXPECT_EQ(root.GetChildCount(), 2);
    EXPECT_NEAR(first.GetPosition().z, 1.0f, 1e-5f);

    // The rotation checks get an object of their own, so whatever they do to it leaves A alone.
    Kavio::GameObject& d = *MakeGameObject("D");
    ExpectPasses(CallStatic(kTransforms, "Rotations", {WrapperOf(*d.QueryTransform())}));
    DestroyGameObjectHierarchy(d);
    DestroyGameObjectHierarchy(a);
}

TEST(TransformBindings, RefusalsRaiseTheirExceptions)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject& a = MakeHierarchy();
    MonoObject* root = WrapperOf(*a.QueryTransform());
    // With two children the valid indices are 0 and 1. 2 is one past the end, -1 is below it, and
    // 1 << 30 is so large that multiplying it by a pointer's size no longer fits in 32 bits.
    for (int index : {2, -1, 1 << 30})
    {
        const CallResult outside = CallStatic(kTransforms, "ChildAt", {root, index});
        EXPECT_EQ(outside.exceptionType, "KavioEngine.KavioException") << index;
        EXPECT_EQ(outside.exceptionMessage, "Transform child out of bounds") << index;
    }
    // The last valid index passes on the same root, so the refusals above are due to the index
    // alone.
    EXPECT_EQ(CallStatic(kTransforms, "ChildAt", {root, 1}).Int(), 1);

    // The argument of IsChildOf is required.
    EXPECT_EQ(CallStatic(kTransforms, "IsChildOf", {root, nullptr}).exceptionType, "System.NullReferenceException");

    // A destroyed parent makes a root; the destroyed transform itself raises.
    Kavio::GameObject& gone = *MakeGameObject("Gone");
    // The script must take hold of the transform while it is alive; after the destruction it still
    // has the managed object, but no engine transform behind it.
    CallStatic(kTransforms, "Keep", {WrapperOf(*gone.QueryTransform())});
    DestroyGameObjectHierarchy(gone);
    Transform& first = *a.QueryTransform()->GetChildPtr(0);
    ExpectPasses(CallStatic(kTransforms, "ParentToKept", {WrapperOf(first)}));
    EXPECT_EQ(first.GetParent(), nullptr);
    EXPECT_EQ(CallStatic(kTransforms, "KeptPosition").exceptionType, "System.NullReferenceException");
    // The first child is a root by now, so destroying A would not reach it.
    DestroyGameObjectHierarchy(*first.GetGameObjectPtr());
    DestroyGameObjectHierarchy(a);
}

TEST(TransformBindings, DetachChildrenKeepsWorldPosesAndEnds)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject& a = MakeHierarchy();
    Transform& root = *a.QueryTransform();
    Transform& first = *root.GetChildPtr(0);
    Transform& second = *root.GetChildPtr(1);
    // Read before the call, since detaching has to rewrite the local values to keep this world
    // position.
    const Vector3f world = first.GetPosition();
    EXPECT_EQ(CallStatic(kTransforms, "DetachAll", {WrapperOf(root)}).Int(), 0);
    EXPECT_EQ(first.GetParent(), nullptr);
    EXPECT_EQ(second.GetParent(), nullptr);
    EXPECT_NEAR(first.GetPosition().x, world.x, 1e-5f);
    EXPECT_NEAR(first.GetPosition().z, world.z, 1e-5f);
    // Only direct children are detached: C stays under its own parent.
    EXPECT_EQ(second.GetChildCount(), 1);

    // While the parent is being deactivated the hierarchy refuses to detach
    // any child: the call returns with the children where they were.
    Kavio::GameObject& parent = *MakeGameObject("Deactivated");
    Child(parent, "Kept1");
    Child(parent, "Kept2");
    ASSERT_NE(AddScript(parent, "TransformTests.DetachOnDisable"), nullptr);
    CallStatic("TransformTests.DetachOnDisable", "SetTarget", {WrapperOf(*parent.QueryTransform())});
    // The script acts from inside this call, so it must be attached and given its target
    // beforehand. A detach loop that ran until no child was left would never finish here.
    parent.SetActive(false);
    EXPECT_EQ(CallStatic("TransformTests.DetachOnDisable", "ChildrenLeft").Int(), 2);
    EXPECT_EQ(parent.QueryTransform()->GetChildCount(), 2);

    DestroyGameObjectHierarchy(parent);
    // The detached children are roots and need their own destruction; the second takes C with it.
    DestroyGameObjectHierarchy(*first.GetGameObjectPtr());
    DestroyGameObjectHierarchy(*second.GetGameObjectPtr());
    DestroyGameObjectHierarchy(a);
}
