#include "Runtime/Serialize/SerializedFile.h"

// Reading the metadata: the block is copied out of the provider whole (after
// checking that it lies inside the provider's data) and parsed by a bounded
// cursor, so no field can be read past the block. Counts read from the block
// are checked against the bytes that remain before anything is allocated for
// them: every type needs at least a key and one node, every object entry 20
// (or 24) bytes, every external reference its fixed fields and terminators.

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/FileBlockReader.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TypeTreeIO.h"

const char* const kSerializedFileEngineVersion = "4.5.1f3";

namespace
{
enum
{
    kHideAllFlags = 0xF
};

// Ids 1012 are read as 1011 in keys, type ids and class ids.
inline SInt32 FixLegacyID(SInt32 id)
{
    return id == 1012 ? 1011 : id;
}

inline UInt32 ReadBigEndianWord(const UInt8* p)
{
    return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]);
}

// A bounded cursor over the metadata block in the file's byte order.
struct MetadataCursor
{
    const UInt8* data;
    size_t size;
    size_t position;
    bool swap;

    size_t Remaining() const { return position <= size ? size - position : 0; }
    template <class T>
    bool Read(T& value)
    {
        if (Remaining() < sizeof(T))
            return false;
        memcpy(&value, data + position, sizeof(T));
        if (swap)
            SwapEndianBytes(value);
        position += sizeof(T);
        return true;
    }
    bool ReadString(std::string* out)
    {
        if (Remaining() == 0)
            return false;
        const void* zero = memchr(data + position, 0, Remaining());
        if (zero == nullptr)
            return false;
        size_t length = size_t(static_cast<const UInt8*>(zero) - (data + position));
        if (out)
            out->assign(reinterpret_cast<const char*>(data + position), length);
        position += length + 1;
        return true;
    }
    // A stored count of items of at least `itemSize` bytes each.
    bool ReadCount(SInt32& count, size_t itemSize)
    {
        return Read(count) && count >= 0 && UInt64(count) * itemSize <= Remaining();
    }
};

bool ReadGUID(MetadataCursor& cursor, UInt32 guid[4])
{
    for (int i = 0; i < 4; ++i)
        if (!cursor.Read(guid[i]))
            return false;
    return true;
}

bool VersionAcceptedWithoutTypeTrees(const std::string& version)
{
    if (version == kSerializedFileEngineVersion)
        return true;
    size_t lineFeed = version.find('\n');
    return lineFeed != std::string::npos && version.compare(lineFeed + 1, std::string::npos, "1") == 0;
}

void LogReadMismatch(int classID, size_t read, size_t expected)
{
    if (classID == ClassID::MonoBehaviour)
        ErrorString(Format("A script behaviour has a different serialization layout when loading. (Read %d bytes but "
                           "expected %d bytes)\nDid you #ifdef KAVIO_EDITOR a section of your serialized properties "
                           "in any of your scripts?",
                           int(read), int(expected)));
    else
        ErrorString(Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                           Object::ClassIDToString(classID).c_str(), int(read), int(expected)));
}
} // namespace

void BuildObjectTypeTree(Object& object, TypeTree& tree, UInt32 flags)
{
    tree.Reset();
    const ClassInfo* info = Object::ClassIDToClassInfo(object.GetClassID());
    size_t objectSize = info ? size_t(info->instanceSize) : 0;
    ProxyTransfer proxy(tree, flags, &object, objectSize);
    proxy.OpenNode("Base", Object::ClassIDToString(object.GetClassID()).c_str(), &object, 0);
    object.VirtualRedirectTransfer(proxy);
    proxy.CloseNode();
}

SerializedFile::SerializedFile() {}

SerializedFile::~SerializedFile() {}

void SerializedFile::TakeImages(ResourceImage* images[kResourceImageCount])
{
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages[i].reset(images ? images[i] : nullptr);
}

bool SerializedFile::OpenFromFile(const std::string& path, ResourceImage* images[kResourceImageCount], size_t blockSize,
                                  size_t blockCount, UInt32 options, size_t baseOffset)
{
    TakeImages(images);
    if (blockSize == 0 || blockSize % 4 != 0)
        return false;
    return OpenFromProvider(new FileBlockReader(path, blockSize, blockCount), baseOffset, options, false);
}

bool SerializedFile::OpenFromMemory(UInt8** blocks, size_t dataSize, size_t baseOffset, UInt32 options)
{
    if (blocks == nullptr && dataSize != 0)
        return false;
    return OpenFromProvider(new MemoryBlockReader(blocks, dataSize), baseOffset, options, true);
}

