#pragma once

// The colour-space rules of the material layer: material colours are
// authored and saved in gamma space; in linear colour space colours enter
// runtime sheets converted gamma to linear and come back out converted
// linear to gamma (alpha unchanged). 32-bit float arithmetic.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/FloatFunctions.h" // GammaToLinearSpace

enum ColorSpace : int
{
    kUninitializedColorSpace = -1, // no player settings
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

// x <= 0: 0; x <= 0.0031308: 12.92 x; x <= 1: 1.055 x^0.41666 - 0.055;
// above: x^0.41666 (the exponent is 0.41666, not exactly 1/2.4).
float LinearToGammaSpace(float value);

// -1 without player settings; 1 when they ask for linear rendering and the
// device reads and writes sRGB; else 0. The player settings' choice is
// recorded with SetPlayerSettingsColorSpace by whoever loads them.
int GetActiveColorSpace();
void SetPlayerSettingsColorSpace(int colorSpace);

ColorRGBA GammaToActiveColorSpace(const ColorRGBA& color);
ColorRGBA ActiveColorSpaceToGamma(const ColorRGBA& color);
