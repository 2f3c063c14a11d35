/*
 * Answers questions about game objects and their components: by tag over the tagged active list,
 * by class up or down the transform hierarchy, and by scripting type through the scripting host.
 * Class tests use the id stored beside each component, so a reference is resolved only after its
 * class has matched. Functions that fill a vector append to it and leave earlier contents in
 * place. The rest sends a message to the active game objects, builds display names and resets
 * objects.
 */
#include "Runtime/Core/GameObjects/GameObjectQueries.h"

#include <set>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
const uint16_t kMainCameraTag = 5;

GameObject* OwnerOf(const Kavio::GameObjectListNode& node)
{
    return node.owner;
}

// Null for a root, for a game object without a transform and for a parent transform without a game
// object; the walks up the parents end there.
GameObject* ParentGameObject(const GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    Transform* parent = transform ? transform->GetParent() : nullptr;
    return parent ? parent->GetGameObjectPtr() : nullptr;
}

// Pre-order over the hierarchy with an explicit stack; a game object met
// twice (a damaged hierarchy) is not walked again.
template <class Visit>
void WalkHierarchy(const GameObject& root, Visit visit)
{
    std::vector<const GameObject*> stack(1, &root);
    std::set<const GameObject*> seen;
    while (!stack.empty())
    {
        const GameObject* gameObject = stack.back();
        stack.pop_back();
        if (!seen.insert(gameObject).second)
            continue;
        visit(*gameObject);
        Transform* transform = gameObject->QueryTransform();
        if (!transform)
            continue;
        // Children are pushed last to first because the stack reverses them: for children A, B, C
        // the pushes are C, B, A, so A and its whole subtree are visited before B.
        for (int i = transform->GetChildCount(); i-- > 0;)
        {
            Transform* child = transform->GetChildPtr(i);
            if (GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr)
                stack.push_back(childObject);
        }
    }
}
} // namespace

// The earliest member of the list wins when several share the tag. Inactive game objects are not
// in the list, nor are untagged ones, so tag 0 finds nothing.
GameObject* FindGameObjectWithTag(uint16_t tag)
{
    for (const Kavio::GameObjectListNode& node : GetGameObjectManager().m_TaggedNodes)
    {
        GameObject* gameObject = OwnerOf(node);
        if (gameObject && gameObject->GetTag() == tag)
            return gameObject;
    }
    return nullptr;
}

void FindGameObjectsWithTag(uint16_t tag, std::vector<GameObject*>& result)
{
    for (const Kavio::GameObjectListNode& node : GetGameObjectManager().m_TaggedNodes)
    {
        GameObject* gameObject = OwnerOf(node);
        if (gameObject && gameObject->GetTag() == tag)
            result.push_back(gameObject);
    }
}

// A tagged game object whose camera is missing or disabled does not end the search; the next
// tagged one is tried.
Component* FindMainCamera()
{
    for (const Kavio::GameObjectListNode& node : GetGameObjectManager().m_TaggedNodes)
    {
        GameObject* gameObject = OwnerOf(node);
        if (!gameObject || gameObject->GetTag() != kMainCameraTag)
            continue;
        Component* camera = gameObject->QueryComponentExactClassID(ClassID::Camera);
        // The class test comes before the cast, since GetEnabled may only be called on a
        // Behaviour.
        if (camera && camera->IsDerivedFrom(Behaviour::kClassID) && static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}

// Raises a scripting exception for an undefined name; if that call returns, the caller still
// receives -1 and must not use it as a tag.
int TagNameToIDChecked(const std::string& name)
{
    const int tag = TagNameToID(name);
    if (tag == -1)
        GetScriptingHostInterface().RaiseKavioException(Format("Tag: %s is not defined!", name.c_str()));
    return tag;
}

void GetComponents(std::vector<Component*>& result, const GameObject& gameObject, int classID)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), classID))
            continue;
        // A stored class id can match while its reference resolves to nothing, so null is left out
        // of the result.
        if (Component* component = gameObject.GetComponentPtrAtIndex(i))
            result.push_back(component);
    }
}

// The starting game object is included, and inactive ones are searched too.
void GetComponentsInChildren(const GameObject& gameObject, int classID, std::vector<Component*>& result)
{
    WalkHierarchy(gameObject, [&](const GameObject& each) { GetComponents(result, each, classID); });
}

void GetComponentsInChildrenFiltered(const GameObject& gameObject, bool includeInactive, int classID,
                                     std::vector<Component*>& result)
{
    WalkHierarchy(gameObject, [&](const GameObject& each) {
        // Only the visit is filtered, not the walk: the children of an inactive game object are
        // still reached and tested on their own state.
        if (includeInactive || each.IsActive())
            GetComponents(result, each, classID);
    });
}

// Starts at the game object itself, so its own component wins over one on a parent. The insert
// into the seen set fails on a repeat, which ends the loop if the parents form a cycle.
Component* GetComponentInParentsExact(const GameObject& gameObject, int classID)
{
    std::set<const GameObject*> seen;
    for (const GameObject* walk = &gameObject; walk && seen.insert(walk).second; walk = ParentGameObject(*walk))
    {
        if (Component* component = walk->QueryComponentExactClassID(classID))
            return component;
    }
    return nullptr;
}

