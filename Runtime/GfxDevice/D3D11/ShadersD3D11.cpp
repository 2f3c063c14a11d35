/*
 * Turns program text into Direct3D 11 shader objects, makes their fog variants on request, and
 * hands a program its constants and textures when it is applied. Construction decodes the text
 * into m_Bytecode and creates the plain object in m_Variants[0]. GetShaderForFog later fills slots
 * 1 to 3 through the virtual PrepareFogVariant, which either patches a copy of that container or
 * shares the plain object. Failed modes are remembered as bits in m_FailedVariants.
 * ApplyGpuProgram walks a packed value buffer whose order must match the parameter lists.
 */
#include "Runtime/GfxDevice/D3D11/ShadersD3D11.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"
#include "Runtime/GfxDevice/D3D11/D3D11Context.h"
#include "Runtime/GfxDevice/D3D11/GfxDeviceD3D11.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TexEnv.h"

namespace
{
const char* const kStageNames[6] = {"", "VS", "PS", "GS", "HS", "DS"};
}

// The high four bits go first, as one letter from 'a' to 'p' per half: the byte 0x3F becomes "dp".
// An empty container leaves just the prefix.
std::string EncodeProgramText(const char* prefix, const std::vector<uint8_t>& container)
{
    std::string text = prefix;
    for (uint8_t b : container)
    {
        text += char('a' + (b >> 4));
        text += char('a' + (b & 15));
    }
    return text;
}

ShaderD3D11::ShaderD3D11(int stage, const char* text) : GpuProgram(stage)
{
    DecodeProgramText(text, gGraphicsCaps.d3d11.featureLevel, m_Bytecode, m_Level);
    // This works on m_Bytecode itself, so it has to come before the signature is registered and
    // the object is created from the same bytes.
    if (m_Level < 4 && gGraphicsCaps.d3d11.isAdreno3xxLevel9)
        StripPartialPrecision(m_Bytecode);
    if (stage == kGpuProgramVertex)
        if (GfxDeviceD3D11* device = GetRealGfxDeviceD3D11())
            m_InputSignature = device->RegisterInputSignature(m_Bytecode.data(), m_Bytecode.size());
    m_Variants[0] = CreateObject(m_Bytecode.data(), m_Bytecode.size());
    // The instance stays constructed with m_Failed set and slot 0 null, so GetShaderForFog can
    // return null for it.
    if (m_Variants[0] == nullptr)
    {
        PrintToLog("D3D shader create error for shader %s\n", text);
        m_Failed = true;
        return;
    }
    char name[32];
    // The number is the length of the program text; fog variants are named by their container size
    // instead.
    std::snprintf(name, sizeof name, "%s-%d", kStageNames[stage], int(std::strlen(text)));
    SetDebugNameD3D11(m_Variants[0], name);
}

ShaderD3D11::~ShaderD3D11()
{
    // Two slots may hold the same object, but each filled slot owns its own reference, so one
    // Release per slot balances the count.
    for (ID3D11DeviceChild*& v : m_Variants)
        if (v != nullptr)
        {
            v->Release();
            v = nullptr;
        }
}

// A creation that fails leaves s null, and callers test for that null rather than for a result
// code. The one reference returned belongs to the caller.
ID3D11DeviceChild* ShaderD3D11::CreateObject(const uint8_t* bytes, size_t size) const
{
    ID3D11Device* device = GetD3D11Device();
    if (device == nullptr)
        return nullptr;
    switch (m_Kind)
    {
    case kGpuProgramVertex:
    {
        ID3D11VertexShader* s = nullptr;
        device->CreateVertexShader(bytes, size, nullptr, &s);
        return s;
    }
    case kGpuProgramFragment:
    {
        ID3D11PixelShader* s = nullptr;
        device->CreatePixelShader(bytes, size, nullptr, &s);
        return s;
    }
    case kGpuProgramGeometry:
    {
        ID3D11GeometryShader* s = nullptr;
        device->CreateGeometryShader(bytes, size, nullptr, &s);
        return s;
    }
    case kGpuProgramHull:
    {
        ID3D11HullShader* s = nullptr;
        device->CreateHullShader(bytes, size, nullptr, &s);
        return s;
    }
    case kGpuProgramDomain:
    {
        ID3D11DomainShader* s = nullptr;
        device->CreateDomainShader(bytes, size, nullptr, &s);
        return s;
    }
    default: return nullptr;
    }
}

// For stages that need no patch, the plain object also serves as the variant. The AddRef gives the
// new slot its own reference; without it the destructor would release the object once too often.
bool ShaderD3D11::PrepareFogVariant(int mode)
{
    if (m_Variants[0] == nullptr)
        return false;
    m_Variants[0]->AddRef();
    m_Variants[mode] = m_Variants[0];
    return true;
}

bool ShaderD3D11::PatchVariant(FogPatchStage stage, int mode, const char* patchMessage, const char* createMessage,
                               const char* nameFormat)
{
    // Level-9 programs run where fog is off.
    if (m_Level < 4)
        return false;
    // Patching a copy keeps m_Bytecode as the constructor left it, so mode 2 starts from the plain
    // program even after mode 1 was made.
    std::vector<uint8_t> copy = m_Bytecode;
    if (!PatchContainerForFog(copy, stage, mode))
    {
        PrintToLog(patchMessage, mode);
        return false;
    }
    m_Variants[mode] = CreateObject(copy.data(), copy.size());
    if (m_Variants[mode] == nullptr)
    {
        PrintToLog(createMessage, mode);
        return false;
    }
    char name[48];
    std::snprintf(name, sizeof name, nameFormat, int(copy.size()), mode);
    SetDebugNameD3D11(m_Variants[mode], name);
    return true;
}

