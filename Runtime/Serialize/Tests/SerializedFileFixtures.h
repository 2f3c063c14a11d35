#pragma once

// Serialized files typed byte by byte from the format's description, without
// the project's writer, so that a misreading shared by writer and reader
// shows. Every field is put with an explicit width and byte order; the
// layout comments name the fields.
//
// Header (20 bytes, big-endian): metadata size, file size, format, data
// offset, byte-order byte, 3 reserved. Format 9: metadata at 20, object data
// from the data offset. Formats 2-8: object data from 0 (after the header),
// then the byte-order byte and the metadata at the end of the file.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Serialize/SerializationTypes.h"

struct FixtureBytes
{
    std::vector<UInt8> bytes;
    bool big = false; // byte order of the metadata and object fields

    size_t Size() const { return bytes.size(); }
    void U8(UInt8 v) { bytes.push_back(v); }
    void BE32(UInt32 v)
    {
        U8(UInt8(v >> 24));
        U8(UInt8(v >> 16));
        U8(UInt8(v >> 8));
        U8(UInt8(v));
    }
    void LE32(UInt32 v)
    {
        U8(UInt8(v));
        U8(UInt8(v >> 8));
        U8(UInt8(v >> 16));
        U8(UInt8(v >> 24));
    }
    void I32(SInt32 v) { big ? BE32(UInt32(v)) : LE32(UInt32(v)); }
    void I16(SInt16 v)
    {
        const UInt16 u = UInt16(v);
        if (big)
        {
            U8(UInt8(u >> 8));
            U8(UInt8(u));
        }
        else
        {
            U8(UInt8(u));
            U8(UInt8(u >> 8));
        }
    }
    void I64(SInt64 v)
    {
        const UInt64 u = UInt64(v);
        if (big)
        {
            BE32(UInt32(u >> 32));
            BE32(UInt32(u));
        }
        else
        {
            LE32(UInt32(u));
            LE32(UInt32(u >> 32));
        }
    }
    void Str(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        U8(0);
    }
    void PadTo(size_t multiple)
    {
        while (bytes.size() % multiple)
            U8(0);
    }
    void PatchBE32(size_t at, UInt32 v)
    {
        bytes[at] = UInt8(v >> 24);
        bytes[at + 1] = UInt8(v >> 16);
        bytes[at + 2] = UInt8(v >> 8);
        bytes[at + 3] = UInt8(v);
    }
    void PatchI32(size_t at, SInt32 v)
    {
        FixtureBytes tmp;
        tmp.big = big;
        tmp.I32(v);
        memcpy(&bytes[at], tmp.bytes.data(), 4);
    }
};

// One StoredProbe object: "m_Value", "m_Text", "m_Ref" (file id, path id).
struct FixtureObject
{
    SInt64 pathID = 1;
    SInt32 value = 0;
    std::string text;
    SInt32 refFileID = 0;
    SInt32 refPathID = 0;
    SInt16 classID = 200;
    SInt32 typeID = 200;
    SInt32 sizeAdjust = 0; // added to the stored byte size
};

struct FixtureDescription
{
    int format = 9;
    bool big = false;
    bool headerByteOrder = false; // byte 16, for formats below 9 (ignored there)
    std::string version = "4.5.1f3";
    SInt32 target = 5;
    bool withTree = true;
    SInt32 typeKey = 200;
    bool longIDs = false;
    std::vector<FixtureObject> objects;
    std::vector<std::string> externals;
};

// Positions of fields in the typed file, for tests that corrupt one.
struct FixtureLayout
{
    size_t metadataStart = 0; // first byte of the metadata proper
    size_t targetAt = 0;
    size_t typeCountAt = 0;
    size_t objectCountAt = 0;
    size_t firstEntryAt = 0;
    size_t externalCountAt = 0;
    std::vector<size_t> objectStarts; // absolute
};

// The StoredProbe tree in the node encoding of `format`: type, name, byte
// size, (format 2: a skipped int,) index (not in format 3), is array,
// version, meta flags (not in format 3), child count.
inline void TypeProbeNode(FixtureBytes& out, int format, const char* type, const char* name, SInt32 byteSize,
                          SInt32 index, SInt32 isArray, UInt32 meta, SInt32 children)
{
    out.Str(type);
    out.Str(name);
    out.I32(byteSize);
    if (format == 2)
        out.I32(0x5A5A5A5A);
    if (format != 3)
        out.I32(index);
    out.I32(isArray);
    out.I32(1); // version
    if (format != 3)
        out.I32(SInt32(meta));
    out.I32(children);
}

