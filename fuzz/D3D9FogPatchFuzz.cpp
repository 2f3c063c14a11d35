// The Direct3D 9 fog patches on arbitrary text: the first byte picks the
// fog mode and the registers. Never crashes or reads past the text; a
// successful shader-model-3 patch declares its fog register and never
// shortens the text; the fog register search never answers a register past
// the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/D3D/D3D9FogPatching.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartFuzzProcess();
    if (size < 1)
        return 0;
    const FogMode mode = FogMode(data[0] & 3);
    const std::string source(reinterpret_cast<const char*>(data + 1), size - 1);

    std::string vertex = source;
    if (PatchVertexShaderFog(vertex) && source.compare(0, 6, "vs_3_0") == 0 &&
        (vertex.size() <= source.size() || vertex.find("dcl_fog o9\n") == std::string::npos))
        std::abort();
    const int fog = FindFogRegister(int(data[0]) - 1, source);
    if (fog > 254 || fog < -1)
        std::abort();
    std::string pixel = source;
    if (PatchPixelShaderFog(pixel, mode, fog < 0 ? 0 : fog, fog < 0 ? 1 : fog + 1) &&
        source.compare(0, 6, "ps_3_0") == 0 &&
        (pixel.size() < source.size() || pixel.find("dcl_fog v9.x\n") == std::string::npos))
        std::abort();
    FindMaxDeclaredRegister(source, 'v');
    return 0;
}
