/*
 * Generates the vertex and pixel programs that reproduce the fixed-function pipeline for one state
 * key, and uploads their constants. CreateFixedFunctionProgramD3D11 tries function linking first
 * and falls back to the two builders here, which write instructions through Emitter into a Shader
 * Model 4 stream and a level-9 stream at once. While emitting, the builders note in the program
 * which built-in vectors and matrices the code reads and at which byte offsets. ApplyConstants
 * later walks those vector lists, so a register number in an instruction and the offset in its
 * List call must agree: register c9 is offset 144.
 */
#include "Runtime/GfxDevice/D3D11/FixedFunctionD3D11.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/FunctionLinkingD3D11.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"
#include "Runtime/Shaders/ShaderPropertyName.h"

namespace
{
// Shader Model 4 opcodes used here.
enum : uint32_t
{
    kAdd = 0,
    kAnd = 1,
    kDiscard = 13,
    kDiv = 14,
    kDp3 = 16,
    kEq = 24,
    kExp = 25,
    kGe = 29,
    kLog = 47,
    kLt = 49,
    kMad = 50,
    kMin = 51,
    kMax = 52,
    kMov = 54,
    kMovc = 55,
    kMul = 56,
    kNe = 57,
    kRet = 62,
    kRsq = 68,
    kSample = 69,
    kRcp = 129
};
// Source swizzles take two bits per component, x in the lowest bits. 0xE4 is 11 10 01 00, so w, z,
// y, x from the top down, the identity; 0x55 repeats y four times.
constexpr uint32_t kXYZW = 0xE4, kXXXX = 0x00, kYYYY = 0x55, kZZZZ = 0xAA, kWWWW = 0xFF;
constexpr int kSaturateScratch = 11; // the level-9 saturate emulation's temporary: the last of vs_2_0's twelve, free whenever a saturated result is written

// One instruction operand: either a register with swizzle and sign, or, with `immediate` set, the
// four values in `v`. For an immediate the kind is 0 and names no register, so `immediate` has to
// be tested first.
struct Src
{
    char kind;
    int index;
    uint32_t swizzle;
    bool negate;
    bool immediate;
    float v[4];
};
Src R(int i, uint32_t s = kXYZW, bool n = false)
{
    return {'r', i, s, n, false, {}};
}
Src V(int i, uint32_t s = kXYZW, bool n = false)
{
    return {'v', i, s, n, false, {}};
}
Src C(int i, uint32_t s = kXYZW, bool n = false)
{
    return {'c', i, s, n, false, {}};
}
Src Imm(float x, float y, float z, float w)
{
    return {0, 0, kXYZW, false, true, {x, y, z, w}};
}
Src Imm(float x)
{
    return Imm(x, x, x, x);
}

// Writes each operation to both instruction streams of the builder. The streams share register
// numbers, so code for one stream alone must leave the same registers meaningful for the shared
// code after it.
struct Emitter
{
    ShaderBytecodeBuilder* b;

    // `op` is a Shader Model 4 opcode, translated for level 9. An opcode without a translation is
    // left out of the level-9 stream without a word, so such a step needs its own Op2 replacement.
    // Clearing `sm4` or `sm2` keeps the instruction out of that stream.
    void Op(uint32_t op, bool sat, char dk, int di, uint32_t mask, std::initializer_list<Src> srcs, bool sm4 = true,
            bool sm2 = true)
    {
        if (sm4)
        {
            BeginInstruction(b, op, sat);
            AddDestination(b, dk, di, mask);
            for (const Src& s : srcs)
                if (s.immediate)
                    AddImmediateVector(b, s.v[0], s.v[1], s.v[2], s.v[3]);
                else
                    AddSource(b, s.kind, s.index, s.swizzle, s.negate);
        }
        const int op2 = TranslateOpcode(op);
        if (!sm2 || op2 < 0)
            return;
        Op2(uint32_t(op2), sat, dk, di, mask, srcs);
    }
    // Level 9 only, and `op2` is already a level-9 opcode, not one of the enum above. Literals
    // cannot stand in the instruction here, so each becomes a defined constant register.
    void Op2(uint32_t op2, bool sat, char dk, int di, uint32_t mask, std::initializer_list<Src> srcs)
    {
        BeginInstruction2(b, op2, sat, kSaturateScratch);
        AddDestination2(b, dk, di, mask);
        for (const Src& s : srcs)
            if (s.immediate)
                AddSource2(b, 'c', DefineConstant2(b, s.v[0], s.v[1], s.v[2], s.v[3]), kXYZW, false);
            else
                AddSource2(b, s.kind, s.index, s.swizzle, s.negate);
    }
    void Ret()
    {
        BeginInstruction(b, kRet, false);
        BeginInstruction2(b, uint32_t(TranslateOpcode(kRet)), false, 0);
    }
    // Rows M..M+3 times the source; `wIsOne` uses row M+3 as the translation.
    void MatrixTransform(int m, Src s, char dk, int di, int t, bool wIsOne)
    {
        Op(kMul, false, 'r', t, 0xF, {Src{s.kind, s.index, kYYYY, false, false, {}}, C(m + 1)});
        Op(kMad, false, 'r', t, 0xF, {C(m), Src{s.kind, s.index, kXXXX, false, false, {}}, R(t)});
        Op(kMad, false, 'r', t, 0xF, {C(m + 2), Src{s.kind, s.index, kZZZZ, false, false, {}}, R(t)});
        if (wIsOne)
            Op(kAdd, false, dk, di, 0xF, {C(m + 3), R(t)});
        else
            Op(kMad, false, dk, di, 0xF, {C(m + 3), Src{s.kind, s.index, kWWWW, false, false, {}}, R(t)});
    }
};

// Notes that a program reads built-in vector `param` at byte `offset` of its buffer. An exact
// repeat is dropped, but the same vector at another offset or size becomes a second entry.
void List(std::vector<BuiltinConstantSlotD3D11>& table, int param, int offset, int size = 16)
{
    const BuiltinConstantSlotD3D11 slot = {param, offset, size};
    for (const BuiltinConstantSlotD3D11& s : table)
        if (s == slot)
            return;
    table.push_back(slot);
}

// Each unit has four bits, unit 0 in the lowest: with 0xB0, unit 0 gets 0 and unit 1 gets 11.
int Nibble(const FixedFunctionStateD3D11& k, int unit)
{
    return int((k.texCoordSources >> (4 * unit)) & 15);
}

// Takes over the builder and destroys it in every case. The container bytes are freed with free()
// after the copy; a null result gives an empty vector, which the callers treat as failure.
std::vector<uint8_t> Finish(ShaderBytecodeBuilder* b)
{
    size_t size = 0;
    uint8_t* bytes = FinishContainer(b, size);
    std::vector<uint8_t> out;
    if (bytes != nullptr)
        out.assign(bytes, bytes + size);
    std::free(bytes);
    DestroyBuilder(b);
    return out;
}

// Material vectors of the built-in block.
constexpr int kEmission = kShaderVecFFMatEmission, kAmbient = kShaderVecFFMatEmission + 1,
              kDiffuse = kShaderVecFFMatEmission + 2, kSpecular = kShaderVecFFMatEmission + 3;

// Limits the count to 0 to 8, the size of the per-unit arrays in both builders.
int UnitCount(const FixedFunctionStateD3D11& k)
{
    return k.unitCount < 0 ? 0 : k.unitCount > 8 ? 8 : k.unitCount;
}
} // namespace

