// Firing animation events: the script behaviours of the animated game object
// are offered the event one after the other, each calling its method of that
// name with the one argument its signature asks for.

#include "Runtime/Animation/AnimationEvent.h"

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
// Slots of CommonScriptingClasses.
enum : int
{
    kSlotString = 33,
    kSlotAnimationEvent = 88
};


// The managed AnimationEvent's native pointer ("m_Ptr"), set through the
// runtime's own field record.
void SetManagedEventPointer(MonoObject* managed, AnimationEvent* event)
{
    MonoClass* klass = managed ? Scripting::GetClassOfObject(managed) : nullptr;
    MonoClassField* field = klass ? KAVIO_RUNTIME.mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
    if (field)
        KAVIO_RUNTIME.mono_field_set_value(managed, field, &event);
}

// The one argument of the call, or false when the method's signature takes
// none the event can give. `managedEvent` receives a managed AnimationEvent
// made for the call.
bool AddAnimationEventArgument(const ScriptingMethod* method, ScriptingInvocation& invocation, AnimationEvent& event,
                               MonoObject*& managedEvent)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!manager)
        return false;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    const auto CommonClass = [&common](int slot) { return common.GetClass(slot); };
    const int parameters = Scripting::GetMethodParameterCount(method);
    if (parameters == 0)
        return true;
    if (parameters > 1)
        return false;
    MonoClass* klass = Scripting::GetMethodFirstParameterClass(method);
    if (!klass)
        return false;
    if (klass == CommonClass(kCommonSingle))
        invocation.AddFloat(event.floatParameter);
    else if (klass == CommonClass(kCommonInt32))
        invocation.AddInt(event.intParameter);
    else if (klass == CommonClass(kSlotString))
        invocation.AddString(event.data.c_str());
    else if (klass == CommonClass(kSlotAnimationEvent))
    {
        managedEvent = Scripting::NewObject(klass);
        if (!managedEvent)
            return false;
        SetManagedEventPointer(managedEvent, &event);
        invocation.AddObject(managedEvent);
    }
    else if (MonoClass* objectClass = CommonClass(kCommonObject);
             objectClass && (klass == objectClass || Scripting::IsSubclassOf(klass, objectClass)))
        invocation.AddObject(Scripting::ScriptingWrapperFor(event.objectReferenceParameter.Resolve()));
    else if (Scripting::IsEnum(klass))
        invocation.AddInt(event.intParameter);
    else
        return false;
    return true;
}
} // namespace

bool InvokeAnimationEvent(AnimationEvent& event, MonoBehaviour& behaviour, AnimationState* state)
{
    MonoObject* instance = behaviour.GetInstance();
    if (!instance)
        return false;
    ScriptingMethod* method = behaviour.FindMethodByName(event.functionName.c_str());
    if (!method)
        return false;
    ScriptingInvocation invocation(method);
    invocation.m_Object = instance;
    invocation.m_ContextInstanceID = behaviour.GetInstanceID();
    invocation.m_LogException = true;
    MonoObject* managedEvent = nullptr;
    if (!AddAnimationEventArgument(method, invocation, event, managedEvent))
    {
        ErrorStringObject(Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 "
                                 "parameters and the parameter can only be: string, float, int, enum, Object and "
                                 "AnimationEvent.",
                                 Scripting::GetMethodName(method), behaviour.GetScriptClassName().c_str()),
                          behaviour.GetInstanceID());
        return true;
    }
    const bool wasForbidden = IsImmediateDestroyForbidden();
    SetImmediateDestroyForbidden(true);
    event.stateSender = state;
    MonoObject* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    SetImmediateDestroyForbidden(wasForbidden);
    if (result)
        behaviour.StartCoroutineIfEnumerator(method, result);
    event.stateSender = nullptr;
    // What the method kept of the argument no longer reaches the event.
    if (managedEvent)
        SetManagedEventPointer(managedEvent, nullptr);
    return true;
}

bool FireAnimationEvent(AnimationEvent& event, AnimationState* state, Kavio::Component& component)
{
    Kavio::GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return false;
    // The list is read afresh each step: a called method may add or remove
    // components.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != int(ClassID::MonoBehaviour))
            continue;
        Kavio::Component* behaviour = gameObject->GetComponentPtrAtIndex(i);
        if (behaviour)
            InvokeAnimationEvent(event, static_cast<MonoBehaviour&>(*behaviour), state);
    }
    return true;
}
