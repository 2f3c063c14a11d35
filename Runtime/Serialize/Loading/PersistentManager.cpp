/*
 * Turns file paths into slot indices, pairs of slot and local id into instance ids, and stored
 * data into objects. LoadObject reads and awakes in one go on the calling thread. The threaded
 * loads instead append an entry to the integration queue, read the object, mark the entry
 * completed, and leave registering and awaking to whoever drains the queue. The manager lock
 * covers slots, id maps and reads; the integration lock covers the queue and the loading set.
 * Where both are needed the manager lock is taken first, and the names lock comes after it too.
 */
#include "Runtime/Serialize/Loading/PersistentManager.h"

// Streams open lazily: GetStream opens a slot's file on first use and leaves
// the slot empty when the file is missing or refused, so the next request
// tries again. A stream loaded into a slot that already holds one replaces
// it only once the new one has opened; the old stream is then deleted (never
// leaked) and its file-id maps are rebuilt from the new one.
//
// Instance ids survive their streams: closing a file keeps the remapper's
// entries, so reopening it gives every object the id it had.

#include <algorithm>
#include <atomic>
#include <chrono>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/Assert.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Core/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
enum
{
    // Passed for streams that LoadExternalStream and LoadMemoryStream bring in; files that
    // GetStream opens by itself get 0 or the built-in resource flag instead.
    kStreamOptions = 0x100
};

// Set by the constructor, so the manager built last is the one found here; the destructor clears
// it only if it still points to the object being destroyed.
PersistentObjectManager* s_Manager = nullptr;

// The steady clock does not jump when the system time is changed. Its starting point is arbitrary,
// so only the difference of two readings means anything.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Changes only the 26 ASCII capitals, whatever the locale: 'Q' is 81, and 81 - 65 + 97 gives 113,
// 'q'. Bytes of multi-byte characters pass through untouched, so accented letters stay
// case-sensitive in path keys.
inline char LowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
} // namespace

std::string ToLowerASCII(const std::string& text)
{
    std::string lowered(text);
    for (char& c : lowered)
        c = LowerASCII(c);
    return lowered;
}

// Counts one finished item and publishes the overall fraction. With share 0.5 and total 4, the
// first step stores 0.5 * 1 / 4 = 0.125 and the fourth stores 0.5; further steps stay there
// because done is capped at total. A total of 0 stores 1 rather than dividing by zero.
void LoadProgress::Step()
{
    done = std::min(done + 1.0f, total);
    // Read by the main thread while a loading thread steps it.
    if (target)
        std::atomic_ref<float>(*target).store(total == 0.0f ? 1.0f : share * done / total, std::memory_order_relaxed);
}

// Orders strings as if both were lower case, so "Level0" and "level0" count as the same key. The
// casts to UInt8 make bytes above 127 sort after ASCII even where char is signed, which keeps the
// order the same on each platform.
bool PersistentObjectManager::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return UInt8(LowerASCII(x)) < UInt8(LowerASCII(y)); });
}

// Construction and globals ----------------------------------------------------

PersistentObjectManager::PersistentObjectManager(unsigned cacheBlockCount) : m_CacheBlockCount(cacheBlockCount)
{
    m_BaseFolder = GetBasePath();
    // Publishing the pointer here is what lets CreatePersistentObjectManager drop the result of
    // its new expression. The registrations below are process-wide as well, and the destructor
    // takes them back.
    s_Manager = this;
    SafeBinaryRead::RegisterBuiltinConversions();
    SetPersistentObjectLoader(this);
    SetFileReferenceInterface(this);
}

PersistentObjectManager::~PersistentObjectManager()
{
    // The streams and the queued objects go under the manager lock, so a read in progress on
    // another thread finishes before its file is deleted.
    Lock();
    m_Streams.clear();
    {
        // Objects read on a loading thread and never handed over are not
        // registered anywhere: they die with the list instead of leaking.
        Mutex::AutoLock integration(m_IntegrationLock);
        m_IntegrationQueue.ForEach([](IntegrationEntry& entry) {
            if (entry.object)
                Object::DestructAndFree(entry.object);
        });
        m_IntegrationQueue.Clear();
    }
    Unlock();
    SafeBinaryRead::ClearConversions();
    // The loader and the file reference interface are withdrawn only if they are still this
    // object; one that has been installed since then stays in place.
    if (&GetPersistentObjectLoader() == this)
        SetPersistentObjectLoader(nullptr);
    if (&GetFileReferenceInterface() == this)
        SetFileReferenceInterface(nullptr);
    if (s_Manager == this)
        s_Manager = nullptr;
}

void CreatePersistentObjectManager()
{
    // The old manager has to go before the new one is built: its destructor clears the
    // process-wide conversions, and in the other order it would wipe those the new constructor has
    // just registered.
    DestroyPersistentObjectManager();
    new PlayerPersistentObjectManager(2);
}

PersistentObjectManager* GetPersistentObjectManager()
{
    return s_Manager;
}

// Works with no manager too, since deleting null does nothing; CreatePersistentObjectManager and
// the state reset rely on that.
void DestroyPersistentObjectManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}

// Grows the three arrays together, so one file index addresses the stream and both of its id maps.
// FileIndexForPath adds the path under the same index; adding to one array alone would shift the
// others out of step.
void PersistentObjectManager::AddStreamSlot()
{
    m_Streams.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
}

// Path table ------------------------------------------------------------------

int PlayerPersistentObjectManager::FileIndexForIdentifier(const FileIdentifier& reference, bool create)
{
    return FileIndexForPath(reference.pathName, create);
}

