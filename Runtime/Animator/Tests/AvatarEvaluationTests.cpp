// The avatar steps over avatars the builder makes: a humanoid controller
// moving the root over many frames, a root-motion bone's values without the
// extracted motion, values to and from a skeleton pose, the feet steps and
// the IK pass's one-evaluation weights; expectations from the clips' lines
// and the formulas.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/AvatarEvaluation.h"
#include "Runtime/Animator/Core/Tests/ControllerFixture.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include "Runtime/Animator/Core/Tests/LineClipFixture.h"
#include "Runtime/Animator/Tests/EvaluationFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

using Kavio::GameObject;
using line_clip::LineClip;
using namespace human;

namespace avatar_evaluation_tests
{
constexpr float kTolerance = 1e-5f;
// Curve entries of a muscle clip, used as keys when a LineClip is made. The right foot's entries
// lie 7 after the left foot's: 14 and 21, 16 and 23.
constexpr int kRootTy = 8;
constexpr int kRootTz = 9;
constexpr int kLeftFootTx = 14;
constexpr int kLeftFootTz = 16;
constexpr int kRightFootTx = 21;
constexpr int kRightFootTz = 23;

// Compares x, y and z only. For a rotation this means w is not looked at, so a unit quaternion and
// its negated identity both pass as identity.
void ExpectNear(const float4& expected, const float4& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Builds avatars through the real builder and lets a test run the evaluation steps on their
// constants. The fixture owns the current avatar and the allocator behind the hand-made memories,
// workspaces and poses, so tests free neither.
class AvatarEvaluationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                // Registers the avatar classes on top of the game object ones; the helpers below
                // create objects of both kinds.
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAvatarClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
    void TearDown() override
    {
        // The avatar is destroyed while the engine state it was made in still stands. It is null
        // in tests that never build one.
        if (m_Avatar)
            DestroyObjectChecked(m_Avatar);
        // Frees in one go whatever the test took from m_Allocator.
        m_Allocator.ReleaseAll();
        ResetEngineStateForTests();
        ResetManagerContext();
    }

    // Parents first and positions second, so `local` is relative to the given parent.
    static GameObject* Node(const std::string& name, GameObject* parent, Vector3f local = Vector3f(0, 0, 0))
    {
        GameObject* object = CreateGameObject(name.c_str(), "Transform", nullptr);
        if (parent)
            object->QueryTransform()->SetParent(parent->QueryTransform());
        object->QueryTransform()->SetLocalPosition(local);
        return object;
    }

    // The T-posed body of the rig fixture under "Root", every bone described,
    // its proportions times `size`.
    const AvatarConstant& HumanAvatar(float feetSpacing = 0.0f, float size = 1.0f)
    {
        // A second call replaces the avatar, so a reference returned by an earlier call must not
        // be used after it.
        if (m_Avatar)
            DestroyObjectChecked(m_Avatar);
        HumanDescription description;
        description.m_FeetSpacing = feetSpacing;
        GameObject* root = Node("Root", nullptr);
        description.m_Skeleton.push_back(SkeletonBone {"Root"});
        std::vector<GameObject*> bones(kBoneCount, nullptr);
        // Parents must come before their children in bone order, since bones[parent] is read while
        // the child is made.
        for (int b = 0; b < kBoneCount; ++b)
        {
            const int parent = HumanBoneParent(b);
            const float4 at = human_rig::BodyPosition(b);
            const float4 from = parent >= 0 ? human_rig::BodyPosition(parent) : float4(0, 0, 0, 0);
            // Scaling the local offsets scales the whole body evenly, because no node is rotated
            // or scaled.
            const Vector3f local((at.x - from.x) * size, (at.y - from.y) * size, (at.z - from.z) * size);
            bones[size_t(b)] = Node(HumanBoneName(b), parent >= 0 ? bones[size_t(parent)] : root, local);
            description.m_Human.push_back(HumanBone {HumanBoneName(b), HumanBoneName(b)});
            SkeletonBone entry;
            entry.m_Name = HumanBoneName(b);
            entry.m_Position = local;
            description.m_Skeleton.push_back(entry);
        }
        m_Avatar = AvatarBuilder::BuildHumanAvatar(*root, description);
        // The live hierarchy can go as soon as the build is done; the evaluation steps work from
        // the avatar's constant alone.
        DestroyObjectChecked(root);
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one. EXPECT is the form that compiles here.
        EXPECT_TRUE(m_Avatar->IsHuman());
        return *m_Avatar->GetAsset();
    }

    // R, A at (1, 0, 0), B at (0, 2, 0) below A; B moves the root.
    const AvatarConstant& RootMotionAvatar()
    {
        GameObject* r = Node("R", nullptr);
        GameObject* a = Node("A", r, Vector3f(1, 0, 0));
        Node("B", a, Vector3f(0, 2, 0));
        // Overwrites m_Avatar without destroying an earlier one, so this is for one call per test.
        m_Avatar = AvatarBuilder::BuildGenericAvatar(*r, "B");
        EXPECT_TRUE(m_Avatar->IsValid());
        return *m_Avatar->GetAsset();
    }

    // Owned by the fixture. The references returned by HumanAvatar and RootMotionAvatar point into
    // it and end with it.
    Avatar* m_Avatar = nullptr;
    ChainedBlockAllocator m_Allocator;
};

TEST_F(AvatarEvaluationTest, HumanoidControllerMovesTheRootOverNinetyFrames)
{
    // The body sized to a human scale of 1.
    const AvatarConstant& avatar = HumanAvatar(0.0f, 1.0f / HumanAvatar().m_Human->m_Scale);
    // The inner HumanAvatar() call measured the scale at size 1, and its value was copied before
    // the outer call replaced that avatar. Building at 1 / scale brings the scale to 1, so the
    // expected distances can be read straight from the clip's numbers.
    ASSERT_NEAR(1.0f, avatar.m_Human->m_Scale, 1e-5f);
    // A 1 s loop whose root (and feet beside it) moves 1.5 m forward.
    LineClip clip({{kRootTz, {0.0f, 1.5f}},
                   {kRootTy, {1.0f, 1.0f}},
                   {kLeftFootTx, {-0.1f, -0.1f}},
                   {kLeftFootTz, {0.0f, 1.5f}},
                   {kRightFootTx, {0.1f, 0.1f}},
                   {kRightFootTz, {0.0f, 1.5f}}});
    // Matches the clip's lines at time 0: root height 1, no forward offset.
    clip.muscle->m_StartX.t = float4(0, 1, 0, 0);
    // The travel over one whole loop, equal to the rise of the kRootTz line from 0 to 1.5. The two
    // must be changed together.
    clip.muscle->m_DeltaPose.m_RootX.t = float4(0, 0, 1.5f, 0);

    controller_fixture::Builder b(m_Allocator);
    ControllerConstant* controller = b.New<ControllerConstant>();
    controller->m_Values.Set(b.Parameters({kFloatType}, {7}));
    // Created from m_Values, so the parameter layout has to be set first.
    controller->m_DefaultValues.Set(CreateValueArray(*controller->m_Values, m_Allocator));
    StateMachineConstant* machine =
        b.Machine({b.State(1, b.Tree({b.Leaf(1)}), {}, {1}, 0)});
    LayerConstant* layer = b.New<LayerConstant>();
    // The human pose is evaluated under the layer's mask, so the full mask is needed for the root
    // and feet to come through.
    layer->m_BodyMask = FullHumanPoseMask();
    b.Pointers(controller->m_StateMachineArray, controller->m_StateMachineCount, {machine});
    b.Pointers(controller->m_LayerArray, controller->m_LayerCount, {layer});

    // The binding of a clip with no generic values.
    ControllerBindingConstant binding;
    // The binding holds plain pointers to `remap` and the arrays below. They are locals of the
    // test and must live until the last evaluation.
    ClipBindingRemap remap;
    remap.m_Clip = clip.muscle;
    remap.m_ClipIndex = 0;
    // Taken from the clip itself so that it follows the number of lines given above.
    remap.m_CurveCount = SInt32(ClipCurveCount(*clip.muscle->m_Clip));
    ClipBindingRemap* remaps[] = {&remap};
    UInt32 clipCounts[] = {1};
    binding.m_LayerCount = 1;
    binding.m_LayerClipCounts = clipCounts;
    binding.m_LayerClips = remaps;
    // A count of 0 gives a layout without generic values. The layout must still exist, because the
    // mask, the output and the defaults are created from it.
    binding.m_Values = CreateValueArrayConstant(kFloatType, 0, m_Allocator);
    ValueArrayMask* masks[] = {CreateValueArrayMask(*binding.m_Values, m_Allocator)};
    binding.m_LayerMasks = masks;

    AvatarMemory* memory = CreateAvatarMemory(m_Allocator);
    // CreateAvatarMemory and CreateAvatarWorkspace are followed by attaching the controller's
    // parts by hand. These are sized from the same controller, binding and avatar, so the
    // arguments must agree between the two calls.
    memory->m_ControllerMemory = CreateControllerMemory(*controller, binding, m_Allocator, &avatar);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, m_Allocator);
    workspace->m_ControllerWorkspace = CreateControllerWorkspace(*controller, binding, m_Allocator, &avatar);
    AvatarOutput* output = CreateAvatarOutput(avatar, binding.m_Values, m_Allocator);
    ControllerClipMemories* clips = CreateControllerClipMemories(binding, true, m_Allocator);
    // Stops here if a part is missing, before the loop dereferences it.
    ASSERT_TRUE(memory->m_ControllerMemory && workspace->m_ControllerWorkspace && output->m_MotionOutput &&
                output->m_HumanPoseOutput && clips);
    // Runs once, after the state machine memory exists and before the first evaluation.
    InitBlendTreeDurations(*controller, binding, memory->m_ControllerMemory->m_StateMachineMemory);

