// Direct3D 11 program text on arbitrary input: decoding by prefix, the
// level-9 partial-precision strip, every stage's fog patch in every mode
// and the input-signature registration. Never a read past the decoded
// container; a refused patch leaves it unchanged, an accepted one parses.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"
#include "Runtime/GfxDevice/D3D11/FogPatchD3D11.h"
#include "Runtime/GfxDevice/D3D11/GeometryD3D11.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size < 1)
        return 0;
    const int featureLevelIndex = data[0] % 6;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint8_t> container;
    int level = 0;
    DecodeProgramText(text.c_str(), featureLevelIndex, container, level);
    // An exact-size copy, so that any read past it is a reported overflow.
    container.shrink_to_fit();
    StripPartialPrecision(container);
    for (int stage = kFogPatchVertex; stage <= kFogPatchDomain; ++stage)
        for (int mode = 1; mode <= 3; ++mode)
        {
            std::vector<uint8_t> copy(container);
            if (PatchContainerForFog(copy, FogPatchStage(stage), mode))
            {
                DXBCChunkList* list = ParseChunks(copy.data(), copy.size());
                FUZZ_CHECK(list != nullptr);
                FreeChunkList(list);
            }
            else
                FUZZ_CHECK(copy == container);
        }
    InputLayoutCacheD3D11 layouts;
    const int id = layouts.RegisterSignature(container.data(), container.size());
    FUZZ_CHECK(id == 0 || layouts.RegisterSignature(container.data(), container.size()) == id);
    return 0;
}