// Finds or makes the index of a path, ignoring ASCII case. If "Level0" is added first as index 3,
// a later "level0" also gives 3 and PathForFileIndex(3) still answers "Level0". With create false
// an unknown path gives -1 and nothing is added. Callers often hold the manager lock already,
// which works because it is re-entrant.
int PlayerPersistentObjectManager::FileIndexForPath(const std::string& path, bool create)
{
    Mutex::AutoLock lock(GetManagerLock());
    const std::string key = ToLowerASCII(path);
    auto found = m_IndexByPath.find(key);
    if (found != m_IndexByPath.end())
        return found->second;
    if (!create)
        return -1;
    // The index is the table's size before the push, so it must be read before m_Paths grows. It
    // stays valid afterwards, because unloading a stream empties its slot without removing it.
    const int index = int(m_Paths.size());
    m_IndexByPath[key] = index;
    m_Paths.push_back(path);
    AddStreamSlot();
    return index;
}

std::string PlayerPersistentObjectManager::PathForFileIndex(int index)
{
    Mutex::AutoLock lock(GetManagerLock());
    // A negative or too large index gives an empty string, which GetStream takes as "no such
    // file".
    return index >= 0 && size_t(index) < m_Paths.size() ? m_Paths[size_t(index)] : std::string();
}

FileIdentifier PlayerPersistentObjectManager::IdentifierForFileIndex(int index)
{
    FileIdentifier identifier;
    identifier.pathName = PathForFileIndex(index);
    return identifier;
}

// Streams ---------------------------------------------------------------------

void PersistentObjectManager::SetBaseFolder(const std::string& folder)
{
    Mutex::AutoLock lock(m_ManagerLock);
    m_BaseFolder = folder;
}

// The comparison is with the whole name as it stands in the path table, so it must be given the
// unresolved name: with the base folder in front, none of these would match.
bool PersistentObjectManager::IsBuiltinResourcePath(const std::string& pathName)
{
    const std::string lowered = ToLowerASCII(pathName);
    return lowered == "library/kavio default resources" || lowered == "library/kavio_web_old" ||
           lowered == "library/kavio editor resources";
}

// An empty replacement removes the remap. Otherwise emplace adds one only for a name that has
// none, so an existing remap has to be removed before a different one can be set.
void PersistentObjectManager::SetPathRemap(const std::string& pathName, const std::string& replacement)
{
    Mutex::AutoLock lock(m_ManagerLock);
    if (replacement.empty())
        m_PathRemap.erase(pathName);
    else
        m_PathRemap.emplace(pathName, replacement);
}

// Resolves a name in three steps: an explicit remap wins, a path that is already absolute is
// returned as is, and the rest goes below the base folder. With base folder "/game/Data", "level0"
// becomes "/game/Data/level0", and a trailing slash on the base is not doubled.
std::string PersistentObjectManager::RemapToAbsolutePath(const std::string& pathName)
{
    Mutex::AutoLock lock(m_ManagerLock);
    auto found = m_PathRemap.find(pathName);
    if (found != m_PathRemap.end())
        return found->second;
    // Counts as absolute a leading slash or backslash, or a colon as second character, as in
    // "C:/x". The empty test comes first because pathName[0] is examined next.
    if (pathName.empty() || pathName[0] == '/' || pathName[0] == '\\' || (pathName.size() > 1 && pathName[1] == ':'))
        return pathName;
    if (m_BaseFolder.empty())
        return pathName;
    if (m_BaseFolder.back() == '/')
        return m_BaseFolder + pathName;
    return m_BaseFolder + "/" + pathName;
}

void PersistentObjectManager::RegisterExternalReferences(int index)
{
    // This reference survives the growth of m_Streams below: the slots may move, but the file they
    // own stays where it is.
    SerializedFile& file = *m_Streams[size_t(index)];
    // Indices made here grow the map arrays; index them afresh each time.
    for (size_t i = 0; i < file.GetExternalReferenceCount(); ++i)
    {
        // Local file numbers start at 1 in the order of the file's reference list. If the file in
        // slot 3 names slot 7 first, local 1 maps to 7 and global 7 maps back to 1. Slots are
        // created for referenced files not seen before, but those files are not opened here.
        const int global = FileIndexForIdentifier(file.GetExternalReference(i), true);
        m_GlobalToLocal[size_t(index)][global] = int(i + 1);
        m_LocalToGlobal[size_t(index)][int(i + 1)] = global;
    }
    // Local number 0 stands for the file itself. Written after the loop, this entry wins even if
    // the file lists itself among its references, so references to its own objects come out as 0.
    m_GlobalToLocal[size_t(index)][index] = 0;
    m_LocalToGlobal[size_t(index)][0] = index;
}

// Empties the slot but keeps its index and path, so GetStream can open the file again later. The
// maps go along with the stream because they mirror its reference list; an empty slot may be
// passed.
void PersistentObjectManager::DeleteStream(int index)
{
    m_Streams[size_t(index)].reset();
    m_GlobalToLocal[size_t(index)].clear();
    m_LocalToGlobal[size_t(index)].clear();
}

// Takes ownership of the file, which is why callers hand it over with release(). It must be open
// already, since its external references are read right away, and the manager lock must be held.
void PersistentObjectManager::InstallStream(int index, SerializedFile* file)
{
    DeleteStream(index);
    m_Streams[size_t(index)].reset(file);
    RegisterExternalReferences(index);
}

bool PersistentObjectManager::ReadStreamFromFile(int index, const std::string& filePath,
                                                 ResourceImage* images[kResourceImageCount], UInt32 options,
                                                 size_t offset, bool keptLoaded)
{
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    // The new file is opened before the slot is touched. If it is refused, the unique_ptr deletes
    // it and a stream already in the slot goes on serving.
    if (!file->OpenFromFile(filePath, images, kSerializedFileCacheBlockSize, m_CacheBlockCount, options, offset))
    {
        // A file cut short is refused without a word by the file itself, and
        // the objects the game needs from it would load as nothing unseen:
        // it is reported here, once for each file.
        if (file->IsCutShort() && m_ReportedCutShort.insert(index).second)
            ErrorString(Format("Failed to read file '%s' because it is corrupted.", filePath.c_str()));
        return false;
    }
    // Set before the file is installed, so that UnloadUnusedStreams, which waits for the manager
    // lock, sees the right answer from the start.
    file->SetKeptLoaded(keptLoaded);
    InstallStream(index, file.release());
    return true;
}

