#include "Runtime/Serialize/Loading/ResourceManager.h"

// The container is a multimap so that two assets stored under one path are
// both kept: every reading transfer empties it and inserts each stored entry
// after the entries of an equal path, so equal paths keep their stored order
// (SerializeTraits<std::multimap>). The dependency list is searched by the
// instance id of m_Object; since instance ids are only known once the file's
// references are resolved, the list is sorted again after every read.

#include <algorithm>
#include <cstdlib>
#include <set>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"

namespace
{
bool DependencyLess(const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}

const ResourceManager_Dependency* FindDependency(const ResourceManager::DependencyContainer& list, int instanceID)
{
    ResourceManager_Dependency key;
    key.m_Object = PPtr<Object>(instanceID);
    ResourceManager::DependencyContainer::const_iterator found =
        std::lower_bound(list.begin(), list.end(), key, DependencyLess);
    if (found == list.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

// Depth first, in list order; an id already visited or without an entry ends
// its visit. The walk keeps its own stack instead of recursing, so a long
// chain of dependencies read from a file cannot exhaust the thread's stack.
// Loading an object never edits the dependency list, so entry indices stay
// valid while the walk runs.
void VisitDependencies(const ResourceManager::DependencyContainer& list, int rootID)
{
    struct Frame
    {
        size_t entry;
        size_t next;
    };
    std::set<int> visited;
    std::vector<Frame> stack;
    const ResourceManager_Dependency* root = FindDependency(list, rootID);
    if (!root)
        return;
    visited.insert(rootID);
    stack.push_back({size_t(root - list.data()), 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        const std::vector<PPtr<Object>>& dependencies = list[frame.entry].m_Dependencies;
        if (frame.next >= dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        const int id = dependencies[frame.next++].GetInstanceID();
        ResolveInstanceID(id);
        if (visited.count(id))
            continue;
        const ResourceManager_Dependency* entry = FindDependency(list, id);
        if (!entry)
            continue;
        visited.insert(id);
        stack.push_back({size_t(entry - list.data()), 0});
    }
}

void RegisterClass_ResourceManager()
{
    EnsureClassRegistered(GlobalGameManager::kClassID);
    // The class record reports the native size: 60 bytes with 4-byte
    // pointers, more here, where the containers hold 8-byte pointers.
    Object::RegisterClass(ResourceManager::kClassID, GlobalGameManager::kClassID, "ResourceManager",
                          sizeof(ResourceManager), ProduceObjectOfClass<ResourceManager>, false);
}
} // namespace

ResourceManager::ResourceManager(MemoryLabel label, ObjectCreationMode creationMode) : GlobalGameManager(label, creationMode) {}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if (transfer.IsReading() || transfer.IsReadingPPtr())
        SortDependentAssets();
}

void ResourceManager::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    Transfer(transfer);
}
void ResourceManager::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)
{
    Transfer(transfer);
}
void ResourceManager::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    Transfer(transfer);
}
void ResourceManager::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    Transfer(transfer);
}
void ResourceManager::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    Transfer(transfer);
}
void ResourceManager::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    Transfer(transfer);
}

// Every transfer kind, and the big-endian writer that tools and tests use.
template void ResourceManager::Transfer<StreamedBinaryWrite<true>>(StreamedBinaryWrite<true>&);
template void ResourceManager::Transfer<SafeBinaryRead>(SafeBinaryRead&);
template void ResourceManager::Transfer<StreamedBinaryRead<true>>(StreamedBinaryRead<true>&);
template void ResourceManager::Transfer<ProxyTransfer>(ProxyTransfer&);
template void ResourceManager::Transfer<RemapPPtrTransfer>(RemapPPtrTransfer&);
template void ResourceManager::Transfer<StreamedBinaryRead<false>>(StreamedBinaryRead<false>&);
template void ResourceManager::Transfer<StreamedBinaryWrite<false>>(StreamedBinaryWrite<false>&);

ResourceManager::range ResourceManager::GetPathRange(const std::string& path)
{
    return m_Container.equal_range(ToLowerASCII(path));
}

void ResourceManager::PreloadDependencies(int instanceID)
{
    VisitDependencies(m_DependentAssets, instanceID);
}

void ResourceManager::AddResource(const std::string& path, PPtr<Object> object)
{
    m_Container.insert(std::make_pair(ToLowerASCII(path), object));
}

void ResourceManager::AddDependency(const ResourceManager_Dependency& dependency)
{
    m_DependentAssets.push_back(dependency);
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), DependencyLess);
}

ResourceManager* GetResourceManagerPtr()
{
    Object* manager = GetGameManagerAt(kResourceManagerSlot);
    if (!manager || !manager->IsDerivedFrom(ResourceManager::kClassID))
        return nullptr;
    return static_cast<ResourceManager*>(manager);
}

ResourceManager& GetResourceManager()
{
    ResourceManager* manager = GetResourceManagerPtr();
    if (!manager)
    {
        // A caller that asks before the global managers are loaded is a
        // programming error; there is no object to answer with.
        ErrorString("GetResourceManager: no ResourceManager is installed");
        std::abort();
    }
    return *manager;
}

void RegisterResourceManagerClass()
{
    RegisterClassImplementation(ResourceManager::kClassID,
                                ClassCallbacks{RegisterClass_ResourceManager, nullptr, nullptr, nullptr});
}
