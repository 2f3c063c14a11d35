// The internal calls of Animator and AnimationInfo: the animation module's
// animator unit, registered with its first unit. Each call looks the
// animator up (a missing one raises NullReferenceException), turns names
// into hashes and forwards to the animator. Parameter failures stay silent:
// the status of an operation is never logged nor raised.

#include <cstring>
#include <string>
#include <vector>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace KavioEngineAnimatorBindings
{
// The native mirror of one element of the managed AnimationInfo array. ClipState copies it byte
// for byte into the array's storage, so the order, types and sizes of its fields must match the
// managed struct. Its two fields are plain numbers, with no object reference, which is why a raw
// memory copy is enough to fill an element.
struct ManagedAnimationInfo
{
    // The clip travels as its instance id, with 0 for no clip. The managed side turns it back into
    // a clip object through AnimationInfo_CUSTOM_ClipInstanceToScriptingObject, which maps 0 to
    // null, so both ends must keep the same meaning for 0.
    SInt32 m_ClipInstanceID;
    // The weight reported with the clip by the animator, copied through without scaling or
    // normalizing.
    float m_Weight;
};
// The size is also the stride of the array that ClipState fills: an SInt32 and a float give 4 + 4
// = 8 bytes without padding. A new field or a wider type would shift each element after the first,
// so the build stops here instead.
static_assert(sizeof(ManagedAnimationInfo) == 8, "an instance id and a weight");

// The hash of a managed name: the CRC-32 of its UTF-8 bytes, straight over
// the units when all are ASCII; null hashes to 0.
int StringToHash(MonoString* name)
{
    // A null name isn't an error at this level. It yields 0 before the string is touched, since
    // the length and character lookups below need a real string, and callers then pass 0 on to the
    // animator as an ordinary parameter id.
    if (!name)
        return 0;
    // The length counts UTF-16 units, neither characters nor UTF-8 bytes. A character outside the
    // basic plane takes two units but four bytes in UTF-8, so this number can size the byte buffer
    // only on the ASCII path.
    const int length = Scripting::GetStringLength(name);
    const char16_t* units = Scripting::GetStringChars(name);
    // Both paths hash the same kind of bytes: an ASCII character has the same single byte in
    // UTF-8, so this branch is a shortcut and not a second hash. The two must stay in agreement,
    // or a name would change its hash depending on the path it takes.
    if (Scripting::IsAsciiUtf16(units, length))
    {
        // One byte for each unit, because an ASCII unit fits in a single byte. For "Run" the
        // buffer has 3 bytes, which NarrowAsciiUtf16 fills with 0x52, 0x75 and 0x6E. The string
        // must have its full size beforehand, since the call writes through data() and can't grow
        // it.
        std::string narrow(size_t(length), '\0');
        Scripting::NarrowAsciiUtf16(narrow.data(), units, length);
        // The unsigned CRC is returned as a signed int, the type managed code holds, so half of
        // the possible hashes come out negative. The bits survive the round trip: 0x80000001
        // becomes -2147483647 here, and the UInt32 cast in the parameter and state calls makes it
        // 0x80000001 again. A negative id is therefore valid and must not be rejected.
        return int(CRC32OfBytes(narrow.data(), narrow.size()));
    }
    // Names with any non-ASCII unit go through the general conversion, where one unit may become
    // several bytes. The hash covers text.size() bytes, so the unit count from above must not be
    // used here: "é" is 1 unit but 2 bytes, 0xC3 and 0xA9.
    const std::string text = Scripting::ManagedStringToStdString(name);
    return int(CRC32OfBytes(text.data(), text.size()));
}

// The single lookup from the managed object to its native Animator, used by the instance calls
// below. Its result can be null, and raising the managed exception doesn't spare the caller from
// testing for that: each wrapper checks the pointer and either does nothing or returns a neutral
// value. A new wrapper has to do the same before it dereferences the result.
Animator* Receiver(MonoObject* self)
{
    return Scripting::GetReceiver<Animator>(self);
}

// Gives managed code the same hash that the String variants below compute for themselves. A caller
// can hash a name once, keep the int and use the ID variants from then on; both routes reach the
// same parameter only because they share StringToHash.
int Animator_CUSTOM_StringToHash(MonoString* name)
{
    return StringToHash(name);
}

// The inverse of the id stored by ClipState. It takes no animator, so no receiver is looked up and
// a failure shows only as a null result.
MonoObject* AnimationInfo_CUSTOM_ClipInstanceToScriptingObject(int instanceID)
{
    // Id 0 is what ClipState writes for an entry without a clip, so it is answered at once with
    // null and not looked up.
    if (instanceID == 0)
        return nullptr;
    // An id can outlive its object or belong to something else, as managed code may pass in any
    // int. The result is therefore tested twice, first for existence and then for the class.
    Object* object = ResolveInstanceID(instanceID);
    // The && binds tighter than the ?:, so the whole test "exists and derives from AnimationClip"
    // selects between the wrapper and null. IsDerivedFrom also accepts subclasses of the clip.
    // Without the class test, the id of some other object would reach managed code typed as an
    // AnimationClip.
    return object && object->IsDerivedFrom(int(ClassID::AnimationClip)) ? Scripting::ScriptingWrapperFor(object)
                                                                         : nullptr;
}

// ---- Properties ----------------------------------------------------------------

bool Animator_Get_isOptimizable(MonoObject* self)
{
    // The pattern of the read-only flags: look the animator up, then let && stop before the call
    // when there is none. A missing animator thus reads as false, besides the exception that the
    // lookup raises.
    Animator* animator = Receiver(self);
    return animator && animator->IsOptimizable();
}
bool Animator_Get_isHuman(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->IsHuman();
}
bool Animator_Get_hasRootMotion(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->HasRootMotion();
}
float Animator_Get_humanScale(MonoObject* self)
{
    Animator* animator = Receiver(self);
    // The fallback for a missing animator is 0, not a neutral scale of 1. It is only a filler
    // beside the raised exception and no value to compute with.
    return animator ? animator->GetHumanScale() : 0.0f;
}
Vector3f Animator_Get_deltaPosition(MonoObject* self)
{
    Animator* animator = Receiver(self);
    // Root motion deltas have neutral values that mean "no movement": the zero vector here and the
    // identity rotation in the getter below. Both come back by value, unlike the root and body
    // poses further down, which go through a pointer.
    return animator ? animator->GetDeltaPosition() : Vector3f::zero;
}
Quaternionf Animator_Get_deltaRotation(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetDeltaRotation() : Quaternionf::identity();
}
bool Animator_Get_applyRootMotion(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->GetApplyRootMotion();
}
// The pattern of the simple setters: the pointer is declared in the condition, so the body runs
// only for an animator that was found, and a missing one leaves nothing changed.
void Animator_Set_applyRootMotion(MonoObject* self, bool apply)
{
    if (Animator* animator = Receiver(self))
        animator->SetApplyRootMotion(apply);
}
// The mode crosses the boundary as a plain int. The managed enum and the native values must agree
// by number, and with no animator the result is the mode numbered 0.
int Animator_Get_updateMode(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetUpdateMode() : 0;
}
// The number is forwarded without a range check here, so whatever int the managed side casts to
// the enum arrives at the animator as it is.
void Animator_Set_updateMode(MonoObject* self, int mode)
{
    if (Animator* animator = Receiver(self))
        animator->SetUpdateMode(mode);
}
bool Animator_Get_hasTransformHierarchy(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->GetHasTransformHierarchy();
}
float Animator_Get_speed(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetSpeed() : 0.0f;
}
// No clamping happens on this side: zero, negative and very large speeds all go to the animator
// unchanged.
void Animator_Set_speed(MonoObject* self, float speed)
{
    if (Animator* animator = Receiver(self))
        animator->SetSpeed(speed);
}
int Animator_Get_cullingMode(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetCullingMode() : 0;
}
// As with the update mode, the int is passed on unchecked and its meaning rests on matching
// numbers on both sides.
void Animator_Set_cullingMode(MonoObject* self, int mode)
{
    if (Animator* animator = Receiver(self))
        animator->SetCullingMode(mode);
}
bool Animator_Get_logWarnings(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->GetLogWarnings();
}
// Stores the flag on the animator only. The calls in this unit don't consult it, and the statuses
// they drop stay dropped whatever its value.
void Animator_Set_logWarnings(MonoObject* self, bool value)
{
    if (Animator* animator = Receiver(self))
        animator->SetLogWarnings(value);
}
bool Animator_Get_fireEvents(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->GetFireEvents();
}
void Animator_Set_fireEvents(MonoObject* self, bool value)
{
    if (Animator* animator = Receiver(self))
        animator->SetFireEvents(value);
}
bool Animator_Get_isInManagerList(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->IsInManagerList();
}
MonoObject* Animator_Get_runtimeAnimatorController(MonoObject* self)
{
    Animator* animator = Receiver(self);
    // The native controller is turned into its managed counterpart on each read; nothing is cached
    // in this unit. A null result for a missing animator is accompanied by the exception from the
    // lookup.
    return animator ? Scripting::ScriptingWrapperFor(animator->GetRuntimeAnimatorController()) : nullptr;
}
void Animator_Set_runtimeAnimatorController(MonoObject* self, MonoObject* controller)
{
    // GetObjectArgument converts the managed argument to a native RuntimeAnimatorController
    // pointer. Its template argument fixes the expected type, so it has to match the parameter of
    // the setter it feeds. The wrapper itself keeps no reference to the controller.
    if (Animator* animator = Receiver(self))
        animator->SetRuntimeAnimatorController(Scripting::GetObjectArgument<RuntimeAnimatorController>(controller));
}
MonoObject* Animator_Get_avatar(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? Scripting::ScriptingWrapperFor(animator->GetAvatar()) : nullptr;
}
void Animator_Set_avatar(MonoObject* self, MonoObject* avatar)
{
    // The same conversion as for the controller, with Avatar as the expected type. The receiver is
    // looked up first, so with a missing animator the argument isn't converted at all.
    if (Animator* animator = Receiver(self))
        animator->SetAvatar(Scripting::GetObjectArgument<Avatar>(avatar));
}
void Animator_CUSTOM_Rebind(MonoObject* self)
{
    if (Animator* animator = Receiver(self))
        animator->Rebind();
}

// Steps the animator by a time that the caller supplies. The engine clock isn't read here, and a
// zero or negative step is forwarded like any other.
void Animator_CUSTOM_Update(MonoObject* self, float deltaTime)
{
    if (Animator* animator = Receiver(self))
        animator->Update(deltaTime);
}

// ---- Parameters ----------------------------------------------------------------

void Animator_CUSTOM_SetFloatString(MonoObject* self, MonoString* name, float value)
{
    // The name is hashed only after the animator was found. A null name doesn't raise anything: it
    // becomes id 0 and goes to the animator like any other id. The hash is computed anew on each
    // call, at a cost that grows with the length of the name, which the ID variant avoids.
    if (Animator* animator = Receiver(self))
        animator->SetFloat(UInt32(StringToHash(name)), value);
}
// The id is the signed hash from StringToHash. The cast to UInt32 only reinterprets it: -1 arrives
// as 0xFFFFFFFF, the same 32 bits. No range check belongs here, because an id is a hash and not an
// index.
void Animator_CUSTOM_SetFloatID(MonoObject* self, int id, float value)
{
    if (Animator* animator = Receiver(self))
        animator->SetFloat(UInt32(id), value);
}
float Animator_CUSTOM_GetFloatString(MonoObject* self, MonoString* name)
{
    // The local is set before the lookup because the result comes back through a reference and the
    // status of GetFloat is dropped. If the animator is missing or nothing gets written, the
    // caller receives 0. Managed code can't tell this from a parameter that really holds 0.
    float value = 0.0f;
    if (Animator* animator = Receiver(self))
        animator->GetFloat(UInt32(StringToHash(name)), value);
    return value;
}
float Animator_CUSTOM_GetFloatID(MonoObject* self, int id)
{
    // Same default as in the String variant, so that both give the same answer for a parameter
    // that can't be read.
    float value = 0.0f;
    if (Animator* animator = Receiver(self))
        animator->GetFloat(UInt32(id), value);
    return value;
}
// Damping is done by the animator, which receives the target value, the damping time and the time
// step together. The step comes from managed code, so the caller decides how much time has passed
// and has to call repeatedly for the parameter to approach the target.
void Animator_CUSTOM_SetFloatStringDamp(MonoObject* self, MonoString* name, float value, float dampTime,
                                        float deltaTime)
{
    if (Animator* animator = Receiver(self))
        animator->SetFloatDamp(UInt32(StringToHash(name)), value, dampTime, deltaTime);
}
// Same as the String variant without the hashing. The last three floats have the same type, so a
// swapped pair would still compile; their order must remain value, dampTime, deltaTime down to
// SetFloatDamp.
void Animator_CUSTOM_SetFloatIDDamp(MonoObject* self, int id, float value, float dampTime, float deltaTime)
{
    if (Animator* animator = Receiver(self))
        animator->SetFloatDamp(UInt32(id), value, dampTime, deltaTime);
}
// The kind of parameter is chosen by the method called, here SetBool. The wrapper doesn't check
// that the name belongs to a bool parameter, and a refusal by the animator isn't reported to the
// caller.
void Animator_CUSTOM_SetBoolString(MonoObject* self, MonoString* name, bool value)
{
    if (Animator* animator = Receiver(self))
        animator->SetBool(UInt32(StringToHash(name)), value);
}
void Animator_CUSTOM_SetBoolID(MonoObject* self, int id, bool value)
{
    if (Animator* animator = Receiver(self))
        animator->SetBool(UInt32(id), value);
}
bool Animator_CUSTOM_GetBoolString(MonoObject* self, MonoString* name)
{
    // A parameter that can't be read comes back as false, through the same preset local as in the
    // float getters.
    bool value = false;
    if (Animator* animator = Receiver(self))
        animator->GetBool(UInt32(StringToHash(name)), value);
    return value;
}
bool Animator_CUSTOM_GetBoolID(MonoObject* self, int id)
{
    bool value = false;
    if (Animator* animator = Receiver(self))
        animator->GetBool(UInt32(id), value);
    return value;
}
void Animator_CUSTOM_SetIntegerString(MonoObject* self, MonoString* name, int value)
{
    if (Animator* animator = Receiver(self))
        animator->SetInteger(UInt32(StringToHash(name)), value);
}
void Animator_CUSTOM_SetIntegerID(MonoObject* self, int id, int value)
{
    if (Animator* animator = Receiver(self))
        animator->SetInteger(UInt32(id), value);
}
int Animator_CUSTOM_GetIntegerString(MonoObject* self, MonoString* name)
{
    // Declared as SInt32 because GetInteger fills it by reference, and a reference needs that
    // exact type. It is returned as int, and 0 stands for an unreadable parameter.
    SInt32 value = 0;
    if (Animator* animator = Receiver(self))
        animator->GetInteger(UInt32(StringToHash(name)), value);
    return value;
}
int Animator_CUSTOM_GetIntegerID(MonoObject* self, int id)
{
    SInt32 value = 0;
    if (Animator* animator = Receiver(self))
        animator->GetInteger(UInt32(id), value);
    return value;
}
// A trigger takes no value: this call sets it and ResetTrigger clears it. There is no getter for
// triggers among these calls.
void Animator_CUSTOM_SetTriggerString(MonoObject* self, MonoString* name)
{
    if (Animator* animator = Receiver(self))
        animator->SetTrigger(UInt32(StringToHash(name)));
}
void Animator_CUSTOM_SetTriggerID(MonoObject* self, int id)
{
    if (Animator* animator = Receiver(self))
        animator->SetTrigger(UInt32(id));
}
// Must hash the name exactly as SetTriggerString does, otherwise the reset would address another
// parameter than the one that was set. Both use StringToHash for this reason.
void Animator_CUSTOM_ResetTriggerString(MonoObject* self, MonoString* name)
{
    if (Animator* animator = Receiver(self))
        animator->ResetTrigger(UInt32(StringToHash(name)));
}
void Animator_CUSTOM_ResetTriggerID(MonoObject* self, int id)
{
    if (Animator* animator = Receiver(self))
        animator->ResetTrigger(UInt32(id));
}
bool Animator_CUSTOM_IsParameterControlledByCurveString(MonoObject* self, MonoString* name)
{
    Animator* animator = Receiver(self);
    // The animator answers with a status and not with a bool. The == binds tighter than the &&, so
    // the result is true for exactly one status, kParameterControlledByCurve, and any other one
    // gives false. Returning the status directly would turn other nonzero values into true.
    return animator && animator->IsParameterControlledByCurve(UInt32(StringToHash(name))) == kParameterControlledByCurve;
}
bool Animator_CUSTOM_IsParameterControlledByCurveID(MonoObject* self, int id)
{
    Animator* animator = Receiver(self);
    // Same comparison as in the String variant. The false result covers a parameter that isn't
    // driven by a curve as well as one for which the animator gives some other status.
    return animator && animator->IsParameterControlledByCurve(UInt32(id)) == kParameterControlledByCurve;
}

// ---- Layers and states ---------------------------------------------------------

int Animator_Get_layerCount(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetLayerCount() : 0;
}
// The layer index goes to the animator unchecked, as in the other layer calls of this section. The
// native name is converted into a managed string on each call, so repeated reads create repeated
// conversions.
MonoString* Animator_CUSTOM_GetLayerName(MonoObject* self, int layer)
{
    Animator* animator = Receiver(self);
    return animator ? Scripting::StringToManaged(animator->GetLayerName(layer)) : nullptr;
}
float Animator_CUSTOM_GetLayerWeight(MonoObject* self, int layer)
{
    Animator* animator = Receiver(self);
    // A weight of 0 is returned for a missing animator, which is also a legitimate layer weight.
    // The exception raised by the lookup is what tells the two apart.
    return animator ? animator->GetLayerWeight(layer) : 0.0f;
}
void Animator_CUSTOM_SetLayerWeight(MonoObject* self, int layer, float weight)
{
    if (Animator* animator = Receiver(self))
        animator->SetLayerWeight(layer, weight);
}
bool Animator_CUSTOM_IsInTransition(MonoObject* self, int layer)
{
    Animator* animator = Receiver(self);
    return animator && animator->IsInTransition(layer);
}
AnimatorStateInfo Animator_CUSTOM_GetCurrentAnimatorStateInfo(MonoObject* self, int layer)
{
    AnimatorStateInfo info;
    // One native query serves both state getters, and its bool selects the state: true for the
    // current one, false for the next one. Its result isn't examined here, so info goes back as
    // constructed when the animator is missing or leaves it untouched.
    if (Animator* animator = Receiver(self))
        animator->GetAnimatorStateInfo(layer, true, info);
    return info;
}
AnimatorStateInfo Animator_CUSTOM_GetNextAnimatorStateInfo(MonoObject* self, int layer)
{
    AnimatorStateInfo info;
    // The false asks for the state being moved to. Whether there is one depends on a transition
    // being under way, which IsInTransition reports for the same layer.
    if (Animator* animator = Receiver(self))
        animator->GetAnimatorStateInfo(layer, false, info);
    return info;
}
// Unlike the two state queries, this one has no current or next selector, since it describes the
// transition between them. The struct is returned by value, so its layout has to match the one
// that managed code declares.
AnimatorTransitionInfo Animator_CUSTOM_GetAnimatorTransitionInfo(MonoObject* self, int layer)
{
    AnimatorTransitionInfo info;
    if (Animator* animator = Receiver(self))
        animator->GetAnimatorTransitionInfo(layer, info);
    return info;
}
// Shared body of the current and next clip queries. It collects the clips in a native vector,
// allocates a managed array of the same length and copies the entries over one at a time. A
// missing animator gives null, whereas a layer without clips asks for an array of length 0, so the
// two cases stay distinct.
MonoArray* ClipState(MonoObject* self, int layer, bool current)
{
    Animator* animator = Receiver(self);
    if (!animator)
        return nullptr;
    // The vector starts empty and owns its entries only for this call. What managed code receives
    // are copies, so changing the returned array has no effect on the animator.
    std::vector<AnimatorClipWeight> clips;
    animator->GetAnimationClipState(layer, current, clips);
    // The element class is found by name, and its managed layout must be that of
    // ManagedAnimationInfo. The length is taken after the query, so the array has one slot for
    // each collected clip.
    MonoArray* array = Scripting::NewArray(Scripting::GetEngineClass("AnimationInfo"), int(clips.size()));
    // The array is part of the loop condition, so a failed allocation skips the copying and the
    // null is returned as it is. With an empty vector the loop doesn't run either.
    for (size_t i = 0; array && i < clips.size(); ++i)
    {
        // An entry without a clip keeps its slot and its weight and gets id 0, so the array still
        // matches the animator's list position by position. Dropping such entries would shift the
        // ones behind them.
        ManagedAnimationInfo info = {clips[i].clip ? clips[i].clip->GetInstanceID() : 0, clips[i].weight};
        // The element size passed here gives the stride: with 8 bytes an element, entry 2 begins
        // 16 bytes after entry 0. The same sizeof is used for the address and for the copy, so
        // they can't drift apart. The copy needs no reference bookkeeping because the element
        // holds only an id and a float.
        std::memcpy(Scripting::GetArrayElementAddress(array, int(sizeof(info)), int(i)), &info, sizeof(info));
    }
    return array;
}
MonoArray* Animator_CUSTOM_GetCurrentAnimationClipState(MonoObject* self, int layer)
{
    return ClipState(self, layer, true);
}
MonoArray* Animator_CUSTOM_GetNextAnimationClipState(MonoObject* self, int layer)
{
    return ClipState(self, layer, false);
}
// An immediate change of state is a cross-fade of length zero: this calls the same GotoState as
// CrossFade, with 0 as the transition duration. The state is named by its hash, reinterpreted as
// unsigned just like a parameter id.
void Animator_CUSTOM_Play(MonoObject* self, int stateHash, int layer, float normalizedTime)
{
    if (Animator* animator = Receiver(self))
        animator->GotoState(layer, UInt32(stateHash), normalizedTime, 0.0f, 0.0f);
}
// The managed order of arguments differs from the native one. The duration comes before the layer
// here, but after the normalized time in GotoState. For example, a duration of 0.25, layer 1 and
// time 0.5 become GotoState(1, hash, 0.5, 0.25, 0). Since ints and floats convert silently, a
// mix-up would still compile.
void Animator_CUSTOM_CrossFade(MonoObject* self, int stateHash, float transitionDuration, int layer,
                               float normalizedTime)
{
    if (Animator* animator = Receiver(self))
        animator->GotoState(layer, UInt32(stateHash), normalizedTime, transitionDuration, 0.0f);
}

// ---- The recorder's mode -------------------------------------------------------

void Animator_CUSTOM_StartRecording(MonoObject* self, int frameCount)
{
    if (Animator* animator = Receiver(self))
        animator->StartRecording(frameCount);
}
float Animator_Get_recorderStartTime(MonoObject* self)
{
    Animator* animator = Receiver(self);
    // -1 is returned for a missing animator, where 0 could be taken for a valid start of a
    // recording. The times are read from the animator's recorder object, and the matching managed
    // setters are bound to an empty function in the call list, so assigning to them changes
    // nothing.
    return animator ? animator->GetRecorder().GetStartTime() : -1.0f;
}
float Animator_Get_recorderStopTime(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetRecorder().GetStopTime() : -1.0f;
}
void Animator_CUSTOM_StartPlayback(MonoObject* self)
{
    if (Animator* animator = Receiver(self))
        animator->StartPlayback();
}
void Animator_CUSTOM_StopPlayback(MonoObject* self)
{
    // Playback and recording end through the same native call, StopRecorder. Stopping one is
    // therefore the same operation as stopping the other, and a change to StopRecorder affects
    // both managed methods.
    if (Animator* animator = Receiver(self))
        animator->StopRecorder();
}
void Animator_CUSTOM_StopRecording(MonoObject* self)
{
    if (Animator* animator = Receiver(self))
        animator->StopRecorder();
}
float Animator_Get_playbackTime(MonoObject* self)
{
    Animator* animator = Receiver(self);
    // Uses -1 for a missing animator, in line with the recorder's start and stop times above.
    return animator ? animator->GetPlaybackTime() : -1.0f;
}
void Animator_Set_playbackTime(MonoObject* self, float time)
{
    if (Animator* animator = Receiver(self))
        animator->SetPlaybackTime(time);
}


// ---- The body ------------------------------------------------------------------

struct ManagedMatchTargetWeightMask
{
    // Three separate weights for x, y and z, followed by a single one for the whole rotation. The
    // mask arrives by address from managed code, so this order is part of the contract with the
    // managed struct.
    Vector3f m_PositionXYZWeight;
    float m_RotationWeight;
};
// Three floats and one more give 12 + 4 = 16 bytes. The struct is read straight from managed
// memory, so a different size would make the rotation weight come from the wrong place.
static_assert(sizeof(ManagedMatchTargetWeightMask) == 16, "a Vector3 and a float");

// Generates a getter and setter pair for a value that crosses the boundary by address. The ##
// joins the name, so rootPosition yields Animator_INTERNAL_get_rootPosition and
// Animator_INTERNAL_set_rootPosition. Both do nothing when the animator or the pointer is null. In
// that case the getter leaves *value as the caller had it, unlike the getters that return a
// neutral value.
#define KAVIO_ANIMATOR_VALUE_ACCESS(Name, Type, Getter, Setter)                                                        \
    void Animator_INTERNAL_get_##Name(MonoObject* self, Type* value)                                                   \
    {                                                                                                                  \
        Animator* animator = Receiver(self);                                                                           \
        if (animator && value)                                                                                         \
            *value = animator->Getter();                                                                               \
    }                                                                                                                  \
    void Animator_INTERNAL_set_##Name(MonoObject* self, const Type* value)                                             \
    {                                                                                                                  \
        Animator* animator = Receiver(self);                                                                           \
        if (animator && value)                                                                                         \
            animator->Setter(*value);                                                                                  \
    }
// The first argument becomes part of the function names, which the call list below spells out in
// full. Renaming it here without changing the list breaks the build. The type decides how many
// bytes are read or written through the pointer: a Vector3f for positions, a Quaternionf for
// rotations.
KAVIO_ANIMATOR_VALUE_ACCESS(rootPosition, Vector3f, GetRootPosition, SetRootPosition)
KAVIO_ANIMATOR_VALUE_ACCESS(rootRotation, Quaternionf, GetRootRotation, SetRootRotation)
KAVIO_ANIMATOR_VALUE_ACCESS(bodyPosition, Vector3f, GetBodyPosition, SetBodyPosition)
KAVIO_ANIMATOR_VALUE_ACCESS(bodyRotation, Quaternionf, GetBodyRotation, SetBodyRotation)
#undef KAVIO_ANIMATOR_VALUE_ACCESS

Vector3f Animator_CUSTOM_GetIKPosition(MonoObject* self, int goal)
{
    // The goal is an int that stands for a managed enum value and is passed on without a range
    // check, as in the other IK calls.
    Animator* animator = Receiver(self);
    return animator ? animator->GetIKPosition(goal) : Vector3f::zero;
}
void Animator_CUSTOM_INTERNAL_CALL_SetIKPosition(MonoObject* self, int goal, const Vector3f* position)
{
    // The position comes by address, so there are two pointers to test. The animator is looked up
    // first, and a null position is then ignored without an exception from this function.
    Animator* animator = Receiver(self);
    if (animator && position)
        animator->SetIKPosition(goal, *position);
}
Quaternionf Animator_CUSTOM_GetIKRotation(MonoObject* self, int goal)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetIKRotation(goal) : Quaternionf();
}
void Animator_CUSTOM_INTERNAL_CALL_SetIKRotation(MonoObject* self, int goal, const Quaternionf* rotation)
{
    // Same two tests as for the position. The quaternion is forwarded as given; it isn't
    // normalized on this side.
    Animator* animator = Receiver(self);
    if (animator && rotation)
        animator->SetIKRotation(goal, *rotation);
}
float Animator_CUSTOM_GetIKPositionWeight(MonoObject* self, int goal)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetIKPositionWeight(goal) : 0.0f;
}
// Position and rotation weights are separate for each goal, so setting one leaves the other to its
// own call. The weight isn't clamped here.
void Animator_CUSTOM_SetIKPositionWeight(MonoObject* self, int goal, float weight)
{
    if (Animator* animator = Receiver(self))
        animator->SetIKPositionWeight(goal, weight);
}
float Animator_CUSTOM_GetIKRotationWeight(MonoObject* self, int goal)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetIKRotationWeight(goal) : 0.0f;
}
void Animator_CUSTOM_SetIKRotationWeight(MonoObject* self, int goal, float weight)
{
    if (Animator* animator = Receiver(self))
        animator->SetIKRotationWeight(goal, weight);
}
void Animator_CUSTOM_INTERNAL_CALL_SetLookAtPosition(MonoObject* self, const Vector3f* position)
{
    // Sets only the point to look at. How strongly the body, head and eyes follow it comes from
    // SetLookAtWeight, so the two calls work as a pair.
    Animator* animator = Receiver(self);
    if (animator && position)
        animator->SetLookAtPosition(*position);
}
// Splits one overall weight into the separate ones that the animator keeps. The overall weight
// isn't stored as such, so a later change to it requires a new call with all the parts.
void Animator_CUSTOM_SetLookAtWeight(MonoObject* self, float weight, float bodyWeight, float headWeight,
                                     float eyesWeight, float clampWeight)
{
    Animator* animator = Receiver(self);
    if (!animator)
        return;
    // The overall weight scales the three body parts. With weight 0.5, body 0.4, head 1 and eyes
    // 0, the animator gets 0.2, 0.5 and 0. An overall weight of 0 switches off all three, whatever
    // the parts are.
    animator->SetLookAtBodyWeight(weight * bodyWeight);
    animator->SetLookAtHeadWeight(weight * headWeight);
    animator->SetLookAtEyesWeight(weight * eyesWeight);
    // The clamp is passed unscaled, because it isn't one of the shares of the overall weight.
    // Multiplying it too would make the limit vary with the strength of the look.
    animator->SetLookAtClampWeight(clampWeight);
}
float Animator_Get_gravityWeight(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetGravityWeight() : 0.0f;
}
float Animator_Get_pivotWeight(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetPivotWeight() : 0.0f;
}
Vector3f Animator_Get_pivotPosition(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetPivotPosition() : Vector3f::zero;
}
// This is a float and not a flag, despite its name, so fractions are kept in both the getter and
// the setter.
float Animator_Get_feetPivotActive(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetFeetPivotActive() : 0.0f;
}
void Animator_Set_feetPivotActive(MonoObject* self, float active)
{
    if (Animator* animator = Receiver(self))
        animator->SetFeetPivotActive(active);
}
bool Animator_Get_stabilizeFeet(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->GetStabilizeFeet();
}
void Animator_Set_stabilizeFeet(MonoObject* self, bool value)
{
    if (Animator* animator = Receiver(self))
        animator->SetStabilizeFeet(value);
}
bool Animator_Get_layersAffectMassCenter(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->GetLayersAffectMassCenter();
}
void Animator_Set_layersAffectMassCenter(MonoObject* self, bool value)
{
    if (Animator* animator = Receiver(self))
        animator->SetLayersAffectMassCenter(value);
}
// Chooses the target and normalized time whose pose the two getters below then report. Those
// getters take no arguments of their own, so they depend on what was set here.
void Animator_CUSTOM_SetTarget(MonoObject* self, int target, float normalizedTime)
{
    if (Animator* animator = Receiver(self))
        animator->SetTarget(target, normalizedTime);
}
Vector3f Animator_Get_targetPosition(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetTargetPosition() : Vector3f::zero;
}
Quaternionf Animator_Get_targetRotation(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator ? animator->GetTargetRotation() : Quaternionf();
}
// The position, rotation and mask arrive by address and the rest by value. All of them are needed
// for a match, so a single null pointer drops the whole request instead of matching in part.
void Animator_CUSTOM_INTERNAL_CALL_MatchTarget(MonoObject* self, const Vector3f* position, const Quaternionf* rotation,
                                               int target, const ManagedMatchTargetWeightMask* mask, float start,
                                               float end)
{
    Animator* animator = Receiver(self);
    if (!animator || !position || !rotation || !mask)
        return;
    // Copies the managed mask field by field into the engine's own type. The two structs are kept
    // apart so that the engine's type may change its layout without disturbing the one shared with
    // managed code.
    MatchTargetWeightMask weights;
    weights.positionXYZWeight = mask->m_PositionXYZWeight;
    weights.rotationWeight = mask->m_RotationWeight;
    // start and end are forwarded without checking their order or range. Whether a match is then
    // in progress can be read from isMatchingTarget, as this call returns nothing.
    animator->MatchTarget(*position, *rotation, target, weights, start, end);
}
// The flag is passed through to the animator, which decides how the running match ends. Having no
// match in progress isn't treated specially here.
void Animator_CUSTOM_InterruptMatchTarget(MonoObject* self, bool complete)
{
    if (Animator* animator = Receiver(self))
        animator->InterruptMatchTarget(complete);
}
bool Animator_Get_isMatchingTarget(MonoObject* self)
{
    Animator* animator = Receiver(self);
    return animator && animator->IsMatchingTarget();
}

