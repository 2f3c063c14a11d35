// Legacy animation: state arithmetic against values worked out by hand, the
// blending of states into transforms, the component's queueing, ordering,
// culling and messages, the manager's two lists, and the network records.

#include <cmath>

#include "Runtime/Animation/AnimationNetworkState.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Animation/Tests/LegacyAnimationFixture.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"

namespace legacy_animation_tests
{
using namespace legacytest;

// Absolute, not relative: fine for the small positions, weights and times used here; larger sums
// pass their own tolerance.
const float kTolerance = 1e-5f;

// Compares component by component, so a failure names the axis. The failure is reported at a line
// in this helper, not at the calling test.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance = kTolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// ---- AnimationState ---------------------------------------------------------------

class AnimationStateTest : public LegacyAnimationTest
{
protected:
    // The base set-up must run first, since it creates m_Root and registers the classes that the
    // clip and the component need.
    void SetUp() override
    {
        LegacyAnimationTest::SetUp();
        m_Clip = MovingClip("Clip", "", 1.0f);
        m_Owner = &AddAnimation(*m_Root, {m_Clip});
    }
    // A state of the clip (range 0..1) enabled at time t with weight 1.
    AnimationState& Playing(int wrapMode, float t)
    {
        // Init restarts the one shared m_State at the current clock, so the next Advance measures
        // its step from here. The state belongs to the test and is not in m_Owner's list; m_Owner
        // is just the component handed to UpdateTime. Calling Playing again discards what an
        // earlier call set up.
        m_State.Init("S", m_Clip, m_Clock.now, wrapMode, false);
        m_State.SetEnabled(true);
        m_State.SetWeightImmediate(1.0f, false);
        m_State.SetTime(t);
        return m_State;
    }
    // Moves the clock and updates the state to it. The result is true in the update that stops the
    // state, whether it ran past its end or its weight fell to 0.
    bool Advance(double seconds)
    {
        m_Clock.now += seconds;
        return m_State.UpdateTime(m_Clock.now, *m_Owner);
    }

    AnimationClip* m_Clip = nullptr;
    Animation* m_Owner = nullptr;
    AnimationState m_State;
};

// 0.9 + 0.2 = 1.1 passes the end at 1. The state is rewound to 0 and loses its weight, so the time
// it ended at, clamped to 1, can be read from GetStoppedTime alone.
TEST_F(AnimationStateTest, AOnceStateCrossingItsEndStopsRewoundAndKeepsItsFinalTime)
{
    AnimationState& state = Playing(AnimationState::kWrapOnce, 0.9f);
    EXPECT_TRUE(Advance(0.2));
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetTime(), 0.0);
    EXPECT_EQ(state.GetWrappedTime(), 0.0f);
    EXPECT_EQ(state.GetStoppedTime(), 1.0f);
    EXPECT_EQ(state.GetWeight(), 0.0f);
}

// The fade is due to start at 1 - 0.3 = 0.7, and the first step goes from 0.65 to 0.75, past that
// point.
TEST_F(AnimationStateTest, AFadeOutStartsAtItsLengthBeforeTheEndAndAdvancesByTheOvershootAndTheStep)
{
    AnimationState& state = Playing(AnimationState::kWrapOnce, 0.65f);
    state.SetFadeOutLength(0.3f);
    // Overshoot 0.75 - 0.7 = 0.05, then the step's 0.1: 1 - 0.15 / 0.3.
    EXPECT_FALSE(Advance(0.1));
    EXPECT_NEAR(state.GetWeight(), 0.5f, kTolerance);
    // The speed is in weight per second: a full weight of 1 is lost over 0.3 s, hence about -3.33.
    EXPECT_NEAR(state.GetFadeSpeed(), -1.0f / 0.3f, 1e-4f);
    EXPECT_TRUE(state.GetEnabled());
    // Each further step takes 0.1 / 0.3 = 0.333 off the weight: 0.5 becomes 0.1667, and the next
    // step would go below 0 and is held there. The time is then 0.95, still short of the end, so
    // it is the weight that stops the state.
    EXPECT_FALSE(Advance(0.1)); // 0.1667 left
    EXPECT_TRUE(Advance(0.1)) << "the update in which the weight falls to 0 stops it";
    EXPECT_FALSE(state.GetEnabled());
    EXPECT_EQ(state.GetWeight(), 0.0f);
}

// The range is 0..1. A loop takes the remainder, so exactly 1.0 becomes 0 and -0.25 becomes 0.75.
// Ping-pong has a period of 2 and runs backwards in its second half: 1.25 gives 2 - 1.25 = 0.75,
// while 2.25 is 0.25 into the next period. Once and clamp-forever hold the time at the ends, and
// the default mode passes 1.5 through unchanged.
TEST_F(AnimationStateTest, WrapModesPlaceTheWrappedTime)
{
    struct Case
    {
        int wrapMode;
        double time;
        float wrapped;
    } cases[] = {
        {AnimationState::kWrapLoop, 1.0, 0.0f},        {AnimationState::kWrapLoop, 2.25, 0.25f},
        {AnimationState::kWrapLoop, -0.25, 0.75f},     {AnimationState::kWrapPingPong, 1.25, 0.75f},
        {AnimationState::kWrapPingPong, 2.25, 0.25f},  {AnimationState::kWrapOnce, 1.5, 1.0f},
        {AnimationState::kWrapClampForever, -1, 0.0f}, {AnimationState::kWrapDefault, 1.5, 1.5f},
    };
    for (const Case& c : cases)
    {
        AnimationState& state = Playing(c.wrapMode, 0.0f);
        EXPECT_NEAR(state.WrapTime(c.time), c.wrapped, kTolerance) << c.wrapMode << " at " << c.time;
    }
}

