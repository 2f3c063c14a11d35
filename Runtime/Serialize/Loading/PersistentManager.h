#pragma once

// The persistent object manager: the one owner of every open serialized
// file. It keeps the stream table (one slot per serialized-file index), opens
// a file with its resource images the first time an object of it is needed,
// loads objects on demand when a reference is dereferenced, loads lists of
// objects or whole files on a background thread and hands those objects to
// the main thread for registration and awakening.
//
// Threads and locks: the manager lock guards the stream table, the remapper,
// the path table, the file-id maps and the active-file stack; the
// integration lock guards the integration list and map, the loading set and
// the integration-allowed flag (the flag and the list's size are also
// published for the main thread's lock-free queries); the names lock guards the explicitly loaded
// names. Order: manager lock, then integration lock, then the object-registry
// lock; manager lock, then names lock. Both locks are re-entrant, so a read
// that dereferences another stored object loads it on the same thread.
//
// Installs itself as the object registry's persistent-object hook and as the
// serialization layer's file-reference owner while it exists.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/PersistentObjectLoader.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Interfaces/FileReferenceInterface.h"
#include "Runtime/Serialize/Loading/IntegrationQueue.h"
#include "Runtime/Serialize/Loading/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"

class AwakeAfterLoadQueue;
class Object;

// Progress of a threaded load: the target receives share x done / total (or
// 1 when total is 0) after every step.
struct LoadProgress
{
    float* target = nullptr;
    float share = 1.0f;
    float total = 0.0f;
    float done = 0.0f;
    void Step();
};

class PersistentObjectManager : public PersistentObjectLoader, public FileReferenceInterface
{
public:
    explicit PersistentObjectManager(unsigned cacheBlockCount);
    ~PersistentObjectManager() override;

    // Path table (implemented by the player variant).
    virtual int FileIndexForIdentifier(const FileIdentifier& reference, bool create) = 0;
    virtual int FileIndexForPath(const std::string& path, bool create) = 0;
    virtual std::string PathForFileIndex(int index) = 0;
    virtual FileIdentifier IdentifierForFileIndex(int index) = 0;

    void Lock() { m_ManagerLock.Lock(); }
    void Unlock() { m_ManagerLock.Unlock(); }

    // Streams. GetStream and GetStreamByPath: the caller holds the manager lock.
    SerializedFile* GetStream(int fileIndex);
    SerializedFile* GetStreamByPath(const std::string& path);
    bool IsStreamLoaded(const std::string& path);
    bool LoadExternalStream(const std::string& pathName, const std::string& filePath);
    // `data` stays owned by the caller and must outlive the stream.
    bool LoadMemoryStream(const std::string& pathName, const UInt8* data, size_t offset, size_t size);
    bool LoadFileStreamAtOffset(const std::string& pathName, const std::string& filePath, UInt32 options, size_t offset);
    void UnloadStream(const std::string& path);
    void UnloadUnusedStreams();
    bool IsExplicitlyLoadedStream(const std::string& path);

    void SetPathRemap(const std::string& pathName, const std::string& replacement);
    std::string RemapToAbsolutePath(const std::string& pathName);
    static bool IsBuiltinResourcePath(const std::string& pathName);
    // The folder relative paths are appended to (the player shell sets it).
    void SetBaseFolder(const std::string& folder);

    // Objects.
    Object* LoadObject(int instanceID) override;
    Object* LoadObjectFromOtherThread(int instanceID) override;
    void LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress);
    int LoadFileCompletelyThreaded(const std::string& path, const SInt32* localIDs, int* outInstanceIDs, int count,
                                   bool reserveRange, LoadProgress* progress);
    bool ReloadFromDisk(Object& object);
    void MakeObjectUnpersistent(int instanceID, UnpersistMode mode) override;
    bool IsObjectAvailable(int instanceID);
    bool IsInstanceIDLoadable(int instanceID) override { return IsObjectAvailable(instanceID); }
    int GetClassIDFromPathAndLocalID(const std::string& path, SInt32 localID);
    int GetInstanceIDFromPathAndLocalID(const std::string& path, SInt32 localID);
    bool ForgetInstanceIDsOfFile(const std::string& path);
    void GetLoadedInstanceIDsOfFile(const std::string& path, std::set<int>& ids);
    void RaiseInstanceIDCounters();
    // (file index, local id) of an instance id; false when it has none.
    bool InstanceIDToIdentifier(int instanceID, FileObjectID& identifier);

    // Reference conversion relative to the active file (top of the stack).
    int LocalReferenceToInstanceID(FileID fileID, PathID pathID);
    void InstanceIDToLocalReference(int instanceID, FileID& fileID, PathID& pathID);
    SInt32 ResolveFileReferenceToInstanceID(FileID fileID, PathID pathID) override;
    void InstanceIDToFileReference(SInt32 instanceID, FileID& fileID, PathID& pathID) override;
    void PushActiveFile(int fileIndex);
    void PopActiveFile();
    int GetActiveFile() const { return m_ActiveFiles.empty() ? -1 : m_ActiveFiles.back(); }

    // Integration (main thread).
    void IntegrateThreadedObjects(float budgetSeconds);
    void IntegrateAllThreadedObjects();
    void MoveQueuedObjectsToAwakeQueue(AwakeAfterLoadQueue& queue);
    void AwakeLoadedObjects(AwakeAfterLoadQueue& queue);
    void WaitForIntegration();
    bool HasObjectsToIntegrate();
    // Objects are queued and the loading thread lets the main thread take
    // them (it waits in WaitForIntegration).
    bool HasObjectsReadyToIntegrate();
    // Integration hand-over without waiting (tests; the loading thread sets it
    // in WaitForIntegration).
    void SetIntegrationAllowed(bool allowed);
    // Seconds on a monotonic clock; tests install their own. Null restores it.
    typedef double (*ClockFunction)();
    void SetClock(ClockFunction clock) { m_Clock = clock; }

    Remapper& GetRemapper() { return m_Remapper; }
    size_t GetStreamCount() const { return m_Streams.size(); }
    // The file-id maps of one file (tests and tools).
    const std::map<int, int>& GetGlobalToLocal(int fileIndex) const { return m_GlobalToLocal[fileIndex]; }
    const std::map<int, int>& GetLocalToGlobal(int fileIndex) const { return m_LocalToGlobal[fileIndex]; }

