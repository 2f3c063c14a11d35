#include "Runtime/Mono/ScriptingComponentQueries.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace
{
using Kavio::Component;
using Kavio::GameObject;

bool MatchesClassID(const GameObject& gameObject, int index, int wanted)
{
    const int classID = gameObject.GetComponentClassIDAtIndex(index);
    if (classID == wanted)
        return true;
    // These match only exactly.
    if (wanted == int(ClassID::Transform) || wanted == int(ClassID::Camera) || wanted == int(ClassID::Animation))
        return false;
    return Object::IsClassDerivedFrom(classID, wanted);
}

void CollectOnGameObject(GameObject& gameObject, MonoClass* klass, int classID, bool includeInactive,
                         std::vector<Component*>& result)
{
    if (!includeInactive && !gameObject.IsActive())
        return;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (classID != -1)
        {
            if (MatchesClassID(gameObject, i, classID))
                result.push_back(&gameObject.GetComponentAtIndex(i));
            continue;
        }
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), int(ClassID::MonoBehaviour)))
            continue;
        Component& component = gameObject.GetComponentAtIndex(i);
        if (IsComponentOfScriptingType(component, reinterpret_cast<ScriptingClass*>(klass)))
            result.push_back(&component);
    }
}

void CollectDownwards(GameObject& gameObject, MonoClass* klass, int classID, bool includeInactive,
                      std::vector<Component*>& result)
{
    CollectOnGameObject(gameObject, klass, classID, includeInactive, result);
    Transform* transform = gameObject.QueryTransform();
    if (!transform)
        return;
    for (int i = 0; i < transform->GetChildCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            CollectDownwards(*child, klass, classID, includeInactive, result);
}

int ClassIDOfScriptClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->ScriptClassToClassID(klass) : -1;
}

MonoClass* ClassOfSystemType(MonoReflectionType* systemType)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetScriptingTypeRegistry().GetClassFromSystemType(systemType) : nullptr;
}
} // namespace

namespace Scripting
{
void FindComponentsOfClass(GameObject& gameObject, MonoClass* klass, bool recursive, bool includeInactive,
                           bool towardsParents, std::vector<Component*>& result)
{
    if (!klass)
        return;
    const int classID = ClassIDOfScriptClass(klass);
    if (!recursive)
    {
        CollectOnGameObject(gameObject, klass, classID, includeInactive, result);
        return;
    }
    if (!towardsParents)
    {
        CollectDownwards(gameObject, klass, classID, includeInactive, result);
        return;
    }
    for (GameObject* level = &gameObject; level;)
    {
        CollectOnGameObject(*level, klass, classID, includeInactive, result);
        Transform* transform = level->QueryTransform();
        Transform* parent = transform ? transform->GetParent() : nullptr;
        level = parent ? parent->GetGameObjectPtr() : nullptr;
    }
}

MonoArray* CreateScriptingArrayFromObjects(const std::vector<Component*>& objects, MonoClass* elementClass)
{
    MonoArray* array = NewArray(elementClass, int(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
        SetArrayElementRef(array, int(i), ScriptingWrapperFor(objects[i]));
    return array;
}

MonoArray* GetComponentsOfType(GameObject& gameObject, MonoReflectionType* systemType, bool useSearchTypeAsElementType,
                               bool recursive, bool includeInactive, bool towardsParents)
{
    MonoClass* klass = ClassOfSystemType(systemType);
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* component = manager ? manager->GetScriptClassForClassID(int(ClassID::Component)) : nullptr;
    MonoClass* element = useSearchTypeAsElementType && klass ? klass : component;
    std::vector<Component*> found;
    // The engine array starts at 10 entries and doubles.
    found.reserve(10);
    FindComponentsOfClass(gameObject, klass, recursive, includeInactive, towardsParents, found);
    return CreateScriptingArrayFromObjects(found, element);
}

MonoObject* GetComponentOfClass(GameObject& gameObject, MonoClass* klass)
{
    std::vector<Component*> found;
    FindComponentsOfClass(gameObject, klass, false, true, false, found);
    return found.empty() ? nullptr : ScriptingWrapperFor(found.front());
}

MonoObject* GetComponentOfType(GameObject& gameObject, MonoReflectionType* systemType)
{
    if (!systemType)
    {
        RaiseArgumentException("Type cannot be null.");
        return nullptr;
    }
    return GetComponentOfClass(gameObject, ClassOfSystemType(systemType));
}
}
