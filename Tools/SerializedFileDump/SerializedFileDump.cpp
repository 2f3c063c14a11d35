// serialized_file_dump: prints a serialized file as JSON: header fields,
// engine version, build target, type trees, the object table (byte start as
// stored, relative to the data offset, and the absolute start) and the
// external references; with --fields every object's fields decoded through
// its stored type tree.
//
//   serialized_file_dump FILE [--fields] [--offset N]
//
// Exit status 0 on success, 1 when the file is refused, 2 for bad arguments.
// The decoder is bounded: every count and position is checked against the
// object's bytes, and a field that does not fit prints as null.

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

namespace
{
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += char(c);
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            char escaped[8];
            snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// Prints a node and, through recursion, its children in stored order. Type and name are joined as
// strings because their length is open; the fixed buffer takes only the five numbers.
void PrintTree(const TypeTree& node, std::string& out)
{
    char numbers[160];
    snprintf(numbers, sizeof(numbers), ", \"byteSize\": %d, \"index\": %d, \"isArray\": %d, \"version\": %d, \"metaFlags\": %u",
             node.m_ByteSize, node.m_Index, node.m_IsArray, node.m_Version, node.m_MetaFlag);
    out += "{\"type\": " + Quote(node.m_Type) + ", \"name\": " + Quote(node.m_Name) + numbers + ", \"children\": [";
    bool first = true;
    for (const TypeTree& child : node.m_Children)
    {
        if (!first)
            out += ", ";
        first = false;
        PrintTree(child, out);
    }
    out += "]}";
}

// Decodes stored bytes through a stored tree.
struct FieldDecoder
{
    // A reference, so the bytes must outlive the decoder. This field and the next two are set by
    // position in main's braces, so their order matters.
    const std::vector<UInt8>& data;
    size_t absoluteStart; // alignment counts from the file's start
    bool swap;
    size_t position = 0;
    // Once set it is never cleared: each later Take refuses to read, and each Node on the way out
    // returns null.
    bool failed = false;

