#pragma once

// The shaders, materials and compute shaders the data-folder writer stores
// (classes 48, 21 and 72), as a description gives them. The objects are
// stored through their own transfers, so the stored forms are the engine's.
// Names are kept as text here: the property-name registry the objects use
// lives only while the writer's class system does.

#include <string>
#include <vector>

class ComputeShader;
class Object;
class Material;
class Shader;

// A saved property of a material: a float, a colour (r g b a) or a texture
// environment (a scene asset, or none; scale and offset).
struct MaterialPropertyDescription
{
    enum Kind
    {
        kFloat,
        kColor,
        kTexture
    };
    Kind kind = kFloat;
    std::string name;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // kFloat: values[0]
    int texture = -1;                           // kTexture: an index into the scene's assets; -1: none
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
};

struct MaterialAssetDescription
{
    // The shader: an index into the scene's assets, or a built-in shader by
    // its resource name ("Internal-ErrorShader.shader", ...); neither: none.
    int shader = -1;
    std::string builtinShader;
    // -1: the shader's queue.
    int customRenderQueue = -1;
    std::vector<std::string> keywords;
    std::vector<MaterialPropertyDescription> properties;
};

struct ShaderAssetDescription
{
    // The shaders its dependency list holds: indices into the scene's assets.
    std::vector<int> dependencies;
    // A baked shader finds the shaders its text names only in that list.
    bool baked = false;
};

struct ComputeBindingDescription
{
    enum Kind
    {
        kConstantBuffer,
        kTexture,
        kSampler,
        kInput,
        kOutput
    };
    Kind kind = kConstantBuffer;
    std::string name;  // kSampler: none
    int sampler = 0;   // kSampler: the built-in sampler's number
    int bindPoint = 0;
};

struct ComputeKernelDescription
{
    std::string name;
    std::string code; // the device's bytecode, as bytes
    std::vector<ComputeBindingDescription> bindings;
};

struct ComputeParamDescription
{
    std::string name;
    int type = 0; // 0 float, 1 int, 2 bool
    int offset = 0;
    int rows = 1;
    int columns = 1;
    int arraySize = 0;
};

struct ComputeConstantBufferDescription
{
    std::string name;
    int byteSize = 0;
    std::vector<ComputeParamDescription> params;
};

struct ComputeShaderAssetDescription
{
    std::vector<ComputeKernelDescription> kernels;
    std::vector<ComputeConstantBufferDescription> constantBuffers;
};

// The name a shader's text declares (the quoted name after the keyword
// "Shader" that opens it, comments skipped); empty when it declares none.
std::string DeclaredShaderName(const std::string& text);

// The description's dependency list and baked flag into the shader (its
// text is set by the caller); `assets` are the scene's assets made so far.
void FillWrittenShader(Shader& shader, const ShaderAssetDescription& description, const std::vector<Object*>& assets);
// The material's shader reference (a scene shader; a built-in one is mapped
// by the caller), queue, keywords and saved properties.
void FillWrittenMaterial(Material& material, const MaterialAssetDescription& description,
                         const std::vector<Object*>& assets);
void FillWrittenComputeShader(ComputeShader& shader, const ComputeShaderAssetDescription& description);
