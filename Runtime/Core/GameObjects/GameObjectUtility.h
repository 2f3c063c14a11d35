#pragma once

// Adding components under the component rules, and creating game objects
// with components.
//
// AddComponent plans every component that must come with the requested one
// (requirements first, the requested component last) and checks every rule
// before anything is created, so a refused add changes nothing. Failure texts
// go to the caller's error text (when given) instead of the log; adding by a
// list of names logs each failure as an error. Main thread only.

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"

struct ScriptingClass;

// The first component (list order) whose stored class is, or derives from,
// one of the class's conflicts; null when none.
Kavio::Component* FindConflictingComponent(const Kavio::GameObject& gameObject, int classID);
bool CanAddComponent(const Kavio::GameObject& gameObject, int classID);

// For class 114 (MonoBehaviour) the scripting class selects the script.
Kavio::Component* AddComponent(Kavio::GameObject& gameObject, int classID, ScriptingClass* scriptingClass = nullptr,
                               std::string* error = nullptr);
// A leading "KavioEngine." is removed; then a registered component class, else
// a script class of that name.
Kavio::Component* AddComponentByName(Kavio::GameObject& gameObject, const char* name, std::string* error = nullptr);
// Null-terminated list of further names after `first`.
void AddComponentsByNames(Kavio::GameObject& gameObject, const char* first, ...);
void AddComponentsByNameList(Kavio::GameObject& gameObject, const std::vector<const char*>& names);
// One component, no rule check.
Kavio::Component* AddComponentUnchecked(int classID, Kavio::GameObject& gameObject, ScriptingClass* scriptingClass,
                                        std::string* error);

// An active game object named `name` with the listed components (names,
// null-terminated after `firstComponent`, which may itself be null).
Kavio::GameObject* CreateGameObject(const char* name, const char* firstComponent, ...);
Kavio::GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                                 const char* firstComponent, ...);
Kavio::GameObject* CreateGameObjectWithComponentList(const char* name, bool activate, int hideFlags, bool setHideFlags,
                                                     const std::vector<const char*>& names);