// Emits the vertex program: declarations, eye-space values, lighting, texture coordinates, fog
// and, last, the clip position. Temporaries are handed out by counting up `nextTemp`, and optional
// ones stay at -1 when their value is not needed. `buffers` may be null, in which case only the
// bytecode and the lists are produced.
std::vector<uint8_t> BuildFixedFunctionVertexShaderD3D11(const FixedFunctionStateD3D11& k,
                                                         FixedFunctionProgramD3D11& p, ConstantBuffersD3D11* buffers)
{
    const int cbName = ShaderPropertyName("KavioFFVertex").GetID();
    if (buffers != nullptr)
        buffers->Create(cbName, kFFVertexBufferSize);
    const int units = UnitCount(k);
    const bool lights = k.lighting && k.lightCount > 0;
    bool cubeNormal = false, reflection = false, eyeLinear = false;
    for (int i = 0; i < units; ++i)
    {
        const int n = Nibble(k, i);
        // Sources 0 to 7 are mesh texture coordinate channels. The others are computed: 8 sphere
        // map, 9 object position, 10 eye position, 11 reflection vector, 12 eye-space normal.
        cubeNormal = cubeNormal || n == 12;
        reflection = reflection || n == 11 || n == 8;
        eyeLinear = eyeLinear || n == 10;
    }
    const bool specular = k.lighting && k.separateSpecular;
    // These flags depend on one another: whatever sets needView also sets needEye and needNormal,
    // so the view and reflection code below finds its eye position and normal already computed.
    const bool needNormal = lights || cubeNormal || reflection;
    const bool needEye = lights || k.fogMode != 0 || eyeLinear || reflection;
    const bool needView = (needNormal && lights && specular) || reflection;

    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    Emitter e{b};
    p.matrices.Reset();
    // The entry gives byte offset, rows, columns and buffer name. The matrices start at bytes 0
    // and 64, which are registers c0 and c4 in the transforms below.
    p.matrices.mat[kShaderMatMVP] = {0, 4, 4, cbName};
    if (needEye || needNormal)
        p.matrices.mat[kShaderMatMV] = {64, 4, 4, cbName};
    DeclareConstantBuffer(b, 0, 63);

    // Inputs.
    int inReg = 0;
    AddInput(b, "POSITION", 0, inReg++, 0xF);
    // Input registers are numbered without gaps, so a missing colour moves the normal and the
    // texture coordinates down by one.
    const int colorIn = k.noVertexColor ? -1 : inReg++;
    if (colorIn >= 0)
        AddInput(b, "COLOR", 0, colorIn, 0xF);
    const int normalIn = needNormal ? inReg++ : -1;
    if (normalIn >= 0)
        AddInput(b, "NORMAL", 0, normalIn, 0x7);
    int channelReg[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < units; ++i)
    {
        const int n = Nibble(k, i);
        // Units that read the same channel share one input. With units 0 and 1 both on channel 0,
        // TEXCOORD0 is declared once and both use its register.
        if (n < 8 && channelReg[n] < 0)
        {
            channelReg[n] = inReg++;
            AddInput(b, "TEXCOORD", n, channelReg[n], 0xF);
        }
    }
    // Outputs.
    int outReg = 0;
    AddOutput(b, "COLOR", 0, outReg++, 0xF);
    const int specOut = specular ? outReg++ : -1;
    if (specOut >= 0)
        AddOutput(b, "COLOR", 1, specOut, 0x7);
    int texOut[8];
    for (int i = 0; i < units; ++i)
    {
        texOut[i] = outReg++;
        AddOutput(b, "TEXCOORD", i, texOut[i], 0xF);
    }
    // Fog gets a register only while fewer than 8 are taken: colour plus seven units already
    // leaves none. The pixel builder counts and tests in the same way, and the two must change
    // together or their interfaces stop matching.
    const int fogOut = k.fogMode != 0 && outReg < 8 ? outReg++ : -1;
    if (fogOut >= 0)
        AddOutput(b, "FOG", 0, fogOut, 0x1);
    const int posOut = outReg++;
    AddOutput(b, "SV_POSITION", 0, posOut, 0xF);

    Src color = colorIn >= 0 ? V(colorIn) : C(8);
    if (colorIn < 0)
        List(p.vertexConstants, kShaderVecFFColor, 128);
    int nextTemp = 1;
    const int rE = 0;
    if (needEye)
        e.MatrixTransform(4, V(0), 'r', rE, nextTemp, false);
    // This is the register that the eye transform just used as its temporary. It is free again,
    // and later serves the sphere map and the final transform.
    const int scratch = nextTemp++;
    int rN = -1, rV = -1, rR = -1;
    if (needNormal)
    {
        rN = nextTemp++;
        // Uses only the x, y and z parts of the model-view matrix, so translation does not affect
        // the normal. The normal is then scaled to length 1, and its w keeps the reciprocal of the
        // old length.
        e.Op(kMul, false, 'r', rN, 0x7, {V(normalIn, kYYYY), C(5)});
        e.Op(kMad, false, 'r', rN, 0x7, {C(4), V(normalIn, kXXXX), R(rN)});
        e.Op(kMad, false, 'r', rN, 0x7, {C(6), V(normalIn, kZZZZ), R(rN)});
        e.Op(kDp3, false, 'r', rN, 0x8, {R(rN), R(rN)});
        e.Op(kRsq, false, 'r', rN, 0x8, {R(rN, kWWWW)});
        e.Op(kMul, false, 'r', rN, 0x7, {R(rN, kWWWW), R(rN)});
    }
    if (needView)
    {
        rV = nextTemp++;
        e.Op(kDp3, false, 'r', rV, 0x8, {R(rE), R(rE)});
        e.Op(kRsq, false, 'r', rV, 0x8, {R(rV, kWWWW)});
        // The eye sits at the origin of this space, so the negated, normalised position points
        // from the vertex to the eye.
        e.Op(kMul, false, 'r', rV, 0x7, {R(rV, kWWWW), R(rE, kXYZW, true)});
    }
    if (reflection)
    {
        rR = nextTemp++;
        // Computes 2(N.V)N - V. With N and V both (0, 0, 1) the result is (0, 0, 1). The w
        // component keeps 2(N.V) and is no coordinate.
        e.Op(kDp3, false, 'r', rR, 0x8, {R(rN), R(rV)});
        e.Op(kAdd, false, 'r', rR, 0x8, {R(rR, kWWWW), R(rR, kWWWW)});
        e.Op(kMad, false, 'r', rR, 0x7, {R(rR, kWWWW), R(rN), R(rV, kXYZW, true)});
    }
    int rS = -1;
    if (k.lighting)
    {
        // Colour material 2 replaces ambient and diffuse by the vertex colour, and 1 replaces the
        // emission; otherwise the material vectors in c42, c43 and c45 are used.
        const Src ambient = k.colorMaterial == 2 ? color : C(43);
        const Src diffuse = k.colorMaterial == 2 ? color : C(42);
        const Src emission = k.colorMaterial == 1 ? color : C(45);
        List(p.vertexConstants, kShaderVecLightModelAmbient, 144);
        List(p.vertexConstants, kDiffuse, 672);
        List(p.vertexConstants, kAmbient, 688);
        List(p.vertexConstants, kSpecular, 704);
        List(p.vertexConstants, kEmission, 720);
        const int rA = nextTemp++;
        // The sum starts with ambient times the scene's ambient light plus emission. Each light
        // then adds its diffuse part to it.
        e.Op(kMad, false, 'r', rA, 0x7, {ambient, C(9), emission});
        if (specular)
        {
            rS = nextTemp++;
            e.Op(kMov, false, 'r', rS, 0x7, {Imm(0)});
        }
        const int rL = nextTemp++, rT = nextTemp++, rC = nextTemp++;
        for (int i = 0; i < k.lightCount && i < 8; ++i)
        {
            List(p.vertexConstants, kShaderVecLightPosition0 + i, 288 + 16 * i);
            List(p.vertexConstants, kShaderVecLightAtten0 + i, 416 + 16 * i);
            List(p.vertexConstants, kShaderVecLightColor0 + i, 160 + 16 * i);
            List(p.vertexConstants, kShaderVecSpotDirection0 + i, 544 + 16 * i);
            const int pos = 18 + i, att = 26 + i, col = 10 + i, spot = 34 + i;
            // The light's w picks its kind without a branch: 0 leaves the xyz of the vector as a
            // direction, 1 gives the vector from the vertex to the light.
            e.Op(kMad, false, 'r', rL, 0x7, {R(rE, kXYZW, true), C(pos, kWWWW), C(pos)});
            // The squared distance stays in rT.w, because normalising rL destroys it and both the
            // attenuation and the range test still need it.
            e.Op(kDp3, false, 'r', rT, 0x8, {R(rL), R(rL)});
            e.Op(kRsq, false, 'r', rL, 0x8, {R(rT, kWWWW)});
            e.Op(kMul, false, 'r', rL, 0x7, {R(rL, kWWWW), R(rL)});
            // Spot factor: the cosine to the spot axis, at least 0, minus att.x, times att.y,
            // clamped to 0..1. With att.x = 0.5 and att.y = 4 a cosine of 0.6 gives 0.4.
            e.Op(kDp3, false, 'r', rT, 0x4, {R(rL), C(spot)});
            e.Op(kMax, false, 'r', rT, 0x4, {R(rT, kZZZZ), Imm(0)});
            e.Op(kAdd, false, 'r', rT, 0x4, {R(rT, kZZZZ), C(att, kXXXX, true)});
            e.Op(kMul, true, 'r', rT, 0x4, {R(rT, kZZZZ), C(att, kYYYY)});
            // Distance attenuation is 1 / (1 + att.z * squared distance), so att.z = 0.25 at
            // distance 2 gives 0.5. The Shader Model 4 stream divides, the level-9 stream takes a
            // reciprocal, and both leave the result in rT.y.
            e.Op(kMad, false, 'r', rT, 0x2, {C(att, kZZZZ), R(rT, kWWWW), Imm(1)});
            e.Op(kDiv, false, 'r', rT, 0x2, {Imm(1), R(rT, kYYYY)}, true, false);
            e.Op2(uint32_t(TranslateOpcode(kRcp)), false, 'r', rT, 0x2, {R(rT, kYYYY)});
            e.Op(kMul, false, 'r', rT, 0x2, {R(rT, kYYYY), R(rT, kZZZZ)});
            // A positional light beyond its squared range contributes nothing.
            e.Op(kLt, false, 'r', rT, 0x1, {C(att, kWWWW), R(rT, kWWWW)}, true, false);
            // Shader Model 4 comparisons give all-ones or zero bit masks, which is why they are
            // joined with a bitwise and and then drive a conditional move. The distance test alone
            // would also cut directional lights.
            e.Op(kNe, false, 'r', rT, 0x4, {C(pos, kWWWW), Imm(0)}, true, false);
            e.Op(kAnd, false, 'r', rT, 0x1, {R(rT, kXXXX), R(rT, kZZZZ)}, true, false);
            e.Op(kMovc, false, 'r', rT, 0x2, {R(rT, kXXXX), Imm(0), R(rT, kYYYY)}, true, false);
            // Level 9: the same cut with 0/1 products: x = beyond the range,
            // z = positional (w squared above 0), y -= y x z.
            e.Op2(12, false, 'r', rT, 0x1, {C(att, kWWWW), R(rT, kWWWW)});
            e.Op2(5, false, 'r', rT, 0x4, {C(pos, kWWWW), C(pos, kWWWW)});
            e.Op2(12, false, 'r', rT, 0x4, {Imm(0), R(rT, kZZZZ)});
            e.Op2(5, false, 'r', rT, 0x1, {R(rT, kXXXX), R(rT, kZZZZ)});
            e.Op2(4, false, 'r', rT, 0x2, {R(rT, kYYYY, true), R(rT, kXXXX), R(rT, kYYYY)});
            // From here rT.z is the clamped cosine between normal and light, no longer the spot
            // factor, which is already part of rT.y. The highlight code below reads this new
            // value.
            e.Op(kDp3, false, 'r', rT, 0x4, {R(rN), R(rL)});
            e.Op(kMax, false, 'r', rT, 0x4, {R(rT, kZZZZ), Imm(0)});
            e.Op(kMul, false, 'r', rC, 0x7, {R(rT, kZZZZ), diffuse});
            e.Op(kMul, false, 'r', rC, 0x7, {R(rC), C(col)});
            // Each light's diffuse part is clamped to 0..1 before it is added, so one very bright
            // light cannot contribute more than 1 per channel.
            e.Op(kMul, true, 'r', rC, 0x7, {R(rC), R(rT, kYYYY)});
            e.Op(kAdd, false, 'r', rA, 0x7, {R(rA), R(rC)});
            if (specular)
            {
                // Light plus view direction, normalised, is the half vector. It replaces the light
                // direction in rL, so this must follow the diffuse term.
                e.Op(kAdd, false, 'r', rL, 0x7, {R(rL), R(rV)});
                e.Op(kDp3, false, 'r', rL, 0x8, {R(rL), R(rL)});
                e.Op(kRsq, false, 'r', rL, 0x8, {R(rL, kWWWW)});
                e.Op(kMul, false, 'r', rL, 0x7, {R(rL), R(rL, kWWWW)});
                e.Op(kDp3, false, 'r', rL, 0x8, {R(rL), R(rN)});
                e.Op(kMax, false, 'r', rL, 0x8, {R(rL, kWWWW), Imm(0)});
                // Raises the cosine to the power in c44.w as exp2(log2(x) * power): 0.5 with power
                // 3 gives 2^-3 = 0.125. The result is capped at 1 before the attenuation is
                // applied.
                e.Op(kLog, false, 'r', rL, 0x8, {R(rL, kWWWW)});
                e.Op(kMul, false, 'r', rL, 0x8, {R(rL, kWWWW), C(44, kWWWW)});
                e.Op(kExp, false, 'r', rL, 0x8, {R(rL, kWWWW)});
                e.Op(kMin, false, 'r', rL, 0x8, {R(rL, kWWWW), Imm(1)});
                e.Op(kMul, false, 'r', rL, 0x8, {R(rL, kWWWW), R(rT, kYYYY)});
                e.Op(kMul, false, 'r', rC, 0x7, {R(rL, kWWWW), C(col)});
                // Removes the highlight on faces turned away from the light. The comparison gives
                // a bit mask in Shader Model 4 but 0 or 1 in level 9, so one stream masks with a
                // bitwise and and the other multiplies.
                e.Op(kLt, false, 'r', rT, 0x1, {Imm(0), R(rT, kZZZZ)});
                e.Op(kAnd, false, 'r', rC, 0x7, {R(rC), R(rT, kXXXX)}, true, false);
                e.Op2(uint32_t(TranslateOpcode(kMul)), false, 'r', rC, 0x7, {R(rC), R(rT, kXXXX)});
                e.Op(kAdd, false, 'r', rS, 0x7, {R(rS), R(rC)});
            }
        }
        // Lighting computes no alpha; it comes from the diffuse colour's w unchanged.
        e.Op(kMov, false, 'r', rA, 0x8, {Src{diffuse.kind, diffuse.index, kWWWW, false, false, {}}});
        color = R(rA);
        if (specular)
            e.Op(kMul, false, 'r', rS, 0x7, {R(rS), C(44)});
    }
    e.Op(kMov, true, 'o', 0, 0xF, {color});
    if (specOut >= 0)
        e.Op(kMov, true, 'o', specOut, 0x7, {R(rS)});
    for (int i = 0; i < units; ++i)
    {
        const int n = Nibble(k, i);
        // Object position is also the fallback for the source values 13 to 15.
        Src source = V(0);
        bool wIsOne = false;
        // The branches that set wIsOne hand over registers whose w is not a usable coordinate,
        // such as the normal's reciprocal length, or can be taken as 1. The matrix then adds its
        // translation in full and never reads w.
        if (n < 8)
            source = V(channelReg[n]);
        else if (n == 9)
            source = V(0);
        else if (n == 10)
            source = R(rE), wIsOne = true;
        else if (n == 11)
            source = R(rR), wIsOne = true;
        else if (n == 12)
            source = R(rN), wIsOne = true;
        else if (n == 8)
        {
            // Sphere map: uv = r.xy * 0.5 / |r + (0, 0, 1)| + 0.5. A reflection of (0, 0, 1) has
            // length 2 there and lands on the centre, (0.5, 0.5); (1, 0, 0) gives u of about
            // 0.854.
            e.Op(kAdd, false, 'r', scratch, 0x7, {R(rR), Imm(0, 0, 1, 0)});
            e.Op(kDp3, false, 'r', scratch, 0x8, {R(scratch), R(scratch)});
            e.Op(kRsq, false, 'r', scratch, 0x8, {R(scratch, kWWWW)});
            e.Op(kMul, false, 'r', scratch, 0x8, {R(scratch, kWWWW), Imm(0.5f)});
            e.Op(kMad, false, 'r', scratch, 0x3, {R(rR), R(scratch, kWWWW), Imm(0.5f)});
            source = R(scratch), wIsOne = true;
        }
        // Only the first four units have a texture matrix. Their matrices fill bytes 736 to 991,
        // right up to the fog parameters at 992, so later units pass their coordinate on as it is.
        if (i < 4)
        {
            p.matrices.mat[kShaderMatTexture0 + i] = {736 + 64 * i, 4, 4, cbName};
            // `scratch` cannot be used here, as it may hold the sphere map coordinate that is
            // being transformed.
            const int t = nextTemp; // a scratch beyond the named ones
            e.MatrixTransform(46 + 4 * i, source, 'o', texOut[i], t, wIsOne);
        }
        else
            e.Op(kMov, false, 'o', texOut[i], 0xF, {source});
    }
    if (fogOut >= 0)
    {
        List(p.vertexConstants, kShaderVecFFFogParams, 992);
        const int rF = nextTemp + 1;
        e.Op(kDp3, false, 'r', rF, 0x1, {R(rE), R(rE)});
        e.Op(kRsq, false, 'r', rF, 0x1, {R(rF, kXXXX)});
        e.Op(kRcp, false, 'r', rF, 0x1, {R(rF, kXXXX)});
        if (k.fogMode == 1)
            e.Op(kMad, true, 'o', fogOut, 0x1, {R(rF, kXXXX), C(62, kZZZZ), C(62, kWWWW)});
        else
        {
            // Mode 2 scales by c62.y and mode 3 by c62.x, then squares. The exponential raises 2
            // to the negated value: a product of 2 gives 0.25 in mode 2 and 2^-4 = 0.0625 in mode
            // 3.
            e.Op(kMul, false, 'r', rF, 0x1, {R(rF, kXXXX), C(62, k.fogMode == 2 ? kYYYY : kXXXX)});
            if (k.fogMode == 3)
                e.Op(kMul, false, 'r', rF, 0x1, {R(rF, kXXXX), R(rF, kXXXX)});
            e.Op(kExp, true, 'o', fogOut, 0x1, {R(rF, kXXXX, true)});
        }
    }
    // Comes last because it overwrites r0, the eye position that the texture coordinates and the
    // fog read.
    e.MatrixTransform(0, V(0), 'r', 0, scratch, false);
    e.Op(kMov, false, 'o', posOut, 0xF, {R(0)}, true, false);
    // Level 9 shifts x and y by c64 times w. The factor w cancels in the perspective divide, so
    // the shift on screen is the same at any depth. c64 lies outside the 63 vectors declared for
    // the buffer.
    e.Op2(uint32_t(TranslateOpcode(kMad)), false, 'o', posOut, 0x3, {R(0, kWWWW), C(64), R(0)});
    e.Op2(uint32_t(TranslateOpcode(kMov)), false, 'o', posOut, 0xC, {R(0)});
    e.Ret();
    return Finish(b);
}

