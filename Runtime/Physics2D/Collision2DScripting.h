#pragma once

// The managed Collision2D a script's collision message receives, made from a
// pending contact record as the receiver sees it: A's side gets B's rigid
// body and collider, the normal negated (from B toward A) and the relative
// velocity negated (vA - vB); B's side the mirror. Made only when a script
// method takes the argument. Main thread only.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

struct Collision2DData;

MonoObject* ConvertCollision2D(const Collision2DData& record);

// Installs the conversion for message argument kind 100007 (class
// initialisation) and removes it (clean-up).
void InstallCollision2DConversion();
void RemoveCollision2DConversion();
