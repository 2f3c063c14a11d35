#pragma once

// The fixed-function shaders of the Direct3D 11 device are written as
// bytecode directly, without a shader compiler: one stream of Shader Model 4
// tokens and, in parallel, a Shader Model 2 translation of the same
// instructions for the "Aon9" chunk, so that one container also runs at
// feature levels 9.x. ShaderBytecodeWriter appends Shader Model 4
// instructions to a token array (the fog patching of compiled programs uses
// it alone); ShaderBytecodeBuilder adds declarations, signatures and the
// Shader Model 2 stream and writes the four-chunk container.
//
// Register kinds are letters: c constant buffer, o output, r temporary,
// s sampler, t resource, v input, x rasterizer output and y texture-coordinate
// output (temporaries in the Shader Model 4 stream).

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum ShaderProgramType : uint32_t
{
    kShaderProgramPixel = 0,
    kShaderProgramVertex = 1
};

struct ShaderBytecodeWriter
{
    std::vector<uint32_t>* tokens = nullptr;
    int opcodeIndex = -1;       // the current Shader Model 4 opcode token
    int tempCount = 0;          // 1 + the highest temporary used
    uint32_t opcode = 54;       // mov
    uint32_t lastMask = 0;      // of the last destination
    int lastMaskBits = 0;
};

ShaderBytecodeWriter* CreateWriter(std::vector<uint32_t>& tokens);
void DestroyWriter(ShaderBytecodeWriter* writer);

void BeginInstruction(ShaderBytecodeWriter* w, uint32_t opcode, bool saturate);
void AddDestination(ShaderBytecodeWriter* w, char kind, int index, uint32_t mask);
// A constant-buffer index is slot << 16 | vector.
void AddSource(ShaderBytecodeWriter* w, char kind, int index, uint32_t swizzle, bool negate);
void AddImmediateScalar(ShaderBytecodeWriter* w, float value);
void AddImmediateVector(ShaderBytecodeWriter* w, float x, float y, float z, float v);

// The Shader Model 2 opcode of a Shader Model 4 one, or -1 when it has none.
int TranslateOpcode(uint32_t sm4Opcode);

struct ShaderSignatureElement
{
    std::string name;
    int semanticIndex;
    int reg;
    uint32_t mask;
    uint32_t componentType = 3; // 1 uint, 2 int, 3 float
};

struct ShaderBytecodeBuilder : ShaderBytecodeWriter
{
    // Shader Model 2 state.
    uint32_t opcode2 = 1;
    int opcodeIndex2 = -1;
    bool saturatePending = false;
    char savedKind = 0;
    int savedIndex = 0;
    int saturateTemp = 0;
    uint32_t lastMask2 = 0;
    int lastMaskBits2 = 0;

    std::vector<ShaderSignatureElement> inputs, outputs;
    std::vector<uint32_t> instructions, declarations;
    std::vector<uint32_t> declarations2, constants2, instructions2;
    std::map<int, uint32_t> outputMap, inputMap; // Shader Model 4 register -> Shader Model 2 register token
    int samplerCount = 0;
    int constantCount2 = 0;
    uint32_t version = 0;
    ShaderProgramType programType = kShaderProgramPixel;
    std::vector<uint8_t> chunks[4]; // "ISGN", "OSGN", "SHDR", "Aon9" (empty until built)
    // Programs for feature level 10.0 and above only: no "Aon9" chunk.
    bool noLevel9 = false;
};

ShaderBytecodeBuilder* CreateBuilder(int major, int minor, ShaderProgramType type);
void DestroyBuilder(ShaderBytecodeBuilder* b);

void DeclareConstantBuffer(ShaderBytecodeBuilder* b, int slot, int vectorCount);
// Dimension: 3 2D, 5 3D, 6 cube.
void DeclareTexture(ShaderBytecodeBuilder* b, int slot, int dimension);
void AddInput(ShaderBytecodeBuilder* b, const char* name, int semanticIndex, int reg, uint32_t mask);
void AddOutput(ShaderBytecodeBuilder* b, const char* name, int semanticIndex, int reg, uint32_t mask);

void BeginInstruction2(ShaderBytecodeBuilder* b, uint32_t opcode, bool saturate, int tempRegister);
void AddDestination2(ShaderBytecodeBuilder* b, char kind, int index, uint32_t mask);
void AddSource2(ShaderBytecodeBuilder* b, char kind, int index, uint32_t swizzle, bool negate);
// The constant register holding (x, y, z, w), defining it on first use.
int DefineConstant2(ShaderBytecodeBuilder* b, float x, float y, float z, float w);

// The container, allocated with malloc and owned by the caller (free), or
// null with size 0 when it cannot be allocated.
uint8_t* FinishContainer(ShaderBytecodeBuilder* b, size_t& outSize);

// Operands for programs that index constant buffers by a register (the
// skinning programs read their bones so) and compute with integers.
// A source cb[slot][r<temp>.<component> + offset] with the given swizzle.
void AddIndexedConstantSource(ShaderBytecodeWriter* w, int slot, int temp, int component, int offset, uint32_t swizzle);
void AddImmediateIntVector(ShaderBytecodeWriter* w, int32_t x, int32_t y, int32_t z, int32_t v);
// A constant buffer that the program indexes by register.
void DeclareIndexedConstantBuffer(ShaderBytecodeBuilder* b, int slot, int vectorCount);
// As AddInput, with the signature's component type (1 uint, 2 int, 3 float).
void AddTypedInput(ShaderBytecodeBuilder* b, const char* name, int semanticIndex, int reg, uint32_t mask,
                   uint32_t componentType);
