// The internal calls of MonoBehaviour: delayed calls by name (the Invoke
// family), coroutines and the use-GUI-layout flag. The machinery belongs to
// the script component (Runtime/Mono); these calls check the receiver and the
// arguments and convert the method names.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineMonoBehaviourBindings
{
namespace
{
// A receiver taken from a cached pointer has had no class check: the start
// and stop calls make sure it really is a script component.
bool IsScriptComponent(const MonoBehaviour& behaviour)
{
    // Both conditions must hold: a nonzero instance ID and a class that is MonoBehaviour or
    // derives from it. The ID is tested first, so the class is not queried for an object without
    // one.
    return behaviour.GetInstanceID() != 0 && behaviour.IsDerivedFrom(int(ClassID::MonoBehaviour));
}

// The runtime's UTF-8 conversion gives no text for a null name: such a call
// schedules, cancels and finds nothing, so that a record without a name is
// never compared or called.
void InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    // Without a native object behind the receiver the call ends here before any argument is looked
    // at; the other calls in this unit follow the same pattern and return null or false where a
    // result is due.
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    if (!behaviour)
        return;
    // The rate is checked before the name, so a bad rate raises the exception even when the name
    // is null.
    if (!MonoBehaviour::IsValidInvokeRepeatRate(repeatRate))
    {
        Scripting::RaiseKavioException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    // The converted string is a temporary that lives until the end of this statement, so the
    // character pointer is valid only during the call.
    if (methodName)
        behaviour->InvokeDelayed(Scripting::ToStdString(methodName).c_str(), time, repeatRate);
}

void Invoke(MonoObject* self, MonoString* methodName, float time)
{
    // A single delayed call is a repeating one with rate 0. This relies on IsValidInvokeRepeatRate
    // accepting exactly 0; if it stopped doing so, every Invoke would raise the repeat rate
    // exception.
    InvokeRepeating(self, methodName, time, 0.0f);
}

void CancelInvoke(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    // A null name cancels nothing; it does not fall back to cancelling all, which is the separate
    // call below.
    if (behaviour && methodName)
        behaviour->CancelInvoke(Scripting::ToStdString(methodName).c_str());
}

void Internal_CancelInvokeAll(MonoObject* self)
{
    if (MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self))
        behaviour->CancelAllInvokes();
}

bool IsInvoking(MonoObject* self, MonoString* methodName)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    // The tests run left to right, so the name is converted only once both the receiver and the
    // name are known to be there.
    return behaviour && methodName && behaviour->IsInvoking(Scripting::ToStdString(methodName).c_str());
}

bool Internal_IsInvokingAll(MonoObject* self)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    return behaviour && behaviour->IsInvokingAny();
}

// Starts a coroutine from an enumerator object the script has already created; StartCoroutine
// below starts one by method name. Both check in the same order: receiver, then argument, then
// class.
MonoObject* StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    if (!behaviour)
        return nullptr;
    if (!routine)
    {
        // Raising is followed by an explicit return, so the null routine does not reach the script
        // component.
        Scripting::RaiseNullReferenceException();
        return nullptr;
    }
    if (!IsScriptComponent(*behaviour))
    {
        Scripting::RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
        return nullptr;
    }
    // The object handed back to the script is whatever the component returns for the started
    // routine.
    return behaviour->StartCoroutineManaged(routine);
}

MonoObject* StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    if (!behaviour)
        return nullptr;
    if (!methodName)
    {
        Scripting::RaiseNullReferenceException();
        return nullptr;
    }
    if (!IsScriptComponent(*behaviour))
    {
        Scripting::RaiseArgumentException("Coroutines can only be started from a MonoBehaviour");
        return nullptr;
    }
    // The value goes on unchecked, so null is allowed here, while a null method name has already
    // raised above.
    return behaviour->StartCoroutineByNameManaged(Scripting::ToStdString(methodName).c_str(), value);
}