// Same walk as the exact version, but a component of a derived class matches as well.
Component* GetComponentInParents(const GameObject& gameObject, int classID)
{
    std::set<const GameObject*> seen;
    for (const GameObject* walk = &gameObject; walk && seen.insert(walk).second; walk = ParentGameObject(*walk))
    {
        if (Component* component = walk->QueryComponentByClassID(classID))
            return component;
    }
    return nullptr;
}

// The script matters only for MonoBehaviour; other class ids ignore it. A null script, or one
// without a class, gives null instead of the first MonoBehaviour found.
Component* GetComponentByScript(const GameObject& gameObject, int classID, Object* script)
{
    if (classID != ClassID::MonoBehaviour)
        return gameObject.QueryComponentByClassID(classID);
    ScriptingHostInterface& host = GetScriptingHostInterface();
    ScriptingClass* scriptClass = script ? host.GetClassOfScript(script) : nullptr;
    if (!scriptClass)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), ClassID::MonoBehaviour))
            continue;
        Component* behaviour = gameObject.GetComponentPtrAtIndex(i);
        // A behaviour without a scripting wrapper is passed over before its script class is asked
        // for.
        if (!behaviour || !host.ScriptingWrapperFor(behaviour))
            continue;
        ScriptingClass* wrapperClass = host.GetScriptClassOfBehaviour(behaviour);
        // A script class derived from the requested one also matches, and the first match in
        // component order is returned.
        if (wrapperClass && host.IsSubclassOf(wrapperClass, scriptClass))
            return behaviour;
    }
    return nullptr;
}

Object* ToMonoBehaviour(Object* object)
{
    return object && object->IsDerivedFrom(ClassID::MonoBehaviour) ? object : nullptr;
}

// MonoBehaviours share one class id whatever their script, so their scripting class is taken from
// the instance; for other components the class id is enough.
ScriptingClass* ScriptingClassOfComponent(Component& component)
{
    ScriptingHostInterface& host = GetScriptingHostInterface();
    if (component.IsDerivedFrom(ClassID::MonoBehaviour))
        return host.GetScriptClassOfBehaviour(&component);
    return host.GetScriptingClassForClassID(component.GetCachedClassID());
}

bool IsComponentOfScriptingType(Component& component, ScriptingClass* scriptingClass)
{
    ScriptingClass* own = ScriptingClassOfComponent(component);
    return own && scriptingClass && GetScriptingHostInterface().IsSubclassOf(own, scriptingClass);
}

// Makes the same choice as ScriptingClassOfComponent, but from plan entries: a MonoBehaviour entry
// carries its scripting class, as its class id cannot tell scripts apart. A null requested class
// matches nothing.
bool PlanHasScriptingType(const std::vector<PlanEntry>& entries, ScriptingClass* scriptingClass)
{
    if (!scriptingClass)
        return false;
    ScriptingHostInterface& host = GetScriptingHostInterface();
    for (const PlanEntry& entry : entries)
    {
        ScriptingClass* own = Object::IsClassDerivedFrom(entry.classID, ClassID::MonoBehaviour)
                                  ? entry.scriptingClass
                                  : host.GetScriptingClassForClassID(entry.classID);
        if (own && host.IsSubclassOf(own, scriptingClass))
            return true;
    }
    return false;
}

bool HasComponentDerivedFrom(const std::vector<PlanEntry>& entries, int classID)
{
    for (const PlanEntry& entry : entries)
    {
        if (Object::IsClassDerivedFrom(entry.classID, classID))
            return true;
    }
    return false;
}

// Works in two passes because a message handler may destroy or deactivate other game objects. The
// first pass keeps instance ids, not pointers that could dangle; the second looks each id up again
// and rechecks activity. The set orders delivery by ascending id: 30, -4, 12 are sent to as -4,
// 12, 30. Game objects activated during the sending are not added.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    Object::FindObjectsOfType(GameObject::kClassID, &gameObjects, false);
    std::set<int> ids;
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActive())
            ids.insert(object->GetInstanceID());
    }
    for (int id : ids)
    {
        Object* object = Object::FindByInstanceID(id);
        if (!object || !object->IsDerivedFrom(GameObject::kClassID))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActive())
            gameObject->SendMessageToComponents(message, data);
    }
}

// Null gives an empty string. A script class Mover gives "Mover (Script)", while other objects
// give their plain class name.
std::string GetComponentTypeName(Object* object)
{
    if (!object)
        return std::string();
    if (object->IsDerivedFrom(ClassID::MonoBehaviour))
    {
        ScriptingHostInterface& host = GetScriptingHostInterface();
        return host.GetClassName(host.GetScriptClassOfBehaviour(static_cast<Component*>(object))) + " (Script)";
    }
    return object->GetClassName();
}

// For an object named Door, a Transform gives "Door (KavioEngine.Transform)" and a script class
// Mover gives "Door (Mover)", without the prefix.
std::string GetObjectDisplayName(Object* object)
{
    if (!object)
        return "null";
    std::string typeName;
    if (object->IsDerivedFrom(ClassID::MonoBehaviour))
    {
        ScriptingHostInterface& host = GetScriptingHostInterface();
        typeName = host.GetClassName(host.GetScriptClassOfBehaviour(static_cast<Component*>(object)));
    }
    else
        typeName = "KavioEngine." + object->GetClassName();
    return Format("%s (%s)", object->GetName(), typeName.c_str());
}

// The awake call comes last so that it works on the reset values, not the old ones.
void ResetAndAwakeObject(Object& object)
{
    object.Reset();
    object.ResetWithContext();
    object.AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}
