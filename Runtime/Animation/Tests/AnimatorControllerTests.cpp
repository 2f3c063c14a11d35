// Animation-set bindings over compiled clips, the controller objects (the
// bindings built when awakened, a damaged constant dropped after reading)
// and the override controller's table.

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Animator/Core/Tests/ControllerFixture.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Tools/ClipCompiler/ClipCompiler.h"

using controller_fixture::Builder;

namespace animator_controller_tests
{
// Compiles small clips, puts them behind a constant with one layer and a two-leaf blend tree, and
// checks what the bindings, the controller and the override controller make of them. The clips'
// order in the list matters: the first belongs to the first leaf, the second to the other.
// Bindings need a constant and compiled clips, so the tests set both before they awaken a
// controller or build a set directly. Class registration, managers and the binding registry are
// shared by the whole process, so the fixture sets them up and resets them around each test.
class AnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        // Created before the classes are registered and destroyed after the resets in TearDown, so
        // the registry is there throughout both.
        CreateAnimationBindingRegistry();
        struct Startup : GameObjectClassStartup
        {
            // Runs the base registration first, then adds the clip and controller classes that the
            // tests produce objects of.
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterAnimationClipClasses();
                RegisterAnimatorControllerClasses();
            }
        } startup;
        RunClassStartup(startup);
        CallPostInitializeClassCallbacks();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        ResetManagerContext();
        DestroyAnimationBindingRegistry();
    }

    // A clip holding Root's position at `position` (flat keys at 0 and 1),
    // and with `intensity` a light's intensity going from 0 to 1.
    static AnimationClip* CompiledClip(const char* name, Vector3f position, bool intensity, float end = 1.0f)
    {
        // Nothing loads this clip, so the steps that follow production are called by hand: reset,
        // name, awaken, and only then the curves.
        AnimationClip* clip =
            static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName(name);
        clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        Vector3Curve held;
        held.path = "Root";
        held.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, position));
        // `end` sets the clip's length: with 2 the position curve outlasts the light, whose last
        // key stays at 1.
        held.curve.AddKey(KeyframeTpl<Vector3f>(end, position));
        clip->GetPositionCurves().push_back(held);
        if (intensity)
        {
            FloatCurve light;
            light.path = "Lamp";
            light.attribute = "m_Intensity";
            light.classID = 108;
            light.curve.AddKey(Keyframe(0.0f, 0.0f));
            light.curve.AddKey(Keyframe(1.0f, 1.0f));
            clip->GetFloatCurves().push_back(light);
        }
        // The curves were pushed straight into the clip's vectors, so Changed comes after the last
        // of them and before the compile.
        clip->Changed();
        std::string error;
        // EXPECT, not ASSERT: a fatal assertion returns without a value and would not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(CompileAnimationClip(*clip, ClipCompilerSettings(), error)) << error;
        return clip;
    }

    // One layer, one state playing a 1D tree over clips 1 and 2.
    static ControllerConstant* TwoClipConstant(Builder& b)
    {
        // The parts come from the builder's allocator and live as long as it does. A test that
        // hands the constant to a controller therefore builds it with that controller's blob
        // allocator.
        ControllerConstant* c = b.New<ControllerConstant>();
        c->m_Values.Set(b.Parameters({kFloatType}, {0x100}));
        // Made from the parameter list, so m_Values has to be set first.
        c->m_DefaultValues.Set(CreateValueArray(*c->m_Values, b.allocator));
        // The node's 0x100 is the id of the float parameter declared above; the two must agree for
        // the tree to find its blend value.
        BlendTreeConstant* tree = b.Tree({b.Node1d(0x100, {1, 2}, {0, 1}), b.Leaf(1), b.Leaf(2)});
        b.Pointers(c->m_StateMachineArray, c->m_StateMachineCount, {b.Machine({b.State(7, tree, {}, {1, 2})})});
        b.Pointers(c->m_LayerArray, c->m_LayerCount, {b.New<LayerConstant>()});
        return c;
    }

    // Returns the controller reset and named but not awakened, because the tests check what is
    // there before and after AwakeAfterLoad.
    static AnimatorController* NewController()
    {
        AnimatorController* controller = static_cast<AnimatorController*>(
            Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
        controller->Reset();
        controller->SetName("Controller");
        return controller;
    }

    // Listening starts in SetUp, so messages logged while reading or awakening can be counted
    // afterwards.
    LogCapture m_Log;
};

