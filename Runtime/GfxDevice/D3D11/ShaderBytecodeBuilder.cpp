/*
 * Assembles shader bytecode token by token: a Shader Model 4 program and, beside it, a Shader
 * Model 2 program for level 9, packed with both signatures into one DXBC container. An instruction
 * is begun, then given its destination and its sources, and each operand raises the length stored
 * in the opcode token already written. Inputs and outputs must be added before Shader Model 2
 * operands name them, because adding them fills the register maps. FinishContainer comes last and
 * only once, since it appends to the declarations.
 */
#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"

#include <bit>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"

namespace
{
// Shader Model 4 operand types.
constexpr uint32_t kOperandTemp = 0, kOperandInput = 1, kOperandOutput = 2, kOperandSampler = 6,
                   kOperandResource = 7, kOperandConstantBuffer = 8;
// Shader Model 2 register types.
constexpr uint32_t kReg2Temp = 0, kReg2Input = 1, kReg2Const = 2, kReg2Texture = 3, kReg2RastOut = 4,
                   kReg2AttrOut = 5, kReg2TexCrdOut = 6, kReg2ColorOut = 8, kReg2Sampler = 10;
// These two opcodes get special operand encodings in AddDestination and AddSource.
constexpr uint32_t kOpDiscard = 13, kOpDp3 = 16;

uint32_t OperandType(char kind)
{
    switch (kind)
    {
    case 'c': return kOperandConstantBuffer;
    case 'o': return kOperandOutput;
    case 's': return kOperandSampler;
    case 't': return kOperandResource;
    case 'v': return kOperandInput;
    default: return kOperandTemp; // r, x, y and anything else
    }
}

uint32_t FloatBits(float f)
{
    return std::bit_cast<uint32_t>(f);
}

// The length sits from bit 24 up in the opcode token and includes that token. A mov between two
// plain registers ends at 1 + 2 + 2 = 5.
void AddLength(ShaderBytecodeWriter* w, uint32_t n)
{
    (*w->tokens)[w->opcodeIndex] += n << 24;
}

// The program declares how many temporaries it has, not which, so the highest index plus one is
// kept: using r0 and r3 gives 4.
void NoteTemp(ShaderBytecodeWriter* w, char kind, int index)
{
    if (OperandType(kind) == kOperandTemp && index + 1 > w->tempCount)
        w->tempCount = index + 1;
}

// The register type is split, its low three bits going to bit 28 and the rest to bit 11. Type 10
// with number 1 gives 0xA0000801.
uint32_t RegisterToken2(uint32_t type, int number)
{
    return 0x80000000u | (type & 7) << 28 | (type >> 3) << 11 | (uint32_t(number) & 0x7FF);
}
} // namespace

ShaderBytecodeWriter* CreateWriter(std::vector<uint32_t>& tokens)
{
    // The writer only points at the caller's vector, which must outlive it.
    ShaderBytecodeWriter* w = new ShaderBytecodeWriter;
    w->tokens = &tokens;
    return w;
}

void DestroyWriter(ShaderBytecodeWriter* writer)
{
    delete writer;
}

void BeginInstruction(ShaderBytecodeWriter* w, uint32_t opcode, bool saturate)
{
    w->opcode = opcode;
    // An index is kept instead of a pointer because the vector may reallocate while operands are
    // appended.
    w->opcodeIndex = int(w->tokens->size());
    uint32_t token = (opcode & 0x7FF) | 1u << 24;
    if (saturate)
        token |= 0x2000;
    if (opcode == kOpDiscard)
        token |= 1u << 18; // test non-zero
    w->tokens->push_back(token);
}

