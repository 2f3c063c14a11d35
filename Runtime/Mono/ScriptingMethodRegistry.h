#pragma once

// Cached look-ups of managed classes and methods.
//
// Engine code finds a method once (by assembly, namespace, class and method
// name, or by class and name with filter flags) and keeps the answer; the
// registries cache every answer, misses included, so a missing method costs
// one runtime search per class and name. Both registries belong to the
// MonoManager and are cleared when assemblies load.
//
// Any thread: each registry keeps its caches under a lock of its own (the
// loading thread builds script caches too, which look methods up). The
// records they hand out (ScriptingMethod) stay valid until the next Clear,
// which runs on the main thread while no load is under way.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

// One runtime method as the engine calls it.
struct ScriptingMethod
{
    MonoMethod* method = nullptr;
    // A native-callable entry of (object, exception slot); null in the player,
    // where every call goes through mono_runtime_invoke.
    void* directCall = nullptr;
    bool isInstance = false;
};

// The method's declared parameter count (0 for null).
int GetScriptingMethodParameterCount(const ScriptingMethod* method);

// Method filter flags.
enum ScriptingMethodFilter : int
{
    kMethodFilterNone = 0,
    kExcludeStaticMethods = 1,
    kExcludeInstanceMethods = 2,
    kExcludeMethodsWithParameters = 4,
    kStopAtGivenClass = 8
};

// True when a method with the is-instance flag and parameter count passes.
bool PassesMethodFilter(bool isInstance, int parameterCount, int flags);

// Answers classes for the type registry's misses.
class ScriptingTypeResolver
{
public:
    virtual ~ScriptingTypeResolver() = default;
    virtual MonoClass* ResolveClass(const char* assembly, const char* nameSpace, const char* name) = 0;
    virtual MonoClass* ResolveRuntimeClass(MonoClass* klass) { return klass; }
};

// Makes and deletes method records, and lists a class's own methods.
class ScriptingMethodResolver
{
public:
    virtual ~ScriptingMethodResolver() = default;
    // Null when the method's signature cannot be read (the loader's error is
    // logged as an exception).
    virtual ScriptingMethod* MakeMethod(MonoMethod* method);
    virtual void DeleteMethod(ScriptingMethod* method) { delete method; }
    // The class's own methods in runtime order.
    virtual void GetOwnMethods(MonoClass* klass, std::vector<MonoMethod*>& result);
};

class ScriptingTypeRegistry
{
public:
    explicit ScriptingTypeRegistry(ScriptingTypeResolver& resolver) : m_Resolver(resolver) {}

    MonoClass* GetClass(const char* assembly, const char* nameSpace, const char* name);
    MonoClass* GetClassFromRuntimeClass(MonoClass* klass);
    // The class of the runtime type a managed System.Type holds; null for null.
    MonoClass* GetClassFromSystemType(MonoReflectionType* systemType);
    void Clear();

private:
    ScriptingTypeResolver& m_Resolver;
    std::recursive_mutex m_Lock; // both maps
    // (qualified name, assembly name) -> class; misses are kept as null.
    std::map<std::pair<std::string, std::string>, MonoClass*> m_ByName;
    std::map<MonoClass*, MonoClass*> m_ByRuntimeClass;
};

class ScriptingMethodRegistry
{
public:
    ScriptingMethodRegistry(ScriptingMethodResolver& resolver, ScriptingTypeRegistry& types)
        : m_Resolver(resolver), m_Types(types)
    {
    }
    ~ScriptingMethodRegistry() { Clear(); }

    ScriptingMethod* FindMethod(MonoClass* klass, const char* name, int flags = kMethodFilterNone);
    ScriptingMethod* FindMethod(const char* assembly, const char* nameSpace, const char* className, const char* name,
                                int flags = kMethodFilterNone);
    // Every method of the class passing the flags, in runtime order, then the
    // same for each base class unless kStopAtGivenClass.
    void GetMethods(MonoClass* klass, std::vector<ScriptingMethod*>& result, int flags = kMethodFilterNone);
    ScriptingMethod* GetScriptingMethod(MonoMethod* method);
    // Deletes every distinct record once and empties both caches.
    void Clear();

private:
    ScriptingMethod* SearchClass(MonoClass* klass, const char* name, int flags);

    ScriptingMethodResolver& m_Resolver;
    ScriptingTypeRegistry& m_Types;
    // Both maps. Taken before the type registry's lock, never after it.
    std::recursive_mutex m_Lock;
    // class -> method name -> methods (a single null entry: a cached miss).
    std::map<MonoClass*, std::map<std::string, std::vector<ScriptingMethod*>>> m_ByClass;
    std::map<MonoMethod*, ScriptingMethod*> m_ByMethod;
};