// The one list that pairs each managed method name with its native function. It is expanded twice
// below, once for the names and once for the functions, so the two tables can't get out of step. A
// new call needs a single line here. The name must equal the managed class and method exactly,
// since it is a plain string that the compiler can't check.
#define KAVIO_ANIMATOR_CALLS(X)                                                                                        \
    X("KavioEngine.Animator::StringToHash", Animator_CUSTOM_StringToHash)                                             \
    X("KavioEngine.AnimationInfo::ClipInstanceToScriptingObject", AnimationInfo_CUSTOM_ClipInstanceToScriptingObject) \
    X("KavioEngine.Animator::get_isOptimizable", Animator_Get_isOptimizable)                                          \
    X("KavioEngine.Animator::get_isHuman", Animator_Get_isHuman)                                                      \
    X("KavioEngine.Animator::get_hasRootMotion", Animator_Get_hasRootMotion)                                          \
    X("KavioEngine.Animator::get_humanScale", Animator_Get_humanScale)                                                \
    X("KavioEngine.Animator::get_deltaPosition", Animator_Get_deltaPosition)                                          \
    X("KavioEngine.Animator::get_deltaRotation", Animator_Get_deltaRotation)                                          \
    X("KavioEngine.Animator::get_applyRootMotion", Animator_Get_applyRootMotion)                                      \
    X("KavioEngine.Animator::set_applyRootMotion", Animator_Set_applyRootMotion)                                      \
    X("KavioEngine.Animator::get_updateMode", Animator_Get_updateMode)                                                \
    X("KavioEngine.Animator::set_updateMode", Animator_Set_updateMode)                                                \
    X("KavioEngine.Animator::get_hasTransformHierarchy", Animator_Get_hasTransformHierarchy)                          \
    X("KavioEngine.Animator::get_speed", Animator_Get_speed)                                                          \
    X("KavioEngine.Animator::set_speed", Animator_Set_speed)                                                          \
    X("KavioEngine.Animator::get_cullingMode", Animator_Get_cullingMode)                                              \
    X("KavioEngine.Animator::set_cullingMode", Animator_Set_cullingMode)                                              \
    X("KavioEngine.Animator::get_logWarnings", Animator_Get_logWarnings)                                              \
    X("KavioEngine.Animator::set_logWarnings", Animator_Set_logWarnings)                                              \
    X("KavioEngine.Animator::get_fireEvents", Animator_Get_fireEvents)                                                \
    X("KavioEngine.Animator::set_fireEvents", Animator_Set_fireEvents)                                                \
    X("KavioEngine.Animator::get_isInManagerList", Animator_Get_isInManagerList)                                      \
    X("KavioEngine.Animator::get_runtimeAnimatorController", Animator_Get_runtimeAnimatorController)                  \
    X("KavioEngine.Animator::set_runtimeAnimatorController", Animator_Set_runtimeAnimatorController)                  \
    X("KavioEngine.Animator::get_avatar", Animator_Get_avatar)                                                        \
    X("KavioEngine.Animator::set_avatar", Animator_Set_avatar)                                                        \
    X("KavioEngine.Animator::Update", Animator_CUSTOM_Update) \
    X("KavioEngine.Animator::Rebind", Animator_CUSTOM_Rebind)                                                         \
    X("KavioEngine.Animator::SetFloatString", Animator_CUSTOM_SetFloatString)                                         \
    X("KavioEngine.Animator::SetFloatID", Animator_CUSTOM_SetFloatID)                                                 \
    X("KavioEngine.Animator::GetFloatString", Animator_CUSTOM_GetFloatString)                                         \
    X("KavioEngine.Animator::GetFloatID", Animator_CUSTOM_GetFloatID)                                                 \
    X("KavioEngine.Animator::SetFloatStringDamp", Animator_CUSTOM_SetFloatStringDamp)                                 \
    X("KavioEngine.Animator::SetFloatIDDamp", Animator_CUSTOM_SetFloatIDDamp)                                         \
    X("KavioEngine.Animator::SetBoolString", Animator_CUSTOM_SetBoolString)                                           \
    X("KavioEngine.Animator::SetBoolID", Animator_CUSTOM_SetBoolID)                                                   \
    X("KavioEngine.Animator::GetBoolString", Animator_CUSTOM_GetBoolString)                                           \
    X("KavioEngine.Animator::GetBoolID", Animator_CUSTOM_GetBoolID)                                                   \
    X("KavioEngine.Animator::SetIntegerString", Animator_CUSTOM_SetIntegerString)                                     \
    X("KavioEngine.Animator::SetIntegerID", Animator_CUSTOM_SetIntegerID)                                             \
    X("KavioEngine.Animator::GetIntegerString", Animator_CUSTOM_GetIntegerString)                                     \
    X("KavioEngine.Animator::GetIntegerID", Animator_CUSTOM_GetIntegerID)                                             \
    X("KavioEngine.Animator::SetTriggerString", Animator_CUSTOM_SetTriggerString)                                     \
    X("KavioEngine.Animator::SetTriggerID", Animator_CUSTOM_SetTriggerID)                                             \
    X("KavioEngine.Animator::ResetTriggerString", Animator_CUSTOM_ResetTriggerString)                                 \
    X("KavioEngine.Animator::ResetTriggerID", Animator_CUSTOM_ResetTriggerID)                                         \
    X("KavioEngine.Animator::IsParameterControlledByCurveString", Animator_CUSTOM_IsParameterControlledByCurveString) \
    X("KavioEngine.Animator::IsParameterControlledByCurveID", Animator_CUSTOM_IsParameterControlledByCurveID)         \
    X("KavioEngine.Animator::get_layerCount", Animator_Get_layerCount)                                                \
    X("KavioEngine.Animator::GetLayerName", Animator_CUSTOM_GetLayerName)                                             \
    X("KavioEngine.Animator::GetLayerWeight", Animator_CUSTOM_GetLayerWeight)                                         \
    X("KavioEngine.Animator::SetLayerWeight", Animator_CUSTOM_SetLayerWeight)                                         \
    X("KavioEngine.Animator::IsInTransition", Animator_CUSTOM_IsInTransition)                                         \
    X("KavioEngine.Animator::GetCurrentAnimatorStateInfo", Animator_CUSTOM_GetCurrentAnimatorStateInfo)               \
    X("KavioEngine.Animator::GetNextAnimatorStateInfo", Animator_CUSTOM_GetNextAnimatorStateInfo)                     \
    X("KavioEngine.Animator::GetAnimatorTransitionInfo", Animator_CUSTOM_GetAnimatorTransitionInfo)                   \
    X("KavioEngine.Animator::GetCurrentAnimationClipState", Animator_CUSTOM_GetCurrentAnimationClipState)             \
    X("KavioEngine.Animator::GetNextAnimationClipState", Animator_CUSTOM_GetNextAnimationClipState)                   \
    X("KavioEngine.Animator::Play", Animator_CUSTOM_Play)                                                             \
    X("KavioEngine.Animator::CrossFade", Animator_CUSTOM_CrossFade)                                                   \
    X("KavioEngine.Animator::StartRecording", Animator_CUSTOM_StartRecording) \
    X("KavioEngine.Animator::get_recorderStartTime", Animator_Get_recorderStartTime) \
    X("KavioEngine.Animator::get_recorderStopTime", Animator_Get_recorderStopTime) \
    X("KavioEngine.Animator::set_recorderStartTime", Scripting::EmptyFunction) \
    X("KavioEngine.Animator::set_recorderStopTime", Scripting::EmptyFunction) \
    X("KavioEngine.Animator::StartPlayback", Animator_CUSTOM_StartPlayback)                                           \
    X("KavioEngine.Animator::StopPlayback", Animator_CUSTOM_StopPlayback)                                             \
    X("KavioEngine.Animator::StopRecording", Animator_CUSTOM_StopRecording)                                           \
    X("KavioEngine.Animator::get_playbackTime", Animator_Get_playbackTime)                                            \
    X("KavioEngine.Animator::set_playbackTime", Animator_Set_playbackTime) \
    X("KavioEngine.Animator::INTERNAL_get_rootPosition", Animator_INTERNAL_get_rootPosition) \
    X("KavioEngine.Animator::INTERNAL_set_rootPosition", Animator_INTERNAL_set_rootPosition) \
    X("KavioEngine.Animator::INTERNAL_get_rootRotation", Animator_INTERNAL_get_rootRotation) \
    X("KavioEngine.Animator::INTERNAL_set_rootRotation", Animator_INTERNAL_set_rootRotation) \
    X("KavioEngine.Animator::INTERNAL_get_bodyPosition", Animator_INTERNAL_get_bodyPosition) \
    X("KavioEngine.Animator::INTERNAL_set_bodyPosition", Animator_INTERNAL_set_bodyPosition) \
    X("KavioEngine.Animator::INTERNAL_get_bodyRotation", Animator_INTERNAL_get_bodyRotation) \
    X("KavioEngine.Animator::INTERNAL_set_bodyRotation", Animator_INTERNAL_set_bodyRotation) \
    X("KavioEngine.Animator::GetIKPosition", Animator_CUSTOM_GetIKPosition) \
    X("KavioEngine.Animator::INTERNAL_CALL_SetIKPosition", Animator_CUSTOM_INTERNAL_CALL_SetIKPosition) \
    X("KavioEngine.Animator::GetIKRotation", Animator_CUSTOM_GetIKRotation) \
    X("KavioEngine.Animator::INTERNAL_CALL_SetIKRotation", Animator_CUSTOM_INTERNAL_CALL_SetIKRotation) \
    X("KavioEngine.Animator::GetIKPositionWeight", Animator_CUSTOM_GetIKPositionWeight) \
    X("KavioEngine.Animator::SetIKPositionWeight", Animator_CUSTOM_SetIKPositionWeight) \
    X("KavioEngine.Animator::GetIKRotationWeight", Animator_CUSTOM_GetIKRotationWeight) \
    X("KavioEngine.Animator::SetIKRotationWeight", Animator_CUSTOM_SetIKRotationWeight) \
    X("KavioEngine.Animator::INTERNAL_CALL_SetLookAtPosition", Animator_CUSTOM_INTERNAL_CALL_SetLookAtPosition) \
    X("KavioEngine.Animator::SetLookAtWeight", Animator_CUSTOM_SetLookAtWeight) \
    X("KavioEngine.Animator::get_gravityWeight", Animator_Get_gravityWeight) \
    X("KavioEngine.Animator::get_pivotWeight", Animator_Get_pivotWeight) \
    X("KavioEngine.Animator::get_pivotPosition", Animator_Get_pivotPosition) \
    X("KavioEngine.Animator::get_feetPivotActive", Animator_Get_feetPivotActive) \
    X("KavioEngine.Animator::set_feetPivotActive", Animator_Set_feetPivotActive) \
    X("KavioEngine.Animator::get_stabilizeFeet", Animator_Get_stabilizeFeet) \
    X("KavioEngine.Animator::set_stabilizeFeet", Animator_Set_stabilizeFeet) \
    X("KavioEngine.Animator::get_layersAffectMassCenter", Animator_Get_layersAffectMassCenter) \
    X("KavioEngine.Animator::set_layersAffectMassCenter", Animator_Set_layersAffectMassCenter) \
    X("KavioEngine.Animator::SetTarget", Animator_CUSTOM_SetTarget) \
    X("KavioEngine.Animator::get_targetPosition", Animator_Get_targetPosition) \
    X("KavioEngine.Animator::get_targetRotation", Animator_Get_targetRotation) \
    X("KavioEngine.Animator::INTERNAL_CALL_MatchTarget", Animator_CUSTOM_INTERNAL_CALL_MatchTarget) \
    X("KavioEngine.Animator::InterruptMatchTarget", Animator_CUSTOM_InterruptMatchTarget) \
    X("KavioEngine.Animator::get_isMatchingTarget", Animator_Get_isMatchingTarget)