namespace
{
// One combiner into r0; answers whether it read the unit's constant colour.
bool EmitCombiner(Emitter& e, int unit, uint32_t word, int channels, int& nextTemp)
{
    int op = int((word >> 8) & 0xFF);
    int sources[3] = {int((word >> 16) & 3), int(word & 3), 0};
    int operands[3] = {int((word >> 18) & 3), int((word >> 2) & 3), 0};
    if (op & 0x80)
    {
        // With the top bit set, the operation byte also holds a third argument. 0xA1 gives source
        // 1, the texel, operand 1, its alpha, and table entry 1, operation 8: A * C + B. The third
        // operand is always 1 or 3, so it reads alpha.
        sources[2] = op & 3;
        operands[2] = (((op & 0x18) | 4) >> 2) & 3;
        static const int kThree[4] = {5, 8, 10, 9};
        op = kThree[(op >> 5) & 3];
    }
    else
        op &= 7;
    // The dot products write colour and alpha together, so the colour pass does all the work and
    // an alpha pass has nothing to emit.
    if ((op == 6 || op == 7) && channels == 2)
        return false;
    if (op == 6 || op == 7)
        channels = 0;
    const uint32_t mask = channels == 0 ? 0xF : channels == 1 ? 0x7 : 0x8;
    bool constant = false;
    Src args[3];
    for (int a = 0; a < 3; ++a)
    {
        Src s;
        switch (sources[a])
        {
        case 0: s = unit == 0 ? V(0) : R(0); break; // the previous stage; the primary colour at unit 0
        case 1: s = R(1); break;
        case 2: s = C(unit); constant = constant || a < 2 || op == 5 || op >= 8; break;
        default: s = V(0); break;
        }
        const bool alpha = operands[a] == 1 || operands[a] == 3;
        if (alpha)
            s.swizzle = kWWWW;
        // Operands 2 and 3 mean one minus the value. It goes into a fresh temporary, so the
        // argument itself never carries a sign, and setting the sign on B below is enough to
        // subtract it.
        if (operands[a] >= 2 && (a < 2 || op == 5 || op >= 8))
        {
            const int t = nextTemp++;
            e.Op(kAdd, false, 'r', t, 0xF, {Src{s.kind, s.index, s.swizzle, true, false, {}}, Imm(1)});
            s = R(t);
        }
        args[a] = s;
    }
    const Src A = args[0], B = args[1], Cc = args[2];
    Src negB = B;
    negB.negate = true;
    switch (op)
    {
    case 0: e.Op(kMov, false, 'r', 0, mask, {A}); break;
    case 1: e.Op(kMul, false, 'r', 0, mask, {A, B}); break;
    case 2: e.Op(kAdd, false, 'r', 0, mask, {A, B}); break;
    case 3:
        e.Op(kAdd, false, 'r', 0, mask, {A, B});
        e.Op(kAdd, false, 'r', 0, mask, {R(0), Imm(-0.5f)});
        break;
    case 4: e.Op(kAdd, false, 'r', 0, mask, {A, negB}); break;
    case 5:
    {
        // Computes (A - B) * C + B. The difference needs its own register: r0 may itself be B or
        // C, which are still to be read.
        const int t = nextTemp++;
        e.Op(kAdd, false, 'r', t, mask, {A, negB});
        e.Op(kMad, false, 'r', 0, mask, {R(t), Cc, B});
        break;
    }
    case 6:
    case 7:
    {
        const int x = nextTemp++, y = nextTemp++;
        // The arguments hold vectors packed into 0..1. Taking 0.5 off both and multiplying the dot
        // product by 4 equals expanding each to -1..1: two inputs of (0.5, 0.5, 1) give 0.25 * 4 =
        // 1.
        e.Op(kAdd, false, 'r', x, 0xF, {A, Imm(-0.5f)});
        e.Op(kAdd, false, 'r', y, 0xF, {B, Imm(-0.5f)});
        e.Op(kDp3, false, 'r', 0, op == 6 ? 0x7 : 0xF, {R(x), R(y)});
        e.Op(kMul, false, 'r', 0, op == 6 ? 0x7 : 0xF, {R(0), Imm(4)});
        // Operation 6 keeps the alpha of A. A may be r0, so the instructions before this one write
        // only xyz and leave its w intact.
        if (op == 6)
            e.Op(kMov, false, 'r', 0, 0x8, {Src{A.kind, A.index, kWWWW, A.negate, false, {}}});
        break;
    }
    case 8: e.Op(kMad, false, 'r', 0, mask, {A, Cc, B}); break;
    case 9: e.Op(kMad, false, 'r', 0, mask, {A, Cc, negB}); break;
    default:
        e.Op(kMad, false, 'r', 0, mask, {A, Cc, B});
        e.Op(kAdd, false, 'r', 0, mask, {R(0), Imm(-0.5f)});
        break;
    }
    // Scales other than 2 and 4 leave the result as it is.
    const int scale = int(word >> 24);
    if (scale == 2)
        e.Op(kAdd, false, 'r', 0, mask, {R(0), R(0)});
    else if (scale == 4)
        e.Op(kMul, false, 'r', 0, mask, {R(0), Imm(4)});
    return constant;
}
} // namespace

