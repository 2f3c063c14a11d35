/*
 * Builds Direct3D 9 shader programs from text and sends their parameters to the device. A program
 * makes its plain shader, slot 0 of m_Shaders, on construction; only shader-model-3 programs keep
 * their text, from which the fog getters build and cache a variant per mode on demand. Applying a
 * program walks the packed buffer in the parameter set's own order, values first and textures
 * after, so buffer and set must belong together. For a pixel program the fog getter has to run for
 * a mode before ApplyGpuProgram can send that mode's fog constants, because the getter picks their
 * registers.
 */
#include "Runtime/GfxDevice/D3D/D3D9GpuPrograms.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/D3D/D3D9Context.h"
#include "Runtime/GfxDevice/D3D/D3D9FogPatching.h"
#include "Runtime/GfxDevice/D3D/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/Shaders/ParseShaderText.h"

namespace
{
// Assembly errors name the shader being loaded.
const char* LoadingShaderName()
{
    return GetLastParsedShaderName().c_str();
}

bool StartsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The entry is copied out by bytes because its place in the packed buffer carries no promise of
// alignment for a TextureBinding.
TextureBinding ReadBinding(const uint8_t* at)
{
    TextureBinding binding;
    std::memcpy(&binding, at, sizeof(binding));
    return binding;
}

// Writes the value parameters of a set from its packed buffer into a stage's
// constant cache: a vector is one register (an unchanged clean one is not
// sent again), a matrix is its 16 floats as four rows. Answers where the
// texture entries start.
const uint8_t* ApplyProgramValues(const GpuProgramParameters& params, ShaderConstantCache& cache, const uint8_t* at)
{
    for (const GpuProgramParameters::ValueParameter& p : params.GetValueParams())
    {
        if (p.m_RowCount == 1 && p.m_ArraySize == 1)
        {
            float value[4];
            std::memcpy(value, at, sizeof(value));
            cache.SetConstants(p.m_Index, value, 1);
            at += GpuProgramParameters::kVectorValueSize;
            continue;
        }
        float m[16];
        std::memcpy(m, at + 4, sizeof(m));
        float rows[16];
        // Transposes the matrix: rows[1] takes m[4] and rows[4] takes m[1], so each register
        // receives four floats that lie 16 bytes apart in the buffer.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rows[r * 4 + c] = m[c * 4 + r];
        cache.SetConstants(p.m_Index, rows, 4);
        // The packer gives every matrix the same room: its count word and
        // sixteen floats.
        at += GpuProgramParameters::kMatrixValueSize;
    }
    return at;
}

// Null stands for a family other than these two. A program whose shader could not be made is still
// returned, with its failed flag set by the constructor.
GpuProgram* MakeD3D9Program(GpuProgramFamily family, int, const char* text, CreateGpuProgramOutput&)
{
    switch (family)
    {
    case kGpuFamilyD3D9Vertex: return KAVIO_NEW(D3D9VertexProgram, kMemShader, text);
    case kGpuFamilyD3D9Pixel: return KAVIO_NEW(D3D9PixelProgram, kMemShader, text);
    default: return nullptr;
    }
}
} // namespace

// A matrix takes four registers, so it reaches its index plus 3. With a vector at 5, a value
// matrix at 8 and a used built-in matrix at 0 the answer is 11, and the search for fog registers
// starts from there.
int FindHighestParameterRegister(const GpuProgramParameters* params)
{
    int highest = -1;
    if (!params)
        return highest;
    for (const GpuProgramParameters::ValueParameter& p : params->GetValueParams())
    {
        const int count = p.m_RowCount == 1 ? 1 : 4;
        if (p.m_Index + count - 1 > highest)
            highest = p.m_Index + count - 1;
    }
    const BuiltinShaderParamIndices& builtins = params->GetBuiltinParams();
    for (const BuiltinShaderParamIndices::MatrixParamData& m : builtins.mat)
        if (m.IsUsed() && m.gpuIndex + 3 > highest)
            highest = m.gpuIndex + 3;
    return highest;
}

// Vertex programs.