// Returns the slot's stream, opening it if needed, or null for a bad index, an unknown name, or a
// file that is absent or refused. The pointer belongs to the slot and is good only until that slot
// is unloaded or replaced, so callers keep the manager lock while they use it.
SerializedFile* PersistentObjectManager::GetStream(int fileIndex)
{
    Mutex::AutoLock lock(m_ManagerLock);
    if (fileIndex < 0 || size_t(fileIndex) >= m_Streams.size())
        return nullptr;
    if (m_Streams[size_t(fileIndex)])
        return m_Streams[size_t(fileIndex)].get();
    const std::string name = PathForFileIndex(fileIndex);
    if (name.empty())
        return nullptr;
    const std::string path = RemapToAbsolutePath(name);
    if (!FileExists(path) || DirectoryExists(path))
        return nullptr;
    // Decided from the table's name, not from the resolved path, because IsBuiltinResourcePath
    // knows only the short form.
    const UInt32 options = IsBuiltinResourcePath(name) ? UInt32(kTransferBuiltinResource) : 0u;

    static const char* const kImageExtensions[kResourceImageCount] = {".resG", ".res", ".resS"};
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, nullptr};
    // Looks for companion files beside the main one: "/data/level0" may have "/data/level0.resG",
    // ".res" and ".resS". Their places in the array follow the extension list, and a companion
    // that does not exist leaves its place null.
    for (int slot = 0; slot < kResourceImageCount; ++slot)
    {
        const std::string imagePath = path + kImageExtensions[slot];
        if (FileExists(imagePath) && !DirectoryExists(imagePath))
            images[slot] = new ResourceImage(imagePath, slot == kResourceImageStreamed);
    }
    ReadStreamFromFile(fileIndex, path, images, options, 0, false);
    // The slot itself gives the answer, so a refused file comes out as null without a separate
    // test of the result.
    return m_Streams[size_t(fileIndex)].get();
}

SerializedFile* PersistentObjectManager::GetStreamByPath(const std::string& path)
{
    return GetStream(FileIndexForPath(path, true));
}

// Asks without side effects: an unknown path gets no slot, and a file that is known but closed is
// not opened.
bool PersistentObjectManager::IsStreamLoaded(const std::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(path, false);
    return index != -1 && m_Streams[size_t(index)] != nullptr;
}

void PersistentObjectManager::AddExplicitName(const std::string& path)
{
    Mutex::AutoLock names(m_NamesLock);
    m_ExplicitNames.insert(path);
}

bool PersistentObjectManager::IsExplicitlyLoadedStream(const std::string& path)
{
    Mutex::AutoLock names(m_NamesLock);
    return m_ExplicitNames.count(path) != 0;
}

// Loads a file under a name that need not match its place on disk. A stream already there is
// reported, yet the load goes on and replaces it. The index is made before the file is checked, so
// a failed load still leaves the name known with its slot as it was.
bool PersistentObjectManager::LoadExternalStream(const std::string& pathName, const std::string& filePath)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(pathName, true);
    if (m_Streams[size_t(index)])
        ErrorString("Tryng to load a stream which is already loaded.");
    if (!FileExists(filePath))
        return false;
    if (!ReadStreamFromFile(index, filePath, nullptr, kStreamOptions, 0, true))
        return false;
    AddExplicitName(pathName);
    return true;
}

// As with files, the new stream is opened before the old one is dropped, so data that is refused
// leaves the slot unchanged and the name is not recorded as explicitly loaded.
bool PersistentObjectManager::LoadMemoryStream(const std::string& pathName, const UInt8* data, size_t offset,
                                               size_t size)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(pathName, true);
    const UInt32 options = IsBuiltinResourcePath(pathName) ? 0x1000100u : UInt32(kStreamOptions);
    std::unique_ptr<SerializedFile> file(new SerializedFile());
    if (!file->OpenFromContiguousMemory(data, size, offset, options))
        return false;
    InstallStream(index, file.release());
    AddExplicitName(pathName);
    return true;
}

// For a serialized file that starts at some offset inside a larger one. Unlike LoadExternalStream
// it refuses a slot that is already filled, leaving that stream in use. It is marked as kept
// loaded because GetStream opens files at offset 0 and could not restore it.
bool PersistentObjectManager::LoadFileStreamAtOffset(const std::string& pathName, const std::string& filePath,
                                                     UInt32 options, size_t offset)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(pathName, true);
    if (m_Streams[size_t(index)] || !FileExists(filePath))
        return false;
    if (!ReadStreamFromFile(index, filePath, nullptr, options, offset, true))
        return false;
    AddExplicitName(pathName);
    return true;
}

// Closes the stream whatever its kind, including those UnloadUnusedStreams spares. An unknown path
// closes nothing, and the explicit name is erased in either case.
void PersistentObjectManager::UnloadStream(const std::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(path, false);
    if (index != -1)
        DeleteStream(index);
    Mutex::AutoLock names(m_NamesLock);
    m_ExplicitNames.erase(path);
}

// Closes the streams that GetStream can bring back by itself; their slots and instance ids remain,
// so a later load simply reopens them.
void PersistentObjectManager::UnloadUnusedStreams()
{
    Mutex::AutoLock lock(m_ManagerLock);
    int unloaded = 0, kept = 0;
    for (size_t index = 0; index < m_Streams.size(); ++index)
    {
        SerializedFile* file = m_Streams[index].get();
        if (file == nullptr)
            continue;
        // An in-memory stream has no file to be read from again, and a kept one was opened from a
        // path or offset that GetStream does not know. Closing either would cut off its objects
        // until someone loads it anew.
        if (file->IsInMemory() || file->IsKeptLoaded())
            ++kept;
        else
        {
            DeleteStream(int(index));
            ++unloaded;
        }
    }
    PrintToLog("Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n",
               unloaded, kept, 0);
}

