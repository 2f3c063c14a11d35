// The internal calls of Animation and AnimationState, part of the animation
// module's unit.
//
// An AnimationState reaches scripts through one wrapper per native state,
// made on first use: the state keeps a weak handle to it, and a wrapper the
// collector took is made anew. The wrapper's first field holds the state; a
// state going away clears it, and calls through it then raise
// NullReferenceException "GetRef".

#include "artifacts/StandalonePlayerGenerated/LegacyAnimationBindings.h"

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animator/AnimatorSampling.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"

namespace KavioEngineLegacyAnimationBindings
{
// Slots of CommonScriptingClasses.
enum : int
{
    // Passed to Scripting::CommonClass when a wrapper is built. It has to stay in step with the
    // order of that table, since the slot alone decides which managed class
    // LegacyAnimationStateWrapper instantiates.
    kSlotAnimationState = 17
};

// States outliving the scripting runtime (destroyed at shutdown after it)
// have nothing left to release.
void ReleaseStateWrapper(AnimationState& state)
{
    // Either condition ends the work. A handle of 0 means no wrapper was recorded for the state.
    // With the runtime's module gone, the mono functions below must not be called, so the stale
    // handle is forgotten without being freed.
    if (state.m_ScriptHandle == 0 || KAVIO_RUNTIME.module == nullptr)
    {
        state.m_ScriptHandle = 0;
        return;
    }
    // The lookup gives null when the collector has already taken the wrapper. There is then no
    // pointer field to clear, but the handle itself still has to be freed below.
    if (MonoObject* wrapper = KAVIO_RUNTIME.mono_gchandle_get_target(state.m_ScriptHandle))
        Scripting::SetWrapperPointer(wrapper, nullptr);
    // Freed after the lookup, because the target can be fetched only through a live handle. A
    // collected wrapper does not free its weak handle, so leaving this out would leak one handle
    // per wrapped state.
    KAVIO_RUNTIME.mono_gchandle_free(state.m_ScriptHandle);
    // Zero is the mark for "no handle" that LegacyAnimationStateWrapper tests. It also makes a
    // second release of the same state return early instead of freeing the handle twice.
    state.m_ScriptHandle = 0;
}

// Turns the wrapper given by a script into its native state, for the AnimationState calls below.
// They test the result and, when it is null, return false, 0, 0.0f or null, or skip the setter.
AnimationState* State(MonoObject* self)
{
    return Scripting::GetPointerReceiver<AnimationState>(self, "GetRef");
}

// Resolves the Animation behind a script object, using the component lookup and not the raw
// pointer lookup of State. The calls below test the result before they use it; the localBounds
// setter wants just the lookup itself.
Animation* Receiver(MonoObject* self)
{
    return Scripting::GetReceiver<Animation>(self);
}

// ---- Animation ---------------------------------------------------------------------

MonoObject* Animation_Get_Custom_PropClip(MonoObject* self)
{
    Animation* animation = Receiver(self);
    // The native clip goes back as its managed wrapper. The nullptr branch covers a missing
    // receiver, not a missing clip: the clip's own case is left to ScriptingWrapperFor.
    return animation ? Scripting::ScriptingWrapperFor(animation->GetClip()) : nullptr;
}

// Assigns the clip by instance id and not by pointer. No null test is made here, in contrast with
// AddClip and RemoveClip, which raise when they get no clip.
void Animation_Set_Custom_PropClip(MonoObject* self, MonoObject* clip)
{
    // The argument is read before the receiver is resolved, the same order as in the calls that
    // take a name or a clip.
    const int id = Scripting::GetReferenceArgument(clip);
    if (Animation* animation = Receiver(self))
        animation->SetClip(PPtr<AnimationClip>(id));
}

bool Animation_Get_Custom_PropPlayAutomatically(MonoObject* self)
{
    Animation* animation = Receiver(self);
    // The short circuit gives false for a missing receiver, so the method is not called through a
    // null pointer. The other bool getters here use the same form.
    return animation && animation->GetPlayAutomatically();
}

void Animation_Set_Custom_PropPlayAutomatically(MonoObject* self, bool value)
{
    if (Animation* animation = Receiver(self))
        animation->SetPlayAutomatically(value);
}

// Wrap modes cross the boundary as plain integers. The 0 for a missing receiver is a filler
// result, not a mode read from a component.
int Animation_Get_Custom_PropWrapMode(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation ? animation->GetWrapMode() : 0;
}

// The integer is handed on as it came, with no range check at this level; how an unlisted value is
// treated is up to SetWrapMode.
void Animation_Set_Custom_PropWrapMode(MonoObject* self, int value)
{
    if (Animation* animation = Receiver(self))
        animation->SetWrapMode(value);
}

bool Animation_Get_Custom_PropAnimatePhysics(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation && animation->GetAnimatePhysics();
}

void Animation_Set_Custom_PropAnimatePhysics(MonoObject* self, bool value)
{
    if (Animation* animation = Receiver(self))
        animation->SetAnimatePhysics(value);
}

int Animation_Get_Custom_PropCullingType(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation ? animation->GetCullingType() : 0;
}

// Writes the same setting that set_animateOnlyIfVisible writes, so the later of the two calls
// decides the mode.
void Animation_Set_Custom_PropCullingType(MonoObject* self, int value)
{
    if (Animation* animation = Receiver(self))
        animation->SetCullingType(value);
}

// This flag has no storage of its own; it is worked out from the culling type. After
// set_cullingType with any value other than kCullingBasedOnRenderers it reads false.
bool Animation_Get_Custom_PropAnimateOnlyIfVisible(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation && animation->GetCullingType() == Animation::kCullingBasedOnRenderers;
}

// Replaces the whole culling type with one of two modes. Writing false gives kCullingAlwaysAnimate
// whatever was set before, so reading false under some other mode and writing it back changes that
// mode.
void Animation_Set_Custom_PropAnimateOnlyIfVisible(MonoObject* self, bool value)
{
    if (Animation* animation = Receiver(self))
        animation->SetCullingType(value ? Animation::kCullingBasedOnRenderers : Animation::kCullingAlwaysAnimate);
}

// One box for every component: nothing reads it.
void Animation_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // The box is written only when the receiver resolves; otherwise the caller's memory keeps what
    // it held. A zero centre and zero extent are reported whatever a script has set.
    if (Receiver(self))
        *value = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void Animation_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB*)
{
    // Called for its check alone: a missing component still raises, while the given box is
    // dropped. Setting a box of any size and reading it back therefore yields the zero box.
    Receiver(self);
}