    ControllerBundle bundle;
    bundle.m_Controller = controller;
    bundle.m_Binding = &binding;
    bundle.m_Defaults = CreateValueArray(*binding.m_Values, m_Allocator);
    bundle.m_Avatar = &avatar;
    AvatarInput input;
    input.m_DeltaTime = 1.0f / 60.0f;
    // One request for the single state machine. The input keeps a pointer into the vector, so it
    // must not be resized or go out of scope while frames run.
    std::vector<GotoStateInfo> requests(1);
    input.m_GotoStateInfos = requests.data();
    // 90 frames of 1/60 s are 1.5 s: the one-second loop wraps once and then runs to its middle,
    // so the test covers the jump from the clip's end back to its start.
    for (int frame = 0; frame < 90; ++frame)
    {
        // The controller step writes the motion into the output and ApplyRootMotionToAvatar then
        // moves the avatar by it, so the order matters.
        EvaluateController(bundle, input, *output, *memory, *workspace, *clips);
        ApplyRootMotionToAvatar(avatar, input, *output, *memory, *workspace);
        ExpectNear(memory->m_AvatarX.t, workspace->m_AvatarX.t);
        // Cleared by the caller, so that frames after the first count as following an earlier one.
        memory->m_FirstEval = false;
    }
    // 1.5 s at 1.5 m a second: 2.25 m, with the feet moving along (the
    // pivot correction stays 0) and both feet as fast as the root.
    ExpectNear(float4(0, 0, 2.25f, 0), memory->m_AvatarX.t);
    // Two feet moving at the same speed leave the pivot halfway between them, at 0.5.
    EXPECT_NEAR(0.5f, memory->m_PivotWeight, kTolerance);
    // The foot's line climbs 1.5 m in 1 s. The tolerance is wider than elsewhere because a speed
    // divides a small step by a small time.
    EXPECT_NEAR(1.5f, workspace->m_LeftFootSpeedT, 1e-3f);
    // The pose stands where the motion leaves it.
    ExpectNear(float4(0, 1, 0, 0), output->m_HumanPoseOutput->m_RootX.t);
    // Halfway through the loop the foot's line stands at z = 0.75, and so does the root's. That
    // shared travel has gone into the motion, which leaves z at 0 and only the sideways offset of
    // -0.1.
    ExpectNear(float4(-0.1f, 0, 0, 0), output->m_HumanPoseOutput->m_GoalArray[0].m_X.t);
}

