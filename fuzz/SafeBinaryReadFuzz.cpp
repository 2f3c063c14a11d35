// Reads serialization test classes through SafeBinaryRead from arbitrary
// data described by an arbitrary stored type tree. Input: one byte of
// options (bit 0 big-endian, bit 1 tree in big-endian), a stored type tree in
// the serialized-file encoding (format 9), then the object's data.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "fuzz/FuzzSupport.h"

namespace
{
bool SetUpOnce()
{
    StartFuzzProcess();
    SafeBinaryRead::RegisterBuiltinConversions();
    SafeBinaryRead::RegisterFieldRename("TestVersioned", "m_Velocity", "m_Speed");
    return true;
}

template <class T>
void ReadWith(const TypeTree& tree, CacheReaderBase& provider, size_t start, size_t size, UInt32 flags)
{
    T object;
    SafeBinaryRead reader(flags);
    reader.Init(provider, start, size, tree);
    reader.Transfer(object, "Base");
    reader.End();
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    UInt8 options = data[0];
    size_t position = 1;
    TypeTree tree;
    if (!ReadTypeTree(tree, data, size, position, 9, (options & 2) != 0))
        return 0;
    UInt32 flags = (options & 1) ? UInt32(kTransferSwapEndian) : 0u;
    MemoryStreamReader provider(data, size);
    ReadWith<TestAllFields>(tree, provider, position, size - position, flags);
    ReadWith<TestVersion2>(tree, provider, position, size - position, flags);
    ReadWith<TestTreeClass>(tree, provider, position, size - position, flags);
    return 0;
}
