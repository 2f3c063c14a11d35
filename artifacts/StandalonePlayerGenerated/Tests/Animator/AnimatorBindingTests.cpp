// The Animator over the started player: the events of the clips it plays
// fired into real script methods by the frame routine's hooks, a handler
// that destroys the controller stopping the animator's remaining events,
// and GameObject.SampleAnimation through an animator and without one (the
// clip's wrap mode wrapping the time).

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animator/Core/BlendTree.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tools/ClipCompiler/ClipCompiler.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kChecks = "AnimatorTests.Checks";
const char* const kLog = "AnimatorTests.EventLog";

// Float, string and object parameters stay at their defaults; the handlers here tell events apart
// by name and int.
AnimationEvent Event(float time, const char* function, int intParameter = 0)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.intParameter = intParameter;
    return event;
}

// "Part" from (0, 0, 0) to (1, 0, 0) in 1 s, looping; compiled for
// animators when asked.
AnimationClip* MakeClip(const char* name, bool compiled, std::initializer_list<AnimationEvent> events = {})
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    // Wrapping belongs to the clip itself; sampling without an animator relies on it to bring a
    // time past 1 s back into range.
    clip->SetWrapMode(AnimationState::kWrapLoop);
    Vector3Curve curve;
    curve.path = "Part";
    KeyframeTpl<Vector3f> start(0.0f, Vector3f(0, 0, 0)), stop(1.0f, Vector3f(1, 0, 0));
    // The slope equals the distance over the duration, 1 unit in 1 s, so the curve is a straight
    // line and the x of Part equals the time in seconds.
    start.outSlope = stop.inSlope = Vector3f(1, 0, 0);
    curve.curve.AddKey(start);
    curve.curve.AddKey(stop);
    clip->GetPositionCurves().push_back(curve);
    for (const AnimationEvent& event : events)
        clip->AddEvent(event);
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    // Compiling comes last because it works on the finished clip, curve and events included. An
    // uncompiled clip serves the sampling path that has no animator.
    if (compiled)
    {
        ClipCompilerSettings settings;
        settings.loopTime = true;
        std::string error;
        // A failed compile marks the test as failed but still returns the clip, so the message is
        // the place to look when later checks fail too.
        EXPECT_TRUE(CompileAnimationClip(*clip, settings, error)) << error;
    }
    return clip;
}

// One layer whose one looping state plays the clip.
AnimatorController* Controller(AnimationClip& clip)
{
    // Builds by hand the data a controller otherwise loads: a state, its machine, one layer and an
    // empty set of parameters, joined through offset pointers.
    AnimatorController* controller = static_cast<AnimatorController*>(
        Object::Produce(ClassID::AnimatorController, 0, kMemBaseObject, kCreateObjectDefault));
    controller->Reset();
    // All records below are allocated from the controller's own allocator, so the test has nothing
    // of them to free.
    BlobAllocator& a = controller->GetBlobAllocator();
    // The hash of the clip's name serves three times: as the clip id in the blend tree and as both
    // the name and the path id of the state.
    const UInt32 id = CRC32OfString(clip.GetName());
    StateConstant* state =
        CreateStateConstant({}, {CreateSingleClipBlendTree(id, a)}, id, id, 0, 1.0f, 0.0f, false, true, false, a);
    ControllerConstant* constant = NewBlobRecord<ControllerConstant>(a);
    OffsetPtr<LayerConstant>* layers = NewBlobArray<OffsetPtr<LayerConstant>>(a, 1);
    OffsetPtr<StateMachineConstant>* machines = NewBlobArray<OffsetPtr<StateMachineConstant>>(a, 1);
    machines[0].Set(CreateStateMachineConstant({state}, {}, 0, 1, a));
    LayerConstant* layer = NewBlobRecord<LayerConstant>(a);
    // At full weight the single layer's pose reaches the transforms unscaled, which the position
    // checks count on.
    layer->m_DefaultWeight = 1.0f;
    layers[0].Set(layer);
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(layers);
    constant->m_StateMachineCount = 1;
    constant->m_StateMachineArray.Set(machines);
    // There are no parameters, but the value records are still created and linked, the defaults
    // shaped after the description in m_Values.
    ValueArrayConstant* values = CreateValueArrayConstant(nullptr, 0, a);
    constant->m_Values.Set(values);
    constant->m_DefaultValues.Set(CreateValueArray(*values, a));
    controller->GetControllerMember() = constant;
    controller->GetClipList() = {PPtr<AnimationClip>(&clip)};
    // Awakening comes after the constant and the clip list are set, so the controller wakes with
    // its data complete.
    controller->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    return controller;
}

// The child must be called "Part", because the clips' curve finds its transform by that path below
// the root.
Kavio::GameObject* WithPart(const char* name, const char* script = nullptr)
{
    Kavio::GameObject* object = MakeGameObject(name, script);
    Kavio::GameObject* part = MakeGameObject("Part");
    part->QueryTransform()->SetParent(object->QueryTransform());
    return object;
}