// The keys span 0.5 to 2.0. Half of the stop time is 0.5 * 2.0 = 1.0; taking the start into
// account would give 0.5 + 0.5 * 1.5 = 1.25 instead. Code that converts between the two times must
// use the same divisor in both directions.
TEST_F(AnimationStateTest, NormalizedTimeDividesByTheStopOfTheRange)
{
    AnimationClip& clip = *NewClip("Late");
    AddPosition(clip, "", {{0.5f, Vector3f(0, 0, 0)}, {2.0f, Vector3f(1, 0, 0)}});
    m_State.Init("Late", &clip, 0.0, AnimationState::kWrapOnce, false);
    m_State.SetNormalizedTime(0.5f);
    EXPECT_EQ(m_State.GetTime(), 1.0);
    EXPECT_EQ(m_State.GetNormalizedTime(), 0.5f);
}

// Two updates give two log entries, so the report is not limited to the first one. The time runs
// on to 0.5 + 0.75 + 0.25 = 1.5, beyond the clip's end at 1, and the state is neither stopped nor
// wrapped.
TEST_F(AnimationStateTest, AnUnknownWrapModeIsReportedEachUpdateAndTimeRunsUnwrapped)
{
    AnimationState& state = Playing(3, 0.5f);
    Advance(0.75);
    Advance(0.25);
    EXPECT_EQ(m_Log.Count("Unknown wrapMode"), 2u);
    EXPECT_NEAR(state.GetWrappedTime(), 1.5f, kTolerance);
}

TEST_F(AnimationStateTest, EnablingAfterALongPauseDoesNotJumpAndRefadingKeepsTheFasterFade)
{
    AnimationState& state = Playing(AnimationState::kWrapLoop, 0.25f);
    state.SetEnabled(false);
    m_Clock.now += 10.0;
    state.SetEnabled(true);
    Advance(0.25);
    EXPECT_NEAR(state.GetWrappedTime(), 0.5f, kTolerance);

    // From weight 1 to 0 in 0.5 s is a speed of -2. The request for 2 s would be -0.5, which is
    // slower, so -2 stays; 0.25 s gives -4, which is faster and takes over.
    state.Fade(0.0f, 0.5f, false);
    const float fast = state.GetFadeSpeed();
    state.Fade(0.0f, 2.0f, false);
    EXPECT_EQ(state.GetFadeSpeed(), fast);
    state.Fade(0.0f, 0.25f, false);
    EXPECT_EQ(state.GetFadeSpeed(), -4.0f) << "a faster rate replaces the running one";
}

// ---- The component --------------------------------------------------------------

TEST_F(LegacyAnimationTest, ACrossFadeFromAPlayingStateSharesTheWeightAsItRuns)
{
    // Both clips last 4 s, so neither comes near its end during the 0.5 s fade and the weights
    // change through the fade alone.
    Animation& animation = AddAnimation(*m_Root, {MovingClip("A", "", 1, 4, 2), MovingClip("B", "", 1, 4, 2)});
    animation.PlayByName("A", Animation::kStopSameLayer);
    animation.CrossFadeByName("B", 0.5f, Animation::kStopSameLayer);
    // The clock is kept equal to the time passed to UpdateAnimation, because the play calls take
    // no time argument. At 0.2 s the fade is 0.2 / 0.5 = 0.4 done, so B has 0.4 and A the
    // remaining 0.6.
    m_Clock.now = 0.2;
    animation.UpdateAnimation(m_Clock.now);
    EXPECT_NEAR(animation.GetState("A")->GetWeight(), 0.6f, kTolerance);
    EXPECT_NEAR(animation.GetState("B")->GetWeight(), 0.4f, kTolerance);
    // 0.6 s lies past the end of the fade: B is held at 1 instead of growing to 1.2, and A has
    // reached 0.
    m_Clock.now = 0.6;
    animation.UpdateAnimation(m_Clock.now);
    EXPECT_FALSE(animation.GetState("A")->GetEnabled()) << "the faded-out state stops";
    EXPECT_EQ(animation.GetState("B")->GetWeight(), 1.0f);
}

