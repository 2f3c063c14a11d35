/*
 * Answers managed classes and methods from maps and turns to a resolver only on a miss. A look-up
 * by names first gets the class from the type registry, then searches that class and its bases one
 * level at a time, each level going through the same cached entry point. Method records are made
 * once per runtime method and shared by the caches of the classes that inherit it, so clearing has
 * to gather distinct records before it deletes them. The locks are recursive because these methods
 * call each other while holding them.
 */
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingMethodRegistry.h"

#include <cstring>
#include <set>

#include "Runtime/Mono/ScriptingUtility.h"

int GetScriptingMethodParameterCount(const ScriptingMethod* method)
{
    if (!method || !method->method)
        return 0;
    MonoMethodSignature* signature = KAVIO_RUNTIME.mono_method_signature(method->method);
    return signature ? int(KAVIO_RUNTIME.mono_signature_get_param_count(signature)) : 0;
}

// Flags combine, and each one set can only refuse. With kExcludeStaticMethods and
// kExcludeMethodsWithParameters (1 | 4 = 5), an instance method without parameters passes, while a
// static one or one with a parameter fails. kStopAtGivenClass limits where to search, so it is not
// looked at here and the callers handle it.
bool PassesMethodFilter(bool isInstance, int parameterCount, int flags)
{
    if ((flags & kExcludeInstanceMethods) && isInstance)
        return false;
    if ((flags & kExcludeStaticMethods) && !isInstance)
        return false;
    if ((flags & kExcludeMethodsWithParameters) && parameterCount > 0)
        return false;
    return true;
}

// ---- the method resolver over the runtime -------------------------------------------

ScriptingMethod* ScriptingMethodResolver::MakeMethod(MonoMethod* method)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoMethodSignature* signature = api.mono_method_signature(method);
    if (!signature)
    {
        // A method whose types cannot be loaded: the loader tells why.
        if (void* error = api.mono_loader_get_last_error())
            Scripting::LogException(reinterpret_cast<MonoObject*>(api.mono_loader_error_prepare_exception(error)));
        return nullptr;
    }
    ScriptingMethod* made = new ScriptingMethod;
    made->method = method;
    made->isInstance = api.mono_signature_is_instance(signature) != 0;
    return made;
}

void ScriptingMethodResolver::GetOwnMethods(MonoClass* klass, std::vector<MonoMethod*>& result)
{
    void* iterator = nullptr;
    while (MonoMethod* method = KAVIO_RUNTIME.mono_class_get_methods(klass, &iterator))
        result.push_back(method);
}

// ---- types -------------------------------------------------------------------------

MonoClass* ScriptingTypeRegistry::GetClass(const char* assembly, const char* nameSpace, const char* name)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // A null namespace and an empty one give the same key. "KavioEngine" and "Object" become
    // "KavioEngine.Object", while a class without a namespace is kept under its bare name.
    std::string qualified = nameSpace && *nameSpace ? std::string(nameSpace) + "." + name : std::string(name);
    std::pair<std::string, std::string> key(std::move(qualified), assembly ? assembly : "");
    auto found = m_ByName.find(key);
    if (found != m_ByName.end())
        return found->second;
    MonoClass* klass = m_Resolver.ResolveClass(assembly, nameSpace ? nameSpace : "", name);
    m_ByName.emplace(std::move(key), klass);
    // A class found by name is also entered as its own answer, so a later look-up by runtime class
    // does not ask the resolver. An entry already there stays, because emplace does not overwrite.
    if (klass)
        m_ByRuntimeClass.emplace(klass, klass);
    return klass;
}

MonoClass* ScriptingTypeRegistry::GetClassFromRuntimeClass(MonoClass* klass)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    auto found = m_ByRuntimeClass.find(klass);
    if (found != m_ByRuntimeClass.end())
        return found->second;
    MonoClass* answer = m_Resolver.ResolveRuntimeClass(klass);
    m_ByRuntimeClass.emplace(klass, answer);
    return answer;
}

MonoClass* ScriptingTypeRegistry::GetClassFromSystemType(MonoReflectionType* systemType)
{
    if (!systemType)
        return nullptr;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoObject* object = reinterpret_cast<MonoObject*>(systemType);
    // A System.Type holds its runtime type in the handle field "_impl" (a
    // one-pointer struct); its offset is asked of the runtime.
    MonoClassField* handle = api.mono_class_get_field_from_name(api.mono_object_get_class(object), "_impl");
    if (!handle)
        return nullptr;
    MonoType* type = nullptr;
    // The runtime copies the field's content into the variable. As the handle struct is a single
    // pointer, that content fits exactly in a MonoType pointer.
    api.mono_field_get_value(object, handle, &type);
    if (!type)
        return nullptr;
    return GetClassFromRuntimeClass(api.mono_class_from_mono_type(type));
}

void ScriptingTypeRegistry::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    m_ByName.clear();
    m_ByRuntimeClass.clear();
}

// ---- methods -----------------------------------------------------------------------