// Setting the controller is the last step, so the object and its child must already be in place
// when this is called.
Animator& Animated(Kavio::GameObject& object, RuntimeAnimatorController* controller)
{
    Animator& animator = *static_cast<Animator*>(AddComponent(object, int(ClassID::Animator)));
    animator.SetRuntimeAnimatorController(controller);
    return animator;
}

// Reads child 0, so it fits objects from WithPart, whose first child is Part.
float PartX(Kavio::GameObject& object)
{
    return object.QueryTransform()->GetChild(0).GetLocalPosition().x;
}
} // namespace

TEST(AnimatorEvents, AHandlerDestroyingTheControllerStopsTheAnimatorsRemainingEvents)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = WithPart("Walker", kLog);
    ASSERT_NE(object, nullptr);
    // All three events lie within the first 0.1 s of the clip, so a single frame's window holds
    // them all and the destruction happens between two events of the same batch.
    AnimationClip* clip =
        MakeClip("Walk", true, {Event(0.01f, "Mark", 1), Event(0.02f, "Kill"), Event(0.03f, "Mark", 2)});
    AnimatorController* controller = Controller(*clip);
    Animator& animator = Animated(*object, controller);
    ASSERT_TRUE(animator.IsInManagerList());
    // The script keeps the controller so that its Kill handler has something to destroy.
    CallStatic(kChecks, "Keep", {Scripting::ScriptingWrapperFor(controller)});
    CallStatic(kChecks, "ClearLines");
    RunFrames(3, 0.1);
    // "mark 2" is missing: once Kill has run, the rest of the batch is dropped, and the later
    // frames add nothing.
    EXPECT_EQ("mark 1|kill", CallStatic(kChecks, "Lines").text);
    // Losing its controller also leaves the animator uninitialized, although the component itself
    // still exists.
    EXPECT_FALSE(animator.IsInitialized());
    DestroyGameObjectHierarchy(*object);
}

TEST(AnimatorEvents, EventsArriveOnceALapInOrder)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = WithPart("Looper", kLog);
    AnimationClip* clip = MakeClip("Loop", true, {Event(0.15f, "Mark", 1), Event(0.55f, "Mark", 2)});
    Animated(*object, Controller(*clip));
    CallStatic(kChecks, "ClearLines");
    // Sixteen frames of 0.1 s cover about one and a half laps of the 1 s clip, with events due
    // near 0.15, 0.55, 1.15 and 1.55 s.
    RunFrames(16, 0.1);
    // The expected text is exactly 20 characters. Cutting there keeps the test from depending on
    // whether the event near 1.55 s still falls within the last frame.
    EXPECT_EQ("mark 1|mark 2|mark 1", CallStatic(kChecks, "Lines").text.substr(0, 20));
    DestroyGameObjectHierarchy(*object);
}

TEST(AnimatorSampling, SampleAnimationGoesThroughTheAnimatorOrWrapsTheTimeItself)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    // The host's start-up makes no curve binder; the engine's does.
    const bool ownBinder = !GetAnimationBinder();
    // A binder that already exists is used and left alone; only one made here is destroyed at the
    // end.
    if (ownBinder)
        CreateAnimationBinder();
    Kavio::GameObject* plain = WithPart("Plain");
    AnimationClip* legacy = MakeClip("Legacy", false);
    // No animator and an uncompiled clip: the time goes to the clip's own curves.
    const CallResult sampled = CallStatic(
        kChecks, "Sample", {Scripting::ScriptingWrapperFor(plain), Scripting::ScriptingWrapperFor(legacy), 1.25f});
    ASSERT_TRUE(sampled.found && !sampled.Threw()) << sampled.exceptionType << ": " << sampled.exceptionMessage;
    EXPECT_NEAR(0.25f, PartX(*plain), 1e-5f) << "the clip's loop wraps 1.25 s to 0.25 s";
    EXPECT_EQ("", CallStatic(kChecks, "SampleWithoutClip", {Scripting::ScriptingWrapperFor(plain)}).text);

    Kavio::GameObject* animated = WithPart("Animated");
    AnimationClip* compiled = MakeClip("Compiled", true);
    Animator& animator = Animated(*animated, Controller(*compiled));
    // With the animator disabled and no frames run, the pose checked below can only come from the
    // Sample call.
    animator.SetEnabled(false);
    CallStatic(kChecks, "Sample", {Scripting::ScriptingWrapperFor(animated), Scripting::ScriptingWrapperFor(compiled), 0.5f});
    // Halfway through the 1 s line from 0 to 1, Part is at x 0.5.
    EXPECT_NEAR(0.5f, PartX(*animated), 1e-5f);
    DestroyGameObjectHierarchy(*plain);
    DestroyGameObjectHierarchy(*animated);
    if (ownBinder)
        DestroyAnimationBinder();
}