// Emits the pixel program: for each unit a texture sample and its combiners, then alpha test,
// specular and fog. Its inputs must follow the order in which the vertex builder assigns its
// outputs.
std::vector<uint8_t> BuildFixedFunctionPixelShaderD3D11(const FixedFunctionStateD3D11& k, FixedFunctionProgramD3D11& p,
                                                        ConstantBuffersD3D11* buffers)
{
    const int cbName = ShaderPropertyName("KavioFFPixel").GetID();
    if (buffers != nullptr)
        buffers->Create(cbName, kFFPixelBufferSize);
    const int units = UnitCount(k);
    const bool specular = k.lighting && k.separateSpecular;
    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramPixel);
    Emitter e{b};
    int reg = 0;
    AddInput(b, "COLOR", 0, reg++, 0xF);
    const int specIn = specular ? reg++ : -1;
    if (specIn >= 0)
        AddInput(b, "COLOR", 1, specIn, 0x7);
    int texIn[8];
    for (int i = 0; i < units; ++i)
    {
        texIn[i] = reg++;
        const uint32_t bit = 1u << i;
        // A projective unit reads x, y and w, a cube or volume unit x, y and z, others x and y.
        // The swizzles below repeat components so that nothing outside this mask is read.
        const uint32_t mask = (k.projectiveUnits & bit) ? 0xB : (k.cubeUnits | k.volumeUnits) & bit ? 0x7 : 0x3;
        AddInput(b, "TEXCOORD", i, texIn[i], mask);
    }
    const int fogIn = k.fogMode != 0 && reg < 8 ? reg++ : -1;
    if (fogIn >= 0)
        AddInput(b, "FOG", 0, fogIn, 0x1);
    AddOutput(b, "SV_Target", 0, 0, 0xF);
    int nextTemp = 2;
    if (units == 0)
        e.Op(kMov, false, 'r', 0, 0xF, {V(0)});
    for (int i = 0; i < units; ++i)
    {
        const uint32_t bit = 1u << i;
        DeclareTexture(b, i, (k.cubeUnits & bit) ? 6 : (k.volumeUnits & bit) ? 5 : 3);
        Src coord = V(texIn[i], (k.cubeUnits | k.volumeUnits) & bit ? 0xA4 : 0x04);
        if (k.projectiveUnits & bit)
        {
            // Divides by w before sampling. Level 9 does it in two steps with the reciprocal in
            // r1.w; both streams leave the result in r1.xy, which the sample then overwrites with
            // the texel.
            e.Op(kDiv, false, 'r', 1, 0x3, {V(texIn[i], 0x04), V(texIn[i], kWWWW)}, true, false);
            e.Op2(uint32_t(TranslateOpcode(kRcp)), false, 'r', 1, 0x8, {V(texIn[i], kWWWW)});
            e.Op2(uint32_t(TranslateOpcode(kMul)), false, 'r', 1, 0x3, {V(texIn[i], 0x04), R(1, kWWWW)});
            coord = R(1, 0x04);
        }
        // Written by hand because Emitter::Op passes the same operands to both streams, while
        // Shader Model 4 takes a texture and a sampler here and level 9 a single operand.
        BeginInstruction(b, kSample, false);
        AddDestination(b, 'r', 1, 0xF);
        AddSource(b, coord.kind, coord.index, coord.swizzle, false);
        AddSource(b, 't', i, kXYZW, false);
        AddSource(b, 's', i, kXYZW, false);
        BeginInstruction2(b, uint32_t(TranslateOpcode(kSample)), false, 0);
        AddDestination2(b, 'r', 1, 0xF);
        AddSource2(b, coord.kind, coord.index, coord.swizzle, false);
        AddSource2(b, 't', i, 0x04, false);
        const uint32_t colorWord = uint32_t(k.colorCombiners[i]), alphaWord = uint32_t(k.alphaCombiners[i]);
        bool constant;
        if (colorWord == alphaWord)
            constant = EmitCombiner(e, i, colorWord, 0, nextTemp);
        else
        {
            constant = EmitCombiner(e, i, colorWord, 1, nextTemp);
            // The call stands left of the || on purpose: with `constant` first, a colour pass that
            // read the constant would skip the call, and the alpha instructions would never be
            // emitted.
            constant = EmitCombiner(e, i, alphaWord, 2, nextTemp) || constant;
        }
        if (constant)
            List(p.pixelConstants, kShaderVecFFTextureEnvColor0 + i, 16 * i);
    }
    // Functions 0 and 8 need no test. Function 1 rejects every pixel and is emitted without a
    // comparison.
    if (k.alphaTest != 0 && k.alphaTest != 8)
    {
        List(p.pixelConstants, kShaderVecFFAlphaTestRef, 128, 4);
        if (k.alphaTest == 1)
        {
            BeginInstruction(b, kDiscard, false);
            AddImmediateScalar(b, 1.0f);
            // Level 9: texkill of a negative value.
            e.Op2(1, false, 'r', 1, 0xF, {Imm(-1)});
            BeginInstruction2(b, 65, false, 0);
            AddDestination2(b, 'r', 1, 0xF);
        }
        else
        {
            struct Compare
            {
                uint32_t op;
                bool refFirst;
            };
            // Each entry is the condition for discarding, the opposite of the test's name.
            // Function 7 keeps alpha >= reference, so it discards on alpha < reference: 0.4
            // against 0.5 is dropped.
            static const Compare kCompare[8] = {{0, false}, {0, false}, {kGe, false}, {kNe, false},
                                                {kLt, true}, {kGe, true}, {kEq, false}, {kLt, false}};
            const Compare c = kCompare[k.alphaTest & 7];
            const Src a = R(0, kWWWW), ref = C(8, kXXXX);
            e.Op(c.op, false, 'r', 1, 0x1, {c.refFirst ? ref : a, c.refFirst ? a : ref}, true, false);
            BeginInstruction(b, kDiscard, false);
            AddSource(b, 'r', 1, kXXXX, false);
            // Level 9: d = +-(reference - alpha), squared for (not) equal; cmp
            // picks -1 (kill) or 1 by the sign of d; texkill.
            struct Level9
            {
                bool alphaMinusRef; // d = alpha - reference, else reference - alpha
                bool squared;       // d = -(alpha - reference)^2
                float nonNegative, negative;
            };
            // Function 3 keeps equal values: with alpha and reference both 0.5, d is 0, counts as
            // non-negative and picks 1, so the pixel stays. Any difference makes the negated
            // square negative and picks -1.
            static const Level9 kLevel9[8] = {{false, false, 1, 1},   {false, false, -1, -1}, {true, false, -1, 1},
                                              {true, true, 1, -1},    {false, false, 1, -1},  {false, false, -1, 1},
                                              {true, true, -1, 1},    {true, false, 1, -1}};
            const Level9 l9 = kLevel9[k.alphaTest & 7];
            const Src alpha = R(0, kWWWW), reference = C(8, kXXXX);
            Src negatedReference = reference, negatedAlpha = alpha;
            negatedReference.negate = true;
            negatedAlpha.negate = true;
            if (l9.alphaMinusRef)
                e.Op2(2, false, 'r', 1, 0xF, {alpha, negatedReference});
            else
                e.Op2(2, false, 'r', 1, 0xF, {reference, negatedAlpha});
            if (l9.squared)
            {
                e.Op2(5, false, 'r', 1, 0xF, {R(1), R(1)});
                e.Op2(1, false, 'r', 1, 0xF, {R(1, kXYZW, true)});
            }
            e.Op2(88, false, 'r', 1, 0xF, {R(1, kXXXX), Imm(l9.nonNegative), Imm(l9.negative)});
            BeginInstruction2(b, 65, false, 0);
            AddDestination2(b, 'r', 1, 0xF);
        }
    }
    // Specular and fog come after the alpha test and change only xyz, so neither affects the test
    // or the alpha written.
    if (specIn >= 0)
        e.Op(kAdd, false, 'r', 0, 0x7, {R(0), V(specIn)});
    if (fogIn >= 0)
    {
        List(p.pixelConstants, kShaderVecFFFogColor, 144);
        // Blends as (colour - fog) * f + fog: f = 1 keeps the colour, f = 0 gives pure fog colour.
        e.Op(kAdd, false, 'r', 0, 0x7, {R(0), C(9, kXYZW, true)});
        e.Op(kMad, false, 'r', 0, 0x7, {V(fogIn, kXXXX), R(0), C(9)});
    }
    // Known only now, after every step that can read a constant has added its entry to the list.
    if (!p.pixelConstants.empty())
        DeclareConstantBuffer(b, 0, 10);
    e.Op(kMov, false, 'o', 0, 0xF, {R(0)});
    e.Ret();
    return Finish(b);
}