// Both clips hold Root at (1, 2, 3), so the position needs no sampling: it is stored once as three
// constant floats, and only A's light is left as a curve.
TEST_F(AnimatorControllerTest, ClipsHoldingOnePositionGiveOneConstantBinding)
{
    AnimationClip* a = CompiledClip("A", Vector3f(1, 2, 3), true);
    AnimationClip* b = CompiledClip("B", Vector3f(1, 2, 3), false);
    Builder builder;
    AnimationSetBindings* set = BuildAnimationSetBindings(TwoClipConstant(builder), {a, b}, builder.allocator);
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(1u, set->m_TransformBindingCount);
    // Counts the transform bindings that vary; the one binding here is constant, so it is left
    // out.
    EXPECT_EQ(0u, set->m_AnimatedTransformCount);
    EXPECT_EQ(CRC32OfString("Root"), set->m_TransformBindings[0].m_Path);
    EXPECT_EQ(1, set->m_TransformBindings[0].m_Kind);
    ASSERT_EQ(3u, set->m_ConstantValueCount);
    EXPECT_EQ((std::vector<float> {1, 2, 3}), std::vector<float>(set->m_ConstantValues, set->m_ConstantValues + 3));
    ASSERT_EQ(1u, set->m_FloatBindingCount);
    const ControllerBindingConstant& binding = *set->m_Binding;
    EXPECT_EQ(4u, binding.m_ClipCapacity); // twice the 2 leaves a 1D node weights at once
    ASSERT_EQ(1u, binding.m_LayerCount);
    ASSERT_EQ(2u, binding.m_LayerClipCounts[0]);
    const ClipBindingRemap& first = binding.m_LayerClips[0][0];
    const ClipBindingRemap& second = binding.m_LayerClips[0][1];
    EXPECT_EQ(0, first.m_ClipIndex);
    EXPECT_EQ(1, second.m_ClipIndex);
    // A's float is its streamed curve 0; B has none.
    EXPECT_EQ(0, first.m_FloatMap[0]);
    // -1 marks a binding the clip has no curve for, as 0 is already a real curve index.
    EXPECT_EQ(-1, second.m_FloatMap[0]);
    // The constant position is not evaluated: A samples its one varying curve.
    EXPECT_EQ(1, first.m_CurveCount);
    EXPECT_EQ(0, second.m_CurveCount);
    // Values: the float, then the position.
    ASSERT_EQ(2u, binding.m_Values->m_Count);
    // The constant position still has its place among the values, although neither clip samples a
    // curve for it.
    EXPECT_EQ(UInt32(kFloatType), binding.m_Values->m_ValueArray[0].m_Type);
    EXPECT_EQ(UInt32(kPositionType), binding.m_Values->m_ValueArray[1].m_Type);
    EXPECT_EQ(CRC32OfString("Root"), binding.m_Values->m_ValueArray[1].m_ID);
    // No skeleton mask: everything on.
    EXPECT_TRUE(binding.m_LayerMasks[0]->m_PositionValues[0]);
    EXPECT_TRUE(binding.m_LayerMasks[0]->m_FloatValues[0]);
}