TEST_F(LegacyAnimationTest, QueuedPlaysStartWhenTheLayerHasFinishedOrIsWithinTheFade)
{
    for (float fade : {0.0f, 0.5f})
    {
        // The second pass starts over at time 0 with a new object, so nothing from the first pass
        // plays into it.
        m_Clock.now = 0.0;
        Kavio::GameObject& object = *CreateGameObject("Queued", "Transform", nullptr);
        Animation& animation =
            AddAnimation(object, {MovingClip("Long", "", 1, 2, AnimationState::kWrapOnce), MovingClip("Short", "", 1, 1)});
        animation.PlayByName("Long", Animation::kStopSameLayer);
        AnimationState* queued = fade > 0.0f ? animation.PlayQueuedByName("Short", fade, Animation::kCompleteOthers, 0)
                                             : animation.PlayQueuedByName("Short", 0.0f, Animation::kCompleteOthers, 0);
        ASSERT_NE(queued, nullptr);
        // The queued state is a clone under a name of its own; the original "Short" state stays in
        // the list untouched.
        EXPECT_EQ(queued->GetName(), "Short - Queued Clone");
        // "Long" ends at 2 s. With no fade the clone starts at 2.0, and with a fade of 0.5 it
        // starts at 1.5, so that the fade is over when "Long" ends.
        const double startsAt = 2.0 - fade;
        // Checks the updates before the start: up to 1.75 without the fade and up to 1.25 with it.
        // The small margin keeps t = startsAt out of the loop, where the clone is meant to be
        // enabled.
        for (double t = 0.25; t < startsAt - 1e-9; t += 0.25)
        {
            m_Clock.now = t;
            animation.UpdateAnimation(t);
            EXPECT_FALSE(queued->GetEnabled()) << "fade " << fade << " at " << t;
        }
        m_Clock.now = startsAt;
        animation.UpdateAnimation(startsAt);
        EXPECT_TRUE(queued->GetEnabled()) << "fade " << fade;
        // An entry leaves the queue in the update that starts it. An unknown name queues nothing
        // and gives null, so callers have to check the pointer.
        EXPECT_TRUE(animation.GetQueue().empty());
        EXPECT_EQ(animation.PlayQueuedByName("Missing", 0.0f, 0, 0), nullptr);
    }
}

TEST_F(LegacyAnimationTest, AQueuedCloneIsDestroyedInTheUpdateInWhichItStops)
{
    Animation& animation = AddAnimation(*m_Root, {MovingClip("Once", "", 1, 1, AnimationState::kWrapOnce)});
    // Playing now instead of waiting still makes a clone, so the count goes to 2: the original and
    // its clone.
    animation.PlayQueuedByName("Once", 0.0f, Animation::kPlayNow, 0);
    EXPECT_EQ(animation.GetStateCount(), 2);
    // 1.5 s is past the clip's end at 1 s, so the clone stops and is removed in this same update.
    // A pointer obtained from PlayQueuedByName must not be used after such an update; the original
    // state remains.
    m_Clock.now = 1.5;
    animation.UpdateAnimation(1.5);
    EXPECT_EQ(animation.GetStateCount(), 1);
    EXPECT_EQ(animation.GetStateAtIndex(0)->GetName(), "Once");
}

// The highest layer comes first, so Idle on layer 1 leads although its name is the smallest.
// Within layer 0 "Walking" is greater than "Walk", because it is the same text carried on.
TEST_F(LegacyAnimationTest, StatesSortByLayerThenGreaterNameFirst)
{
    Animation& animation =
        AddAnimation(*m_Root, {MovingClip("Walk", "", 1), MovingClip("Walking", "", 1), MovingClip("Idle", "", 1)});
    animation.GetState("Idle")->SetLayer(1);
    animation.Sample(); // nothing weighted: no sort
    Weighted(animation, "Walk", 1.0f);
    animation.Sample();
    ASSERT_EQ(animation.GetStateCount(), 3);
    EXPECT_EQ(animation.GetStateAtIndex(0)->GetName(), "Idle");
    EXPECT_EQ(animation.GetStateAtIndex(1)->GetName(), "Walking");
    EXPECT_EQ(animation.GetStateAtIndex(2)->GetName(), "Walk");
    // One past the end and -1 both give null, so an index may be probed without checking the count
    // first.
    EXPECT_EQ(animation.GetStateAtIndex(3), nullptr);
    EXPECT_EQ(animation.GetStateAtIndex(-1), nullptr);
}

TEST_F(LegacyAnimationTest, MessagesForMissingStatesClipsAndNonLegacyClips)
{
    // The type is changed before the clip is handed over, because SetClips is where a clip that is
    // not legacy is reported and left without a state. The other clip is still taken.
    AnimationClip* generic = MovingClip("Generic", "", 1);
    generic->SetAnimationType(AnimationClip::kGeneric);
    Animation& animation = AddAnimation(*m_Root, {generic, MovingClip("Walk", "", 1)});
    EXPECT_EQ(animation.GetStateCount(), 1);
    EXPECT_EQ(m_Log.Count("The AnimationClip 'Generic' used by the Animation component 'Root' must be marked as "
                          "Legacy."),
              1u);
    // A missing name is logged, yet the call returns true; the missing default clip below returns
    // false. Callers cannot tell from PlayByName's result whether something started.
    EXPECT_TRUE(animation.PlayByName("Run", 0));
    EXPECT_EQ(m_Log.Count("The animation state Run could not be played because it couldn't be found!\nPlease attach "
                          "an animation clip with the name 'Run' or call this function only for existing animations."),
              1u);
    // The default clip is set without being in the component's clip list, so there is no state for
    // it to play.
    animation.SetClip(MovingClip("Elsewhere", "", 1));
    EXPECT_FALSE(animation.PlayDefaultAnimation(0));
    EXPECT_EQ(m_Log.Count("Default clip could not be found in attached animations list."), 1u);
    // A state that belongs to no component is refused with a message and no crash. It has no name
    // yet, which leaves the two spaces after "state" in the expected text.
    AnimationState stranger;
    animation.PlayState(stranger, 0.0f, 0, true);
    EXPECT_EQ(m_Log.Count("The animation state  could not be played because it is not attached to the animation "
                          "component!\nYou have to provide an animation state that is attached to the same animation "
                          "component."),
              1u);
}

