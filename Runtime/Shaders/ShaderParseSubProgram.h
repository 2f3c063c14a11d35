#pragma once

// The parser's record of one compiled sub-program ("SubProgram" block of a
// "Program"): its source text, vertex channel bindings, keyword mask and the
// parameters it reads. The per-API program builder turns the records kept for
// one program stage into that stage's program variants.
//
// A value or matrix parameter declared after a constant-buffer line belongs
// to the last constant buffer; before any, to the record itself.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderChannelBindings.h"

struct ShaderParseSubProgram
{
    enum ValueKind { kValueFloat = 0, kValueInt = 1, kValueBool = 2 };

    struct ValueParameter
    {
        int kind;
        int index;
        int componentCount;
        std::string name;
    };
    struct MatrixParameter
    {
        int index;
        int rowCount;
        std::string name;
    };
    struct TextureParameter
    {
        int index;
        std::string name;
        int dimension;
        int samplerIndex;
    };
    struct ConstantBuffer
    {
        std::string name;
        int size;
        std::vector<ValueParameter> values;
        std::vector<MatrixParameter> matrices;
    };
    struct ConstantBufferBinding
    {
        std::string name;
        int index;
    };
    struct BufferParameter
    {
        int index;
        std::string name;
    };

    std::string source;
    ShaderChannelBindings channels;
    uint64_t keywordMask = 0;
    std::vector<ValueParameter> values;
    std::vector<MatrixParameter> matrices;
    std::vector<TextureParameter> textures;
    std::vector<ConstantBuffer> constantBuffers;
    std::vector<ConstantBufferBinding> constantBufferBindings;
    std::vector<BufferParameter> buffers;

    ShaderParseSubProgram();

    // The lists a parameter line adds to: the last constant buffer's, or the
    // record's own before any constant buffer.
    std::vector<ValueParameter>& CurrentValues();
    std::vector<MatrixParameter>& CurrentMatrices();

    void AddValue(ValueKind kind, int index, int componentCount, const char* name);
    void AddMatrix(int index, int rowCount, const char* name);
    void AddTexture(int index, const char* name, int dimension, int samplerIndex);
    void AddConstantBuffer(const char* name, int size);
    void AddConstantBufferBinding(const char* name, int index);
    // A "SetBuffer" line: index (the line's number truncated) and name.
    void AddBuffer(int index, const char* name);
};