// A clip of muscle lines (entry 42 + muscle), and nothing else.
ClipMuscleConstant* MuscleClip(BlobAllocator& allocator, const std::vector<std::pair<int, std::pair<float, float>>>& lines)
{
    // `from` and `to` hold the start and end values, one curve per line in the order given.
    std::vector<float> from, to;
    for (const auto& line : lines)
    {
        from.push_back(line.second.first);
        to.push_back(line.second.second);
    }
    ClipMuscleConstant* clip = evaluation_fixture::LineClip(allocator, from, to);
    // Curve i belongs to lines[i], so the muscle's entry is pointed at i. If a muscle were listed
    // twice, the later line would win.
    for (size_t i = 0; i < lines.size(); ++i)
        clip->m_IndexArray[42 + lines[i].first] = SInt32(i);
    return clip;
}

TEST_F(AvatarEvaluationTest, HumanPoseLayersBlendByWeightModeAndBodyMask)
{
    const AvatarConstant& avatar = HumanAvatar();
    evaluation_fixture::Animator animator;
    BlobAllocator& a = animator.allocator;
    // After 0.5 s: layer 0 gives muscle 5 at 0.2 and muscle 6 at 0.2; layer 1
    // (override at 0.5, masked to muscle 5) gives 0.8 there and 0.9 at
    // muscle 6; layer 2 (additive at 1, muscle 5) is 0.1 above its start.
    HumanPoseMask muscle5;
    // A single bit: neither the root nor another muscle is set, which is what keeps layers 1 and 2
    // out of muscle 6 and out of the base pose.
    muscle5.Set(kMaskFirstMuscleBit + 5);
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 0, a);
    // A layer is given as its clip, its mode (0 override, 1 additive), its weight and its body
    // mask. Their order is the order of blending.
    animator.Bind(avatar, *values,
                  {{MuscleClip(a, {{5, {0.0f, 0.4f}}, {6, {0.2f, 0.2f}}}), 0, 1.0f, FullHumanPoseMask()},
                   {MuscleClip(a, {{5, {0.8f, 0.8f}}, {6, {0.9f, 0.9f}}}), 0, 0.5f, muscle5},
                   {MuscleClip(a, {{5, {0.1f, 0.3f}}}), 1, 1.0f, muscle5}},
                  nullptr, nullptr, nullptr);
    // 30 frames bring the clips to 0.5 s, halfway along their lines: muscle 5 of layer 0 goes from
    // 0 to 0.4 and stands at 0.2.
    for (int frame = 0; frame < 30; ++frame)
        animator.Controller();
    const HumanPose& blended = *animator.output->m_HumanPoseOutput;
    // Traced: 0.2 is pulled halfway to 0.8 and gives 0.5. The additive clip stands at 0.2, which
    // is 0.1 above its start of 0.1, so the result is 0.6.
    EXPECT_NEAR(0.2f + (0.8f - 0.2f) * 0.5f + 0.1f, blended.m_DoFArray[5], 1e-4f);
    EXPECT_NEAR(0.2f, blended.m_DoFArray[6], 1e-5f) << "outside the later layers' mask";
    // The mass-centre pose takes only layers whose mask holds the root.
    EXPECT_NEAR(0.2f, animator.output->m_HumanPoseBaseOutput->m_DoFArray[5], 1e-4f);
    // The masked layers' clips still count; a mask limits what a clip writes, not whether it is
    // evaluated.
    ASSERT_EQ(3u, animator.workspace->m_ControllerWorkspace->m_ClipCount);
}