D3D9VertexProgram::D3D9VertexProgram(const char* text) : GpuProgram(kGpuProgramVertex)
{
    const bool model3 = StartsWith(text, "vs_3_0");
    // Refused before any assembly: every slot of m_Shaders stays null, so the getters answer null
    // for such a program.
    if (model3 && GetGraphicsCaps().shaderCaps < 30)
    {
        SetFailed(true);
        return;
    }
    // Text with neither prefix, null included, counts as model 2.
    m_ShaderModel = model3 ? 3 : (StartsWith(text, "vs_1_1") ? 1 : 2);
    const std::string source = text ? text : "";
    m_Shaders[0] = CreateVertexShaderFromText(GetD3DDevice(), source, LoadingShaderName());
    if (!m_Shaders[0])
    {
        SetFailed(true);
        return;
    }
    // For the other models m_Source stays empty, which is how GetVertexShaderForFog knows to
    // answer the plain shader for any mode.
    if (model3)
        m_Source = source;
}

D3D9VertexProgram::~D3D9VertexProgram()
{
    for (IDirect3DVertexShader9*& shader : m_Shaders)
        if (shader)
        {
            shader->Release();
            shader = nullptr;
        }
}

// Fog variants count as well as the plain shader. The null test matters because slots not made yet
// are null, and a null argument would otherwise match them.
bool D3D9VertexProgram::HoldsShader(const IDirect3DVertexShader9* shader) const
{
    for (const IDirect3DVertexShader9* own : m_Shaders)
        if (own && own == shader)
            return true;
    return false;
}

// A mode outside the table, or a program without kept text, gets the plain shader and is no
// failure. Otherwise a cached variant is used, or one attempt is made to patch, assemble and
// create it.
IDirect3DVertexShader9* D3D9VertexProgram::GetVertexShaderForFog(int mode, bool& fogFailed)
{
    fogFailed = false;
    if (mode <= 0 || mode >= kFogModeCount || m_Source.empty())
        return m_Shaders[0];
    if (m_Shaders[mode])
        return m_Shaders[mode];
    if (!(m_FailedModes & (1u << mode)))
    {
        std::string text = m_Source;
        if (PatchVertexShaderFog(text))
        {
            const std::vector<uint32_t> tokens = AssembleShaderText(text, LoadingShaderName());
            IDirect3DDevice9* device = GetD3DDevice();
            if (!tokens.empty() && device)
            {
                IDirect3DVertexShader9* shader = nullptr;
                if (D3DFailed(device->CreateVertexShader(tokens.data(), &shader)) || !shader)
                    PrintToLog("D3D vertex shader create error for patched fog mode %d shader %s\n", mode,
                               text.c_str());
                else
                    m_Shaders[mode] = shader;
            }
        }
        if (m_Shaders[mode])
            return m_Shaders[mode];
    }
    fogFailed = true;
    // Mode 2 sets the bit of value 4. Later calls for that mode then skip the patching and come
    // straight here, so fogFailed is reported on each of them and not just the first.
    m_FailedModes |= 1u << mode;
    return m_Shaders[0];
}

void D3D9VertexProgram::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    GfxDeviceD3D9* device = GetRealGfxDeviceD3D9();
    if (!device || !buffer)
        return;
    const uint8_t* at = ApplyProgramValues(params, device->VertexConstants(), buffer);
    // The texture entries are the last part of the buffer to be read, so leaving them unread here
    // disturbs nothing.
    if (!GetGraphicsCaps().hasVertexTextures)
        return;
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        const TextureBinding binding = ReadBinding(at);
        device->SetTexture(kShaderVertex, t.m_Index, 0, binding.textureID, binding.GetDimension(), 0.0f);
        at += GpuProgramParameters::kTextureValueSize;
    }
}

// Pixel programs.

D3D9PixelProgram::D3D9PixelProgram(const char* text) : GpuProgram(kGpuProgramFragment)
{
    const bool model3 = StartsWith(text, "ps_3_0");
    if (model3 && GetGraphicsCaps().shaderCaps < 30)
    {
        SetFailed(true);
        return;
    }
    m_ShaderModel = model3 ? 3 : 2;
    const std::string source = text ? text : "";
    m_Shaders[0] = CreatePixelShaderFromText(GetD3DDevice(), source, LoadingShaderName());
    if (!m_Shaders[0])
    {
        SetFailed(true);
        return;
    }
    if (model3)
        m_Source = source;
}