// Releases the two shader objects, which this program owns. Either may be null when creation
// failed.
FixedFunctionProgramD3D11::~FixedFunctionProgramD3D11()
{
    if (pixelShader != nullptr)
        pixelShader->Release();
    if (vertexShader != nullptr)
        vertexShader->Release();
}

// Makes both buffers current at slot 0 of their stages and copies in the vectors the builders
// listed. The bindings of both stages are cleared first, so what an earlier program bound does not
// stay. A negative index from SetBinding skips that stage's uploads. The matrices are not written
// here; their places are in `matrices`.
void FixedFunctionProgramD3D11::ApplyConstants(const BuiltinShaderParamValues& values,
                                               ConstantBuffersD3D11& buffers) const
{
    if (GfxDeviceD3D11* device = GetRealGfxDeviceD3D11())
        device->SetCurrentInputSignature(inputSignature);
    buffers.ResetStage(kCBShaderVertex);
    buffers.ResetStage(kCBShaderPixel);
    const int vs = buffers.SetBinding(ShaderPropertyName("KavioFFVertex").GetID(), kCBShaderVertex, 0,
                                      kFFVertexBufferSize);
    const int ps = buffers.SetBinding(ShaderPropertyName("KavioFFPixel").GetID(), kCBShaderPixel, 0,
                                      kFFPixelBufferSize);
    for (const BuiltinConstantSlotD3D11& s : vertexConstants)
        if (vs >= 0)
            buffers.SetConstant(vs, s.offset, values.GetVectorParam(s.param).GetPtr(), s.size);
    for (const BuiltinConstantSlotD3D11& s : pixelConstants)
        if (ps >= 0)
            buffers.SetConstant(ps, s.offset, values.GetVectorParam(s.param).GetPtr(), s.size);
}

