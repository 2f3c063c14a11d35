#include "Runtime/Mono/ScriptMessages.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace Scripting
{
bool SendScriptMessage(Kavio::GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = false;
    // The list may change under a receiver: its size is read again each time.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != int(ClassID::MonoBehaviour))
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentPtrAtIndex(i));
        ScriptingMethod* method = behaviour ? behaviour->FindMethodByName(name) : nullptr;
        if (!method)
            continue;
        behaviour->CallMethodOrCoroutine(method, argument);
        received = true;
        if (Object::FindByInstanceID(gameObjectID) != &gameObject)
            return true;
    }
    return received;
}

bool BroadcastScriptMessage(Kavio::GameObject& gameObject, const char* name, MonoObject* argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = SendScriptMessage(gameObject, name, argument);
    if (Object::FindByInstanceID(gameObjectID) != &gameObject)
        return received;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (int i = 0; transform && i < transform->GetChildCount(); ++i)
    {
        const int transformID = transform->GetInstanceID();
        if (Kavio::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            received = BroadcastScriptMessage(*child, name, argument) || received;
        if (Object::FindByInstanceID(transformID) != transform)
            break;
    }
    return received;
}

bool SendScriptMessageUpwards(Kavio::GameObject& gameObject, const char* name, MonoObject* argument)
{
    const int gameObjectID = gameObject.GetInstanceID();
    bool received = SendScriptMessage(gameObject, name, argument);
    if (Object::FindByInstanceID(gameObjectID) != &gameObject)
        return received;
    Transform* transform = gameObject.QueryComponent<Transform>();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent; parent = parent->GetParent())
    {
        const int parentID = parent->GetInstanceID();
        if (Kavio::GameObject* owner = parent->GetGameObjectPtr())
            received = SendScriptMessage(*owner, name, argument) || received;
        if (Object::FindByInstanceID(parentID) != parent)
            break;
    }
    return received;
}
}
