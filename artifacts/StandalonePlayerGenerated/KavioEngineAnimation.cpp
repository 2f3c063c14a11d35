// The internal calls of AnimationEvent, AnimationClip and AnimationCurve: the
// animation module's unit.
//
// AnimationEvent and AnimationCurve are pointer wrappers: "m_Ptr" holds the
// native event or curve. An event wrapper's "m_Source" is 1 when a script
// made it (its event may be changed); an event handed to an event method
// may only be read, and has no event once the method returned. Both fields
// are found through the runtime's field records.

#include <algorithm>
#include <cstring>

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/LegacyAnimationBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"

namespace KavioEngineAnimationBindings
{
// Slots of CommonScriptingClasses.
enum : int
{
    // The number must stay equal to the Keyframe class's position in CommonScriptingClasses,
    // because GetKeys uses it to choose the element class of its array.
    kSlotKeyframe = 66
};

// Both messages are passed as arguments to a "%s" format and never as the format itself.
const char kEventOutOfScope[] = "Animation Event is out of scope";
const char kEventReadOnly[] = "AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data";
// Four floats of 4 bytes make 16. GetKeys copies keys into managed array elements byte for byte
// with this size as the stride, so a field added to the native struct must stop the build here
// rather than shift the later elements.
static_assert(sizeof(Keyframe) == 16, "a managed Keyframe is four floats");

// ---- AnimationEvent --------------------------------------------------------------

void* FieldAddress(MonoObject* wrapper, const char* name)
{
    // Each lookup guards the next one, so a null wrapper or a class without the named field ends
    // as a null address. Callers test for that instead of raising here.
    MonoClass* klass = wrapper ? Scripting::GetClassOfObject(wrapper) : nullptr;
    MonoClassField* field = klass ? KAVIO_RUNTIME.mono_class_get_field_from_name(klass, name) : nullptr;
    // The runtime counts a field's offset from the start of the object, header included, so it is
    // added to the wrapper's own address. The result points into a managed object: use it at once
    // and don't store it.
    return field ? reinterpret_cast<char*>(wrapper) + KAVIO_RUNTIME.mono_field_get_offset(field) : nullptr;
}

// Reads the native pointer without raising. Null can mean a null wrapper, a missing field or a
// cleared pointer, and the caller decides whether that is an error.
AnimationEvent* EventPointer(MonoObject* wrapper)
{
    AnimationEvent* event = nullptr;
    // Copying the bytes avoids treating the managed field as a typed C++ object.
    if (void* slot = FieldAddress(wrapper, "m_Ptr"))
        std::memcpy(&event, slot, sizeof(event));
    return event;
}

// Overwrites the pointer only. The event it held before isn't freed, and "m_Source" stays as it
// was.
void SetEventPointer(MonoObject* wrapper, AnimationEvent* event)
{
    if (void* slot = FieldAddress(wrapper, "m_Ptr"))
        std::memcpy(slot, &event, sizeof(event));
}

bool OwnsEvent(MonoObject* wrapper)
{
    // Starting from 0 means that a wrapper whose field can't be found counts as not owning its
    // event, so it is neither changed nor freed.
    int source = 0;
    if (void* slot = FieldAddress(wrapper, "m_Source"))
        std::memcpy(&source, slot, sizeof(source));
    return source == 1;
}

// After raising, this still returns to its caller with null. Every caller therefore has to test
// the result and leave with a default value.
AnimationEvent* ReadableEvent(MonoObject* self)
{
    AnimationEvent* event = EventPointer(self);
    if (!event)
        Scripting::RaiseNullExceptionFormatted("%s", kEventOutOfScope);
    return event;
}

// The read-only test comes before the event's.
AnimationEvent* WritableEvent(MonoObject* self)
{
    // A received event whose method has already returned fails here first, so a setter reports it
    // as read-only and not as out of scope.
    if (!OwnsEvent(self))
    {
        Scripting::RaiseKavioException("%s", kEventReadOnly);
        return nullptr;
    }
    // An owned wrapper can still have a null pointer, for instance after Destroy, and then gets
    // the out-of-scope exception.
    return ReadableEvent(self);
}

void AnimationEvent_CUSTOM_Create(MonoObject* self)
{
    // The wrapper now holds the event's only pointer. "m_Source" isn't written here, yet Destroy
    // frees the event only if that field reads 1.
    SetEventPointer(self, new AnimationEvent());
}

// From the finalizer: only an event the wrapper owns is freed.
void AnimationEvent_CUSTOM_Destroy(MonoObject* self)
{
    // EventPointer is used instead of ReadableEvent because a wrapper without an event is normal
    // here and must not raise an exception from the finalizer.
    AnimationEvent* event = EventPointer(self);
    if (!event || !OwnsEvent(self))
        return;
    // The pointer is cleared before the delete, so a later getter finds no event and a second
    // Destroy returns early instead of freeing twice.
    SetEventPointer(self, nullptr);
    delete event;
}

// Serves both get_data and get_stringParameter in the table below, so the two script properties
// read the same field.
MonoString* AnimationEvent_Get_Custom_PropData(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    return event ? Scripting::StringToManaged(event->data) : nullptr;
}

// Also bound as set_stringParameter: a value written through either property shows up in both.
void AnimationEvent_Set_Custom_PropData(MonoObject* self, MonoString* value)
{
    // The string is converted only after the write is allowed, so a refused call does no
    // conversion.
    if (AnimationEvent* event = WritableEvent(self))
        event->data = Scripting::ToStdString(value);
}

MonoString* AnimationEvent_Get_Custom_PropFunctionName(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    // Null comes back together with the exception that ReadableEvent raised.
    return event ? Scripting::StringToManaged(event->functionName) : nullptr;
}

void AnimationEvent_Set_Custom_PropFunctionName(MonoObject* self, MonoString* value)
{
    // The name is stored as text; nothing here checks that such a method exists.
    if (AnimationEvent* event = WritableEvent(self))
        event->functionName = Scripting::ToStdString(value);
}

float AnimationEvent_Get_Custom_PropTime(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    // The 0 only fills the return value after an exception. It doesn't mean that the event fires
    // at time 0.
    return event ? event->time : 0.0f;
}

void AnimationEvent_Set_Custom_PropTime(MonoObject* self, float value)
{
    // The time is stored as given, with no clamping to a clip's length, since an event doesn't
    // know a clip here.
    if (AnimationEvent* event = WritableEvent(self))
        event->time = value;
}

float AnimationEvent_Get_Custom_PropFloatParameter(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    return event ? event->floatParameter : 0.0f;
}

void AnimationEvent_Set_Custom_PropFloatParameter(MonoObject* self, float value)
{
    // The float, int, string and object parameters are separate fields, so setting one leaves the
    // others alone.
    if (AnimationEvent* event = WritableEvent(self))
        event->floatParameter = value;
}

int AnimationEvent_Get_Custom_PropIntParameter(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    return event ? event->intParameter : 0;
}

void AnimationEvent_Set_Custom_PropIntParameter(MonoObject* self, int value)
{
    if (AnimationEvent* event = WritableEvent(self))
        event->intParameter = value;
}

int AnimationEvent_Get_Custom_PropMessageOptions(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    // The options cross as a raw int, and the setter stores them without checking the bits.
    return event ? event->messageOptions : 0;
}

void AnimationEvent_Set_Custom_PropMessageOptions(MonoObject* self, int value)
{
    if (AnimationEvent* event = WritableEvent(self))
        event->messageOptions = value;
}

MonoObject* AnimationEvent_Get_Custom_PropObjectReferenceParameter(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    // The reference is resolved on each read, because the event holds a PPtr and not a direct
    // pointer to the object.
    return event ? Scripting::ScriptingWrapperFor(event->objectReferenceParameter.Resolve()) : nullptr;
}

void AnimationEvent_Set_Custom_PropObjectReferenceParameter(MonoObject* self, MonoObject* value)
{
    // Only the instance ID taken from the managed object is kept, so the event stores no managed
    // reference of its own.
    if (AnimationEvent* event = WritableEvent(self))
        event->objectReferenceParameter = PPtr<Object>(Scripting::GetReferenceArgument(value));
}

// Legacy states reach scripts through wrappers of their own; an event fired
// without one (an animator's) has none.
MonoObject* AnimationEvent_Get_Custom_PropAnimationState(MonoObject* self)
{
    AnimationEvent* event = ReadableEvent(self);
    return event ? LegacyAnimationStateWrapper(event->stateSender) : nullptr;
}

// ---- AnimationClip -----------------------------------------------------------------

void AnimationClip_CUSTOM_Internal_CreateAnimationClip(MonoObject* self)
{
    // The other clip calls look up an existing receiver. This one can't, because it is what gives
    // the new wrapper its native clip.
    Scripting::CreateObjectForWrapper<AnimationClip>(self, AwakeFromLoadMode::kInstantiateOrCreate);
}

float AnimationClip_Get_Custom_PropLength(MonoObject* self)
{
    AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self);
    return clip ? clip->GetLength() : 0.0f;
}

