/*
 * Turns shader assembly text into Direct3D 9 shader objects in two steps: the assembler makes a
 * list of tokens, and the device makes a shader from them. Callers that patch text can stop after
 * the first step and create the shader themselves. An empty token list is the one sign of failed
 * assembly, so both creators test for it before they use the device.
 */
#include "Runtime/GfxDevice/D3D/D3D9ShaderAssembly.h"

#include "PlatformLayers/Direct3D/D3DXAssembler.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"

std::vector<uint32_t> AssembleShaderText(const std::string& text, const char* shaderName)
{
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr,
                                          D3DXSHADER_SKIPVALIDATION, &shader, &errors);
    std::vector<uint32_t> tokens;
    if (!D3DFailed(hr) && shader)
    {
        const uint32_t* words = static_cast<const uint32_t*>(shader->GetBufferPointer());
        // The buffer size is in bytes and a token has four. The tokens are copied because the
        // buffer's memory goes away with the Release below.
        tokens.assign(words, words + shader->GetBufferSize() / 4);
    }
    else if (errors && errors->GetBufferSize() > 1)
    {
        // The last byte is the text's terminator and is left out: a buffer of 6 bytes gives a
        // message of 5 characters. A failure that brings no message just yields the empty list.
        const std::string message(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize() - 1);
        ErrorString(Format("Shader error in '%s': D3D shader assembly failed with: %s\nShader Assembly: %s",
                           shaderName ? shaderName : "", message.c_str(), text.c_str())
                        .c_str());
    }
    // Either buffer may be set whatever the result, so each is released on its own test.
    if (shader)
        shader->Release();
    if (errors)
        errors->Release();
    return tokens;
}

IDirect3DVertexShader9* CreateVertexShaderFromText(IDirect3DDevice9* device, const std::string& text,
                                                   const char* shaderName)
{
    const std::vector<uint32_t> tokens = AssembleShaderText(text, shaderName);
    // Assembly runs before the device is tested, so errors in the text are logged even when there
    // is no device.
    if (tokens.empty() || !device)
        return nullptr;
    IDirect3DVertexShader9* shader = nullptr;
    if (D3DFailed(device->CreateVertexShader(tokens.data(), &shader)) || !shader)
    {
        PrintToLog("D3D shader create error for shader %s\n", text.c_str());
        return nullptr;
    }
    return shader;
}

IDirect3DPixelShader9* CreatePixelShaderFromText(IDirect3DDevice9* device, const std::string& text,
                                                 const char* shaderName)
{
    const std::vector<uint32_t> tokens = AssembleShaderText(text, shaderName);
    if (tokens.empty() || !device)
        return nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    if (D3DFailed(device->CreatePixelShader(tokens.data(), &shader)) || !shader)
    {
        PrintToLog("D3D shader create error for shader %s\n", text.c_str());
        return nullptr;
    }
    // The caller receives the reference that creation made and has to release it.
    return shader;
}