// Never returns null: on failure the program comes back without shader objects, so a caller has to
// look at the pointers. The caller owns the result.
FixedFunctionProgramD3D11* CreateFixedFunctionProgramD3D11(const FixedFunctionStateD3D11& key)
{
    FixedFunctionProgramD3D11* p = new FixedFunctionProgramD3D11;
    GfxDeviceD3D11* device = GetRealGfxDeviceD3D11();
    ConstantBuffersD3D11* buffers = device ? &device->GetConstantBuffers() : nullptr;
    // Function linking first; without its library, or when a link fails,
    // the bytecode generators build both programs.
    if (FunctionLinkingLibraryD3D11::Get().IsAvailable())
    {
        p->vertexBlob = LinkFixedFunctionVertexShader(key, *p, buffers);
        if (!p->vertexBlob.empty())
            p->pixelBlob = LinkFixedFunctionPixelShader(key, *p, buffers);
        // If the pixel link fails, the linked vertex program is dropped too, so that both halves
        // always come from the same generator and their interfaces fit.
        if (p->pixelBlob.empty())
            p->vertexBlob.clear();
    }
    if (p->vertexBlob.empty() || p->pixelBlob.empty())
    {
        // A failed link may have left entries in the lists, which would upload vectors the
        // generated code does not use.
        p->vertexConstants.clear();
        p->pixelConstants.clear();
        p->vertexBlob = BuildFixedFunctionVertexShaderD3D11(key, *p, buffers);
        if (!p->vertexBlob.empty())
            p->pixelBlob = BuildFixedFunctionPixelShaderD3D11(key, *p, buffers);
    }
    if (p->vertexBlob.empty() || p->pixelBlob.empty())
    {
        ErrorString("Failed to create fixed function shader pair");
        return p;
    }
    ID3D11Device* d3d = GetD3D11Device();
    // Without a device the program still carries its bytecode and constant lists.
    if (d3d == nullptr)
        return p;
    d3d->CreateVertexShader(p->vertexBlob.data(), p->vertexBlob.size(), nullptr, &p->vertexShader);
    d3d->CreatePixelShader(p->pixelBlob.data(), p->pixelBlob.size(), nullptr, &p->pixelShader);
    // Both shaders or none: a single one that was created is released, and both pointers are
    // cleared so that the destructor does not release it again.
    if (p->vertexShader != nullptr && p->pixelShader != nullptr)
    {
        char name[48];
        std::snprintf(name, sizeof name, "FixedFunctionVS-%d", int(p->vertexBlob.size()));
        SetDebugNameD3D11(p->vertexShader, name);
        std::snprintf(name, sizeof name, "FixedFunctionPS-%d", int(p->pixelBlob.size()));
        SetDebugNameD3D11(p->pixelShader, name);
        if (device != nullptr)
            p->inputSignature = device->RegisterInputSignature(p->vertexBlob.data(), p->vertexBlob.size());
    }
    else
    {
        if (p->vertexShader != nullptr)
            p->vertexShader->Release();
        if (p->pixelShader != nullptr)
            p->pixelShader->Release();
        p->vertexShader = nullptr;
        p->pixelShader = nullptr;
    }
    return p;
}
