// The internal calls of GameObject.

#include <vector>

#include "Runtime/Core/GameObjects/GameObjectScripting.h"
#include "Runtime/Core/GameObjects/PrimitiveObjects.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/ObjectFamilyBindings.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGameObjectBindings
{
using namespace ObjectFamilyBindings;

void GameObject_Internal_CreateGameObject(MonoObject* self, MonoString* name)
{
    const std::string text = Scripting::ToStdString(name);
    Kavio::GameObject* gameObject = CreateGameObjectForScripting(name ? text.c_str() : nullptr);
    Scripting::ConnectScriptingWrapper(gameObject, self);
}

MonoObject* GameObject_CreatePrimitive(int type)
{
    return Scripting::ScriptingWrapperFor(CreatePrimitive(type));
}

MonoObject* GameObject_Find(MonoString* name)
{
    Transform* found = FindGameObjectByPath(Scripting::ToStdString(name).c_str());
    return found ? Scripting::ScriptingWrapperFor(found->GetGameObjectPtr()) : nullptr;
}

MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    const int id = TagOfManagedName(tag);
    return id >= 0 ? Scripting::ScriptingWrapperFor(FindGameObjectWithTag(uint16_t(id))) : nullptr;
}

// One list for every call, cleared and reused: a call allocates only the
// managed array it returns.
std::vector<Kavio::GameObject*>& TaggedGameObjects()
{
    static std::vector<Kavio::GameObject*> s_List;
    return s_List;
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    const int id = TagOfManagedName(tag);
    if (id < 0)
        return nullptr;
    std::vector<Kavio::GameObject*>& list = TaggedGameObjects();
    list.clear();
    FindGameObjectsWithTag(uint16_t(id), list);
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::GameObject)), int(list.size()));
    // GameObject derives from Object alone: the pointers are the same.
    Scripting::FillArrayWithWrappers(array, reinterpret_cast<Object* const*>(list.data()), int(list.size()));
    list.clear();
    return array;
}

MonoObject* GameObject_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? Scripting::GetComponentOfType(*gameObject, type) : nullptr;
}

MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? Scripting::GetComponentByName(*gameObject, Scripting::ToStdString(type).c_str()) : nullptr;
}

MonoArray* GameObject_GetComponentsInternal(MonoObject* self, MonoReflectionType* type,
                                            bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive,
                                            bool reverse)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? Scripting::GetComponentsOfType(*gameObject, type, useSearchTypeAsArrayReturnType, recursive,
                                                       includeInactive, reverse)
                      : nullptr;
}

template <int kClassID, bool kExact> MonoObject* GameObject_GetComponentOfClass(MonoObject* self)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? ComponentWrapperOfClass(*gameObject, kClassID, kExact) : nullptr;
}

int GameObject_get_layer(MonoObject* self)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? int(gameObject->GetLayer()) : 0;
}

void GameObject_set_layer(MonoObject* self, int layer)
{
    if (Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self))
        gameObject->SetLayer(uint32_t(layer));
}

bool GameObject_get_activeSelf(MonoObject* self)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject && gameObject->IsSelfActive();
}

bool GameObject_get_activeInHierarchy(MonoObject* self)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject && gameObject->IsActive();
}

void GameObject_SetActive(MonoObject* self, bool active)
{
    if (Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self))
        gameObject->SetActive(active);
}

void GameObject_SetActiveRecursively(MonoObject* self, bool active)
{
    if (Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self))
        gameObject->SetActiveRecursively(active);
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? TagNameOf(*gameObject) : nullptr;
}

void GameObject_set_tag(MonoObject* self, MonoString* tag)
{
    if (Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self))
        SetTagFromManagedName(*gameObject, tag);
}

bool GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject && HasManagedTag(*gameObject, tag);
}

template <MessageDirection kDirection>
void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    if (Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self))
        SendMessageByName(*gameObject, methodName, value, kDirection);
}

MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    if (!gameObject)
        return nullptr;
    return static_cast<MonoObject*>(
        AddComponentByNameForScripting(gameObject, Scripting::ToStdString(className).c_str()));
}

MonoObject* GameObject_Internal_AddComponentWithType(MonoObject* self, MonoReflectionType* type)
{
    Kavio::GameObject* gameObject = Scripting::GetReceiver<Kavio::GameObject>(self);
    return gameObject ? static_cast<MonoObject*>(AddComponentByTypeForScripting(*gameObject, type)) : nullptr;
}

void GameObject_PlayAnimation(MonoObject*, MonoObject*)
{
    ErrorString("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();");
}

