#include "Runtime/Core/GameObjects/ObjectDestruction.h"

#include <set>

#include "Runtime/Core/GameObjects/ComponentRequirements.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{

const char* const kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char* const kGameObjectBeingActivated = "Cannot destroy GameObject while it is being activated or deactivated.";

Transform* ParentTransform(GameObject& gameObject)
{
    Transform* transform = gameObject.QueryTransform();
    return transform ? transform->GetParent() : nullptr;
}

// The children's game objects in the transform's child order.
std::vector<GameObject*> ChildGameObjects(GameObject& gameObject)
{
    std::vector<GameObject*> children;
    Transform* transform = gameObject.QueryTransform();
    for (int i = 0; transform && i < transform->GetChildCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        if (GameObject* childObject = child ? child->GetGameObjectPtr() : nullptr)
            children.push_back(childObject);
    }
    return children;
}

// Announce: pre-order; a game object being activated is reported and its
// subtree is not announced. Returns the number of objects to destroy.
size_t AnnounceHierarchy(GameObject& root)
{
    size_t total = 0;
    std::vector<GameObject*> stack(1, &root);
    std::set<GameObject*> seen;
    while (!stack.empty())
    {
        GameObject* gameObject = stack.back();
        stack.pop_back();
        if (!seen.insert(gameObject).second)
            continue;
        if (gameObject->IsActivating())
        {
            ErrorStringObject(kGameObjectBeingActivated, gameObject->GetInstanceID());
            continue;
        }
        gameObject->WillDestroyGameObject();
        total += size_t(gameObject->GetComponentCount()) + 1;
        std::vector<GameObject*> children = ChildGameObjects(*gameObject);
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back(children[i]);
    }
    return total;
}

void AppendForDestruction(Object& object, std::vector<Object*>& batch)
{
    if (object.IsPersistent())
    {
        GetPersistentObjectLoader().MakeObjectUnpersistent(object.GetInstanceID(), kUnpersistRecordDestroyed);
        object.SetPersistent(false);
    }
    batch.push_back(&object);
}

// Post-order: each child's subtree (child order), then the game object's
// components (list order), then the game object.
void CollectHierarchy(GameObject& root, std::vector<Object*>& batch)
{
    struct Frame
    {
        GameObject* gameObject;
        std::vector<GameObject*> children;
        size_t next;
    };
    std::set<GameObject*> seen;
    std::vector<Frame> stack;
    seen.insert(&root);
    stack.push_back(Frame {&root, ChildGameObjects(root), 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next < top.children.size())
        {
            GameObject* child = top.children[top.next++];
            if (seen.insert(child).second)
                stack.push_back(Frame {child, ChildGameObjects(*child), 0});
            continue;
        }
        GameObject& gameObject = *top.gameObject;
        stack.pop_back();
        if (gameObject.IsActivating())
        {
            if (Transform* transform = gameObject.QueryTransform())
                transform->RemoveFromParent();
            ErrorStringObject(kGameObjectBeingActivated, gameObject.GetInstanceID());
        }
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (Component* component = gameObject.GetComponentPtrAtIndex(i))
                AppendForDestruction(*component, batch);
        }
        AppendForDestruction(gameObject, batch);
    }
}

bool StillAlive(int instanceID, const Object* object)
{
    return Object::FindByInstanceID(instanceID) == object;
}

void DestroyComponentChecked(Component& component, bool force)
{
    ScriptingHostInterface& host = GetScriptingHostInterface();
    if (component.IsDerivedFrom(ClassID::MonoBehaviour) && host.IsBehaviourBeingDestroyed(&component))
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject)
    {
        component.OnWillBeDestroyed();
        Object::Delete(&component);
        return;
    }
    if (IsImmediateDestroyForbidden())
    {
        ErrorStringObject("Destroying components immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          component.GetInstanceID());
        return;
    }
    if (gameObject->IsDestroying())
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    if (gameObject->IsActivating())
    {
        ErrorStringObject("Cannot destroy Component while GameObject is being activated or deactivated.",
                          gameObject->GetInstanceID());
        return;
    }
    // Force skips the dependency check only: a game object never loses its
    // transform, which every hierarchy walk relies on.
    if (!force || component.GetCachedClassID() == ClassID::Transform)
    {
        std::string error;
        if (!CanRemoveComponent(component, error))
        {
            ErrorStringObject(error, component.GetInstanceID());
            return;
        }
    }
    const int instanceID = component.GetInstanceID();
    if (gameObject->IsActive())
    {
        component.Deactivate(DeactivateMode::kDestroyingComponent);
        if (!StillAlive(instanceID, &component))
            return;
    }
    component.OnWillBeDestroyed();
    if (!StillAlive(instanceID, &component))
        return;
    // The callbacks may have changed the list: look the entry up again.
    const int index = gameObject->GetComponentIndex(&component);
    if (index == -1)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    Object::Delete(&component);
}

