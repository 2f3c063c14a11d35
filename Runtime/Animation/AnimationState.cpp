/*
 * Plays one clip on an Animation component: it keeps the state's time, wraps it, fades its weight
 * and fires the clip's events. UpdateTime moves the time on, calls FireEvents for the stretch just
 * passed and ends in UpdateFading, whose result tells the caller that a finished fade has stopped
 * the state. The time is kept twice, unwrapped in m_Time and wrapped into the clip's range in
 * m_WrappedTime, and the two must be changed together. The event index counts only while the sync
 * state is kInSync; setters that make it stale ask for a resync, and the next FireEvents looks it
 * up again.
 */
#include "Runtime/Animation/AnimationState.h"

#include <cmath>
#include <limits>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Interfaces/TimeInterface.h"

namespace
{
// Shared by all states and null until a hook is installed, so Cleanup tests it before the call.
AnimationStateWrapperRelease s_WrapperRelease = nullptr;

int SignOf(float value)
{
    return value > 0.0f ? 1 : value < 0.0f ? -1 : 0;
}

// start + (t - start) repeated over the range, in double precision.
double RepeatTime(double t, double start, double stop)
{
    // Taking the floor, not the remainder, brings times before the start into the range as well:
    // over 1 to 3, a time of 0.5 becomes 2.5. The range must not be empty, which callers check
    // first.
    const double length = stop - start;
    return start + ((t - start) - std::floor((t - start) / length) * length);
}

// The lap a time lies in: 0 for the first pass over the range.
double LapOf(double t, double start, double stop)
{
    // Over 0 to 2, time 5 lies in lap 2 and time -1 in lap -1. Callers rule out an empty range
    // before dividing by its length.
    return std::floor((t - start) / (stop - start));
}
} // namespace

void SetAnimationStateWrapperRelease(AnimationStateWrapperRelease release)
{
    s_WrapperRelease = release;
}

AnimationStateWrapperRelease GetAnimationStateWrapperRelease()
{
    return s_WrapperRelease;
}

AnimationState::AnimationState() {}

AnimationState::~AnimationState()
{
    Cleanup();
}

// Resets the state for a clip, which may be null, and leaves it disabled with weight 0.
void AnimationState::Init(const std::string& name, AnimationClip* clip, double globalTime, int wrapMode, bool isClone)
{
    m_Clip = clip;
    bool hasEvents = false;
    if (clip)
    {
        m_Range = clip->GetRange();
        // Joining the clip's list is what lets ClipChanged reach this state later.
        clip->GetAnimationStates().push_back(*this);
        hasEvents = clip->HasEvents();
    }
    m_Name = name;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_Time = 0.0;
    m_BlendMode = kBlend;
    m_Layer = 0;
    m_LastGlobalTime = globalTime;
    m_Speed = m_EffectiveSpeed = 1.0f;
    m_EventIndex = -1;
    m_WrapMode = wrapMode;
    // Needs the range and the wrap mode set above: with a range of 1 to 3, time 0 wraps to 1 when
    // playing once.
    m_WrappedTime = WrapTime(0.0);
    UpdateStopTime();
    // Curve ownership is the one flag that survives; without it FreeCurves would no longer delete
    // the array this state owns.
    m_Flags &= kOwnsCurves;
    if (hasEvents)
        m_Flags |= kHasEvents;
    if (isClone)
        m_Flags |= kIsClone;
    SetEventSync(kResync);
    m_DirtyMask = kRebindDirty | kResortDirty;
}

// Lets go of everything the state holds. The destructor runs it too, so it has to work on a state
// that was already cleaned up.
void AnimationState::Cleanup()
{
    m_Clip = nullptr;
    m_MixingTransforms.clear();
    FreeCurves();
    RemoveFromList();
    m_Name.clear();
    m_ParentName.clear();
    // The managed wrapper keeps no pointer to a state that is gone; the
    // bindings install the hook that clears it.
    if (m_ScriptHandle != 0)
    {
        // The handle is still set while the hook runs and is zeroed afterwards, so a second
        // Cleanup doesn't call the hook again.
        if (AnimationStateWrapperRelease release = GetAnimationStateWrapperRelease())
            release(*this);
        m_ScriptHandle = 0;
    }
}

