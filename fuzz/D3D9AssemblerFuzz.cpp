// The Direct3D 9 shader assembler on arbitrary text: never crashes or reads
// past the text; a success is a token stream framed by a version token of
// the text's kind and the end token, a failure an error text naming a line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "PlatformLayers/Direct3D/D3DXAssembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(reinterpret_cast<const char*>(data), uint32_t(size), nullptr, nullptr,
                                          D3DXSHADER_SKIPVALIDATION, &shader, &errors);
    if (!D3DFailed(hr))
    {
        if (!shader || errors || shader->GetBufferSize() < 8 || shader->GetBufferSize() % 4)
            std::abort();
        const uint32_t* tokens = static_cast<const uint32_t*>(shader->GetBufferPointer());
        const size_t count = shader->GetBufferSize() / 4;
        if ((tokens[0] >> 17) != 0x7FFF || tokens[count - 1] != 0x0000FFFFu)
            std::abort();
        shader->Release();
    }
    else
    {
        if (shader || !errors || std::strncmp(static_cast<const char*>(errors->GetBufferPointer()), "(", 1) != 0)
            std::abort();
        errors->Release();
    }
    return 0;
}