TEST_F(AvatarEvaluationTest, WithoutAnAvatarOnlyGenericValuesEvaluate)
{
    ChainedBlockAllocator allocator;
    // An avatar constant with no skeleton, no human and no root-motion bone (-1).
    const AvatarConstant* none = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    evaluation_fixture::Animator animator;
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 1, animator.allocator);
    const SInt16 floats[] = {0};
    animator.Bind(*none, *values, {{evaluation_fixture::LineClip(animator.allocator, {0.0f}, {2.0f}), 0, 1.0f, HumanPoseMask()}},
                  nullptr, nullptr, floats);
    // With nothing to fill, the motion and human outputs are not created, so the steps below run
    // with null pointers in these places.
    EXPECT_EQ(nullptr, animator.output->m_MotionOutput);
    EXPECT_EQ(nullptr, animator.output->m_HumanPoseOutput);
    EXPECT_EQ(nullptr, animator.workspace->m_HumanPoseWs);
    for (int frame = 0; frame < 30; ++frame)
        animator.Controller();
    // The line goes from 0 to 2, so halfway along it the value is 1.
    EXPECT_NEAR(1.0f, animator.output->m_DynamicValuesOutput->m_FloatValues[0], 1e-4f);
    // The avatar steps leave everything as it was.
    animator.memory->m_AvatarX.t = float4(1, 2, 3, 0);
    ApplyRootMotionToAvatar(*none, animator.input, *animator.output, *animator.memory, *animator.workspace);
    PrepareHumanIK(*none, animator.input, *animator.output, *animator.memory, *animator.workspace, 1);
    RunIKPass(*none, animator.input, *animator.output, *animator.memory, *animator.workspace, true);
    HumanPoseToSkeletonPose(*none, animator.input, *animator.output, *animator.memory, *animator.workspace);
    ExpectNear(float4(1, 2, 3, 0), animator.memory->m_AvatarX.t);
    // Only turns true when a skeleton pose has been written; the human avatar in the last test
    // sets it.
    EXPECT_FALSE(animator.memory->m_SkeletonPoseOutputReady);
    allocator.ReleaseAll();
}