float AnimationClip_Get_Custom_PropStartTime(MonoObject* self)
{
    AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self);
    // GetRange returns a pair: first is the start time, and second, used by the stop time getter,
    // is the end.
    return clip ? clip->GetRange().first : 0.0f;
}

float AnimationClip_Get_Custom_PropStopTime(MonoObject* self)
{
    AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self);
    return clip ? clip->GetRange().second : 0.0f;
}

float AnimationClip_Get_Custom_PropFrameRate(MonoObject* self)
{
    AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self);
    // A frame rate of 0 from this call means that the receiver was missing and an exception was
    // raised.
    return clip ? clip->GetSampleRate() : 0.0f;
}

void AnimationClip_Set_Custom_PropFrameRate(MonoObject* self, float value)
{
    // The value goes to the clip unchecked, so any limit on the rate has to come from
    // SetSampleRate.
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->SetSampleRate(value);
}

int AnimationClip_Get_Custom_PropWrapMode(MonoObject* self)
{
    AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self);
    return clip ? clip->GetWrapMode() : 0;
}

void AnimationClip_Set_Custom_PropWrapMode(MonoObject* self, int value)
{
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->SetWrapMode(value);
}

void AnimationClip_CUSTOM_INTERNAL_get_localBounds(MonoObject* self, AABB* value)
{
    // Without a receiver, the caller's bounds are left as they were.
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        *value = clip->GetBounds();
}