bool Animation_Get_Custom_PropIsPlaying(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation && animation->IsPlaying();
}

// Asks about one named animation, where the isPlaying property above asks about the component as a
// whole. Managed overloads of this kind need distinct native functions, since the table below
// binds one name to one function.
bool Animation_CUSTOM_IsPlaying(MonoObject* self, MonoString* name)
{
    // The managed string is converted to a std::string first, so the native call works on its own
    // copy of the characters. The other calls that take a name follow the same pattern.
    const std::string text = Scripting::ToStdString(name);
    Animation* animation = Receiver(self);
    return animation && animation->IsPlayingByName(text);
}

// Stops everything on the component; Internal_StopByName below is the variant limited to one name.
void Animation_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    if (Animation* animation = Receiver(self))
        animation->StopAll();
}

void Animation_CUSTOM_Internal_StopByName(MonoObject* self, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    if (Animation* animation = Receiver(self))
        animation->StopByName(text);
}

// Paired with Internal_RewindByName in the same way as the two stop calls: this one takes no name
// and covers the whole component.
void Animation_CUSTOM_INTERNAL_CALL_Rewind(MonoObject* self)
{
    if (Animation* animation = Receiver(self))
        animation->RewindAll();
}

void Animation_CUSTOM_Internal_RewindByName(MonoObject* self, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    if (Animation* animation = Receiver(self))
        animation->RewindByName(text);
}

