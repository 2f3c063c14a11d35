#include "Runtime/Serialize/SafeBinaryRead.h"

#include <climits>

#include "Runtime/Core/Utilities/LogAssert.h"

// Field lookup. Each field record keeps a search cursor: the child where the
// last search ended and that child's data position. Fields read in stored
// order are therefore found at the cursor or one step after it; a field read
// out of order fails the cursor search and is looked for again from the first
// child, where old names from the rename table also match. Children passed
// over are measured by the reader's StoredNodeMeasurer.

const std::set<std::string>* FindFieldRenames(const char* typeName, const char* fieldName);

CachedBlockReader& SafeBinaryRead::Init(CacheReaderBase& provider, size_t start, size_t size, const TypeTree& oldBase)
{
    m_Cache.InitRead(provider, start, size);
    m_BasePosition = start;
    m_Size = size;
    m_OldBaseType = &oldBase;
    m_Measurer.Clear();
    m_Fields.clear();
    m_Arrays.clear();
    return m_Cache;
}

void SafeBinaryRead::PushField(const TypeTree& node, const char* expectedType, size_t position)
{
    FieldRecord record;
    record.node = &node;
    record.expectedType = expectedType;
    record.position = position;
    record.version = 1;
    record.cursor = node.m_Children.begin();
    record.cursorPosition = position;
    m_Fields.push_back(record);
}

// Names never hold a zero byte (stored names end at one), so strcmp decides
// equality of length and bytes.
static inline bool NameEquals(const std::string& stored, const char* name)
{
    return stored.c_str()[0] == name[0] && strcmp(stored.c_str(), name) == 0;
}

int SafeBinaryRead::EnterField(const char* name, const char* typeName, ConversionFunction* conversion)
{
    if (conversion)
        *conversion = nullptr;
    if (m_OldBaseType == nullptr)
        return 0;
    if (m_Fields.empty())
    {
        if (!NameEquals(m_OldBaseType->m_Name, name))
            ErrorString("name != m_OldBaseType->m_Name");
        PushField(*m_OldBaseType, typeName, m_BasePosition);
        return 1;
    }

    bool swap = (m_Flags & kTransferSwapEndian) != 0;
    size_t fieldIndex = m_Fields.size() - 1;
    const TypeTree& father = *m_Fields[fieldIndex].node;
    TypeTree::const_iterator hit = father.m_Children.end();
    size_t position = m_Fields[fieldIndex].cursorPosition;

    for (TypeTree::const_iterator it = m_Fields[fieldIndex].cursor; it != father.m_Children.end(); ++it)
    {
        if (NameEquals(it->m_Name, name))
        {
            hit = it;
            break;
        }
        m_Measurer.Measure(*it, m_Cache, position, swap);
    }
    if (hit == father.m_Children.end())
    {
        const std::set<std::string>* oldNames = FindFieldRenames(m_Fields[fieldIndex].expectedType, name);
        position = m_Fields[fieldIndex].position;
        for (TypeTree::const_iterator it = father.m_Children.begin(); it != father.m_Children.end(); ++it)
        {
            if (NameEquals(it->m_Name, name) || (oldNames && oldNames->count(it->m_Name)))
            {
                hit = it;
                break;
            }
            m_Measurer.Measure(*it, m_Cache, position, swap);
        }
    }
    if (hit == father.m_Children.end())
        return 0;

    m_Fields[fieldIndex].cursor = hit;
    m_Fields[fieldIndex].cursorPosition = position;

    if (father.m_IsArray && hit != father.m_Children.begin() && !m_Arrays.empty())
    {
        ArrayRecord& array = m_Arrays.back();
        SInt32 n = array.index;
        if (hit->IsFixedSize())
        {
            UInt64 offset = UInt64(UInt32(hit->m_ByteSize)) * UInt64(n);
            position = offset > SIZE_MAX / 4 ? SIZE_MAX / 4 : position + size_t(offset);
        }
        else
        {
            size_t walk = position;
            SInt32 i = 0;
            if (n >= array.cachedIndex)
            {
                walk = array.cachedPosition;
                i = array.cachedIndex;
            }
            size_t rangeEnd = m_Cache.GetRangeEnd();
            for (; i < n && walk <= rangeEnd; ++i)
                m_Measurer.Measure(*hit, m_Cache, walk, swap);
            array.cachedIndex = n;
            array.cachedPosition = walk;
            position = walk;
        }
        array.index++;
    }

    PushField(*hit, typeName, position);

    const char* stored = hit->m_Type.c_str();
    if (strcmp(stored, typeName) == 0 || IsTypeAlias(stored, typeName) ||
        (strncmp(typeName, "PPtr<$", 6) == 0 && strncmp(stored, "PPtr<", 5) == 0))
        return hit->IsFixedSize() ? 2 : 1;
    if (conversion)
        *conversion = FindConversion(stored, typeName);
    return -1;
}

