#pragma once

// Moving an object through memory: write it to a byte array with
// StreamedBinaryWrite<false>, read it back with StreamedBinaryRead<false>. Any
// class with a Transfer member template works; engine objects passed as
// Object go through their transfer redirects. Copying one object into
// another and collecting what an object references build on these.

#include <set>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"

class Object;
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

// The writing and reading around one transfer body, shared by the class
// templates below and the engine-object forms (TransferUtility.cpp).
template <class Body>
void WriteBytesWith(std::vector<UInt8>& bytes, UInt32 flags, Body body)
{
    bytes.clear();
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<false> writer(flags);
    writer.Init(provider);
    body(writer);
    size_t written = writer.GetCachedWriter().GetPosition();
    if (!writer.FinishWriting() || bytes.size() != written)
        ErrorString("Error while writing serialized data.");
}

template <class Body>
bool ReadBytesWith(const std::vector<UInt8>& bytes, UInt32 flags, Body body)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<false> reader(flags);
    reader.Init(provider, 0, bytes.size());
    body(reader);
    bool outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    size_t end = reader.End();
    if (outOfBounds || end > bytes.size())
    {
        ErrorString("Error while reading serialized data.");
        return false;
    }
    return true;
}

// Empties `bytes` and writes `object` into it with `flags`; logs "Error while
// writing serialized data." when the writing fails or the array's size differs
// from the written length.
template <class T>
void WriteObjectToBytes(T& object, std::vector<UInt8>& bytes, UInt32 flags = kNoTransferInstructionFlags)
{
    WriteBytesWith(bytes, flags, [&](StreamedBinaryWrite<false>& writer) { writer.Transfer(object, "Base"); });
}

// Reads `object` from `bytes` with `flags`; logs "Error while reading
// serialized data." when the read ends beyond the array (the reader also
// reports the first out-of-range read itself). True when the read fit.
template <class T>
bool ReadObjectFromBytes(T& object, const std::vector<UInt8>& bytes, UInt32 flags = kNoTransferInstructionFlags)
{
    return ReadBytesWith(bytes, flags, [&](StreamedBinaryRead<false>& reader) { reader.Transfer(object, "Base"); });
}

// The same for an engine object known only as an Object: through its
// transfer redirects, so the whole class's fields move.
void WriteObjectToBytes(Object& object, std::vector<UInt8>& bytes, UInt32 flags = kNoTransferInstructionFlags);
bool ReadObjectFromBytes(Object& object, const std::vector<UInt8>& bytes, UInt32 flags = kNoTransferInstructionFlags);

// Copies every serialized field of `source` into `destination` as a
// field-by-field copy (kTransferCopyOrCompare: a component keeps its own game
// object), then awakens the destination with mode 4. Objects of different
// classes, or script objects whose generated type trees differ, are refused
// with "Source and Destination Types do not match" and nothing is copied.
// Main thread.
void CopySerialized(Object& source, Object& destination);

// Adds `object` and, transitively, every object it reaches through a
// reference whose meta flags hold kMetaStrongReference to `ids` (references
// are dereferenced, loading on demand; ids of objects that do not exist are
// not added). An id already in the set is not walked again. Main thread.
void CollectReferencedObjects(Object& object, std::set<int>& ids);
