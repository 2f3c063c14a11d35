#include "Runtime/GfxDevice/ColorSpace.h"

#include <cmath>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
int s_PlayerSettingsColorSpace = kUninitializedColorSpace;

bool s_ColorSpaceResetRegistered = RegisterStateReset([] { s_PlayerSettingsColorSpace = kUninitializedColorSpace; }, 0);
} // namespace

float LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return 12.92f * value;
    if (value <= 1.0f)
        return 1.055f * std::pow(value, 0.41666f) - 0.055f;
    return std::pow(value, 0.41666f);
}

void SetPlayerSettingsColorSpace(int colorSpace)
{
    s_PlayerSettingsColorSpace = colorSpace;
}

int GetActiveColorSpace()
{
    if (s_PlayerSettingsColorSpace == kUninitializedColorSpace)
        return kUninitializedColorSpace;
    return s_PlayerSettingsColorSpace == kLinearColorSpace && gGraphicsCaps.hasSRGBReadWrite ? kLinearColorSpace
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