void Animation_CUSTOM_INTERNAL_CALL_Sample(MonoObject* self)
{
    if (Animation* animation = Receiver(self))
        animation->Sample();
}

// The result is PlayByName's own answer. False also comes back for a missing receiver, and there
// the raised exception tells the two cases apart. The mode is passed on as an unchecked integer.
bool Animation_CUSTOM_Play(MonoObject* self, MonoString* name, int mode)
{
    const std::string text = Scripting::ToStdString(name);
    Animation* animation = Receiver(self);
    return animation && animation->PlayByName(text, mode);
}

// Takes no name: the choice of animation is left to the component. As with Play, false can mean
// either that nothing was started or that the receiver was missing.
bool Animation_CUSTOM_PlayDefaultAnimation(MonoObject* self, int mode)
{
    Animation* animation = Receiver(self);
    return animation && animation->PlayDefaultAnimation(mode);
}

// Returns nothing, so unlike Play it gives the script no sign of whether the name was found.
void Animation_CUSTOM_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int mode)
{
    const std::string text = Scripting::ToStdString(name);
    if (Animation* animation = Receiver(self))
        animation->CrossFadeByName(text, fadeLength, mode);
}

// The two floats are easy to swap: the target weight comes before the fade length, both here and
// in BlendByName, and the compiler would accept them in either order.
void Animation_CUSTOM_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
{
    const std::string text = Scripting::ToStdString(name);
    if (Animation* animation = Receiver(self))
        animation->BlendByName(text, targetWeight, fadeLength);
}

// Shares PlayQueuedByName with PlayQueued below and differs just in passing a fade length. The
// state that call returns is wrapped for the script, and a null state becomes a null result.
MonoObject* Animation_CUSTOM_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int queue, int mode)
{
    const std::string text = Scripting::ToStdString(name);
    Animation* animation = Receiver(self);
    return animation ? LegacyAnimationStateWrapper(animation->PlayQueuedByName(text, fadeLength, queue, mode)) : nullptr;
}

MonoObject* Animation_CUSTOM_PlayQueued(MonoObject* self, MonoString* name, int queue, int mode)
{
    const std::string text = Scripting::ToStdString(name);
    Animation* animation = Receiver(self);
    // A queued play is a queued cross-fade with a fade length of 0, so a change to
    // PlayQueuedByName affects both script calls.
    return animation ? LegacyAnimationStateWrapper(animation->PlayQueuedByName(text, 0.0f, queue, mode)) : nullptr;
}

void Animation_CUSTOM_AddClip(MonoObject* self, MonoObject* clipWrapper, MonoString* name, int firstFrame,
                              int lastFrame, bool addLoopFrame)
{
    // The clip is resolved before the receiver. When both are missing, the exception is the one
    // raised for the clip, and the receiver is not looked up at all.
    AnimationClip* clip = Scripting::GetObjectArgument<AnimationClip>(clipWrapper);
    if (!clip)
    {
        Scripting::RaiseNullReferenceException();
        // The return is needed because raising does not stand in for leaving the function: the
        // code below dereferences the clip to pass it by reference.
        return;
    }
    const std::string text = Scripting::ToStdString(name);
    // Frame range and loop flag go through unchecked, so any rule on firstFrame against lastFrame
    // belongs to Animation::AddClip.
    if (Animation* animation = Receiver(self))
        animation->AddClip(*clip, text, firstFrame, lastFrame, addLoopFrame);
}

// The clip is looked up before the receiver; the clip's own wrap mode wraps
// the time.
void GameObject_CUSTOM_SampleAnimation(MonoObject* self, MonoObject* clipWrapper, float time)
{
    AnimationClip* clip = Scripting::GetObjectArgument<AnimationClip>(clipWrapper);
    if (!clip)
    {
        Scripting::RaiseNullReferenceException();
        return;
    }
    // The pose is sampled straight from the game object and the clip; no Animation component is
    // looked up on this path. That is why the wrap mode comes from the clip and not from a
    // component or a state.
    if (Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self))
        SampleAnimation(*gameObject, *clip, time, clip->GetWrapMode());
}

