/*
 * Chooses, for one renderer, how each candidate light reaches the shader, and later loads that
 * choice into the device's shader constants. The build half scores the lights, sorts them, walks
 * them best first and appends a head plus raw light pointers to a byte buffer. The setup half
 * reads those blocks back at draw time and turns them into constants, keywords and fixed-function
 * slots. The halves share only the block, so the order and counts written while building must
 * match what the setup functions index. Setup changes global device and keyword state, which stays
 * in force until another call overwrites it.
 */
#include "Runtime/Lighting/ForwardLights.h"

// Notes on the selection.
//
// Lights are scored by importance at the object's centre, with a bias of
// +1000 for lights marked per-pixel and -1000 for lights marked per-vertex,
// so that the marks win over any brightness. The light at the per-pixel
// limit fades against its neighbours' scores, and its remainder goes to the
// vertex lights (or to SH for a directional light), so that an object
// moving past the limit does not pop. A renderer lit by the scene's light
// probes adds the probes' SH at its anchor to the lights folded into SH.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/FloatFunctions.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightFunctions.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// Indexed by render mode; SortLightsByImportance checks the range before reading it, and a mode
// outside 0 to 2 gets no bias.
const float kRenderModeBias[3] = {0.0f, 1000.0f, -1000.0f};

int MaxFixedFunctionLights()
{
    return std::min(GetGraphicsCaps().maxLights, 8);
}

// The resize may move the storage, so the old size is kept as an offset and the destination is
// computed from data() afterwards. For the same reason data must not point into the buffer itself.
void AppendBytes(dynamic_array<uint8_t>& buffer, const void* data, size_t size)
{
    const size_t offset = buffer.size();
    buffer.resize_uninitialized(offset + size);
    std::memcpy(buffer.data() + offset, data, size);
}

// Copies the pointers, not the lights they point to. A count of zero returns early, so the data
// pointer of an empty array is not handed to memcpy.
void AppendPointers(dynamic_array<uint8_t>& buffer, const VisibleLight* const* lights, size_t count)
{
    if (count > 0)
        AppendBytes(buffer, lights, count * sizeof(const VisibleLight*));
}

// Turns the stored inverse scale back into a scale: 0.5 gives 2. An inverse of zero gives 1
// instead of a division by zero.
float ObjectScale(const VisibleRendererNode& node)
{
    return node.transform.invScale != 0.0f ? 1.0f / node.transform.invScale : 1.0f;
}

// Folds one light into the 27 coefficients as if it were directional from the object's centre. The
// result is added to sh, so the caller must have initialised the array. A weight below 1 adds only
// part of the light, which the limit fade uses for the remainder.
void AddLightToSH(const Light& light, const VisibleRendererNode& node, float weight, float sh[27])
{
    const Vector3f center = node.transform.worldAABB.m_Center;
    Vector3f direction;
    if (light.GetType() == kLightTypeDirectional)
        direction = -light.GetWorldDirection();
    else
    {
        direction = light.GetWorldPosition() - center;
        const float length = Magnitude(direction);
        // A light sitting almost exactly on the centre has no usable direction, so a zero vector
        // is passed on rather than dividing by a length near zero.
        direction = length > 0.00001f ? direction / length : Vector3f::zero;
    }
    const ColorRGBA color = GetLightColorAtObject(node.transform.localAABB, center, light, ObjectScale(node));
    const float k = 2.0f * weight;
    SHAccumulateDirectionalLight(direction, ColorRGBA(color.r * k, color.g * k, color.b * k, color.a * k), sh);
}

// Applies the sRGB decoding curve to one channel when the active colour space is 1, and otherwise
// returns the value unchanged. For example 0.5 becomes about 0.214, while 0.02 takes the linear
// segment and becomes about 0.00155. Values of 1 and above, which the sRGB curve does not define,
// use a plain power that also gives 1 at 1.
float LinearIfActive(float x)
{
    if (GetActiveColorSpace() != 1)
        return x;
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    return std::pow(x, 2.4f);
}

