#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"

// ---- arguments ---------------------------------------------------------------------

bool ScriptingArguments::Reserve(int typeCode)
{
    if (count >= kMaxArguments)
    {
        if (!overflowed)
            ErrorString("A scripting call takes at most 10 arguments; the call will not be made");
        overflowed = true;
        return false;
    }
    typeCodes[count] = typeCode;
    return true;
}

namespace
{
// A value argument lives in its value word; the runtime reads it through the
// argument pointer.
template <class T>
void StoreValue(uint64_t& word, void*& pointer, T value)
{
    word = 0;
    std::memcpy(&word, &value, sizeof(value));
    pointer = &word;
}
}

void ScriptingArguments::AddBoolean(bool value)
{
    // The runtime reads one byte for a boolean.
    if (!Reserve(kBoolean))
        return;
    StoreValue(values[count], pointers[count], uint8_t(value ? 1 : 0));
    ++count;
}

void ScriptingArguments::AddInt(int value)
{
    if (!Reserve(kInt))
        return;
    StoreValue(values[count], pointers[count], value);
    ++count;
}

void ScriptingArguments::AddFloat(float value)
{
    if (!Reserve(kFloat))
        return;
    StoreValue(values[count], pointers[count], value);
    ++count;
}

void ScriptingArguments::AddString(const char* text)
{
    if (!Reserve(kString))
        return;
    pointers[count++] = Scripting::StdStringToManaged(text ? text : "");
}

void ScriptingArguments::AddObject(MonoObject* object)
{
    if (!Reserve(kObject))
        return;
    pointers[count++] = object;
}

void ScriptingArguments::AddReference(void* reference)
{
    if (!Reserve(kReference))
        return;
    pointers[count++] = reference;
}

void ScriptingArguments::Clear()
{
    *this = ScriptingArguments();
}

// ---- invocation without arguments -------------------------------------------------------

namespace
{
std::string MethodName(const ScriptingMethod* method)
{
    return method && method->method ? KAVIO_RUNTIME.mono_method_get_name(method->method) : "";
}
}

bool ScriptingInvocationNoArgs::Check()
{
    if (!m_Method)
    {
        LogMessage("Failed to call function because it was null", 0, "", __LINE__, kModeError, m_ContextInstanceID);
        return false;
    }
    if (m_Method->isInstance && !m_Object)
    {
        LogMessage("Failed to call instance function " + MethodName(m_Method) + " because the no object was provided", 0, "",
                   __LINE__, kModeError, m_ContextInstanceID);
        return false;
    }
    if (!m_Method->isInstance && m_Object)
    {
        LogMessage("Failed to call static function " + MethodName(m_Method) + " because an object was provided", 0, "",
                   __LINE__, kModeError, m_ContextInstanceID);
        return false;
    }
    return true;
}

MonoObject* ScriptingInvocationNoArgs::Run(void** arguments, MonoObject** exception)
{
    MonoObject* local = nullptr;
    MonoObject** slot = exception ? exception : &local;
    *slot = nullptr;
    m_Exception = nullptr;
    if (!m_Method)
        return nullptr;
    MonoObject* result = Scripting::RuntimeInvoke(m_Method->method, m_Object, arguments, slot);
    if (*slot)
    {
        m_Exception = *slot;
        if (m_LogException)
            Scripting::LogException(*slot, m_ContextInstanceID);
        return nullptr;
    }
    return result;
}

MonoObject* ScriptingInvocationNoArgs::Invoke(MonoObject** exception)
{
    return Run(nullptr, exception);
}

MonoObject* ScriptingInvocationNoArgs::Invoke()
{
    MonoObject* exception = nullptr;
    return Invoke(&exception);
}

MonoObject* ScriptingInvocationNoArgs::InvokeChecked()
{
    return Check() ? Invoke() : nullptr;
}

bool ScriptingInvocationNoArgs::InvokeBoolean(MonoObject** exception)
{
    MonoObject* local = nullptr;
    MonoObject** slot = exception ? exception : &local;
    MonoObject* result = Invoke(slot);
    if (*slot || !result)
        return false;
    return Scripting::IsTrueBoolean(result);
}

// ---- invocation with arguments --------------------------------------------------------

ScriptingInvocation::ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(nullptr)
{
    if (MonoManager* manager = GetMonoManagerPtr())
        m_Method = manager->GetScriptingMethodRegistry().FindMethod(assembly, nameSpace, className, methodName);
}

MonoObject* ScriptingInvocation::Invoke(MonoObject** exception)
{
    if (m_Arguments.overflowed)
    {
        MonoObject* local = nullptr;
        (exception ? *exception : local) = nullptr;
        return nullptr;
    }
    return Run(m_Arguments.count ? m_Arguments.pointers : nullptr, exception);
}

bool ScriptingInvocation::Check()
{
    if (!ScriptingInvocationNoArgs::Check())
        return false;
    if (m_Arguments.overflowed)
        return false;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoMethodSignature* signature = api.mono_method_signature(m_Method->method);
    if (!signature || int(api.mono_signature_get_param_count(signature)) != m_Arguments.count)
        return false;
    void* iterator = nullptr;
    for (int i = 0; i < m_Arguments.count; ++i)
    {
        MonoType* type = api.mono_signature_get_params(signature, &iterator);
        if (m_Arguments.typeCodes[i] != ScriptingArguments::kObject)
            continue;
        MonoObject* argument = static_cast<MonoObject*>(m_Arguments.pointers[i]);
        MonoClass* expected = type ? api.mono_class_from_mono_type(type) : nullptr;
        MonoClass* given = argument ? api.mono_object_get_class(argument) : nullptr;
        if (!given || !expected || (given != expected && !api.mono_class_is_subclass_of(given, expected, false)))
            return false;
    }
    return true;
}

int ScriptingInvocation::AdjustArgumentCount()
{
    const int parameters = GetScriptingMethodParameterCount(m_Method);
    if (parameters < m_Arguments.count)
        m_Arguments.count = parameters;
    return parameters;
}

// ---- static calls ---------------------------------------------------------------------

namespace Scripting
{
MonoObject* CallStaticMethod(MonoMethod* method, void** arguments, MonoObject** exception)
{
    MonoObject* local = nullptr;
    MonoObject** slot = exception ? exception : &local;
    *slot = nullptr;
    MonoObject* result = RuntimeInvoke(method, nullptr, arguments, slot);
    if (*slot)
    {
        LogException(*slot);
        return nullptr;
    }
    return result;
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments,
                                   MonoObject** exception)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = nullptr;
    for (const char* nameSpace : {"KavioEngine", "KavioEditor", "KavioEditorInternal"})
    {
        if (manager && !klass)
            klass = manager->ResolveClass("", nameSpace, className);
    }
    MonoMethod* method = klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
    if (!method)
    {
        char text[1024];
        std::snprintf(text, sizeof(text), "Couldn't call method %s because the class %s or method couldn't be found.",
                      methodName, className);
        ErrorString(text);
        return nullptr;
    }
    return CallStaticMethod(method, arguments, exception);
}
}
