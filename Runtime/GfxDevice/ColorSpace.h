#pragma once

// The colour-space rules of the material layer: material colours are
// authored and saved in gamma space; in linear colour space colours enter
// runtime sheets converted gamma to linear and come back out converted
// linear to gamma (alpha unchanged). 32-bit float arithmetic.

#include "Runtime/Core/Math/Color.h"

enum ColorSpace : int
{
    kUninitializedColorSpace = -1, // no player settings
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// -1 without player settings; 1 when they ask for linear rendering and the
// device reads and writes sRGB; else 0. The player settings' choice is
// recorded with SetPlayerSettingsColorSpace by whoever loads them.
int GetActiveColorSpace();
void SetPlayerSettingsColorSpace(int colorSpace);

ColorRGBA GammaToActiveColorSpace(const ColorRGBA& color);
ColorRGBA ActiveColorSpaceToGamma(const ColorRGBA& color);