void AddDestination(ShaderBytecodeWriter* w, char kind, int index, uint32_t mask)
{
    // AddSource reads this bit count to choose its encoding, so the destination has to be added
    // before the sources.
    w->lastMask = mask;
    w->lastMaskBits = std::popcount(mask & 0xF);
    AddLength(w, 2);
    const uint32_t type = OperandType(kind);
    uint32_t token = type << 12 | 1u << 20;
    // Samplers have no components, so their token carries neither mask nor selection.
    if (type != kOperandSampler)
    {
        token |= 2; // four components
        // The operand of discard is a value to test, not a write target. A single mask bit
        // therefore becomes a component number: mask 4 selects component 2.
        if (w->opcode == kOpDiscard && w->lastMaskBits == 1)
            token |= 2u << 2 | uint32_t(std::countr_zero(mask)) << 4;
        else
            token |= (mask & 0xF) << 4;
    }
    w->tokens->push_back(token);
    w->tokens->push_back(uint32_t(index));
    NoteTemp(w, kind, index);
}

void AddSource(ShaderBytecodeWriter* w, char kind, int index, uint32_t swizzle, bool negate)
{
    // 0xE4 is the identity swizzle xyzw and 0x24 is xyzx. The result is the same, as dp3 ignores
    // the fourth component.
    if (w->opcode == kOpDp3 && swizzle == 0xE4)
        swizzle = 0x24;
    const uint32_t type = OperandType(kind);
    const bool constantBuffer = type == kOperandConstantBuffer;
    uint32_t token = type << 12 | (constantBuffer ? 2u : 1u) << 20;
    if (type != kOperandSampler)
    {
        token |= 2; // four components
        // For a single written component a replicated swizzle is stored as a component number. Its
        // low two bits suffice, since all four pairs are equal: 0xAA & 3 = 2 picks z.
        if (w->lastMaskBits == 1 && (swizzle == 0x00 || swizzle == 0x55 || swizzle == 0xAA || swizzle == 0xFF))
            token |= 2u << 2 | (swizzle & 3) << 4;
        else
            token |= 1u << 2 | (swizzle & 0xFF) << 4;
    }
    // The top bit announces an extra token with the modifier, which must follow directly, ahead of
    // the register index.
    if (negate)
        token |= 0x80000000u;
    // A negated constant-buffer operand takes 2 + 1 + 1 = 4 tokens.
    AddLength(w, 2 + (negate ? 1 : 0) + (constantBuffer ? 1 : 0));
    w->tokens->push_back(token);
    if (negate)
        w->tokens->push_back(0x41);
    if (constantBuffer)
    {
        // A constant-buffer index packs the slot into the upper 16 bits and the vector into the
        // lower: 0x00020005 is vector 5 of buffer 2.
        w->tokens->push_back(uint32_t(index) >> 16);
        w->tokens->push_back(uint32_t(index) & 0xFFFF);
    }
    else
        w->tokens->push_back(uint32_t(index));
    NoteTemp(w, kind, index);
}

void AddImmediateScalar(ShaderBytecodeWriter* w, float value)
{
    // One operand token and one value; the vector form takes one token and four values, hence 5.
    AddLength(w, 2);
    w->tokens->push_back(0x4001);
    w->tokens->push_back(FloatBits(value));
}

void AddImmediateVector(ShaderBytecodeWriter* w, float x, float y, float z, float v)
{
    AddLength(w, 5);
    w->tokens->push_back(0x4002);
    for (float f : {x, y, z, v})
        w->tokens->push_back(FloatBits(f));
}

// Only opcodes with a direct counterpart are listed. The -1 for the rest must be caught by the
// caller, because StartInstruction2 would mask it into an ordinary-looking opcode.
int TranslateOpcode(uint32_t sm4Opcode)
{
    switch (sm4Opcode)
    {
    case 0: return 2;     // add
    case 13: return 65;   // discard -> texkill
    case 16: return 8;    // dp3
    case 17: return 9;    // dp4
    case 25: return 14;   // exp
    case 29: return 13;   // ge -> sge
    case 47: return 15;   // log
    case 49: return 12;   // lt -> slt
    case 50: return 4;    // mad
    case 51: return 10;   // min
    case 52: return 11;   // max
    case 54: return 1;    // mov
    case 56: return 5;    // mul
    case 62: return 0xFFFF; // ret -> end
    case 68: return 7;    // rsq
    case 69: return 66;   // sample -> tex
    case 129: return 6;   // rcp
    default: return -1;
    }
}

// ---------------------------------------------------------------------------
// The builder.

