#pragma once

// TagManager (class 78): the project's tag names, the 32 layer names and the
// ordered sorting layers, and the process-wide name tables its reads fill.
//
// Every read of a tag manager first resets the tables to the built-in names,
// then registers the stored project names (tags get ids 20000, 20001, ... in
// stored order). A tag manager made from code leaves the tables as they are.
// Lookups answer -1 (names) or the empty string (ids, numbers) for what is
// not registered, and 0 for sorting layers that are not found (0 is also the
// default layer's id and value).
//
// Main thread only; the tables have no lock.

#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"

struct SortingLayerEntry
{
    std::string name;
    uint32_t userID = 1;
    uint32_t uniqueID = 1;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(userID, "userID");
        transfer.Transfer(uniqueID, "uniqueID");
        transfer.Align();
    }
};

// A global game manager (its name is its class's); the lookups below use the
// one in manager slot 2.
class TagManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::TagManager;
    static const char* GetClassStringStatic() { return "TagManager"; }
    static const char* GetTypeString() { return "TagManager"; }
    enum
    {
        kFirstUserTag = 20000,
        kLastWrittenUserTag = 30000,
        kLayerCount = 32
    };

    TagManager(MemoryLabel label, ObjectCreationMode creationMode);
    ~TagManager() override;

    bool IsIgnoredByUnusedAssetSweep() const override { return true; }
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // The one operation of its own after the manager slots: nothing.
    virtual void ReservedTagManagerSlot() {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Empties the tables and the layer names, resets the sorting layers to
    // "Default" and registers the built-in tags and layers.
    void ResetToDefaults();
    void EnsureDefaultSortingLayer();

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    std::vector<SortingLayerEntry>& GetSortingLayersInternal() { return m_SortingLayers; }
    int GetDefaultSortingLayerIndex() const { return m_DefaultLayerIndex; }

private:
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultLayerIndex;
};

// The tag manager the lookups use (manager slot 2), or null.
TagManager* GetTagManagerPtr();

std::string TagIDToName(int id);
int TagNameToID(const std::string& name);
int LayerNameToNumber(const std::string& name);
std::string LayerNumberToName(unsigned layer);
unsigned SortingLayerUniqueIDAt(int value);
unsigned SortingLayerUserIDAt(int value);
int SortingLayerValueForUniqueID(unsigned uniqueID);
unsigned SortingLayerUniqueIDForUserID(unsigned userID);
int SortingLayerValueForName(const std::string& name);
std::string SortingLayerNameAt(int value);

// Registration, used by the reading transfers.
void AddTagName(const std::string& name, int id);
void AddLayerName(int number, const std::string& name);
// Frees the tables and empties the layer names (clean-up callback, tests).
void CleanupTagManagerTables();

void RegisterClass_TagManager();
