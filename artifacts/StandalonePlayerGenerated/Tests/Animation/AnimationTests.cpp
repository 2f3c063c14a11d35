// Animation clips, events and curves over the started player: events fired
// from a clip's windows into real script methods with each kind of argument,
// the refusal of signatures an event cannot call, the read-only event of a
// callback and its scope, and the clip and curve calls with their texts.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

using namespace BindingTestHost;

namespace
{
const char* const kChecks = "AnimationTests.Checks";
const char* const kLog = "AnimationTests.EventLog";

// Builds a clip in memory the way loading would: produced with instance id argument 0, reset to
// defaults, then awakened, so that events can be added to it at once.
AnimationClip* NewClip()
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(ClassID::AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    clip->Reset();
    clip->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return clip;
}

// The float, string and object parameters keep their defaults; a test that needs them sets them on
// the returned event before adding it to a clip.
AnimationEvent Event(float time, const char* function, int intParameter = 0)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = function;
    event.intParameter = intParameter;
    return event;
}

std::string Lines()
{
    return CallStatic(kChecks, "Lines").text;
}

void ClearLines()
{
    CallStatic(kChecks, "ClearLines");
}

// Clears the script's log, fires the window and returns what was logged, so each call's answer
// stands alone. Entries are joined with '|', as in "int 100|int 5". The clip takes a transform,
// but the methods called are those of the scripts on the transform's game object.
std::string Fire(AnimationClip& clip, float from, float to, Kavio::GameObject& target)
{
    ClearLines();
    clip.FireAnimationEvents(from, to, *target.QueryTransform());
    return Lines();
}
} // namespace

// Pins the window rules. A window whose end lies before its start is wrapped: it runs to the end
// of the clip and goes on from the beginning.
TEST(AnimationEvents, WindowsFireTheirEventsInListOrder)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* target = MakeGameObject("Target", kLog);
    ASSERT_NE(target, nullptr);
    AnimationClip* clip = NewClip();
    // Each event's int is its time times 100, so the logged numbers tell which event fired: "int
    // 5" is the one at 0.05 s.
    for (const AnimationEvent& event : {Event(0.05f, "Counted", 5), Event(0.5f, "Counted", 50), Event(1.0f, "Counted", 100)})
        clip->AddEvent(event);

    // Wrapped from 0.9 to 0.1 on a one-second loop: 1.0, then 0.05.
    EXPECT_EQ("int 100|int 5", Fire(*clip, 0.9f, 0.1f, *target));
    // An event at a wrapped window's end fires too.
    EXPECT_EQ("int 100|int 5", Fire(*clip, 0.9f, 0.05f, *target));
    // Forward windows include their end.
    EXPECT_EQ("int 50", Fire(*clip, 0.05f, 0.5f, *target));
    // A window with equal ends is empty, even though an event sits exactly at 0.5.
    EXPECT_EQ("", Fire(*clip, 0.5f, 0.5f, *target));

    // Every event at 0 fires in a forward window from 0.
    AnimationClip* start = NewClip();
    // Two events share time 0 here, to show both that neither is skipped at the very start and in
    // which order they come.
    for (const AnimationEvent& event : {Event(0.0f, "Counted", 1), Event(0.0f, "Counted", 2), Event(0.25f, "Counted", 3)})
        start->AddEvent(event);
    // Of two events with the same time the one added later fires first, so 2 comes before 1; the
    // event at 0.25 follows by time.
    EXPECT_EQ("int 2|int 1|int 3", Fire(*start, 0.0f, 0.5f, *target));
    // The start of a window is left out: the event at exactly 0.25 belongs to the window that
    // ended there. Without this rule, two adjoining windows would both fire it.
    EXPECT_EQ("", Fire(*start, 0.25f, 0.5f, *target));

    // An inactive game object hears nothing.
    target->Deactivate();
    // The same window gave two lines above, so the empty answer comes from the deactivated object
    // alone.
    EXPECT_EQ("", Fire(*clip, 0.9f, 0.1f, *target));
}

