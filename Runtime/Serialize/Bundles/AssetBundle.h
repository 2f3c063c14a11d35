#pragma once

// AssetBundle (class 142, "AssetBundle", base NamedObject): describes a set
// of serialized files delivered in a web stream or an uncompressed bundle
// file and registered with the persistent object manager: which objects the
// bundle offers under which (lower-case) names, which objects to load before
// each of them, and which layouts it was built against.
//
// Serialized form (transfer version 3), after NamedObject's "m_Name":
// "m_PreloadTable" vector of PPtr<Object>, "m_Container" map of
// (string, AssetInfo), "m_MainAsset" AssetInfo, "m_ScriptCompatibility"
// vector of AssetBundleScriptInfo, "m_ClassCompatibility" vector of
// (int, unsigned int), "m_RuntimeCompatibility" unsigned int.
//
// Main thread. A bundle lives from its creation until UnloadAssetBundle;
// it retains the web stream it came from.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

class AsyncOperation;
class WebStream;

struct AssetInfo
{
    SInt32 preloadIndex = 0;
    SInt32 preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleScriptInfo
{
    std::string className;
    std::string nameSpace;
    std::string assemblyName;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

// One file of an uncompressed bundle file: absolute offset and size.
struct AssetBundleFileEntry
{
    std::string name;
    size_t offset = 0;
    size_t size = 0;
};
typedef std::vector<AssetBundleFileEntry> AssetBundleFileEntries;

// The record of a bundle loaded from the disk cache.
struct CachedAssetBundleFiles
{
    int version = 0;
    std::vector<std::string> names;
};

class AssetBundle : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::AssetBundle;
    static const char* GetClassStringStatic() { return "AssetBundle"; }
    static const char* GetTypeString() { return "AssetBundle"; }
    enum { kTransferVersion = 3 };

    typedef std::multimap<std::string, AssetInfo> AssetMap;
    typedef std::pair<AssetMap::const_iterator, AssetMap::const_iterator> Range;

    AssetBundle(MemoryLabel label, ObjectCreationMode creationMode);
    ~AssetBundle() override;
    int GetClassID() const override { return kClassID; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // Entries whose key equals name lowered (A-Z only).
    Range GetPathRange(const std::string& name) const;
    bool Contains(const std::string& name) const;
    // Objects of the range whose class is classID or derives from it, in
    // container order; with stopAtFirst only the first. The preload range of
    // every returned asset is loaded first.
    void LoadAssets(Range range, int classID, std::vector<Object*>& out, bool stopAtFirst);
    Object* Load(const std::string& name, int classID);
    void LoadAll(int classID, std::vector<Object*>& out);
    Object* GetMainAsset();
    void PreloadAssetDependencies(const AssetInfo& info);
    // The entry an asset load by name works from: the main asset for an
    // empty name, else the first container entry of the name (lowered);
    // null when the name is not in the container.
    const AssetInfo* FindAssetInfo(const std::string& name) const;
    // The instance ids of m_PreloadTable, in table order.
    std::vector<int> GetPreloadTableInstanceIDs() const;

    // Run-time state.
    WebStream* GetStream() const { return m_Stream; }
    void SetStream(WebStream* stream); // retains the new, releases the old
    AssetBundleFileEntries* GetFileEntries() const { return m_FileEntries; }
    void SetFileEntries(AssetBundleFileEntries* entries); // takes ownership; frees the old
    AssetBundleFileEntries* TakeFileEntries();
    CachedAssetBundleFiles* GetCachedFiles() const { return m_CachedFiles; }
    void SetCachedFiles(CachedAssetBundleFiles* files); // takes ownership

    std::vector<PPtr<Object>> m_PreloadTable;
    AssetMap m_Container;
    AssetInfo m_MainAsset;
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<std::pair<SInt32, UInt32>> m_ClassCompatibility;
    UInt32 m_RuntimeCompatibility;

private:
    WebStream* m_Stream = nullptr;
    AssetBundleFileEntries* m_FileEntries = nullptr;
    CachedAssetBundleFiles* m_CachedFiles = nullptr;
};

template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kTransferVersion);
    transfer.Transfer(m_PreloadTable, "m_PreloadTable");
    transfer.Transfer(m_Container, "m_Container");
    transfer.Transfer(m_MainAsset, "m_MainAsset");
    transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    transfer.Transfer(m_ClassCompatibility, "m_ClassCompatibility");
    transfer.Transfer(m_RuntimeCompatibility, "m_RuntimeCompatibility");
}

// Makes the class real; engine initialisation and tests call it before the
// classes are registered.
void RegisterAssetBundleClass();

// The AssetBundle stored under local id 1 or, failing that, 2 of a
// registered file; null when neither is one.
AssetBundle* FindAssetBundleInFile(const std::string& fileName);
AssetBundle* GetAssetBundleFromInstanceID(int instanceID);

// Creation (main thread). Each reports its failure as an error and answers null.
AssetBundle* CreateAssetBundleFromFile(const std::string& path);
AssetBundle* ExtractAssetBundle(WebStream* stream, const char* name, bool checkCompatibility);
AssetBundle* CreateOrFindAssetBundle(const std::string& name, const std::string& firstFileName,
                                     AssetBundleFileEntries* entries, WebStream* stream, bool checkCompatibility);

// Checks.
bool IsValidAssetBundleFileList(const std::vector<std::string>& names);
bool CheckAssetBundleCompatibility(AssetBundle& bundle, const std::string& name, std::string& error);
// Every entry is examined, so that every mismatch is reported (as a warning).
bool CheckScriptCompatibility(const AssetBundle& bundle);
bool CheckClassCompatibility(const AssetBundle& bundle);
// The supported hashes come from the scripting host's script table
// (ScriptingHostInterface::FindScriptSerializationHash) and the run-time class
// hashes of the build settings (BuildSettingsInterface::GetRuntimeClassHash);
// with their null owners every script and class passes.
// The directory of an uncompressed bundle file (u32 BE count, then name,
// offset, size per entry); offsets are made absolute by adding headerSize.
bool ParseAssetBundleDirectory(const UInt8* data, size_t size, size_t headerSize, AssetBundleFileEntries& entries);

// Loading one asset's preload range by name (FindAssetInfo), before the
// asset itself is dereferenced. Asynchronous: a completed operation (count
// 1) for a missing name, an asset already in memory or an empty range;
// otherwise an asset load (mode 3) of the range queued on the
// background-loading thread (count 2: the caller's and the queue's).
// Synchronous: the same look-up; nothing for a missing name or an asset in
// memory, else every entry of the range is loaded in order on the calling
// thread. Main thread.
AsyncOperation* LoadAssetAsync(AssetBundle& bundle, const std::string& name);
void LoadAssetPreloadRange(AssetBundle& bundle, const std::string& name);

// Unloading: closes the bundle's files, destroying their loaded objects
// (unloadAllLoadedObjects) or leaving them alive without file identity, and
// deletes the bundle.
void UnloadAssetBundle(AssetBundle* bundle, bool unloadAllLoadedObjects);
void UnloadAllObjectsOfFile(const std::string& path);

// Memory copies of stream files registered with the persistent manager
// (the manager reads contiguous memory; a stream keeps its data in blocks).
// Freed when the file is unloaded (tests: ResetAssetBundleFileDataForTests).
void ResetAssetBundleFileDataForTests();
