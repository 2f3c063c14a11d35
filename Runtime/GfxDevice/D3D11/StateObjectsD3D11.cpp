/*
 * Turns plain state descriptions into cached Direct3D 11 objects and binds them only when
 * something changed. The Create methods return one record for each distinct description, and the
 * setters compare record pointers and clear an applied flag when the state differs. The Apply
 * methods then build a key from the current records and flags, find or create the object for it,
 * and set it on the context. Capabilities have to be set before the first creation, because cached
 * objects are not rebuilt.
 */
#include "Runtime/GfxDevice/D3D11/StateObjectsD3D11.h"

#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/D3D11/ConstantBuffersD3D11.h"

uint32_t ConvertCompareFunctionD3D11(int function)
{
    // A disabled test passes everything.
    if (function <= 0 || function > 8)
        return 8;
    // The two numberings agree from 1, never, to 8, always, so valid values pass through
    // unchanged.
    return uint32_t(function);
}

uint32_t ConvertStencilOpD3D11(int op)
{
    // Direct3D counts the operations from 1, so 0 to 7 become 1 to 8. Anything else becomes 1,
    // which keeps the stencil value.
    return op >= 0 && op <= 7 ? uint32_t(op + 1) : 1;
}

uint32_t ConvertBlendFactorD3D11(int factor, bool alpha)
{
    // Direct3D refuses colour factors in the alpha slots, so the second table swaps each for its
    // alpha counterpart: factor 3 gives 3, source colour, for colour but 5, source alpha, for
    // alpha. Factors out of range become 2, which is one.
    static const uint32_t kColor[11] = {1, 2, 9, 3, 10, 5, 4, 7, 8, 11, 6};
    static const uint32_t kAlpha[11] = {1, 2, 7, 5, 8, 5, 6, 7, 8, 11, 6};
    if (factor < 0 || factor > 10)
        return 2;
    return alpha ? kAlpha[factor] : kColor[factor];
}

uint32_t ConvertBlendOpD3D11(int op)
{
    // Logical operations blend as add in an ordinary blend state.
    return op >= 0 && op <= 4 ? uint32_t(op + 1) : 1;
}

uint8_t ConvertColorWriteMaskD3D11(uint32_t mask)
{
    // The bit order is reversed, as Direct3D keeps red in the lowest bit and alpha in the highest.
    // A mask of 14 (8 + 4 + 2) becomes 1 + 2 + 4 = 7: red, green and blue without alpha.
    return uint8_t(((mask & 8) ? 1 : 0) | ((mask & 4) ? 2 : 0) | ((mask & 2) ? 4 : 0) | ((mask & 1) ? 8 : 0));
}

StateObjectsD3D11::StateObjectsD3D11(ID3D11Device* device, ID3D11DeviceContext* context)
    : m_Device(device), m_Context(context)
{
}

StateObjectsD3D11::~StateObjectsD3D11()
{
    // Entries can hold null where creation failed, hence the checks. Records handed out earlier
    // die with the maps.
    for (auto& e : m_Blend)
        if (e.second.object != nullptr)
            e.second.object->Release();
    for (auto& e : m_DepthStencilObjects)
        if (e.second != nullptr)
            e.second->Release();
    for (auto& e : m_RasterObjects)
        if (e.second != nullptr)
            e.second->Release();
}

void StateObjectsD3D11::SetCaps(int featureLevelIndex, bool hasBlendLogicOp)
{
    m_FeatureLevelIndex = featureLevelIndex;
    m_HasBlendLogicOp = hasBlendLogicOp;
}