inline void TypeStoredProbeTree(FixtureBytes& out, int format)
{
    TypeProbeNode(out, format, "StoredProbe", "Base", -1, 0, 0, 0x8000, 3);
    TypeProbeNode(out, format, "int", "m_Value", 4, 1, 0, 0, 0);
    TypeProbeNode(out, format, "string", "m_Text", -1, 2, 0, 0x8000, 1);
    TypeProbeNode(out, format, "Array", "Array", -1, 3, 1, 0x4001, 2);
    TypeProbeNode(out, format, "int", "size", 4, 4, 0, 1, 0);
    TypeProbeNode(out, format, "char", "data", 1, 5, 0, 1, 0);
    TypeProbeNode(out, format, "PPtr<Object>", "m_Ref", 8, 6, 0, 0, 2);
    TypeProbeNode(out, format, "int", "m_FileID", 4, 7, 0, 1, 0);
    TypeProbeNode(out, format, "int", "m_PathID", 4, 8, 0, 1, 0);
}

// Object data: value, text length, text, zero padding to 4, file id, path id.
inline void TypeStoredProbeData(FixtureBytes& out, const FixtureObject& object)
{
    out.I32(object.value);
    out.I32(SInt32(object.text.size()));
    out.bytes.insert(out.bytes.end(), object.text.begin(), object.text.end());
    out.PadTo(4);
    out.I32(object.refFileID);
    out.I32(object.refPathID);
}

inline size_t StoredProbeDataSize(const FixtureObject& object)
{
    return 4 + 4 + (object.text.size() + 3) / 4 * 4 + 8;
}

inline void TypeMetadata(FixtureBytes& out, const FixtureDescription& desc, const std::vector<size_t>& relativeStarts,
                         FixtureLayout& layout)
{
    layout.metadataStart = out.Size();
    if (desc.format >= 7)
        out.Str(desc.version);
    layout.targetAt = out.Size();
    if (desc.format >= 8)
        out.I32(desc.target);
    layout.typeCountAt = out.Size();
    out.I32(desc.withTree ? 1 : 0);
    if (desc.withTree)
    {
        out.I32(desc.typeKey);
        TypeStoredProbeTree(out, desc.format);
    }
    if (desc.format >= 7)
        out.I32(desc.longIDs ? 1 : 0);
    layout.objectCountAt = out.Size();
    out.I32(SInt32(desc.objects.size()));
    layout.firstEntryAt = out.Size();
    for (size_t i = 0; i < desc.objects.size(); ++i)
    {
        const FixtureObject& object = desc.objects[i];
        if (desc.longIDs)
            out.I64(object.pathID);
        else
            out.I32(SInt32(object.pathID));
        out.I32(SInt32(relativeStarts[i]));
        out.I32(SInt32(StoredProbeDataSize(object)) + object.sizeAdjust);
        out.I32(object.typeID);
        out.I16(object.classID);
        out.I16(0);
    }
    layout.externalCountAt = out.Size();
    out.I32(SInt32(desc.externals.size()));
    for (const std::string& path : desc.externals)
    {
        if (desc.format >= 6)
            out.Str("");
        if (desc.format >= 5)
        {
            for (UInt32 word = 0; word < 4; ++word)
                out.I32(SInt32(0x11111111u * (word + 1)));
            out.I32(3); // type
        }
        out.Str(path);
    }
    if (desc.format >= 5)
        out.Str("");
}

inline std::vector<UInt8> TypeFixtureFile(const FixtureDescription& desc, FixtureLayout* layoutOut = nullptr)
{
    FixtureLayout layout;
    FixtureBytes file;
    file.big = desc.big;
    file.BE32(0); // metadata size, patched
    file.BE32(0); // file size, patched
    file.BE32(UInt32(desc.format));
    file.BE32(0); // data offset, patched for format 9
    file.U8(desc.format >= 9 ? (desc.big ? 1 : 0) : (desc.headerByteOrder ? 1 : 0));
    file.U8(0);
    file.U8(0);
    file.U8(0);

    std::vector<size_t> relative;
    size_t at = 0;
    for (const FixtureObject& object : desc.objects)
    {
        relative.push_back(at);
        at += StoredProbeDataSize(object);
    }

    if (desc.format >= 9)
    {
        TypeMetadata(file, desc, relative, layout);
        const size_t metadataSize = file.Size() - 20;
        file.PadTo(16);
        const size_t dataOffset = file.Size();
        for (size_t i = 0; i < desc.objects.size(); ++i)
        {
            layout.objectStarts.push_back(file.Size());
            TypeStoredProbeData(file, desc.objects[i]);
        }
        file.PatchBE32(0, UInt32(metadataSize));
        file.PatchBE32(4, UInt32(file.Size()));
        file.PatchBE32(12, UInt32(dataOffset));
    }
    else
    {
        // Object data right after the header; positions count from 0.
        for (size_t& start : relative)
            start += 20;
        for (size_t i = 0; i < desc.objects.size(); ++i)
        {
            layout.objectStarts.push_back(file.Size());
            TypeStoredProbeData(file, desc.objects[i]);
        }
        const size_t blockStart = file.Size();
        file.U8(desc.big ? 1 : 0); // the byte-order byte
        TypeMetadata(file, desc, relative, layout);
        file.PatchBE32(0, UInt32(file.Size() - blockStart));
        file.PatchBE32(4, UInt32(file.Size()));
    }
    if (layoutOut)
        *layoutOut = layout;
    return file.bytes;
}