// The clips get lengths 2 and 0.5, so each leaf's duration can be told apart.
TEST_F(AnimatorControllerTest, ClipMemoriesAndLeafDurationsFollowTheBindings)
{
    AnimationClip* a = CompiledClip("A", Vector3f(1, 2, 3), true, 2.0f);
    AnimationClip* b = CompiledClip("B", Vector3f(1, 2, 3), false, 0.5f);
    Builder builder;
    ControllerConstant* constant = TwoClipConstant(builder);
    AnimationSetBindings* set = BuildAnimationSetBindings(constant, {a, b}, builder.allocator);
    ASSERT_NE(nullptr, set);
    const StateMachineConstant& machine = *constant->m_StateMachineArray[0];
    StateMachineMemory* memory = CreateStateMachineMemory(machine, builder.allocator);
    ASSERT_NE(nullptr, memory);
    // The lengths come through the clips in the bindings, so the set is built first. There is one
    // state machine, so the address of the single pointer serves as an array of one.
    InitBlendTreeDurations(*constant, *set->m_Binding, &memory);
    const BlendTreeMemory& durations = *memory->m_StateMemoryArray[0]->m_BlendTreeMemoryArray[0];
    // Two entries for a tree of three nodes: durations are kept per leaf, in leaf order.
    ASSERT_EQ(2u, durations.m_NodeCount);
    EXPECT_EQ(2.0f, durations.m_NodeDurationArray[0]);
    EXPECT_EQ(0.5f, durations.m_NodeDurationArray[1]);

    // With the flag on, the output has room only for curves that need sampling: A's light, so 1.
    ControllerClipMemories* bound = CreateControllerClipMemories(*set->m_Binding, true, builder.allocator);
    ASSERT_NE(nullptr, bound);
    ASSERT_EQ(2u, bound->m_ClipCounts[0]);
    EXPECT_NE(nullptr, bound->m_Memories[0][0]);
    // A samples its one varying curve; every clip's curves with the flag off.
    EXPECT_EQ(1u, bound->m_Output->m_Count);
    ControllerClipMemories* all = CreateControllerClipMemories(*set->m_Binding, false, builder.allocator);
    // Now the position counts too: A has its light and three components, 4 in all. B's three
    // components do not add to that, so the buffer serves the clips in turn and is not their sum.
    EXPECT_EQ(4u, all->m_Output->m_Count);
    // Released with the allocator that made them.
    DestroyControllerClipMemories(all, builder.allocator);
    DestroyControllerClipMemories(bound, builder.allocator);
}

// The two positions differ in z alone, 3 against 4, and that is enough to move the whole position
// from the constant to the animated bindings.
TEST_F(AnimatorControllerTest, APositionHeldAtAnotherValueIsVarying)
{
    AnimationClip* a = CompiledClip("A", Vector3f(1, 2, 3), false);
    AnimationClip* b = CompiledClip("B", Vector3f(1, 2, 4), false);
    Builder builder;
    ControllerConstant* constant = TwoClipConstant(builder);
    // A mask naming only another transform, at weight 0, turns transforms off.
    SkeletonMask* mask = builder.New<SkeletonMask>();
    // The element carries the hash of Root, the transform both clips hold, with weight 0. That is
    // why the layer mask's position entry is false below.
    builder.Array(mask->m_Data, mask->m_Count, {SkeletonMaskElement {CRC32OfString("Root"), 0.0f}});
    constant->m_LayerArray[0]->m_SkeletonMask.Set(mask);
    AnimationSetBindings* set = BuildAnimationSetBindings(constant, {a, b}, builder.allocator);
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(1u, set->m_AnimatedTransformCount);
    EXPECT_EQ(0u, set->m_ConstantValueCount);
    // A map entry of 0, not -1: clip B now samples its position too.
    EXPECT_EQ(0, set->m_Binding->m_LayerClips[0][1].m_PositionMap[0]);
    EXPECT_FALSE(set->m_Binding->m_LayerMasks[0]->m_PositionValues[0]);
    // A missing clip keeps its index and adds nothing.
    AnimationSetBindings* partial = BuildAnimationSetBindings(constant, {a}, builder.allocator);
    // The constant names two clips but the list has one. The second remap stays in place with a
    // null clip, so the indices of the others don't shift.
    EXPECT_EQ(1, partial->m_Binding->m_LayerClips[0][1].m_ClipIndex);
    EXPECT_EQ(nullptr, partial->m_Binding->m_LayerClips[0][1].m_Clip);
    // Without a constant there is nothing to bind, and the result is null instead of an empty set.
    EXPECT_EQ(nullptr, BuildAnimationSetBindings(nullptr, {a}, builder.allocator));
}

