#pragma once

// Read-only services over game objects: finding by tag and the main camera,
// gathering components over a game object, its children or its parents,
// broadcasting to every active game object, the type names used in messages,
// and the reset-and-awake step of objects made in code.
//
// Class tests use the stored class id of each component entry and the
// derivation table; returned components are resolved. Main thread only.

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"

struct ScriptingClass;

// One entry of an add plan (component requirements).
struct PlanEntry
{
    int classID;
    ScriptingClass* scriptingClass;
};

// Tag queries over the tagged list of active game objects, head to tail.
Kavio::GameObject* FindGameObjectWithTag(uint16_t tag);
void FindGameObjectsWithTag(uint16_t tag, std::vector<Kavio::GameObject*>& result);
// The first enabled Camera (class 20 exactly) on an active "MainCamera" game object.
Kavio::Component* FindMainCamera();
// The tag's number; an undefined name raises "Tag: %s is not defined!" through
// the scripting host and answers -1.
int TagNameToIDChecked(const std::string& name);

void GetComponents(std::vector<Kavio::Component*>& result, const Kavio::GameObject& gameObject, int classID);
void GetComponentsInChildren(const Kavio::GameObject& gameObject, int classID, std::vector<Kavio::Component*>& result);
void GetComponentsInChildrenFiltered(const Kavio::GameObject& gameObject, bool includeInactive, int classID,
                                     std::vector<Kavio::Component*>& result);
Kavio::Component* GetComponentInParentsExact(const Kavio::GameObject& gameObject, int classID);
Kavio::Component* GetComponentInParents(const Kavio::GameObject& gameObject, int classID);
Kavio::Component* GetComponentByScript(const Kavio::GameObject& gameObject, int classID, Object* script);

// Type tests of the add and remove rules.
Object* ToMonoBehaviour(Object* object);
// The component's scripting class (its script class for a script behaviour,
// else the class bound to its class id).
ScriptingClass* ScriptingClassOfComponent(Kavio::Component& component);
bool IsComponentOfScriptingType(Kavio::Component& component, ScriptingClass* scriptingClass);
bool PlanHasScriptingType(const std::vector<PlanEntry>& entries, ScriptingClass* scriptingClass);
bool HasComponentDerivedFrom(const std::vector<PlanEntry>& entries, int classID);

// To every game object active in the hierarchy when the call starts, in
// ascending instance-id order, skipping those destroyed or deactivated
// before their turn.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

std::string GetComponentTypeName(Object* object);
std::string GetObjectDisplayName(Object* object);

void ResetAndAwakeObject(Object& object);