bool SafeBinaryRead::EnterArray(const char* name, const char* typeName, SInt32& count)
{
    int result = EnterField(name, typeName, nullptr);
    if (result == 0)
        return false;
    // A stored node of that name that is no array (or has no element) cannot
    // be walked as one: it counts as missing.
    const TypeTree& node = *m_Fields.back().node;
    if (!node.m_IsArray || node.m_Children.size() < 2)
    {
        LeaveField();
        return false;
    }
    ConversionFunction conversion = nullptr;
    int sizeResult = EnterField("size", "int", &conversion);
    if (sizeResult > 0)
        TransferBasicData(count);
    else if (sizeResult < 0 && conversion)
        conversion(&count, *this);
    if (sizeResult != 0)
        LeaveField();
    ArrayRecord array = {0, size_t(-1), INT_MAX};
    m_Arrays.push_back(array);
    return true;
}

bool SafeBinaryRead::CheckStoredCount(SInt32 count)
{
    // Every element takes at least the fewest bytes its stored layout
    // allows, and at least one: the container is never made larger than the
    // bytes present can describe.
    const FieldRecord& arrayField = m_Fields.back();
    const TypeTree& element = arrayField.node->m_Children.back();
    const size_t stored = m_Measurer.MinimumSize(element);
    const size_t minimum = stored > 1 ? stored : 1;
    m_Cache.SetPosition(arrayField.position + 4);
    return m_Cache.CheckCount(count, minimum);
}

bool SafeBinaryRead::TryReadArrayInBulk(void* data, size_t elementSize, const char* elementType, size_t count)
{
    int result = EnterField("data", elementType, nullptr);
    if (result == 0)
        return false;
    bool bulk = result == 2 && size_t(m_Fields.back().node->m_ByteSize) == elementSize;
    size_t position = m_Fields.back().position;
    LeaveField();
    m_Arrays.back().index = 0;
    if (!bulk)
        return false;
    m_Cache.SetPosition(position);
    m_Cache.ReadBulk(data, count * elementSize);
    if (m_Flags & kTransferSwapEndian)
    {
        UInt8* p = static_cast<UInt8*>(data);
        for (size_t i = 0; i < count; ++i)
            SwapEndianBytesRaw(p + i * elementSize, elementSize);
    }
    return true;
}

void SafeBinaryRead::SetVersion(int version)
{
    if (!m_Fields.empty())
        m_Fields.back().version = version;
}

bool SafeBinaryRead::IsDataVersionCurrent() const
{
    return m_Fields.empty() || m_Fields.back().node->m_Version == m_Fields.back().version;
}

bool SafeBinaryRead::IsDataVersion(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node->m_Version == version;
}

bool SafeBinaryRead::IsDataVersionAtMost(int version) const
{
    return !m_Fields.empty() && m_Fields.back().node->m_Version <= version;
}

void SafeBinaryRead::SetFieldTypeName(const char* name)
{
    if (!m_Fields.empty())
        m_Fields.back().expectedType = name;
}

void SafeBinaryRead::TransferPPtr(SInt32& instanceID)
{
    SInt32 pathID = 0;
    if (m_Flags & kTransferFromSerializedFile)
    {
        SInt32 fileID = 0;
        Transfer(fileID, "m_FileID");
        Transfer(pathID, "m_PathID");
        instanceID = GetFileReferenceInterface().ResolveFileReferenceToInstanceID(FileID(fileID), PathID(pathID));
    }
    else
    {
        Transfer(instanceID, "m_FileID");
        Transfer(pathID, "m_PathID");
    }
}

void SafeBinaryRead::TransferTypeless(UInt32* count, const char* name, TransferMetaFlags metaFlags)
{
    SInt32 stored = 0;
    if (!EnterArray(name, "TypelessData", stored))
    {
        *count = 0;
        return;
    }
    if (!CheckStoredCount(stored))
        stored = 0;
    m_TypelessDataPosition = m_Fields.back().position + 4;
    *count = UInt32(stored);
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(UInt32 count, void* buffer, TransferMetaFlags metaFlags)
{
    if (count == 0 || buffer == nullptr)
        return;
    m_Cache.SetPosition(m_TypelessDataPosition);
    m_Cache.ReadBulk(buffer, count);
}