TEST_F(AvatarEvaluationTest, RootMotionBoneValuesLoseTheExtractedMotion)
{
    const AvatarConstant& avatar = RootMotionAvatar();
    // The chain is dereferenced from here on, so the test stops if the build made none.
    ASSERT_FALSE(avatar.m_RootMotionSkeleton.IsNull());
    ASSERT_EQ(3u, avatar.m_RootMotionSkeleton->m_Count);
    // Positions of A and B in the values; the root has none.
    ValueArrayConstant* layout = CreateValueArrayConstant(kPositionType, 2, m_Allocator);
    ValueArray* values = CreateValueArray(*layout, m_Allocator);
    // Value 0 is A's local position and value 1 is B's.
    values->m_PositionValues[0] = float4(1, 0, 0, 0);
    values->m_PositionValues[1] = float4(0, 2, 2, 0); // B has moved 2 forward
    // Maps a chain node to its value: R has none (-1), A uses value 0 and B uses value 1.
    // Rotations and scales have no values here, hence the list of -1.
    const SInt32 positions[] = {-1, 0, 1};
    const SInt32 none[] = {-1, -1, -1};
    SkeletonValueIndices indices {3, positions, none, none};
    MotionOutput motion;
    motion.m_MotionX.t = float4(0, 0, 2, 0);
    // Working poses for the call below, sized to the chain. The test reuses them afterwards to
    // read the values back.
    SkeletonPose* local = CreateSkeletonPose(*avatar.m_RootMotionSkeleton, m_Allocator);
    SkeletonPose* global = CreateSkeletonPose(*avatar.m_RootMotionSkeleton, m_Allocator);
    RootMotionBoneToValues(avatar, indices, motion, nullptr, nullptr, *values, *local, *global);

    // The chain read back from the values puts B where it was, less the motion.
    ValuesToSkeletonPose(*avatar.m_RootMotionSkeleton, *avatar.m_RootMotionSkeletonPose, *values, indices, *local,
                         nullptr, false);
    LocalToGlobal(*avatar.m_RootMotionSkeleton, *local, *global);
    ExpectNear(float4(1, 2, 0, 0), global->m_X[2].t);
    // The motion is taken out at A, the first node of the chain that has a position value, as R
    // has none to change. B's own value stays (0, 2, 2), and (1, 0, -2) + (0, 2, 2) gives the
    // global (1, 2, 0) checked above.
    ExpectNear(float4(1, 0, -2, 0), values->m_PositionValues[0]);

    // And the pose back into values, -1 entries skipped.
    local->m_X[2].t = float4(5, 6, 7, 0);
    // R's index is -1, so this place has nowhere to go. The 5, 6, 7 set on B lands in value 1.
    local->m_X[0].t = float4(9, 9, 9, 0);
    SkeletonPoseToValues(3, *local, indices, *values);
    ExpectNear(float4(5, 6, 7, 0), values->m_PositionValues[1]);
}