// Shared by the base pass and the additional passes, so both load position, matrix, keyword,
// colour and texture the same way. The multiplier reaches only the colour.
void SetMainLightConstants(Light& light, float multiplier)
{
    static const int lightPos = BuiltinVectorIndex("_WorldSpaceLightPos0");
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    if (light.GetType() == kLightTypeDirectional)
    {
        // The w component tells the two cases apart: 0 marks a direction pointing towards the
        // light, 1 marks a world position.
        const Vector3f d = -light.GetWorldDirection();
        values.SetVectorParam(lightPos, Vector4f(d.x, d.y, d.z, 0.0f));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        values.SetVectorParam(lightPos, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    // For a directional light without a cookie this call returns without writing, so the matrix
    // keeps its previous contents.
    light.GetLightTextureMatrix(light.GetWorldToLocalMatrix(), values.GetWritableMatrixParam(kShaderMatLight));
    light.SetLightKeyword();
    light.SetupLightColorAndTexture(multiplier);
}
} // namespace

void SortLightsByImportance(dynamic_array<LightScore>& out, const int* lightIndices, int count,
                            const VisibleLight* lights, const Vector3f& objectPosition)
{
    // The elements are left uninitialised here because the loop fills both fields of each one. The
    // count must not be negative, as it is cast to size_t.
    out.resize_uninitialized(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const VisibleLight& visible = lights[lightIndices[i]];
        const int mode = visible.light->GetRenderMode();
        const float bias = mode >= 0 && mode <= 2 ? kRenderModeBias[mode] : 0.0f;
        // Stores the index into the camera's whole light set, not the position within
        // lightIndices, so later code can look up lights without the original list. An important
        // light of importance 0.2 scores 1000.2 and comes before an automatic one of importance 5.
        out[size_t(i)].index = lightIndices[i];
        out[size_t(i)].score = bias + GetLightImportance(objectPosition, *visible.light);
    }
    const auto higher = [](const LightScore& a, const LightScore& b) { return a.score > b.score; };
    if (count <= 32)
        std::stable_sort(out.begin(), out.end(), higher); // an insertion sort keeps ties in list order
    else
        std::sort(out.begin(), out.end(), higher);
}

void BuildObjectLightList(dynamic_array<uint8_t>& buffer, const int* lightIndices, int count,
                          const VisibleLightSet& lights, const VisibleRendererNode& node)
{
    dynamic_array<LightScore> scores(kMemTempAlloc);
    SortLightsByImportance(scores, lightIndices, count, lights.lights.data(), node.transform.worldAABB.m_Center);
    // Clamps to the device's limit and to the candidates at hand: 12 candidates on a device with 8
    // lights store 8, and a device limit of zero or a negative count stores an empty list.
    const int n = std::max(0, std::min(MaxFixedFunctionLights(), count));
    ObjectLightList head;
    head.count = n;
    head.padding = 0;
    AppendBytes(buffer, &head, sizeof(head));
    for (int i = 0; i < n; ++i)
    {
        const VisibleLight* light = &lights.lights[size_t(scores[size_t(i)].index)];
        AppendPointers(buffer, &light, 1);
    }
}

void BuildForwardLightsBlock(dynamic_array<uint8_t>& buffer, const int* lightIndices, int count,
                             const VisibleLightSet& lights, const VisibleRendererNode& node, bool lightmapped,
                             bool dualLightmaps, bool vertexLitForm, int pixelLightLimit, bool forbidAddLights,
                             const ColorRGBA& ambient)
{
    const LightProbes* probes = GetActiveLightProbes();
    BaseRenderer* renderer = node.renderer;
    // Each test guards the next: the renderer pointer is checked before its type is read, and the
    // probes pointer before its cell count. The later probe block relies on this flag to use both
    // pointers unchecked.
    const bool probesUsed = renderer && renderer->GetRendererType() != kRendererIntermediate &&
                            renderer->GetUseLightProbes() && probes && probes->GetCellCount() > 0;
    const bool probesHoldAutoLights = probesUsed && !dualLightmaps;

    // The list ends at the first light with noRectRequested, so that light and those after it are
    // dropped. With five candidates and the flag on the fourth, three remain. The cut depends on
    // the incoming order and therefore runs before sorting. The vertex-lit form keeps the full
    // list.
    if (!vertexLitForm)
        for (int i = 0; i < count; ++i)
            if (lights.lights[size_t(lightIndices[i])].noRectRequested)
            {
                count = i;
                break;
            }

    dynamic_array<LightScore> scores(kMemTempAlloc);
    SortLightsByImportance(scores, lightIndices, count, lights.lights.data(), node.transform.worldAABB.m_Center);

    ForwardLightsBlock block;
    std::fill(std::begin(block.sh), std::end(block.sh), 0.0f);
    block.mainLight = nullptr;
    block.addLightCount = 0;
    block.vertexLightCount = 0;
    block.lastAddLightFade = 1.0f;
    block.lastVertexLightFade = 1.0f;

    // The vertex-lit form reuses the block layout but leaves the SH at zero, the main light null
    // and both fades at 1. Its pointers are all vertex lights, best first.
    if (vertexLitForm)
    {
        const int n = std::max(0, std::min(MaxFixedFunctionLights(), count));
        block.vertexLightCount = n;
        AppendBytes(buffer, &block, sizeof(block));
        for (int i = 0; i < n; ++i)
        {
            const VisibleLight* light = &lights.lights[size_t(scores[size_t(i)].index)];
            AppendPointers(buffer, &light, 1);
        }
        return;
    }

    // Masking with 31 keeps the shift within 32 bits. A node without a renderer counts as layer 0.
    const uint32_t layerBit = 1u << (node.renderer ? node.renderer->GetLayer() & 31 : 0);
    // Entry 0 of the set is tried as the main light before the sorted walk, so its score plays no
    // part. It is passed over if its culling mask excludes the object's layer, if it has a cookie,
    // or if the probes already carry lights of lightmapping mode 1.
    if (lights.hasMainLight && !lights.lights.empty())
    {
        const VisibleLight& first = lights.lights[0];
        if ((uint32_t(first.cullingMask) & layerBit) != 0 && !first.hasCookie &&
            !(probesHoldAutoLights && first.lightmappingMode == 1))
            block.mainLight = &first;
    }

    // Ambient is assigned, not added, to the first three coefficients, red, green and blue. It has
    // to come before the loop and the probe step, which both accumulate on top of it.
    block.sh[0] = ambient.r * 3.5449078f;
    block.sh[1] = ambient.g * 3.5449078f;
    block.sh[2] = ambient.b * 3.5449078f;

    dynamic_array<const VisibleLight*> addLights(kMemTempAlloc);
    // Slot 0 is kept for the faded limit light.
    dynamic_array<const VisibleLight*> vertexLights(kMemTempAlloc);
    addLights.reserve(size_t(count));
    vertexLights.reserve(size_t(count) + 1);
    vertexLights.push_back(nullptr);
    int addCount = 0, vertexCount = 0;
    // Position in scores of the automatic light that filled the last per-pixel place; -1 means the
    // limit was not reached that way and nothing fades.
    int cut = -1;
    for (int i = 0; i < count; ++i)
    {
        const VisibleLight& visible = lights.lights[size_t(scores[size_t(i)].index)];
        const Light& light = *visible.light;
        // On a lightmapped object, a light of lightmapping mode 0 is kept out of the main-light
        // choice in this loop and goes on to the additional-light test.
        const bool realtimeOnLightmapped = lightmapped && visible.lightmappingMode == 0;
        if (block.mainLight)
        {
            if (scores[size_t(i)].index == 0 && !realtimeOnLightmapped)
                continue;
        }
        else if (visible.type == kLightTypeDirectional && visible.renderMode != kLightRenderModeNotImportant &&
                 !visible.hasCookie && !realtimeOnLightmapped)
        {
            block.mainLight = &visible;
            continue;
        }

        const int mode = visible.renderMode;
        // Important lights ignore the limit but still use up places. With a limit of 2, one
        // important and two automatic lights give two additional lights, and the second automatic
        // one moves on to the vertex lights. forbidAddLights sends even important lights down that
        // path.
        if ((mode == kLightRenderModeImportant || (mode == kLightRenderModeAuto && addCount < pixelLightLimit)) &&
            !forbidAddLights)
        {
            addLights.push_back(&visible);
            ++addCount;
            if (addCount == pixelLightLimit && mode == kLightRenderModeAuto)
                cut = i;
        }
        else if (lightmapped)
            continue;
        else if (visible.type == kLightTypeDirectional || vertexCount == 4)
            AddLightToSH(light, node, 1.0f, block.sh);
        else
        {
            vertexLights.push_back(&visible);
            ++vertexCount;
        }
    }

    // FadeLightsAtLimits.
    int vertexStart = 1;
    int storedVertexCount = vertexCount;
    int k = addCount + vertexCount - 1;
    float fade = 0.0f;
    // The fade is taken over only when GetFadeAtCut returns true; otherwise lastAddLightFade stays
    // at 1 and the light is not split.
    if (cut >= 0 && GetFadeAtCut(scores.data(), cut, count, fade))
    {
        block.lastAddLightFade = fade;
        if (!lightmapped)
        {
            const VisibleLight& cutLight = lights.lights[size_t(scores[size_t(cut)].index)];
            if (cutLight.type == kLightTypeDirectional)
                AddLightToSH(*cutLight.light, node, 1.0f - fade, block.sh);
            else
            {
                // The limit light now appears twice, as the last additional light and as the first
                // vertex light. SetupForwardBaseLights scales vertex slot 0 by one minus the fade,
                // so a fade of 0.75 leaves 0.25 for the vertex copy.
                vertexLights[0] = addLights[addCount - 1];
                vertexStart = 0;
                ++storedVertexCount;
                ++vertexCount;
                // Four vertex lights plus the faded one make five. The count is held at four,
                // which leaves out the lowest scored, yet all five pointers are still written. The
                // end of a block therefore cannot be worked out from its counts.
                if (vertexCount > 4)
                {
                    vertexCount = 4;
                    --k;
                }
            }
        }
    }
    if (vertexCount > 0)
    {
        float vertexFade = 1.0f;
        block.lastVertexLightFade = GetFadeAtCut(scores.data(), k, count, vertexFade) ? vertexFade : 1.0f;
    }

    if (probesUsed)
    {
        const Vector3f position = renderer->GetLightProbeAnchorPosition(node.transform.worldAABB.m_Center);
        float probeSH[27];
        int cell = -1;
        Vector4f weights;
        float t = 0.0f;
        probes->GetInterpolatedLightProbe(position, renderer, probeSH, cell, weights, t);
        // The probes' contribution is added, so ambient and the lights already folded in are kept.
        for (int i = 0; i < 27; ++i)
            block.sh[i] += probeSH[i];
    }

    block.addLightCount = addCount;
    block.vertexLightCount = vertexCount;
    AppendBytes(buffer, &block, sizeof(block));
    // Additional lights go first because SetupForwardBaseLights finds the vertex lights by
    // skipping addLightCount pointers. vertexStart leaves out the null slot 0 when no light was
    // put there.
    AppendPointers(buffer, addLights.data(), size_t(addCount));
    AppendPointers(buffer, vertexLights.data() + vertexStart, size_t(storedVertexCount));
}

void SetupForwardBaseLights(const ForwardLightsBlock& block)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Set before any branch, so the SH constants are refreshed even for a block with neither
    // vertex lights nor a main light.
    SHSetShaderConstants(block.sh, device);

    static const int posX = BuiltinVectorIndex("kavio_4LightPosX0");
    static const int posY = BuiltinVectorIndex("kavio_4LightPosY0");
    static const int posZ = BuiltinVectorIndex("kavio_4LightPosZ0");
    static const int atten = BuiltinVectorIndex("kavio_4LightAtten0");
    const int vertexLightOn = kKeywordVertexLightOn;
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    const int vertexCount = std::min(block.vertexLightCount, 4);
    if (vertexCount > 0)
    {
        const VisibleLight* const* vertexLights = block.GetLights() + block.addLightCount;
        float x[4], y[4], z[4], a[4];
        // All four slots are written each time. Unused ones get a black colour, so values left
        // from the previous object cannot light this one, and an attenuation of 1.
        for (int i = 0; i < 4; ++i)
        {
            Vector4f color(0.0f, 0.0f, 0.0f, 0.0f);
            x[i] = y[i] = z[i] = 0.0f;
            a[i] = 1.0f;
            if (i < vertexCount)
            {
                const Light& light = *vertexLights[i]->light;
                float scale = 2.0f * light.GetIntensity();
                if (i == 0 && block.lastAddLightFade != 1.0f)
                    scale *= 1.0f - block.lastAddLightFade;
                else if (i == vertexCount - 1)
                    scale *= block.lastVertexLightFade;
                const ColorRGBA& c = light.GetColor();
                color = Vector4f(LinearIfActive(c.r) * scale, LinearIfActive(c.g) * scale,
                                 LinearIfActive(c.b) * scale, c.a * scale);
                const Vector3f& p = light.GetWorldPosition();
                x[i] = p.x;
                y[i] = p.y;
                z[i] = p.z;
                // The same falloff factor as Light::AttenuateApprox: a range of 10 gives 0.25,
                // which at full range leaves 1/26 of the light.
                a[i] = 25.0f / (light.GetRange() * light.GetRange());
            }
            values.SetVectorParam(kShaderVecLightColor0 + i, color);
        }
        values.SetVectorParam(posX, Vector4f(x[0], x[1], x[2], x[3]));
        values.SetVectorParam(posY, Vector4f(y[0], y[1], y[2], y[3]));
        values.SetVectorParam(posZ, Vector4f(z[0], z[1], z[2], z[3]));
        values.SetVectorParam(atten, Vector4f(a[0], a[1], a[2], a[3]));
        keywords.Enable(vertexLightOn);
    }
    else
        keywords.Disable(vertexLightOn);

    // Without a main light the colour is set to black, since the constant may still hold the light
    // of an earlier draw. Position, matrix and keyword are left alone.
    if (!block.mainLight)
    {
        static const int lightColor = BuiltinVectorIndex("_LightColor0");
        values.SetVectorParam(lightColor, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        return;
    }
    SetMainLightConstants(*block.mainLight->light, 1.0f);
}

void SetupForwardAddLight(Light& light, float multiplier)
{
    SetMainLightConstants(light, multiplier);
}

void SetupVertexLitObjectLights(const ObjectLightList& list)
{
    // The limit is applied again at draw time, so a list never fills more slots than the device
    // reports.
    const int n = std::max(0, std::min(GetGraphicsCaps().maxLights, list.count));
    const VisibleLight* const* lights = list.GetLights();
    for (int i = 0; i < n; ++i)
        lights[i]->light->SetupVertexLight(i, lights[i]->fade);
    // Turns off the slots from n upwards, which an earlier object with more lights may have left
    // on.
    GetGfxDevice().DisableLights(n);
}