// Reference conversion ----------------------------------------------------------

void PersistentObjectManager::PushActiveFile(int fileIndex)
{
    // Active files form a stack because reads nest: an object read from file 3 may demand one from
    // file 7. References are resolved against 7 during the inner read and against 3 again after
    // its pop, so each push needs its own pop.
    Mutex::AutoLock lock(m_ManagerLock);
    m_ActiveFiles.push_back(fileIndex);
}

void PersistentObjectManager::PopActiveFile()
{
    Mutex::AutoLock lock(m_ManagerLock);
    if (!m_ActiveFiles.empty())
        m_ActiveFiles.pop_back();
}

int PersistentObjectManager::LocalReferenceToInstanceID(FileID fileID, PathID pathID)
{
    // Every reference a read converts comes here, and reads hold the manager
    // lock already: it is taken only by a caller that does not hold it.
    const bool alreadyLocked = m_ManagerLock.IsLockedByCurrentThread();
    if (!alreadyLocked)
        m_ManagerLock.Lock();
    const int instanceID = LocalReferenceToInstanceIDLocked(fileID, pathID);
    if (!alreadyLocked)
        m_ManagerLock.Unlock();
    return instanceID;
}

// Turns a stored reference into an instance id without loading anything. File number 0 means the
// active file; others go through its local map. With file 3 active and local 1 mapped to 7, the
// reference (1, 42) becomes the id of object 42 in file 7. A path id of 0, no active file, or an
// unlisted file number gives 0, the null reference.
int PersistentObjectManager::LocalReferenceToInstanceIDLocked(FileID fileID, PathID pathID)
{
    const int active = GetActiveFile();
    if (pathID == PathID(0) || active == -1)
        return 0;
    int index = active;
    if (fileID != FileID(0))
    {
        const std::map<int, int>& localToGlobal = m_LocalToGlobal[size_t(active)];
        auto found = localToGlobal.find(SInt32(fileID));
        if (found == localToGlobal.end())
            return 0;
        index = found->second;
    }
    // The id is created if there is none yet, so references to objects still unread have an id
    // that a later load will use.
    return m_Remapper.GetOrCreateInstanceID(FileObjectID {index, SInt32(pathID)});
}

// The way back from LocalReferenceToInstanceID, for writing: it expresses an instance id relative
// to the active file, and extends that file's reference list when the target file is not in it.
void PersistentObjectManager::InstanceIDToLocalReference(int instanceID, FileID& fileID, PathID& pathID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    // Both outputs are cleared first, so each early return below leaves a null reference instead
    // of the caller's old values.
    fileID = FileID(0);
    pathID = PathID(0);
    const int active = GetActiveFile();
    FileObjectID identifier;
    if (instanceID == 0 || active == -1 || !m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return;
    std::map<int, int>& globalToLocal = m_GlobalToLocal[size_t(active)];
    auto found = globalToLocal.find(identifier.serializedFileIndex);
    if (found != globalToLocal.end())
    {
        fileID = FileID(found->second);
        pathID = PathID(identifier.localID);
        return;
    }
    SerializedFile* file = m_Streams[size_t(active)].get();
    if (file == nullptr)
        return;
    // Append first, then count: the new reference is the last in the list and numbers start at 1,
    // so the count is its local number. With two references before, the new one is 3. Both maps
    // are updated at once so that the next reference to that file finds 3 instead of appending
    // again.
    file->AppendExternalReference(IdentifierForFileIndex(identifier.serializedFileIndex));
    const int n = int(file->GetExternalReferenceCount());
    m_GlobalToLocal[size_t(active)][identifier.serializedFileIndex] = n;
    m_LocalToGlobal[size_t(active)][n] = identifier.serializedFileIndex;
    fileID = FileID(n);
    pathID = PathID(identifier.localID);
}

SInt32 PersistentObjectManager::ResolveFileReferenceToInstanceID(FileID fileID, PathID pathID)
{
    return LocalReferenceToInstanceID(fileID, pathID);
}

void PersistentObjectManager::InstanceIDToFileReference(SInt32 instanceID, FileID& fileID, PathID& pathID)
{
    InstanceIDToLocalReference(instanceID, fileID, pathID);
}

// Identities ----------------------------------------------------------------------

int PersistentObjectManager::GetInstanceIDFromPathAndLocalID(const std::string& path, SInt32 localID)
{
    // Neither opens the file nor checks that the object exists; it only ties the pair to an id,
    // and the same pair gives the same id on the next call.
    Mutex::AutoLock lock(m_ManagerLock);
    return m_Remapper.GetOrCreateInstanceID(FileObjectID {FileIndexForPath(path, true), localID});
}

// False means the path is unknown; a known file with no ids still gives true. The stream, if open,
// is left alone.
bool PersistentObjectManager::ForgetInstanceIDsOfFile(const std::string& path)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(path, false);
    if (index == -1)
        return false;
    std::vector<int> ids;
    m_Remapper.RemoveFile(index, ids);
    return true;
}

void PersistentObjectManager::GetLoadedInstanceIDsOfFile(const std::string& path, std::set<int>& ids)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(path, false);
    if (index != -1)
        m_Remapper.GetLoadedInstanceIDsOfFile(index, ids);
}

bool PersistentObjectManager::InstanceIDToIdentifier(int instanceID, FileObjectID& identifier)
{
    Mutex::AutoLock lock(m_ManagerLock);
    return m_Remapper.InstanceIDToIdentifier(instanceID, identifier);
}

void PersistentObjectManager::RaiseInstanceIDCounters()
{
    Mutex::AutoLock lock(m_ManagerLock);
    m_Remapper.SetHighestInstanceIDAtLeast(10000);
    Object::ReserveInstanceIDRange();
}