TEST_F(AvatarEvaluationTest, ValuesToSkeletonPoseTakesDefaultsAndSkips)
{
    const AvatarConstant& avatar = RootMotionAvatar();
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    ValueArrayConstant* layout = CreateValueArrayConstant(kQuaternionType, 1, m_Allocator);
    ValueArray* values = CreateValueArray(*layout, m_Allocator);
    // A half turn about y. All three nodes point at this one value, so a node that still reads
    // identity afterwards was skipped.
    values->m_QuaternionValues[0] = float4(0, 1, 0, 0);
    const SInt32 rotations[] = {0, 0, 0};
    const SInt32 none[] = {-1, -1, -1};
    SkeletonValueIndices indices {3, none, rotations, none};
    SkeletonPose* pose = CreateSkeletonPose(skeleton, m_Allocator);
    // Only A is listed. R is left false on purpose: it is the last argument of the call, true
    // here, that keeps the root out.
    const bool skip[] = {false, true, false};
    ValuesToSkeletonPose(skeleton, *avatar.m_DefaultPose, *values, indices, *pose, skip, true);
    ExpectNear(kQuaternionIdentity, pose->m_X[0].q); // the root skipped
    ExpectNear(kQuaternionIdentity, pose->m_X[1].q); // listed in the skip list
    ExpectNear(float4(0, 1, 0, 0), pose->m_X[2].q);
    ExpectNear(float4(0, 2, 0, 0), pose->m_X[2].t); // no position value: the default
}

TEST_F(AvatarEvaluationTest, FeetAreSpacedAndHeldAndIKWeightsLastOneEvaluation)
{
    // Built with a feet spacing of 0.1, which the foot step scales by the human scale before using
    // it.
    const AvatarConstant& avatar = HumanAvatar(0.1f);
    const Human& human = *avatar.m_Human;
    // No value layout is passed, since this test works on the human pose alone.
    AvatarOutput* output = CreateAvatarOutput(avatar, nullptr, m_Allocator);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, m_Allocator);
    AvatarMemory* memory = CreateAvatarMemory(m_Allocator);
    AvatarInput input;
    input.m_DeltaTime = 1.0f / 60.0f;
    HumanPose& pose = *output->m_HumanPoseOutput;
    pose.m_GoalArray[0].m_X.t = float4(-0.1f, 0.1f, 0.5f, 0);
    pose.m_GoalArray[1].m_X.t = float4(0.1f, 0.1f, 0.5f, 0);

    // Without stabilization: the sampled place, spaced sideways by the scaled
    // spacing (identity foot rotation: along z).
    const float spacing = human.m_Scale * 0.1f;
    StabilizeFoot(true, avatar, input, *memory, *workspace, *output);
    StabilizeFoot(false, avatar, input, *memory, *workspace, *output);
    ExpectNear(float4(-0.1f, 0.1f, 0.5f - spacing, 0), pose.m_GoalArray[0].m_X.t);
    ExpectNear(float4(0.1f, 0.1f, 0.5f + spacing, 0), pose.m_GoalArray[1].m_X.t);
    // StabilizeFoot also switches the foot goals on. Nothing in the test has set these weights
    // yet.
    EXPECT_EQ(1.0f, pose.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(1.0f, pose.m_GoalArray[1].m_WeightR);

    // Stabilized with no allowed speed: the foot stays where it was.
    input.m_StabilizeFeet = true;
    // Marks the foot place stored below as one left by an earlier evaluation, which the step may
    // hold on to.
    memory->m_FirstEval = false;
    // Set 0.05 behind the sampled place. No foot speed has been given, so the foot may not cover
    // any of that gap.
    memory->m_LeftFootX.t = float4(-0.1f, 0.1f, 0.45f, 0);
    pose.m_GoalArray[0].m_X.t = float4(-0.1f, 0.1f, 0.5f, 0);
    StabilizeFoot(true, avatar, input, *memory, *workspace, *output);
    ExpectNear(float4(-0.1f, 0.1f, 0.45f, 0), memory->m_LeftFootX.t);
    // The spacing goes into the goal only. Memory keeps the unspaced place, so the offset does not
    // build up from one evaluation to the next.
    ExpectNear(float4(-0.1f, 0.1f, 0.45f - spacing, 0), pose.m_GoalArray[0].m_X.t);
    // A fast enough foot may go all the way.
    workspace->m_LeftFootSpeedT = 10.0f;
    memory->m_LeftFootX.t = float4(-0.1f, 0.1f, 0.45f, 0);
    // The previous call wrote its result into the goal, so the sampled place has to be put back
    // before the next one.
    pose.m_GoalArray[0].m_X.t = float4(-0.1f, 0.1f, 0.5f, 0);
    StabilizeFoot(true, avatar, input, *memory, *workspace, *output);
    ExpectNear(float4(-0.1f, 0.1f, 0.5f, 0), memory->m_LeftFootX.t);

    // The IK pass consumes the weights and keeps the feet for the next one.
    CopyPose(*human.m_SkeletonPose, *workspace->m_BodySkeletonPoseWs);
    pose.m_RootX.t = float4(0, 1, 0, 0);
    pose.m_LookAtWeight.x = 0.5f;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = 1.0f;
    RunIKPass(avatar, input, *output, *memory, *workspace, true);
    // Look-at and goal weights are back at 0 after the pass, so a caller who wants IK again must
    // set them again for the next evaluation.
    EXPECT_EQ(0.0f, pose.m_LookAtWeight.x);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        EXPECT_EQ(0.0f, goal.m_WeightT);
        EXPECT_EQ(0.0f, goal.m_WeightR);
    }
    // Goal 1 is the right foot. Memory must equal the goal as it stands after the pass, since the
    // next evaluation holds the foot to that place.
    ExpectNear(pose.m_GoalArray[1].m_X.t, memory->m_RightFootX.t);
}

