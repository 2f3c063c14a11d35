#pragma once

// The Direct3D 9 programs: shader-assembly text made into a vertex or pixel
// shader, and, for shader-model-3 text (which has no fixed-function fog),
// one patched variant per fog mode made on first use. A variant that cannot
// be made is remembered and never tried again: the draw then goes without
// fog. Device thread.

#include <string>

#include "PlatformLayers/Direct3D/D3D9.h"
#include "Runtime/GfxDevice/GpuProgram.h"

class D3D9VertexProgram : public GpuProgram
{
public:
    explicit D3D9VertexProgram(const char* text);
    ~D3D9VertexProgram() override;
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    // The shader for the fog mode; when the mode's variant cannot be made,
    // the plain shader with fogFailed set.
    IDirect3DVertexShader9* GetVertexShaderForFog(int mode, bool& fogFailed);
    IDirect3DVertexShader9* GetShader(int mode) const { return m_Shaders[mode & 3]; }
    bool HoldsShader(const IDirect3DVertexShader9* shader) const;
    int GetShaderModel() const { return m_ShaderModel; }
    const std::string& GetSourceText() const { return m_Source; }
    uint32_t GetFailedFogModes() const { return m_FailedModes; }

private:
    std::string m_Source; // shader-model-3 programs only
    IDirect3DVertexShader9* m_Shaders[kFogModeCount] = {};
    int m_ShaderModel = 2;
    uint32_t m_FailedModes = 0;
};

class D3D9PixelProgram : public GpuProgram
{
public:
    explicit D3D9PixelProgram(const char* text);
    ~D3D9PixelProgram() override;
    void ApplyGpuProgram(const GpuProgramParameters& params, const uint8_t* buffer) override;

    IDirect3DPixelShader9* GetPixelShaderForFog(int mode, const GpuProgramParameters* params);
    IDirect3DPixelShader9* GetShader(int mode) const { return m_Shaders[mode & 3]; }
    bool HoldsShader(const IDirect3DPixelShader9* shader) const;
    int GetShaderModel() const { return m_ShaderModel; }
    int GetFogColorRegister(int mode) const { return m_FogRegister[mode & 3]; }
    uint32_t GetFailedFogModes() const { return m_FailedModes; }

private:
    std::string m_Source;
    IDirect3DPixelShader9* m_Shaders[kFogModeCount] = {};
    int m_FogRegister[kFogModeCount] = {-1, -1, -1, -1};
    int m_ShaderModel = 2;
    uint32_t m_FailedModes = 0;
};

// The highest register a parameter set's values and used built-in matrices
// reach, -1 for none (the start of the fog-register search).
int FindHighestParameterRegister(const GpuProgramParameters* params);

// Installs the constructors of the "vs_" and "ps_" program families.
void RegisterD3D9GpuProgramFactories();
