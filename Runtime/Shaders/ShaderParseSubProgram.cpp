/*
 * Builds up one sub-program record as its parameter lines are read. Where a value or matrix lands
 * depends on call order, because the last constant buffer added receives it; textures, buffers and
 * bindings go to the record itself.
 */
#include "Runtime/Shaders/ShaderParseSubProgram.h"

ShaderParseSubProgram::ShaderParseSubProgram()
{
    values.reserve(8);
    matrices.reserve(4);
    textures.reserve(4);
}

std::vector<ShaderParseSubProgram::ValueParameter>& ShaderParseSubProgram::CurrentValues()
{
    // The reference points into the last buffer, so it must not be kept across AddConstantBuffer,
    // which can move every buffer when the vector grows.
    return constantBuffers.empty() ? values : constantBuffers.back().values;
}

std::vector<ShaderParseSubProgram::MatrixParameter>& ShaderParseSubProgram::CurrentMatrices()
{
    return constantBuffers.empty() ? matrices : constantBuffers.back().matrices;
}

void ShaderParseSubProgram::AddValue(ValueKind kind, int index, int componentCount, const char* name)
{
    CurrentValues().push_back(ValueParameter{kind, index, componentCount, name});
}

void ShaderParseSubProgram::AddMatrix(int index, int rowCount, const char* name)
{
    CurrentMatrices().push_back(MatrixParameter{index, rowCount, name});
}

void ShaderParseSubProgram::AddTexture(int index, const char* name, int dimension, int samplerIndex)
{
    textures.push_back(TextureParameter{index, name, dimension, samplerIndex});
}

void ShaderParseSubProgram::AddConstantBuffer(const char* name, int size)
{
    // The new buffer starts with empty lists and takes over from here: a value added next goes to
    // it, not to the previous buffer.
    constantBuffers.push_back(ConstantBuffer{name, size, {}, {}});
}

void ShaderParseSubProgram::AddConstantBufferBinding(const char* name, int index)
{
    constantBufferBindings.push_back(ConstantBufferBinding{name, index});
}

void ShaderParseSubProgram::AddBuffer(int index, const char* name)
{
    buffers.push_back(BufferParameter{index, name});
}
