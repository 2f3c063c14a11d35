/*
 * Answers questions about managed methods, classes and objects by taking the runtime method out of
 * a ScriptingMethod record and passing it to KAVIO_RUNTIME. Signature questions share SignatureOf,
 * so a null record and a record without a runtime method end the same way. Results that must be in
 * the engine's own form pass through the registries of the MonoManager; without a manager these
 * functions give null or add nothing, except GetMethodFirstParameterClass, which then returns the
 * runtime's class. Calls and string conversions are handed on to the scripting utility functions,
 * and no state is kept here.
 */
#include "Runtime/Mono/ScriptingRuntimeWrappers.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Null stands for a missing record, a record without a runtime method or a signature the runtime
// cannot give; callers turn it into null or a count of 0.
MonoMethodSignature* SignatureOf(const ScriptingMethod* method)
{
    return method && method->method ? KAVIO_RUNTIME.mono_method_signature(method->method) : nullptr;
}
} // namespace

namespace Scripting
{
const char* GetMethodName(const ScriptingMethod* method)
{
    return method && method->method ? KAVIO_RUNTIME.mono_method_get_name(method->method) : nullptr;
}

int GetMethodParameterCount(const ScriptingMethod* method)
{
    MonoMethodSignature* signature = SignatureOf(method);
    return signature ? int(KAVIO_RUNTIME.mono_signature_get_param_count(signature)) : 0;
}

MonoClass* GetMethodReturnClass(const ScriptingMethod* method)
{
    MonoMethodSignature* signature = SignatureOf(method);
    MonoType* type = signature ? KAVIO_RUNTIME.mono_signature_get_return_type(signature) : nullptr;
    return type ? KAVIO_RUNTIME.mono_class_from_mono_type(type) : nullptr;
}

MonoClass* GetMethodFirstParameterClass(const ScriptingMethod* method)
{
    MonoMethodSignature* signature = SignatureOf(method);
    // The iterator must start as null: the runtime keeps its position there, and the first call
    // then yields the first parameter.
    void* iterator = nullptr;
    MonoType* type = signature ? KAVIO_RUNTIME.mono_signature_get_params(signature, &iterator) : nullptr;
    MonoClass* klass = type ? KAVIO_RUNTIME.mono_class_from_mono_type(type) : nullptr;
    MonoManager* manager = GetMonoManagerPtr();
    // The registry may map the runtime's class to another one, so this result can differ from what
    // GetMethodReturnClass gives for the same type, which is not mapped.
    return klass && manager ? manager->GetScriptingTypeRegistry().GetClassFromRuntimeClass(klass) : klass;
}

bool MethodHasAttribute(const ScriptingMethod* method, MonoClass* attributeClass)
{
    if (!method || !method->method || !attributeClass)
        return false;
    MonoCustomAttrInfo* attributes = KAVIO_RUNTIME.mono_custom_attrs_from_method(method->method);
    if (!attributes)
        return false;
    const bool has = KAVIO_RUNTIME.mono_custom_attrs_has_attr(attributes, attributeClass);
    // The attribute info belongs to the caller, so the answer is taken first and the info released
    // on the one path that obtained it.
    KAVIO_RUNTIME.mono_custom_attrs_free(attributes);
    return has;
}

MonoClass* GetParentClass(MonoClass* klass)
{
    return klass ? KAVIO_RUNTIME.mono_class_get_parent(klass) : nullptr;
}

const char* GetClassName(MonoClass* klass)
{
    return klass ? KAVIO_RUNTIME.mono_class_get_name(klass) : nullptr;
}

const char* GetClassNamespace(MonoClass* klass)
{
    return klass ? KAVIO_RUNTIME.mono_class_get_namespace(klass) : nullptr;
}

const char* GetClassImageName(MonoClass* klass)
{
    return klass ? KAVIO_RUNTIME.mono_image_get_name(KAVIO_RUNTIME.mono_class_get_image(klass)) : nullptr;
}

bool IsSubclassOf(MonoClass* klass, MonoClass* parent)
{
    return klass && parent && KAVIO_RUNTIME.mono_class_is_subclass_of(klass, parent, true);
}

bool IsEnum(MonoClass* klass)
{
    return klass && KAVIO_RUNTIME.mono_class_is_enum(klass);
}

MonoClass* GetClassOfObject(MonoObject* object)
{
    return object ? KAVIO_RUNTIME.mono_object_get_class(object) : nullptr;
}

MonoClass* GetClassFromReflectionType(MonoReflectionType* type)
{
    MonoManager* manager = GetMonoManagerPtr();
    return type && manager ? manager->GetScriptingTypeRegistry().GetClassFromSystemType(type) : nullptr;
}

ScriptingMethod* GetVirtualMethod(MonoObject* object, const ScriptingMethod* method)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!object || !method || !method->method || !manager)
        return nullptr;
    MonoMethod* found = KAVIO_RUNTIME.mono_object_get_virtual_method(object, method->method);
    return found ? manager->GetScriptingMethodRegistry().GetScriptingMethod(found) : nullptr;
}

void CollectClassMethods(MonoClass* klass, std::vector<ScriptingMethod*>& result)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (!klass || !manager)
        return;
    void* iterator = nullptr;
    // Methods for which the registry has no record are skipped, so the result can be shorter than
    // the class's method list. Entries already in the vector stay.
    while (MonoMethod* method = KAVIO_RUNTIME.mono_class_get_methods(klass, &iterator))
        if (ScriptingMethod* record = manager->GetScriptingMethodRegistry().GetScriptingMethod(method))
            result.push_back(record);
}

MonoObject* NewObject(MonoClass* klass)
{
    return klass ? KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass) : nullptr;
}

// Records made in the player carry no direct-call entry, so every call goes
// through the runtime's invoke.
MonoObject* InvokeMethod(const ScriptingMethod* method, MonoObject* target, void** arguments, MonoObject** exception)
{
    // Cleared first because RuntimeInvoke returns on an unattached thread without touching it; a
    // caller testing it would otherwise read an old value.
    if (exception)
        *exception = nullptr;
    return method && method->method ? RuntimeInvoke(method->method, target, arguments, exception) : nullptr;
}

MonoString* StringNew(const char* text)
{
    return StdStringToManaged(text ? text : "");
}

MonoString* StringNewFromStdString(const std::string& text)
{
    // The text travels as a C string, so it ends at the first zero byte.
    return StringToManaged(text);
}

void StringToStdStringOut(MonoString* string, std::string& out)
{
    out = ManagedStringToStdString(string);
}
} // namespace Scripting