bool VertexShaderD3D11::PrepareFogVariant(int mode)
{
    return PatchVariant(kFogPatchVertex, mode, "DX11: failed to patch vertex shader for fog mode %d\n",
                        "D3D11 shader create error for VS with fog mode %i\n", "VS-%d-fog-%d");
}

bool PixelShaderD3D11::PrepareFogVariant(int mode)
{
    return PatchVariant(kFogPatchPixel, mode, "DX11: failed to patch pixel shader for fog mode %d\n",
                        "D3D11 shader create error for PS with fog mode %i\n", "PS-%d-fog-%d");
}

bool DomainShaderD3D11::PrepareFogVariant(int mode)
{
    return PatchVariant(kFogPatchDomain, mode, "DX11: failed to patch domain shader for fog mode %d\n",
                        "D3D11 shader create error for DS with fog mode %i\n", "DS-%d-fog-%d");
}

// Modes outside 1 to 3 mean the plain object and do not count as failures. Otherwise a cached
// variant wins, then a remembered failure, then a first build. After mode 2 fails, bit 2 (value 4)
// is set, and later requests return the plain object with failed set, without patching again.
ID3D11DeviceChild* ShaderD3D11::GetShaderForFog(int mode, bool domainShaderBound, bool& failed)
{
    failed = false;
    if (mode <= 0 || mode > 3)
        return m_Variants[0];
    if (m_Variants[mode] != nullptr)
        return m_Variants[mode];
    if (m_FailedVariants & (1u << mode))
    {
        failed = true;
        return m_Variants[0];
    }
    // Under a domain program the domain stage carries the fog coordinate.
    if (m_Kind == kGpuProgramVertex && domainShaderBound)
        return m_Variants[0];
    // The return above sets no failure bit, so the variant can still be built once the vertex
    // program runs without a domain program.
    if (PrepareFogVariant(mode))
        return m_Variants[mode];
    m_FailedVariants |= 1u << mode;
    failed = true;
    return m_Variants[0];
}

// The buffer holds the constant values, grouped by constant buffer, followed by the texture
// bindings. When it is null, the constant buffers are still bound, but no values or textures are
// set.
void ShaderD3D11::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    GfxDeviceD3D11* device = GetRealGfxDeviceD3D11();
    if (device == nullptr)
        return;
    if (m_Kind == kGpuProgramVertex)
        device->SetCurrentInputSignature(m_InputSignature);
    ConstantBuffersD3D11& cbs = device->GetConstantBuffers();
    cbs.ResetStage(m_Kind);
    const uint8_t* p = buffer;
    const std::vector<GpuProgramParameters::ConstantBuffer>& buffers = params.GetConstantBuffers();
    for (size_t slot = 0; slot < buffers.size(); ++slot)
    {
        const GpuProgramParameters::ConstantBuffer& cb = buffers[slot];
        // The buffer's place in the set is its bind slot.
        const int index = cbs.SetBinding(cb.m_Name, m_Kind, int(slot), cb.m_Size);
        for (const GpuProgramParameters::ValueParameter& v : cb.m_ValueParams)
        {
            if (p == nullptr)
                break;
            if (v.m_RowCount <= 1)
            {
                float values[4];
                std::memcpy(values, p, sizeof values);
                p += GpuProgramParameters::kVectorValueSize;
                uint8_t bytes[16];
                if (v.m_Type == 1) // integer-typed: truncated
                    for (int i = 0; i < 4; ++i)
                    {
                        // The conversion drops the fraction, 2.9 to 2 and -2.9 to -2, and memcpy
                        // then stores the integer's own bits instead of a float's.
                        const int32_t n = int32_t(values[i]);
                        std::memcpy(bytes + 4 * i, &n, 4);
                    }
                else
                    std::memcpy(bytes, values, 16);
                // By now p has moved past the record, so a negative index skips the write without
                // shifting the values that follow. Three columns write 12 bytes; m_ColCount must
                // stay within 4, the room in bytes.
                if (index >= 0)
                    cbs.SetConstant(index, v.m_Index, bytes, 4 * v.m_ColCount);
            }
            else
            {
                // A matrix record is an element count followed by floats. At most 16 are copied
                // and absent ones stay zero, while p advances by the fixed record size whatever
                // the count says.
                uint32_t count = 0;
                std::memcpy(&count, p, 4);
                float m[16] = {};
                std::memcpy(m, p + 4, 4 * (count < 16 ? count : 16));
                p += GpuProgramParameters::kMatrixValueSize;
                if (index >= 0)
                    cbs.SetConstant(index, v.m_Index, m, 64);
            }
        }
    }
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        if (p == nullptr)
            break;
        TextureBinding binding;
        std::memcpy(&binding, p, sizeof binding);
        p += GpuProgramParameters::kTextureValueSize;
        // Mip bias is passed on for the fragment stage; the other stages get 0.
        device->SetTexture(m_Kind, t.m_Index, t.m_SamplerIndex, binding.textureID, binding.GetDimension(),
                           m_Kind == kGpuProgramFragment ? binding.mipBias : 0.0f);
    }
}