TEST_F(LegacyAnimationTest, AddClipWithItsOwnNameAddsItAndAnotherNameAddsANamedCopy)
{
    AnimationClip* walk = MovingClip("Walk", "", 1);
    Animation& animation = AddAnimation(*m_Root, {});
    // Without a new name the clip itself joins the list, no copy is made, and its state appears at
    // once.
    animation.AddClip(*walk);
    ASSERT_EQ(animation.GetClipCount(), 1);
    EXPECT_EQ(animation.GetClips()[0].Resolve(), walk);
    EXPECT_EQ(animation.GetStateCount(), 1);
    // The smallest and the largest int as first and last frame cover the whole clip. The new name
    // forces a copy, so the original keeps its name and the two clips can be removed separately.
    animation.AddClip(*walk, "Stroll", int(0x80000000u), 0x7FFFFFFF, false);
    ASSERT_EQ(animation.GetClipCount(), 2);
    AnimationClip* copy = animation.GetClips()[1].Resolve();
    ASSERT_NE(copy, walk);
    EXPECT_STREQ(copy->GetName(), "Stroll");
    ASSERT_NE(animation.GetState("Stroll"), nullptr);
    EXPECT_EQ(animation.GetState("Stroll")->GetClip(), copy);
    // Halfway through a 1 s move to x = 1 the copy puts Root at 0.5, which shows that its curves
    // came along with the name.
    Weighted(animation, "Stroll", 1.0f).SetTime(0.5f);
    animation.Sample();
    ExpectNear(Vector3f(0.5f, 0, 0), PositionOf(*m_Root));
    // Removing the clip also removes the state that plays it, so pointers to that state must not
    // be used afterwards.
    animation.RemoveClip(*copy);
    EXPECT_EQ(animation.GetState("Stroll"), nullptr);
    EXPECT_EQ(animation.GetClipCount(), 1);
}

// A is a quarter into its 1 s fade when B is played. B does not fade, so A is cut off with weight
// 0 in the call itself, before any further update.
TEST_F(LegacyAnimationTest, PlayingAStateStopsAnotherFadingInOnItsLayerAtOnce)
{
    Animation& animation = AddAnimation(*m_Root, {MovingClip("A", "", 1, 4, 2), MovingClip("B", "", 1, 4, 2),
                                                  MovingClip("Upper", "", 1, 4, 2)});
    animation.GetState("Upper")->SetLayer(1);
    animation.PlayByName("Upper", 0);
    animation.CrossFadeByName("A", 1.0f, 0);
    m_Clock.now = 0.25;
    animation.UpdateAnimation(m_Clock.now);
    ASSERT_NEAR(animation.GetState("A")->GetWeight(), 0.25f, kTolerance);
    animation.PlayByName("B", 0);
    EXPECT_FALSE(animation.GetState("A")->GetEnabled());
    EXPECT_EQ(animation.GetState("A")->GetWeight(), 0.0f);
    EXPECT_EQ(animation.GetState("B")->GetWeight(), 1.0f);
    EXPECT_TRUE(animation.GetState("Upper")->GetEnabled()) << "another layer is left alone";
    // With kStopAll the layer no longer protects a state: Upper on layer 1 is stopped together
    // with B on layer 0.
    animation.PlayByName("A", Animation::kStopAll);
    EXPECT_FALSE(animation.GetState("Upper")->GetEnabled());
    EXPECT_FALSE(animation.GetState("B")->GetEnabled());
}

TEST_F(LegacyAnimationTest, StopByNameStopsTheStateItsClonesAndTheirQueueEntries)
{
    Animation& animation =
        AddAnimation(*m_Root, {MovingClip("Walk", "", 1, 1, AnimationState::kWrapLoop), MovingClip("Run", "", 1, 1)});
    animation.PlayByName("Walk", 0);
    // One clone of Walk starts at once, and one clone each of Walk and Run waits in the queue, so
    // the stop has to deal with an original, a running clone and a waiting one.
    AnimationState* now = animation.PlayQueuedByName("Walk", 0.0f, Animation::kPlayNow, 0);
    animation.PlayQueuedByName("Walk", 0.0f, Animation::kCompleteOthers, 0);
    animation.PlayQueuedByName("Run", 0.0f, Animation::kCompleteOthers, 0);
    ASSERT_EQ(animation.GetQueue().size(), 2u);
    EXPECT_TRUE(animation.IsPlayingByName("Walk")) << "through its playing clone";
    animation.StopByName("Walk");
    // Stopping disables a clone but does not free it yet, as no update has run, so `now` can still
    // be read here.
    EXPECT_FALSE(now->GetEnabled());
    EXPECT_FALSE(animation.GetState("Walk")->GetEnabled());
    ASSERT_EQ(animation.GetQueue().size(), 1u);
    // Clones are matched by the name of their parent state, not by their own name with its suffix.
    // Run's entry has another parent and stays in the queue.
    EXPECT_EQ(animation.GetQueue()[0].state->GetParentName(), "Run");
}

