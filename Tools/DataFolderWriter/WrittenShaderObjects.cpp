/*
 * Copies plain descriptions of shaders, materials and compute shaders into the engine's objects,
 * and reads the name a shader text declares. Descriptions refer to other assets by their index in
 * `assets`; the index becomes a PPtr holding that asset's instance ID. An index outside the list
 * sets no reference, so an asset has to be in the list before an object that refers to it is
 * filled. An entry that is referred to must not be null, since its ID is read at once.
 */
#include "Tools/DataFolderWriter/WrittenShaderObjects.h"

#include <cctype>

#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The position after blanks and comments from `i`.
size_t SkipBlanks(const std::string& text, size_t i)
{
    while (i < text.size())
    {
        if (std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        else if (text.compare(i, 2, "//") == 0)
        {
            const size_t end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end + 1;
        }
        else if (text.compare(i, 2, "/*") == 0)
        {
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        }
        else
            break;
    }
    return i;
}

ShaderPropertyName PropertyName(const std::string& name)
{
    return ShaderPropertyName(name.c_str());
}
} // namespace

std::string DeclaredShaderName(const std::string& text)
{
    size_t i = SkipBlanks(text, 0);
    // SkipBlanks never goes past the end, so this subtraction cannot wrap around.
    if (text.size() - i < 6)
        return std::string();
    // The keyword matches in any case: "SHADER" and "shader" both pass.
    for (size_t k = 0; k < 6; ++k)
        if (std::tolower(static_cast<unsigned char>(text[i + k])) != "shader"[k])
            return std::string();
    i = SkipBlanks(text, i + 6);
    if (i >= text.size() || text[i] != '"')
        return std::string();
    const size_t close = text.find('"', i + 1);
    // In 'Shader "A/B"' the quotes are at 7 and 11, so 11 - 7 - 1 = 3 characters are taken from
    // position 8.
    return close == std::string::npos ? std::string() : text.substr(i + 1, close - i - 1);
}

void FillWrittenShader(Shader& shader, const ShaderAssetDescription& description, const std::vector<Object*>& assets)
{
    std::vector<PPtr<Shader>>& list = shader.GetDependencies().shaders;
    // Cleared first, so that filling a shader again replaces its list. Order and duplicates are
    // kept as described.
    list.clear();
    for (int index : description.dependencies)
        if (index >= 0 && size_t(index) < assets.size())
            list.push_back(PPtr<Shader>(assets[size_t(index)]->GetInstanceID()));
    shader.SetBaked(description.baked);
}

void FillWrittenMaterial(Material& material, const MaterialAssetDescription& description,
                         const std::vector<Object*>& assets)
{
    // Without a valid index the material keeps the reference it had; `builtinShader` is not looked
    // at here.
    if (description.shader >= 0 && size_t(description.shader) < assets.size())
        material.SetShaderReference(PPtr<Shader>(assets[size_t(description.shader)]->GetInstanceID()));
    material.SetCustomRenderQueue(description.customRenderQueue);
    material.SetShaderKeywords(description.keywords);
    // Existing properties are not cleared: an entry of the same name is written over and the
    // others stay. Of two properties with the same kind and name, the later one wins.
    KavioPropertySheet& saved = material.GetWritableSavedProperties();
    for (const MaterialPropertyDescription& property : description.properties)
    {
        const ShaderPropertyName name = PropertyName(property.name);
        const float* v = property.values;
        switch (property.kind)
        {
        case MaterialPropertyDescription::kFloat:
            saved.m_Floats[name] = v[0];
            break;
        case MaterialPropertyDescription::kColor:
            saved.m_Colors[name] = ColorRGBA(v[0], v[1], v[2], v[3]);
            break;
        case MaterialPropertyDescription::kTexture:
        {
            // The entry is made even when no texture is given, so its scale and offset are stored
            // regardless.
            KavioTexEnv& env = saved.m_TexEnvs[name];
            if (property.texture >= 0 && size_t(property.texture) < assets.size())
                env.m_Texture = PPtr<Texture>(assets[size_t(property.texture)]->GetInstanceID());
            env.m_Scale = Vector2f(property.scale[0], property.scale[1]);
            env.m_Offset = Vector2f(property.offset[0], property.offset[1]);
            break;
        }
        }
    }
}

void FillWrittenComputeShader(ComputeShader& shader, const ComputeShaderAssetDescription& description)
{
    std::vector<ComputeShaderKernel>& kernels = shader.GetKernels();
    kernels.clear();
    for (const ComputeKernelDescription& desc : description.kernels)
    {
        // This reference holds only until the next emplace_back, which may move the kernels, so it
        // must not outlive the round.
        ComputeShaderKernel& kernel = kernels.emplace_back();
        kernel.name = PropertyName(desc.name);
        // The length comes from size() and not from a terminator, so zero bytes inside the
        // bytecode are kept.
        kernel.code.assign(reinterpret_cast<const uint8_t*>(desc.code.data()),
                           reinterpret_cast<const uint8_t*>(desc.code.data()) + desc.code.size());
        for (const ComputeBindingDescription& binding : desc.bindings)
        {
            // Samplers are taken out first because they are known by number and have no name to
            // make a resource from.
            if (binding.kind == ComputeBindingDescription::kSampler)
            {
                kernel.builtinSamplers.push_back({binding.sampler, binding.bindPoint});
                continue;
            }
            const ComputeShaderResource resource{PropertyName(binding.name), binding.bindPoint};
            switch (binding.kind)
            {
            case ComputeBindingDescription::kConstantBuffer:
                kernel.cbs.push_back(resource);
                break;
            case ComputeBindingDescription::kTexture:
                kernel.textures.push_back(resource);
                break;
            case ComputeBindingDescription::kInput:
                kernel.inBuffers.push_back(resource);
                break;
            // The kind left over here is kOutput.
            default:
                kernel.outBuffers.push_back(resource);
                break;
            }
        }
    }
    std::vector<ComputeShaderCB>& buffers = shader.GetConstantBuffers();
    buffers.clear();
    for (const ComputeConstantBufferDescription& desc : description.constantBuffers)
    {
        ComputeShaderCB& buffer = buffers.emplace_back();
        buffer.name = PropertyName(desc.name);
        buffer.byteSize = desc.byteSize;
        // The order differs from the description's, which declares rows and columns before
        // arraySize. All three are ints there, so swapping them would still compile.
        for (const ComputeParamDescription& p : desc.params)
            buffer.params.push_back({PropertyName(p.name), p.type, p.offset, p.arraySize, p.rows, p.columns});
    }
}