void DestroyGameObjectChecked(GameObject& gameObject)
{
    if (IsImmediateDestroyForbidden())
    {
        ErrorStringObject("Destroying GameObjects immediately is not permitted during physics trigger/contact, "
                          "animation event callbacks or OnValidate. You must use Destroy instead.",
                          gameObject.GetInstanceID());
        return;
    }
    if (gameObject.IsDestroying())
    {
        ErrorString(kDestroyedTwice);
        return;
    }
    Transform* parent = ParentTransform(gameObject);
    GameObject* parentObject = parent ? parent->GetGameObjectPtr() : nullptr;
    if (gameObject.IsActivating() || (parentObject && parentObject->IsActivating()))
    {
        ErrorStringObject(kGameObjectBeingActivated, gameObject.GetInstanceID());
        return;
    }
    DestroyGameObjectHierarchy(gameObject);
}

// The component's type name for the dependency text.
std::string ComponentKindName(Component& component)
{
    return GetComponentTypeName(&component);
}
} // namespace

void DestroyObjectChecked(Object* object, bool force)
{
    if (!object)
        return;
    if (object->IsDerivedFrom(Component::kClassID))
        DestroyComponentChecked(*static_cast<Component*>(object), force);
    else if (object->IsDerivedFrom(GameObject::kClassID))
        DestroyGameObjectChecked(*static_cast<GameObject*>(object));
    else if (object->IsDerivedFrom(ClassID::AssetBundle))
        ErrorStringObject("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.",
                          object->GetInstanceID());
    else
        Object::Delete(object);
}

bool CanRemoveComponent(Component& component, std::string& error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject || gameObject->GetComponentIndex(&component) == -1)
        return false;
    const int classID = component.GetCachedClassID();
    if (classID == ClassID::Transform)
    {
        error = Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, please call "
                       "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                       gameObject->GetName());
        return false;
    }

    ScriptingHostInterface& host = GetScriptingHostInterface();
    const bool isScript = component.IsDerivedFrom(ClassID::MonoBehaviour);
    ScriptingClass* ownScriptClass = isScript ? host.GetScriptClassOfBehaviour(&component) : nullptr;
    std::string dependents;
    int sameKind = 0;
    auto addDependent = [&dependents](const std::string& name) {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int entryClass = gameObject->GetComponentClassIDAtIndex(i);
        Component* entry = gameObject->GetComponentPtrAtIndex(i);
        if (entryClass == classID)
        {
            if (!isScript || (entry && host.GetScriptClassOfBehaviour(entry) == ownScriptClass))
                ++sameKind;
        }
        const std::vector<int>& required = FindRequiredComponents(entryClass);
        for (int requiredID : required)
        {
            if (requiredID == classID)
            {
                addDependent(Object::ClassIDToString(entryClass));
                break;
            }
        }
        if (entryClass == ClassID::MonoBehaviour && entry && entry != &component)
        {
            ScriptingClass* scriptClass = host.GetScriptClassOfBehaviour(entry);
            std::vector<ScriptingClass*> types;
            host.GetRequiredComponents(scriptClass, types);
            for (ScriptingClass* type : types)
            {
                if (!IsComponentOfScriptingType(component, type))
                    continue;
                bool met = false;
                for (int j = 0; j < gameObject->GetComponentCount() && !met; ++j)
                {
                    Component* other = gameObject->GetComponentPtrAtIndex(j);
                    met = other && other != &component && other != entry && IsComponentOfScriptingType(*other, type);
                }
                if (!met)
                    addDependent(host.GetClassName(scriptClass) + " (Script)");
            }
        }
    }
    if (!dependents.empty() && sameKind <= 1)
    {
        error = Format("Can't remove %s because %s depends on it", ComponentKindName(component).c_str(),
                       dependents.c_str());
        return false;
    }
    error.clear();
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    gameObject.Deactivate(DeactivateMode::kDestroyingGameObject);
    const size_t total = AnnounceHierarchy(gameObject);
    if (Transform* transform = gameObject.QueryTransform())
        transform->RemoveFromParent();
    std::vector<Object*> batch;
    batch.reserve(total);
    CollectHierarchy(gameObject, batch);
    DestroyObjects(batch);
}

void DestroyObjects(std::vector<Object*>& batch)
{
    // An object listed twice is destroyed once.
    std::set<Object*> destroyed;
    LockObjectRegistry();
    for (Object* object : batch)
    {
        if (!object || !destroyed.insert(object).second)
            continue;
        Object::UnregisterInstance(object);
        Object::DestructAndFree(object);
    }
    UnlockObjectRegistry();
    batch.clear();
}

void DestroyObjectsByInstanceID(const int* instanceIDs, int count)
{
    if (!instanceIDs || count <= 0)
        return;
    std::vector<Object*> batch;
    batch.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        batch.push_back(Object::FindByInstanceID(instanceIDs[i]));
    DestroyObjects(batch);
}