bool SerializedFile::OpenFromContiguousMemory(const UInt8* data, size_t dataSize, size_t baseOffset, UInt32 options)
{
    if (data == nullptr && dataSize != 0)
        return false;
    m_MemoryBlocks.clear();
    for (size_t at = 0; at < dataSize; at += MemoryBlockReader::kBlockSize)
        m_MemoryBlocks.push_back(const_cast<UInt8*>(data) + at);
    return OpenFromProvider(new MemoryBlockReader(m_MemoryBlocks.empty() ? nullptr : m_MemoryBlocks.data(), dataSize),
                            baseOffset, options, true);
}

bool SerializedFile::OpenFromProvider(CacheReaderBase* provider, size_t baseOffset, UInt32 options, bool inMemory)
{
    m_Provider.reset(provider);
    m_BaseOffset = baseOffset;
    m_InMemory = inMemory;
    m_FileFlags = options | kTransferSerializedFileForReading;
    m_ByteOrder = (options & kTransferSwapEndian) ? 1 : 0;
    if (!m_Provider)
        return false;
    return ParseHeaderAndMetadata();
}

bool SerializedFile::ParseHeaderAndMetadata()
{
    const UInt64 dataSize = m_Provider->GetDataSize();
    const UInt64 base = m_BaseOffset;
    if (base > dataSize || dataSize - base < kSerializedFileHeaderSize)
        return false;
    UInt8 header[kSerializedFileHeaderSize];
    m_Provider->ReadRange(header, size_t(base), kSerializedFileHeaderSize);
    m_MetadataSize = ReadBigEndianWord(header + 0);
    m_FileSize = ReadBigEndianWord(header + 4);
    const UInt32 format = ReadBigEndianWord(header + 8);
    m_DataOffset = ReadBigEndianWord(header + 12);

    if (m_MetadataSize == 0xFFFFFFFFu)
        return false;
    if (format == 1 || format > kSerializedFileMaximumFormat)
        return false;
    m_Format = int(format);

    m_CutShort = base + m_FileSize > dataSize;
    if (m_CutShort)
        return false;
    UInt64 metadataStart, objectLimit;
    UInt32 metadataLength;
    if (m_Format < 9)
    {
        if (m_MetadataSize == 0 || m_MetadataSize > m_FileSize)
            return false;
        const UInt64 blockStart = UInt64(m_FileSize) - m_MetadataSize;
        m_Provider->ReadRange(&m_ByteOrder, size_t(base + blockStart), 1);
        metadataStart = blockStart + 1;
        metadataLength = m_MetadataSize - 1;
        m_DataOffset = 0;
        objectLimit = blockStart;
    }
    else
    {
        if (m_DataOffset > m_FileSize)
            return false;
        m_ByteOrder = header[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = m_MetadataSize;
        objectLimit = m_FileSize;
        if (base + metadataStart + metadataLength > dataSize)
            return false;
    }
    if (m_ByteOrder > 1)
        return false;

    std::vector<UInt8> block(metadataLength);
    if (metadataLength != 0)
        m_Provider->ReadRange(block.data(), size_t(base + metadataStart), metadataLength);
    if (!ParseMetadata(block, objectLimit))
    {
        ErrorString(Format("Failed to read file '%s' because it is corrupted.", m_Provider->GetName().c_str()));
        m_Types.clear();
        m_Objects.clear();
        m_Externals.clear();
        return false;
    }
    return true;
}

bool SerializedFile::ParseMetadata(const std::vector<UInt8>& block, UInt64 objectLimit)
{
    MetadataCursor cursor = {block.data(), block.size(), 0, m_ByteOrder == 1};

    // 1-2. Engine version and build target.
    if (m_Format >= 7 && !cursor.ReadString(&m_EngineVersion))
        return false;
    if (m_Format >= 8)
    {
        SInt32 target = 0;
        if (!cursor.Read(target))
            return false;
        m_BuildTarget = target;
        if (!BuildTargetAccepted(target))
        {
            ErrorString(Format("The file can not be loaded because it was created for another build target that is "
                               "not compatible with this platform.\nPlease make sure to build asset bundles using the "
                               "build target platform that it is used by.\nFile's Build target is: %d\n",
                               target));
            return false;
        }
    }

    // 3. Type trees.
    const size_t minimumNode = 2 + 4 * (m_Format == 3 ? 4 : 6);
    SInt32 typeCount = 0;
    if (!cursor.ReadCount(typeCount, 4 + minimumNode))
        return false;
    for (SInt32 i = 0; i < typeCount; ++i)
    {
        SInt32 key = 0;
        if (!cursor.Read(key))
            return false;
        std::unique_ptr<TypeTree> tree(new TypeTree());
        if (!ReadTypeTree(*tree, cursor.data, cursor.size, cursor.position, m_Format, cursor.swap))
            return false;
        m_Types[FixLegacyID(key)].stored = std::move(tree);
    }

    // 4. Object table.
    SInt32 longIDs = 0;
    if (m_Format >= 7 && !cursor.Read(longIDs))
        return false;
    m_LongIDs = longIDs != 0;
    SInt32 objectCount = 0;
    if (!cursor.ReadCount(objectCount, m_LongIDs ? 24 : 20))
        return false;
    m_Objects.reserve(size_t(objectCount));
    for (SInt32 i = 0; i < objectCount; ++i)
    {
        SerializedObjectInfo info;
        if (m_LongIDs)
        {
            SInt64 pathID = 0;
            if (!cursor.Read(pathID))
                return false;
            // Objects are named by 32 bits: the low word is kept (2^32 + 5
            // is 5); ids that collide after that are refused below.
            info.pathID = SInt32(UInt32(UInt64(pathID)));
        }
        else if (!cursor.Read(info.pathID))
            return false;
        SInt32 start = 0, size = 0;
        if (!cursor.Read(start) || !cursor.Read(size) || !cursor.Read(info.typeID) || !cursor.Read(info.classID) ||
            !cursor.Read(info.destroyed))
            return false;
        if (start < 0 || size < 0)
            return false;
        const UInt64 absolute = UInt64(m_DataOffset) + UInt64(start);
        if (absolute + UInt64(size) > objectLimit)
            return false;
        info.byteStart = absolute;
        info.byteSize = UInt32(size);
        info.typeID = FixLegacyID(info.typeID);
        info.classID = SInt16(FixLegacyID(info.classID));
        m_Objects.push_back(info);
    }
    // The table is searched by binary search: keep it sorted, refuse duplicates
    // (two objects under one id could not both be found).
    auto byPathID = [](const SerializedObjectInfo& a, const SerializedObjectInfo& b) { return a.pathID < b.pathID; };
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(), byPathID))
        std::stable_sort(m_Objects.begin(), m_Objects.end(), byPathID);
    for (size_t i = 1; i < m_Objects.size(); ++i)
        if (m_Objects[i - 1].pathID == m_Objects[i].pathID)
        {
            ErrorString(Format("Invalid serialized file \"%s\": two objects with the path id %d.",
                               m_Provider->GetName().c_str(), int(m_Objects[i].pathID)));
            return false;
        }

    // 5. Version check for files without type trees.
    if (!m_Objects.empty() && m_Types.empty() && (m_FileFlags & kTransferBuiltinResource) == 0 &&
        !VersionAcceptedWithoutTypeTrees(m_EngineVersion))
    {
        ErrorString(Format("Invalid serialized file version. File: \"%s\". Expected version: 4.5.1f3. Actual version: %s.",
                           m_Provider->GetName().c_str(), m_EngineVersion.c_str()));
        return false;
    }
    // 6.
    if (m_EngineVersion.compare(0, 7, "3.5.0f5") == 0)
        m_FileFlags |= kTransferFileVersion350f5;

    // 7. External references.
    const size_t minimumExternal = m_Format >= 6 ? 22 : (m_Format >= 5 ? 21 : 1);
    SInt32 externalCount = 0;
    if (!cursor.ReadCount(externalCount, minimumExternal))
        return false;
    m_Externals.resize(size_t(externalCount));
    for (FileIdentifier& reference : m_Externals)
    {
        if (m_Format >= 5)
        {
            if (m_Format >= 6 && !cursor.ReadString(nullptr))
                return false;
            if (!ReadGUID(cursor, reference.guid) || !cursor.Read(reference.type))
                return false;
        }
        if (!cursor.ReadString(&reference.pathName))
            return false;
    }

    // 8. Trailing string.
    if (m_Format >= 5 && !cursor.ReadString(nullptr))
        return false;
    return true;
}

