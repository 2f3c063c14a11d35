// The Animator component through its manager's frame hooks: its bindings
// on the hierarchy, its listing and stored form, culling, time scales, the
// IK callbacks, sampling a clip through it and the skinned meshes' binding
// interface. Expected poses come from the clips' linear keys.

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animator/AnimatorSampling.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Animator/Core/HumanTables.h"
#include "Runtime/Animator/Core/Tests/HumanRigFixture.h"
#include "Runtime/Animator/Tests/AnimatorFixture.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Interfaces/AnimatorBindingInterface.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

namespace animator_component_tests
{
using namespace animatortest;
// Values that come out of curve interpolation are compared within this tolerance. A transform that
// must not be written is compared exactly with 0 instead, because nothing may have touched its
// starting value.
constexpr float kTolerance = 1e-5f;

// Relative to the parent, so root motion that moves an ancestor does not show up in the values
// read for its children.
Vector3f Local(Kavio::GameObject& object)
{
    return object.QueryTransform()->GetLocalPosition();
}

TEST_F(AnimatorTest, TheClipsValuesReachTheGrandchildFrameByFrame)
{
    AnimationClip* clip = Moving("Slide", "A/B", 2.0f);
    Animator& animator = AddAnimator(*m_Root, Controller({clip}));
    ASSERT_TRUE(animator.IsInManagerList());
    Frame(0.25f);
    // The clip covers 2 units in 1 s, so 0.25 s gives 0.5 and, after the next frame, 0.75 s gives
    // 1.5.
    EXPECT_NEAR(0.5f, Local(*m_B).x, kTolerance);
    Frame(0.5f);
    EXPECT_NEAR(1.5f, Local(*m_B).x, kTolerance);
    Frame(0.5f); // looped: 1.25 s is 0.25 s into the clip
    EXPECT_NEAR(0.5f, Local(*m_B).x, kTolerance);
    // The clip's path names B alone. Exact zeros show that the transforms on the way to it are
    // passed through without being written.
    EXPECT_EQ(0.0f, Local(*m_A).x);
    EXPECT_EQ(0.0f, Local(*m_Root).x);
}

TEST_F(AnimatorTest, OfTwoChildrenOfOneNameTheFirstInDepthFirstOrderIsBound)
{
    // Both twins start at 0 and are attached in this order, which makes the first one the earlier
    // sibling. At 0.5 s the clip stands at 4 * 0.5 = 2, and that value may appear on one of them
    // only.
    Kavio::GameObject* first = Node("Twin", m_Root);
    Kavio::GameObject* second = Node("Twin", m_Root);
    AddAnimator(*m_Root, Controller({Moving("Slide", "Twin", 4.0f)}));
    Frame(0.5f);
    EXPECT_NEAR(2.0f, Local(*first).x, kTolerance);
    EXPECT_EQ(0.0f, Local(*second).x);
}

// A second clip holds A at one position, so its binding is constant; it is
// written only when it differs from A's position by 0.00001 or more.
TEST_F(AnimatorTest, AConstantBindingIsWrittenOnlyWhenItDiffersFromTheTransform)
{
    // One offset on each side of the threshold, added to A's z of 3. Floats near 3 lie about
    // 2.4e-7 apart, so even the smaller offset survives the addition and the clip's value really
    // differs from the transform's.
    struct Case
    {
        float offset;
        bool written;
    };
    for (const Case c : {Case {0.000005f, false}, Case {0.0001f, true}})
    {
        // Set before the animator is added, because the binding is made there and compares the
        // constant with the position A has at that moment.
        m_A->QueryTransform()->SetLocalPosition(Vector3f(1, 2, 3));
        AnimationClip* hold = MovingClip("Hold", "A/B", 1.0f);
        AddPosition(*hold, "A", {{0.0f, Vector3f(1, 2, 3 + c.offset)}, {1.0f, Vector3f(1, 2, 3 + c.offset)}});
        // Curve 0 is B's, made by MovingClip, and curve 1 is the one just added for A. Equal keys
        // with zero slopes between them give a flat curve, which is what makes the binding
        // constant. The slopes have to be in place before the clip is compiled.
        hold->GetPositionCurves()[1].curve.GetKey(0).outSlope = Vector3f::zero;
        hold->GetPositionCurves()[1].curve.GetKey(1).inSlope = Vector3f::zero;
        Compiled(hold);
        Animator& animator = AddAnimator(*m_Root, Controller({hold}));
        Frame(0.5f);
        // With the constant left out the set holds B alone; with it written, A and B.
        EXPECT_EQ(c.written ? 2u : 1u, animator.GetBindingSet().genericBindings->transforms.size()) << c.offset;
        EXPECT_NEAR(0.5f, Local(*m_B).x, kTolerance);
        EXPECT_EQ(c.written ? 3 + c.offset : 3.0f, Local(*m_A).z) << c.offset;
        // Removed at once, so that the next case binds a fresh animator on the same root and no
        // second one writes to A and B.
        DestroyObjectChecked(&animator, true);
    }
}

TEST_F(AnimatorTest, ListedOnlyWithAControllerAndMovedByTheUpdateMode)
{
    // Being enabled is not enough to be listed: without a controller there is nothing to evaluate,
    // and the animator stays off the manager's lists until one is set.
    Animator& animator = AddAnimator(*m_Root, nullptr);
    EXPECT_TRUE(animator.GetEnabled());
    EXPECT_FALSE(animator.IsInManagerList());
    EXPECT_TRUE(GetAnimatorManager()->GetNormalList().empty());
    animator.SetRuntimeAnimatorController(Controller({Moving("Slide", "A", 1.0f)}));
    ASSERT_EQ(1u, GetAnimatorManager()->GetNormalList().size());
    // A change of mode moves a listed animator at once, without a frame in between. It is on one
    // list at a time: the fixed list for the physics mode, the normal list for unscaled time as
    // for the default mode.
    animator.SetUpdateMode(Animator::kUpdateAnimatePhysics);
    EXPECT_TRUE(GetAnimatorManager()->GetNormalList().empty());
    EXPECT_EQ(1u, GetAnimatorManager()->GetFixedList().size());
    animator.SetUpdateMode(Animator::kUpdateUnscaledTime);
    EXPECT_EQ(1u, GetAnimatorManager()->GetNormalList().size());
    EXPECT_TRUE(GetAnimatorManager()->GetFixedList().empty());
    animator.SetEnabled(false);
    EXPECT_FALSE(animator.IsInManagerList());
}

// ---- The stored form, typed by hand ------------------------------------------------

void PutU32(std::vector<UInt8>& out, uint32_t v, bool big)
{
    // Big-endian puts the most significant byte first. The value 2 becomes 00 00 00 02 when `big`
    // is set and 02 00 00 00 otherwise.
    for (int i = 0; i < 4; ++i)
        out.push_back(UInt8(big ? v >> (24 - 8 * i) : v >> (8 * i)));
}

// Enabled, no avatar, no controller, culling mode 1, then `middle` (the
// update mode or the old physics flag), root motion off, no hierarchy.
std::vector<UInt8> AnimatorBytes(bool big, const std::vector<UInt8>& middle)
{
    // With a `middle` of four bytes the form is 8 + 4 + 16 + 4 + 4 + 4 + 1 = 41 bytes. Both
    // callers keep to four, as a word or as a flag with its padding, so the fields behind it stay
    // at the same offsets.
    std::vector<UInt8> b;
    PutU32(b, 0, big); // m_GameObject: m_FileID
    PutU32(b, 0, big); // m_PathID
    // A bool is one byte followed by three of padding, so it reads the same in both byte orders;
    // only the 32-bit words are swapped.
    b.insert(b.end(), {0x01, 0x00, 0x00, 0x00}); // m_Enabled, aligned
    // Two references of a file ID and a path ID each, all zero, which makes both null.
    for (int i = 0; i < 4; ++i)
        PutU32(b, 0, big); // m_Avatar, m_Controller
    PutU32(b, 1, big);     // m_CullingMode
    b.insert(b.end(), middle.begin(), middle.end());
    b.insert(b.end(), {0x00, 0x00, 0x00, 0x00}); // m_ApplyRootMotion, aligned
    // The last field has no padding behind it, so the stream ends right after this byte. The test
    // relies on that when it compares the reader's end with the size of the bytes.
    b.insert(b.end(), {0x00});                   // m_HasTransformHierarchy
    return b;
}

// Produced straight from the class, without a game object, which agrees with the null m_GameObject
// in the typed bytes. Only the stored fields matter to the tests that use it.
Animator& LooseAnimator()
{
    return *static_cast<Animator*>(Object::Produce(ClassID::Animator, 0, kMemAnimation, kCreateObjectDefault));
}

TEST_F(AnimatorTest, TheStoredFormReadsInBothByteOrdersAndAVersionTwoPhysicsFlagIsUpdateModeOne)
{
    for (bool big : {false, true})
    {
        std::vector<UInt8> mode;
        PutU32(mode, 2, big);
        const std::vector<UInt8> bytes = AnimatorBytes(big, mode);
        Animator& animator = LooseAnimator();
        MemoryStreamReader provider(bytes);
        size_t end = 0;
        // The byte order is a template argument of the reader as well as a flag, so each order
        // needs a reader type of its own.
        if (big)
        {
            StreamedBinaryRead<true> reader(kTransferSwapEndian);
            reader.Init(provider, 0, bytes.size());
            animator.VirtualRedirectTransfer(reader);
            end = reader.End();
        }
        else
        {
            StreamedBinaryRead<false> reader(0);
            reader.Init(provider, 0, bytes.size());
            animator.VirtualRedirectTransfer(reader);
            end = reader.End();
        }
        // Reading has to stop exactly at the end of the typed bytes; a field too many, too few or
        // wrongly aligned would show here even if the values happened to agree.
        EXPECT_EQ(bytes.size(), end);
        EXPECT_EQ(1, animator.GetCullingMode());
        EXPECT_EQ(2, animator.GetUpdateMode());
        EXPECT_FALSE(animator.GetApplyRootMotion());
        EXPECT_FALSE(animator.GetHasTransformHierarchy());
        // Writing gives little-endian bytes whichever order was read, so both turns of the loop
        // are compared with the same little-endian form.
        std::vector<UInt8> written;
        WriteObjectToBytes(static_cast<Object&>(animator), written);
        std::vector<UInt8> little;
        PutU32(little, 2, false);
        EXPECT_EQ(AnimatorBytes(false, little), written);

        for (bool physics : {true, false})
        {
            Animator& old = LooseAnimator();
            // Neither expected result is 2, so the 1 or 0 found after reading must come from the
            // converted flag and not from a value left in place.
            old.SetUpdateMode(2);
            TypeTree stored;
            // The version 2 layout is made from the current one: the tree of today's class is
            // built, its version lowered and the one field that differs rewritten as the old bool.
            BuildObjectTypeTree(old, stored, 0);
            stored.m_Version = 2;
            TypeTree* field = nullptr;
            for (TypeTree& child : stored.m_Children)
                if (child.m_Name == "m_UpdateMode")
                    field = &child;
            ASSERT_NE(nullptr, field);
            field->m_Name = "m_AnimatePhysics";
            field->m_Type = "bool";
            field->m_ByteSize = 1;
            // The flag is stored as one byte and three of padding. Without the align flag the
            // reader would go on directly behind the byte and take the padding for the fields that
            // follow.
            field->m_MetaFlag = kMetaAlignBytes;
            const std::vector<UInt8> v2 = AnimatorBytes(big, {UInt8(physics), 0x00, 0x00, 0x00});
            MemoryStreamReader oldProvider(v2);
            // This reader goes by the stored tree it is given, not by the class's present layout,
            // which is how a field under another name and type can be met and converted.
            SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
            reader.Init(oldProvider, 0, v2.size(), stored);
            reader.Transfer(old, "Base");
            EXPECT_EQ(physics ? 1 : 0, old.GetUpdateMode()) << "big " << big;
            EXPECT_EQ(1, old.GetCullingMode());
        }
    }
}

// ---- Culling and time ---------------------------------------------------------------

// Culling mode 1 without a renderer: never visible, so no pose is written,
// but the state machine advances and the root curve moves the root.
TEST_F(AnimatorTest, AnInvisibleAnimatorAdvancesAndMovesItsRootButWritesNoPose)
{
    AnimationClip* clip = MovingClip("Walk", "A/B", 2.0f);
    // The empty path is the animated root itself. Its curve runs 4 units along z in 1 s, so two
    // frames of 0.25 s move the root by 2.
    AddPosition(*clip, "", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(0, 0, 4)}});
    Animator& animator = AddAnimator(*m_Root, Controller({Compiled(clip)}));
    animator.SetCullingMode(Animator::kCullBasedOnRenderers);
    EXPECT_FALSE(animator.IsVisible());
    Frame(0.25f);
    Frame(0.25f);
    EXPECT_EQ(0.0f, Local(*m_B).x) << "no output pass";
    EXPECT_NEAR(2.0f, Local(*m_Root).z, kTolerance) << "root motion of the state-machine pass";
    animator.SetCullingMode(Animator::kCullAlwaysAnimate);
    Frame(0.25f);
    // The time is now 0.75 s and 0.75 * 2 = 1.5. Had the clock stood still while the animator was
    // invisible, this frame would have reached only 0.25 s and B would be at 0.5.
    EXPECT_NEAR(1.5f, Local(*m_B).x, kTolerance) << "the state machine kept its time";
}