// Reads the class from the file's table without creating the object, opening the file if needed.
// The answer is -1 when the file cannot be opened or has no such object.
int PersistentObjectManager::GetClassIDFromPathAndLocalID(const std::string& path, SInt32 localID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    SerializedFile* file = GetStream(FileIndexForPath(path, true));
    return file && file->FindObject(localID) ? file->StoredClassID(localID) : -1;
}

// Tells whether a load could produce the object, without loading it, though the file may be opened
// to find out. Queued objects and those being read count as available.
bool PersistentObjectManager::IsObjectAvailable(int instanceID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    {
        // The integration lock is held only for this check and released before GetStream, so
        // opening a file does not hold up the thread that integrates.
        Mutex::AutoLock integration(m_IntegrationLock);
        if (m_IntegrationQueue.Contains(instanceID) || m_LoadingSet.count(instanceID))
            return true;
    }
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = GetStream(identifier.serializedFileIndex);
    if (file == nullptr || !file->HasLiveObject(identifier.localID))
        return false;
    // An entry in the file is not enough: its class must be known here, have a factory and not be
    // abstract, or no object could be made from it.
    const ClassInfo* info = Object::ClassIDToClassInfo(file->StoredClassID(identifier.localID));
    return info && info->factory && !info->isAbstract;
}

// Cuts the link between an instance id and its file. An object that is not loaded has no live
// instance to change, but its mapping is still removed; a live one that is not persistent is left
// alone.
void PersistentObjectManager::MakeObjectUnpersistent(int instanceID, UnpersistMode mode)
{
    Object* object = Object::FindByInstanceIDLocked(instanceID);
    if (object && !object->IsPersistent())
        return;
    Mutex::AutoLock lock(m_ManagerLock);
    FileObjectID identifier;
    // This must come before the mapping is removed, since only the mapping tells which file and
    // local id to flag.
    if (mode == kUnpersistRecordDestroyed && m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        if (SerializedFile* file = GetStream(identifier.serializedFileIndex))
            file->FlagObjectDestroyed(identifier.localID);
    m_Remapper.Remove(instanceID);
    if (object)
        object->SetPersistent(false);
}

// Loading objects -------------------------------------------------------------------

Object* PersistentObjectManager::ActivateQueuedObject(int instanceID)
{
    // Hands over one queued object ahead of its turn. Null means that it is not queued, that it is
    // not completed, or that its read produced no object.
    m_IntegrationLock.Lock();
    IntegrationEntry* found = m_IntegrationQueue.Find(instanceID);
    if (found == nullptr)
    {
        m_IntegrationLock.Unlock();
        return nullptr;
    }
    if (!found->completed)
    {
        m_IntegrationLock.Unlock();
        ErrorString("Internal thread activation error. Activating object that has not been fully thread loaded.");
        return nullptr;
    }
    // Copied because Remove invalidates the pointer, and the entry is still needed after the lock
    // is released.
    const IntegrationEntry entry = *found;
    m_IntegrationQueue.Remove(instanceID);
    SignalIfDrainedLocked();
    m_IntegrationLock.Unlock();
    if (entry.object)
    {
        // Registered before it is awakened, so code run by the awake can already find the object
        // by its id. The integration lock taken above has been released by then, because an awake
        // may ask for other objects.
        Object::RegisterInstanceID(entry.object);
        entry.object->AwakeAfterLoad(AwakeFromLoadMode::kFromLoadOperation);
    }
    return entry.object;
}

// The queue is asked first: an object read on a loading thread is not in the registry yet, and
// going to the file would create a second one with the same id. The manager lock makes this wait
// for any threaded read to end.
Object* PersistentObjectManager::LoadObject(int instanceID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    if (Object* queued = ActivateQueuedObject(instanceID))
        return queued;
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier) || identifier.serializedFileIndex == -1)
        return nullptr;
    SerializedFile* file = GetStream(identifier.serializedFileIndex);
    if (file == nullptr)
        return nullptr;
    Object* object = nullptr;
    PushActiveFile(identifier.serializedFileIndex);
    file->ReadStoredObject(PathID(identifier.localID), instanceID, kCreateObjectDefault, true, nullptr, nullptr, object);
    // Popped before the awake, so that the awake runs with the active file of the caller, not with
    // this object's.
    PopActiveFile();
    if (object)
        object->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    return object;
}