// A of 1 s and B of 2 s in step: both run at the weighted normalised speed
// (1/1 + 1/2) / 2 = 0.75 lengths a second, so after 0.4 s both are 0.3 of
// their length in.
TEST_F(LegacyAnimationTest, SyncedLayersRunTheirStatesInStep)
{
    Animation& animation = AddAnimation(*m_Root, {MovingClip("A", "", 1, 1, 2), MovingClip("B", "", 1, 2, 2)});
    Weighted(animation, "A", 1.0f);
    Weighted(animation, "B", 1.0f);
    // Syncing the layer a second time must change nothing: the times below are those of a layer
    // synced once.
    animation.SyncLayer(0);
    animation.SyncLayer(0);
    m_Clock.now = 0.4;
    animation.UpdateAnimation(m_Clock.now);
    // 0.3 of 1 s is 0.3 and 0.3 of 2 s is 0.6. Unsynced, both states would stand at 0.4.
    EXPECT_NEAR(animation.GetState("A")->GetTime(), 0.3, 1e-5);
    EXPECT_NEAR(animation.GetState("B")->GetTime(), 0.6, 1e-5);
    EXPECT_EQ(animation.GetState("A")->GetSpeed(), 1.0f) << "the scripts' speed stays";
    // The sync works through a separate effective speed: 0.75 lengths a second times A's length of
    // 1 s.
    EXPECT_NEAR(animation.GetState("A")->GetEffectiveSpeed(), 0.75f, 1e-6f);
}

// Frames 0 to 30 at 60 a second: the first half second of the clip, as a
// copy of its own.
TEST_F(LegacyAnimationTest, AddClipWithAFrameRangeAddsACopyOfThatStretch)
{
    // The clip moves to x = 2 in 1 s, with keys just at 0 and 1 s. Frame 30 falls between them, so
    // the copy needs an end value worked out from the curve: x = 1 at 0.5 s.
    AnimationClip* walk = MovingClip("Walk", "", 2, 1);
    Animation& animation = AddAnimation(*m_Root, {walk});
    animation.AddClip(*walk, "Half", 0, 30, false);
    AnimationState* half = animation.GetState("Half");
    ASSERT_NE(half, nullptr);
    ASSERT_NE(half->GetClip(), walk);
    EXPECT_NEAR(half->GetLength(), 0.5f, kTolerance);
    Weighted(animation, "Half", 1.0f).SetTime(0.5f);
    animation.Sample();
    ExpectNear(Vector3f(1, 0, 0), PositionOf(*m_Root));
    // The cut must not touch the clip it was taken from, since that one is still playing in its
    // own state.
    EXPECT_EQ(walk->GetPositionCurves()[0].curve.GetKeyCount(), 2) << "the source keeps its keys";
}

// ---- Blending ---------------------------------------------------------------------

TEST_F(LegacyAnimationTest, LayerAndWeightSharesOfACurve)
{
    // First row: layer 1 takes 0.6 and leaves 0.4 for the layer below, 6 + 8 = 14. Second row: the
    // weights 1 and 1 are divided by their sum, 5 + 10 = 15. Third row: with no other state on the
    // curve, weight 0.2 is scaled up to the full value, 10 and not 2.
    struct Case
    {
        int layerA, layerB;
        float weightA, weightB;
        float expectedX; // A moves to 10, B to 20, both sampled at their end
    } cases[] = {
        {1, 0, 0.6f, 1.0f, 0.6f * 10 + 0.4f * 20}, // the higher layer takes its share first
        {0, 0, 1.0f, 1.0f, 0.5f * 10 + 0.5f * 20}, // one layer summing to 2 is normalised
        {0, 0, 0.2f, 0.0f, 10.0f},                 // a lone low-weight state writes the full value
    };
    for (const Case& c : cases)
    {
        // A new object for every row starts at the origin with its own states, so no pose carries
        // over.
        Kavio::GameObject& object = *CreateGameObject("Blended", "Transform", nullptr);
        Animation& animation = AddAnimation(object, {MovingClip("A", "", 10), MovingClip("B", "", 20)});
        Weighted(animation, "A", c.weightA, c.layerA).SetTime(1.0f);
        // A weight of 0 leaves B as it was made, not enabled, so A is alone on the curve.
        if (c.weightB > 0.0f)
            Weighted(animation, "B", c.weightB, c.layerB).SetTime(1.0f);
        animation.Sample();
        ExpectNear(Vector3f(c.expectedX, 0, 0), PositionOf(object));
    }
}

// Shares are settled curve by curve. Upper's full weight uses up the share on "A" but does not
// drive "A/B", so there Lower counts as alone: halfway to 8 is 4, not scaled down to 2 by its
// weight of 0.5.
TEST_F(LegacyAnimationTest, ACurveOnlyALowerLayerAnimatesGetsItsFullValue)
{
    Animation& animation = AddAnimation(*m_Root, {MovingClip("Upper", "A", 5), MovingClip("Lower", "A/B", 8)});
    Weighted(animation, "Upper", 1.0f, 1).SetTime(1.0f);
    Weighted(animation, "Lower", 0.5f, 0).SetTime(0.5f);
    animation.Sample();
    ExpectNear(Vector3f(5, 0, 0), PositionOf(*m_A));
    ExpectNear(Vector3f(4, 0, 0), PositionOf(*m_B));
}