const BlendStateD3D11* StateObjectsD3D11::CreateBlendState(const GfxBlendState& desc)
{
    auto found = m_Blend.find(desc);
    if (found != m_Blend.end())
        return &found->second;
    BlendStateD3D11 record;
    record.sourceState = desc;
    // Alpha to coverage is requested only from feature level 10.0 upwards; below that the
    // description's flag is ignored.
    const int32_t alphaToCoverage = m_FeatureLevelIndex >= 3 && desc.alphaToMask ? 1 : 0;
    const uint8_t writeMask = ConvertColorWriteMaskD3D11(desc.renderTargetWriteMask);
    const bool logical = desc.blendOp >= kBlendOpLogicalClear && desc.blendOp <= kBlendOpLogicalClear + 15;
    int nameSrc = 0, nameDst = 0;
    if (logical && m_HasBlendLogicOp)
    {
        D3D11_BLEND_DESC1 d = {};
        d.AlphaToCoverageEnable = alphaToCoverage;
        d.RenderTarget[0].LogicOpEnable = 1;
        // The sixteen logical operations follow each other in Direct3D's order, so the distance
        // from the first one is the Direct3D value, with clear as 0.
        d.RenderTarget[0].LogicOp = uint32_t(desc.blendOp - kBlendOpLogicalClear);
        d.RenderTarget[0].RenderTargetWriteMask = writeMask;
        m_Device->CreateBlendState1(&d, &record.object);
    }
    else
    {
        D3D11_BLEND_DESC d = {};
        d.AlphaToCoverageEnable = alphaToCoverage;
        D3D11_RENDER_TARGET_BLEND_DESC& rt = d.RenderTarget[0];
        // Source times one plus destination times zero is just the source, so blending stays off
        // for that setting. Both the colour and the alpha pair must match; one differing factor
        // turns it on.
        rt.BlendEnable = !(desc.srcBlend == kBlendOne && desc.dstBlend == kBlendZero &&
                           desc.srcBlendAlpha == kBlendOne && desc.dstBlendAlpha == kBlendZero);
        rt.SrcBlend = ConvertBlendFactorD3D11(desc.srcBlend, false);
        rt.DestBlend = ConvertBlendFactorD3D11(desc.dstBlend, false);
        rt.BlendOp = ConvertBlendOpD3D11(desc.blendOp);
        rt.SrcBlendAlpha = ConvertBlendFactorD3D11(desc.srcBlendAlpha, true);
        rt.DestBlendAlpha = ConvertBlendFactorD3D11(desc.dstBlendAlpha, true);
        rt.BlendOpAlpha = ConvertBlendOpD3D11(desc.blendOpAlpha);
        rt.RenderTargetWriteMask = writeMask;
        m_Device->CreateBlendState(&d, &record.object);
        nameSrc = int(rt.SrcBlend);
        nameDst = int(rt.DestBlend);
    }
    char name[64];
    std::snprintf(name, sizeof name, "BlendState-%d-%d", nameSrc, nameDst);
    SetDebugNameD3D11(record.object, name);
    // Map elements do not move when others are added, so the returned pointer stays valid until
    // the cache is destroyed.
    return &m_Blend.emplace(desc, record).first->second;
}

const DeviceDepthState* StateObjectsD3D11::CreateDepthState(const GfxDepthState& desc)
{
    // When the description is already present, emplace leaves the old record in place and returns
    // it. Equal descriptions thus share one pointer, which the setters rely on for their
    // comparison.
    return &m_Depth.emplace(desc, DeviceDepthState{desc}).first->second;
}

const DeviceStencilState* StateObjectsD3D11::CreateStencilState(const GfxStencilState& desc)
{
    return &m_Stencil.emplace(desc, DeviceStencilState{desc}).first->second;
}

const DeviceRasterState* StateObjectsD3D11::CreateRasterState(const GfxRasterState& desc)
{
    return &m_Raster.emplace(desc, DeviceRasterState{desc}).first->second;
}

void StateObjectsD3D11::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_CurrentDepth)
        m_DepthStencilApplied = false;
    m_CurrentDepth = state;
}

void StateObjectsD3D11::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // A changed reference value alone does not clear the flag: it is not part of the object, and
    // ApplyDepthStencilState compares it separately.
    if (state != m_CurrentStencil)
        m_DepthStencilApplied = false;
    m_CurrentStencil = state;
    m_StencilRef = stencilRef;
}

void StateObjectsD3D11::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_CurrentRaster)
        m_RasterApplied = false;
    m_CurrentRaster = state;
}

void StateObjectsD3D11::SetRasterFlags(const RasterFlagsD3D11& flags)
{
    // Comparing bytes works here because all the members are one byte wide and leave no padding
    // between them.
    if (std::memcmp(&flags, &m_Flags, sizeof flags) != 0)
        m_RasterApplied = false;
    m_Flags = flags;
}

void StateObjectsD3D11::ForgetApplied()
{
    m_DepthStencilApplied = false;
    m_RasterApplied = false;
    // Dropping the remembered object and reference as well makes the next apply call the context
    // even if the same state is still current.
    m_AppliedDepthStencil = nullptr;
    m_AppliedStencilRef = -1;
}