// Reads the stored data into the existing object, so pointers to it remain valid. It fails with a
// message when the id has no file mapping or the file no longer has the object; the object is
// untouched in both cases.
bool PersistentObjectManager::ReloadFromDisk(Object& object)
{
    Mutex::AutoLock lock(m_ManagerLock);
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(object.GetInstanceID(), identifier))
    {
        ErrorString("Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFile* file = identifier.serializedFileIndex != -1 ? GetStream(identifier.serializedFileIndex) : nullptr;
    if (file == nullptr || !file->HasLiveObject(identifier.localID))
    {
        ErrorString("Trying to reload asset but can't find object on disk");
        return false;
    }
    // Handing in a filled pointer is the difference from LoadObject, which starts with null.
    Object* target = &object;
    PushActiveFile(identifier.serializedFileIndex);
    file->ReadStoredObject(PathID(identifier.localID), object.GetInstanceID(), kCreateObjectDefault, true, nullptr,
                           nullptr, target);
    PopActiveFile();
    object.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    return true;
}

PersistentObjectManager::IntegrationHandle PersistentObjectManager::AppendIntegrationEntry(int instanceID)
{
    Mutex::AutoLock integration(m_IntegrationLock);
    return AppendIntegrationEntryLocked(instanceID);
}

// The count is republished with each append, so HasObjectsToIntegrate can see new entries without
// taking the lock. The handle lets the reader find its entry again after the read.
PersistentObjectManager::IntegrationHandle
PersistentObjectManager::AppendIntegrationEntryLocked(int instanceID)
{
    KAVIO_ASSERT(m_IntegrationLock.IsLockedByCurrentThread());
    const IntegrationHandle handle = m_IntegrationQueue.Append(instanceID);
    m_QueuedCount.store(m_IntegrationQueue.Size(), std::memory_order_release);
    return handle;
}

// Reads into a local result, not into the queue, so this step needs no integration lock. The
// result has a null object if the file cannot be opened or the read yields nothing. The caller
// must hold the manager lock for the whole call, since the stream pointer depends on it.
PersistentObjectManager::ThreadedRead PersistentObjectManager::ReadObjectThreaded(int fileIndex, PathID localID,
                                                                                 int instanceID, bool persistent)
{
    ThreadedRead read;
    if (SerializedFile* file = GetStream(fileIndex))
    {
        PushActiveFile(fileIndex);
        file->ReadStoredObject(localID, instanceID, kCreateObjectFromNonMainThread, persistent, &read.storedTree,
                               &read.readByName, read.object);
        PopActiveFile();
    }
    if (read.object)
    {
        read.object->AwakeOnLoadingThread();
        read.classID = read.object->GetClassID();
    }
    return read;
}

// The variant for whole-file loads: the caller has pushed the file once for all of its objects, so
// nothing is pushed or popped here.
PersistentObjectManager::ThreadedRead PersistentObjectManager::ReadActiveFileObjectThreaded(int fileIndex, PathID localID,
                                                                                           int instanceID, bool persistent)
{
    // A caller without the manager lock or with another file active would read
    // through streams another thread may close: release builds answer "not
    // read" instead.
    KAVIO_ASSERT_RETURN(m_ManagerLock.IsLockedByCurrentThread() && GetActiveFile() == fileIndex, ThreadedRead());
    ThreadedRead read;
    // Looked up again for every object (a read may close streams); a closed
    // one is opened again as GetStream opens it.
    SerializedFile* file = m_Streams[size_t(fileIndex)].get();
    if (!file)
        file = GetStream(fileIndex);
    if (file)
        file->ReadStoredObject(localID, instanceID, kCreateObjectFromNonMainThread, persistent, &read.storedTree,
                               &read.readByName, read.object);
    if (read.object)
    {
        read.object->AwakeOnLoadingThread();
        read.classID = read.object->GetClassID();
    }
    return read;
}

void PersistentObjectManager::CompleteIntegrationEntryLocked(IntegrationHandle handle, const ThreadedRead& read)
{
    KAVIO_ASSERT(m_IntegrationLock.IsLockedByCurrentThread());
    // Entries leave the queue only completed, and the hand-overs that take
    // them all wait for the reads (the manager lock): the entry is there.
    IntegrationEntry* entry = m_IntegrationQueue.At(handle);
    if (!entry)
        return;
    entry->object = read.object;
    entry->classID = read.classID;
    entry->storedTree = read.storedTree;
    entry->readByName = read.readByName;
    // Set even when no object came out of the read. An entry left incomplete would stop
    // integration as soon as it reached the front of the queue.
    entry->completed = true;
}

// Fills an entry that the caller has already appended. The integration lock is taken here only to
// store the result, after the slow part is over.
Object* PersistentObjectManager::ReadThreaded(int fileIndex, PathID localID, int instanceID, bool persistent,
                                              IntegrationHandle entry)
{
    const ThreadedRead read = ReadObjectThreaded(fileIndex, localID, instanceID, persistent);
    Mutex::AutoLock integration(m_IntegrationLock);
    CompleteIntegrationEntryLocked(entry, read);
    return read.object;
}

// On-demand load for loading threads: the object is returned before it is registered or awakened
// on the main thread. Its queue entry remains, so that still happens later. Ids within a reserved
// range are read as not persistent, in line with LoadFileCompletelyThreaded.
Object* PersistentObjectManager::LoadObjectFromOtherThread(int instanceID)
{
    Mutex::AutoLock lock(m_ManagerLock);
    {
        Mutex::AutoLock integration(m_IntegrationLock);
        IntegrationEntry* found = m_IntegrationQueue.Find(instanceID);
        if (found && found->object)
            return found->object;
    }
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier) || identifier.serializedFileIndex == -1 ||
        GetStream(identifier.serializedFileIndex) == nullptr)
        return nullptr;
    IntegrationHandle entry = AppendIntegrationEntry(instanceID);
    {
        Mutex::AutoLock integration(m_IntegrationLock);
        // While the id is in this set, a nested bulk load that lists it skips it instead of
        // reading it again.
        m_LoadingSet.insert(instanceID);
    }
    // The object read is answered from the read itself: once completed, the
    // entry may be integrated (and gone) before this thread looks again.
    Object* object = ReadThreaded(identifier.serializedFileIndex, PathID(identifier.localID), instanceID,
                                  !m_Remapper.IsInReservedRange(instanceID), entry);
    Mutex::AutoLock integration(m_IntegrationLock);
    m_LoadingSet.erase(instanceID);
    return object;
}

// Blanks ids in place instead of removing them, because LoadFileCompletelyThreaded pairs each
// position with a local id. If 14 is loaded already, {12, 14, 16} becomes {12, 0, 16}, and the
// loops that follow skip the zero.
void PersistentObjectManager::DropLoadedOrQueuedIDs(int* ids, int count)
{
    {
        Mutex::AutoLock integration(m_IntegrationLock);
        for (int i = 0; i < count; ++i)
            if (m_IntegrationQueue.Contains(ids[i]))
                ids[i] = 0;
    }
    LockObjectRegistry();
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0 && Object::FindByInstanceID(ids[i]))
            ids[i] = 0;
    UnlockObjectRegistry();
}