TEST_F(AnimatorControllerTest, AwakeBuildsTheBindingsOnce)
{
    AnimationClip* a = CompiledClip("A", Vector3f(1, 2, 3), true);
    AnimatorController* controller = NewController();
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_EQ(nullptr, controller->GetAnimationSetBindings()); // no constant, no bindings
    // Uses the controller's own blob allocator, so the constant lives in the controller's blob.
    Builder into(controller->GetBlobAllocator());
    controller->GetControllerMember() = TwoClipConstant(into);
    // One clip in both places: the constant asks for two, and the list is matched by position.
    controller->GetClipList() = {a, a};
    controller->GetTOS()[0x100] = "Speed";
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    const AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    // The same pointer shows that a second awakening keeps the bindings and does not build new
    // ones.
    EXPECT_EQ(bindings, controller->GetAnimationSetBindings());
    EXPECT_EQ("Speed", controller->StringFromID(0x100));
    // An id missing from the table gives an empty string.
    EXPECT_EQ("", controller->StringFromID(0x101));
    // The clip listed twice counts twice; dependencies are not merged here.
    EXPECT_EQ(2, controller->GetDependencies().GetCount());
}

// The controller's fields through the streamed writer and reader.
std::vector<UInt8> WriteController(AnimatorController& controller)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<false> writer(0);
    writer.Init(provider);
    controller.VirtualRedirectTransfer(writer);
    // Finishes the writer before the vector is returned, so the bytes are complete.
    writer.FinishWriting();
    return bytes;
}

// Stops short of awakening the controller, so a test can look at its state between reading and
// AwakeAfterLoad.
void ReadController(const std::vector<UInt8>& bytes, AnimatorController& controller)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<false> reader(0);
    reader.Init(provider, 0, bytes.size());
    controller.VirtualRedirectTransfer(reader);
    reader.End();
}

TEST_F(AnimatorControllerTest, ADamagedConstantIsDroppedAfterReading)
{
    AnimatorController* source = NewController();
    Builder into(source->GetBlobAllocator());
    source->GetControllerMember() = TwoClipConstant(into);
    // Written before the constant is changed in place below; taken later, these bytes would carry
    // the damage too.
    const std::vector<UInt8> sound = WriteController(*source);
    // A state machine whose default state is not one of its states.
    source->GetControllerMember()->m_StateMachineArray[0]->m_DefaultState = 3;
    // The machine has one state, so 0 is the only index in range and 3 is not. Writing does not
    // check this, so the bad value reaches the bytes.
    const std::vector<UInt8> damaged = WriteController(*source);

    AnimatorController* good = NewController();
    ReadController(sound, *good);
    ASSERT_NE(nullptr, good->GetAsset());
    good->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_NE(nullptr, good->GetAnimationSetBindings());
    // Read again: the blob and the bindings in it are rebuilt.
    ReadController(sound, *good);
    // The old bindings went with the old blob, so none may be handed out until the next awakening
    // builds them from the new constant.
    EXPECT_EQ(nullptr, good->GetAnimationSetBindings());
    good->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_NE(nullptr, good->GetAnimationSetBindings());

    AnimatorController* bad = NewController();
    ReadController(damaged, *bad);
    // Already null before awakening: the constant is checked as part of the read.
    EXPECT_EQ(nullptr, bad->GetAsset());
    bad->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    EXPECT_EQ(nullptr, bad->GetAnimationSetBindings());
    // One message for the read and the awakening together.
    EXPECT_EQ(1u, m_Log.Count("has a damaged constant and plays nothing: the default state 3 is not one of 1"));
}