// Keeps the first half of each pair and adds a comma, so the list becomes
// "KavioEngine.Animator::StringToHash", and so on. The trailing comma lets the closing nullptr
// follow directly.
#define KAVIO_ANIMATOR_CALL(name, function) name,
// The nullptr marks the end of the table. Entry i here belongs to entry i of kFunctions.
const char* const kNames[] = {KAVIO_ANIMATOR_CALLS(KAVIO_ANIMATOR_CALL) nullptr};
#undef KAVIO_ANIMATOR_CALL
// Keeps the second half of each pair. The cast to an untyped pointer erases the signature, so the
// compiler no longer checks the parameters or the return type against the managed declaration.
// Changing a function above means changing its managed counterpart by hand as well.
#define KAVIO_ANIMATOR_CALL(name, function) reinterpret_cast<const void*>(&function),
// Built from the same list in the same order as kNames, and closed by a nullptr too, so both
// tables have equal length and end at the same index.
const void* const kFunctions[] = {KAVIO_ANIMATOR_CALLS(KAVIO_ANIMATOR_CALL) nullptr};
#undef KAVIO_ANIMATOR_CALL
#undef KAVIO_ANIMATOR_CALLS

// Compares element counts, with the end markers included on both sides. As both tables come from
// one list this holds by construction; it would fail if one of them were ever written out
// separately.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");