// Culling mode 1 watches the renderer of B: coming into view evaluates the
// animator at once, and a watched renderer that goes leaves the list.
TEST_F(AnimatorTest, ARendererComingIntoViewShowsThePoseAtOnceAndLeavesTheListWhenDestroyed)
{
    // The renderer exists before the animator is added and its culling mode is set, so it is there
    // to be found when the watched list is gathered.
    Renderer& renderer = *static_cast<Renderer*>(AddComponent(*m_B, int(ClassID::MeshRenderer)));
    Animator& animator = AddAnimator(*m_Root, Controller({Moving("Slide", "A/B", 2.0f)}));
    animator.SetCullingMode(Animator::kCullBasedOnRenderers);
    ASSERT_EQ(1u, animator.GetWatchedRenderers().size());
    EXPECT_TRUE(animator.IsVisible()) << "with a renderer the flag keeps its value";
    renderer.SendBecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    Frame(0.25f);
    EXPECT_EQ(0.0f, Local(*m_B).x);
    // No Frame call follows: becoming visible evaluates the animator from inside
    // SendBecameVisible, and that takes its step from the clock. The hidden frame brought it to
    // 0.25 s and this step to 0.5 s, hence 0.5 * 2 = 1 below.
    m_Frame.delta = 0.25f;
    renderer.SendBecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    // Never shown yet, so the state machine runs too: 0.25 s more.
    EXPECT_NEAR(1.0f, Local(*m_B).x, kTolerance) << "evaluated at once";
    // Hidden again before the renderer is destroyed, so that the last check shows that an animator
    // which loses its only watched renderer stays invisible.
    renderer.SendBecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    DestroyObjectChecked(&renderer, true);
    EXPECT_TRUE(animator.GetWatchedRenderers().empty());
    EXPECT_FALSE(animator.IsVisible());
}

