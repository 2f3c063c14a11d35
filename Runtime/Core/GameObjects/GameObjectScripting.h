#pragma once

// The native side of the managed API's game-object creation and
// AddComponent calls. Failures never raise: they are logged at log level
// (mode 4) with the game object as context and answer null. Main thread only.

#include "Runtime/Core/GameObjects/GameObject.h"

// "New Game Object" when the name is null; the game object has a Transform.
Kavio::GameObject* CreateGameObjectForScripting(const char* name);
// The managed wrapper of the new component, or null.
void* AddComponentByNameForScripting(Kavio::GameObject* gameObject, const char* className);
void* AddComponentByTypeForScripting(Kavio::GameObject& gameObject, void* managedType);
