// The internal calls of Component: its game object, the component getters
// and the game-object calls made through a component.

#include "Runtime/Mono/ScriptingComponentQueries.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/ObjectFamilyBindings.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineComponentBindings
{
using namespace ObjectFamilyBindings;

// Resolves the receiver itself instead of using GameObjectOfComponentReceiver, since it wants the
// wrapper of the game object rather than a call on it.
MonoObject* Component_InternalGetGameObject(MonoObject* self)
{
    Kavio::Component* component = Scripting::GetReceiver<Kavio::Component>(self);
    // Only the component is tested here. Its game object pointer goes to ScriptingWrapperFor as it
    // is, so a component without a game object is left to that function.
    return component ? Scripting::ScriptingWrapperFor(component->GetGameObjectPtr()) : nullptr;
}

// One getter per managed property: the first component of the class on the
// receiver's game object.
template <int kClassID, bool kExact> MonoObject* Component_GetComponentOfClass(MonoObject* self)
{
    // The class id and the exact flag are template arguments because the managed getter passes
    // nothing but the receiver. Each instantiation is a separate function with its own address,
    // which is what kFunctions needs. For example, get_camera is bound to the instantiation for
    // ClassID::Camera with kExact true.
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    return gameObject ? ComponentWrapperOfClass(*gameObject, kClassID, kExact) : nullptr;
}

// Takes the class at run time from the managed type object, where Component_GetComponentOfClass
// has it fixed at compile time. A null result can mean that the receiver gave no game object.
MonoObject* Component_GetComponent(MonoObject* self, MonoReflectionType* type)
{
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    return gameObject ? Scripting::GetComponentOfType(*gameObject, type) : nullptr;
}

MonoArray* Component_GetComponents(MonoObject* self, MonoReflectionType* type)
{
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    // Differs from Component_GetComponentsWithCorrectReturnType in the first flag alone, false
    // here and true there. The other three flags must stay equal in both if the two calls are to
    // keep searching alike. Without a game object the result is a null array, not an empty one.
    return gameObject ? Scripting::GetComponentsOfType(*gameObject, type, false, false, true, false) : nullptr;
}

// Same lookup as Component_GetComponents with the first flag set, so a change to the search
// belongs in both functions.
MonoArray* Component_GetComponentsWithCorrectReturnType(MonoObject* self, MonoReflectionType* type)
{
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    return gameObject ? Scripting::GetComponentsOfType(*gameObject, type, true, false, true, false) : nullptr;
}

// False without a game object, never an exception (beyond a missing receiver).
bool Component_get_active(MonoObject* self)
{
    Kavio::Component* component = Scripting::GetReceiver<Kavio::Component>(self);
    // Spelled out in two null-tested steps instead of calling GameObjectOfComponentReceiver, so
    // that a component with no game object simply yields null here and the getter answers false.
    Kavio::GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr;
    return gameObject && gameObject->IsActive();
}

// Unlike the getter, this goes through GameObjectOfComponentReceiver, so the two treat a component
// without a game object by different paths. Here the call ends with no state changed.
void Component_set_active(MonoObject* self, bool active)
{
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    if (!gameObject)
        return;
    if (active)
        gameObject->Activate();
    else
        gameObject->Deactivate();
}

MonoString* Component_get_tag(MonoObject* self)
{
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    // Null stands for no game object, which keeps it distinct from any tag string that TagNameOf
    // returns.
    return gameObject ? TagNameOf(*gameObject) : nullptr;
}

// The tag string is handed on unconverted and unchecked. SetTagFromManagedName deals with null or
// unknown names, and it is not reached without a game object.
void Component_set_tag(MonoObject* self, MonoString* tag)
{
    if (Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self))
        SetTagFromManagedName(*gameObject, tag);
}

bool Component_CompareTag(MonoObject* self, MonoString* tag)
{
    Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self);
    // The short circuit keeps the tag from being looked at when there is no game object, and the
    // answer is then false whatever the tag.
    return gameObject && HasManagedTag(*gameObject, tag);
}

