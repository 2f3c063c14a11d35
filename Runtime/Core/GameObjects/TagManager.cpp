#include "Runtime/Core/GameObjects/TagManager.h"

#include <map>

#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct TagManagerState
{
    std::map<std::string, int> tagNameToID;
    std::map<int, std::string> tagIDToName;
    std::map<std::string, int> layerNameToNumber;
    std::string layerNames[TagManager::kLayerCount];
    // The tag manager being read (its registrations report with its id) while
    // its Transfer runs.
    const TagManager* reading = nullptr;
};
TagManagerState s_TagManagerState;

// The class's clean-up callback empties the tables too, but the one reset
// path does not run it: the object registry's reset forgets the class
// callbacks first.
void ResetTagManagerState()
{
    s_TagManagerState = TagManagerState();
}
const bool s_TagManagerStateResetRegistered = RegisterStateReset(ResetTagManagerState, kStateResetGameObjects);

int TagManagerInstanceID()
{
    const Object* manager = s_TagManagerState.reading ? s_TagManagerState.reading : GetTagManagerPtr();
    return manager ? manager->GetInstanceID() : 0;
}

void LogWithTagManager(const std::string& message)
{
    LogMessage(message, 0, "", __LINE__, kModeLog, TagManagerInstanceID());
}

const SortingLayerEntry* SortingEntryAt(int value)
{
    const TagManager* manager = GetTagManagerPtr();
    if (!manager)
        return nullptr;
    const int index = value + manager->GetDefaultSortingLayerIndex();
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    return index >= 0 && index < int(layers.size()) ? &layers[index] : nullptr;
}

std::string LayerFieldName(int layer)
{
    return Format(layer < 8 ? "Builtin Layer %d" : "User Layer %d", layer);
}
} // namespace

TagManager::TagManager(MemoryLabel label, ObjectCreationMode creationMode)
    : GlobalGameManager(label, creationMode), m_DefaultLayerIndex(0)
{
}

TagManager::~TagManager()
{
    if (s_TagManagerState.reading == this)
        s_TagManagerState.reading = nullptr;
}

TagManager* GetTagManagerPtr()
{
    Object* manager = GetGameManagerSlot(kTagManagerSlot);
    return manager && manager->IsDerivedFrom(TagManager::kClassID) ? static_cast<TagManager*>(manager) : nullptr;
}

void AddTagName(const std::string& name, int id)
{
    std::map<std::string, int>::iterator byName = s_TagManagerState.tagNameToID.find(name);
    if (byName != s_TagManagerState.tagNameToID.end())
    {
        if (!name.empty())
            LogWithTagManager("Default GameObject Tag: " + name + " already registered");
    }
    else
        s_TagManagerState.tagNameToID.insert(std::make_pair(name, id));
    if (s_TagManagerState.tagIDToName.count(id))
        LogWithTagManager("Default GameObject Tag for name: " + name + " already registered");
    else
        s_TagManagerState.tagIDToName.insert(std::make_pair(id, name));
}

void AddLayerName(int number, const std::string& name)
{
    if (number < 0 || number >= TagManager::kLayerCount)
        return;
    if (s_TagManagerState.layerNameToNumber.count(name))
    {
        if (!name.empty())
            LogWithTagManager("Default GameObject BitMask: " + name + " already registered");
    }
    else
        s_TagManagerState.layerNameToNumber.insert(std::make_pair(name, number));
    if (s_TagManagerState.layerNames[number].empty())
        s_TagManagerState.layerNames[number] = name;
    else
        LogWithTagManager("Default GameObject BitMask for name: " + name + " already registered");
}

void CleanupTagManagerTables()
{
    s_TagManagerState.tagNameToID.clear();
    s_TagManagerState.tagIDToName.clear();
    s_TagManagerState.layerNameToNumber.clear();
    for (std::string& name : s_TagManagerState.layerNames)
        name.clear();
}

void TagManager::ResetToDefaults()
{
    CleanupTagManagerTables();
    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.userID = 0;
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultLayerIndex = 0;

    AddTagName("Untagged", 0);
    AddTagName("Respawn", 1);
    AddTagName("Finish", 2);
    AddTagName("EditorOnly", 3);
    AddTagName("MainCamera", 5);
    AddTagName("GameController", 7);
    AddTagName("Player", 6);
    AddLayerName(0, "Default");
    AddLayerName(1, "TransparentFX");
    AddLayerName(2, "Ignore Raycast");
    AddLayerName(4, "Water");
    AddLayerName(5, "UI");
}