bool SerializedFile::BuildTargetAccepted(int target)
{
    static const int kTargets[] = {2, 3, 4, 5, 6, 7, 14, 16, 17, 19, 21, 22, 23, 24, 25, 27};
    return std::find(std::begin(kTargets), std::end(kTargets), target) != std::end(kTargets);
}

const SerializedObjectInfo* SerializedFile::FindObject(SInt32 pathID) const
{
    // Whole files are read in table order: try the entry after the last hit first.
    const size_t next = m_LastFound + 1;
    if (next < m_Objects.size() && m_Objects[next].pathID == pathID)
    {
        m_LastFound = next;
        return &m_Objects[next];
    }
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                  [](const SerializedObjectInfo& info, SInt32 id) { return info.pathID < id; });
    if (found == m_Objects.end() || found->pathID != pathID)
        return nullptr;
    m_LastFound = size_t(found - m_Objects.begin());
    return &*found;
}

bool SerializedFile::HasLiveObject(SInt32 pathID) const
{
    const SerializedObjectInfo* info = FindObject(pathID);
    return info && info->destroyed == 0;
}

int SerializedFile::StoredClassID(SInt32 pathID) const
{
    const SerializedObjectInfo* info = FindObject(pathID);
    return info ? info->classID : -1;
}

void SerializedFile::ListReadableObjects(std::vector<SInt32>& ids) const
{
    ids.reserve(ids.size() + m_Objects.size());
    for (const SerializedObjectInfo& info : m_Objects)
    {
        if (info.destroyed != 0)
            continue;
        const ClassInfo* classInfo = Object::ClassIDToClassInfo(info.classID);
        if (classInfo && classInfo->factory)
            ids.push_back(info.pathID);
    }
}