// One body serves the three managed message calls. The direction is a template argument because
// the managed signatures do not carry it: SendMessage, SendMessageUpwards and BroadcastMessage
// each bind their own instantiation in kFunctions. The unnamed last int keeps the parameter list
// in step with the caller and has no effect on the message.
template <MessageDirection kDirection>
void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int)
{
    if (Kavio::GameObject* gameObject = GameObjectOfComponentReceiver(self))
        SendMessageByName(*gameObject, methodName, value, kDirection);
}

// Entry i here belongs to entry i of kFunctions. Index 5, get_rigidbody, pairs with the Rigidbody
// getter at index 5 there. A new call therefore needs a line at the same position in both tables,
// ahead of the closing nullptr.
const char* const kNames[] = {
    "KavioEngine.Component::InternalGetGameObject",
    "KavioEngine.Component::InternalGetTransform",
    "KavioEngine.Component::get_camera",
    "KavioEngine.Component::get_light",
    "KavioEngine.Component::get_animation",
    "KavioEngine.Component::get_rigidbody",
    "KavioEngine.Component::get_rigidbody2D",
    "KavioEngine.Component::get_constantForce",
    "KavioEngine.Component::get_renderer",
    "KavioEngine.Component::get_audio",
    "KavioEngine.Component::get_guiText",
    "KavioEngine.Component::get_networkView",
    "KavioEngine.Component::get_guiElement",
    "KavioEngine.Component::get_guiTexture",
    "KavioEngine.Component::get_collider",
    "KavioEngine.Component::get_collider2D",
    "KavioEngine.Component::get_hingeJoint",
    "KavioEngine.Component::get_particleEmitter",
    "KavioEngine.Component::get_particleSystem",
    "KavioEngine.Component::GetComponent",
    "KavioEngine.Component::GetComponents",
    "KavioEngine.Component::GetComponentsWithCorrectReturnType",
    "KavioEngine.Component::get_active",
    "KavioEngine.Component::set_active",
    "KavioEngine.Component::get_tag",
    "KavioEngine.Component::set_tag",
    "KavioEngine.Component::CompareTag",
    "KavioEngine.Component::SendMessage",
    "KavioEngine.Component::SendMessageUpwards",
    "KavioEngine.Component::BroadcastMessage",
    nullptr,
};

// The casts erase every signature, so the compiler cannot tell whether a function fits the name
// beside it. Transform, Camera, Light and Animation are looked up with kExact true, and the
// getters from Rigidbody to ParticleSystem with false.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Component_InternalGetGameObject),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Transform), true>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Camera), true>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Light), true>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Animation), true>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Rigidbody), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Rigidbody2D), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::ConstantForce), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Renderer), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::AudioSource), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::GUIText), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::NetworkView), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::GUIElement), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::GUITexture), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Collider), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::Collider2D), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::HingeJoint), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::ParticleEmitter), false>),
    reinterpret_cast<const void*>(&Component_GetComponentOfClass<int(ClassID::ParticleSystem), false>),
    reinterpret_cast<const void*>(&Component_GetComponent),
    reinterpret_cast<const void*>(&Component_GetComponents),
    reinterpret_cast<const void*>(&Component_GetComponentsWithCorrectReturnType),
    reinterpret_cast<const void*>(&Component_get_active),
    reinterpret_cast<const void*>(&Component_set_active),
    reinterpret_cast<const void*>(&Component_get_tag),
    reinterpret_cast<const void*>(&Component_set_tag),
    reinterpret_cast<const void*>(&Component_CompareTag),
    reinterpret_cast<const void*>(&Component_SendMessage<kMessageToGameObject>),
    reinterpret_cast<const void*>(&Component_SendMessage<kMessageUpwards>),
    reinterpret_cast<const void*>(&Component_SendMessage<kMessageBroadcast>),
    nullptr,
};

// Catches an entry added to one table only. It compares lengths, not order: two swapped lines
// would still compile and bind names to the wrong functions.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineComponentBindings

void RegisterBindingUnit_KavioEngineComponent()
{
    RegisterBindingUnit(KavioEngineComponentBindings::kNames, KavioEngineComponentBindings::kFunctions);
}
