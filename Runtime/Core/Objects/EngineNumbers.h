#pragma once

// The engine's numbers, each named once: class ids, object creation modes,
// awake modes, deactivate modes, scene load modes.
//
// Class ids come from the class table's rows (ClassTableRows.h), the one
// place where a class id is written; ClassTable.cpp builds the registry's
// table from the same rows and checks it at compile time (ids ascend, stay
// within 0-235, bases exist). A class's own kClassID is its ClassID name.
// The ids and modes are stored in files and passed to scripts: a name's value
// never changes.
//
// ClassID is an enumeration over int with no implicit conversion from int: a
// parameter of type ClassID takes a name (ClassID::MonoBehaviour) or an
// explicit ClassID(n) for a number read from a file, so a class id and an
// instance id cannot trade places in a call. The names still convert to int
// where the registry's int-keyed tables and the stored forms take them.
//
// Constants only; usable from any thread.

namespace ClassIDNames
{
enum ClassID : int
{
    // No class: the base of Object, and the answer of lookups that find none.
    Undefined = -1,
#define KAVIO_CLASS(id, name, base, abstract, module) name = id,
#include "Runtime/Core/Objects/ClassTableRows.h"
#undef KAVIO_CLASS
};
} // namespace ClassIDNames
using ClassIDNames::ClassID;

// How Object::Produce registers the object it makes; factories and
// constructors receive it and pass it on. The names are brought into the
// enclosing scope (`using enum`), so callers write kCreateObjectDefault; no
// int converts to a mode, so a mode cannot take an instance id's place.
enum class ObjectCreationMode : int
{
    // Registered under the object-registry lock.
    kCreateObjectDefault = 0,
    // Made on a loading thread and not registered: the awake-after-load
    // queue registers it on the main thread.
    kCreateObjectFromNonMainThread = 1,
    // Registered without the lock, which the caller holds.
    kCreateObjectDefaultNoLock = 2
};
using enum ObjectCreationMode;

// The mode given to Object::AwakeAfterLoad: a set of bits.
enum class AwakeFromLoadMode : int
{
    // Awakened by code with nothing further to say (a manager installed, a
    // component told its game object changed).
    kDefault = 0,
    // Bit 0: read from a file; the object is as it was stored.
    kDidLoadFromDisk = 1,
    // Bit 1: read by the background loader, whose AwakeOnLoadingThread
    // already ran on the loading thread.
    kDidLoadThreaded = 2,
    // What a load operation's awakening passes: read from a file on the
    // background loader.
    kFromLoadOperation = kDidLoadFromDisk | kDidLoadThreaded,
    // Bit 2: made by code (created, added, cloned).
    kInstantiateOrCreate = 4,
    // Bit 3: activated together with its game object's hierarchy.
    kActivateFromHierarchy = 8,
    // Bit 4: animation wrote values into the object's fields.
    kAnimationAwakeFromLoad = 16
};

constexpr AwakeFromLoadMode operator|(AwakeFromLoadMode a, AwakeFromLoadMode b)
{
    return AwakeFromLoadMode(int(a) | int(b));
}
// True when every bit of `bits` is set in `mode`.
constexpr bool HasAwakeBits(AwakeFromLoadMode mode, AwakeFromLoadMode bits)
{
    return (int(mode) & int(bits)) == int(bits);
}

// Why a component's Deactivate is called (Component::Deactivate, passed on
// through GameObject::Deactivate and the activation pass).
enum class DeactivateMode : int
{
    // The game object stops being active.
    kNormal = 0,
    // Deactivated without losing state: the component is left as it is (a
    // script behaviour keeps its coroutines, an animation its states).
    kKeepState = 1,
    // The component itself is being destroyed.
    kDestroyingComponent = 2,
    // The component's game object is being destroyed.
    kDestroyingGameObject = 3
};

// The load mode of a queued scene load.
enum class SceneLoadMode : int
{
    // Replaces the loaded scene (a level load).
    kSingle = 0,
    // Adds to the loaded scene.
    kAdditive = 1,
    // The first scene of the data folder, read at start-up.
    kFirst = 2,
    // Assets only, no scene step.
    kAssets = 3,
    // Adds to the loaded scene, as kAdditive does (the other additive form
    // callers pass).
    kAdditiveSecondForm = 5
};
