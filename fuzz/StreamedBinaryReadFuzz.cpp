// Reads the serialization test class with every field kind from arbitrary
// bytes through StreamedBinaryRead in both byte orders. Any input must end in
// a defined object, without reads outside the input or unbounded allocation.

#include <cstddef>
#include <cstdint>

#include "Runtime/Serialize/Tests/SerializeTestClasses.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryStreamReader provider(data, size);
    {
        TestAllFields object;
        StreamedBinaryRead<false> reader;
        reader.Init(provider, 0, size);
        reader.Transfer(object, "Base");
        reader.End();
    }
    {
        TestAllFields object;
        StreamedBinaryRead<true> reader(kTransferSwapEndian);
        reader.Init(provider, 0, size);
        reader.Transfer(object, "Base");
        reader.End();
    }
    return 0;
}