void AnimationClip_CUSTOM_INTERNAL_set_localBounds(MonoObject* self, const AABB* value)
{
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->SetBounds(*value);
}

void AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
{
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->EnsureQuaternionContinuity();
}

void AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves(MonoObject* self)
{
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->ClearCurves();
}

// Translates the managed type into the pair the clip works with: a class ID and, for script
// classes, the MonoScript that tells them apart. A type that is neither a component nor a script
// behaviour isn't rejected here but goes on as class ID -1.
void AnimationClip_CUSTOM_SetCurve(MonoObject* self, MonoString* relativePath, MonoReflectionType* type,
                                   MonoString* propertyName, MonoObject* curve)
{
    // The type is tested before anything else, so a null type raises even if the receiver is
    // missing too.
    if (Scripting::RaiseIfNull(type))
        return;
    // The manager may be null, and each use below allows for it. The class is then null, the ID is
    // -1, and the script branch is skipped.
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager ? manager->GetScriptingTypeRegistry().GetClassFromSystemType(type) : nullptr;
    int classID = manager && klass ? manager->ScriptClassToClassID(klass) : -1;
    MonoScript* script = nullptr;
    MonoClass* behaviourClass = manager ? manager->GetScriptClassForClassID(int(ClassID::MonoBehaviour)) : nullptr;
    // A script class without a class ID of its own comes back as -1. If it derives from
    // MonoBehaviour, it is addressed by MonoBehaviour's ID plus its script.
    if (classID < 0 && klass && behaviourClass && Scripting::IsSubclassOf(klass, behaviourClass))
    {
        script = manager->FindMonoScriptForClass(klass);
        if (!script)
        {
            // This case logs an error and raises no exception. The clip isn't touched.
            ErrorString("The script class couldn't be found");
            return;
        }
        classID = int(ClassID::MonoBehaviour);
    }
    else if (classID >= 0 && !Object::IsClassDerivedFrom(classID, int(ClassID::Component)))
        classID = -1;
    // Three kinds of result arrive here. A built-in component keeps its own ID with a null script,
    // a script behaviour has MonoBehaviour's ID with its script, and an engine class that doesn't
    // derive from Component has been turned into -1.
    const std::string path = Scripting::ToStdString(relativePath);
    const std::string property = Scripting::ToStdString(propertyName);
    // A null curve is accepted and handed on as nullptr; unlike a null type, it raises nothing
    // here.
    const AnimationCurve* native = curve ? GetScriptValue<AnimationCurve>(curve) : nullptr;
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->SetCurve(path, classID, script, property, native);
}