ShaderBytecodeBuilder* CreateBuilder(int major, int minor, ShaderProgramType type)
{
    ShaderBytecodeBuilder* b = new ShaderBytecodeBuilder;
    // The tokens pointer refers to a member of this same object, so a plain copy of a builder
    // would still write into the original.
    b->tokens = &b->instructions;
    b->programType = type;
    // Minor version in the low four bits, major in the next four, program type from bit 16:
    // version 4.0 contributes 0x40.
    b->version = (uint32_t(minor) & 0xF) | (uint32_t(major) & 0xF) << 4 | uint32_t(type) << 16;
    return b;
}

void DestroyBuilder(ShaderBytecodeBuilder* b)
{
    delete b;
}

void DeclareConstantBuffer(ShaderBytecodeBuilder* b, int slot, int vectorCount)
{
    // The top byte of the first token is the declaration's length, here four tokens including
    // itself.
    b->declarations.insert(b->declarations.end(), {0x04000059u, 0x00208002u, uint32_t(slot), uint32_t(vectorCount)});
}

// Shader Model 4 declares a sampler and a resource separately on the same slot, while Shader Model
// 2 has one combined sampler register.
void DeclareTexture(ShaderBytecodeBuilder* b, int slot, int dimension)
{
    b->declarations.insert(b->declarations.end(), {0x0300005Au, 0x00106000u, uint32_t(slot)});
    b->declarations.insert(b->declarations.end(),
        {0x04000058u | (uint32_t(dimension) & 0x1F) << 11, 0x00107000u, uint32_t(slot), 0x5555u});
    uint32_t kind;
    switch (dimension)
    {
    case 3: kind = 0x90000000u; break;
    case 5: kind = 0xA0000000u; break;
    case 6: kind = 0x98000000u; break;
    default: kind = 0x80000000u; break;
    }
    b->declarations2.insert(b->declarations2.end(), {0x0200001Fu, kind, 0xA00F0800u | uint32_t(slot)});
    // FinishContainer maps samplers 0 to samplerCount - 1, so slots should be declared once each
    // and without gaps from 0.
    ++b->samplerCount;
}

void AddInput(ShaderBytecodeBuilder* b, const char* name, int semanticIndex, int reg, uint32_t mask)
{
    const uint32_t position = uint32_t(b->inputs.size());
    b->inputs.push_back({name, semanticIndex, reg, mask});
    if (b->programType == kShaderProgramVertex)
    {
        // Vertex inputs are numbered by their place in the list, not by semantic index: the third
        // one added gets 2.
        b->declarations2.insert(b->declarations2.end(),
            {0x0200001Fu, 0x80000005u | position << 16, RegisterToken2(kReg2Input, reg) | (mask & 0xF) << 16});
    }
    else
    {
        // Pixel inputs become texture registers numbered in the order they are added, and the map
        // leads from the Shader Model 4 register to that token.
        const uint32_t token = RegisterToken2(kReg2Texture, int(position));
        b->declarations2.insert(b->declarations2.end(), {0x0200001Fu, 0x80000000u, token | (mask & 0xF) << 16});
        b->inputMap[reg] = token;
    }
}

// Vertex outputs other than positions are numbered by their place among all outputs, and AddInput
// numbers pixel inputs the same way. Both lists must therefore have the same order for values to
// arrive: the second entry of each is texture coordinate 1.
void AddOutput(ShaderBytecodeBuilder* b, const char* name, int semanticIndex, int reg, uint32_t mask)
{
    const int position = int(b->outputs.size());
    b->outputs.push_back({name, semanticIndex, reg, mask});
    const std::string n = name;
    uint32_t token;
    // In a vertex program only names containing POSITION come in here. One that contains it
    // without equalling POSITION or SV_POSITION stays a texture coordinate, numbered by semantic
    // index.
    if (b->programType == kShaderProgramPixel || n.find("POSITION") != std::string::npos)
    {
        uint32_t type = kReg2TexCrdOut;
        if (n == "POSITION" || n == "SV_POSITION" || n == "FOG")
            type = kReg2RastOut;
        else if (n == "COLOR")
            type = kReg2AttrOut;
        else if (n == "SV_Target")
            type = kReg2ColorOut;
        token = RegisterToken2(type, semanticIndex);
    }
    else
        token = RegisterToken2(kReg2TexCrdOut, position);
    b->outputMap[reg] = token;
}