void AnimationState::AllocateCurves(int count)
{
    FreeCurves();
    // The trailing parentheses zero the plain members of the entries; a count of 0 gives a null
    // array.
    m_Curves = count > 0 ? new CurveEntry[size_t(count)]() : nullptr;
    m_CurveCount = count;
    m_Flags |= kOwnsCurves;
}

// Borrows the other state's array. That state must keep its curves for as long as this one uses
// them, since nothing here is told when they are freed.
void AnimationState::ShareCurves(const AnimationState& other)
{
    FreeCurves();
    m_Curves = other.m_Curves;
    m_CurveCount = other.m_CurveCount;
    m_Flags &= ~kOwnsCurves;
}

void AnimationState::FreeCurves()
{
    // A borrowed array is only forgotten; deleting it here would leave its owner with a dangling
    // pointer.
    if (m_Flags & kOwnsCurves)
        delete[] m_Curves;
    m_Curves = nullptr;
    m_CurveCount = 0;
    m_Flags &= ~kOwnsCurves;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Restarts the clock when the state goes from off to on. If it was last updated at 10 and is
    // enabled at 25, the next update would otherwise jump 15 seconds. Enabling a running state
    // must not do this, or it would lose the time since its last update.
    if (enabled && !GetEnabled())
        m_LastGlobalTime = GetTimeInterface().GetActiveTime();
    if (enabled)
        m_Flags |= kEnabled;
    else
        m_Flags &= ~kEnabled;
}

// Jumps without firing the events in between; the resync makes the next update look for events
// from the new time.
void AnimationState::SetTime(float time)
{
    m_Time = time;
    m_WrappedTime = WrapTime(time);
    SetEventSync(kResync);
}

void AnimationState::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    // Wraps again from the unwrapped time, which the change of mode leaves intact.
    m_WrappedTime = WrapTime(m_Time);
    UpdateStopTime();
}

void AnimationState::SetSpeed(float speed)
{
    int sync = GetEventSync();
    // The event index points at the next event in the direction of play, so a change of sign, also
    // to or from 0, makes it stale. FireEvents relies on this resync to notice that a handler
    // changed the speed.
    if (sync != kHaltedAtEvent && SignOf(speed) != SignOf(m_Speed))
        SetEventSync(kResync);
    // Playback was halted on an event that has already fired. Moving one event on in the new
    // direction keeps it from firing twice: index 3 becomes 4 going forward and 2 going backward.
    if (sync == kHaltedAtEvent && speed != 0.0f)
    {
        int direction = SignOf(speed);
        // On an odd ping-pong lap wrapped time runs against the speed, so the step through the
        // events turns round as well.
        if (m_WrapMode == kWrapPingPong && m_Range.second > m_Range.first &&
            std::fmod(std::fabs(LapOf(m_Time, m_Range.first, m_Range.second)), 2.0) == 1.0)
            direction = -direction;
        SetEventSync(kInSync);
        m_EventIndex += direction;
    }
    m_Speed = m_EffectiveSpeed = speed;
    UpdateStopTime();
}