// The calls bound to the shared stub bodies: Animator.IsControlled and the
// bridge to another platform's virtual machine, which this player lacks.
const char* const kStubNames[] = {
    "KavioEngine.AndroidJNIHelper::get_debug",
    "KavioEngine.AndroidJNIHelper::CreateJavaProxy",
    "KavioEngine.AndroidJNI::AttachCurrentThread",
    "KavioEngine.AndroidJNI::DetachCurrentThread",
    "KavioEngine.AndroidJNI::GetVersion",
    "KavioEngine.AndroidJNI::FindClass",
    "KavioEngine.AndroidJNI::FromReflectedMethod",
    "KavioEngine.AndroidJNI::FromReflectedField",
    "KavioEngine.AndroidJNI::ToReflectedMethod",
    "KavioEngine.AndroidJNI::ToReflectedField",
    "KavioEngine.AndroidJNI::GetSuperclass",
    "KavioEngine.AndroidJNI::IsAssignableFrom",
    "KavioEngine.AndroidJNI::Throw",
    "KavioEngine.AndroidJNI::ThrowNew",
    "KavioEngine.AndroidJNI::ExceptionOccurred",
    "KavioEngine.AndroidJNI::PushLocalFrame",
    "KavioEngine.AndroidJNI::PopLocalFrame",
    "KavioEngine.AndroidJNI::NewGlobalRef",
    "KavioEngine.AndroidJNI::NewLocalRef",
    "KavioEngine.AndroidJNI::IsSameObject",
    "KavioEngine.AndroidJNI::EnsureLocalCapacity",
    "KavioEngine.AndroidJNI::AllocObject",
    "KavioEngine.AndroidJNI::NewObject",
    "KavioEngine.AndroidJNI::GetObjectClass",
    "KavioEngine.AndroidJNI::IsInstanceOf",
    "KavioEngine.AndroidJNI::GetMethodID",
    "KavioEngine.AndroidJNI::GetFieldID",
    "KavioEngine.AndroidJNI::GetStaticMethodID",
    "KavioEngine.AndroidJNI::GetStaticFieldID",
    "KavioEngine.AndroidJNI::NewStringUTF",
    "KavioEngine.AndroidJNI::GetStringUTFLength",
    "KavioEngine.AndroidJNI::GetStringUTFChars",
    "KavioEngine.AndroidJNI::CallStringMethod",
    "KavioEngine.AndroidJNI::CallObjectMethod",
    "KavioEngine.AndroidJNI::CallIntMethod",
    "KavioEngine.AndroidJNI::CallBooleanMethod",
    "KavioEngine.AndroidJNI::CallShortMethod",
    "KavioEngine.AndroidJNI::CallCharMethod",
    "KavioEngine.AndroidJNI::GetStringField",
    "KavioEngine.AndroidJNI::GetObjectField",
    "KavioEngine.AndroidJNI::GetBooleanField",
    "KavioEngine.AndroidJNI::GetCharField",
    "KavioEngine.AndroidJNI::GetShortField",
    "KavioEngine.AndroidJNI::GetIntField",
    "KavioEngine.AndroidJNI::CallStaticStringMethod",
    "KavioEngine.AndroidJNI::CallStaticObjectMethod",
    "KavioEngine.AndroidJNI::CallStaticIntMethod",
    "KavioEngine.AndroidJNI::CallStaticBooleanMethod",
    "KavioEngine.AndroidJNI::CallStaticShortMethod",
    "KavioEngine.AndroidJNI::CallStaticCharMethod",
    "KavioEngine.AndroidJNI::GetStaticStringField",
    "KavioEngine.AndroidJNI::GetStaticObjectField",
    "KavioEngine.AndroidJNI::GetStaticBooleanField",
    "KavioEngine.AndroidJNI::GetStaticCharField",
    "KavioEngine.AndroidJNI::GetStaticShortField",
    "KavioEngine.AndroidJNI::GetStaticIntField",
    "KavioEngine.AndroidJNI::ToBooleanArray",
    "KavioEngine.AndroidJNI::ToByteArray",
    "KavioEngine.AndroidJNI::ToCharArray",
    "KavioEngine.AndroidJNI::ToShortArray",
    "KavioEngine.AndroidJNI::ToIntArray",
    "KavioEngine.AndroidJNI::ToLongArray",
    "KavioEngine.AndroidJNI::ToFloatArray",
    "KavioEngine.AndroidJNI::ToDoubleArray",
    "KavioEngine.AndroidJNI::ToObjectArray",
    "KavioEngine.AndroidJNI::FromBooleanArray",
    "KavioEngine.AndroidJNI::FromByteArray",
    "KavioEngine.AndroidJNI::FromCharArray",
    "KavioEngine.AndroidJNI::FromShortArray",
    "KavioEngine.AndroidJNI::FromIntArray",
    "KavioEngine.AndroidJNI::FromLongArray",
    "KavioEngine.AndroidJNI::FromFloatArray",
    "KavioEngine.AndroidJNI::FromDoubleArray",
    "KavioEngine.AndroidJNI::FromObjectArray",
    "KavioEngine.AndroidJNI::GetArrayLength",
    "KavioEngine.AndroidJNI::NewBooleanArray",
    "KavioEngine.AndroidJNI::NewByteArray",
    "KavioEngine.AndroidJNI::NewCharArray",
    "KavioEngine.AndroidJNI::NewShortArray",
    "KavioEngine.AndroidJNI::NewIntArray",
    "KavioEngine.AndroidJNI::NewLongArray",
    "KavioEngine.AndroidJNI::NewFloatArray",
    "KavioEngine.AndroidJNI::NewDoubleArray",
    "KavioEngine.AndroidJNI::NewObjectArray",
    "KavioEngine.AndroidJNI::GetBooleanArrayElement",
    "KavioEngine.AndroidJNI::GetCharArrayElement",
    "KavioEngine.AndroidJNI::GetShortArrayElement",
    "KavioEngine.AndroidJNI::GetIntArrayElement",
    "KavioEngine.AndroidJNI::GetObjectArrayElement",
    "KavioEngine.AndroidJNI::CallFloatMethod",
    "KavioEngine.AndroidJNI::CallDoubleMethod",
    "KavioEngine.AndroidJNI::GetFloatField",
    "KavioEngine.AndroidJNI::GetDoubleField",
    "KavioEngine.AndroidJNI::CallStaticFloatMethod",
    "KavioEngine.AndroidJNI::CallStaticDoubleMethod",
    "KavioEngine.AndroidJNI::GetStaticFloatField",
    "KavioEngine.AndroidJNI::GetStaticDoubleField",
    "KavioEngine.AndroidJNI::GetFloatArrayElement",
    "KavioEngine.AndroidJNI::GetDoubleArrayElement",
    "KavioEngine.AndroidJNI::CallLongMethod",
    "KavioEngine.AndroidJNI::GetLongField",
    "KavioEngine.AndroidJNI::CallStaticLongMethod",
    "KavioEngine.AndroidJNI::GetStaticLongField",
    "KavioEngine.AndroidJNI::GetLongArrayElement",
    "KavioEngine.AndroidJNIHelper::set_debug",
    "KavioEngine.AndroidJNI::ExceptionDescribe",
    "KavioEngine.AndroidJNI::ExceptionClear",
    "KavioEngine.AndroidJNI::FatalError",
    "KavioEngine.AndroidJNI::DeleteGlobalRef",
    "KavioEngine.AndroidJNI::DeleteLocalRef",
    "KavioEngine.AndroidJNI::CallVoidMethod",
    "KavioEngine.AndroidJNI::SetStringField",
    "KavioEngine.AndroidJNI::SetObjectField",
    "KavioEngine.AndroidJNI::SetBooleanField",
    "KavioEngine.AndroidJNI::SetByteField",
    "KavioEngine.AndroidJNI::SetCharField",
    "KavioEngine.AndroidJNI::SetShortField",
    "KavioEngine.AndroidJNI::SetIntField",
    "KavioEngine.AndroidJNI::SetLongField",
    "KavioEngine.AndroidJNI::SetFloatField",
    "KavioEngine.AndroidJNI::SetDoubleField",
    "KavioEngine.AndroidJNI::CallStaticVoidMethod",
    "KavioEngine.AndroidJNI::SetStaticStringField",
    "KavioEngine.AndroidJNI::SetStaticObjectField",
    "KavioEngine.AndroidJNI::SetStaticBooleanField",
    "KavioEngine.AndroidJNI::SetStaticByteField",
    "KavioEngine.AndroidJNI::SetStaticCharField",
    "KavioEngine.AndroidJNI::SetStaticShortField",
    "KavioEngine.AndroidJNI::SetStaticIntField",
    "KavioEngine.AndroidJNI::SetStaticLongField",
    "KavioEngine.AndroidJNI::SetStaticFloatField",
    "KavioEngine.AndroidJNI::SetStaticDoubleField",
    "KavioEngine.AndroidJNI::SetBooleanArrayElement",
    "KavioEngine.AndroidJNI::SetByteArrayElement",
    "KavioEngine.AndroidJNI::SetCharArrayElement",
    "KavioEngine.AndroidJNI::SetShortArrayElement",
    "KavioEngine.AndroidJNI::SetIntArrayElement",
    "KavioEngine.AndroidJNI::SetLongArrayElement",
    "KavioEngine.AndroidJNI::SetFloatArrayElement",
    "KavioEngine.AndroidJNI::SetDoubleArrayElement",
    "KavioEngine.AndroidJNI::SetObjectArrayElement",
    "KavioEngine.AndroidJNI::CallByteMethod",
    "KavioEngine.AndroidJNI::GetByteField",
    "KavioEngine.AndroidJNI::CallStaticByteMethod",
    "KavioEngine.AndroidJNI::GetStaticByteField",
    "KavioEngine.AndroidJNI::GetByteArrayElement",
    "KavioEngine.Animator::IsControlled",
    nullptr};