namespace
{
// Unlike the Shader Model 4 length, this one leaves out the opcode token: a mov with two operands
// ends at 2.
void AddLength2(ShaderBytecodeBuilder* b)
{
    b->instructions2[b->opcodeIndex2] += 1u << 24;
}

// Outputs go through the map in both program types, inputs only in pixel programs; vertex inputs
// keep their register number.
uint32_t SourceToken2(ShaderBytecodeBuilder* b, char kind, int index)
{
    if (kind == 'o')
        return b->outputMap[index];
    if (kind == 'v' && b->programType == kShaderProgramPixel)
        return b->inputMap[index];
    switch (kind)
    {
    case 'c': return RegisterToken2(kReg2Const, index);
    case 't': return RegisterToken2(kReg2Sampler, index);
    case 'v': return RegisterToken2(kReg2Input, index);
    case 'x': return RegisterToken2(kReg2RastOut, index);
    case 'y': return RegisterToken2(kReg2TexCrdOut, index);
    default: return RegisterToken2(kReg2Temp, index); // r, s and anything else
    }
}

// Starts an instruction without touching a pending saturate, so ApplyPendingSaturate can emit its
// own two instructions with it.
void StartInstruction2(ShaderBytecodeBuilder* b, uint32_t opcode)
{
    b->opcode2 = opcode;
    b->opcodeIndex2 = int(b->instructions2.size());
    b->instructions2.push_back(opcode & 0xFFFFFF);
}

// Shader Model 2 vertex programs have no saturate modifier: the result went
// to the emulation temporary and is clamped into the real destination.
void ApplyPendingSaturate(ShaderBytecodeBuilder* b)
{
    if (!b->saturatePending || b->programType != kShaderProgramVertex)
        return;
    // The flag must be cleared first, or AddDestination2 would send the final min back to the
    // temporary.
    b->saturatePending = false;
    const int t = b->saturateTemp;
    const uint32_t m = b->lastMask2;
    const char kind = b->savedKind;
    const int index = b->savedIndex;
    // One constant serves both steps: x holds the lower bound 0 and y the upper bound 1.
    const int k = DefineConstant2(b, 0.0f, 1.0f, 0.0f, 0.0f);
    // A single-component result is read replicated, so mask 4 reads z through 0xAA. Wider masks
    // keep the identity swizzle so that components stay aligned.
    uint32_t w = 0xE4;
    switch (m & 0xF)
    {
    case 1: w = 0x00; break;
    case 2: w = 0x55; break;
    case 4: w = 0xAA; break;
    case 8: w = 0xFF; break;
    default: break;
    }
    // A result of 1.7 passes max unchanged and min cuts it to 1; -0.3 becomes 0 in max.
    StartInstruction2(b, 11); // max t.m, t.w, k.x
    AddDestination2(b, 'r', t, m);
    AddSource2(b, 'r', t, w, false);
    AddSource2(b, 'c', k, 0x00, false);
    StartInstruction2(b, 10); // min destination.m, t.w, k.y
    AddDestination2(b, kind, index, m);
    AddSource2(b, 'r', t, w, false);
    AddSource2(b, 'c', k, 0x55, false);
}
} // namespace

void BeginInstruction2(ShaderBytecodeBuilder* b, uint32_t opcode, bool saturate, int tempRegister)
{
    // The flush belongs to the previous instruction, whose sources are complete only now. It also
    // has to precede the new opcode token, or the clamp would land inside this instruction.
    ApplyPendingSaturate(b);
    StartInstruction2(b, opcode);
    b->saturatePending = saturate;
    b->saturateTemp = tempRegister;
}

