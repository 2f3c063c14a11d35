#pragma once

// One serialized file opened for reading: a 20-byte big-endian header, a
// metadata block (engine version, build target, type trees, object table,
// external references) and the object data written by the classes' transfer
// routines. Formats 2 to 9 are read; the player never writes these files.
//
// Contract:
// - Opening parses header and metadata once. Every count, size and offset read
//   from the file is checked against the bytes that remain before it is used
//   or allocated; a bad file makes the open fail and nothing of it is kept.
//   Header refusals are silent; metadata refusals log "Failed to read file
//   '%s' because it is corrupted." after any more specific message.
// - The object table is kept sorted by path id (a file that stores it out of
//   order is sorted on open; duplicate path ids refuse the file).
// - ReadStoredObject reads one object through the streamed reader of the
//   file's byte order, or by name (SafeBinaryRead) when the stored type tree
//   differs from the running class's tree.
// - No lock of its own: the persistent object manager serialises all use.
//
// Ownership: the file owns its data provider, its type trees and the resource
// images handed to it when it is opened.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/FileReferenceIDs.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

// An external reference of a serialized file (file id n names the n-th one,
// counting from 1).
struct FileIdentifier
{
    std::string pathName;
    SInt32 type = 0;
    UInt32 guid[4] = {0, 0, 0, 0};
};

// One entry of the object table.
struct SerializedObjectInfo
{
    SInt32 pathID = 0;
    UInt64 byteStart = 0; // data offset + stored byte start, relative to the base offset
    UInt32 byteSize = 0;
    SInt32 typeID = 0;
    SInt16 classID = 0;
    SInt16 destroyed = 0;
};

enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileMinimumFormat = 2,
    kSerializedFileMaximumFormat = 9,
    kSerializedFileCacheBlockSize = 7168,
    kSerializedFileDefaultBuildTarget = -2
};

// The only engine version accepted for files that store objects without type trees.
extern const char* const kSerializedFileEngineVersion; // "4.5.1f3"

class SerializedFile
{
public:
    struct TypeRecord
    {
        std::unique_ptr<TypeTree> stored;
        std::unique_ptr<TypeTree> current;
        bool equal = false;
    };

    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // `images` (may be null, entries may be null) pass into the file's
    // ownership whether or not the open succeeds.
    bool OpenFromFile(const std::string& path, ResourceImage* images[kResourceImageCount], size_t blockSize,
                      size_t blockCount, UInt32 options, size_t baseOffset);
    // The blocks (of MemoryBlockReader::kBlockSize bytes) stay owned by the
    // caller and must outlive the file.
    bool OpenFromMemory(UInt8** blocks, size_t dataSize, size_t baseOffset, UInt32 options);
    // The same over one contiguous buffer (cut into block pointers kept by
    // the file); the bytes stay owned by the caller and must outlive the file.
    bool OpenFromContiguousMemory(const UInt8* data, size_t dataSize, size_t baseOffset, UInt32 options);
    // Opens over an already made provider, which passes into the file's ownership.
    bool OpenFromProvider(CacheReaderBase* provider, size_t baseOffset, UInt32 options, bool inMemory);

    // Reads one object (see the .cpp for the steps). With `object` null a new
    // object of the entry's class is produced and handed back.
    void ReadStoredObject(PathID pathID, int instanceID, ObjectCreationMode creationMode, bool persistent,
                          const TypeTree** storedTreeOut, bool* readByNameOut, Object*& object);

    bool HasLiveObject(SInt32 pathID) const;
    int StoredClassID(SInt32 pathID) const;
    const SerializedObjectInfo* FindObject(SInt32 pathID) const;
    void ListReadableObjects(std::vector<SInt32>& ids) const;
    SInt32 HighestPathID() const;
    void FlagObjectDestroyed(SInt32 pathID);

    void AppendExternalReference(const FileIdentifier& reference) { m_Externals.push_back(reference); }
    size_t GetExternalReferenceCount() const { return m_Externals.size(); }
    const FileIdentifier& GetExternalReference(size_t index) const { return m_Externals[index]; }

    static bool BuildTargetAccepted(int target);

    // Read access for tools and tests.
    int GetFormat() const { return m_Format; }
    UInt32 GetMetadataSize() const { return m_MetadataSize; }
    UInt32 GetFileSize() const { return m_FileSize; }
    // After a refused open: the data ends before the file size its header
    // gives (a file cut short). The refusal itself is silent; callers that
    // opened a file the game needs report it.
    bool IsCutShort() const { return m_CutShort; }
    UInt32 GetDataOffset() const { return m_DataOffset; }
    size_t GetBaseOffset() const { return m_BaseOffset; }
    bool IsBigEndian() const { return m_ByteOrder == 1; }
    bool IsDirty() const { return m_Dirty; }
    bool IsInMemory() const { return m_InMemory; }
    UInt32 GetFileFlags() const { return m_FileFlags; }
    int GetBuildTarget() const { return m_BuildTarget; }
    bool HasLongIDs() const { return m_LongIDs; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::vector<SerializedObjectInfo>& GetObjects() const { return m_Objects; }
    const std::map<SInt32, TypeRecord>& GetTypes() const { return m_Types; }
    bool HasTypeTrees() const { return !m_Types.empty(); }
    CacheReaderBase* GetProvider() const { return m_Provider.get(); }
    ResourceImage* GetResourceImage(int slot) const { return m_ResourceImages[slot].get(); }
    std::string GetName() const { return m_Provider ? m_Provider->GetName() : std::string(); }

    // Flags the persistent object manager keeps with the stream.
    bool IsKeptLoaded() const { return m_KeptLoaded; }
    void SetKeptLoaded(bool kept) { m_KeptLoaded = kept; }

private:
    bool ParseHeaderAndMetadata();
    bool ParseMetadata(const std::vector<UInt8>& block, UInt64 objectLimit);
    void TakeImages(ResourceImage* images[kResourceImageCount]);

    size_t m_BaseOffset = 0;
    std::map<SInt32, TypeRecord> m_Types;
    std::vector<SerializedObjectInfo> m_Objects;
    mutable size_t m_LastFound = size_t(-1); // search hint, an index into m_Objects
    UInt8 m_ByteOrder = 0;
    bool m_Dirty = false;
    bool m_InMemory = false;
    bool m_KeptLoaded = false;
    bool m_LongIDs = false;
    UInt32 m_FileFlags = 0;
    int m_BuildTarget = kSerializedFileDefaultBuildTarget;
    int m_Format = 0;
    UInt32 m_MetadataSize = 0;
    UInt32 m_FileSize = 0;
    bool m_CutShort = false;
    UInt32 m_DataOffset = 0;
    std::string m_EngineVersion;
    // A deque: appending never moves the references already handed out.
    std::deque<FileIdentifier> m_Externals;
    std::vector<UInt8*> m_MemoryBlocks;
    std::unique_ptr<CacheReaderBase> m_Provider;
    std::unique_ptr<ResourceImage> m_ResourceImages[kResourceImageCount];
};

// Fills `tree` with the layout the running class of `object` generates: a
// root "Base" typed with the class name, then the class's fields.
void BuildObjectTypeTree(Object& object, TypeTree& tree, UInt32 flags);