TEST_F(AnimatorTest, AtTimeScaleZeroOnlyUnscaledAnimatorsAdvance)
{
    Kavio::GameObject* other = Node("Other", nullptr);
    // Named like the child of the root, so that clips with the same path bind on both objects and
    // the update mode is the only difference.
    Kavio::GameObject* child = Node("A", other);
    Animator& scaled = AddAnimator(*m_Root, Controller({Moving("Slide", "A", 1.0f)}));
    Animator& unscaled = AddAnimator(*other, Controller({Moving("Slide", "A", 1.0f)}));
    unscaled.SetUpdateMode(Animator::kUpdateUnscaledTime);
    // With a delta of 0 the hooks still run as long as the time scale is 0 too, which is what lets
    // the unscaled animator advance by 0.1 s a frame. The last frame below has the same deltas
    // with a scale of 1 and moves nothing.
    m_Frame.timeScale = 0.0f;
    Frame(0.0f, 0.1f);
    Frame(0.0f, 0.1f);
    EXPECT_NEAR(0.2f, Local(*child).x, kTolerance);
    EXPECT_EQ(0.0f, Local(*m_A).x);
    // The scaled animator is bound and ready, so its child stays at 0 for want of time and not for
    // want of a binding.
    EXPECT_TRUE(scaled.IsInitialized());
    m_Frame.timeScale = 1.0f;
    Frame(0.0f, 0.1f); // a positive unscaled delta alone does not run the hooks
    EXPECT_NEAR(0.2f, Local(*child).x, kTolerance);
}