// Removes by clip object, while RemoveClip2 below removes by name. The clip is required here and
// is checked before the receiver, as in AddClip.
void Animation_CUSTOM_RemoveClip(MonoObject* self, MonoObject* clipWrapper)
{
    AnimationClip* clip = Scripting::GetObjectArgument<AnimationClip>(clipWrapper);
    if (!clip)
    {
        Scripting::RaiseNullReferenceException();
        return;
    }
    if (Animation* animation = Receiver(self))
        animation->RemoveClip(*clip);
}

// The digit keeps this entry apart from RemoveClip: the names in the table carry no parameter
// types, so two overloads under one name could not be told apart.
void Animation_CUSTOM_RemoveClip2(MonoObject* self, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    if (Animation* animation = Receiver(self))
        animation->RemoveClipByName(text);
}

// Counts clips, not states. The bound for GetStateAtIndex is GetStateCount, and the two counts
// come from separate methods.
int Animation_CUSTOM_GetClipCount(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation ? animation->GetClipCount() : 0;
}

void Animation_CUSTOM_INTERNAL_CALL_SyncLayer(MonoObject* self, int layer)
{
    if (Animation* animation = Receiver(self))
        animation->SyncLayer(layer);
}

// When GetState yields null for the name, the script gets null with no exception, because
// LegacyAnimationStateWrapper passes null through. GetStateAtIndex, by contrast, raises for a bad
// index.
MonoObject* Animation_CUSTOM_GetState(MonoObject* self, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    Animation* animation = Receiver(self);
    return animation ? LegacyAnimationStateWrapper(animation->GetState(text)) : nullptr;
}

MonoObject* Animation_CUSTOM_GetStateAtIndex(MonoObject* self, int index)
{
    Animation* animation = Receiver(self);
    if (!animation)
        return nullptr;
    // The count is read afresh on each call, so the check below holds for the states present now
    // and not for those present when a script began its loop.
    const int count = animation->GetStateCount();
    // Valid indices run from 0 to count - 1. With 3 states, 0, 1 and 2 pass while -1 and 3 raise;
    // with no states, every index raises.
    if (index < 0 || index >= count)
    {
        Scripting::RaiseKavioException("Animation State out of bounds!");
        return nullptr;
    }
    // Asking twice for the same state gives the same wrapper while that wrapper is alive, so
    // scripts can compare the results by reference.
    return LegacyAnimationStateWrapper(animation->GetStateAtIndex(index));
}

// The upper bound for a script that walks the states through GetStateAtIndex; 0 for a missing
// receiver makes such a loop end at once.
int Animation_CUSTOM_GetStateCount(MonoObject* self)
{
    Animation* animation = Receiver(self);
    return animation ? animation->GetStateCount() : 0;
}

// ---- AnimationState ----------------------------------------------------------------

bool AnimationState_Get_Custom_PropEnabled(MonoObject* self)
{
    AnimationState* state = State(self);
    // From here on the receiver is a state and not a component. A state that has gone away makes
    // State return null, and the getter then falls back to false.
    return state && state->GetEnabled();
}

void AnimationState_Set_Custom_PropEnabled(MonoObject* self, bool value)
{
    if (AnimationState* state = State(self))
        state->SetEnabled(value);
}

float AnimationState_Get_Custom_PropWeight(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetWeight() : 0.0f;
}

void AnimationState_Set_Custom_PropWeight(MonoObject* self, float value)
{
    if (AnimationState* state = State(self))
        state->SetWeight(value);
}

// A state's own wrap mode, separate from the calls of the same name on Animation above, which go
// to the component.
int AnimationState_Get_Custom_PropWrapMode(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetWrapMode() : 0;
}

void AnimationState_Set_Custom_PropWrapMode(MonoObject* self, int value)
{
    if (AnimationState* state = State(self))
        state->SetWrapMode(value);
}

