#pragma once

// Shader-assembly text to Direct3D 9 shaders through the assembler: the
// programs, the combiner pixel shaders and the generated vertex shaders all
// come this way. A failure is logged with the shader's name, the
// assembler's message and the text, and gives no shader.

#include <string>
#include <vector>

#include "PlatformLayers/Direct3D/D3D9.h"

// The tokens, or an empty list after logging "Shader error in '%s': D3D
// shader assembly failed with: %s\nShader Assembly: %s".
std::vector<uint32_t> AssembleShaderText(const std::string& text, const char* shaderName);
// Assembles and creates; null (logged "D3D shader create error for shader
// %s\n" when the device refuses the tokens) on failure.
IDirect3DVertexShader9* CreateVertexShaderFromText(IDirect3DDevice9* device, const std::string& text,
                                                   const char* shaderName);
IDirect3DPixelShader9* CreatePixelShaderFromText(IDirect3DDevice9* device, const std::string& text,
                                                 const char* shaderName);
