#pragma once

// The fixed-function texture stages as the Direct3D 9 device runs them: a
// generated "ps_1_1" pixel shader text, or, when no shader can be made,
// Direct3D texture-stage states. Plain functions over the packed combiner
// words; any thread.

#include <cstdint>
#include <string>

// The "ps_1_1" text of up to four stages, or an empty text for more.
std::string BuildCombinerShaderText(int count, const uint32_t* colorWords, const uint32_t* alphaWords,
                                    bool hasVertexColor, bool addSpecular);

// One stage's Direct3D texture-stage state values.
struct CombinerStageStates
{
    uint32_t colorOp, colorArg1, colorArg2, colorArg0;
    uint32_t alphaOp, alphaArg1, alphaArg2, alphaArg0;
};
// D3DTEXTUREOP and D3DTA values.
enum : uint32_t
{
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_MODULATE = 4,
    D3DTOP_MODULATE2X = 5,
    D3DTOP_MODULATE4X = 6,
    D3DTOP_ADD = 7,
    D3DTOP_ADDSIGNED = 8,
    D3DTOP_ADDSIGNED2X = 9,
    D3DTOP_SUBTRACT = 10,
    D3DTOP_DOTPRODUCT3 = 24,
    D3DTOP_MULTIPLYADD = 25,
    D3DTOP_LERP = 26,
    D3DTA_DIFFUSE = 0,
    D3DTA_CURRENT = 1,
    D3DTA_TEXTURE = 2,
    D3DTA_TFACTOR = 3,
    D3DTA_COMPLEMENT = 0x10,
    D3DTA_ALPHAREPLICATE = 0x20,
};
// The stage states of one combiner word; false when the word has no stage
// state form (or the adapter's texture-op caps lack it).
bool TranslateCombiner(uint32_t word, bool isAlpha, bool hasVertexColor, uint32_t textureOpCaps, uint32_t& op,
                       uint32_t& arg1, uint32_t& arg2, uint32_t& arg0);
