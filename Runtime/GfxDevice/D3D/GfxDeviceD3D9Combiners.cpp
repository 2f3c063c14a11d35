/*
 * Turns a pass's texture stages into either a generated pixel shader or fixed-function stage
 * states, and binds the result. With at least one stage, creation tries the shader first, taking
 * it from a device-wide list when an equal combination was built before. If there is none, each
 * stage is translated to stage states. Binding gathers the stage colours, unbinds textures past
 * the last stage, then sends whichever form the combiner holds.
 */
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/GfxDevice/D3D/D3D9Combiners.h"
#include "Runtime/GfxDevice/D3D/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/D3D/GfxDeviceD3D9.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

namespace
{
struct TextureCombinersD3D9
{
    // Eight stages at most, plus one for the disabled stage that follows the last.
    CombinerStageStates stages[9];
    int count;
    int constantCount;
    IDirect3DPixelShader9* shader;
    // Borrowed, not copied: the array must outlive the combiner, because each SetTextureCombiners
    // reads the constant colours from it again.
    const ShaderLabTexEnv* texEnvs;
    int textureFactorStage;
    // Counts up from 1 and is never reused, so 0 can mean no combiner shader, and a new combiner
    // at a deleted one's address is not mistaken for it.
    uintptr_t identity;
};
} // namespace

IDirect3DPixelShader9* GfxDeviceD3D9::BuildCombinerPixelShader(int count, const ShaderLabTexEnv* texEnvs,
                                                               bool hasVertexColor, bool addSpecular)
{
    // The key arrays hold four stages; null sends longer combiners to the stage-state path.
    if (count > 4)
        return nullptr;
    // Zeroed because the lookup compares all four words: with two stages, elements 2 and 3 must
    // match as zeros.
    uint32_t color[4] = {}, alpha[4] = {};
    for (int i = 0; i < count; ++i)
    {
        color[i] = texEnvs[i].colorCombiner;
        alpha[i] = texEnvs[i].alphaCombiner;
    }
    for (const CombinerShaderEntry& e : m_CombinerShaders)
        if (e.count == count && e.hasVertexColor == hasVertexColor && e.addSpecular == addSpecular &&
            std::memcmp(e.color, color, sizeof(color)) == 0 && std::memcmp(e.alpha, alpha, sizeof(alpha)) == 0)
            return e.shader;
    const std::string text = BuildCombinerShaderText(count, color, alpha, hasVertexColor, addSpecular);
    IDirect3DPixelShader9* shader = nullptr;
    if (!text.empty())
    {
        shader = CreatePixelShaderFromText(GetD3DDevice(), text, "combiners");
        if (!shader)
            ErrorString(Format("D3D9 Combiners: failed to create pixel shader representation: %s", text.c_str()).c_str());
    }
    // A failed build is stored too, with a null shader, so the same combination is neither built
    // nor logged again.
    CombinerShaderEntry entry = {count, hasVertexColor, addSpecular, {}, {}, shader};
    std::memcpy(entry.color, color, sizeof(color));
    std::memcpy(entry.alpha, alpha, sizeof(alpha));
    m_CombinerShaders.push_back(entry);
    return shader;
}

TextureCombinersHandle GfxDeviceD3D9::CreateTextureCombiners(int count, const ShaderLabTexEnv* texEnvs,
                                                             const PropertySheet*, bool hasVertexColor,
                                                             bool addSpecular)
{
    if (count < 0 || count > 8)
        return TextureCombinersHandle();
    const uint32_t primary = hasVertexColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR;
    auto* c = KAVIO_NEW(TextureCombinersD3D9, kMemGfxDevice);
    // Leaves the shader null, which the zero-stage path relies on to be bound as stage states. The
    // stage index needs its -1 afterwards, since 0 would name the first stage.
    std::memset(c, 0, sizeof(*c));
    c->identity = m_NextCombinerIdentity++;
    c->textureFactorStage = -1;
    c->count = count;
    c->texEnvs = texEnvs;
    if (count == 0)
    {
        c->stages[0] = {D3DTOP_SELECTARG1, primary, primary, primary, D3DTOP_SELECTARG1, primary, primary, primary};
        c->stages[1].colorOp = c->stages[1].alphaOp = D3DTOP_DISABLE;
        c->constantCount = 1;
        return TextureCombinersHandle(c);
    }
    c->shader = BuildCombinerPixelShader(count, texEnvs, hasVertexColor, addSpecular);
    if (!c->shader)
    {
        const uint32_t opCaps = GetGraphicsCaps().d3d9.d3dcaps.TextureOpCaps;
        if (count > GetGraphicsCaps().maxTexUnits)
        {
            KAVIO_DELETE(c, kMemGfxDevice);
            return TextureCombinersHandle();
        }
        for (int i = 0; i < count; ++i)
        {
            CombinerStageStates& st = c->stages[i];
            // A copy, so the caller's words stay unchanged. If bits 8-15 of the colour word hold
            // 6, that byte is cleared here: 0x01020304 becomes 0x01020004.
            uint32_t alphaWord = texEnvs[i].alphaCombiner;
            // A dot3 into colour replaces the alpha.
            if (((texEnvs[i].colorCombiner >> 8) & 0xFF) == 6)
                alphaWord &= ~0xFF00u;
            if (!TranslateCombiner(texEnvs[i].colorCombiner, false, hasVertexColor, opCaps, st.colorOp, st.colorArg1,
                                   st.colorArg2, st.colorArg0) ||
                !TranslateCombiner(alphaWord, true, hasVertexColor, opCaps, st.alphaOp, st.alphaArg1, st.alphaArg2,
                                   st.alphaArg0))
            {
                KAVIO_DELETE(c, kMemGfxDevice);
                return TextureCombinersHandle();
            }
            // Direct3D 9 has a single texture factor, so the last stage with a constant supplies
            // it: constants in stages 0 and 2 leave 2 here.
            if (texEnvs[i].hasConstantColor)
                c->textureFactorStage = i;
        }
        c->stages[count].colorOp = c->stages[count].alphaOp = D3DTOP_DISABLE;
    }
    c->constantCount = count;
    return TextureCombinersHandle(c);
}