// Follows one table entry through its life: set, replaced, its clip destroyed, set to null, and
// its base removed.
TEST_F(AnimatorControllerTest, OverridesReplaceClipsAndFallBack)
{
    AnimationClip* walk = CompiledClip("Walk", Vector3f(1, 2, 3), false);
    AnimationClip* run = CompiledClip("Run", Vector3f(1, 2, 3), false);
    AnimationClip* sneak = CompiledClip("Sneak", Vector3f(4, 5, 6), false);
    // Crawl alone has a light curve, so a float binding in the override's set proves that the
    // bindings were built from the replaced clips.
    AnimationClip* crawl = CompiledClip("Crawl", Vector3f(1, 2, 3), true);
    AnimatorController* base = NewController();
    Builder into(base->GetBlobAllocator());
    base->GetControllerMember() = TwoClipConstant(into);
    base->GetClipList() = {walk, run};
    base->AwakeAfterLoad(AwakeFromLoadMode::kDefault);

    AnimatorOverrideController* over = static_cast<AnimatorOverrideController*>(
        Object::Produce(ClassID::AnimatorOverrideController, 0, kMemBaseObject, kCreateObjectDefault));
    over->Reset();
    over->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    over->SetClipByName("Walk", sneak); // no base yet: nothing happens
    EXPECT_TRUE(over->GetOverrides().empty());
    over->SetRuntimeAnimatorController(base);
    // The override registers with its base as a user; removing the base at the end brings the
    // count back to 0.
    EXPECT_EQ(1, base->GetUsers().GetCount());
    over->SetClipByName("Walk", sneak);
    over->SetClipByName("Walk", crawl);
    // The second call for "Walk" replaced the first entry and did not add another.
    ASSERT_EQ(1u, over->GetOverrides().size());
    // With false the call gives the override as stored; with true it falls back to the original
    // when the override is null or destroyed.
    EXPECT_EQ(crawl, over->GetClipByName("Walk", false));
    // The fallback applies only to names in the table, so "Run" gives null even with true.
    EXPECT_EQ(nullptr, over->GetClipByName("Run", true)); // no entry
    AnimationClipVector clips;
    over->GetAnimationClips(clips);
    // The list keeps the base's order, with replaced clips standing where the originals were.
    EXPECT_EQ((AnimationClipVector {crawl, run}), clips);
    // The override hands out its base's constant itself, not a copy.
    EXPECT_EQ(base->GetAsset(), over->GetAsset());
    const AnimationSetBindings* bindings = over->GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);
    EXPECT_EQ(1u, bindings->m_FloatBindingCount); // crawl's light
    // A destroyed override falls back to the original clip.
    DestroyObjectChecked(crawl);
    over->GetAnimationClips(clips);
    EXPECT_EQ((AnimationClipVector {walk, run}), clips);
    EXPECT_EQ(walk, over->GetClipByName("Walk", true));
    // A null override keeps the entry.
    over->SetClipByName("Walk", PPtr<AnimationClip>());
    EXPECT_EQ(1u, over->GetOverrides().size());
    // The two calls show the difference: the stored override is null, the clip in effect is still
    // Walk.
    EXPECT_EQ(nullptr, over->GetClipByName("Walk", false));
    EXPECT_EQ(walk, over->GetClipByName("Walk", true));
    // Without its base the override asks for bindings in vain and keeps its table.
    over->SetRuntimeAnimatorController(PPtr<RuntimeAnimatorController>());
    // The constant comes from the base, so without one there is nothing to build from.
    EXPECT_EQ(nullptr, over->GetAnimationSetBindings());
    EXPECT_EQ(1u, over->GetOverrides().size());
    EXPECT_EQ(0, base->GetUsers().GetCount());
}

// The base is destroyed directly, not taken off the override first, so the override must stop
// handing out a constant and bindings that depended on it.
TEST_F(AnimatorControllerTest, ADestroyedBaseReleasesTheOverridesBindings)
{
    AnimationClip* walk = CompiledClip("Walk", Vector3f(1, 2, 3), false);
    AnimatorController* base = NewController();
    Builder into(base->GetBlobAllocator());
    base->GetControllerMember() = TwoClipConstant(into);
    base->GetClipList() = {walk, walk};
    base->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    AnimatorOverrideController* over = static_cast<AnimatorOverrideController*>(
        Object::Produce(ClassID::AnimatorOverrideController, 0, kMemBaseObject, kCreateObjectDefault));
    over->Reset();
    over->SetRuntimeAnimatorController(base);
    // The override was not awakened here, so asking for the bindings is enough to have them built.
    ASSERT_NE(nullptr, over->GetAnimationSetBindings());
    DestroyObjectChecked(base);
    EXPECT_EQ(nullptr, over->GetAsset());
    EXPECT_EQ(nullptr, over->GetAnimationSetBindings());
}
} // namespace animator_controller_tests
