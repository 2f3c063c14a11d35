/*
 * Collects types, external references and objects in memory, then lays them out as one serialized
 * file. An object becomes bytes at the moment it is added, with its references looked up in the
 * writer's own map, so a mapping has to exist before the object that uses it. The layout step is
 * const and reads only what was collected, which lets it run more than once. Format 9 puts the
 * metadata before the object data, the lower formats after it.
 */
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
// While an object is written, references are written through the active
// writer's table; reading goes on through the owner installed before.
// The one instance is everything this file keeps for the process.
class WriterFileReferences : public FileReferenceInterface
{
public:
    SInt32 ResolveFileReferenceToInstanceID(FileID fileID, PathID pathID) override
    {
        return previous->ResolveFileReferenceToInstanceID(fileID, pathID);
    }
    void InstanceIDToFileReference(SInt32 instanceID, FileID& fileID, PathID& pathID) override
    {
        // Zeros go in first, so an id without an entry, or a call between writes, gives (0, 0)
        // rather than leaving the caller's variables unset.
        fileID = FileID(0);
        pathID = PathID(0);
        if (!active)
            return;
        auto found = active->find(instanceID);
        if (found != active->end())
        {
            fileID = FileID(found->second.first);
            pathID = PathID(found->second.second);
        }
    }
    // The writing writer's table; null between writes.
    const std::map<SInt32, std::pair<SInt32, SInt32>>* active = nullptr;
    FileReferenceInterface* previous = nullptr;
};
WriterFileReferences s_WriterReferences;

void ResetSerializedFileWriterState()
{
    // Field by field: the object itself is the owner a write installs.
    s_WriterReferences.active = nullptr;
    s_WriterReferences.previous = nullptr;
}
// The tools have no band of their own: above every runtime folder, they take
// the highest.
const bool s_SerializedFileWriterStateResetRegistered =
    RegisterStateReset(ResetSerializedFileWriterState, kStateResetPlayer);

// Appends values back to back, with no padding. Asking for a swap to get big-endian output
// presumes a little-endian host.
struct ByteSink
{
    std::vector<UInt8>& out;
    bool swap;

    // The template type decides how many bytes are stored, so calls name it: a size_t passed as
    // Put<SInt32> takes 4 bytes, not 8.
    template <class T>
    void Put(T value)
    {
        if (swap)
            SwapEndianBytes(value);
        const UInt8* p = reinterpret_cast<const UInt8*>(&value);
        out.insert(out.end(), p, p + sizeof(T));
    }
    // The closing zero is the only mark of the string's end; no length is stored, so a zero inside
    // the text would end it early for a reader.
    void PutString(const std::string& text)
    {
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    }
};

// Overwrites four bytes that must already exist. The header words filled in here are big-endian
// whatever byte order the settings choose.
void PutBigEndianWord(std::vector<UInt8>& out, size_t at, UInt32 value)
{
    out[at + 0] = UInt8(value >> 24);
    out[at + 1] = UInt8(value >> 16);
    out[at + 2] = UInt8(value >> 8);
    out[at + 3] = UInt8(value);
}

size_t RoundUp(size_t value, size_t multiple)
{
    // With a multiple of 8, 13 becomes (13 + 7) / 8 * 8 = 16, while 0 and 16 stay as they are. The
    // multiple must not be zero.
    return (value + multiple - 1) / multiple * multiple;
}
} // namespace

void WriteTypeTreeForFormat(const TypeTree& tree, std::vector<UInt8>& out, int format, bool bigEndian)
{
    ByteSink sink = {out, bigEndian};
    sink.PutString(tree.m_Type);
    sink.PutString(tree.m_Name);
    sink.Put<SInt32>(tree.m_ByteSize);
    // The set of fields depends on the format: 2 has an additional zero word, and 3 leaves out
    // both the index and the meta flag.
    if (format == 2)
        sink.Put<SInt32>(0);
    if (format != 3)
        sink.Put<SInt32>(tree.m_Index);
    sink.Put<SInt32>(tree.m_IsArray);
    sink.Put<SInt32>(tree.m_Version);
    if (format != 3)
        sink.Put<UInt32>(tree.m_MetaFlag);
    // The count comes before the children, which follow depth first, so a reader can rebuild the
    // nesting; a leaf stores 0 and ends the recursion.
    sink.Put<SInt32>(SInt32(tree.m_Children.size()));
    for (const TypeTree& child : tree.m_Children)
        WriteTypeTreeForFormat(child, out, format, bigEndian);
}

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterSettings& settings) : m_Settings(settings) {}