void AddDestination2(ShaderBytecodeBuilder* b, char kind, int index, uint32_t mask)
{
    const bool pixel = b->programType == kShaderProgramPixel;
    if (pixel && kind == 's')
        return;
    b->lastMask2 = mask;
    b->lastMaskBits2 = std::popcount(mask & 0xF);
    if (!pixel && b->saturatePending)
    {
        // The real destination is kept for the clamp and the instruction writes to the temporary,
        // which must hold nothing still needed.
        b->savedKind = kind;
        b->savedIndex = index;
        kind = 'r';
        index = b->saturateTemp;
    }
    AddLength2(b);
    uint32_t token = SourceToken2(b, kind, index) | (mask & 0xF) << 16;
    // Pixel programs have a saturate bit in the destination token, so nothing remains pending for
    // them.
    if (pixel && b->saturatePending)
    {
        token |= 1u << 20;
        b->saturatePending = false;
    }
    b->instructions2.push_back(token);
}

void AddSource2(ShaderBytecodeBuilder* b, char kind, int index, uint32_t swizzle, bool negate)
{
    AddLength2(b);
    uint32_t token = SourceToken2(b, kind, index) & ~(7u << 13);
    // Texture and sampler operands get the identity swizzle; the swizzle and negate arguments are
    // ignored for them.
    if (kind == 's' || kind == 't')
        token |= 0xE4u << 16;
    else
    {
        token |= (swizzle & 0xFF) << 16;
        // Negation fits into the same token here, so the length does not grow as it does in
        // AddSource.
        if (negate)
            token |= 1u << 24;
    }
    b->instructions2.push_back(token);
}

int DefineConstant2(ShaderBytecodeBuilder* b, float x, float y, float z, float w)
{
    const uint32_t bits[4] = {FloatBits(x), FloatBits(y), FloatBits(z), FloatBits(w)};
    // Each definition is six words: opcode, register, four values. Equal values reuse their
    // register, and comparing bits keeps 0.0 and -0.0 apart.
    for (size_t i = 0; i + 6 <= b->constants2.size(); i += 6)
        if (std::memcmp(&b->constants2[i + 2], bits, sizeof bits) == 0)
            return int(b->constants2[i + 1] & 0x7FF);
    // New constants start above the registers FinishContainer maps to the constant buffer, 63 in a
    // vertex program and 10 in a pixel program, and above c64, which holds the position
    // adjustment.
    const int reg = (b->programType == kShaderProgramVertex ? 65 : 10) + b->constantCount2++;
    b->constants2.insert(b->constants2.end(), {0x05000051u, 0xA00F0000u | uint32_t(reg), bits[0], bits[1], bits[2], bits[3]});
    return reg;
}