TEST_F(LegacyAnimationTest, OppositeSignedRotationsBlendToTheFirst)
{
    // An eighth of a turn about y: the sine and cosine of 22.5 degrees. q and -q are the same
    // rotation, but adding them as they stand gives zero, which cannot be normalised, so the blend
    // has to flip one of them.
    const Quaternionf q = Normalize(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.92387953f));
    AnimationClip* plus = NewClip("Plus");
    AddRotation(*plus, "", {{0.0f, q}, {1.0f, q}});
    AnimationClip* minus = NewClip("Minus");
    AddRotation(*minus, "", {{0.0f, q * -1.0f}, {1.0f, q * -1.0f}});
    AnimationClip* single = NewClip("Single");
    AddRotation(*single, "A", {{0.0f, q}});
    Animation& animation = AddAnimation(*m_Root, {plus, minus, single});
    // On one layer the greater name sorts first, so Plus comes before Minus and its sign decides
    // the sign of the result. The checks below compare the signs as well.
    Weighted(animation, "Plus", 1.0f);
    Weighted(animation, "Minus", 1.0f);
    Weighted(animation, "Single", 1.0f);
    animation.Sample();
    const Quaternionf r = m_Root->QueryTransform()->GetLocalRotation();
    EXPECT_NEAR(r.x, q.x, kTolerance);
    EXPECT_NEAR(r.y, q.y, kTolerance);
    EXPECT_NEAR(r.z, q.z, kTolerance);
    EXPECT_NEAR(r.w, q.w, kTolerance);
    const Quaternionf a = m_A->QueryTransform()->GetLocalRotation();
    // Had the single key been applied, w would be about 0.924. A keeps the rotation it was created
    // with.
    EXPECT_EQ(a.w, 1.0f) << "a rotation curve of one key is played by nobody";
}

TEST_F(LegacyAnimationTest, AnAdditiveStateAddsItsChangeFromTheFirstKey)
{
    Animation& animation = AddAnimation(*m_Root, {MovingClip("Base", "", 0), MovingClip("Add", "", 2)});
    // The state plays the clip itself, so changing the keys here changes what is sampled. Both
    // keys get the same value and the slopes are 0 from the original clip, which makes a constant
    // (0, 3, 0). The cache is dropped because the keys are written directly.
    AnimationClip& base = *animation.GetState("Base")->GetClip();
    base.GetPositionCurves()[0].curve.GetKey(0).value = Vector3f(0, 3, 0);
    base.GetPositionCurves()[0].curve.GetKey(1).value = Vector3f(0, 3, 0);
    base.GetPositionCurves()[0].curve.InvalidateCache();
    Weighted(animation, "Base", 1.0f);
    AnimationState& add = Weighted(animation, "Add", 0.5f);
    add.SetBlendMode(AnimationState::kAdditive);
    add.SetTime(1.0f);
    animation.Sample();
    // At 1 s Add has moved by (2, 0, 0) from its first key; half of that is added on top of the
    // base, giving (1, 3, 0). The additive weight takes nothing away from Base's share.
    ExpectNear(Vector3f(1, 3, 0), PositionOf(*m_Root));
}

TEST_F(LegacyAnimationTest, ThirtyThreeStatesBlendUnmaskedAsThirtyTwoBlendMasked)
{
    // 32 is the largest count blended with masks and 33 the smallest without them, so the two
    // passes test both sides of the switch.
    for (int count : {32, 33})
    {
        Kavio::GameObject& object = *CreateGameObject("Many", "Transform", nullptr);
        std::vector<AnimationClip*> clips;
        float expected = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "S" + std::to_string(100 + i);
            clips.push_back(MovingClip(name.c_str(), "", float(i)));
            // All weights are 1 on one layer, so the result is the mean of 0 to count - 1: 15.5
            // for 32 states and 16 for 33.
            expected += float(i) / float(count);
        }
        Animation& animation = AddAnimation(object, clips);
        for (int i = 0; i < count; ++i)
            Weighted(animation, ("S" + std::to_string(100 + i)).c_str(), 1.0f).SetTime(1.0f);
        animation.Sample();
        EXPECT_EQ(animation.LastSampleWasUnmasked(), count == 33);
        // The tolerance is wider than usual because rounding adds up over more than thirty shares.
        ExpectNear(Vector3f(expected, 0, 0), PositionOf(object), 1e-4f);
    }
}