D3D9PixelProgram::~D3D9PixelProgram()
{
    for (IDirect3DPixelShader9*& shader : m_Shaders)
        if (shader)
        {
            shader->Release();
            shader = nullptr;
        }
}

bool D3D9PixelProgram::HoldsShader(const IDirect3DPixelShader9* shader) const
{
    for (const IDirect3DPixelShader9* own : m_Shaders)
        if (own && own == shader)
            return true;
    return false;
}

// The registers are chosen from the parameters passed when a mode is first tried. Once the variant
// is cached, params is no longer looked at and the recorded register stays, since the number is
// written into the patched text.
IDirect3DPixelShader9* D3D9PixelProgram::GetPixelShaderForFog(int mode, const GpuProgramParameters* params)
{
    if (mode <= 0 || mode >= kFogModeCount || m_Source.empty())
        return m_Shaders[0];
    if (m_Shaders[mode])
        return m_Shaders[mode];
    if (m_FailedModes & (1u << mode))
        return m_Shaders[0];
    // A program whose registers leave no room for the two fog registers
    // gets no variant (FindFogRegister answers -1).
    const int color = FindFogRegister(FindHighestParameterRegister(params), m_Source);
    // ApplyGpuProgram reads this to know where the colour goes; the parameters go in the register
    // after it.
    m_FogRegister[mode] = color;
    std::string text = m_Source;
    IDirect3DDevice9* device = GetD3DDevice();
    if (color >= 0 && device && PatchPixelShaderFog(text, FogMode(mode), color, color + 1))
    {
        const std::vector<uint32_t> tokens = AssembleShaderText(text, LoadingShaderName());
        if (!tokens.empty())
        {
            IDirect3DPixelShader9* shader = nullptr;
            if (D3DFailed(device->CreatePixelShader(tokens.data(), &shader)) || !shader)
                PrintToLog("D3D pixel shader create error for patched fog mode %d shader %s\n", mode, text.c_str());
            else
                m_Shaders[mode] = shader;
        }
    }
    if (m_Shaders[mode])
        return m_Shaders[mode];
    // Reached on any failure: no room for registers, no device, a refused patch, failed assembly
    // or failed creation.
    m_FailedModes |= 1u << mode;
    return m_Shaders[0];
}

void D3D9PixelProgram::ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer)
{
    GfxDeviceD3D9* device = GetRealGfxDeviceD3D9();
    if (!device || !buffer)
        return;
    const uint8_t* at = ApplyProgramValues(params, device->PixelConstants(), buffer);
    for (const GpuProgramParameters::TextureParameter& t : params.GetTextureParams())
    {
        device->ApplyTextureBinding(t.m_Index, t.m_SamplerIndex, ReadBinding(at));
        at += GpuProgramParameters::kTextureValueSize;
    }
    // The fog constants come from the device's fog state and not from the packed buffer, so they
    // are written again with each application of the program.
    const GfxFogParams& fog = device->GetFogParams();
    const int mode = int(fog.mode);
    if (m_Source.empty() || mode < 1 || mode >= kFogModeCount || (m_FailedModes & (1u << mode)))
        return;
    // Still -1 while GetPixelShaderForFog has not tried this mode; no register is known then and
    // nothing is written.
    const int color = m_FogRegister[mode];
    if (color < 0)
        return;
    float colorValue[4], params4[4];
    ComputeFogConstants(fog, fog.mode, colorValue, params4);
    device->PixelConstants().SetConstants(color, colorValue, 1);
    device->PixelConstants().SetConstants(color + 1, params4, 1);
}

void RegisterD3D9GpuProgramFactories()
{
    // Both families share one factory function, which tells them apart by its family argument.
    SetGpuProgramFactory(kGpuFamilyD3D9Vertex, &MakeD3D9Program);
    SetGpuProgramFactory(kGpuFamilyD3D9Pixel, &MakeD3D9Program);
}
