#include "Runtime/Core/GameObjects/GameObjectScripting.h"

#include <string>

#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Interfaces/ScriptingHostInterface.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{

void* WrapperOrLog(Component* component, const std::string& error, int contextInstanceID)
{
    if (component)
        return GetScriptingHostInterface().ScriptingWrapperFor(component);
    LogMessage(error, 0, "", __LINE__, kModeLog, contextInstanceID);
    return nullptr;
}
} // namespace

GameObject* CreateGameObjectForScripting(const char* name)
{
    return CreateGameObject(name ? name : "New Game Object", "Transform", nullptr);
}

void* AddComponentByNameForScripting(GameObject* gameObject, const char* className)
{
    if (!gameObject)
        return nullptr;
    std::string error;
    Component* component = AddComponentByName(*gameObject, className, &error);
    return WrapperOrLog(component, error, gameObject->GetInstanceID());
}

void* AddComponentByTypeForScripting(GameObject& gameObject, void* managedType)
{
    ScriptingHostInterface& host = GetScriptingHostInterface();
    ScriptingClass* klass = host.GetClassFromSystemType(managedType);
    if (!klass)
        return nullptr;
    int classID;
    ScriptingClass* scriptClass = nullptr;
    ScriptingClass* behaviourBase = host.GetScriptBehaviourBaseClass();
    if (behaviourBase && host.IsSubclassOf(klass, behaviourBase))
    {
        classID = ClassID::MonoBehaviour;
        scriptClass = klass;
        if (!host.FindScriptForClass(klass))
            host.CreateScriptForClass(klass);
    }
    else
        classID = Object::StringToClassID(host.GetClassName(klass));
    std::string error;
    Component* component = AddComponent(gameObject, classID, scriptClass, &error);
    return WrapperOrLog(component, error, gameObject.GetInstanceID());
}