TEST_F(LegacyAnimationTest, AMixingTransformLimitsItsStateToTheSubtree)
{
    AnimationClip* both = NewClip("Both");
    AddPosition(*both, "A", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(4, 0, 0)}});
    AddPosition(*both, "A/B", {{0.0f, Vector3f(0, 0, 0)}, {1.0f, Vector3f(6, 0, 0)}});
    Animation& animation = AddAnimation(*m_Root, {both, MovingClip("Other", "A", 2)});
    Weighted(animation, "Both", 1.0f).SetTime(1.0f);
    Weighted(animation, "Other", 1.0f).SetTime(1.0f);
    // Both has curves for A and for A/B, but from here on just the one at B counts. A would
    // otherwise be the mean (4 + 2) / 2 = 3.
    animation.GetState("Both")->AddMixingTransform(m_B->QueryTransform(), true);
    animation.Sample();
    ExpectNear(Vector3f(2, 0, 0), PositionOf(*m_A)); // A is left to the other state
    ExpectNear(Vector3f(6, 0, 0), PositionOf(*m_B));
    // A was not added, though it is the parent of B, so there is nothing to remove and the call
    // just reports it.
    animation.GetState("Both")->RemoveMixingTransform(m_A->QueryTransform());
    EXPECT_EQ(m_Log.Count("RemoveMixingTransform couldn't find transform 'A' in a list of mixing transforms. You "
                          "can only remove transforms that have been added through AddMixingTransform"),
              1u);
}

// ---- Manager, culling -------------------------------------------------------------

TEST_F(LegacyAnimationTest, TheFixedStepListAdvancesOncePerFixedStepAtItsTime)
{
    // Both clips move x by 1 in 10 s and act on the object that carries their component, so Root
    // shows the physics component alone and A the other.
    Animation& physics = AddAnimation(*m_Root, {MovingClip("Move", "", 1, 10, AnimationState::kWrapLoop)});
    physics.SetAnimatePhysics(true);
    physics.PlayByName("Move", 0);
    Animation& frame = AddAnimation(*m_A, {MovingClip("Move", "", 1, 10, AnimationState::kWrapLoop)});
    frame.PlayByName("Move", 0);
    AnimationManager& manager = *GetAnimationManager();
    EXPECT_EQ(manager.CountFixedList(), 1);
    EXPECT_EQ(manager.CountFrameList(), 1);
    // The hook reads from the clock whether it is in a fixed step and picks the list by that, so
    // the flag must be set before each call.
    for (double fixedTime : {0.02, 0.04})
    {
        m_Clock.fixedStep = true;
        m_Clock.now = fixedTime;
        CallFrameHook(kFrameHookLegacyAnimation);
    }
    m_Clock.fixedStep = false;
    m_Clock.now = 0.05;
    CallFrameHook(kFrameHookLegacyAnimation);
    // The physics state stays at the last fixed time, 0.04, although the frame update ran at 0.05.
    // Root is therefore at 0.04 / 10 = 0.004.
    EXPECT_NEAR(physics.GetState("Move")->GetTime(), 0.04, 1e-9);
    EXPECT_NEAR(frame.GetState("Move")->GetTime(), 0.05, 1e-9);
    ExpectNear(Vector3f(0.004f, 0, 0), PositionOf(*m_Root));
}

TEST_F(LegacyAnimationTest, ACulledComponentWaitsUnseenThenJumpsAndWritesThePose)
{
    // The renderer sits on a grandchild and is added before the component starts to play, so it is
    // found when the component collects the renderers to watch.
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(AddComponent(*m_B, int(ClassID::MeshRenderer)));
    Animation& animation = AddAnimation(*m_Root, {MovingClip("Move", "", 10, 10, AnimationState::kWrapLoop)});
    animation.SetCullingType(1);
    animation.PlayByName("Move", 0);
    EXPECT_EQ(animation.GetWatchedRenderers().size(), 1u);
    // Until something it watches is visible, the component is in no frame list, and the hook call
    // at 2 s below passes it by.
    EXPECT_EQ(GetAnimationManager()->CountFrameList(), 0);
    m_Clock.now = 2.0;
    CallFrameHook(kFrameHookLegacyAnimation);
    EXPECT_EQ(animation.GetState("Move")->GetTime(), 0.0);
    EXPECT_EQ(PositionOf(*m_Root).x, 0.0f);
    m_Clock.now = 3.0;
    // No frame hook runs here: the message itself brings the state to 3 s and writes the pose, x =
    // 10 * 3 / 10 = 3. An object coming into view is thus not shown in an old pose. The component
    // also joins the frame list, until the renderer turns invisible again.
    renderer.SendBecameVisible();
    EXPECT_TRUE(animation.IsVisible());
    EXPECT_NEAR(animation.GetState("Move")->GetTime(), 3.0, 1e-9);
    ExpectNear(Vector3f(3, 0, 0), PositionOf(*m_Root));
    EXPECT_EQ(GetAnimationManager()->CountFrameList(), 1);
    renderer.SendBecameInvisible();
    EXPECT_EQ(GetAnimationManager()->CountFrameList(), 0);
}

// A stand-in for the rigid body (class 54), recording the change masks its
// transform announces.
class MoveProbe : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID(54);
    MoveProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return 54; }
    static void Register()
    {
        // The base class and the name are taken from the engine's own class table, so the probe
        // fits in where class 54 belongs. The base has to be registered before a class that
        // derives from it.
        const ClassTableEntry* entry = FindClassTableEntry(54);
        EnsureClassRegistered(entry->baseClassID);
        Object::RegisterClass(54, entry->baseClassID, entry->className, sizeof(MoveProbe), ProduceObjectOfClass<MoveProbe>,
                              false);
    }
    static void Record(Object*, int, MessageData& data) { masks.push_back(int(data.value)); }
    // The handler is a static function without a probe to write to, so the masks are shared by all
    // probes and outlive a test; a test clears them before it counts.
    static inline std::vector<int> masks;
};

