#pragma once

// The Direct3D 11 program classes: one per stage, made from a pass's
// program text (a prefix, then the container as letter pairs). Each keeps
// its container for patching and, for the vertex, pixel and domain stages,
// makes the fog variant of a mode on first request; a variant that failed
// once is not tried again and the draw goes without fog.
//
// Device thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/D3D11/FogPatchD3D11.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class ShaderD3D11 : public GpuProgram
{
public:
    ShaderD3D11(int stage, const char* text);
    ~ShaderD3D11() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;
    // Makes variants[mode]; the geometry and hull stages use their base object.
    virtual bool PrepareFogVariant(int mode);

    // The object to bind for a fog mode; `failed` when the mode's variant
    // cannot be made (the draw then goes without fog).
    ID3D11DeviceChild* GetShaderForFog(int mode, bool domainShaderBound, bool& failed);
    int GetLevel() const { return m_Level; }
    const std::vector<uint8_t>& GetBytecode() const { return m_Bytecode; }
    ID3D11DeviceChild* GetVariant(int mode) const { return m_Variants[mode]; }
    int GetInputSignature() const { return m_InputSignature; }

protected:
    ID3D11DeviceChild* CreateObject(const uint8_t* bytes, size_t size) const;
    bool PatchVariant(FogPatchStage stage, int mode, const char* patchMessage, const char* createMessage,
                      const char* nameFormat);

    int m_Level = 0;
    ID3D11DeviceChild* m_Variants[4] = {};
    std::vector<uint8_t> m_Bytecode;
    uint32_t m_FailedVariants = 0;
    int m_InputSignature = 0;
};

class VertexShaderD3D11 final : public ShaderD3D11
{
public:
    explicit VertexShaderD3D11(const char* text) : ShaderD3D11(kGpuProgramVertex, text) {}
    bool PrepareFogVariant(int mode) override;
};
class PixelShaderD3D11 final : public ShaderD3D11
{
public:
    explicit PixelShaderD3D11(const char* text) : ShaderD3D11(kGpuProgramFragment, text) {}
    bool PrepareFogVariant(int mode) override;
};
class GeometryShaderD3D11 final : public ShaderD3D11
{
public:
    explicit GeometryShaderD3D11(const char* text) : ShaderD3D11(kGpuProgramGeometry, text) {}
};
class HullShaderD3D11 final : public ShaderD3D11
{
public:
    explicit HullShaderD3D11(const char* text) : ShaderD3D11(kGpuProgramHull, text) {}
};
class DomainShaderD3D11 final : public ShaderD3D11
{
public:
    explicit DomainShaderD3D11(const char* text) : ShaderD3D11(kGpuProgramDomain, text) {}
    bool PrepareFogVariant(int mode) override;
};

// The text of a container as the program text's letter pairs, behind a prefix.
std::string EncodeProgramText(const char* prefix, const std::vector<uint8_t>& container);
