#pragma once

// ResourceManager (class 147, "ResourceManager", base GlobalGameManager,
// manager slot 12): the game's "Resources" container. m_Container maps lower
// case path names to assets scripts may load by name (equal paths keep their
// stored order); m_DependentAssets lists, per asset, the assets it depends
// on, kept sorted by the instance id of m_Object (sorted again after every
// read).
//
// Serialized form (type tree "ResourceManager"): the GlobalGameManager part,
// "m_Container" ("map" of "Array" of "data" ("pair": "first" "string",
// "second" "PPtr<Object>")), then "m_DependentAssets" ("vector" of
// "ResourceManager_Dependency": "m_Object" "PPtr<Object>", "m_Dependencies"
// "vector").
//
// The class is made real by RegisterResourceManagerClass, which engine
// initialisation (and tests) call after RegisterGameManagerClasses and before
// RegisterAllClasses.
//
// Main thread only (PreloadDependencies loads objects).

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::ResourceManager;
    static const char* GetClassStringStatic() { return "ResourceManager"; }
    static const char* GetTypeString() { return "ResourceManager"; }

    typedef std::multimap<std::string, PPtr<Object>> container;
    typedef container::iterator iterator;
    typedef std::pair<iterator, iterator> range;
    typedef std::vector<ResourceManager_Dependency> DependencyContainer;

    ResourceManager(MemoryLabel label, ObjectCreationMode creationMode);
    int GetClassID() const override { return kClassID; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // The entries whose key equals `path` with A-Z lower-cased, in map order.
    range GetPathRange(const std::string& path);
    iterator GetContainerBegin() { return m_Container.begin(); }
    iterator GetContainerEnd() { return m_Container.end(); }

    // Loads, depth first, every dependency listed for the object and theirs;
    // each listed object is visited once, so cycles end.
    void PreloadDependencies(int instanceID);

    // Code-side editing (tools, tests). Keys are stored lower-cased; the
    // dependency list is sorted again after each addition.
    void AddResource(const std::string& path, PPtr<Object> object);
    void AddDependency(const ResourceManager_Dependency& dependency);

    const container& GetContainer() const { return m_Container; }
    container& GetContainerInternal() { return m_Container; }
    const DependencyContainer& GetDependentAssets() const { return m_DependentAssets; }
    // Sorts m_DependentAssets by the instance id of m_Object (stable).
    void SortDependentAssets();

private:
    DependencyContainer m_DependentAssets;
    container m_Container;
    bool m_Flag = true; // set at construction; not serialized
};

// The manager of slot 12, or null when none is installed.
ResourceManager* GetResourceManagerPtr();
// The manager of slot 12; call only when one is installed (asserts otherwise).
ResourceManager& GetResourceManager();

void RegisterResourceManagerClass();
