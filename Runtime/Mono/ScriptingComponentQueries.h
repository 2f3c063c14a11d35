#pragma once

// Component queries by managed type, shared by the GetComponent family of
// bindings: engine classes match by class id (derived classes too, except
// Transform, Camera and Animation, which match only exactly), script classes
// match the script behaviours whose class is the class or derives from it.
//
// Main thread, inside a binding (a null type raises a managed exception).

#include <vector>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

namespace Kavio
{
class GameObject;
class Component;
}

namespace Scripting
{
// The matches in search order: the game object itself, then (recursive) each
// child of its Transform depth first, or (towards parents) each parent up to
// the root. Inactive game objects yield nothing unless included.
void FindComponentsOfClass(Kavio::GameObject& gameObject, MonoClass* klass, bool recursive, bool includeInactive,
                           bool towardsParents, std::vector<Kavio::Component*>& result);

// The managed array of the matches' wrappers; its element class is the
// searched class when `useSearchTypeAsElementType`, else Component's. An
// unknown type gives an empty array.
MonoArray* GetComponentsOfType(Kavio::GameObject& gameObject, MonoReflectionType* systemType,
                               bool useSearchTypeAsElementType, bool recursive, bool includeInactive, bool towardsParents);
// The wrapper of the first match on the game object itself (inactive
// included), or null. A null type raises ArgumentException "Type cannot be
// null.".
MonoObject* GetComponentOfType(Kavio::GameObject& gameObject, MonoReflectionType* systemType);
MonoObject* GetComponentOfClass(Kavio::GameObject& gameObject, MonoClass* klass);

// A managed array of the objects' wrappers, of the given element class.
MonoArray* CreateScriptingArrayFromObjects(const std::vector<Kavio::Component*>& objects, MonoClass* elementClass);
}
