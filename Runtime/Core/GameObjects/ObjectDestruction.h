#pragma once

// Immediate destruction of engine objects from game code, with its rules.
//
// DestroyObjectChecked refuses destruction where it would break a running
// operation (physics or animation callbacks, an activation pass, twice) and
// refuses to remove a component another component of the same game object
// depends on; refusals are reported as errors and leave every object alive and
// unchanged. A game object is destroyed with its whole hierarchy: every
// component is deactivated and told it will be destroyed before anything is
// freed, then the hierarchy is freed children first, each game object's
// components before the game object, under one hold of the object-registry
// lock. Main thread.

#include <string>
#include <vector>

class Object;
namespace Kavio
{
class Component;
class GameObject;
} // namespace Kavio

void DestroyObjectChecked(Object* object, bool force = false);
// The dependency check; empties `error` when removal is allowed.
bool CanRemoveComponent(Kavio::Component& component, std::string& error);
void DestroyGameObjectHierarchy(Kavio::GameObject& gameObject);
// Null entries are skipped.
void DestroyObjects(std::vector<Object*>& batch);
// Ids not in memory give null entries; nothing is loaded.
void DestroyObjectsByInstanceID(const int* instanceIDs, int count);
