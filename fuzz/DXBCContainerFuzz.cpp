// The shader bytecode container's readers on arbitrary bytes: never a read
// past the block; a container that parses rebuilds into one that parses to
// the same chunks, and every chunk it names is found by its code.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    // An exact copy, so that any read past the input is a reported overflow.
    std::vector<uint8_t> block(data, data + size);
    FindChunk(block.data(), size, kFourCCProgram);
    DXBCChunkList* list = ParseChunks(block.data(), size);
    if (list == nullptr)
        return 0;
    for (const uint8_t* chunk : list->chunks)
        FUZZ_CHECK(FindChunk(block.data(), size, ReadDXBCWord(chunk)) != nullptr);
    std::vector<uint8_t> rebuilt;
    BuildContainer(list->chunks.data(), list->chunks.size(), rebuilt);
    DXBCChunkList* again = ParseChunks(rebuilt.data(), rebuilt.size());
    FUZZ_CHECK(again != nullptr && again->chunks.size() == list->chunks.size());
    for (size_t i = 0; i < list->chunks.size(); ++i)
        FUZZ_CHECK(std::memcmp(again->chunks[i], list->chunks[i], 8 + GetChunkDataSize(list->chunks[i])) == 0);
    FreeChunkList(again);
    FreeChunkList(list);
    return 0;
}
