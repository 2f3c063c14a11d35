// Reads arbitrary bytes as a material or a compute shader and uses what was
// read. The first byte chooses: bit 0 the byte order, bit 1 the class. A
// material then takes values through its setters, keywords and a pass
// set-up (it draws with no shader: nothing may be read out of bounds); a
// compute shader is awakened (refusing what its fixed arrays cannot hold),
// then every kernel gets values by the names of every parameter, textures,
// buffers and a dispatch on a device that reports compute. The engine's
// heaps must stay whole.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Textures/Texture.h"
#include "fuzz/FuzzSupport.h"

GfxDevice* CreateNullGfxDevice();

namespace
{
struct Startup : LoadingClassStartup
{
    void RegisterClassOwners() override
    {
        LoadingClassStartup::RegisterClassOwners();
        RegisterTextureClasses();
        RegisterShaderClasses();
    }
};

template <class T>
T* Make()
{
    T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

template <class T>
void Read(bool swap, const std::vector<UInt8>& bytes, T& object)
{
    if (swap)
        ReadFromBytes<true>(bytes, object);
    else
        ReadFromBytes<false>(bytes, object);
}

void UseMaterial(Material& material)
{
    material.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    const KavioPropertySheet saved = material.GetSavedProperties();
    for (const auto& entry : saved.m_Floats)
        material.SetFloat(entry.first, entry.second + 1);
    for (const auto& entry : saved.m_Colors)
    {
        material.SetColor(entry.first, entry.second);
        material.SetColorComponent(entry.first, 3, 0.5f);
        material.GetColor(entry.first);
    }
    for (const auto& entry : saved.m_TexEnvs)
    {
        material.SetTextureScaleOffsetComponent(entry.first, 2, 0.25f);
        material.GetTextureScale(entry.first);
        material.GetTexture(entry.first);
    }
    const std::vector<std::string> keywords = material.GetShaderKeywords();
    for (const std::string& keyword : keywords)
        material.DisableKeyword(keyword);
    material.SetShaderKeywords(keywords);
    material.SetPass(0);
    material.SetShadowCasterPass(0);
    material.GetActualRenderQueue();
}

void UseComputeShader(ComputeShader& shader)
{
    shader.AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    const std::vector<ComputeShaderCB> buffers = shader.GetConstantBuffers();
    const std::vector<ComputeShaderKernel> kernels = shader.GetKernels();
    const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const ComputeShaderCB& cb : buffers)
        for (const ComputeShaderParam& param : cb.params)
        {
            shader.SetValueParam(param.name, 4, values);
            shader.SetValueParam(param.name, 64, values);
        }
    ComputeBuffer buffer(4, 4, 0);
    buffer.SetData(values, sizeof(values));
    for (size_t k = 0; k < kernels.size(); ++k)
    {
        for (const ComputeShaderResource& texture : kernels[k].textures)
            shader.SetTexture(int(k), texture.name, TextureID(7));
        for (const ComputeShaderResource& in : kernels[k].inBuffers)
            shader.SetBuffer(int(k), in.name, buffer.GetBufferID());
        for (const ComputeShaderResource& out : kernels[k].outBuffers)
            shader.SetBuffer(int(k), out.name, buffer.GetBufferID());
        shader.Dispatch(int(k), 1, 1, 1);
    }
    FUZZ_CHECK(shader.IsAccepted() || shader.GetKernelStates().empty());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    Startup startup;
    RunClassStartup(startup);
    InitializeShaderPropertyGlobals();
    SetGfxDevice(CreateNullGfxDevice());
    gGraphicsCaps.hasComputeShaders = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool swap = (data[0] & 1) != 0;
    const std::vector<UInt8> bytes(data + 1, data + size);
    if (data[0] & 2)
    {
        ComputeShader* shader = Make<ComputeShader>();
        Read(swap, bytes, *shader);
        UseComputeShader(*shader);
        Object::DestroyByInstanceID(shader->GetInstanceID());
    }
    else
    {
        Material* material = Make<Material>();
        Read(swap, bytes, *material);
        UseMaterial(*material);
        Object::DestroyByInstanceID(material->GetInstanceID());
    }
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