TEST_F(AvatarEvaluationTest, SkeletonPoseOutputPutsTheHumanUnderTheAvatarRoot)
{
    const AvatarConstant& avatar = HumanAvatar();
    const Human& human = *avatar.m_Human;
    AvatarOutput* output = CreateAvatarOutput(avatar, nullptr, m_Allocator);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(avatar, m_Allocator);
    AvatarMemory* memory = CreateAvatarMemory(m_Allocator);
    AvatarInput input;
    memory->m_AvatarX.t = float4(3, 0, 0, 0);
    // Both poses start from a known state; only the base pose is then given a height.
    HumanPoseReset(*output->m_HumanPoseBaseOutput);
    HumanPoseReset(*output->m_HumanPoseOutput);
    output->m_HumanPoseBaseOutput->m_RootX.t = float4(0, 1, 0, 0);
    // The order is fixed: prepare the body pose, run the IK pass on it, then write the result to
    // the avatar's skeleton.
    PrepareHumanIK(avatar, input, *output, *memory, *workspace, 1);
    RunIKPass(avatar, input, *output, *memory, *workspace, false);
    HumanPoseToSkeletonPose(avatar, input, *output, *memory, *workspace);
    EXPECT_TRUE(memory->m_SkeletonPoseOutputReady);

    // The avatar's root moved by 3 along x, and the hips stand above it at
    // the body's height.
    SkeletonPose* global = CreateSkeletonPose(*avatar.m_AvatarSkeleton, m_Allocator);
    // The output holds local transforms, so they are chained from the root down before places in
    // the world can be compared.
    LocalToGlobal(*avatar.m_AvatarSkeleton, *output->m_SkeletonPoseOutput, *global);
    ExpectNear(float4(3, 0, 0, 0), global->m_X[0].t);
    // Two lookups: the human bone gives a node of the human skeleton, and that node gives its
    // place in the avatar skeleton.
    const int hipsNode = avatar.m_HumanSkeletonIndexArray[human.m_HumanBoneIndex[kHips]];
    // The height of 1 was set for the body pose, not for the hips, so the hips get a loose check:
    // x within 0.02 of the avatar's 3, and y clearly off the ground.
    EXPECT_NEAR(3.0f, global->m_X[hipsNode].t.x, 0.02f);
    EXPECT_GT(global->m_X[hipsNode].t.y, 0.5f);
}
} // namespace avatar_evaluation_tests