void AnimationClip_CUSTOM_AddEvent(MonoObject* self, MonoObject* event)
{
    // A null wrapper and a wrapper whose event is gone both end as null and raise the same
    // exception below. Ownership isn't tested, because adding only reads the event, so a received
    // event can be added while it is still valid.
    AnimationEvent* native = event ? EventPointer(event) : nullptr;
    if (Scripting::RaiseIfNull(native))
        return;
    // The wrapper's pointer isn't cleared, so a script-made event still belongs to its wrapper
    // after the call.
    if (AnimationClip* clip = Scripting::GetReceiver<AnimationClip>(self))
        clip->AddEvent(*native);
}

// ---- AnimationCurve ------------------------------------------------------------------

AnimationCurve* Curve(MonoObject* self)
{
    // A null wrapper and a wrapper without a native curve are treated alike: both raise and return
    // null.
    AnimationCurve* curve = self ? GetScriptValue<AnimationCurve>(self) : nullptr;
    if (!curve)
        Scripting::RaiseNullExceptionFormatted("GetRef");
    return curve;
}

// An index call's checks: a negative index first (also without a curve),
// then the curve, then an index past the keys.
AnimationCurve* CurveForIndex(MonoObject* self, int index, const char* operation)
{
    if (index < 0)
    {
        Scripting::RaiseIndexOutOfRangeException("%s", operation);
        return nullptr;
    }
    AnimationCurve* curve = Curve(self);
    // With 3 keys, index 2 passes and index 3 raises; an empty curve refuses every index. If the
    // curve was null, Curve has already raised, so the test is skipped and null is returned
    // without a second exception.
    if (curve && index >= curve->GetKeyCount())
    {
        Scripting::RaiseIndexOutOfRangeException("%s", operation);
        return nullptr;
    }
    return curve;
}

void AnimationCurve_CUSTOM_SetKeys(MonoObject* self, MonoArray* keys)
{
    if (AnimationCurve* curve = Curve(self))
        SetAnimationCurveKeys(*curve, keys);
}

MonoArray* AnimationCurve_CUSTOM_GetKeys(MonoObject* self)
{
    AnimationCurve* curve = Curve(self);
    if (!curve)
        return nullptr;
    // The array is a fresh copy. A script that edits its elements changes nothing in the curve
    // until it passes them back through SetKeys.
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotKeyframe), curve->GetKeyCount());
    // With the 16-byte stride, key 2 lands 32 bytes after the first element. A curve without keys
    // skips the loop and returns an empty array, not null.
    for (int i = 0; i < curve->GetKeyCount(); ++i)
        std::memcpy(Scripting::GetArrayElementAddress(array, int(sizeof(Keyframe)), i), &curve->GetKey(i),
                    sizeof(Keyframe));
    return array;
}