// The base SetUp calls both overrides during class start-up, so the probe's class and its handler
// exist before the test body adds a component of class 54.
class TransformNoticeTest : public LegacyAnimationTest
{
protected:
    void RegisterMoreClasses() override
    {
        RegisterClassImplementation(54, ClassCallbacks {MoveProbe::Register, nullptr, nullptr, nullptr});
    }
    void RegisterHandlers() override { RegisterMessageHandler(54, kTransformChanged, MoveProbe::Record, kMessageInt); }
};

// Position and rotation curves announce 1 | 2; animating in the fixed step
// adds 16, which a kinematic body takes as a target to move to.
TEST_F(TransformNoticeTest, AnimatedTransformsAreToldOnceASamplingWithTheFixedStepBit)
{
    AddComponent(*m_A, 54);
    AnimationClip* clip = MovingClip("Move", "A", 1);
    // The rotation is the same at both keys, yet it still counts as a change: what is announced is
    // what the curves write, not whether the value differs.
    AddRotation(*clip, "A", {{0.0f, Quaternionf::identity()}, {1.0f, Quaternionf::identity()}});
    Animation& animation = AddAnimation(*m_Root, {clip});
    Weighted(animation, "Move", 1.0f).SetTime(0.5f);
    // Drops whatever was recorded while the scene was being set up.
    MoveProbe::masks.clear();
    animation.Sample();
    animation.SetAnimatePhysics(true);
    animation.Sample();
    // Two curves drive A, but a sampling sends one message with the bits joined: 1 | 2 = 3, then 1
    // | 2 | 16 = 19.
    EXPECT_EQ(MoveProbe::masks, (std::vector<int> {3, 19}));
}

// ---- Module and network records -------------------------------------------------------

TEST_F(LegacyAnimationTest, TheModuleInstallsTheHookTheCallbackAndTheNetworkInterface)
{
    // Nothing is installed by the test itself; the class start-up in SetUp registered the module.
    // The functions are compared by address, so a wrapper put around either of them would fail
    // here.
    EXPECT_EQ(GetGlobalCallbacks().GetFrameHook(kFrameHookLegacyAnimation), &AnimationManager::FrameHook);
    EXPECT_EQ(AnimationClip::GetClipChangedCallback(), &AnimationState::ClipChanged);
    ASSERT_NE(GetAnimationNetworkStateInterface(), nullptr);
}

TEST_F(LegacyAnimationTest, NetworkRecordsAreReadInListOrderAndBadSetsAreRefusedWhole)
{
    Animation& animation = AddAnimation(*m_Root, {MovingClip("A", "", 1, 2, 2), MovingClip("B", "", 1, 2, 2)});
    AnimationNetworkStateInterface& network = *GetAnimationNetworkStateInterface();
    ASSERT_EQ(network.GetStateCount(animation), 2);
    // Nothing has been sampled, so the states are still in the order of the clips, A at 0 and B at
    // 1. Sorting would put B first, and because records carry no name, they fit a state by
    // position alone.
    Weighted(animation, "B", 0.75f).SetTime(0.5f);
    AnimationStateNetworkRecord records[2];
    network.GetStates(animation, records, 2);
    EXPECT_FALSE(records[0].enabled);
    EXPECT_TRUE(records[1].enabled);
    EXPECT_EQ(records[1].weight, 0.75f);
    EXPECT_EQ(records[1].time, 0.5f);

    // The fields are enabled, weight and time. The first record is valid in every refused set
    // below, so A staying disabled shows that all records are checked before one is applied.
    AnimationStateNetworkRecord applied[3] = {{true, 0.25f, 2.5f}, {false, 0.0f, 0.0f}, {true, 1.0f, 0.0f}};
    EXPECT_FALSE(network.SetStates(animation, applied, 3)) << "more records than states";
    // One NaN weight or infinite time is enough to refuse the set, even in a record that disables
    // its state.
    applied[1].weight = NAN;
    EXPECT_FALSE(network.SetStates(animation, applied, 2));
    applied[1].weight = 0.0f;
    applied[1].time = INFINITY;
    EXPECT_FALSE(network.SetStates(animation, applied, 2));
    EXPECT_FALSE(animation.GetState("A")->GetEnabled()) << "a refused set changes nothing";
    EXPECT_TRUE(animation.GetState("B")->GetEnabled());
    applied[1].time = 0.0f;
    EXPECT_TRUE(network.SetStates(animation, applied, 2));
    EXPECT_TRUE(animation.GetState("A")->GetEnabled());
    EXPECT_EQ(animation.GetState("A")->GetWeight(), 0.25f);
    // The clip lasts 2 s, so the received time of 2.5 wraps to 0.5; a time beyond the end is
    // accepted as long as it is finite.
    EXPECT_NEAR(animation.GetState("A")->GetWrappedTime(), 0.5f, kTolerance) << "wrapped by the loop";
    EXPECT_FALSE(animation.GetState("B")->GetEnabled());
}
} // namespace legacy_animation_tests
