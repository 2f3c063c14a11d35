#pragma once

// The text patches that make fog variants of shader-model-3 programs (which
// have no fixed-function fog): the vertex shader writes the position's z to
// output o9, the pixel shader reads it as v9 and mixes its colour with the
// fog colour by the mode's factor. Plain text functions; any thread.

#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// The largest register number declared with "dcl_..." for the letter ('o',
// 'v'), or -1.
int FindMaxDeclaredRegister(const std::string& text, char letter);
// The highest constant register the text defines with "def c", or -1.
int FindMaxDefinedConstant(const std::string& text);
// Inserts "dcl_fog <name>\n" as the line after the version line.
bool InsertFogDeclaration(std::string& text, const char* registerName);
bool PatchVertexShaderFog(std::string& text);
bool PatchPixelShaderFog(std::string& text, FogMode mode, int colorRegister, int paramRegister);

// The two fog registers of a patched pixel shader: the colour, and
// (density x 1.2011224, density x 1.442695, s, t) with s, t the linear
// mode's -1 / (end - start) and end / (end - start) (0 when start and end
// are closer than 0.0001, and for the other modes).
void ComputeFogConstants(const GfxFogParams& fog, FogMode mode, float outColor[4], float outParams[4]);

// The fog colour register of a pixel program: one past the highest register
// its parameters use (highestParameterRegister, -1 for none) and its "def c"
// lines define. -1 when the colour and parameter registers would not both
// fit in the 256 registers: such a program gets no fog variant.
int FindFogRegister(int highestParameterRegister, const std::string& text);