void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.userID == 0)
            return;
    }
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.userID = 0;
    defaultLayer.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    constexpr bool kSafe = std::is_same_v<TransferFunction, SafeBinaryRead>;
    auto present = [&transfer](const char* name, const char* typeName) {
        if constexpr (kSafe)
        {
            if (transfer.EnterField(name, typeName, nullptr) == 0)
                return false;
            transfer.LeaveField();
        }
        return true;
    };

    if (transfer.IsReading())
    {
        struct ReadingScope
        {
            const TagManager* previous;
            explicit ReadingScope(const TagManager* manager) : previous(s_TagManagerState.reading)
            {
                s_TagManagerState.reading = manager;
            }
            ~ReadingScope() { s_TagManagerState.reading = previous; }
        } reading(this);
        ResetToDefaults();
        std::vector<std::string> tags;
        const bool hasTags = present("tags", "vector");
        transfer.Transfer(tags, "tags", TransferMetaFlags(0x800));
        if (hasTags)
            for (size_t i = 0; i < tags.size(); ++i)
                AddTagName(tags[i], kFirstUserTag + int(i));
        for (int layer = 0; layer < kLayerCount; ++layer)
        {
            const std::string field = LayerFieldName(layer);
            std::string name = s_TagManagerState.layerNames[layer];
            const bool hasLayer = present(field.c_str(), "string");
            transfer.Transfer(name, field.c_str(), TransferMetaFlags(layer < 8 ? 0x10 : 0));
            if (layer >= 8 && hasLayer)
                AddLayerName(layer, name);
        }
        transfer.Transfer(m_SortingLayers, "m_SortingLayers");
        EnsureDefaultSortingLayer();
        m_DefaultLayerIndex = 0;
        for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        {
            if (m_SortingLayers[i].userID == 0)
            {
                m_DefaultLayerIndex = int(i);
                break;
            }
        }
        return;
    }

    std::vector<std::string> tags;
    for (const auto& entry : s_TagManagerState.tagIDToName)
    {
        if (entry.first >= kFirstUserTag && entry.first <= kLastWrittenUserTag)
            tags.push_back(entry.second);
    }
    if (tags.empty() || !tags.back().empty())
        tags.push_back(std::string());
    transfer.Transfer(tags, "tags", TransferMetaFlags(0x800));
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        std::string name = s_TagManagerState.layerNames[layer];
        transfer.Transfer(name, LayerFieldName(layer).c_str(), TransferMetaFlags(layer < 8 ? 0x10 : 0));
    }
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}

KAVIO_INSTANTIATE_TRANSFER(TagManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TagManager)

// --- Lookups ----------------------------------------------------------------------------

std::string TagIDToName(int id)
{
    std::map<int, std::string>::const_iterator found = s_TagManagerState.tagIDToName.find(id);
    return found == s_TagManagerState.tagIDToName.end() ? std::string() : found->second;
}

int TagNameToID(const std::string& name)
{
    std::map<std::string, int>::const_iterator found = s_TagManagerState.tagNameToID.find(name);
    return found == s_TagManagerState.tagNameToID.end() ? -1 : found->second;
}

int LayerNameToNumber(const std::string& name)
{
    std::map<std::string, int>::const_iterator found = s_TagManagerState.layerNameToNumber.find(name);
    return found == s_TagManagerState.layerNameToNumber.end() ? -1 : found->second;
}

std::string LayerNumberToName(unsigned layer)
{
    if (layer >= unsigned(TagManager::kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return std::string();
    }
    return s_TagManagerState.layerNames[layer];
}

unsigned SortingLayerUniqueIDAt(int value)
{
    const SortingLayerEntry* entry = SortingEntryAt(value);
    return entry ? entry->uniqueID : 0u;
}

unsigned SortingLayerUserIDAt(int value)
{
    const SortingLayerEntry* entry = SortingEntryAt(value);
    return entry ? entry->userID : 0u;
}

int SortingLayerValueForUniqueID(unsigned uniqueID)
{
    const TagManager* manager = GetTagManagerPtr();
    if (uniqueID == 0 || !manager)
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i].uniqueID == uniqueID)
            return int(i) - manager->GetDefaultSortingLayerIndex();
    }
    return 0;
}

unsigned SortingLayerUniqueIDForUserID(unsigned userID)
{
    const TagManager* manager = GetTagManagerPtr();
    if (!manager)
        return 0;
    for (const SortingLayerEntry& entry : manager->GetSortingLayers())
    {
        if (entry.userID == userID)
            return entry.uniqueID;
    }
    return 0;
}

int SortingLayerValueForName(const std::string& name)
{
    const TagManager* manager = GetTagManagerPtr();
    if (name.empty() || !manager)
        return 0;
    const std::vector<SortingLayerEntry>& layers = manager->GetSortingLayers();
    for (size_t i = 0; i < layers.size(); ++i)
    {
        if (layers[i].name == name)
            return int(i) - manager->GetDefaultSortingLayerIndex();
    }
    return 0;
}

std::string SortingLayerNameAt(int value)
{
    const SortingLayerEntry* entry = SortingEntryAt(value);
    return entry ? entry->name : std::string();
}

void RegisterClass_TagManager()
{
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(TagManager::kClassID, ClassID::GlobalGameManager, "TagManager", sizeof(TagManager), ProduceObjectOfClass<TagManager>,
                          false);
}