TEST_F(AnimatorTest, APhysicsAnimatorAdvancesByTheFixedStepInTheFixedHooksOnly)
{
    Animator& animator = AddAnimator(*m_Root, Controller({Moving("Slide", "A", 1.0f)}));
    animator.SetUpdateMode(Animator::kUpdateAnimatePhysics);
    Frame(0.5f);
    EXPECT_EQ(0.0f, Local(*m_A).x);
    // Five steps of the clock's fixed delta, 0.02 s, make 0.1 s. The ordinary delta still stands
    // at 0.5 from the frame above, so a hook that read it would land somewhere else.
    for (int step = 0; step < 5; ++step)
    {
        AnimatorManager::FixedStateMachineHook();
        AnimatorManager::FixedOutputHook();
    }
    EXPECT_NEAR(0.1f, Local(*m_A).x, kTolerance);
}

// ---- IK callbacks ---------------------------------------------------------------------

// A T-posed body of the 24 bones under `root`, each transform named as its
// bone.
Avatar* HumanAvatar(Kavio::GameObject& root)
{
    // Transforms and description are filled side by side from the same positions, so the avatar
    // matches the hierarchy it is built on.
    HumanDescription description;
    // The root opens the skeleton list, ahead of the bones that hang below it.
    description.m_Skeleton.push_back(SkeletonBone {root.GetName()});
    std::vector<Kavio::GameObject*> bones(human::kBoneCount, nullptr);
    for (int b = 0; b < human::kBoneCount; ++b)
    {
        // A bone's parent is looked up in `bones`, so it must have a lower index and have been
        // made in an earlier turn. A negative parent means the bone hangs directly under `root`.
        const int parent = HumanBoneParent(b);
        const float4 at = human_rig::BodyPosition(b);
        const float4 from = parent >= 0 ? human_rig::BodyPosition(parent) : float4(0, 0, 0, 0);
        // Body positions share one space and no bone is rotated, so a plain difference gives the
        // local position: a parent at height 1 and a child at 1.5 give 0.5.
        const Vector3f local(at.x - from.x, at.y - from.y, at.z - from.z);
        Kavio::GameObject* bone = CreateGameObject(HumanBoneName(b), "Transform", nullptr);
        bone->QueryTransform()->SetParent((parent >= 0 ? bones[size_t(parent)] : &root)->QueryTransform());
        // Set after the parent, so that attaching the bone has no influence on its final local
        // position.
        bone->QueryTransform()->SetLocalPosition(local);
        bones[size_t(b)] = bone;
        description.m_Human.push_back(HumanBone {HumanBoneName(b), HumanBoneName(b)});
        SkeletonBone entry;
        entry.m_Name = HumanBoneName(b);
        entry.m_Position = local;
        description.m_Skeleton.push_back(entry);
    }
    Avatar* avatar = AvatarBuilder::BuildHumanAvatar(root, description);
    // EXPECT rather than ASSERT, because a fatal assertion can be used only in functions returning
    // void. The null test comes first, so a failed build is reported without being dereferenced.
    EXPECT_TRUE(avatar && avatar->IsHuman());
    return avatar;
}

