// Reads arbitrary bytes as a stored type tree and takes the tree through
// what the loader does with one: its stored form is read (in the node
// encodings of formats 2, 3 and 9, in either byte order), written back and
// read again to an equal tree, measured over arbitrary object data, and used
// by the tolerant reader to read serialization test classes by name.
//
// Input: byte 0 holds the options (bit 0: the tree is big-endian, bit 1: the
// data is big-endian, bits 2-3: the node encoding, 9, 9, 3 or 2), then the
// stored tree, then the object data.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "fuzz/FuzzSupport.h"

namespace
{
template <class T>
void ReadWith(const TypeTree& tree, CacheReaderBase& provider, size_t start, size_t size, UInt32 flags)
{
    T object;
    SafeBinaryRead reader(flags);
    reader.Init(provider, start, size, tree);
    reader.Transfer(object, "Base");
    reader.End();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    SafeBinaryRead::RegisterBuiltinConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const UInt8 options = data[0];
    static const int kFormats[4] = {9, 9, 3, 2};
    const int format = kFormats[(options >> 2) & 3];
    const bool treeSwapped = (options & 1) != 0;
    size_t position = 1;
    TypeTree tree;
    if (!ReadTypeTree(tree, data, size, position, format, treeSwapped))
        return 0;
    FUZZ_CHECK(position <= size);

    // What was read writes back to a tree that reads as equal.
    std::vector<UInt8> written;
    WriteTypeTree(tree, written, treeSwapped);
    TypeTree back;
    size_t backPosition = 0;
    FUZZ_CHECK(ReadTypeTree(back, written.data(), written.size(), backPosition, 9, treeSwapped));
    FUZZ_CHECK(backPosition == written.size());
    FUZZ_CHECK(TypeTreesEqual(tree, back));

    const UInt32 flags = (options & 2) ? UInt32(kTransferSwapEndian) : 0u;
    MemoryStreamReader provider(data, size);
    {
        CachedBlockReader reader;
        reader.InitRead(provider, position, size - position);
        size_t measured = position;
        MeasureStoredNode(tree, reader, measured, (flags & kTransferSwapEndian) != 0);
        reader.End();
    }
    ReadWith<TestMathValues>(tree, provider, position, size - position, flags);
    ReadWith<TestAllFields>(tree, provider, position, size - position, flags);
    return 0;
}