// Depends on the range, the wrap mode and the sign of the speed. Only the default and once modes
// have an end; the others get an infinite stop time.
void AnimationState::UpdateStopTime()
{
    if (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce)
        m_StopTime = m_Speed >= 0.0f ? m_Range.second : m_Range.first;
    else
        m_StopTime = m_Speed >= 0.0f ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

float AnimationState::WrapTime(double time) const
{
    const double start = m_Range.first;
    const double stop = m_Range.second;
    // Times inside the range are the same in every mode. The stop itself is excluded: it stays the
    // stop when clamped but becomes the start when looping.
    if (start <= time && time < stop)
        return float(time);
    switch (m_WrapMode)
    {
    case kWrapOnce:
    case kWrapClampForever:
        return float(time >= stop ? stop : start);
    case kWrapLoop:
        if (stop <= start)
            return float(start);
        return float(RepeatTime(time, start, stop));
    case kWrapPingPong:
    {
        const double length = stop - start;
        if (length <= 0.0)
            return float(start);
        // Folds the time into one there-and-back trip of twice the length, then mirrors the second
        // half. Over 0 to 2, time 3 gives u = 3 and a result of 1; time 5 gives u = 1 and also 1.
        const double u = (time - start) - 2.0 * length * std::floor((time - start) / (2.0 * length));
        return float(start + length - std::fabs(u - length));
    }
    default:
        return float(time);
    }
}

void AnimationState::Fade(float target, float length, bool stopWhenFaded)
{
    // Going from 0.2 to 1 in 0.4 seconds gives 2 per second. A length near zero gets a huge rate
    // in place of a division by almost nothing.
    const float rate = length > 0.001f ? (target - m_Weight) / length : (target - m_Weight) * 100000.0f;
    // Asking again for the same target can only speed the fade up. A one-second fade to 1,
    // requested again at weight 0.5, would get rate 0.5 and never finish if repeated each frame;
    // it keeps rate 1.
    if (!IsFading() || std::fabs(m_FadeTarget - target) >= 0.0001f)
        m_FadeSpeed = rate;
    else if (std::fabs(rate) >= std::fabs(m_FadeSpeed))
        m_FadeSpeed = rate;
    // With a speed of 0 the weight would never pass its target, and a requested stop would never
    // happen. The large speed ends the fade on the next step that has time to advance.
    if (std::fabs(m_FadeSpeed) < 0.0001f)
        m_FadeSpeed = 100000.0f;
    m_FadeTarget = target;
    m_Flags |= kFading;
    if (stopWhenFaded)
        m_Flags |= kStopWhenFadedOut;
    else
        m_Flags &= ~kStopWhenFadedOut;
    // UpdateFading has to set this flag after its own call to Fade, because it is cleared here.
    m_Flags &= ~kAutoFadeOutStarted;
}

void AnimationState::SetWeightImmediate(float weight, bool stopWhenFaded)
{
    m_Weight = weight;
    // Ends a running fade, which would otherwise pull the new weight towards its old target.
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
    if (stopWhenFaded)
        m_Flags |= kStopWhenFadedOut;
    else
        m_Flags &= ~kStopWhenFadedOut;
}

void AnimationState::Stop()
{
    // Tested before the enabled flag is cleared below. The state is only marked, not deleted, so
    // callers can go on using it after Stop returns.
    if (GetEnabled() && ShouldDestroyWhenStopped())
        m_Flags |= kPendingDestruction;
    m_Flags &= ~(kEnabled | kFading | kStopWhenFadedOut);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(0.0);
    SetEventSync(kResync);
}

// Returns true only when the finished fade also stopped the state. With force the fade ends now,
// however far the weight still is from its target.
bool AnimationState::UpdateFadeWeight(float dt, bool force)
{
    m_Weight += dt * m_FadeSpeed;
    if (!force && ((m_FadeSpeed > 0.0f && m_Weight <= m_FadeTarget) || (m_FadeSpeed <= 0.0f && m_Weight >= m_FadeTarget)))
        return false;
    // The step may have gone past the target, so the weight is set to it exactly.
    m_Weight = m_FadeTarget;
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
    if (m_Flags & kStopWhenFadedOut)
    {
        // Must be saved before Stop rewinds the time; SetupStoppedSample uses it to show the pose
        // at which the state ended.
        m_StoppedTime = m_WrappedTime;
        Stop();
        return true;
    }
    return false;
}

bool AnimationState::UpdateFading(float dt)
{
    bool stopped = false;
    if (!(m_Flags & kAutoFadeOutStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time has passed the point where the fade-out should begin. With a stop at 2,
        // a fade-out of 0.3 and a time of 1.8 it is 0.1, and the new fade is moved on by that much
        // at once.
        const double overshoot = m_Speed >= 0.0f ? m_Time - (double(m_StopTime) - m_FadeOutLength)
                                                 : double(m_StopTime) + m_FadeOutLength - m_Time;
        if (overshoot > 0.0)
        {
            Fade(0.0f, m_FadeOutLength, true);
            m_Flags |= kAutoFadeOutStarted;
            // A fade-out of length 0 is forced to its end, so the state stops in this same update.
            stopped = UpdateFadeWeight(float(overshoot), m_FadeOutLength == 0.0f);
        }
    }
    if (IsFading())
        return UpdateFadeWeight(dt, false);
    // After a stop the fading flag is clear, so the result from the fade-out above comes through
    // here.
    return stopped;
}

bool AnimationState::UpdateTime(double globalTime, Animation& owner)
{
    const float dt = float(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float delta = dt * m_EffectiveSpeed;
    // A paused state still fades, because fading runs on dt and not on the scaled step.
    if (delta == 0.0f)
        return UpdateFading(dt);

    const double oldTime = m_Time;
    m_Time += delta;
    // Event handlers can move the time during this update; the comparison at the end uses this
    // value to detect it.
    const float wrappedAtStart = m_WrappedTime;
    const bool forward = m_EffectiveSpeed >= 0.0f;
    const float start = m_Range.first;
    const float stop = m_Range.second;
    const double length = double(stop) - double(start);
    const bool events = HasEvents() && m_Clip;
    float w = m_WrappedTime;
    switch (m_WrapMode)
    {
    case kWrapDefault:
        w = m_WrappedTime + delta;
        if (events)
            FireEvents(w, forward, owner, start, start, false);
        break;
    case kWrapOnce:
    case kWrapClampForever:
        // The pose is held at the end of the range, while the events below are tested against the
        // unclamped time.
        w = float(m_Time < start ? start : m_Time > stop ? stop : m_Time);
        if (events)
            FireEvents(float(m_Time), forward, owner, start, start, false);
        break;
    case kWrapLoop:
    {
        const float v = m_WrappedTime + delta;
        if (length <= 0.0)
            w = start;
        else if (v >= stop)
        {
            w = float(RepeatTime(m_Time, start, stop));
            // A wrap fires in two parts: the old lap up to the stop, then the new lap from its
            // first event. From 1.9 with a step of 0.3 over 0 to 2, that is up to 2 and then from
            // 0 to 0.2. A false result means a handler interfered, so the second part is skipped.
            if (events && FireEvents(stop, true, owner, start, start + LapOf(oldTime, start, stop) * length, false))
            {
                SetEventSync(kInSync);
                m_EventIndex = 0;
                FireEvents(w, true, owner, start, start + LapOf(m_Time, start, stop) * length, false);
            }
        }
        else if (v < start)
        {
            w = float(RepeatTime(m_Time, start, stop));
            if (events && FireEvents(start, false, owner, start, start + LapOf(oldTime, start, stop) * length, false))
            {
                SetEventSync(kInSync);
                // An empty list gives -1, which FireEvents takes as no events to fire.
                m_EventIndex = m_Clip ? int(m_Clip->GetEvents().size()) - 1 : -1;
                FireEvents(w, false, owner, start, start + LapOf(m_Time, start, stop) * length, false);
            }
        }
        else
        {
            w = v;
            if (events)
                FireEvents(w, forward, owner, start, start + LapOf(oldTime, start, stop) * length, false);
        }
        break;
    }
    case kWrapPingPong:
    {
        w = WrapTime(m_Time);
        if (!events || length <= 0.0)
            break;
        const double oldLap = LapOf(oldTime, start, stop);
        const double newLap = LapOf(m_Time, start, stop);
        // The absolute value matters for laps before the start, where the remainder of -1 would be
        // -1 and not 1.
        const auto odd = [](double lap) { return std::fmod(std::fabs(lap), 2.0) == 1.0; };
        // An even lap maps unwrapped onto wrapped time from the start, an
        // odd lap backwards from the stop.
        const auto baseWrapped = [&](double lap) { return odd(lap) ? stop : start; };
        const auto baseTime = [&](double lap) { return start + lap * length; };
        if (oldLap == newLap)
        {
            FireEvents(w, forward != odd(newLap), owner, baseWrapped(newLap), baseTime(newLap), odd(newLap));
            break;
        }
        // Entering the new lap moving forward in wrapped time means the turn was at the start,
        // otherwise at the stop.
        const bool nowForward = forward != odd(newLap);
        if (nowForward)
        {
            // Bounced at the start.
            if (FireEvents(start, false, owner, baseWrapped(oldLap), baseTime(oldLap), odd(oldLap)) && m_Clip)
            {
                SetEventSync(kInSync);
                const AnimationClip::Events& list = m_Clip->GetEvents();
                // An event exactly at the start has already fired on the way in, since the end of
                // a stretch is inclusive, so the way out begins with the next one.
                m_EventIndex = !list.empty() && list.front().time == start ? 1 : 0;
                FireEvents(w, true, owner, baseWrapped(newLap), baseTime(newLap), odd(newLap));
            }
        }
        else if (FireEvents(stop, true, owner, baseWrapped(oldLap), baseTime(oldLap), odd(oldLap)) && m_Clip)
        {
            // Bounced at the stop.
            SetEventSync(kInSync);
            const AnimationClip::Events& list = m_Clip->GetEvents();
            const int last = int(list.size()) - 1;
            m_EventIndex = last >= 0 && list[size_t(last)].time == stop ? last - 1 : last;
            FireEvents(w, false, owner, baseWrapped(newLap), baseTime(newLap), odd(newLap));
        }
        break;
    }
    default:
        ErrorStringObject("Unknown wrapMode", owner.GetInstanceID());
        w = m_WrappedTime + delta;
        break;
    }
    // If a handler moved the time, its value stands and the one computed here is dropped.
    if (m_WrappedTime == wrappedAtStart)
        m_WrappedTime = w;
    return UpdateFading(dt);
}

// Fires the events from the current index up to and including the end. Returns true when it got
// through, and false when there is no clip or a handler forced a resync. The two base values name
// the same moment in wrapped and unwrapped time, so that an event's time can be turned back into
// m_Time.
bool AnimationState::FireEvents(float end, bool forward, Animation& owner, float baseWrapped, double baseTime,
                                bool reversed)
{
    if (!m_Clip)
        return false;
    if (GetEventSync() == kResync)
    {
        const AnimationClip::Events& list = m_Clip->GetEvents();
        int found = -1;
        // Takes the first event at or after the current time going forward, or the last one at or
        // before it going backward. This needs the list sorted by time.
        if (forward)
        {
            for (size_t i = 0; i < list.size() && found < 0; ++i)
                if (list[i].time >= m_WrappedTime)
                    found = int(i);
        }
        else
        {
            for (size_t i = list.size(); i-- > 0 && found < 0;)
                if (list[i].time <= m_WrappedTime)
                    found = int(i);
        }
        if (found >= 0)
        {
            m_EventIndex = found;
            SetEventSync(kInSync);
        }
        else
            SetEventSync(kNothingLeft);
    }
    // Counts as getting through, so that a looping caller still goes on to the next lap and sets a
    // fresh index.
    if (GetEventSync() == kNothingLeft)
        return true;
    const int speedSign = SignOf(m_EffectiveSpeed);
    // The clip and the list size are read again on each round because a handler may change both.
    while (m_Clip && m_EventIndex >= 0 && size_t(m_EventIndex) < m_Clip->GetEvents().size())
    {
        const float eventTime = m_Clip->GetEvents()[size_t(m_EventIndex)].time;
        if (forward ? eventTime > end : eventTime < end)
            break;
        const float wrappedBefore = m_WrappedTime;
        // A copy: the handler may add events to the clip or remove it.
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventIndex)];
        FireAnimationEvent(event, this, owner);
        if (GetEventSync() == kResync)
        {
            // The handler changed the direction or paused without moving the time, so playback is
            // placed exactly on the event and not at the end of the frame.
            if (SignOf(m_EffectiveSpeed) != speedSign && m_WrappedTime == wrappedBefore)
            {
                const double offset = double(eventTime) - double(baseWrapped);
                // On ping-pong lap 1 over 0 to 2 both bases are 2; an event at 1.5 has offset
                // -0.5, reversed to 0.5, so m_Time becomes 2.5, which wraps to 1.5 again.
                m_Time = baseTime + (reversed ? -offset : offset);
                m_WrappedTime = eventTime;
                if (m_EffectiveSpeed == 0.0f)
                    SetEventSync(kHaltedAtEvent);
                else
                {
                    SetEventSync(kInSync);
                    // Steps back past the event just fired, so that it doesn't fire again at once.
                    m_EventIndex += forward ? -1 : 1;
                }
            }
            return false;
        }
        m_EventIndex += forward ? 1 : -1;
        if (m_EventIndex < 0)
            return true;
    }
    return true;
}

// Brings a stopped state back for one sample at the time it ended, with a tiny weight. It must be
// paired with CleanupStoppedSample, which swaps the times back and restores the weight.
void AnimationState::SetupStoppedSample()
{
    std::swap(m_WrappedTime, m_StoppedTime);
    m_Flags |= kEnabled;
    m_SavedWeight = m_Weight;
    m_Weight = 0.0001001f;
}

void AnimationState::CleanupStoppedSample()
{
    std::swap(m_WrappedTime, m_StoppedTime);
    m_Flags &= ~kEnabled;
    m_Weight = m_SavedWeight;
}

void AnimationState::AddMixingTransform(Transform* transform, bool recursive)
{
    // Keeps the instance ID and not the pointer, so a transform destroyed later can't leave a
    // dangling entry.
    m_MixingTransforms.emplace(transform ? transform->GetInstanceID() : 0, recursive);
    m_DirtyMask |= kRebindDirty;
}

void AnimationState::RemoveMixingTransform(Transform* transform)
{
    const int id = transform ? transform->GetInstanceID() : 0;
    if (m_MixingTransforms.erase(id) == 0)
    {
        const char* name = transform ? transform->GetName() : "";
        ErrorString(Format("RemoveMixingTransform couldn't find transform '%s' in a list of mixing transforms. You "
                           "can only remove transforms that have been added through AddMixingTransform",
                           name));
    }
    m_DirtyMask |= kRebindDirty;
}

// With no mixing transforms the state affects every transform. Otherwise the transform must be
// listed itself or lie below an entry marked recursive.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& [id, recursive] : m_MixingTransforms)
    {
        if (id == transform.GetInstanceID())
            return true;
        if (!recursive)
            continue;
        // An entry whose transform no longer exists resolves to null and matches nothing.
        Transform* mixing = PPtr<Transform>(id).Resolve();
        if (mixing && transform.IsChildOf(*mixing))
            return true;
    }
    return false;
}

// Tells the states in the list that their clip has changed, or with a null clip that it is gone.
// Each state is marked for rebinding in both cases.
void AnimationState::ClipChanged(AnimationClip* clip, AnimationClipStateList& states)
{
    for (AnimationClipStateList::iterator i = states.begin(); i != states.end(); ++i)
    {
        AnimationState& state = static_cast<AnimationState&>(*i);
        if (clip)
        {
            state.m_Range = clip->GetRange();
            if (clip->HasEvents())
                state.m_Flags |= kHasEvents;
            else
                state.m_Flags &= ~kHasEvents;
        }
        else
        {
            // UpdateTime and FireEvents test this pointer, so a state without its clip keeps
            // running but fires nothing.
            state.m_Clip = nullptr;
            state.m_Flags &= ~kHasEvents;
        }
        state.m_DirtyMask |= kRebindDirty;
    }
    // Emptied only after the loop, since clearing the list earlier would cut off the walk through
    // it.
    if (!clip)
        states.clear();
}
