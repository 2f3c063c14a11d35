#pragma once

// Messages sent by name to the script behaviours of game objects: every
// script behaviour (class 114 exactly, switched off or not) whose class has
// a method of that name gets it called, with the argument when one is given
// (the method is called as a coroutine when it returns an IEnumerator). The
// receiver checks and their texts belong to the managed bindings.
//
// Main thread only.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

namespace Kavio
{
class GameObject;
}

namespace Scripting
{
// Whether a receiver was found; false for an inactive game object. Stops
// (answering true) when a receiver destroyed the game object.
bool SendScriptMessage(Kavio::GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then every child recursively in the transform's order.
bool BroadcastScriptMessage(Kavio::GameObject& gameObject, const char* name, MonoObject* argument);
// The game object, then each ancestor up the parent chain.
bool SendScriptMessageUpwards(Kavio::GameObject& gameObject, const char* name, MonoObject* argument);
}
