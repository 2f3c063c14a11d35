/*
 * Rates and colours lights for one object and folds directional lights into spherical harmonics.
 * Importance and colour take a local light's falloff from its AttenuateApprox, which directional
 * lights skip. On the SH side the basis is scaled by the light's colour and summed into the
 * caller's 27 floats, which SHSetShaderConstants then packs into seven vectors.
 */
#include "Runtime/Lighting/LightFunctions.h"

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/Light.h"

float LightAttenuationConstant(float range)
{
    return 25.0f / (range * range);
}

float LightAttenuateNormalized(float d)
{
    const float a = 1.0f / (1.0f + 25.0f * d);
    if (d < 0.64f)
        return a;
    if (d > 1.0f)
        return 0.0f;
    // At d = 0.82 the raw falloff 1 / 21.5 = 0.047 is halved to 0.023, since (0.82 - 0.64) / 0.36
    // = 0.5. The factor starts at 1, so there is no step at 0.64.
    return a * (1.0f - (d - 0.64f) / 0.36f);
}

namespace
{
float Luminance(const ColorRGBA& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}
} // namespace

float GetLightImportance(const Vector3f& objectPosition, const Light& light)
{
    float importance = Luminance(light.GetColor()) * light.GetIntensity();
    if (light.GetType() == kLightTypeDirectional)
    {
        // A shadowed light of luminance 0.1 scores 1.6 and so beats an unshadowed white one at 1.
        if (light.GetShadowType() != 0)
            importance *= 16.0f;
    }
    else
        importance *= light.AttenuateApprox(SqrMagnitude(objectPosition - light.GetWorldPosition()));
    return importance;
}

ColorRGBA GetLightColorAtObject(const AABB& bounds, const Vector3f& position, const Light& light, float scale)
{
    const ColorRGBA color = GammaToActiveColorSpace(light.GetColor());
    if (light.GetType() == kLightTypeDirectional)
    {
        const float intensity = light.GetIntensity();
        return ColorRGBA(color.r * intensity, color.g * intensity, color.b * intensity, color.a * intensity);
    }
    const Vector3f extents = bounds.m_Extent * scale;
    const float size = SqrMagnitude(extents);
    const float rangeSquared = light.GetRange() * light.GetRange();
    float intensity = light.GetIntensity();
    // Both sides are squared lengths. An object larger than the light's reach is dimmed by their
    // ratio: range 2 against a size of 16 leaves 4 / 16, a quarter of the intensity.
    if (rangeSquared < size)
        intensity = intensity * rangeSquared / size;
    const float distance = SqrMagnitude(position - light.GetWorldPosition());
    // A distance below the object's own size counts as that size, so a light at the object's
    // centre does not reach full strength.
    const float attenuation = light.AttenuateApprox(distance < size ? size : distance);
    const float k = attenuation * intensity;
    return ColorRGBA(color.r * k, color.g * k, color.b * k, color.a * k);
}

// The direction must have unit length; nothing here normalises it.
void SHEvaluateBasis(const Vector3f& d, float out[9])
{
    out[0] = 0.2820948f;
    out[1] = -0.48860252f * d.y;
    out[2] = 0.48860252f * d.z;
    out[3] = -0.48860252f * d.x;
    out[4] = 1.0925485f * d.x * d.y;
    out[5] = -1.0925485f * d.y * d.z;
    out[6] = 0.9461747f * (d.z * d.z - 0.33333334f);
    out[7] = -1.0925485f * d.x * d.z;
    out[8] = 0.54627424f * (d.x * d.x - d.y * d.y);
}

void SHAddDirectionalLight(const Vector3f& direction, const ColorRGBA& color, float outR[9], float outG[9],
                           float outB[9])
{
    float basis[9];
    SHEvaluateBasis(direction, basis);
    const float r = color.r * 2.956793f, g = color.g * 2.956793f, b = color.b * 2.956793f;
    for (int i = 0; i < 9; ++i)
    {
        // Assigned, not added, which lets SHAccumulateDirectionalLight pass uninitialised arrays.
        outR[i] = basis[i] * r;
        outG[i] = basis[i] * g;
        outB[i] = basis[i] * b;
    }
}

void SHAccumulateDirectionalLight(const Vector3f& direction, const ColorRGBA& color, float sh[27])
{
    float r[9], g[9], b[9];
    SHAddDirectionalLight(direction, color, r, g, b);
    for (int i = 0; i < 9; ++i)
    {
        sh[3 * i + 0] += r[i];
        sh[3 * i + 1] += g[i];
        sh[3 * i + 2] += b[i];
    }
}

void SHSetShaderConstants(const float sh[27], Vector4f out[7])
{
    static const float sqrtPi = std::sqrt(3.14159265358979f);
    const float k0 = 1.0f / (2.0f * sqrtPi);
    const float k1 = std::sqrt(3.0f) / (3.0f * sqrtPi);
    const float k2 = std::sqrt(15.0f) / (8.0f * sqrtPi);
    const float k3 = std::sqrt(5.0f) / (16.0f * sqrtPi);
    for (int c = 0; c < 3; ++c)
    {
        const auto coefficient = [&](int i) { return sh[3 * i + c]; };
        // The minus signs undo those in SHEvaluateBasis. Its basis 6 is a multiple of 3z^2 - 1, so
        // the constant part is taken off in w here and the z^2 part goes into the second vector
        // with 3 x k3.
        out[c] = Vector4f(-k1 * coefficient(3), -k1 * coefficient(1), k1 * coefficient(2),
                          k0 * coefficient(0) - k3 * coefficient(6));
        out[3 + c] = Vector4f(k2 * coefficient(4), -k2 * coefficient(5), 3.0f * k3 * coefficient(6),
                              -k2 * coefficient(7));
    }
    out[6] = Vector4f(k2 / 2.0f * sh[24], k2 / 2.0f * sh[25], k2 / 2.0f * sh[26], 1.0f);
}

void SHSetShaderConstants(const float sh[27], GfxDevice& device)
{
    // Looked up once; the loop relies on the seven vectors having consecutive indices from this
    // one.
    static const int first = BuiltinVectorIndex("kavio_SHAr");
    Vector4f vectors[7];
    SHSetShaderConstants(sh, vectors);
    for (int i = 0; i < 7; ++i)
        device.GetBuiltinParamValues().SetVectorParam(first + i, vectors[i]);
}

int BuiltinVectorIndex(const char* name)
{
    int index = -1;
    IsBuiltinVectorParam(name, &index);
    return index;
}

float Clamp01(float value)
{
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

bool GetFadeAtCut(const LightScore* scores, int i, int count, float& fade)
{
    if (i < 1 || i >= count - 1)
        return false;
    const float previous = scores[i - 1].score, next = scores[i + 1].score;
    if (previous - next >= 1000.0f)
        return false;
    // Scores 10, 4, 2 give (4 - 2) / 8.001, about 0.25. The 0.001 keeps the divisor above zero
    // when both neighbours are equal.
    fade = Clamp01((scores[i].score - next) / (previous - next + 0.001f));
    return true;
}
