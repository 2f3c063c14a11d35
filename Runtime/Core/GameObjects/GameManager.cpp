/*
 * Registers the three manager base classes and keeps the process-wide table of installed managers,
 * one plain pointer and one expected class id per slot. InitializeManagerContext turns class names
 * into ids, so it has to run once the classes are registered; until then each id is -1 and the
 * fill functions skip the slot. ValidateManagers and InstallGameManagersAfterLoad fill the table
 * through SetGameManagerAt. The table owns nothing: a pointer leaves it through the GameManager
 * destructor, or through a destruction event for objects that are not C++ GameManagers.
 */
#include "Runtime/Core/GameObjects/GameManager.h"

#include <algorithm>
#include <map>

#include "Runtime/Core/GameObjects/ComponentRequirements.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Each -1 is written out because an omitted element would become 0, which the fill functions would
// not take for an unregistered class. A larger kManagerCount needs more entries here.
ManagerContext s_ManagerContext = {{}, {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}};

// The name of the class each slot holds, from the class table.
const char* SlotClassName(int slot)
{
    const ClassTableEntry* entry = FindClassTableEntry(kManagerSlotClasses[slot]);
    return entry ? entry->className : "";
}

bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < kManagerCount;
}

// Placeholder objects of manager classes: the class id comes from the table.
template <class TBase>
class PlaceholderManager : public TBase
{
public:
    // Both bases return their own fixed kClassID, so the id asked for is kept in the object and
    // reported by the override. That lets one C++ type stand for many manager classes.
    PlaceholderManager(MemoryLabel label, ObjectCreationMode creationMode, int classID) : TBase(label, creationMode), m_ClassID(classID)
    {
    }
    int GetClassID() const override { return m_ClassID; }

private:
    int m_ClassID;
};

template <class TBase>
Object* ProducePlaceholderManager(MemoryLabel label, ObjectCreationMode creationMode, int classID)
{
    typedef PlaceholderManager<TBase> Type;
    // The allocation covers the wrapper, not just TBase, because of the extra id member. The
    // object is then constructed in place, and failed memory yields null instead of a constructor
    // call.
    void* memory = AllocateWithLabel(sizeof(Type), 16, label, kAllocateOptionNone, "", __LINE__);
    return memory ? new (memory) Type(label, creationMode, classID) : nullptr;
}

void RegisterClass_GameManager()
{
    EnsureClassRegistered(ClassID::Object);
    Object::RegisterClass(GameManager::kClassID, ClassID::Object, "GameManager", sizeof(GameManager), ProduceAbstractClass, true);
}

void RegisterClass_GlobalGameManager()
{
    // Either branch class may be registered before GameManager; the check makes the base exist by
    // then and keeps it from being registered twice.
    if (!Object::ClassIDToClassInfo(GameManager::kClassID))
        RegisterClass_GameManager();
    Object::RegisterClass(GlobalGameManager::kClassID, GameManager::kClassID, "GlobalGameManager",
                          sizeof(GlobalGameManager), ProduceAbstractClass, true);
}

void RegisterClass_LevelGameManager()
{
    if (!Object::ClassIDToClassInfo(GameManager::kClassID))
        RegisterClass_GameManager();
    Object::RegisterClass(LevelGameManager::kClassID, GameManager::kClassID, "LevelGameManager",
                          sizeof(LevelGameManager), ProduceAbstractClass, true);
}

// The class clean-up of GameManager also frees the game-object utilities'
// process-wide tables, which are built from the class registry.
void CleanupGameManagerClass()
{
    ResetManagerContext();
    CleanupComponentRequirementTables();
}

} // namespace

// --- The three base classes ----------------------------------------------------

GameManager::~GameManager()
{
    // No early exit after a hit: SetGameManagerAt does not stop one object from being put in
    // several slots.
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (s_ManagerContext.m_Managers[slot] == this)
            s_ManagerContext.m_Managers[slot] = nullptr;
    }
}

const char* GlobalGameManager::GetName() const
{
    return GetClassName().c_str();
}