ScriptingMethod* ScriptingMethodRegistry::GetScriptingMethod(MonoMethod* method)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!method)
        return nullptr;
    auto found = m_ByMethod.find(method);
    if (found != m_ByMethod.end())
        return found->second;
    ScriptingMethod* made = m_Resolver.MakeMethod(method);
    // A failed record is not kept, so asking for the same method again reads its signature again
    // and logs the loader's error again.
    if (made)
        m_ByMethod.emplace(method, made);
    return made;
}

// Looks at the class's own methods before those of its bases, so a method that hides or overrides
// an inherited one is found first. Expects the caller to hold the lock and to have checked class
// and name.
ScriptingMethod* ScriptingMethodRegistry::SearchClass(MonoClass* klass, const char* name, int flags)
{
    std::vector<MonoMethod*> methods;
    m_Resolver.GetOwnMethods(klass, methods);
    for (MonoMethod* method : methods)
    {
        if (std::strcmp(KAVIO_RUNTIME.mono_method_get_name(method), name) != 0)
            continue;
        ScriptingMethod* record = GetScriptingMethod(method);
        // A name match that fails the filter does not end the search, since a later overload may
        // pass: under kExcludeMethodsWithParameters, Run(int) is skipped and Run() is taken.
        if (record && PassesMethodFilter(record->isInstance, GetScriptingMethodParameterCount(record), flags))
            return record;
    }
    if (flags & kStopAtGivenClass)
        return nullptr;
    MonoClass* parent = KAVIO_RUNTIME.mono_class_get_parent(klass);
    // Going back through FindMethod rather than looping here lets the base class use and fill its
    // own cache entry, which its other derived classes then share.
    return parent ? FindMethod(parent, name, flags) : nullptr;
}

ScriptingMethod* ScriptingMethodRegistry::FindMethod(MonoClass* klass, const char* name, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    if (!klass || !name)
        return nullptr;
    std::map<std::string, std::vector<ScriptingMethod*>>& names = m_ByClass[klass];
    auto cached = names.find(name);
    if (cached != names.end())
    {
        for (ScriptingMethod* method : cached->second)
        {
            // A null entry comes from an unfiltered search that found nothing. Flags only narrow a
            // search, so the miss holds for every combination of them.
            if (!method)
                return nullptr;
            // An answer inherited from a base is no answer when the search
            // must stop at the class itself.
            if ((flags & kStopAtGivenClass) && KAVIO_RUNTIME.mono_method_get_class(method->method) != klass)
                continue;
            if (PassesMethodFilter(method->isInstance, GetScriptingMethodParameterCount(method), flags))
                return method;
        }
    }
    // Reached when the name is not cached yet, and also when it is but no cached method suits
    // these flags.
    ScriptingMethod* answer = SearchClass(klass, name, flags);
    // A miss is cached only when no flag narrowed the search: a miss under
    // filter flags says nothing of a method that other flags would find.
    // The recursion may have added entries for this class; look the name up
    // again. A name already cached keeps its first list.
    if (!answer && flags != kMethodFilterNone)
        return nullptr;
    std::map<std::string, std::vector<ScriptingMethod*>>& again = m_ByClass[klass];
    if (again.find(name) == again.end())
        again[name].push_back(answer);
    return answer;
}

ScriptingMethod* ScriptingMethodRegistry::FindMethod(const char* assembly, const char* nameSpace, const char* className,
                                                     const char* name, int flags)
{
    // The class look-up finishes, and releases the type registry's lock, before FindMethod takes
    // this registry's lock, which keeps to the lock order. An unknown class arrives as null and
    // answers null.
    return FindMethod(m_Types.GetClass(assembly, nameSpace, className), name, flags);
}

void ScriptingMethodRegistry::GetMethods(MonoClass* klass, std::vector<ScriptingMethod*>& result, int flags)
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Results are appended to what the caller's vector already holds. A virtual method overridden
    // in a derived class is listed at both levels, since each has its own runtime method.
    for (MonoClass* level = klass; level; level = KAVIO_RUNTIME.mono_class_get_parent(level))
    {
        std::vector<MonoMethod*> methods;
        m_Resolver.GetOwnMethods(level, methods);
        for (MonoMethod* method : methods)
        {
            ScriptingMethod* record = GetScriptingMethod(method);
            if (record && PassesMethodFilter(record->isInstance, GetScriptingMethodParameterCount(record), flags))
                result.push_back(record);
        }
        if (flags & kStopAtGivenClass)
            break;
    }
}

void ScriptingMethodRegistry::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // One record can sit in the per-method map and under the names of several classes, for example
    // a base method found through two derived classes. Deleting while walking the maps would free
    // it more than once, so the set reduces the pointers to one of each.
    std::set<ScriptingMethod*> distinct;
    for (auto& klass : m_ByClass)
        for (auto& name : klass.second)
            for (ScriptingMethod* method : name.second)
                if (method)
                    distinct.insert(method);
    for (auto& entry : m_ByMethod)
        distinct.insert(entry.second);
    for (ScriptingMethod* method : distinct)
        m_Resolver.DeleteMethod(method);
    m_ByClass.clear();
    m_ByMethod.clear();
}