float AnimationState_Get_Custom_PropTime(MonoObject* self)
{
    AnimationState* state = State(self);
    // The conversion fixes the result as a float, the type the managed property receives, whatever
    // precision GetTime works in.
    return state ? float(state->GetTime()) : 0.0f;
}

void AnimationState_Set_Custom_PropTime(MonoObject* self, float value)
{
    if (AnimationState* state = State(self))
        state->SetTime(value);
}

// Time measured by the state's own normalized scale; the conversion is done in the state and not
// here, unlike normalizedSpeed below.
float AnimationState_Get_Custom_PropNormalizedTime(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetNormalizedTime() : 0.0f;
}

void AnimationState_Set_Custom_PropNormalizedTime(MonoObject* self, float value)
{
    if (AnimationState* state = State(self))
        state->SetNormalizedTime(value);
}

float AnimationState_Get_Custom_PropSpeed(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetSpeed() : 0.0f;
}

void AnimationState_Set_Custom_PropSpeed(MonoObject* self, float value)
{
    if (AnimationState* state = State(self))
        state->SetSpeed(value);
}

float AnimationState_Get_Custom_PropNormalizedSpeed(MonoObject* self)
{
    AnimationState* state = State(self);
    // Speed divided by length gives clip lengths per unit of time. A state of length 2 that plays
    // at speed 1 reads 0.5: half the clip passes in each unit.
    return state ? state->GetSpeed() / state->GetLength() : 0.0f;
}

// The inverse of the getter above: it multiplies by the length. For a state of length 2, a value
// of 0.5 stores a speed of 1, which the getter turns back into 0.5.
void AnimationState_Set_Custom_PropNormalizedSpeed(MonoObject* self, float value)
{
    // Uses SetBothSpeedsDirectly where the speed property uses SetSpeed. The two setters are
    // separate paths into the state, so a change to one does not reach the other.
    if (AnimationState* state = State(self))
        state->SetBothSpeedsDirectly(value * state->GetLength());
}

// The table below has a getter but no setter for the length. The value is also the factor that
// links speed and normalizedSpeed.
float AnimationState_Get_Custom_PropLength(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetLength() : 0.0f;
}

int AnimationState_Get_Custom_PropLayer(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetLayer() : 0;
}

// The layer number is passed on unchecked, negative values included; any limit is for SetLayer to
// apply.
void AnimationState_Set_Custom_PropLayer(MonoObject* self, int value)
{
    if (AnimationState* state = State(self))
        state->SetLayer(value);
}

// The clip is exposed for reading only: a state's clip has no setter in the table, while an
// Animation's clip has one.
MonoObject* AnimationState_Get_Custom_PropClip(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? Scripting::ScriptingWrapperFor(state->GetClip()) : nullptr;
}

MonoString* AnimationState_Get_Custom_PropName(MonoObject* self)
{
    AnimationState* state = State(self);
    // The native name is turned into a managed string for the script, so altering the name later
    // takes a call to the setter below.
    return state ? Scripting::StringToManaged(state->GetName()) : nullptr;
}

// The new name is converted before the state is resolved, so the order matches the named calls on
// Animation.
void AnimationState_Set_Custom_PropName(MonoObject* self, MonoString* value)
{
    const std::string text = Scripting::ToStdString(value);
    if (AnimationState* state = State(self))
        state->SetName(text);
}

int AnimationState_Get_Custom_PropBlendMode(MonoObject* self)
{
    AnimationState* state = State(self);
    return state ? state->GetBlendMode() : 0;
}

void AnimationState_Set_Custom_PropBlendMode(MonoObject* self, int value)
{
    if (AnimationState* state = State(self))
        state->SetBlendMode(value);
}