// Loads a list of ids that may belong to different files. Ids without a usable file are skipped
// without an error, and progress steps for skipped ids too, so that it still reaches its total.
void PersistentObjectManager::LoadObjectsThreaded(const int* instanceIDs, int count, LoadProgress* progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_ManagerLock);
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    DropLoadedOrQueuedIDs(ids.data(), count);
    for (int id : ids)
    {
        // An id listed twice is read once: its second copy is already queued.
        bool loading;
        {
            Mutex::AutoLock integration(m_IntegrationLock);
            loading = m_LoadingSet.count(id) != 0 || m_IntegrationQueue.Contains(id);
        }
        FileObjectID identifier;
        if (id == 0 || loading || !m_Remapper.InstanceIDToIdentifier(id, identifier) ||
            identifier.serializedFileIndex == -1 || GetStream(identifier.serializedFileIndex) == nullptr)
        {
            if (progress)
                progress->Step();
            continue;
        }
        // The entry is an argument, so it is appended before the read begins. A nested request for
        // the same id then finds it queued, and objects loaded on demand during the read line up
        // behind it.
        ReadThreaded(identifier.serializedFileIndex, PathID(identifier.localID), id, true, AppendIntegrationEntry(id));
        if (progress)
            progress->Step();
    }
    Mutex::AutoLock integration(m_IntegrationLock);
    m_LoadingSet.clear();
}

// Returns 0 on success and 1 if the load is refused; single objects that fail to read do not
// change the result. A count of -1 means the whole file, in which case the caller's arrays are
// ignored and the progress total grows by the number of objects found.
int PersistentObjectManager::LoadFileCompletelyThreaded(const std::string& path, const SInt32* localIDs,
                                                        int* outInstanceIDs, int count, bool reserveRange,
                                                        LoadProgress* progress)
{
    Mutex::AutoLock lock(m_ManagerLock);
    const int index = FileIndexForPath(path, true);
    SerializedFile* file = GetStream(index);
    if (file == nullptr)
        return 1;
    std::vector<SInt32> listed;
    std::vector<int> internalIDs;
    if (count == -1)
    {
        file->ListReadableObjects(listed);
        // From here both pointers refer to the local vectors, which must therefore not be resized
        // again before the read loop ends.
        localIDs = listed.data();
        count = int(listed.size());
        if (progress)
            progress->total += float(count);
        internalIDs.resize(size_t(count));
        outInstanceIDs = internalIDs.data();
    }
    if (count < 0 || (count > 0 && (localIDs == nullptr || outInstanceIDs == nullptr)))
        return 1;

    bool reserved = false;
    // A reserved range computes ids instead of looking them up, and its objects are read as not
    // persistent. If the range starts at 1000, local ids 1, 2 and 5 become 1002, 1004 and 1010. A
    // negative local id gets 0 and is skipped. Without a range, the lasting ids are used and
    // objects already loaded or queued are left out.
    if (reserveRange)
    {
        SInt32 highest = 0;
        for (int i = 0; i < count; ++i)
            highest = std::max(highest, localIDs[i]);
        // A range that would pass the highest id refuses the load.
        if (!m_Remapper.BeginReservedRange(index, PathID(highest)))
            return 1;
        reserved = true;
        for (int i = 0; i < count; ++i)
            outInstanceIDs[i] = localIDs[i] < 0 ? 0 : m_Remapper.GetReservedRangeFirst() + 2 * localIDs[i];
    }
    else
    {
        for (int i = 0; i < count; ++i)
            outInstanceIDs[i] = m_Remapper.GetOrCreateInstanceID(FileObjectID {index, localIDs[i]});
        DropLoadedOrQueuedIDs(outInstanceIDs, count);
    }

    // The integration lock is held across the whole read (it is re-entrant
    // for reads this one makes on demand): the main thread's queries answer
    // without it, its integration only tries it and is not allowed while
    // this thread reads, and its on-demand loads wait for the manager lock
    // anyway. At most one entry is incomplete at a time (the one being
    // read), so a read that loads a later object of this file on demand
    // still finds it not queued, and the later object is then skipped here.
    PushActiveFile(index);
    // Locked by hand rather than by a guard, so there must be no return before the matching Unlock
    // and PopActiveFile below.
    m_IntegrationLock.Lock();
    m_IntegrationQueue.Reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const int id = outInstanceIDs[i];
        // An id listed twice is read once: its second copy finds the first
        // one's entry.
        if (id == 0 || m_LoadingSet.count(id) != 0 || m_IntegrationQueue.Contains(id))
        {
            if (progress)
                progress->Step();
            continue;
        }
        IntegrationHandle entry = AppendIntegrationEntryLocked(id);
        const ThreadedRead read = ReadActiveFileObjectThreaded(index, PathID(localIDs[i]), id, !reserved);
        if (progress)
            progress->Step();
        CompleteIntegrationEntryLocked(entry, read);
    }
    m_IntegrationLock.Unlock();
    PopActiveFile();
    {
        Mutex::AutoLock integration(m_IntegrationLock);
        m_LoadingSet.clear();
    }
    // Closed only after the last read, because LoadObjectFromOtherThread asks about the range
    // during nested loads.
    if (reserved)
        m_Remapper.EndReservedRange();
    return 0;
}

// Integration --------------------------------------------------------------------

double PersistentObjectManager::Now() const
{
    // A clock set in m_Clock replaces the steady one, and the integration budget is then measured
    // with it.
    return m_Clock ? m_Clock() : SteadySeconds();
}

// Takes the integration lock, so it waits for a whole-file read to finish. After it returns with
// false, IntegrateThreadedObjects takes no further entries, though one taken earlier may still be
// awaking.
void PersistentObjectManager::SetIntegrationAllowed(bool allowed)
{
    Mutex::AutoLock integration(m_IntegrationLock);
    m_IntegrationAllowed.store(allowed, std::memory_order_release);
}

