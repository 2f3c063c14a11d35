#pragma once

// Thin forms of the runtime's class, method, object and string queries, as
// the scripting host and the bindings name them. Each is one use of the
// runtime function it wraps; methods come and go as the method registry's
// records (valid until assemblies reload), classes of parameter types are
// mapped through the type registry.
//
// Main thread, or a thread attached to the runtime. Null arguments answer
// null, 0 or false.

#include <string>
#include <vector>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

struct ScriptingMethod;

namespace Scripting
{
const char* GetMethodName(const ScriptingMethod* method);
int GetMethodParameterCount(const ScriptingMethod* method);
// The class of the return type; null when the signature has none.
MonoClass* GetMethodReturnClass(const ScriptingMethod* method);
// The class of the first parameter's type; null without parameters.
MonoClass* GetMethodFirstParameterClass(const ScriptingMethod* method);
bool MethodHasAttribute(const ScriptingMethod* method, MonoClass* attributeClass);

MonoClass* GetParentClass(MonoClass* klass);
const char* GetClassName(MonoClass* klass);
const char* GetClassNamespace(MonoClass* klass);
// The name of the image (assembly) the class comes from.
const char* GetClassImageName(MonoClass* klass);
// Base classes and interfaces (the runtime counts a class as its own).
bool IsSubclassOf(MonoClass* klass, MonoClass* parent);
bool IsEnum(MonoClass* klass);
MonoClass* GetClassOfObject(MonoObject* object);
MonoClass* GetClassFromReflectionType(MonoReflectionType* type);

// The override of `method` the object's class runs.
ScriptingMethod* GetVirtualMethod(MonoObject* object, const ScriptingMethod* method);
// Every method the class itself declares, appended in runtime order.
void CollectClassMethods(MonoClass* klass, std::vector<ScriptingMethod*>& result);
// An object of the class in the current domain; no constructor runs.
MonoObject* NewObject(MonoClass* klass);
// Runs the method on the target with the arguments (null: none); a thrown
// exception lands in *exception.
MonoObject* InvokeMethod(const ScriptingMethod* method, MonoObject* target, void** arguments, MonoObject** exception);

// Managed strings from C and std strings (never null), and back.
MonoString* StringNew(const char* text);
MonoString* StringNewFromStdString(const std::string& text);
void StringToStdStringOut(MonoString* string, std::string& out);
} // namespace Scripting