TEST_F(AnimatorTest, AnIKLayerSendsOnAnimatorIKWithItsIndexOnceAFrameToObjectsThatDefineIt)
{
    Kavio::GameObject* body = Node("Body", nullptr);
    Avatar* avatar = HumanAvatar(*body);
    BodyProbe& probe = *static_cast<BodyProbe*>(AddComponent(*body, 54));
    // Only the middle of the three layers has its IK flag set, so the number received must be its
    // index, 1, and not a count or the first layer.
    AnimatorController* controller =
        Controller({Moving("L0", "Hips", 1.0f), Moving("L1", "Hips", 1.0f), Moving("L2", "Hips", 1.0f)},
                   {false, true, false});
    AddAnimator(*body, controller, avatar);
    Frame(0.1f);
    EXPECT_TRUE(BodyProbe::ik.empty()) << "the object's scripts do not define the message";
    probe.mask = 0x80;
    // The game object is told to gather its components' masks again after the probe's mask has
    // changed; the two frames that follow then give one entry each.
    body->RefreshMessageMask();
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_EQ((std::vector<int> {1, 1}), BodyProbe::ik);
    // A humanoid has root motion: the body is handed it once a frame.
    EXPECT_EQ(3u, BodyProbe::moves.size());
}

// The IK handler of the first animator destroys the second while the output
// pass runs: the second is left out of the rest of the pass.
TEST_F(AnimatorTest, AnAnimatorDestroyedByAnIKHandlerIsLeftOutOfTheRestOfThePass)
{
    Kavio::GameObject* body = Node("Body", nullptr);
    Avatar* avatar = HumanAvatar(*body);
    BodyProbe& probe = *static_cast<BodyProbe*>(AddComponent(*body, 54));
    probe.mask = 0x80;
    body->RefreshMessageMask();
    // Added before the doomed animator, so that its handler runs while the other one still waits
    // for its turn in the pass.
    AddAnimator(*body, Controller({Moving("L0", "Hips", 1.0f)}, {true}), avatar);
    Animator& doomed = AddAnimator(*m_Root, Controller({Moving("Slide", "A", 2.0f)}));
    // Captures `doomed` by reference, which holds for one call only; the handler is therefore
    // cleared before the next frame.
    probe.onIK = [&] { DestroyObjectChecked(&doomed, true); };
    Frame(0.25f);
    EXPECT_EQ((std::vector<int> {0}), BodyProbe::ik);
    EXPECT_EQ(0.0f, Local(*m_A).x) << "its write job never ran";
    // The survivor keeps its place in the list, and the second frame shows that it is still
    // evaluated and still sends its message.
    EXPECT_EQ(1u, GetAnimatorManager()->GetNormalList().size());
    probe.onIK = nullptr;
    Frame(0.25f);
    EXPECT_EQ(2u, BodyProbe::ik.size());
}