// Both answer from values published under the integration lock, without
// taking it: a whole file's read holds it.
bool PersistentObjectManager::HasObjectsToIntegrate()
{
    return m_QueuedCount.load(std::memory_order_acquire) != 0;
}

bool PersistentObjectManager::HasObjectsReadyToIntegrate()
{
    return m_IntegrationAllowed.load(std::memory_order_acquire) && m_QueuedCount.load(std::memory_order_acquire) != 0;
}

// Registers and awakes queued objects in order until the budget is spent. Time is checked after
// each object, so once it is allowed in, at least one completed entry is handled even with a
// budget of 0. With 10 ms and objects of 4 ms each, it stops after the third, at 12 ms. If a
// loading thread has the lock, it gives up at once instead of stalling the frame.
void PersistentObjectManager::IntegrateThreadedObjects(float budgetSeconds)
{
    if (!m_IntegrationLock.TryLock())
        return;
    if (!m_IntegrationAllowed.load(std::memory_order_relaxed))
    {
        m_IntegrationLock.Unlock();
        return;
    }
    const double start = Now();
    while (IntegrationEntry* front = m_IntegrationQueue.Front())
    {
        const IntegrationEntry& first = *front;
        // The order of the queue is kept: later completed entries wait behind this one and are not
        // pulled forward.
        if (!first.completed)
        {
            ErrorString("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        // A full copy, because PopFront ends the life of the entry that first refers to.
        const IntegrationEntry entry = first;
        m_IntegrationQueue.PopFront();
        SignalIfDrainedLocked();
        // Released during the awake, which can be slow and may itself request loads; loading
        // threads can append and complete entries meanwhile.
        m_IntegrationLock.Unlock();
        if (entry.object)
        {
            Object::RegisterInstanceID(entry.object);
            entry.object->AwakeAfterLoad(AwakeFromLoadMode::kFromLoadOperation);
        }
        // On failure the lock is not held, so this must return directly; a break would reach the
        // Unlock below.
        if (!m_IntegrationLock.TryLock())
            return;
        if (!m_IntegrationAllowed.load(std::memory_order_relaxed) || Now() - start > budgetSeconds)
            break;
    }
    m_IntegrationLock.Unlock();
}

// Transfers objects without registering or awaking them, which is up to the caller. Entries whose
// read gave no object are dropped.
void PersistentObjectManager::MoveQueuedObjectsToAwakeQueue(AwakeAfterLoadQueue& queue)
{
    // Every read runs under the manager lock: holding it, no entry is still
    // being read, so none is taken away from a reader about to complete it.
    Mutex::AutoLock lock(m_ManagerLock);
    Mutex::AutoLock integration(m_IntegrationLock);
    queue.Reserve(m_IntegrationQueue.Size());
    bool allCompleted = true;
    m_IntegrationQueue.ForEach([&allCompleted](IntegrationEntry& entry) { allCompleted = allCompleted && entry.completed; });
    if (allCompleted)
    {
        m_IntegrationQueue.ForEach([&queue](IntegrationEntry& entry) {
            if (entry.object)
                queue.Add(*entry.object, entry.instanceID, ClassID(entry.classID));
        });
        m_IntegrationQueue.Clear();
    }
    else
    {
        // Only the completed entries before the first incomplete one move;
        // the rest stay queued for the integration that follows their reads.
        while (IntegrationEntry* front = m_IntegrationQueue.Front())
        {
            // With entries completed, completed, incomplete, completed, the first two move and the
            // last two stay, so no object overtakes one queued before it.
            if (!front->completed)
                break;
            if (front->object)
                queue.Add(*front->object, front->instanceID, ClassID(front->classID));
            m_IntegrationQueue.PopFront();
        }
    }
    // Needed on both paths: the entries were removed directly, and the published count would
    // otherwise still show the old size.
    SignalIfDrainedLocked();
}

void PersistentObjectManager::AwakeLoadedObjects(AwakeAfterLoadQueue& queue)
{
    queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
}

void PersistentObjectManager::IntegrateAllThreadedObjects()
{
    AwakeAfterLoadQueue queue(kMemSerialization);
    MoveQueuedObjectsToAwakeQueue(queue);
    // All ids are registered before the first awake, so objects of one batch can find each other
    // by id whatever their order. The budgeted path registers each object just before its own
    // awake.
    queue.RegisterAllInstanceIDs();
    queue.AwakeAll(AwakeFromLoadMode::kFromLoadOperation);
}

// Opens integration, waits until the queue is empty, and closes it again. Another thread has to do
// the integrating meanwhile, since nothing in this loop removes an entry.
void PersistentObjectManager::WaitForIntegration()
{
    // Pauses of at most 100 ms, cut short when the main thread empties the
    // queue; wake-ups left from earlier hand-overs are dropped first.
    while (m_DrainedSemaphore.TryWaitForSignal())
    {
    }
    SetIntegrationAllowed(true);
    // The published count decides, and the semaphore only shortens the pause. The count falls when
    // an entry is taken off the queue, which is before its object is awakened.
    while (HasObjectsToIntegrate())
        m_DrainedSemaphore.WaitForSignal(100);
    SetIntegrationAllowed(false);
}

// To be called after entries are removed, with the integration lock still held, so that the count
// and the signal match the queue. It also signals when the queue was empty before, which is one
// way surplus wake-ups arise.
void PersistentObjectManager::SignalIfDrainedLocked()
{
    KAVIO_ASSERT(m_IntegrationLock.IsLockedByCurrentThread());
    m_QueuedCount.store(m_IntegrationQueue.Size(), std::memory_order_release);
    if (m_IntegrationQueue.Empty())
        m_DrainedSemaphore.Signal();
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
// The constant exists for its initializer, which registers the reset during static initialization;
// its value is not read here.
const bool s_PersistentManagerStateResetRegistered = RegisterStateReset(DestroyPersistentObjectManager, kStateResetLoading + 5);
} // namespace