void StateObjectsD3D11::ApplyDepthStencilState()
{
    if (!m_DepthStencilApplied)
    {
        DepthStencilKeyD3D11 key;
        // Keys are compared as bytes, so a half with no current state must be zero; leftover stack
        // contents would make equal states miss the cache.
        std::memset(&key, 0, sizeof key);
        if (m_CurrentDepth != nullptr)
            key.depth = m_CurrentDepth->sourceState;
        if (m_CurrentStencil != nullptr)
            key.stencil = m_CurrentStencil->sourceState;
        auto found = m_DepthStencilObjects.find(key);
        if (found == m_DepthStencilObjects.end())
        {
            D3D11_DEPTH_STENCIL_DESC d = {};
            d.DepthEnable = m_CurrentDepth != nullptr;
            d.DepthWriteMask = m_CurrentDepth != nullptr && m_CurrentDepth->sourceState.depthWrite ? 1 : 0;
            // Without a depth state the function passed is 0, which converts to always, and the
            // depth test itself is disabled.
            d.DepthFunc = ConvertCompareFunctionD3D11(m_CurrentDepth ? m_CurrentDepth->sourceState.depthFunc : 0);
            if (m_CurrentStencil != nullptr)
            {
                const GfxStencilState& s = m_CurrentStencil->sourceState;
                d.StencilEnable = s.stencilEnable;
                d.StencilReadMask = s.readMask;
                d.StencilWriteMask = s.writeMask;
                d.FrontFace = {ConvertStencilOpD3D11(s.stencilFailOpFront), ConvertStencilOpD3D11(s.stencilZFailOpFront),
                               ConvertStencilOpD3D11(s.stencilPassOpFront), ConvertCompareFunctionD3D11(s.stencilFuncFront)};
                d.BackFace = {ConvertStencilOpD3D11(s.stencilFailOpBack), ConvertStencilOpD3D11(s.stencilZFailOpBack),
                              ConvertStencilOpD3D11(s.stencilPassOpBack), ConvertCompareFunctionD3D11(s.stencilFuncBack)};
            }
            ID3D11DepthStencilState* object = nullptr;
            m_Device->CreateDepthStencilState(&d, &object);
            char name[64];
            std::snprintf(name, sizeof name, "DepthStencilState-%d-%d", int(d.DepthWriteMask), int(d.DepthFunc));
            SetDebugNameD3D11(object, name);
            found = m_DepthStencilObjects.emplace(key, object).first;
        }
        // Going from one state to another and back before a draw finds the same object again, so
        // the reference is kept and no redundant call is made.
        if (found->second != m_AppliedDepthStencil)
            m_AppliedStencilRef = -1; // forces the set below
        m_AppliedDepthStencil = found->second;
        m_DepthStencilApplied = true;
    }
    // Outside the block above on purpose: a new reference with unchanged states skips the lookup
    // and only sets the bound object again.
    if (m_AppliedStencilRef != m_StencilRef)
    {
        m_Context->OMSetDepthStencilState(m_AppliedDepthStencil, uint32_t(m_StencilRef));
        m_AppliedStencilRef = m_StencilRef;
    }
}

void StateObjectsD3D11::ApplyRasterState()
{
    // With no raster state chosen yet, the context keeps whatever it had.
    if (m_CurrentRaster == nullptr || m_RasterApplied)
        return;
    const GfxRasterState& r = m_CurrentRaster->sourceState;
    uint8_t ccw = 0;
    // Each of the three inputs reverses the winding. With all of them zero, (0 == 0) == false
    // gives 0; flipping the projection gives 1, and setting revertBackfacing as well gives 0
    // again. With culling off the value stays 0, so the flips do not multiply the objects.
    if (r.cullMode != CullMode::kCullOff)
        ccw = ((m_Flags.normalizationFlip == m_Flags.revertBackfacing) == m_Flags.projectionFlipped) ? 1 : 0;
    // Everything that varies in the object has to be in this key, or two different settings would
    // share one object. The last byte is a fixed zero that fills the struct to 16 bytes.
    const RasterKeyD3D11 key = {int(r.cullMode), r.depthBias, r.slopeScaledDepthBias, ccw,
                                uint8_t(m_Flags.wireframe ? 1 : 0), uint8_t(m_Flags.scissor ? 1 : 0), 0};
    auto found = m_RasterObjects.find(key);
    if (found == m_RasterObjects.end())
    {
        D3D11_RASTERIZER_DESC d = {};
        d.FillMode = m_Flags.wireframe ? 2 : 3;
        d.CullMode = r.cullMode == CullMode::kCullOff ? 1 : r.cullMode == CullMode::kCullFront ? 2 : 3;
        d.FrontCounterClockwise = ccw;
        // Feature levels 9.x take no constant depth bias.
        d.DepthBias = m_FeatureLevelIndex >= 3 ? r.depthBias : 0;
        d.DepthBiasClamp = 0;
        d.SlopeScaledDepthBias = r.slopeScaledDepthBias;
        d.DepthClipEnable = 1;
        d.ScissorEnable = m_Flags.scissor ? 1 : 0;
        d.MultisampleEnable = 1;
        d.AntialiasedLineEnable = 0;
        ID3D11RasterizerState* object = nullptr;
        m_Device->CreateRasterizerState(&d, &object);
        char name[64];
        std::snprintf(name, sizeof name, "RasterizerState-%d-%d", int(d.FrontCounterClockwise), int(d.FillMode));
        SetDebugNameD3D11(object, name);
        found = m_RasterObjects.emplace(key, object).first;
    }
    m_Context->RSSetState(found->second);
    m_RasterApplied = true;
}