TEST(AnimationEvents, EachKindOfArgumentArrives)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* target = MakeGameObject("Listener", kLog);
    Kavio::GameObject* referenced = MakeGameObject("Referenced");
    AnimationClip* clip = NewClip();
    // One event carries a value for every kind of parameter; which of them arrives depends on the
    // signature of the method it names.
    AnimationEvent event = Event(0.5f, "Plain");
    event.floatParameter = 2.5f;
    event.intParameter = 1;
    event.data = "hello";
    event.objectReferenceParameter = PPtr<Object>(referenced);
    // The loop changes the name and moves the time on by 0.01 s for each method, so the calls come
    // in the order of this list. The eighth, "Whole", lands at 0.5 + 7 * 0.01 = 0.57, the time its
    // line reports.
    for (const char* function : {"Plain", "Counted", "Timed", "Said", "Opened", "Pointed", "Pointed2", "Whole"})
    {
        event.functionName = function;
        clip->AddEvent(event);
        event.time += 0.01f;
    }
    // The int 1 serves twice, as a plain int and as the enum value Open. The last two entries both
    // come from "Whole": it logs the fields it read, then the refusal it met on trying to change
    // the event.
    EXPECT_EQ("plain|int 1|float 2.5|string hello|enum Open|object Referenced|gameobject Referenced|"
              "event Whole 0.57 1 hello 2.5 True|refused AnimationEvents sent by an Animation Event callback may not "
              "modify the AnimationEvent data",
              Fire(*clip, 0.0f, 1.0f, *target));
    // The event the method kept has no event any more.
    EXPECT_EQ("Animation Event is out of scope", CallStatic(kChecks, "KeptEventIsOutOfScope").text);
    // An object that does not resolve arrives as null.
    AnimationClip* missing = NewClip();
    // The id belongs to no object, so the reference is set but cannot be resolved; the method is
    // still called.
    AnimationEvent pointed = Event(0.5f, "Pointed");
    pointed.objectReferenceParameter = PPtr<Object>(123456789);
    missing->AddEvent(pointed);
    EXPECT_EQ("object null", Fire(*missing, 0.0f, 1.0f, *target));
}

TEST(AnimationEvents, SignaturesAnEventCannotCallAreRefused)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* target = MakeGameObject("Refuser", kLog);
    AnimationClip* clip = NewClip();
    clip->AddEvent(Event(0.5f, "Twice"));
    clip->AddEvent(Event(0.6f, "Strange"));
    clip->AddEvent(Event(0.7f, "NoSuchMethod"));
    // The recorder is made before the window fires, because the refusals are looked for in what is
    // logged from here on.
    ScopedLogRecorder log;
    EXPECT_EQ("", Fire(*clip, 0.0f, 1.0f, *target));
    // Both refusals end with this text; they differ in the method name alone.
    const std::string text = "The function must have either 0 or 1 parameters and the parameter can only be: string, "
                             "float, int, enum, Object and AnimationEvent.";
    EXPECT_TRUE(log.Contains("Failed to call AnimationEvent Twice of class EventLog.\n" + text));
    EXPECT_TRUE(log.Contains("Failed to call AnimationEvent Strange of class EventLog.\n" + text));
    // A name that no script has is passed over silently, unlike a method found with a signature
    // that cannot be called.
    EXPECT_FALSE(log.Contains("NoSuchMethod"));
}

TEST(AnimationEvents, EveryBehaviourIsOfferedTheEventDisabledOrNot)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    Kavio::GameObject* target = MakeGameObject("Pair", kLog);
    Object* second = AddScript(*target, kLog);
    ASSERT_NE(second, nullptr);
    // The second script is switched off while its game object stays active; the two cases differ,
    // since an inactive object gets no events at all.
    static_cast<Behaviour*>(second)->SetEnabled(false);
    AnimationClip* clip = NewClip();
    clip->AddEvent(Event(0.5f, "Counted", 9));
    // Two equal lines: one from the enabled script and one from the disabled one.
    EXPECT_EQ("int 9|int 9", Fire(*clip, 0.0f, 1.0f, *target));
}

TEST(AnimationClipCalls, ClipsEventsAndCurvesFromScripts)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ("", CallStatic(kChecks, "OwnedEvents").text);
    // The clip is built by a script and then examined natively, which shows that curves and events
    // set from managed code reach the native clip.
    const CallResult made = CallStatic(kChecks, "MakeClip");
    ASSERT_FALSE(made.Threw()) << made.exceptionMessage;
    ASSERT_NE(made.object, nullptr);
    // The cached pointer is untyped, so it is first taken as an Object and then cast down to the
    // clip.
    AnimationClip* clip = static_cast<AnimationClip*>(
        static_cast<Object*>(Scripting::GetCachedPtrFromWrapper(made.object)));
    ASSERT_NE(clip, nullptr);
    // The sizes are asserted before the elements are indexed, so a missing curve or event ends the
    // test instead of reading past the end.
    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    EXPECT_EQ("Arm", clip->GetPositionCurves()[0].path);
    ASSERT_EQ(1u, clip->GetEvents().size());
    EXPECT_EQ(42, clip->GetEvents()[0].intParameter);
    // Made just before ClipChecks so that it catches the curve refusal which that script provokes
    // on purpose.
    ScopedLogRecorder log;
    EXPECT_EQ("", CallStatic(kChecks, "ClipChecks", {Scripting::ScriptingWrapperFor(clip)}).text);
    EXPECT_TRUE(log.Contains("Can't assign curve because the type does not inherit from Component."));
    EXPECT_EQ("", CallStatic(kChecks, "CurveChecks").text);
}