int AnimationCurve_Get_Custom_PropLength(MonoObject* self)
{
    AnimationCurve* curve = Curve(self);
    return curve ? curve->GetKeyCount() : 0;
}

Keyframe AnimationCurve_CUSTOM_GetKey_Internal(MonoObject* self, int index)
{
    AnimationCurve* curve = CurveForIndex(self, index, "GetKey");
    // The key is returned by value, so the script gets a copy. A failed check gives a default
    // Keyframe along with the exception.
    return curve ? curve->GetKey(index) : Keyframe();
}

float AnimationCurve_CUSTOM_Evaluate(MonoObject* self, float time)
{
    AnimationCurve* curve = Curve(self);
    return curve ? curve->Evaluate(time) : 0.0f;
}

int AnimationCurve_CUSTOM_AddKey(MonoObject* self, float time, float value)
{
    AnimationCurve* curve = Curve(self);
    // Only a time and a value are given, so the tangents are left to the helper. -1 marks a
    // missing curve.
    return curve ? AddKeySmoothed(*curve, time, value) : -1;
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal(MonoObject* self, const Keyframe* key)
{
    AnimationCurve* curve = Curve(self);
    // Here the script supplies the whole key, which goes to the curve directly and not through the
    // smoothing helper.
    return curve ? curve->AddKey(*key) : -1;
}

int AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey(MonoObject* self, int index, const Keyframe* key)
{
    AnimationCurve* curve = CurveForIndex(self, index, "MoveKey");
    // The returned index comes from the helper and isn't simply the one passed in, so callers
    // should go on with the result. A bad index or a missing curve gives -1.
    return curve ? MoveKeyKeepingTimes(*curve, index, *key) : -1;
}

void AnimationCurve_CUSTOM_RemoveKey(MonoObject* self, int index)
{
    // RemoveKeys takes a range whose end is excluded, so the key's address and that address plus
    // one select exactly one key. CurveForIndex must run first, since GetKey needs an index that
    // exists.
    if (AnimationCurve* curve = CurveForIndex(self, index, "RemoveKey"))
        curve->RemoveKeys(&curve->GetKey(index), &curve->GetKey(index) + 1);
}

void AnimationCurve_CUSTOM_SmoothTangents(MonoObject* self, int index, float weight)
{
    // The index is checked here, but the weight goes to the helper as given.
    if (AnimationCurve* curve = CurveForIndex(self, index, "SmoothTangents"))
        SmoothKeyTangents(*curve, index, weight);
}

int AnimationCurve_Get_Custom_PropPreWrapMode(MonoObject* self)
{
    AnimationCurve* curve = Curve(self);
    // 0 is also what a missing curve returns, so only the exception tells the two apart.
    return curve ? curve->GetPreInfinityWrapMode() : 0;
}

void AnimationCurve_Set_Custom_PropPreWrapMode(MonoObject* self, int value)
{
    // The mode is a raw int at this level and is passed on without a range check.
    if (AnimationCurve* curve = Curve(self))
        curve->SetPreInfinity(value);
}

int AnimationCurve_Get_Custom_PropPostWrapMode(MonoObject* self)
{
    AnimationCurve* curve = Curve(self);
    return curve ? curve->GetPostInfinityWrapMode() : 0;
}

void AnimationCurve_Set_Custom_PropPostWrapMode(MonoObject* self, int value)
{
    if (AnimationCurve* curve = Curve(self))
        curve->SetPostInfinity(value);
}

// The call list is expanded twice with different definitions of this macro. This first one keeps
// the name and drops the function.
#define KAVIO_ANIMATION_CALL(name, function) name,
// Each entry ties a managed method's full name to its native function. The names are plain strings
// that the compiler can't check, so a typo builds without complaint. Add new calls to this list
// and never to the arrays, so that both tables keep the same order.
#define KAVIO_ANIMATION_CALLS(X)                                                                                      \
    X("KavioEngine.AnimationEvent::Create", AnimationEvent_CUSTOM_Create)                                             \
    X("KavioEngine.AnimationEvent::Destroy", AnimationEvent_CUSTOM_Destroy)                                           \
    X("KavioEngine.AnimationEvent::get_data", AnimationEvent_Get_Custom_PropData)                                     \
    X("KavioEngine.AnimationEvent::set_data", AnimationEvent_Set_Custom_PropData)                                     \
    X("KavioEngine.AnimationEvent::get_stringParameter", AnimationEvent_Get_Custom_PropData)                          \
    X("KavioEngine.AnimationEvent::set_stringParameter", AnimationEvent_Set_Custom_PropData)                          \
    X("KavioEngine.AnimationEvent::get_floatParameter", AnimationEvent_Get_Custom_PropFloatParameter)                 \
    X("KavioEngine.AnimationEvent::set_floatParameter", AnimationEvent_Set_Custom_PropFloatParameter)                 \
    X("KavioEngine.AnimationEvent::get_intParameter", AnimationEvent_Get_Custom_PropIntParameter)                     \
    X("KavioEngine.AnimationEvent::set_intParameter", AnimationEvent_Set_Custom_PropIntParameter)                     \
    X("KavioEngine.AnimationEvent::get_objectReferenceParameter", AnimationEvent_Get_Custom_PropObjectReferenceParameter) \
    X("KavioEngine.AnimationEvent::set_objectReferenceParameter", AnimationEvent_Set_Custom_PropObjectReferenceParameter) \
    X("KavioEngine.AnimationEvent::get_functionName", AnimationEvent_Get_Custom_PropFunctionName)                     \
    X("KavioEngine.AnimationEvent::set_functionName", AnimationEvent_Set_Custom_PropFunctionName)                     \
    X("KavioEngine.AnimationEvent::get_time", AnimationEvent_Get_Custom_PropTime)                                     \
    X("KavioEngine.AnimationEvent::set_time", AnimationEvent_Set_Custom_PropTime)                                     \
    X("KavioEngine.AnimationEvent::get_messageOptions", AnimationEvent_Get_Custom_PropMessageOptions)                 \
    X("KavioEngine.AnimationEvent::set_messageOptions", AnimationEvent_Set_Custom_PropMessageOptions)                 \
    X("KavioEngine.AnimationEvent::get_animationState", AnimationEvent_Get_Custom_PropAnimationState)                 \
    X("KavioEngine.AnimationClip::Internal_CreateAnimationClip", AnimationClip_CUSTOM_Internal_CreateAnimationClip)   \
    X("KavioEngine.AnimationClip::get_length", AnimationClip_Get_Custom_PropLength)                                   \
    X("KavioEngine.AnimationClip::get_startTime", AnimationClip_Get_Custom_PropStartTime)                             \
    X("KavioEngine.AnimationClip::get_stopTime", AnimationClip_Get_Custom_PropStopTime)                               \
    X("KavioEngine.AnimationClip::get_frameRate", AnimationClip_Get_Custom_PropFrameRate)                             \
    X("KavioEngine.AnimationClip::set_frameRate", AnimationClip_Set_Custom_PropFrameRate)                             \
    X("KavioEngine.AnimationClip::get_wrapMode", AnimationClip_Get_Custom_PropWrapMode)                               \
    X("KavioEngine.AnimationClip::set_wrapMode", AnimationClip_Set_Custom_PropWrapMode)                               \
    X("KavioEngine.AnimationClip::INTERNAL_get_localBounds", AnimationClip_CUSTOM_INTERNAL_get_localBounds)           \
    X("KavioEngine.AnimationClip::INTERNAL_set_localBounds", AnimationClip_CUSTOM_INTERNAL_set_localBounds)           \
    X("KavioEngine.AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity",                                          \
      AnimationClip_CUSTOM_INTERNAL_CALL_EnsureQuaternionContinuity)                                                  \
    X("KavioEngine.AnimationClip::INTERNAL_CALL_ClearCurves", AnimationClip_CUSTOM_INTERNAL_CALL_ClearCurves)         \
    X("KavioEngine.AnimationClip::SetCurve", AnimationClip_CUSTOM_SetCurve)                                           \
    X("KavioEngine.AnimationClip::AddEvent", AnimationClip_CUSTOM_AddEvent)                                           \
    X("KavioEngine.AnimationCurve::SetKeys", AnimationCurve_CUSTOM_SetKeys)                                           \
    X("KavioEngine.AnimationCurve::GetKeys", AnimationCurve_CUSTOM_GetKeys)                                           \
    X("KavioEngine.AnimationCurve::get_length", AnimationCurve_Get_Custom_PropLength)                                 \
    X("KavioEngine.AnimationCurve::GetKey_Internal", AnimationCurve_CUSTOM_GetKey_Internal)                           \
    X("KavioEngine.AnimationCurve::Evaluate", AnimationCurve_CUSTOM_Evaluate)                                         \
    X("KavioEngine.AnimationCurve::AddKey", AnimationCurve_CUSTOM_AddKey)                                             \
    X("KavioEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal", AnimationCurve_CUSTOM_INTERNAL_CALL_AddKey_Internal) \
    X("KavioEngine.AnimationCurve::INTERNAL_CALL_MoveKey", AnimationCurve_CUSTOM_INTERNAL_CALL_MoveKey)               \
    X("KavioEngine.AnimationCurve::RemoveKey", AnimationCurve_CUSTOM_RemoveKey)                                       \
    X("KavioEngine.AnimationCurve::SmoothTangents", AnimationCurve_CUSTOM_SmoothTangents)                             \
    X("KavioEngine.AnimationCurve::get_preWrapMode", AnimationCurve_Get_Custom_PropPreWrapMode)                       \
    X("KavioEngine.AnimationCurve::set_preWrapMode", AnimationCurve_Set_Custom_PropPreWrapMode)                       \
    X("KavioEngine.AnimationCurve::get_postWrapMode", AnimationCurve_Get_Custom_PropPostWrapMode)                     \
    X("KavioEngine.AnimationCurve::set_postWrapMode", AnimationCurve_Set_Custom_PropPostWrapMode)

// Each expansion ends in a comma, so the closing nullptr needs none before it. It marks the end of
// the table.
const char* const kNames[] = {KAVIO_ANIMATION_CALLS(KAVIO_ANIMATION_CALL) nullptr};
#undef KAVIO_ANIMATION_CALL
// The second definition keeps the function and drops the name. The cast erases the signature, so
// parameters and return type have to be matched to the managed declaration by hand.
#define KAVIO_ANIMATION_CALL(name, function) reinterpret_cast<const void*>(&function),
const void* const kFunctions[] = {KAVIO_ANIMATION_CALLS(KAVIO_ANIMATION_CALL) nullptr};
#undef KAVIO_ANIMATION_CALL
#undef KAVIO_ANIMATION_CALLS

// Both counts include the closing nullptr. This catches a table that was given an extra entry on
// its own, but not a name paired with the wrong function.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineAnimationBindings

void RegisterBindingUnit_KavioEngineAnimation()
{
    // No count is passed with the tables, so their null endings must stay. Both arrays have static
    // lifetime and remain valid after this call.
    RegisterBindingUnit(KavioEngineAnimationBindings::kNames, KavioEngineAnimationBindings::kFunctions);
    // The remaining animation units are registered from here too, so calling this one function
    // covers the legacy, override controller, avatar and animator bindings.
    RegisterLegacyAnimationBindings();
    RegisterBindingUnit_KavioEngineAnimatorOverrideController();
    RegisterBindingUnit_KavioEngineAvatarBuilder();
    RegisterBindingUnit_KavioEngineAvatar();
    RegisterBindingUnit_KavioEngineAnimator();
}
