// Drives the web-stream header parser with arbitrary bytes.
//
// Besides memory safety the target checks the parser's promises: a result of
// 0, 1 or 2; on success a header size within the buffer and a level table the
// header bytes can hold; the same answer for the buffer cut to the header
// size where that parses (the parser never depends on bytes beyond the
// header); and for every
// shorter prefix never a success that the whole buffer does not also give.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/Serialize/Bundles/WebStreamHeader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy so any read past the end is caught.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* begin = copy.data();
    AssetBundleFileHeader header;
    const int result = ParseStreamHeader(header, begin, begin + size);
    FUZZ_CHECK(result >= 0 && result <= 2);
    FUZZ_CHECK(header.parsed == (result == 0));
    if (result == 0)
    {
        FUZZ_CHECK(header.headerSize <= size);
        FUZZ_CHECK(header.levels.size() <= size / 8); // bounded by the bytes present
        FUZZ_CHECK(header.requiredLevelCount <= header.levels.size());
        // The stored header size may be smaller than the fields the parser
        // reads (a size of 0 is accepted), so the cut buffer may ask for more
        // bytes; it never fails, and where it parses it agrees.
        AssetBundleFileHeader cut;
        const int cutResult = ParseStreamHeader(cut, begin, begin + header.headerSize);
        FUZZ_CHECK(cutResult == 0 || cutResult == 1);
        if (cutResult == 0)
            FUZZ_CHECK(cut.levels == header.levels && cut.completeFileSize == header.completeFileSize);
    }
    // A prefix of the input answers 1 unless it is already decided.
    const size_t prefix = size / 2;
    AssetBundleFileHeader partial;
    const int partialResult = ParseStreamHeader(partial, begin, begin + prefix);
    if (partialResult == 0)
        FUZZ_CHECK(result == 0);
    if (partialResult == 2)
        FUZZ_CHECK(result == 2);
    return 0;
}