// The transform is required: a missing one raises before the state's test.
void AnimationState_CUSTOM_AddMixingTransform(MonoObject* self, MonoObject* mix, bool recursive)
{
    Transform* transform = Scripting::GetObjectArgument<Transform>(mix);
    if (!transform)
    {
        Scripting::RaiseNullReferenceException();
        return;
    }
    // The recursive flag belongs to adding alone; the removal call below takes a transform and no
    // flag.
    if (AnimationState* state = State(self))
        state->AddMixingTransform(transform, recursive);
}

// Keeps the order used by AddMixingTransform: the transform is checked first, so a null one raises
// even when the state is gone too.
void AnimationState_CUSTOM_RemoveMixingTransform(MonoObject* self, MonoObject* mix)
{
    Transform* transform = Scripting::GetObjectArgument<Transform>(mix);
    if (!transform)
    {
        Scripting::RaiseNullReferenceException();
        return;
    }
    if (AnimationState* state = State(self))
        state->RemoveMixingTransform(transform);
}

// The first of two meanings for the row macro. This one keeps the name of each row and drops the
// function.
#define KAVIO_LEGACY_CALL(name, function) name,
// One row per script call, pairing the managed method's full name with its native function. Both
// tables below are expanded from this list, so a name and its function cannot drift apart, and
// adding a call takes a single row. Each row but the last needs its trailing backslash to stay
// part of the macro.
#define KAVIO_LEGACY_CALLS(X)                                                                                         \
    X("KavioEngine.Animation::get_clip", Animation_Get_Custom_PropClip)                                               \
    X("KavioEngine.Animation::set_clip", Animation_Set_Custom_PropClip)                                               \
    X("KavioEngine.Animation::get_playAutomatically", Animation_Get_Custom_PropPlayAutomatically)                     \
    X("KavioEngine.Animation::set_playAutomatically", Animation_Set_Custom_PropPlayAutomatically)                     \
    X("KavioEngine.Animation::get_wrapMode", Animation_Get_Custom_PropWrapMode)                                       \
    X("KavioEngine.Animation::set_wrapMode", Animation_Set_Custom_PropWrapMode)                                       \
    X("KavioEngine.Animation::get_animatePhysics", Animation_Get_Custom_PropAnimatePhysics)                           \
    X("KavioEngine.Animation::set_animatePhysics", Animation_Set_Custom_PropAnimatePhysics)                           \
    X("KavioEngine.Animation::get_cullingType", Animation_Get_Custom_PropCullingType)                                 \
    X("KavioEngine.Animation::set_cullingType", Animation_Set_Custom_PropCullingType)                                 \
    X("KavioEngine.Animation::get_animateOnlyIfVisible", Animation_Get_Custom_PropAnimateOnlyIfVisible)               \
    X("KavioEngine.Animation::set_animateOnlyIfVisible", Animation_Set_Custom_PropAnimateOnlyIfVisible)               \
    X("KavioEngine.Animation::INTERNAL_get_localBounds", Animation_CUSTOM_INTERNAL_get_localBounds)                   \
    X("KavioEngine.Animation::INTERNAL_set_localBounds", Animation_CUSTOM_INTERNAL_set_localBounds)                   \
    X("KavioEngine.Animation::get_isPlaying", Animation_Get_Custom_PropIsPlaying)                                     \
    X("KavioEngine.Animation::IsPlaying", Animation_CUSTOM_IsPlaying)                                                 \
    X("KavioEngine.Animation::INTERNAL_CALL_Stop", Animation_CUSTOM_INTERNAL_CALL_Stop)                               \
    X("KavioEngine.Animation::Internal_StopByName", Animation_CUSTOM_Internal_StopByName)                             \
    X("KavioEngine.Animation::INTERNAL_CALL_Rewind", Animation_CUSTOM_INTERNAL_CALL_Rewind)                           \
    X("KavioEngine.Animation::Internal_RewindByName", Animation_CUSTOM_Internal_RewindByName)                         \
    X("KavioEngine.Animation::INTERNAL_CALL_Sample", Animation_CUSTOM_INTERNAL_CALL_Sample)                           \
    X("KavioEngine.Animation::Play", Animation_CUSTOM_Play)                                                           \
    X("KavioEngine.Animation::PlayDefaultAnimation", Animation_CUSTOM_PlayDefaultAnimation)                           \
    X("KavioEngine.Animation::CrossFade", Animation_CUSTOM_CrossFade)                                                 \
    X("KavioEngine.Animation::Blend", Animation_CUSTOM_Blend)                                                         \
    X("KavioEngine.Animation::CrossFadeQueued", Animation_CUSTOM_CrossFadeQueued)                                     \
    X("KavioEngine.Animation::PlayQueued", Animation_CUSTOM_PlayQueued)                                               \
    X("KavioEngine.Animation::AddClip", Animation_CUSTOM_AddClip)                                                     \
    X("KavioEngine.Animation::RemoveClip", Animation_CUSTOM_RemoveClip)                                               \
    X("KavioEngine.Animation::RemoveClip2", Animation_CUSTOM_RemoveClip2)                                             \
    X("KavioEngine.Animation::GetClipCount", Animation_CUSTOM_GetClipCount)                                           \
    X("KavioEngine.Animation::INTERNAL_CALL_SyncLayer", Animation_CUSTOM_INTERNAL_CALL_SyncLayer)                     \
    X("KavioEngine.Animation::GetState", Animation_CUSTOM_GetState)                                                   \
    X("KavioEngine.Animation::GetStateAtIndex", Animation_CUSTOM_GetStateAtIndex)                                     \
    X("KavioEngine.Animation::GetStateCount", Animation_CUSTOM_GetStateCount)                                         \
    X("KavioEngine.AnimationState::get_enabled", AnimationState_Get_Custom_PropEnabled)                               \
    X("KavioEngine.AnimationState::set_enabled", AnimationState_Set_Custom_PropEnabled)                               \
    X("KavioEngine.AnimationState::get_weight", AnimationState_Get_Custom_PropWeight)                                 \
    X("KavioEngine.AnimationState::set_weight", AnimationState_Set_Custom_PropWeight)                                 \
    X("KavioEngine.AnimationState::get_wrapMode", AnimationState_Get_Custom_PropWrapMode)                             \
    X("KavioEngine.AnimationState::set_wrapMode", AnimationState_Set_Custom_PropWrapMode)                             \
    X("KavioEngine.AnimationState::get_time", AnimationState_Get_Custom_PropTime)                                     \
    X("KavioEngine.AnimationState::set_time", AnimationState_Set_Custom_PropTime)                                     \
    X("KavioEngine.AnimationState::get_normalizedTime", AnimationState_Get_Custom_PropNormalizedTime)                 \
    X("KavioEngine.AnimationState::set_normalizedTime", AnimationState_Set_Custom_PropNormalizedTime)                 \
    X("KavioEngine.AnimationState::get_speed", AnimationState_Get_Custom_PropSpeed)                                   \
    X("KavioEngine.AnimationState::set_speed", AnimationState_Set_Custom_PropSpeed)                                   \
    X("KavioEngine.AnimationState::get_normalizedSpeed", AnimationState_Get_Custom_PropNormalizedSpeed)               \
    X("KavioEngine.AnimationState::set_normalizedSpeed", AnimationState_Set_Custom_PropNormalizedSpeed)               \
    X("KavioEngine.AnimationState::get_length", AnimationState_Get_Custom_PropLength)                                 \
    X("KavioEngine.AnimationState::get_layer", AnimationState_Get_Custom_PropLayer)                                   \
    X("KavioEngine.AnimationState::set_layer", AnimationState_Set_Custom_PropLayer)                                   \
    X("KavioEngine.AnimationState::get_clip", AnimationState_Get_Custom_PropClip)                                     \
    X("KavioEngine.AnimationState::get_name", AnimationState_Get_Custom_PropName)                                     \
    X("KavioEngine.AnimationState::set_name", AnimationState_Set_Custom_PropName)                                     \
    X("KavioEngine.AnimationState::get_blendMode", AnimationState_Get_Custom_PropBlendMode)                           \
    X("KavioEngine.AnimationState::set_blendMode", AnimationState_Set_Custom_PropBlendMode)                           \
    X("KavioEngine.AnimationState::AddMixingTransform", AnimationState_CUSTOM_AddMixingTransform)                     \
    X("KavioEngine.AnimationState::RemoveMixingTransform", AnimationState_CUSTOM_RemoveMixingTransform)              \
    X("KavioEngine.GameObject::SampleAnimation", GameObject_CUSTOM_SampleAnimation)