void StopCoroutine(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self))
        behaviour->StopCoroutineByName(Scripting::ToStdString(methodName).c_str());
}

// Stops the routine identified by its enumerator object, the counterpart of StartCoroutine_Auto,
// so the script has to pass the same kind of object it started with and not a name.
void StopCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    if (!behaviour)
        return;
    if (!routine)
    {
        Scripting::RaiseNullReferenceException();
        return;
    }
    // The class check comes last, so a null routine is reported as a null reference even when the
    // receiver is not a script component.
    if (!IsScriptComponent(*behaviour))
    {
        Scripting::RaiseArgumentException("Coroutines can only be stopped on a MonoBehaviour");
        return;
    }
    behaviour->StopCoroutineByEnumerator(routine);
}

void StopAllCoroutines(MonoObject* self)
{
    if (MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self))
        behaviour->StopAllCoroutines();
}

bool get_useGUILayout(MonoObject* self)
{
    MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self);
    // A missing receiver reads as false, which a caller cannot tell apart from a flag that is
    // switched off.
    return behaviour && behaviour->GetUseGUILayout();
}

void set_useGUILayout(MonoObject* self, bool value)
{
    if (MonoBehaviour* behaviour = Scripting::GetReceiver<MonoBehaviour>(self))
        behaviour->SetUseGUILayout(value);
}
} // namespace

// Names and functions pair by position: the first name, Invoke, gets the first function pointer.
// Keep both tables in the same order and the nullptr at the end of each.
const char* const kNames[] = {
    "KavioEngine.MonoBehaviour::Invoke",
    "KavioEngine.MonoBehaviour::InvokeRepeating",
    "KavioEngine.MonoBehaviour::CancelInvoke",
    "KavioEngine.MonoBehaviour::Internal_CancelInvokeAll",
    "KavioEngine.MonoBehaviour::IsInvoking",
    "KavioEngine.MonoBehaviour::Internal_IsInvokingAll",
    "KavioEngine.MonoBehaviour::StartCoroutine_Auto",
    "KavioEngine.MonoBehaviour::StartCoroutine",
    "KavioEngine.MonoBehaviour::StopCoroutine",
    "KavioEngine.MonoBehaviour::StopCoroutine_Auto",
    "KavioEngine.MonoBehaviour::StopAllCoroutines",
    "KavioEngine.MonoBehaviour::get_useGUILayout",
    "KavioEngine.MonoBehaviour::set_useGUILayout",
    nullptr,
};

// The functions sit in an unnamed namespace and are reached from outside through these addresses.
// The casts drop their types, so a changed signature compiles here without complaint and has to be
// matched on the managed side.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Invoke),
    reinterpret_cast<const void*>(&InvokeRepeating),
    reinterpret_cast<const void*>(&CancelInvoke),
    reinterpret_cast<const void*>(&Internal_CancelInvokeAll),
    reinterpret_cast<const void*>(&IsInvoking),
    reinterpret_cast<const void*>(&Internal_IsInvokingAll),
    reinterpret_cast<const void*>(&StartCoroutine_Auto),
    reinterpret_cast<const void*>(&StartCoroutine),
    reinterpret_cast<const void*>(&StopCoroutine),
    reinterpret_cast<const void*>(&StopCoroutine_Auto),
    reinterpret_cast<const void*>(&StopAllCoroutines),
    reinterpret_cast<const void*>(&get_useGUILayout),
    reinterpret_cast<const void*>(&set_useGUILayout),
    nullptr,
};

// Compares the lengths only, closing nullptr included; it fails when a call is added to one table
// and forgotten in the other.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineMonoBehaviourBindings

// The calls become available to scripts only after this has run, since it hands both tables over
// together.
void RegisterBindingUnit_KavioEngineMonoBehaviour()
{
    RegisterBindingUnit(KavioEngineMonoBehaviourBindings::kNames, KavioEngineMonoBehaviourBindings::kFunctions);
}