// Paired with kStubNames by position alone, as there is no shared list here. The entries run in
// groups by return type: the long first run returns null, then come the float and double results,
// the 64-bit ones, the calls without a result, the byte results and at last IsControlled. A name
// added in the middle of a group needs its stub at the same index, or the names behind it get the
// body meant for their neighbour.
const void* const kStubFunctions[] = {
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroFloat),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroInt64),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroInt64),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroInt64),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroInt64),
    reinterpret_cast<const void*>(&Scripting::ReturnZeroInt64),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnFalse),
    reinterpret_cast<const void*>(&Scripting::ReturnNull),
    nullptr};
// This check matters more than the one for the first pair of tables, because these two are kept by
// hand. It catches a line added to only one of them. It can't see two swapped entries, since those
// leave the counts equal.
static_assert(sizeof(kStubNames) / sizeof(kStubNames[0]) == sizeof(kStubFunctions) / sizeof(kStubFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineAnimatorBindings

// The entry point of this unit, and the only function here outside the namespace. The tables are
// namespace-scope constants, so they exist for the whole run of the program and pointers to them
// stay valid after this returns.
void RegisterBindingUnit_KavioEngineAnimator()
{
    // The real bindings and the stubs are registered as two separate units. Each call has to get
    // the names and functions of the same pair: the tables differ in length, and crossing them
    // would bind names to unrelated functions.
    RegisterBindingUnit(KavioEngineAnimatorBindings::kNames, KavioEngineAnimatorBindings::kFunctions);
    RegisterBindingUnit(KavioEngineAnimatorBindings::kStubNames, KavioEngineAnimatorBindings::kStubFunctions);
}
