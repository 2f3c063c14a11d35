#include "Runtime/Core/Objects/ClassRegistry.h"

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Every registered class. Classes whose own subsystem is not built yet are
// registered from here as placeholders (real classes with their id, name,
// base and abstract flag, and an empty transfer) until their owner hands its
// callbacks to RegisterClassImplementation; see ClassRegistry.h.
constexpr ClassTableEntry kClassTable[] = {
#define KAVIO_CLASS(id, name, base, abstract, module) {id, #name, ClassID::base, abstract, kModule##module},
#include "Runtime/Core/Objects/ClassTableRows.h"
#undef KAVIO_CLASS
};
static_assert(sizeof(kClassTable) / sizeof(kClassTable[0]) == kClassTableSize, "158 registered classes");

constexpr int FindIndex(int classID)
{
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (kClassTable[i].classID == classID)
            return i;
    }
    return -1;
}

constexpr bool DerivesFromNamedObject(int index)
{
    for (int id = kClassTable[index].classID; id >= 0;)
    {
        if (id == NamedObject::kClassID)
            return true;
        const int i = FindIndex(id);
        id = i < 0 ? -1 : kClassTable[i].baseClassID;
    }
    return false;
}

constexpr bool TableIsConsistent()
{
    int previous = -1;
    for (const ClassTableEntry& entry : kClassTable)
    {
        if (entry.classID <= previous || entry.classID > kMaxClassID)
            return false;
        if (entry.baseClassID >= 0 && FindIndex(entry.baseClassID) < 0)
            return false;
        previous = entry.classID;
    }
    return true;
}
static_assert(TableIsConsistent(), "ids ascend, stay within 0-235 and name registered bases");

// Objects of a placeholder class: the class id comes from the table, the data
// from the nearest base this layer implements.
template <class TBase>
class PlaceholderObject : public TBase
{
public:
    PlaceholderObject(MemoryLabel label, ObjectCreationMode creationMode, int classID) : TBase(label, creationMode), m_ClassID(classID) {}
    int GetClassID() const override { return m_ClassID; }

private:
    int m_ClassID;
};

struct PlaceholderMaker
{
    PlaceholderFactory factory;
    int instanceSize;
};
// This file's process-wide state, reset in one place (ResetClassImplementationsForTests).
struct ClassTableState
{
    // Placeholder factories by base class id.
    PlaceholderMaker placeholderMakers[kMaxClassID + 1];
    // Owners' callbacks by class id; empty entries mean "placeholder".
    // Survives CallCleanupClassCallbacks, so a second engine start sees the
    // same owners.
    std::vector<ClassCallbacks> implementations;
};
ClassTableState& State()
{
    static ClassTableState s_State;
    return s_State;
}

// The nearest class up the table's base chain (the class itself excluded)
// whose owner supplied a placeholder factory.
const PlaceholderMaker* FindPlaceholderMaker(int index)
{
    for (int id = kClassTable[index].baseClassID; id >= 0;)
    {
        if (State().placeholderMakers[id].factory)
            return &State().placeholderMakers[id];
        const int i = FindIndex(id);
        id = i < 0 ? -1 : kClassTable[i].baseClassID;
    }
    return nullptr;
}

template <int kIndex>
Object* ProducePlaceholder(MemoryLabel label, ObjectCreationMode creationMode)
{
    if (const PlaceholderMaker* maker = FindPlaceholderMaker(kIndex))
        return maker->factory(label, creationMode, kClassTable[kIndex].classID);
    typedef PlaceholderObject<std::conditional_t<DerivesFromNamedObject(kIndex), NamedObject, EditorExtension>> Type;
    void* memory = AllocateWithLabel(sizeof(Type), 16, label, kAllocateOptionNone, "", __LINE__);
    return memory ? new (memory) Type(label, creationMode, kClassTable[kIndex].classID) : nullptr;
}

template <int kIndex>
void RegisterPlaceholderClass()
{
    constexpr const ClassTableEntry& entry = kClassTable[kIndex];
    if (entry.baseClassID >= 0)
        EnsureClassRegistered(entry.baseClassID);
    typedef PlaceholderObject<std::conditional_t<DerivesFromNamedObject(kIndex), NamedObject, EditorExtension>> Type;
    const PlaceholderMaker* maker = FindPlaceholderMaker(kIndex);
    Object::RegisterClass(entry.classID, entry.baseClassID, entry.className,
                          maker ? maker->instanceSize : int(sizeof(Type)),
                          entry.isAbstract ? ProduceAbstractClass : ProducePlaceholder<kIndex>, entry.isAbstract);
}