int SerializedFileWriter::AddExternal(const std::string& pathName, int type, const UInt32* guid)
{
    FileIdentifier reference;
    reference.pathName = pathName;
    reference.type = type;
    // The caller's array must hold as many words as FileIdentifier's guid. With null, the guid
    // keeps what FileIdentifier starts with.
    if (guid)
        memcpy(reference.guid, guid, sizeof(reference.guid));
    m_Externals.push_back(reference);
    // The size after the push is the new file id: 1 for the first external, and never 0.
    return int(m_Externals.size());
}

std::string SerializedFileWriter::ClassNameOf(int classID, const char* fallback)
{
    const std::string& registered = Object::ClassIDToString(classID);
    return registered.empty() ? std::string(fallback) : registered;
}

void SerializedFileWriter::BeginObjectWrite()
{
    m_SavedReferences = &GetFileReferenceInterface();
    // If the shared instance is already installed, its previous owner stays. Storing it as its own
    // predecessor would make reads call themselves without end.
    if (m_SavedReferences != &s_WriterReferences)
        s_WriterReferences.previous = m_SavedReferences;
    s_WriterReferences.active = &m_References;
    SetFileReferenceInterface(&s_WriterReferences);
}

void SerializedFileWriter::EndObjectWrite()
{
    SetFileReferenceInterface(m_SavedReferences);
    // The map belongs to this writer, so a pointer left here could outlive it.
    s_WriterReferences.active = nullptr;
}

int SerializedFileWriter::ChooseTypeID(int classID, const TypeTree* tree)
{
    const auto first = m_Types.find(classID);
    // The class id serves when there is no tree to tell layouts apart, when no type table is
    // written, or when this layout is the class's first or equal to it.
    if (!tree || !m_Settings.typeTrees || first == m_Types.end() || TypeTreesEqual(first->second, *tree))
        return classID;
    // Looks for an equal layout before making a new id, so repeated layouts share one tree.
    // AddObjectData stores the tree of each id handed out below, so the lookup finds it.
    for (const auto& [typeID, ownClass] : m_ClassOfOwnTypeID)
        if (ownClass == classID && TypeTreesEqual(m_Types[typeID], *tree))
            return typeID;
    int typeID = -1;
    // Ids that callers chose themselves count as taken: if -1 was given explicitly, the next one
    // is -2.
    while (m_Types.count(typeID))
        --typeID;
    m_ClassOfOwnTypeID[typeID] = classID;
    return typeID;
}

void SerializedFileWriter::AddObjectData(SInt32 pathID, int classID, const std::vector<UInt8>& data,
                                         const TypeTree* tree, std::optional<int> typeID)
{
    const int chosen = typeID ? *typeID : ChooseTypeID(classID, tree);
    // The first tree stored under an id stays. A later object with the same explicit id is
    // recorded, but its tree is not kept.
    if (tree && m_Settings.typeTrees && m_Types.count(chosen) == 0)
        m_Types[chosen] = *tree;
    m_Objects.push_back(PendingObject {pathID, classID, chosen, data});
}

