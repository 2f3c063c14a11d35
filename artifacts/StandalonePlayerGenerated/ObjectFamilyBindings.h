#pragma once

// What the Object, Component and GameObject units share: the component
// property getters (the first component of a class on a game object), the
// game object behind a component receiver, tags from managed strings and the
// three ways of sending a message by name.
//
// Main thread, inside a binding.

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"

namespace ObjectFamilyBindings
{
// The wrapper of the game object's first component of the class: exactly of
// it, or of it or a derived class; null when there is none.
inline MonoObject* ComponentWrapperOfClass(Kavio::GameObject& gameObject, int classID, bool exact)
{
    Kavio::Component* component =
        exact ? gameObject.QueryComponentExactClassID(classID) : gameObject.QueryComponentByClassID(classID);
    return Scripting::ScriptingWrapperFor(component);
}

// The game object of a component receiver. A missing receiver raises
// NullReferenceException; a component without a game object raises
// KavioException "The component is not attached to any game object!". Null
// after a raise: the binding returns at once.
inline Kavio::GameObject* GameObjectOfComponentReceiver(MonoObject* self)
{
    Kavio::Component* component = Scripting::GetReceiver<Kavio::Component>(self);
    if (!component)
        return nullptr;
    Kavio::GameObject* gameObject = component->GetGameObjectPtr();
    if (!gameObject)
        Scripting::RaiseKavioException("The component is not attached to any game object!");
    return gameObject;
}

// The tag number of a managed tag name; an undefined name raises "Tag: %s is
// not defined!" and answers -1.
inline int TagOfManagedName(MonoString* name)
{
    return TagNameToIDChecked(Scripting::ToStdString(name));
}

// The game object's tag name; a tag the table does not define raises
// KavioException "GameObject has undefined tag!" and answers null.
inline MonoString* TagNameOf(const Kavio::GameObject& gameObject)
{
    const std::string name = TagIDToName(gameObject.GetTag());
    if (name.empty())
    {
        Scripting::RaiseKavioException("GameObject has undefined tag!");
        return nullptr;
    }
    return Scripting::StringToManaged(name);
}

inline void SetTagFromManagedName(Kavio::GameObject& gameObject, MonoString* tag)
{
    const int id = TagOfManagedName(tag);
    if (id >= 0)
        gameObject.SetTag(uint16_t(id));
}

// An undefined tag is an exception, not false.
inline bool HasManagedTag(const Kavio::GameObject& gameObject, MonoString* tag)
{
    const int id = TagOfManagedName(tag);
    return id >= 0 && id == int(gameObject.GetTag());
}

enum MessageDirection
{
    kMessageToGameObject,
    kMessageUpwards,
    kMessageBroadcast
};

// The options of the managed call change nothing: a message nobody receives
// is dropped silently.
inline void SendMessageByName(Kavio::GameObject& gameObject, MonoString* methodName, MonoObject* value,
                              MessageDirection direction)
{
    const std::string name = Scripting::ToStdString(methodName);
    switch (direction)
    {
    case kMessageToGameObject:
        Scripting::SendScriptMessage(gameObject, name.c_str(), value);
        break;
    case kMessageUpwards:
        Scripting::SendScriptMessageUpwards(gameObject, name.c_str(), value);
        break;
    case kMessageBroadcast:
        Scripting::BroadcastScriptMessage(gameObject, name.c_str(), value);
        break;
    }
}
} // namespace ObjectFamilyBindings