const char* LevelGameManager::GetName() const
{
    return GetClassName().c_str();
}

void RegisterGameManagerClasses()
{
    // The table's set-up and clean-up hang on GameManager's callbacks alone, so the two branch
    // classes pass null for theirs.
    RegisterClassImplementation(GameManager::kClassID, ClassCallbacks {RegisterClass_GameManager, InitializeManagerContext,
                                                                       nullptr, CleanupGameManagerClass});
    RegisterClassImplementation(GlobalGameManager::kClassID,
                                ClassCallbacks {RegisterClass_GlobalGameManager, nullptr, nullptr, nullptr});
    RegisterClassImplementation(LevelGameManager::kClassID,
                                ClassCallbacks {RegisterClass_LevelGameManager, nullptr, nullptr, nullptr});
    // The size given is that of the wrapper, matching what ProducePlaceholderManager allocates.
    RegisterPlaceholderFactory(GlobalGameManager::kClassID, ProducePlaceholderManager<GlobalGameManager>,
                               int(sizeof(PlaceholderManager<GlobalGameManager>)));
    RegisterPlaceholderFactory(LevelGameManager::kClassID, ProducePlaceholderManager<LevelGameManager>,
                               int(sizeof(PlaceholderManager<LevelGameManager>)));
}

// --- The table -------------------------------------------------------------------

const char* GetManagerSlotClassName(int slot)
{
    return IsValidSlot(slot) ? SlotClassName(slot) : "";
}

void InitializeManagerContext()
{
    // Only the ids are rewritten; managers already installed stay in their slots.
    for (int slot = 0; slot < kManagerCount; ++slot)
        s_ManagerContext.m_ManagerClassIDs[slot] = -1;
    for (int slot = 0; slot < kManagerCount; ++slot)
        s_ManagerContext.m_ManagerClassIDs[slot] = Object::StringToClassID(SlotClassName(slot));
}

ManagerContext& GetManagerContext()
{
    return s_ManagerContext;
}

void ResetManagerContext()
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        s_ManagerContext.m_Managers[slot] = nullptr;
        s_ManagerContext.m_ManagerClassIDs[slot] = -1;
    }
}

Object* GetGameManagerSlot(int slot)
{
    return IsValidSlot(slot) ? s_ManagerContext.m_Managers[slot] : nullptr;
}

Object* GetGameManagerAt(int slot)
{
    return GetGameManagerSlot(slot);
}

namespace
{
void ClearSlotsOfDestroyedManager(void*, Object* sender, int eventCode)
{
    // The callback is told of other events too, and the object must stay in the table through
    // those.
    if (eventCode != kWillDestroyEvent)
        return;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        if (s_ManagerContext.m_Managers[slot] == sender)
            s_ManagerContext.m_Managers[slot] = nullptr;
    }
}
} // namespace

void SetGameManagerAt(int slot, Object* manager)
{
    if (!IsValidSlot(slot))
        return;
    // The previous occupant is neither destroyed nor unhooked. A callback it still has clears only
    // slots that point to it, so it cannot remove its successor.
    s_ManagerContext.m_Managers[slot] = manager;
    // A manager class implemented outside the GameManager hierarchy (its
    // registered base is a manager class, its C++ base is not) leaves the
    // table through its destruction event instead of the destructor.
    if (manager && manager->GetInstanceID() != 0 && !dynamic_cast<GameManager*>(manager) &&
        !manager->HasEvent(ClearSlotsOfDestroyedManager, nullptr))
        manager->AddEvent(ClearSlotsOfDestroyedManager, nullptr);
}

Object* ProduceManagerFromCode(int classID)
{
    // Null when the class cannot be produced; InstallGameManagersAfterLoad then stores that null
    // and the slot stays empty.
    Object* manager = Object::Produce(ClassID(classID), 0, kMemBaseObject, kCreateObjectDefault);
    if (!manager)
        return nullptr;
    // Default values go in before the awake call, so that it works on a fully set object; the name
    // comes last.
    manager->Reset();
    manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    manager->SetName(Object::ClassIDToString(classID).c_str());
    return manager;
}