// `starts` runs parallel to m_Objects, in the order of adding. Both callers pass 0 as dataOffset,
// so the starts are stored as given: relative to the data in format 9, absolute before it.
std::vector<UInt8> SerializedFileWriter::WriteMetadata(size_t dataOffset, const std::vector<size_t>& starts) const
{
    const int format = m_Settings.format;
    std::vector<UInt8> out;
    ByteSink sink = {out, m_Settings.bigEndian};
    if (format >= 7)
        sink.PutString(m_Settings.engineVersion);
    if (format >= 8)
        sink.Put<SInt32>(m_Settings.buildTarget);
    sink.Put<SInt32>(m_Settings.typeTrees ? SInt32(m_Types.size()) : 0);
    // The map gives ascending type ids, so the negative ones come before the class ids.
    if (m_Settings.typeTrees)
        for (const auto& type : m_Types)
        {
            sink.Put<SInt32>(type.first);
            WriteTypeTreeForFormat(type.second, out, format, m_Settings.bigEndian);
        }
    const bool longIDs = format >= 7 && m_Settings.longIDs;
    if (format >= 7)
        sink.Put<SInt32>(longIDs ? 1 : 0);
    // Entries in ascending path-id order.
    std::vector<size_t> order(m_Objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted rather than objects, so that starts[i] still belongs to m_Objects[i].
    // Objects with equal path ids keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_Objects[a].pathID < m_Objects[b].pathID; });
    sink.Put<SInt32>(SInt32(m_Objects.size()));
    for (size_t i : order)
    {
        const PendingObject& object = m_Objects[i];
        if (longIDs)
            sink.Put<SInt64>(object.pathID);
        else
            sink.Put<SInt32>(SInt32(object.pathID));
        sink.Put<SInt32>(SInt32(starts[i] - dataOffset));
        sink.Put<SInt32>(SInt32(object.data.size()));
        sink.Put<SInt32>(object.typeID);
        // The real class is kept beside the type id, so an object with type id -1 can still be
        // known as class 114. Only 16 bits are stored.
        sink.Put<SInt16>(SInt16(object.classID));
        sink.Put<SInt16>(0);
    }
    sink.Put<SInt32>(SInt32(m_Externals.size()));
    for (const FileIdentifier& reference : m_Externals)
    {
        if (format >= 5)
        {
            if (format >= 6)
                sink.PutString("");
            for (UInt32 word : reference.guid)
                sink.Put<UInt32>(word);
            sink.Put<SInt32>(reference.type);
        }
        sink.PutString(reference.pathName);
    }
    if (format >= 5)
        sink.PutString("");
    return out;
}

std::vector<UInt8> SerializedFileWriter::WriteToBytes() const
{
    const int format = m_Settings.format;
    std::vector<size_t> starts(m_Objects.size());
    // The header is reserved as zeros and filled in later, since the sizes are known only once
    // everything is laid out.
    std::vector<UInt8> file(kSerializedFileHeaderSize, 0);
    PutBigEndianWord(file, 8, UInt32(format));

    if (format >= 9)
    {
        // The metadata does not depend on the data offset's value beyond the
        // relative starts, so it is laid out once with relative positions.
        size_t relative = 0;
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            // Objects of 5 and 12 bytes start at 0 and 8; the next would start at 24, which is 20
            // rounded up.
            starts[i] = relative;
            relative = RoundUp(relative + m_Objects[i].data.size(), 8);
        }
        const std::vector<UInt8> metadata = WriteMetadata(0, starts);
        // A data offset in multiples of 16 keeps the relative starts, multiples of 8, aligned from
        // the file's start too. For example, 130 bytes of header and metadata put the data at 144.
        const size_t dataOffset = RoundUp(kSerializedFileHeaderSize + metadata.size(), 16);
        file.insert(file.end(), metadata.begin(), metadata.end());
        file.resize(dataOffset, 0);
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            // Fills the gap before each object with zeros. None follow the last one, so the file
            // ends with its data.
            file.resize(dataOffset + starts[i], 0);
            file.insert(file.end(), m_Objects[i].data.begin(), m_Objects[i].data.end());
        }
        PutBigEndianWord(file, 0, UInt32(metadata.size()));
        PutBigEndianWord(file, 4, UInt32(file.size()));
        PutBigEndianWord(file, 12, UInt32(dataOffset));
        file[16] = m_Settings.bigEndian ? 1 : 0;
        return file;
    }

    // Formats 2-8: objects from the start of the file, metadata at its end.
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        file.resize(RoundUp(file.size(), 8), 0);
        starts[i] = file.size();
        file.insert(file.end(), m_Objects[i].data.begin(), m_Objects[i].data.end());
    }
    const std::vector<UInt8> metadata = WriteMetadata(0, starts);
    file.push_back(m_Settings.bigEndian ? 1 : 0);
    file.insert(file.end(), metadata.begin(), metadata.end());
    // The size includes the byte-order byte pushed just before the metadata, hence the 1. The
    // header's data offset word stays zero in these formats.
    PutBigEndianWord(file, 0, UInt32(metadata.size() + 1));
    PutBigEndianWord(file, 4, UInt32(file.size()));
    return file;
}

bool SerializedFileWriter::WriteToFile(const std::string& path) const
{
    const std::vector<UInt8> bytes = WriteToBytes();
    File file;
    if (!file.Open(path, kFileModeWrite))
        return false;
    const bool written = bytes.empty() || file.Write(bytes.data(), int(bytes.size()));
    // Close comes first in the expression so that it runs even after a failed write; the other way
    // round, a failure would skip it.
    return file.Close() && written;
}
