/*
 * Fills the manager table from a serialized file. A scan of the file's object table gives (class
 * id, instance id) pairs sorted by class id, and a binary search then picks the manager to load
 * for a slot. The start-up pass stops at the first of its five slots that fails, while the full
 * pass visits every slot and makes absent managers from code before validating the table.
 */
#include "Runtime/Serialize/Loading/GameManagerLoading.h"

#include <algorithm>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace
{
// The start-up managers, in the order they are preloaded.
const int kStartupSlots[5] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                              kQualitySettingsSlot};

// The object of the id when it is loaded or can be loaded; null otherwise.
Object* ResolveManager(int instanceID)
{
    // An object already in memory is used as it is; loading is tried only when there is none.
    Object* object = Object::FindByInstanceID(instanceID);
    if (!object)
        object = LoadPersistentObject(instanceID);
    return object;
}

Object* FindManagerInList(const ManagerPairList& list, int classID)
{
    // INT32_MIN puts the key before every pair of its class, whatever the instance id. With (11,
    // 4) and (13, 6) listed, a search for 12 stops at (13, 6) and is rejected below.
    ManagerPairList::const_iterator found =
        std::lower_bound(list.begin(), list.end(), std::make_pair(classID, INT32_MIN));
    if (found == list.end() || found->first != classID)
        return nullptr;
    return ResolveManager(found->second);
}
} // namespace

void FindGlobalManagersInFile(const std::string& path, ManagerPairList& list)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (!manager)
        return;
    // Held until the loop is done with the file pointer, so each way out has to unlock.
    manager->Lock();
    SerializedFile* file = manager->GetStreamByPath(path);
    if (!file)
    {
        manager->Unlock();
        return;
    }
    for (const SerializedObjectInfo& info : file->GetObjects())
    {
        // The class comes from the file's table, so no object is loaded by the scan.
        const int classID = file->StoredClassID(info.pathID);
        if (Object::IsClassDerivedFrom(classID, GlobalGameManager::kClassID))
            list.push_back(std::make_pair(classID, manager->GetInstanceIDFromPathAndLocalID(path, info.pathID)));
    }
    std::sort(list.begin(), list.end(),
              [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
    manager->Unlock();
}

std::string PreloadStartupManagers(const char* path)
{
    ManagerPairList list;
    FindGlobalManagersInFile(path ? path : "", list);
    for (int position = 0; position < 5; ++position)
    {
        const int slot = kStartupSlots[position];
        const int classID = GetManagerContext().m_ManagerClassIDs[slot];
        Object* object = classID == -1 ? nullptr : FindManagerInList(list, classID);
        // Stored before the check, so a missing manager leaves its slot null. If the third one is
        // missing, the text reports i=2 and the last two slots stay untouched.
        SetGameManagerAt(slot, object);
        if (!object || classID == -1 || !object->IsDerivedFrom(classID))
            return Format("Could..... not preload global game manager #%i   i=%i", slot, position);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const char* path)
{
    ManagerPairList list;
    FindGlobalManagersInFile(path ? path : "", list);
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const int classID = GetManagerContext().m_ManagerClassIDs[slot];
        if (classID == -1)
        {
            SetGameManagerAt(slot, nullptr);
            continue;
        }
        Object* object = FindManagerInList(list, classID);
        if (!object)
        {
            object = ProduceManagerFromCode(classID);
            PrintToLog("Loading manager failed, creating from code %d\n", classID);
        }
        SetGameManagerAt(slot, object);
    }

    const std::string errors = ValidateManagers();
    if (!errors.empty())
        return Format("PlayerLoadGlobalManagers: %s\n", errors.c_str());
    // Reached only when validation found no errors.
    if (PersistentObjectManager* manager = GetPersistentObjectManager())
        manager->RaiseInstanceIDCounters();
    else
        Object::ReserveInstanceIDRange();
    return std::string();
}