// ---- Sampling -------------------------------------------------------------------------

TEST_F(AnimatorTest, SamplingThroughTheAnimatorLeavesItsOwnStateAsItWas)
{
    Animator& animator = AddAnimator(*m_Root, Controller({Moving("Slide", "A", 2.0f)}));
    Frame(0.25f);
    // A reference, so the snapshots follow whatever buffers the animator holds at the time. The
    // copy made further down keeps the old pointers, which shows whether a buffer was exchanged
    // for another with equal contents.
    const AnimatorBindingSet& set = animator.GetBindingSet();
    // Collects the raw bytes of the output positions, the layer weights and the evaluation state,
    // so that a change too small for a tolerance still counts.
    auto snapshot = [&]
    {
        const ValueArray& v = *set.outputValues;
        std::vector<UInt8> bytes(reinterpret_cast<const UInt8*>(v.m_PositionValues.Get()),
                                 reinterpret_cast<const UInt8*>(v.m_PositionValues.Get() + v.m_PositionCount));
        const ControllerMemory& m = *set.controllerMemory;
        const UInt8* layerWeights = reinterpret_cast<const UInt8*>(m.m_LayerWeights);
        bytes.insert(bytes.end(), layerWeights, layerWeights + m.m_LayerCount * sizeof(float));
        const UInt8* state = reinterpret_cast<const UInt8*>(set.state);
        bytes.insert(bytes.end(), state, state + sizeof(AnimatorEvaluationState));
        return bytes;
    };
    const std::vector<UInt8> before = snapshot();
    const AnimatorBindingSet copy = set;

    AnimationClip* other = Moving("Lift", "A", 6.0f);
    // A clip the controller does not know. It is written to the transform, 6 * 0.5 = 3, while the
    // animator's own buffers must stay as they were.
    EXPECT_TRUE(animator.SampleAnimation(*other, 0.5f));
    EXPECT_NEAR(3.0f, Local(*m_A).x, kTolerance);
    EXPECT_EQ(before, snapshot());
    EXPECT_EQ(copy.controllerMemory, set.controllerMemory);
    EXPECT_EQ(copy.outputValues, set.outputValues);

    // Not passed through Compiled, so for the animator it is a legacy clip. Applied, it would have
    // put A at 9 * 0.5 = 4.5.
    AnimationClip* legacy = MovingClip("Legacy", "A", 9.0f);
    EXPECT_FALSE(animator.SampleAnimation(*legacy, 0.5f));
    EXPECT_NEAR(3.0f, Local(*m_A).x, kTolerance) << "a legacy clip changes nothing";
    Frame(0.25f);
    EXPECT_NEAR(1.0f, Local(*m_A).x, kTolerance) << "the animator's own clip goes on at 0.5 s";
}

TEST_F(AnimatorTest, SamplingOntoAGameObjectWithoutAnimatorWrapsTheTime)
{
    AnimationClip* clip = MovingClip("Slide", "A", 2.0f);
    // Looping turns 1.25 s into 0.25 s, so A is at 0.5. Clamping holds the time at the clip's end,
    // 1 s, which gives 2.
    SampleAnimation(*m_Root, *clip, 1.25f, AnimationState::kWrapLoop);
    EXPECT_NEAR(0.5f, Local(*m_A).x, kTolerance);
    SampleAnimation(*m_Root, *clip, 1.25f, AnimationState::kWrapClampForever);
    EXPECT_NEAR(2.0f, Local(*m_A).x, kTolerance);
}