// Every expanded row ends with a comma, which lets the nullptr follow as the closing entry.
const char* const kNames[] = {KAVIO_LEGACY_CALLS(KAVIO_LEGACY_CALL) nullptr};
#undef KAVIO_LEGACY_CALL
// The second meaning keeps the function and drops the name. The cast erases the signature, so the
// compiler cannot compare a function with its managed declaration; parameter types and order have
// to be matched by hand.
#define KAVIO_LEGACY_CALL(name, function) reinterpret_cast<const void*>(&function),
// Expanded from the same rows in the same order as kNames, so index i in both arrays belongs to
// one call.
const void* const kFunctions[] = {KAVIO_LEGACY_CALLS(KAVIO_LEGACY_CALL) nullptr};
#undef KAVIO_LEGACY_CALL
#undef KAVIO_LEGACY_CALLS

// Three rows would give four entries in each array, counting the nullptr. The check fails the
// build if a change to either row macro adds or drops an element on one side.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineLegacyAnimationBindings

// Finds or makes the one wrapper of a state. Three cases lead through it: a live wrapper is
// returned as it is, a collected one is replaced, and a state without a handle gets its first.
MonoObject* LegacyAnimationStateWrapper(AnimationState* state)
{
    // Lets the callers above pass on a lookup's result without testing it first.
    if (!state)
        return nullptr;
    // A nonzero handle shows that a wrapper was made at some time, not that it still exists, hence
    // the lookup that follows.
    if (state->m_ScriptHandle != 0)
    {
        if (MonoObject* wrapper = KAVIO_RUNTIME.mono_gchandle_get_target(state->m_ScriptHandle))
            return wrapper;
        // The old handle outlives its wrapper and is recorded only in this field. It must be freed
        // before the new handle overwrites the field, or it could no longer be released.
        KAVIO_RUNTIME.mono_gchandle_free(state->m_ScriptHandle);
        state->m_ScriptHandle = 0;
    }
    MonoClass* klass = Scripting::CommonClass(KavioEngineLegacyAnimationBindings::kSlotAnimationState);
    MonoObject* wrapper = klass ? Scripting::NewObject(klass) : nullptr;
    // Covers both a missing class and a failed allocation. The handle is still 0 at this point, so
    // a later call simply tries again.
    if (!wrapper)
        return nullptr;
    // The pointer is stored before the wrapper is returned; State reads it on every call a script
    // makes through the wrapper.
    Scripting::SetWrapperPointer(wrapper, state);
    // A weak handle lets the collector take a wrapper that scripts no longer hold; a strong one
    // would keep it alive as long as the state. The false argument turns off resurrection
    // tracking, so the target reads null once the wrapper is found unreachable, even before any
    // finalizer has run.
    state->m_ScriptHandle = KAVIO_RUNTIME.mono_gchandle_new_weakref(wrapper, false);
    return wrapper;
}

void RegisterLegacyAnimationBindings()
{
    // Installs the release hook for states that go away. Without it their wrappers would keep
    // pointing at destroyed states, and State would hand that pointer to the calls above.
    SetAnimationStateWrapperRelease(&KavioEngineLegacyAnimationBindings::ReleaseStateWrapper);
    // Hands over both tables together; entries at the same index form one binding.
    RegisterBindingUnit(KavioEngineLegacyAnimationBindings::kNames, KavioEngineLegacyAnimationBindings::kFunctions);
}
