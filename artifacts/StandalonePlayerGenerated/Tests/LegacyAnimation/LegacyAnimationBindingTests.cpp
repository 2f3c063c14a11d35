// Legacy animation over the started player: the events of a state's update
// windows fired into real script methods in order (a loop's end of lap, then
// its new lap), a handler that moves the time ending its window, handlers
// that remove the clip of the state firing them or every clip (the states
// stop at once and go when the update ends), and the Animation and
// AnimationState calls with their texts.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kChecks = "LegacyAnimationTests.Checks";
const char* const kLog = "LegacyAnimationTests.StateLog";

// A clip over [start, stop] (one position curve) with its events.
AnimationClip* NewClip(const char* name, float start, float stop, std::initializer_list<AnimationEvent> events,
                       int wrapMode = 0)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->SetName(name);
    clip->SetWrapMode(wrapMode);
    Vector3Curve curve;
    curve.curve.AddKey(KeyframeTpl<Vector3f>(start, Vector3f(0, 0, 0)));
    curve.curve.AddKey(KeyframeTpl<Vector3f>(stop, Vector3f(1, 0, 0)));
    clip->GetPositionCurves().push_back(curve);
    for (const AnimationEvent& event : events)
        clip->AddEvent(event);
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return clip;
}

AnimationEvent Event(float time, const char* function, int intParameter = 0)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.intParameter = intParameter;
    return event;
}

Animation& Animated(Kavio::GameObject& object, std::initializer_list<AnimationClip*> clips)
{
    Animation& animation = *static_cast<Animation*>(AddComponent(object, int(ClassID::Animation)));
    std::vector<PPtr<AnimationClip>> references;
    for (AnimationClip* clip : clips)
        references.push_back(PPtr<AnimationClip>(clip));
    animation.SetClips(references);
    return animation;
}

double Now()
{
    return GetTimeInterface().GetActiveTime();
}

std::string Lines()
{
    return CallStatic(kChecks, "Lines").text;
}
} // namespace

TEST(LegacyAnimationEvents, ALoopFiresTheEndOfItsLapThenTheStartOfTheNext)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = MakeGameObject("Looping", kLog);
    ASSERT_NE(object, nullptr);
    Animation& animation =
        Animated(*object, {NewClip("Loop", 0.0f, 1.0f, {Event(0.0f, "Mark", 0), Event(0.9f, "Mark", 9)}, 2)});
    animation.PlayByName("Loop", 0);
    AnimationState& state = *animation.GetState("Loop");
    state.SetTime(0.8f);
    CallStatic(kChecks, "ClearLines");
    animation.UpdateAnimation(state.GetLastGlobalTime() + 0.3);
    EXPECT_EQ("mark 9|mark 0", Lines());
    EXPECT_NEAR(state.GetWrappedTime(), 0.1f, 1e-5f);
    DestroyGameObjectHierarchy(*object);
}

// The event at the stop of a ping-pong fires once at each bounce there:
// at 1 s and at 3 s over four seconds.
TEST(LegacyAnimationEvents, APingPongFiresItsEventAtTheStopOncePerBounce)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = MakeGameObject("Bouncing", kLog);
    Animation& animation = Animated(*object, {NewClip("Bounce", 0.0f, 1.0f, {Event(1.0f, "Mark", 1)}, 4)});
    animation.PlayByName("Bounce", 0);
    AnimationState& state = *animation.GetState("Bounce");
    const double start = state.GetLastGlobalTime();
    CallStatic(kChecks, "ClearLines");
    std::string heard;
    for (int step = 1; step <= 16; ++step)
    {
        animation.UpdateAnimation(start + 0.25 * step);
        const std::string lines = Lines();
        heard += lines.empty() ? "" : std::to_string(step) + ":" + lines + " ";
        CallStatic(kChecks, "ClearLines");
    }
    EXPECT_EQ("4:mark 1 12:mark 1 ", heard);
    DestroyGameObjectHierarchy(*object);
}

TEST(LegacyAnimationEvents, AHandlerSettingTheTimeEndsItsWindowAndKeepsTheTime)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = MakeGameObject("Jumping", kLog);
    Animation& animation = Animated(*object, {NewClip("Walk", 0.0f, 1.0f, {Event(0.2f, "Jump"), Event(0.4f, "Mark", 4)})});
    animation.PlayByName("Walk", 0);
    AnimationState& state = *animation.GetState("Walk");
    CallStatic(kChecks, "ClearLines");
    animation.UpdateAnimation(state.GetLastGlobalTime() + 0.5);
    EXPECT_EQ("jump", Lines());
    EXPECT_NEAR(state.GetTime(), 0.6, 1e-6);
    EXPECT_NEAR(state.GetWrappedTime(), 0.6f, 1e-6f);
    DestroyGameObjectHierarchy(*object);
}

// The states a handler removes stop at once and are destroyed when the
// update is over; the update goes on with the states after them.
TEST(LegacyAnimationEvents, HandlersRemovingTheFiringClipOrEveryClipLeaveTheUpdateSound)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = MakeGameObject("Removing", kLog);
    Animation& animation =
        Animated(*object, {NewClip("A", 0.0f, 1.0f, {Event(0.25f, "RemoveOwnClip"), Event(0.3f, "Mark", 3)}),
                           NewClip("B", 0.0f, 1.0f, {Event(0.25f, "Mark", 7)})});
    animation.PlayByName("A", 4);
    animation.BlendByName("B", 1.0f, 0.0f);
    CallStatic(kChecks, "ClearLines");
    animation.UpdateAnimation(animation.GetState("A")->GetLastGlobalTime() + 0.5);
    EXPECT_EQ("remove A|mark 7", Lines());
    EXPECT_EQ(animation.GetStateCount(), 1);
    EXPECT_EQ(animation.GetClipCount(), 1);
    EXPECT_EQ(animation.GetState("A"), nullptr);
    ASSERT_NE(animation.GetState("B"), nullptr);
    EXPECT_NEAR(animation.GetState("B")->GetTime(), 0.5, 1e-6);

    Kavio::GameObject* all = MakeGameObject("RemovingAll", kLog);
    Animation& emptied = Animated(*all, {NewClip("A", 0.0f, 1.0f, {Event(0.25f, "RemoveEveryClip")}),
                                         NewClip("B", 0.0f, 1.0f, {Event(0.25f, "Mark", 8)})});
    emptied.PlayByName("A", 4);
    emptied.BlendByName("B", 1.0f, 0.0f);
    CallStatic(kChecks, "ClearLines");
    emptied.UpdateAnimation(emptied.GetState("A")->GetLastGlobalTime() + 0.5);
    EXPECT_EQ("remove all", Lines()) << "B was removed before its turn";
    EXPECT_EQ(emptied.GetStateCount(), 0);
    EXPECT_EQ(emptied.GetClipCount(), 0);
    DestroyGameObjectHierarchy(*object);
    DestroyGameObjectHierarchy(*all);
}

TEST(LegacyAnimationCalls, StatesAndTheComponentFromScripts)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* object = MakeGameObject("Scripted");
    Animated(*object, {NewClip("Late", 0.5f, 2.0f, {}), NewClip("Walk", 0.0f, 1.0f, {})});
    EXPECT_EQ("", CallStatic(kChecks, "StateCalls", {Scripting::ScriptingWrapperFor(object)}).text);
    DestroyGameObjectHierarchy(*object);
}
