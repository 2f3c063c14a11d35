/*
 * Records the colour space chosen by the player settings and converts colours according to it.
 * Both ColorRGBA conversions ask GetActiveColorSpace on each call and return the colour unchanged
 * unless linear is active. Linear therefore takes effect only once the setting is recorded and
 * gGraphicsCaps reports sRGB support.
 */
#include "Runtime/GfxDevice/ColorSpace.h"

#include <cmath>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct ColorSpaceState
{
    int playerSettingsColorSpace = kUninitializedColorSpace;
};
ColorSpaceState s_ColorSpaceState;

void ResetColorSpaceState()
{
    s_ColorSpaceState = ColorSpaceState();
}
const bool s_ColorSpaceStateResetRegistered = RegisterStateReset(ResetColorSpaceState, kStateResetGraphicsDevice);
} // namespace

float LinearToGammaSpace(float value)
{
    // Negative input stops here, before std::pow, which gives NaN for a negative base with a
    // fractional exponent.
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    // At 1 this gives 1.055 - 0.055 = 1, the same as the branch for larger values, so the curve
    // has no jump there.
    if (value <= 1.0f)
        return 1.055f * std::pow(value, 0.41666f) - 0.055f;
    return std::pow(value, 0.41666f);
}

void SetPlayerSettingsColorSpace(int colorSpace)
{
    s_ColorSpaceState.playerSettingsColorSpace = colorSpace;
}

int GetActiveColorSpace()
{
    const int colorSpace = s_ColorSpaceState.playerSettingsColorSpace;
    if (colorSpace == kUninitializedColorSpace)
        return kUninitializedColorSpace;
    // A linear request without sRGB support falls back to gamma.
    return colorSpace == kLinearColorSpace && gGraphicsCaps.hasSRGBReadWrite ? kLinearColorSpace
                                                                                              : kGammaColorSpace;
}

ColorRGBA GammaToActiveColorSpace(const ColorRGBA& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    return ColorRGBA(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}

ColorRGBA ActiveColorSpaceToGamma(const ColorRGBA& color)
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return color;
    return ColorRGBA(LinearToGammaSpace(color.r), LinearToGammaSpace(color.g), LinearToGammaSpace(color.b), color.a);
}