    bool Take(void* out, size_t n)
    {
        // Align can move position past the end, where the subtraction wraps to a huge number and
        // the first size test passes. With 10 bytes and position 12, the last test is the one that
        // refuses the read.
        if (failed || data.size() - position < n || position > data.size())
        {
            failed = true;
            return false;
        }
        memcpy(out, data.data() + position, n);
        position += n;
        return true;
    }
    // The bytes are copied before they are swapped, so the stored value may lie at any address and
    // the object's bytes stay unchanged.
    template <class T>
    bool Value(T& value)
    {
        if (!Take(&value, sizeof(T)))
            return false;
        if (swap)
            SwapEndianBytes(value);
        return true;
    }
    void Align(const TypeTree& node)
    {
        if (node.m_MetaFlag & kMetaAlignBytes)
        {
            size_t absolute = absoluteStart + position;
            // The outer % 4 turns a pad of 4 into 0 when the position is already aligned. An
            // object at 102 with position 3 is at 105 and skips 3 bytes; at 108 it would skip
            // none. Aligning a second time therefore changes nothing.
            position += (4 - absolute % 4) % 4;
        }
    }
    // Reads one value, picked by the stored type name, and returns it as JSON text. A value that
    // does not fit gives "null", and Take has then set failed.
    std::string Basic(const std::string& type)
    {
        char text[64];
        // A single char prints as a number; only arrays of them become strings, in Array. For a
        // bool every value but 0 is true.
        if (type == "bool" || type == "UInt8" || type == "char")
        {
            UInt8 v = 0;
            if (!Value(v))
                return "null";
            if (type == "bool")
                return v ? "true" : "false";
            snprintf(text, sizeof(text), "%u", v);
        }
        else if (type == "SInt8")
        {
            SInt8 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%d", v);
        }
        else if (type == "UInt16" || type == "unsigned short")
        {
            UInt16 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%u", v);
        }
        else if (type == "SInt16" || type == "short")
        {
            SInt16 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%d", v);
        }
        else if (type == "int")
        {
            SInt32 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%d", v);
        }
        else if (type == "unsigned int")
        {
            UInt32 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%u", v);
        }
        else if (type == "float")
        {
            float v = 0;
            if (!Value(v))
                return "null";
            // Nine significant digits, and 17 for a double below, are enough to get the same
            // finite value back when the text is parsed.
            snprintf(text, sizeof(text), "%.9g", double(v));
        }
        else if (type == "double")
        {
            double v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%.17g", v);
        }
        else if (type == "SInt64")
        {
            SInt64 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%" PRId64, v);
        }
        else if (type == "UInt64")
        {
            UInt64 v = 0;
            if (!Value(v))
                return "null";
            snprintf(text, sizeof(text), "%" PRIu64, v);
        }
        else
            return "null";
        return text;
    }
    // Reads the count itself and then the elements, so the size child of the array node is not
    // visited: the last child describes an element. The node's own alignment is left to the
    // caller.
    std::string Array(const TypeTree& node)
    {
        SInt32 count = 0;
        // Refuses negative and very large counts before any looping. With 100 bytes left, counts
        // up to 1048676 pass; if the elements then run out of bytes, failed ends the loop below.
        // Since Value succeeded, position is not past the end and the subtraction cannot wrap.
        if (!Value(count) || count < 0 || size_t(count) > data.size() - position + 1024 * 1024)
        {
            failed = true;
            return "null";
        }
        const TypeTree* element = node.GetLastChild();
        if (element == nullptr)
            return "[]";
        // Bytes and chars print as one string.
        if (element->m_Children.empty() && (element->m_Type == "char" || element->m_Type == "UInt8"))
        {
            // The whole run must fit before the string is made, since this path copies straight
            // from the data and not through Take.
            if (data.size() - position < size_t(count))
            {
                failed = true;
                return "null";
            }
            std::string bytes(reinterpret_cast<const char*>(data.data() + position), size_t(count));
            position += size_t(count);
            // The padding follows the last byte, not each one, so the element's align flag is
            // applied once for the whole run.
            Align(*element);
            return Quote(bytes);
        }
        std::string out = "[";
        for (SInt32 i = 0; i < count && !failed; ++i)
        {
            if (i)
                out += ", ";
            out += Node(*element);
        }
        return out + "]";
    }
    // Decodes a node of any shape and then applies its alignment. Arrays are tested first because
    // they have children too and would otherwise print as objects; a node without children is a
    // basic value.
    std::string Node(const TypeTree& node)
    {
        std::string out;
        if (node.m_IsArray)
            out = Array(node);
        else if (node.m_Children.empty())
            out = Basic(node.m_Type);
        else if (node.m_Type == "string" && node.m_Children.size() == 1 && node.m_Children.front().m_IsArray)
        {
            // A string prints as its text and not as an object with an array inside. The array
            // child does not pass through Node here, so its alignment is applied separately,
            // before that of the string itself.
            out = Array(node.m_Children.front());
            Align(node.m_Children.front());
        }
        else
        {
            out = "{";
            bool first = true;
            for (const TypeTree& child : node.m_Children)
            {
                if (!first)
                    out += ", ";
                first = false;
                out += Quote(child.m_Name) + ": " + Node(child);
            }
            out += "}";
        }
        Align(node);
        // As failed stays set, each enclosing node returns null as well. One value that does not
        // fit therefore makes the whole object's fields null, not just its own entry.
        return failed ? "null" : out;
    }
};
} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    bool fields = false;
    size_t offset = 0;
    // Options and the file name may come in any order. A second name, an unknown option or
    // --offset without a value ends in the usage text.
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--fields") == 0)
            fields = true;
        else if (strcmp(argv[i], "--offset") == 0 && i + 1 < argc)
            offset = size_t(strtoull(argv[++i], nullptr, 0));
        else if (path == nullptr && argv[i][0] != '-')
            path = argv[i];
        else
        {
            fprintf(stderr, "usage: serialized_file_dump FILE [--fields] [--offset N]\n");
            return 2;
        }
    }
    if (path == nullptr)
    {
        fprintf(stderr, "usage: serialized_file_dump FILE [--fields] [--offset N]\n");
        return 2;
    }

    SerializedFile file;
    if (!file.OpenFromFile(path, nullptr, kSerializedFileCacheBlockSize, 16, 0, offset))
    {
        fprintf(stderr, "serialized_file_dump: '%s' is not a readable serialized file\n", path);
        return 1;
    }

    // The JSON is collected in one string and written at the end, so a refused file leaves
    // standard output empty.
    std::string out = "{\n";
    char line[256];
    snprintf(line, sizeof(line),
             "  \"header\": {\"metadataSize\": %u, \"fileSize\": %u, \"format\": %d, \"dataOffset\": %u, \"byteOrder\": \"%s\"},\n",
             file.GetMetadataSize(), file.GetFileSize(), file.GetFormat(), file.GetDataOffset(),
             file.IsBigEndian() ? "big" : "little");
    out += line;
    // The version text is joined as a string and not formatted into line, whose size is fixed.
    out += "  \"engineVersion\": " + Quote(file.GetEngineVersion()) + ",\n";
    snprintf(line, sizeof(line), "  \"buildTarget\": %d,\n  \"longIDs\": %s,\n", file.GetBuildTarget(),
             file.HasLongIDs() ? "true" : "false");
    out += line;

    out += "  \"types\": [";
    bool first = true;
    for (const auto& type : file.GetTypes())
    {
        // The separator goes before each entry, so there is no comma after the last one. If first
        // is still set after the loop, the list was empty and closes on the same line.
        out += first ? "\n" : ",\n";
        first = false;
        snprintf(line, sizeof(line), "    {\"typeID\": %d, \"tree\": ", type.first);
        out += line;
        // A type can be listed without a stored tree; it then prints null, and with --fields so do
        // the fields of its objects.
        if (type.second.stored)
            PrintTree(*type.second.stored, out);
        else
            out += "null";
        out += "}";
    }
    out += first ? "],\n" : "\n  ],\n";

    out += "  \"objects\": [";
    first = true;
    for (const SerializedObjectInfo& info : file.GetObjects())
    {
        out += first ? "\n" : ",\n";
        first = false;
        // With a data offset of 4096, an object whose info.byteStart is 4196 prints 100 as
        // byteStart and 4196 as absoluteStart.
        snprintf(line, sizeof(line),
                 "    {\"pathID\": %d, \"byteStart\": %" PRIu64 ", \"absoluteStart\": %" PRIu64
                 ", \"byteSize\": %u, \"typeID\": %d, \"classID\": %d, \"destroyed\": %d",
                 info.pathID, info.byteStart - file.GetDataOffset(), info.byteStart, info.byteSize, info.typeID,
                 info.classID, info.destroyed);
        out += line;
        if (fields)
        {
            auto type = file.GetTypes().find(info.typeID);
            if (type == file.GetTypes().end() || !type->second.stored)
                out += ", \"fields\": null";
            else
            {
                // Each object gets its own bytes and its own decoder, so position and failed start
                // afresh and one broken object does not affect the next.
                std::vector<UInt8> bytes(info.byteSize);
                // The provider is addressed with the base offset added to byteStart: a base of
                // 1000 and a start of 4196 read from 5196. The decoder is given the same sum for
                // its alignment. Empty objects skip the read.
                if (!bytes.empty())
                    file.GetProvider()->ReadRange(bytes.data(), size_t(file.GetBaseOffset() + info.byteStart), bytes.size());
                FieldDecoder decoder = {bytes, size_t(file.GetBaseOffset() + info.byteStart), file.IsBigEndian()};
                out += ", \"fields\": " + decoder.Node(*type->second.stored);
            }
        }
        out += "}";
    }
    out += first ? "],\n" : "\n  ],\n";

    out += "  \"externals\": [";
    for (size_t i = 0; i < file.GetExternalReferenceCount(); ++i)
    {
        const FileIdentifier& reference = file.GetExternalReference(i);
        out += i == 0 ? "\n" : ",\n";
        // Each of the four words is padded to eight hex digits, so the guid always has 32 and
        // keeps its leading zeros.
        snprintf(line, sizeof(line), "%08x%08x%08x%08x", reference.guid[0], reference.guid[1], reference.guid[2],
                 reference.guid[3]);
        // The printed fileID counts from 1, so the reference at index 0 has fileID 1.
        out += "    {\"fileID\": " + std::to_string(i + 1) + ", \"path\": " + Quote(reference.pathName) +
               ", \"type\": " + std::to_string(reference.type) + ", \"guid\": \"" + line + "\"}";
    }
    out += file.GetExternalReferenceCount() ? "\n  ]\n" : "]\n";
    out += "}\n";
    fputs(out.c_str(), stdout);
    return 0;
}