void GameObject_StopAnimation(MonoObject*)
{
    ErrorString("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
}

bool GameObject_get_isStatic(MonoObject* self)
{
    Scripting::GetReceiver<Kavio::GameObject>(self);
    return false;
}

void GameObject_set_isStatic(MonoObject* self, bool)
{
    Scripting::GetReceiver<Kavio::GameObject>(self);
}

const char* const kNames[] = {
    "KavioEngine.GameObject::Internal_CreateGameObject",
    "KavioEngine.GameObject::CreatePrimitive",
    "KavioEngine.GameObject::Find",
    "KavioEngine.GameObject::FindGameObjectWithTag",
    "KavioEngine.GameObject::FindGameObjectsWithTag",
    "KavioEngine.GameObject::GetComponent",
    "KavioEngine.GameObject::GetComponentByName",
    "KavioEngine.GameObject::GetComponentsInternal",
    "KavioEngine.GameObject::get_transform",
    "KavioEngine.GameObject::get_camera",
    "KavioEngine.GameObject::get_light",
    "KavioEngine.GameObject::get_animation",
    "KavioEngine.GameObject::get_rigidbody",
    "KavioEngine.GameObject::get_rigidbody2D",
    "KavioEngine.GameObject::get_constantForce",
    "KavioEngine.GameObject::get_renderer",
    "KavioEngine.GameObject::get_audio",
    "KavioEngine.GameObject::get_guiText",
    "KavioEngine.GameObject::get_networkView",
    "KavioEngine.GameObject::get_guiElement",
    "KavioEngine.GameObject::get_guiTexture",
    "KavioEngine.GameObject::get_collider",
    "KavioEngine.GameObject::get_collider2D",
    "KavioEngine.GameObject::get_hingeJoint",
    "KavioEngine.GameObject::get_particleEmitter",
    "KavioEngine.GameObject::get_particleSystem",
    "KavioEngine.GameObject::get_layer",
    "KavioEngine.GameObject::set_layer",
    "KavioEngine.GameObject::get_activeSelf",
    "KavioEngine.GameObject::get_activeInHierarchy",
    "KavioEngine.GameObject::get_active",
    "KavioEngine.GameObject::SetActive",
    "KavioEngine.GameObject::set_active",
    "KavioEngine.GameObject::SetActiveRecursively",
    "KavioEngine.GameObject::get_tag",
    "KavioEngine.GameObject::set_tag",
    "KavioEngine.GameObject::CompareTag",
    "KavioEngine.GameObject::SendMessage",
    "KavioEngine.GameObject::SendMessageUpwards",
    "KavioEngine.GameObject::BroadcastMessage",
    "KavioEngine.GameObject::AddComponent",
    "KavioEngine.GameObject::Internal_AddComponentWithType",
    "KavioEngine.GameObject::PlayAnimation",
    "KavioEngine.GameObject::StopAnimation",
    "KavioEngine.GameObject::get_isStatic",
    "KavioEngine.GameObject::get_isStaticBatchable",
    "KavioEngine.GameObject::set_isStatic",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&GameObject_Internal_CreateGameObject),
    reinterpret_cast<const void*>(&GameObject_CreatePrimitive),
    reinterpret_cast<const void*>(&GameObject_Find),
    reinterpret_cast<const void*>(&GameObject_FindGameObjectWithTag),
    reinterpret_cast<const void*>(&GameObject_FindGameObjectsWithTag),
    reinterpret_cast<const void*>(&GameObject_GetComponent),
    reinterpret_cast<const void*>(&GameObject_GetComponentByName),
    reinterpret_cast<const void*>(&GameObject_GetComponentsInternal),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Transform), true>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Camera), true>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Light), true>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Animation), true>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Rigidbody), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Rigidbody2D), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::ConstantForce), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Renderer), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::AudioSource), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::GUIText), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::NetworkView), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::GUIElement), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::GUITexture), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Collider), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::Collider2D), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::HingeJoint), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::ParticleEmitter), false>),
    reinterpret_cast<const void*>(&GameObject_GetComponentOfClass<int(ClassID::ParticleSystem), false>),
    reinterpret_cast<const void*>(&GameObject_get_layer),
    reinterpret_cast<const void*>(&GameObject_set_layer),
    reinterpret_cast<const void*>(&GameObject_get_activeSelf),
    reinterpret_cast<const void*>(&GameObject_get_activeInHierarchy),
    reinterpret_cast<const void*>(&GameObject_get_activeInHierarchy),
    reinterpret_cast<const void*>(&GameObject_SetActive),
    reinterpret_cast<const void*>(&GameObject_SetActive),
    reinterpret_cast<const void*>(&GameObject_SetActiveRecursively),
    reinterpret_cast<const void*>(&GameObject_get_tag),
    reinterpret_cast<const void*>(&GameObject_set_tag),
    reinterpret_cast<const void*>(&GameObject_CompareTag),
    reinterpret_cast<const void*>(&GameObject_SendMessage<kMessageToGameObject>),
    reinterpret_cast<const void*>(&GameObject_SendMessage<kMessageUpwards>),
    reinterpret_cast<const void*>(&GameObject_SendMessage<kMessageBroadcast>),
    reinterpret_cast<const void*>(&GameObject_AddComponent),
    reinterpret_cast<const void*>(&GameObject_Internal_AddComponentWithType),
    reinterpret_cast<const void*>(&GameObject_PlayAnimation),
    reinterpret_cast<const void*>(&GameObject_StopAnimation),
    reinterpret_cast<const void*>(&GameObject_get_isStatic),
    reinterpret_cast<const void*>(&GameObject_get_isStatic),
    reinterpret_cast<const void*>(&GameObject_set_isStatic),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGameObjectBindings

void RegisterBindingUnit_KavioEngineGameObject()
{
    RegisterBindingUnit(KavioEngineGameObjectBindings::kNames, KavioEngineGameObjectBindings::kFunctions);
}