void GfxDeviceD3D9::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    // Frees the record alone; its shader stays in the device's list, where other combiners may
    // share it.
    if (auto* c = static_cast<TextureCombinersD3D9*>(combiners.object))
        KAVIO_DELETE(c, kMemGfxDevice);
    combiners = TextureCombinersHandle();
}

void GfxDeviceD3D9::SetTextureCombiners(TextureCombinersHandle combiners, const PropertySheet*)
{
    // The stages' constant colours as the pass gives them; property values
    // and texture bindings come with the property sheets' lookup.
    auto* c = static_cast<TextureCombinersD3D9*>(combiners.object);
    if (!c)
        return;
    Vector4f colors[8];
    for (int i = 0; i < c->count && i < 8; ++i)
    {
        const GfxColorParam& p = c->texEnvs[i].constantColor;
        colors[i] = Vector4f(p.channels[0].val, p.channels[1].val, p.channels[2].val, p.channels[3].val);
    }
    SetTextureCombinersOnRenderThread(c, nullptr, colors);
}

void GfxDeviceD3D9::SetTextureCombinersOnRenderThread(void* apiCombiner, const void*, const Vector4f* stageColors)
{
    using namespace FixedFunctionKeyBits;
    auto* c = static_cast<TextureCombinersD3D9*>(apiCombiner);
    if (!c)
        return;
    IDirect3DDevice9* device = GetD3DDevice();
    const int units = GetGraphicsCaps().maxTexUnits;
    // Clears bindings left by a combiner with more stages, and lowers the unit count in the vertex
    // shader key, never raising it. With two stages and a key count of 5, unit 2 sets the count to
    // 2 and later units leave it.
    for (int unit = c->count; unit < units && unit < 16; ++unit)
    {
        if (unit < 8 && int((m_FFKey >> kUnitCountShift) & 15) > unit)
            m_FFKey = (m_FFKey & ~(15ull << kUnitCountShift)) | (uint64_t(unit) << kUnitCountShift);
        if (m_State.pixelSamplers[unit].texture.m_ID > 0)
        {
            if (device)
                device->SetTexture(uint32_t(unit), nullptr);
            // Keeps the cache in step with the device, so a later bind of the same texture is not
            // taken for a repeat.
            m_State.pixelSamplers[unit].texture = TextureID(0);
        }
    }
    if (c->shader)
    {
        static const float kZero[4] = {0, 0, 0, 0};
        // Outside the identity check, because colours can change while the same combiner stays
        // bound. Stage i's colour goes to constant register i, or zeros when no colours are given.
        for (int i = 0; i < c->constantCount; ++i)
            m_PixelConstants.SetConstants(i, stageColors ? stageColors[i].GetPtr() : kZero, 1);
        if (m_State.combinerShader != c->identity)
        {
            if (device)
                device->SetPixelShader(c->shader);
            m_State.combinerShader = c->identity;
        }
        return;
    }
    if (c->textureFactorStage >= 0 && stageColors && device)
        device->SetRenderState(D3DRS_TEXTUREFACTOR, ToD3DColor(stageColors[c->textureFactorStage].GetPtr()));
    if (device)
    {
        // Without stages, stage 0 passes the primary colour on.
        const int sent = c->count == 0 ? 1 : c->count;
        for (int i = 0; i < sent; ++i)
        {
            const CombinerStageStates& st = c->stages[i];
            const uint32_t stage = uint32_t(i);
            device->SetTextureStageState(stage, D3DTSS_COLOROP, st.colorOp);
            device->SetTextureStageState(stage, D3DTSS_COLORARG1, st.colorArg1);
            device->SetTextureStageState(stage, D3DTSS_COLORARG2, st.colorArg2);
            device->SetTextureStageState(stage, D3DTSS_COLORARG0, st.colorArg0);
            device->SetTextureStageState(stage, D3DTSS_ALPHAOP, st.alphaOp);
            device->SetTextureStageState(stage, D3DTSS_ALPHAARG1, st.alphaArg1);
            device->SetTextureStageState(stage, D3DTSS_ALPHAARG2, st.alphaArg2);
            device->SetTextureStageState(stage, D3DTSS_ALPHAARG0, st.alphaArg0);
        }
        // Direct3D stops at the first stage whose colour operation is disabled, so with two stages
        // sent, disabling stage 2 makes older settings in stage 3 harmless.
        device->SetTextureStageState(uint32_t(sent), D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(uint32_t(sent), D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Stage states take effect only with no pixel shader bound.
        device->SetPixelShader(nullptr);
    }
    // Matches no identity, so the next combiner with a shader is sent even if it was the last one
    // bound before this.
    m_State.combinerShader = 0;
}