template <int... kIndices>
constexpr std::array<ClassCallback, kClassTableSize> MakePlaceholderRegisterFunctions(std::integer_sequence<int, kIndices...>)
{
    return {&RegisterPlaceholderClass<kIndices>...};
}
const std::array<ClassCallback, kClassTableSize> kPlaceholderRegisterFunctions =
    MakePlaceholderRegisterFunctions(std::make_integer_sequence<int, kClassTableSize>());

bool HasAnyCallback(const ClassCallbacks& callbacks)
{
    return callbacks.registerClass || callbacks.initializeClass || callbacks.postInitializeClass ||
           callbacks.cleanupClass;
}

// The classes this layer implements itself.
ClassCallbacks OwnCallbacks(int classID)
{
    switch (classID)
    {
    case ClassID::Object: return ClassCallbacks {RegisterClass_Object, nullptr, nullptr, nullptr};
    case EditorExtension::kClassID: return ClassCallbacks {RegisterClass_EditorExtension, nullptr, nullptr, nullptr};
    case NamedObject::kClassID: return ClassCallbacks {RegisterClass_NamedObject, nullptr, nullptr, nullptr};
    default: return ClassCallbacks {};
    }
}

// What gets stored for a class: its owner's callbacks, this layer's own, or
// the placeholder's register function.
ClassCallbacks CallbacksFor(int index)
{
    const int classID = kClassTable[index].classID;
    std::vector<ClassCallbacks>& implementations = State().implementations;
    if (classID < int(implementations.size()) && HasAnyCallback(implementations[classID]))
        return implementations[classID];
    ClassCallbacks own = OwnCallbacks(classID);
    if (HasAnyCallback(own))
        return own;
    return ClassCallbacks {kPlaceholderRegisterFunctions[index], nullptr, nullptr, nullptr};
}
} // namespace

int GetClassTableSize()
{
    return kClassTableSize;
}

const ClassTableEntry& GetClassTableEntry(int index)
{
    return kClassTable[index];
}

const ClassTableEntry* FindClassTableEntry(int classID)
{
    const int index = FindIndex(classID);
    return index < 0 ? nullptr : &kClassTable[index];
}

void RegisterClassImplementation(int classID, const ClassCallbacks& callbacks)
{
    if (classID < 0 || classID > kMaxClassID)
        return;
    std::vector<ClassCallbacks>& implementations = State().implementations;
    if (int(implementations.size()) <= classID)
        implementations.resize(classID + 1, ClassCallbacks {});
    implementations[classID] = callbacks;
}

void RegisterPlaceholderFactory(int baseClassID, PlaceholderFactory factory, int instanceSize)
{
    if (baseClassID < 0 || baseClassID > kMaxClassID)
        return;
    State().placeholderMakers[baseClassID] = PlaceholderMaker {factory, instanceSize};
}

bool IsPlaceholderClass(int classID)
{
    const int index = FindIndex(classID);
    return index >= 0 && CallbacksFor(index).registerClass == kPlaceholderRegisterFunctions[index];
}

void ResetClassImplementationsForTests()
{
    State() = ClassTableState {};
}

void StoreClassCallbacksOfModule(int module)
{
    for (int i = 0; i < kClassTableSize; ++i)
    {
        if (kClassTable[i].module != module || kClassTable[i].classID == 0)
            continue;
        const ClassCallbacks callbacks = CallbacksFor(i);
        RegisterClassCallbacks(kClassTable[i].classID, callbacks.registerClass, callbacks.initializeClass,
                               callbacks.postInitializeClass, callbacks.cleanupClass);
    }
}

void RegisterAllClasses()
{
    StoreClassCallbacksOfModule(kModuleCore);
    RegisterModuleClasses(nullptr);
}

void EnsureClassRegistered(int classID)
{
    if (Object::ClassIDToClassInfo(classID))
        return;
    const ClassCallbacks* stored = GetClassCallbacks(classID);
    if (stored && stored->registerClass)
    {
        stored->registerClass();
        return;
    }
    const int index = FindIndex(classID);
    if (index >= 0)
    {
        const ClassCallbacks callbacks = CallbacksFor(index);
        if (callbacks.registerClass)
            callbacks.registerClass();
    }
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_ClassTableStateResetRegistered = RegisterStateReset(ResetClassImplementationsForTests, kStateResetObjects + 5);
} // namespace
