#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

TypeTree::TypeTree(const TypeTree& other)
    : m_Children(other.m_Children), m_Father(nullptr), m_Type(other.m_Type), m_Name(other.m_Name),
      m_ByteSize(other.m_ByteSize), m_Index(other.m_Index), m_IsArray(other.m_IsArray), m_Version(other.m_Version),
      m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    FixFathers();
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    TypeTreeList children(other.m_Children); // other may be one of our own descendants
    m_Children.swap(children);
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    FixFathers();
    return *this;
}

void TypeTree::FixFathers()
{
    for (TypeTree& child : m_Children)
    {
        child.m_Father = this;
        child.FixFathers();
    }
}

void TypeTree::Reset()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

bool TypeTreesEqual(const TypeTree& a, const TypeTree& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version)
        return false;
    if ((a.m_MetaFlag & kMetaAlignBytes) != (b.m_MetaFlag & kMetaAlignBytes))
        return false;
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    auto j = b.m_Children.begin();
    for (auto i = a.m_Children.begin(); i != a.m_Children.end(); ++i, ++j)
        if (!TypeTreesEqual(*i, *j))
            return false;
    return true;
}

const TypeTree* FindNodeByPath(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    const char* component = path;
    while (true)
    {
        const char* dot = strchr(component, '.');
        size_t length = dot ? size_t(dot - component) : strlen(component);
        const TypeTree* hit = nullptr;
        for (const TypeTree& child : node->m_Children)
            if (child.m_Name.size() == length && memcmp(child.m_Name.data(), component, length) == 0)
            {
                hit = &child;
                break;
            }
        if (hit == nullptr)
            return nullptr;
        node = hit;
        if (dot == nullptr)
            return node;
        component = dot + 1;
    }
}

namespace
{
// Positions saturate here: far beyond any real range, far from overflowing.
const size_t kBeyondAnyRange = SIZE_MAX / 4;

void Advance(size_t& position, UInt64 n)
{
    if (position >= kBeyondAnyRange || n >= kBeyondAnyRange - position)
        position = kBeyondAnyRange;
    else
        position += size_t(n);
}
}

void MeasureStoredNode(const TypeTree& node, CachedBlockReader& reader, size_t& position, bool bigEndian)
{
    if (position >= reader.GetRangeEnd())
    {
        // Nothing of this node can be stored: any length puts the position
        // past the end, which the next read reports.
        if (node.m_ByteSize != 0 || !node.m_Children.empty())
            Advance(position, node.m_ByteSize > 0 ? UInt64(node.m_ByteSize) : 1);
        return;
    }
    if (node.m_ByteSize != -1 && (node.m_MetaFlag & kMetaAnyChildAligns) == 0)
    {
        Advance(position, UInt64(UInt32(node.m_ByteSize)));
    }
    else if (node.m_IsArray && !node.m_Children.empty())
    {
        SInt32 count = 0;
        reader.SetPosition(position);
        reader.Read(count);
        if (bigEndian)
            SwapEndianBytes(count);
        const TypeTree& element = node.m_Children.back();
        size_t dataStart = position;
        Advance(dataStart, 4);
        size_t rangeEnd = reader.GetRangeEnd();
        size_t remaining = rangeEnd > dataStart ? rangeEnd - dataStart : 0;
        if (count < 0 || (count > 0 && UInt64(count) > remaining && !element.IsFixedSize()))
        {
            position = kBeyondAnyRange;
        }
        else if (element.IsFixedSize())
        {
            position = dataStart;
            Advance(position, UInt64(UInt32(element.m_ByteSize)) * UInt64(count));
        }
        else
        {
            position = dataStart;
            for (SInt32 i = 0; i < count && position <= rangeEnd; ++i)
                MeasureStoredNode(element, reader, position, bigEndian);
        }
    }
    else
    {
        for (const TypeTree& child : node.m_Children)
        {
            MeasureStoredNode(child, reader, position, bigEndian);
            if (position >= kBeyondAnyRange)
                break;
        }
    }
    if ((node.m_MetaFlag & kMetaAlignBytes) && position < kBeyondAnyRange)
        position = reader.AlignedPosition(position);
}

namespace
{
void AppendNode(const TypeTree& node, int depth, std::string& out)
{
    out.append(size_t(depth) * 2, ' ');
    out += Format("%s %s // ByteSize %d, Index %d, IsArray %d, Version %d, MetaFlag 0x%x\n", node.m_Type.c_str(),
                  node.m_Name.c_str(), node.m_ByteSize, node.m_Index, node.m_IsArray, node.m_Version, node.m_MetaFlag);
    for (const TypeTree& child : node.m_Children)
        AppendNode(child, depth + 1, out);
}
}

std::string TypeTreeToString(const TypeTree& root)
{
    std::string out;
    AppendNode(root, 0, out);
    return out;
}