SInt32 SerializedFile::HighestPathID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

void SerializedFile::FlagObjectDestroyed(SInt32 pathID)
{
    auto found = std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                                  [](const SerializedObjectInfo& info, SInt32 id) { return info.pathID < id; });
    if (found == m_Objects.end() || found->pathID != pathID)
    {
        SerializedObjectInfo zeroed;
        zeroed.pathID = pathID;
        found = m_Objects.insert(found, zeroed);
    }
    found->destroyed = 1;
    m_Dirty = true;
}

void SerializedFile::ReadStoredObject(PathID pathID, int instanceID, ObjectCreationMode creationMode, bool persistent,
                                      const TypeTree** storedTreeOut, bool* readByNameOut, Object*& object)
{
    const SerializedObjectInfo* info = FindObject(SInt32(pathID));
    if (info == nullptr || info->destroyed != 0)
        return;
    const SerializedObjectInfo entry = *info;

    if (object == nullptr)
    {
        object = Object::Produce(ClassID(entry.classID), instanceID, kMemBaseObject, creationMode);
        if (object == nullptr)
        {
            ErrorString(Format("Could not produce class with ID %d", int(entry.classID)));
            return;
        }
    }

    TypeRecord* record = nullptr;
    if (HasTypeTrees())
    {
        auto found = m_Types.find(entry.typeID);
        if (found != m_Types.end())
            record = &found->second;
        if (record && record->stored && !object->HasPerInstanceTypeTree() && !record->current)
        {
            record->current.reset(new TypeTree());
            BuildObjectTypeTree(*object, *record->current, m_FileFlags | kTransferLoadedObjectTypeTree);
            record->equal = TypeTreesEqual(*record->stored, *record->current);
        }
    }

    UInt32 flags = m_FileFlags | kTransferFromSerializedFile;
    if (IsBigEndian())
        flags |= kTransferSwapEndian;
    if (creationMode == kCreateObjectFromNonMainThread)
        flags |= kTransferOnLoadingThread;
    object->SetPersistent(persistent);

    const size_t start = size_t(m_BaseOffset + entry.byteStart);
    const size_t size = entry.byteSize;

    // A file with trees that stores none for this type id: the layout cannot
    // be checked, so the object is read streamed like a tree-less file's.
    const bool streamed = !HasTypeTrees() || record == nullptr || !record->stored || record->equal ||
                          (entry.classID == ClassID::Mesh && (m_FileFlags & kTransferFileVersion350f5));
    if (streamed)
    {
        size_t end;
        if (IsBigEndian())
        {
            StreamedBinaryRead<true> reader(flags);
            reader.Init(*m_Provider, start, size).SetAlignmentOrigin(m_BaseOffset);
            object->VirtualRedirectTransfer(reader);
            end = reader.End();
        }
        else
        {
            StreamedBinaryRead<false> reader(flags);
            ResourceImage* images[kResourceImageCount] = {m_ResourceImages[0].get(), m_ResourceImages[1].get(),
                                                          m_ResourceImages[2].get()};
            reader.SetResourceImages(images);
            reader.Init(*m_Provider, start, size).SetAlignmentOrigin(m_BaseOffset);
            object->VirtualRedirectTransfer(reader);
            end = reader.End();
        }
        if (end - start != size)
            LogReadMismatch(entry.classID, end - start, size);
        if (readByNameOut)
            *readByNameOut = false;
    }
    else
    {
        SafeBinaryRead reader(flags);
        reader.Init(*m_Provider, start, size, *record->stored).SetAlignmentOrigin(m_BaseOffset);
        object->Reset();
        if (reader.EnterField("Base", Object::ClassIDToString(entry.classID).c_str(), nullptr) != 0)
        {
            object->VirtualRedirectTransfer(reader);
            reader.LeaveField();
        }
        size_t end = reader.End();
        if (end > start + size)
            LogReadMismatch(entry.classID, end - start, size);
        if (readByNameOut)
            *readByNameOut = !object->HasPerInstanceTypeTree();
    }

    if (storedTreeOut)
        *storedTreeOut = record && record->stored ? record->stored.get() : nullptr;
    if (m_FileFlags & kTransferBuiltinResource)
        object->SetHideFlags(kHideAllFlags);
}