namespace
{
// Shifting makes the bytes little-endian on any host: 0x01020304 is stored as 04 03 02 01.
void PutWord(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

std::vector<uint8_t> MakeChunk(uint32_t fourCC, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> c;
    c.reserve(8 + data.size());
    PutWord(c, fourCC);
    // The stored size covers the data only, without the eight header bytes.
    PutWord(c, uint32_t(data.size()));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

std::vector<uint8_t> MakeChunk(uint32_t fourCC, const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> data;
    data.reserve(4 * words.size());
    for (uint32_t x : words)
        PutWord(data, x);
    return MakeChunk(fourCC, data);
}

std::vector<uint8_t> MakeSignature(uint32_t fourCC, const std::vector<ShaderSignatureElement>& elements, bool output)
{
    std::vector<uint8_t> data;
    PutWord(data, uint32_t(elements.size()));
    PutWord(data, 8);
    // Names follow two leading words and 24 bytes per element, so with two elements the first name
    // starts at byte 56 of the chunk data.
    uint32_t nameOffset = uint32_t(8 + 24 * elements.size());
    for (const ShaderSignatureElement& e : elements)
    {
        PutWord(data, nameOffset);
        PutWord(data, uint32_t(e.semanticIndex));
        PutWord(data, e.name == "SV_POSITION" ? 1 : 0);
        PutWord(data, e.componentType);
        PutWord(data, uint32_t(e.reg));
        const uint8_t mask = uint8_t(e.mask & 0xF);
        data.push_back(mask);
        // An output signature stores the components that are not written, an input signature
        // repeats the mask: an output mask of 3 gives 0xC.
        data.push_back(output ? uint8_t(~mask & 0xF) : mask);
        data.push_back(0);
        data.push_back(0);
        nameOffset += uint32_t(e.name.size() + 1);
    }
    for (const ShaderSignatureElement& e : elements)
        data.insert(data.end(), e.name.c_str(), e.name.c_str() + e.name.size() + 1);
    // Padding to whole words keeps the following chunk aligned to four bytes.
    while (data.size() % 4 != 0)
        data.push_back(0xAB);
    return MakeChunk(fourCC, data);
}

void DeclareElement(std::vector<uint32_t>& decls, uint32_t opcode, uint32_t operand, const ShaderSignatureElement& e)
{
    const bool position = e.name == "SV_POSITION";
    // A position carries a fourth token naming the system value, so its declared length is 4
    // instead of 3.
    decls.push_back(opcode | (position ? 4u : 3u) << 24);
    decls.push_back(operand | (e.mask & 0xF) << 4);
    decls.push_back(uint32_t(e.reg));
    if (position)
        decls.push_back(1);
}
} // namespace

uint8_t* FinishContainer(ShaderBytecodeBuilder* b, size_t& outSize)
{
    const bool vertex = b->programType == kShaderProgramVertex;

    // 1. Signatures and their declarations.
    b->chunks[0] = MakeSignature(kFourCCInputSignature, b->inputs, false);
    b->chunks[1] = MakeSignature(kFourCCOutputSignature, b->outputs, true);
    for (const ShaderSignatureElement& e : b->inputs)
        DeclareElement(b->declarations, vertex ? 95u : (98u | 2u << 11), 0x00101002u, e);
    for (const ShaderSignatureElement& e : b->outputs)
        DeclareElement(b->declarations, e.name == "SV_POSITION" ? 103u : 101u, 0x00102002u, e);
    // 2. Temporaries.
    if (b->tempCount > 0)
        b->declarations.insert(b->declarations.end(), {0x02000068u, uint32_t(b->tempCount)});
    // 3. The Shader Model 4 program.
    std::vector<uint32_t> program;
    program.reserve(2 + b->declarations.size() + b->instructions.size());
    program.push_back(b->version);
    // The length counts the whole program in tokens, including the version and the length itself.
    program.push_back(uint32_t(2 + b->declarations.size() + b->instructions.size()));
    program.insert(program.end(), b->declarations.begin(), b->declarations.end());
    program.insert(program.end(), b->instructions.begin(), b->instructions.end());
    b->chunks[2] = MakeChunk(kFourCCProgram, program);

    // 4. The level-9 program.
    ApplyPendingSaturate(b);
    // The sizes are taken after the flush above, which can still add instructions and a constant.
    const uint32_t s = uint32_t(b->samplerCount);
    const uint32_t programTokens = uint32_t(1 + b->constants2.size() + b->declarations2.size() + b->instructions2.size());
    // Bytes from the start of the chunk data: 36 for nine header words, 4 per sampler, 12 for the
    // constant mapping and 4 more for the vertex position entry. A vertex program with two
    // samplers gives 60.
    const uint32_t programOffset = 48 + 4 * s + (vertex ? 4 : 0);
    std::vector<uint32_t> aon9;
    aon9.push_back(programOffset + 4 * programTokens); // the chunk data's size
    aon9.push_back(vertex ? 0xFFFE0200u : 0xFFFF0200u);
    aon9.push_back(4 * programTokens);
    aon9.push_back(programOffset);
    // Each table entry holds a count in the low half and a byte offset in the high half. Empty
    // tables point at the program.
    aon9.push_back(1u | (36 + 4 * s) << 16);        // constant-buffer mappings
    aon9.push_back(0u | programOffset << 16);       // loop-register mappings
    aon9.push_back(0u | programOffset << 16);       // a further table, empty
    aon9.push_back(s | 36u << 16);                  // sampler mappings
    aon9.push_back((vertex ? 1u : 0u) | (48 + 4 * s) << 16); // run-time constants
    for (uint32_t i = 0; i < s; ++i)
        aon9.push_back(i | i << 8 | i << 16);
    aon9.insert(aon9.end(), {0u, vertex ? 63u : 10u, 0u});
    if (vertex)
        aon9.push_back(0x00400000u); // position adjust into c64
    aon9.push_back(vertex ? 0xFFFE0201u : 0xFFFF0201u);
    aon9.insert(aon9.end(), b->constants2.begin(), b->constants2.end());
    aon9.insert(aon9.end(), b->declarations2.begin(), b->declarations2.end());
    // No end token is added here, so the caller must have written one as the last instruction.
    aon9.insert(aon9.end(), b->instructions2.begin(), b->instructions2.end());
    b->chunks[3] = MakeChunk(kFourCCLevel9Program, aon9);

    // 5. The container.
    const uint8_t* chunks[4] = {b->chunks[0].data(), b->chunks[1].data(), b->chunks[2].data(), b->chunks[3].data()};
    // Without level 9 the fourth chunk is still built but left out of the container.
    const int chunkCount = b->noLevel9 ? 3 : 4;
    // Each chunk costs 12 bytes besides its data, 4 for its offset and 8 for its header, so four
    // chunks need 80 bytes before the data.
    size_t total = 32 + 12 * size_t(chunkCount);
    for (int i = 0; i < chunkCount; ++i)
        total += GetChunkDataSize(chunks[i]);
    // The buffer comes from malloc, so the caller has to release it with free.
    uint8_t* out = static_cast<uint8_t*>(std::malloc(total));
    if (out == nullptr)
    {
        outSize = 0;
        return nullptr;
    }
    WriteContainer(chunks, chunkCount, out, total);
    outSize = total;
    return out;
}

void AddIndexedConstantSource(ShaderBytecodeWriter* w, int slot, int temp, int component, int offset, uint32_t swizzle)
{
    // Two indices: the slot as an immediate, the vector as immediate plus
    // a register.
    const uint32_t token = kOperandConstantBuffer << 12 | 2u << 20 | 3u << 25 | 1u << 2 | (swizzle & 0xFF) << 4 | 2;
    // The five tokens are the operand, the slot, the offset, the register operand and its index.
    // Reading buffer 0 at r2.x + 4 passes slot 0, temp 2, component 0 and offset 4.
    AddLength(w, 5);
    w->tokens->push_back(token);
    w->tokens->push_back(uint32_t(slot));
    w->tokens->push_back(uint32_t(offset));
    // The relative register: one selected component of a temporary.
    w->tokens->push_back(kOperandTemp << 12 | 1u << 20 | 2u << 2 | (uint32_t(component) & 3) << 4 | 2);
    w->tokens->push_back(uint32_t(temp));
    // The index register counts as a used temporary too.
    NoteTemp(w, 'r', temp);
}

void AddImmediateIntVector(ShaderBytecodeWriter* w, int32_t x, int32_t y, int32_t z, int32_t v)
{
    AddLength(w, 5);
    // The same operand token as for floats: the values are plain bits, and the instruction decides
    // how to read them.
    w->tokens->push_back(0x4002);
    for (int32_t i : {x, y, z, v})
        w->tokens->push_back(uint32_t(i));
}

void DeclareIndexedConstantBuffer(ShaderBytecodeBuilder* b, int slot, int vectorCount)
{
    // Bit 11 of the opcode token is the only difference from DeclareConstantBuffer. It marks the
    // buffer as dynamically indexed, as operands from AddIndexedConstantSource require.
    b->declarations.insert(b->declarations.end(), {0x04000859u, 0x00208002u, uint32_t(slot), uint32_t(vectorCount)});
}

void AddTypedInput(ShaderBytecodeBuilder* b, const char* name, int semanticIndex, int reg, uint32_t mask,
                   uint32_t componentType)
{
    // AddInput must run first, since it appends the element whose type is then set. The type
    // reaches only the signature chunk.
    AddInput(b, name, semanticIndex, reg, mask);
    b->inputs.back().componentType = componentType;
}