// ---- Skinned meshes' binding interface ------------------------------------------------

TEST_F(AnimatorTest, SkinBonesBindOnlyToAnOptimizedAnimatorAndReportAMissingBoneOnce)
{
    AnimatorBindingInterface* binding = GetAnimatorBindingInterface();
    ASSERT_NE(nullptr, binding);
    Kavio::GameObject* rig = Node("Rig", nullptr);
    Kavio::GameObject* hip = Node("Hip", rig, Vector3f(0, 1, 0));
    Node("Knee", hip, Vector3f(0, -0.5f, 0));
    Avatar* avatar = AvatarBuilder::BuildGenericAvatar(*rig, "");
    avatar->SetName("Rig");
    // Bones are named by the hash of their path from the rig's root, which is itself left out. The
    // third value belongs to no bone of this rig.
    const uint32_t hashes[] = {CRC32OfString("Hip"), CRC32OfString("Hip/Knee"), 0x1234u};
    // Filled with 7, which is neither a node expected here nor the -1 of a missing bone, so a
    // result can be told from an untouched entry.
    int32_t nodes[3] = {7, 7, 7};

    Kavio::GameObject* kept = Node("Kept", nullptr);
    Animator& keeping = AddAnimator(*kept, Controller({Moving("Slide", "Hip", 1.0f)}), avatar, true);
    m_Log.Messages().clear();
    // An animator that keeps its transforms is refused without a message, and it goes on being
    // listed.
    EXPECT_FALSE(binding->MapBoneNameHashes(keeping, hashes, 2, nodes));
    EXPECT_TRUE(m_Log.Messages().empty());
    EXPECT_TRUE(keeping.IsInManagerList());

    Kavio::GameObject* character = Node("Character", nullptr, Vector3f(5, 0, 0));
    Animator& optimized = AddAnimator(*character, Controller({Moving("Slide", "Hip", 1.0f)}), avatar, false);
    EXPECT_TRUE(binding->MapBoneNameHashes(optimized, hashes, 2, nodes));
    // Hip and knee are nodes 1 and 2, which leaves 0 to the rig's root above them.
    EXPECT_EQ(1, nodes[0]);
    EXPECT_EQ(2, nodes[1]);
    EXPECT_FALSE(binding->MapBoneNameHashes(optimized, hashes, 3, nodes));
    EXPECT_EQ(-1, nodes[2]);
    // One message for everything since the log was cleared: the quiet refusal, the full match and
    // the call with the unknown hash.
    ASSERT_EQ(1u, m_Log.Messages().size());
    EXPECT_EQ("The input bones do not match the skeleton of the Avatar(Rig).\nPlease check if the Avatar is generated "
              "in optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.",
              m_Log.Messages()[0]);

    // Before the first evaluation: the default pose at the animator's place.
    Matrix4x4f m[3];
    // Hip, knee and an index far beyond the skeleton.
    const int32_t asked[] = {1, 2, 99};
    ASSERT_TRUE(binding->GetBoneWorldMatrices(optimized, asked, 3, m));
    // Column 3 holds the translation. The character stands at x = 5 and the hip 1 above it; the
    // knee hangs 0.5 below the hip, at height 0.5.
    EXPECT_NEAR(5.0f, m[0].Get(0, 3), kTolerance);
    EXPECT_NEAR(1.0f, m[0].Get(1, 3), kTolerance);
    EXPECT_NEAR(0.5f, m[1].Get(1, 3), kTolerance);
    EXPECT_EQ(1.0f, m[2].Get(0, 0)) << "a node outside the pose gives the identity";
    EXPECT_EQ(0.0f, m[2].Get(0, 3));

    // Evaluated: the hip slides 0.5 along x at 0.5 s, placed at the animator.
    Frame(0.5f);
    ASSERT_NE(nullptr, binding->GetSkeletonPose(optimized));
    ASSERT_TRUE(binding->GetBoneWorldMatrices(optimized, asked, 2, m));
    EXPECT_NEAR(5.5f, m[0].Get(0, 3), kTolerance);
    // The clip's curve carries all three components, (x, 0, 0), so the hip's height of 1 in the
    // default pose is replaced by 0.
    EXPECT_NEAR(0.0f, m[0].Get(1, 3), kTolerance);
    // The knee is not animated: it takes its avatar pose, which a generic
    // build leaves at the identity, so it sits on the hip.
    EXPECT_NEAR(5.5f, m[1].Get(0, 3), kTolerance);
    EXPECT_NEAR(0.0f, m[1].Get(1, 3), kTolerance);
}

