/*
 * Turns a type tree into bytes and back by recursion, a node's own values before its children.
 * Reading carries one cursor through all the nodes, and the first failure unwinds the whole
 * recursion; the caller's position moves on only after success. Writing appends to the caller's
 * array in the order that reading expects for formats other than 2 and 3.
 */
#include "Runtime/Serialize/TypeTreeIO.h"

#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
struct TreeReader
{
    const UInt8* data;
    size_t size;
    size_t position;
    bool swap;
    int format;

    bool ReadInt(SInt32& value)
    {
        // position does not pass size: ReadTypeTree checks it at the start and both read methods
        // advance within the data, so this unsigned subtraction does not wrap.
        if (size - position < 4 || position > size)
            return false;
        memcpy(&value, data + position, 4);
        if (swap)
            SwapEndianBytes(value);
        position += 4;
        return true;
    }
    bool ReadString(std::string& out)
    {
        if (position >= size)
            return false;
        const void* zero = memchr(data + position, 0, size - position);
        if (zero == nullptr)
            return false;
        size_t length = size_t(static_cast<const UInt8*>(zero) - (data + position));
        out.assign(reinterpret_cast<const char*>(data + position), length);
        position += length + 1;
        return true;
    }

    bool ReadNode(TypeTree& node, int depth)
    {
        // The root is read at depth 1, so 50 levels pass and the 51st fails.
        if (depth > kTypeTreeMaximumDepth)
            return false;
        if (!ReadString(node.m_Type) || !ReadString(node.m_Name))
            return false;
        // TypeTreesEqual compares type names as text, so both spellings are brought to one.
        if (node.m_Type == "SInt32")
            node.m_Type = "int";
        else if (node.m_Type == "UInt32")
            node.m_Type = "unsigned int";
        SInt32 skipped, metaFlags = 0, count = 0;
        if (!ReadInt(node.m_ByteSize))
            return false;
        if (format == 2 && !ReadInt(skipped))
            return false;
        if (format != 3 && !ReadInt(node.m_Index))
            return false;
        if (!ReadInt(node.m_IsArray) || !ReadInt(node.m_Version))
            return false;
        if (format != 3 && !ReadInt(metaFlags))
            return false;
        // Format 3 stores no flags, so the node gets 0.
        node.m_MetaFlag = UInt32(metaFlags);
        if (!ReadInt(count) || count < 0 || count > kTypeTreeMaximumChildren)
            return false;
        for (SInt32 i = 0; i < count; ++i)
            if (!ReadNode(node.AddChild(), depth + 1))
                return false;
        return true;
    }
};

void AppendInt(std::vector<UInt8>& out, SInt32 value, bool swap)
{
    if (swap)
        SwapEndianBytes(value);
    const UInt8* p = reinterpret_cast<const UInt8*>(&value);
    out.insert(out.end(), p, p + 4);
}

// The text must hold no zero byte, as ReadString stops at the first one.
void AppendString(std::vector<UInt8>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}
}

bool ReadTypeTree(TypeTree& tree, const UInt8* data, size_t size, size_t& position, int format, bool swap)
{
    tree.Reset();
    TreeReader reader = {data, size, position, swap, format};
    if (position > size || !reader.ReadNode(tree, 1))
    {
        ErrorString("Fatal error while reading file. Header is invalid!");
        tree.Reset();
        return false;
    }
    position = reader.position;
    return true;
}

// A childless node with type "int" and name "x" takes 4 + 2 bytes of text and six ints, 30 bytes
// in all.
void WriteTypeTree(const TypeTree& tree, std::vector<UInt8>& out, bool swap)
{
    AppendString(out, tree.m_Type);
    AppendString(out, tree.m_Name);
    AppendInt(out, tree.m_ByteSize, swap);
    AppendInt(out, tree.m_Index, swap);
    AppendInt(out, tree.m_IsArray, swap);
    AppendInt(out, tree.m_Version, swap);
    AppendInt(out, SInt32(tree.m_MetaFlag), swap);
    AppendInt(out, SInt32(tree.m_Children.size()), swap);
    for (const TypeTree& child : tree.m_Children)
        WriteTypeTree(child, out, swap);
}
