#pragma once

// The plain data of a material property block as the device layer sees it:
// the 16-byte property record (a wire format: the recording client copies
// the records into its command stream as they are) and a non-owning view
// over a block's two arrays, records and value words. The block itself,
// with the operations that resolve names and convert colours, belongs to
// the shaders (Runtime/Shaders/MaterialPropertyBlock.h) and converts to a
// view wherever a device takes one (GfxDevice::SetMaterialProperties).

#include <cstddef>
#include <cstdint>

// One property of a block, little-endian. A record owns rows x cols x count
// consecutive value words from its offset; a texture record (non-zero
// dimension) owns one word, its texture id.
struct MaterialPropertyBlockRecord
{
    int nameID = -1;          // 0: ShaderPropertyName
    uint8_t rows = 0;         // 4: 1 floats and vectors, 4 matrices
    uint8_t cols = 0;         // 5: 1 float, 4 vector or colour, 4 matrix
    uint8_t texDim = 0;       // 6: 0 for values; a texture record's dimension (TexEnv codes)
    uint8_t reserved = 0;     // 7
    int count = 0;            // 8: array length (1 for everything added here)
    int offset = 0;           // 12: first value word
};
static_assert(sizeof(MaterialPropertyBlockRecord) == 16, "the block's records are a 16-byte wire format");

// Valid while the block it was taken from is not changed.
struct MaterialPropertyBlockView
{
    const MaterialPropertyBlockRecord* records = nullptr;
    size_t recordCount = 0;
    const float* values = nullptr; // 32-bit words; a texture record's word holds its id's bits
    size_t valueCount = 0;
};
