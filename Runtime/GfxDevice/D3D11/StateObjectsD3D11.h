#pragma once

// The Direct3D 11 device's state objects. The device interface hands out
// records for plain blend, depth, stencil and raster descriptions; Direct3D
// 11 wants immutable objects, combines depth with stencil and folds the
// device-wide wireframe, scissor and winding flags into the rasterizer
// object. Blend objects are made with their record; the combined
// depth-stencil and rasterizer objects are made lazily before a draw, once
// per distinct key, and kept until the cache is destroyed.
//
// Device thread only.

#include <cstdint>
#include <map>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct BlendStateD3D11 : DeviceBlendState
{
    ID3D11BlendState* object = nullptr; // null when creation failed
};

// The current depth description then the current stencil description
// (each all zero when none is set); compared as bytes.
struct DepthStencilKeyD3D11
{
    GfxDepthState depth;
    GfxStencilState stencil;
};
static_assert(sizeof(DepthStencilKeyD3D11) == 44, "the key has no padding");

struct RasterKeyD3D11
{
    int cullMode;
    int depthBias;
    float slopeScaledDepthBias;
    uint8_t frontCounterClockwise;
    uint8_t wireframe;
    uint8_t scissor;
    uint8_t zero;
};
static_assert(sizeof(RasterKeyD3D11) == 16, "the key has no padding");

// Device-wide flags the rasterizer object folds in.
struct RasterFlagsD3D11
{
    bool wireframe = false;
    bool scissor = false;
    uint8_t normalizationFlip = 0; // the normalization-and-flip byte
    uint8_t revertBackfacing = 0;
    bool projectionFlipped = false;
};

// Device value -> Direct3D 11 value.
uint32_t ConvertCompareFunctionD3D11(int function);
uint32_t ConvertStencilOpD3D11(int op);
uint32_t ConvertBlendFactorD3D11(int factor, bool alpha);
uint32_t ConvertBlendOpD3D11(int op);
uint8_t ConvertColorWriteMaskD3D11(uint32_t mask);

class StateObjectsD3D11
{
public:
    StateObjectsD3D11(ID3D11Device* device, ID3D11DeviceContext* context);
    ~StateObjectsD3D11();
    StateObjectsD3D11(const StateObjectsD3D11&) = delete;
    StateObjectsD3D11& operator=(const StateObjectsD3D11&) = delete;

    // The capability fields the objects depend on (featureLevelIndex: 3 and
    // above is feature level 10.0 or later).
    void SetCaps(int featureLevelIndex, bool hasBlendLogicOp);

    const BlendStateD3D11* CreateBlendState(const GfxBlendState& desc);
    const DeviceDepthState* CreateDepthState(const GfxDepthState& desc);
    const DeviceStencilState* CreateStencilState(const GfxStencilState& desc);
    const DeviceRasterState* CreateRasterState(const GfxRasterState& desc);

    // The device's setters: each forgets the applied object it affects.
    void SetDepthState(const DeviceDepthState* state);
    void SetStencilState(const DeviceStencilState* state, int stencilRef);
    void SetRasterState(const DeviceRasterState* state);
    void SetRasterFlags(const RasterFlagsD3D11& flags);
    // Forgets both applied objects (state invalidation).
    void ForgetApplied();

    // Before each draw, in this order.
    void ApplyDepthStencilState();
    void ApplyRasterState();

    size_t GetDepthStencilObjectCount() const { return m_DepthStencilObjects.size(); }
    size_t GetRasterObjectCount() const { return m_RasterObjects.size(); }

private:
    ID3D11Device* m_Device;
    ID3D11DeviceContext* m_Context;
    int m_FeatureLevelIndex = 3;
    bool m_HasBlendLogicOp = false;

    std::map<GfxBlendState, BlendStateD3D11, GfxStateLess<GfxBlendState>> m_Blend;
    std::map<GfxDepthState, DeviceDepthState, GfxStateLess<GfxDepthState>> m_Depth;
    std::map<GfxStencilState, DeviceStencilState, GfxStateLess<GfxStencilState>> m_Stencil;
    std::map<GfxRasterState, DeviceRasterState, GfxStateLess<GfxRasterState>> m_Raster;
    std::map<DepthStencilKeyD3D11, ID3D11DepthStencilState*, GfxStateLess<DepthStencilKeyD3D11>> m_DepthStencilObjects;
    std::map<RasterKeyD3D11, ID3D11RasterizerState*, GfxStateLess<RasterKeyD3D11>> m_RasterObjects;

    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    int m_StencilRef = 0;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    RasterFlagsD3D11 m_Flags;

    bool m_DepthStencilApplied = false;
    ID3D11DepthStencilState* m_AppliedDepthStencil = nullptr;
    int m_AppliedStencilRef = -1;
    bool m_RasterApplied = false;
};