protected:
    // Called by the path table for every new index.
    void AddStreamSlot();
    Mutex& GetManagerLock() { return m_ManagerLock; }

private:
    typedef IntegrationQueue::Entry IntegrationEntry;
    typedef IntegrationQueue::Handle IntegrationHandle;

    bool ReadStreamFromFile(int index, const std::string& filePath, ResourceImage* images[kResourceImageCount],
                            UInt32 options, size_t offset, bool keptLoaded);
    void InstallStream(int index, SerializedFile* file);
    int LocalReferenceToInstanceIDLocked(FileID fileID, PathID pathID); // manager lock held
    void DeleteStream(int index);
    void RegisterExternalReferences(int index);
    Object* ActivateQueuedObject(int instanceID);
    IntegrationHandle AppendIntegrationEntry(int instanceID);
    IntegrationHandle AppendIntegrationEntryLocked(int instanceID); // integration lock held
    struct ThreadedRead
    {
        Object* object = nullptr;
        const TypeTree* storedTree = nullptr;
        int classID = 0;
        bool readByName = false;
    };
    // Reads and awakens on the loading thread; no integration lock taken.
    ThreadedRead ReadObjectThreaded(int fileIndex, PathID localID, int instanceID, bool persistent);
    // The same for a caller that holds the manager lock and has pushed the
    // file as the active one already (a whole file's read).
    ThreadedRead ReadActiveFileObjectThreaded(int fileIndex, PathID localID, int instanceID, bool persistent);
    void CompleteIntegrationEntryLocked(IntegrationHandle entry, const ThreadedRead& read);
    Object* ReadThreaded(int fileIndex, PathID localID, int instanceID, bool persistent, IntegrationHandle entry);
    void DropLoadedOrQueuedIDs(int* ids, int count);
    void SignalIfDrainedLocked();
    void AddExplicitName(const std::string& path);
    double Now() const;

    std::vector<std::unique_ptr<SerializedFile>> m_Streams;
    std::vector<std::map<int, int>> m_GlobalToLocal;
    std::vector<std::map<int, int>> m_LocalToGlobal;
    Remapper m_Remapper;
    struct CaseInsensitiveLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, std::string, CaseInsensitiveLess> m_PathRemap;
    unsigned m_CacheBlockCount;
    std::deque<int> m_ActiveFiles;
    std::set<std::string> m_ExplicitNames;
    std::set<int> m_ReportedCutShort; // file indices whose cut-short file was reported
    std::string m_BaseFolder;

    Mutex m_ManagerLock;
    Mutex m_IntegrationLock;
    Mutex m_NamesLock;
    std::atomic<bool> m_IntegrationAllowed {false}; // written under the integration lock
    IntegrationQueue m_IntegrationQueue;
    std::atomic<size_t> m_QueuedCount {0};          // the queue's size, published under the integration lock
    Semaphore m_DrainedSemaphore; // posted when the queue is emptied; cuts WaitForIntegration's pause short
    std::set<int> m_LoadingSet;
    ClockFunction m_Clock = nullptr;
};

// The player variant: adds the path table.
class PlayerPersistentObjectManager : public PersistentObjectManager
{
public:
    explicit PlayerPersistentObjectManager(unsigned cacheBlockCount) : PersistentObjectManager(cacheBlockCount) {}

    int FileIndexForIdentifier(const FileIdentifier& reference, bool create) override;
    int FileIndexForPath(const std::string& path, bool create) override;
    std::string PathForFileIndex(int index) override;
    FileIdentifier IdentifierForFileIndex(int index) override;

private:
    std::map<std::string, int> m_IndexByPath; // key: A-Z lowered
    std::vector<std::string> m_Paths;         // as first given
};

// The global manager. Create makes the player variant with cache block count 2;
// Destroy deletes it (tests use the pair as their reset path).
void CreatePersistentObjectManager();
PersistentObjectManager* GetPersistentObjectManager();
void DestroyPersistentObjectManager();

// A-Z lowered, other bytes as they are.
std::string ToLowerASCII(const std::string& text);