// Fills a slot only when exactly one manager derives from its class. With none or several the slot
// stays null, and only slots 0 to 16, the global ones, add to the text. Two instances for the tag
// manager slot leave slot 2 empty and add " Too many instances of " and the class name. Each
// message starts with a space, so they can be strung together.
std::string ValidateManagers()
{
    std::vector<Object*> managers;
    Object::FindObjectsOfType(GameManager::kClassID, &managers, false);
    std::string errors;
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        // Cleared before the id test, so the slot of an unregistered class does not keep an old
        // pointer.
        SetGameManagerAt(slot, nullptr);
        const int classID = s_ManagerContext.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        Object* found = nullptr;
        int count = 0;
        for (Object* manager : managers)
        {
            if (manager->IsDerivedFrom(classID))
            {
                // Holds the last match, which is used only when it is also the only one.
                found = manager;
                ++count;
            }
        }
        if (count == 1)
            SetGameManagerAt(slot, found);
        else if (slot < kGlobalManagerCount)
        {
            errors += count > 1 ? " Too many instances of " : " Missing ";
            errors += Object::ClassIDToString(classID);
        }
    }
    return errors;
}

void InstallGameManagersAfterLoad(AwakeAfterLoadQueue& queue)
{
    // Loaded managers are awakened before any is installed. Emptying the bucket afterwards keeps a
    // later run over the same queue from awakening them again.
    queue.AwakeBucketSortedByInstanceID(AwakeAfterLoadQueue::kManagersQueue, AwakeFromLoadMode::kFromLoadOperation);
    queue.ClearBucket(AwakeAfterLoadQueue::kManagersQueue);

    // Sorted by instance id so that "the first of a group" does not depend on
    // the registry's map order.
    std::vector<Object*> managers;
    Object::FindObjectsOfType(GameManager::kClassID, &managers, true);
    // Grouped by exact class id, where ValidateManagers also accepts derived classes.
    std::map<int, std::vector<Object*>> byClass;
    for (Object* manager : managers)
        byClass[manager->GetCachedClassID()].push_back(manager);

    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        SetGameManagerAt(slot, nullptr);
        const int classID = s_ManagerContext.m_ManagerClassIDs[slot];
        if (classID == -1)
            continue;
        std::map<int, std::vector<Object*>>::const_iterator group = byClass.find(classID);
        if (group == byClass.end() || group->second.empty())
        {
            // Unlike ValidateManagers, a missing manager, global or level, is made from code with
            // default values and not reported.
            SetGameManagerAt(slot, ProduceManagerFromCode(classID));
            continue;
        }
        // Doubled managers are reported but not destroyed; the first of the group gets the slot.
        if (group->second.size() > 1)
            ErrorString("Multiple managers are loaded of type: " + Object::ClassIDToString(classID));
        SetGameManagerAt(slot, group->second.front());
    }
}

void CollectLevelGameManagers(std::vector<int>& instanceIDs)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        Object* manager = s_ManagerContext.m_Managers[slot];
        // Ids are appended to what the caller's list already holds. The test uses the class
        // registry, so a manager outside the C++ hierarchy counts too.
        if (manager && manager->IsDerivedFrom(LevelGameManager::kClassID))
            instanceIDs.push_back(manager->GetInstanceID());
    }
}

void DestroyLevelGameManagers()
{
    // Ids are gathered first because destroying a manager changes the table. Each is looked up
    // again, so one that went away along with an earlier manager is skipped.
    std::vector<int> instanceIDs;
    CollectLevelGameManagers(instanceIDs);
    for (int instanceID : instanceIDs)
    {
        if (Object* manager = Object::FindByInstanceID(instanceID))
            DestroyObjectChecked(manager, false);
    }
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The constant exists for its initialiser, which registers the reset during static initialisation.
const bool s_GameManagerStateResetRegistered = RegisterStateReset(ResetManagerContext, kStateResetGameObjects);
} // namespace