// The binding set's records reach their arrays through 32-bit offsets, so
// every blob of one binding lies in one chunk; a binding that outgrows the
// first chunk is made again in a larger one.
TEST_F(AnimatorTest, ABindingTooLargeForTheFirstChunkIsMadeAgainInOneChunk)
{
    AnimationClip* clip = NewClip("Crowd");
    for (int i = 0; i < 300; ++i)
    {
        // The children are made before the animator is added, because their paths are resolved
        // when it binds.
        Node(("P" + std::to_string(i)).c_str(), m_Root);
        AddPosition(*clip, ("P" + std::to_string(i)).c_str(), {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(float(i), 0, 0)}});
    }
    Animator& animator = AddAnimator(*m_Root, Controller({Compiled(clip)}));
    ASSERT_TRUE(animator.IsInitialized());
    EXPECT_EQ(1, animator.GetBindingChunkCount());
    Frame(0.5f);
    // A is child 0 of the root, so P0 to P299 are children 1 to 300 and the last one is checked:
    // 299 * 0.5 = 149.5. Floats near that value lie about 1.5e-5 apart, more than kTolerance,
    // hence the wider limit.
    EXPECT_NEAR(149.5f, Local(*m_Root->QueryTransform()->GetChild(300).GetGameObjectPtr()).x, 1e-4f);
}

// ---- Threads --------------------------------------------------------------------------

TEST_F(AnimatorTest, TwoHundredAnimatorsOnEightWorkersWriteWhatTheyWriteWithoutWorkers)
{
    std::vector<Kavio::GameObject*> children;
    std::vector<AnimatorController*> controllers;
    for (int c = 0; c < 4; ++c)
    {
        AnimationClip* clip = MovingClip(("Clip" + std::to_string(c)).c_str(), "Part", 1.0f + c);
        // The second key is a unit quaternion, 0.36 + 0.64 = 1, so blending toward it exercises
        // the rotation path too.
        AddRotation(*clip, "Part", {{0.0f, Quaternionf::identity()}, {1.0f, Quaternionf(0, 0.6f, 0, 0.8f)}});
        controllers.push_back(Controller({Compiled(clip)}));
    }
    for (int i = 0; i < 200; ++i)
    {
        Kavio::GameObject* root = Node(("Crate" + std::to_string(i)).c_str(), nullptr);
        children.push_back(Node("Part", root));
        Animator& animator = AddAnimator(*root, controllers[size_t(i % 4)]);
        // Speeds run from 1 to 2.99, so animators sharing a controller are at different times.
        // Five frames of 0.07 s take the fastest to about 1.05 s, past the loop point.
        animator.SetSpeed(1.0f + 0.01f * float(i));
    }
    auto run = [&](int workers)
    {
        // The old scheduler goes first in both runs; with 0 workers none is made and the work is
        // done without one.
        DestroyJobScheduler();
        if (workers > 0)
            CreateJobScheduler(workers);
        // Both runs must start alike. Transforms go back to their starting values first and the
        // animators are bound again afterwards, so that bindings see the reset values and time
        // starts over.
        for (Kavio::GameObject* child : children)
            child->QueryTransform()->SetLocalPositionRotationScale(Vector3f::zero, Quaternionf(), Vector3f::one);
        for (Animator* animator : GetAnimatorManager()->GetNormalList())
            animator->Rebind();
        std::vector<float> out;
        for (int f = 0; f < 5; ++f)
        {
            Frame(0.07f);
            for (Kavio::GameObject* child : children)
            {
                const Transform& t = *child->QueryTransform();
                out.insert(out.end(), {t.GetLocalPosition().x, t.GetLocalRotation().y, t.GetLocalRotation().w});
            }
        }
        return out;
    };
    const std::vector<float> inline0 = run(0);
    const std::vector<float> threaded = run(8);
    ASSERT_EQ(inline0.size(), threaded.size());
    // Compared bit by bit: the division of the work among threads must not change a result even in
    // its last digit.
    EXPECT_EQ(0, std::memcmp(inline0.data(), threaded.data(), inline0.size() * sizeof(float)));
    EXPECT_NE(0.0f, inline0.back());
}
} // namespace animator_component_tests
