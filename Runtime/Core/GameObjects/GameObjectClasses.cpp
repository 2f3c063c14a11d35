/*
 * Gives component classes a registration the class registry can run, either their own or a
 * placeholder built from the class table. The real classes are handed over first; a loop then
 * covers the table entries that derive from Component and are still placeholders. Each of those
 * gets a function compiled for its table index, which later registers the base, a factory and a
 * size. The start-up hooks at the end run these steps and the message and manager set-up around
 * the registry.
 */
#include "Runtime/Core/GameObjects/GameObjectClasses.h"

#include <array>
#include <utility>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TagManager.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"

namespace
{
// Follows the base links of the class table, not the object registry, because it is first called
// before the classes are registered. A class counts as derived from itself, an id missing from the
// table gives false, and a negative base id ends the walk.
bool TableClassDerivesFrom(int classID, int baseClassID)
{
    for (const ClassTableEntry* entry = FindClassTableEntry(classID); entry;
         entry = entry->baseClassID >= 0 ? FindClassTableEntry(entry->baseClassID) : nullptr)
    {
        if (entry->classID == baseClassID)
            return true;
    }
    return false;
}

// One C++ type serves many table classes, so the class id is kept per instance; the inherited
// GetClassID would report the base class.
template <class TBase>
class PlaceholderComponent : public TBase
{
public:
    PlaceholderComponent(MemoryLabel label, ObjectCreationMode creationMode, int classID) : TBase(label, creationMode), m_ClassID(classID)
    {
    }
    int GetClassID() const override { return m_ClassID; }

private:
    int m_ClassID;
};

class PlaceholderBehaviourBase : public Behaviour
{
public:
    using Behaviour::Behaviour;
    // Both hooks are empty, so a placeholder behaviour joins no manager and has none to leave.
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// The factory signature has no room for a class id, so the table index is a template argument and
// the id is read back through it.
template <int kIndex, class TBase>
Object* ProducePlaceholderComponent(MemoryLabel label, ObjectCreationMode creationMode)
{
    typedef PlaceholderComponent<TBase> Type;
    void* memory = AllocateWithLabel(sizeof(Type), 16, label, kAllocateOptionNone, "", __LINE__);
    return memory ? new (memory) Type(label, creationMode, GetClassTableEntry(kIndex).classID) : nullptr;
}

template <int kIndex>
void RegisterPlaceholderComponent()
{
    const ClassTableEntry& entry = GetClassTableEntry(kIndex);
    // The base has to be known to the registry before a class that names it is registered.
    if (entry.baseClassID >= 0)
        EnsureClassRegistered(entry.baseClassID);
    const bool behaviour = TableClassDerivesFrom(entry.classID, Behaviour::kClassID);
    ObjectFactoryFunction factory = entry.isAbstract ? ProduceAbstractClass
                                    : behaviour      ? ProducePlaceholderComponent<kIndex, PlaceholderBehaviourBase>
                                                     : ProducePlaceholderComponent<kIndex, Kavio::Component>;
    // Must follow the same choice as the factory, so the registered size matches the type it
    // constructs.
    const int size = behaviour ? int(sizeof(PlaceholderComponent<PlaceholderBehaviourBase>))
                               : int(sizeof(PlaceholderComponent<Kavio::Component>));
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.className, size, factory, entry.isAbstract);
}

template <int... kIndices>
constexpr std::array<ClassCallback, kClassTableSize> MakeRegisterFunctions(std::integer_sequence<int, kIndices...>)
{
    // Element i handles table entry i; the registration loop relies on this when it indexes the
    // array.
    return {&RegisterPlaceholderComponent<kIndices>...};
}
const std::array<ClassCallback, kClassTableSize> kPlaceholderComponentRegisterFunctions =
    MakeRegisterFunctions(std::make_integer_sequence<int, kClassTableSize>());
} // namespace

void RegisterGameObjectClasses()
{
    RegisterClassImplementation(GameObject::kClassID,
                                ClassCallbacks {RegisterClass_GameObject, InitializeClass_GameObject, nullptr,
                                                CleanupClass_GameObject});
    RegisterClassImplementation(Component::kClassID, ClassCallbacks {RegisterClass_Component, nullptr, nullptr, nullptr});
    RegisterClassImplementation(Transform::kClassID, ClassCallbacks {RegisterClass_Transform, nullptr, nullptr, nullptr});
    RegisterClassImplementation(Behaviour::kClassID,
                                ClassCallbacks {RegisterClass_Behaviour, nullptr, nullptr, CleanupClass_Behaviour});
    RegisterClassImplementation(TagManager::kClassID,
                                ClassCallbacks {RegisterClass_TagManager, nullptr, nullptr, CleanupTagManagerTables});

    // Runs after the real classes are handed over, so that the placeholder test passes over them.
    const int count = GetClassTableSize();
    for (int i = 0; i < count; ++i)
    {
        const ClassTableEntry& entry = GetClassTableEntry(i);
        if (TableClassDerivesFrom(entry.classID, Component::kClassID) && IsPlaceholderClass(entry.classID))
            RegisterClassImplementation(entry.classID,
                                        ClassCallbacks {kPlaceholderComponentRegisterFunctions[i], nullptr, nullptr, nullptr});
    }
}

void GameObjectClassStartup::RegisterClassOwners()
{
    RegisterGameObjectClasses();
    RegisterGameManagerClasses();
}

void GameObjectClassStartup::AfterClassRegistry()
{
    CreateMessageHandler();
    InitializeManagerContext();
}

void GameObjectClassStartup::AfterInitializeClasses()
{
    BuildMessageTables();
}
