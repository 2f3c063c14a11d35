#pragma once

// The client's records for device objects. Behind a render thread the API
// device makes its objects later than the main thread asks for them, so the
// recording client hands out these records at once: commands name the
// record, and the render thread stores the API object into it when it runs
// the creating command (and frees it when it runs the destroying one).
// Without a render thread, or while the main thread holds the API context,
// the client fills the record at once, so callers see no difference.
//
// A record is written by the main thread when made and by the render thread
// when it stores the API object; the main thread reads the API object only
// on the direct path, which runs after every earlier command has run.

#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuSkinner.h"
#include "Runtime/GfxDevice/ShaderLabTexEnv.h"

// State records: the description (the base's sourceState) and the API
// device's object, null until created.
struct ClientDeviceBlendState : DeviceBlendState
{
    const DeviceBlendState* apiState = nullptr;
};
struct ClientDeviceDepthState : DeviceDepthState
{
    const DeviceDepthState* apiState = nullptr;
};
struct ClientDeviceStencilState : DeviceStencilState
{
    const DeviceStencilState* apiState = nullptr;
};
struct ClientDeviceRasterState : DeviceRasterState
{
    const DeviceRasterState* apiState = nullptr;
};

// Usage states of a surface while frame statistics are on.
enum ClientSurfaceUsage : int
{
    kSurfaceUntouched = 0,
    kSurfaceCleared = 1,
    kSurfaceDrawn = 2,
    kSurfaceLeftAfterUse = 3
};

// A colour or depth surface made through the client, and the client's two
// screen surfaces. A record without an API surface stands for the API
// device's screen surface of its kind.
struct ClientDeviceRenderSurface : RenderSurfaceBase
{
    RenderSurfaceHandle apiSurface;
    int depthFormat = 0;
    int usage = kSurfaceUntouched;
};

inline ClientDeviceRenderSurface* ClientSurface(RenderSurfaceHandle handle)
{
    return static_cast<ClientDeviceRenderSurface*>(handle.object);
}

// Compute objects: the API handles, filled when made.
struct ClientComputeShaderBox
{
    ComputeShaderHandle* apiShader = nullptr;
};
struct ClientConstantBufferBox
{
    uint32_t apiBuffer = 0;
    uint32_t size = 0;
};

// A texture-combiner record: the API combiner (null until made, and null
// when making it failed), its stage count and a copy of its stages (the
// render thread makes the combiner from them; binding reads their texture
// and colour properties).
struct ClientTextureCombiners
{
    void* apiCombiner = nullptr;
    int count = 0;
    dynamic_array<ShaderLabTexEnv> stages = dynamic_array<ShaderLabTexEnv>(kMemGfxThread);
};

// The proxy of an API GPU skinner. Properties 1, 2, 3 and 5 are the API
// skinner's; property 4, the destination vertex buffer, stays here because
// it is a client vertex buffer whose API buffer the render thread passes on.
class ThreadedGpuSkinner final : public GpuSkinner
{
public:
    explicit ThreadedGpuSkinner(GpuSkinner* apiSkinner) : m_ApiSkinner(apiSkinner) {}

    uint32_t GetChannelMap() const override { return m_ApiSkinner->GetChannelMap(); }
    int GetVertexCount() const override { return m_ApiSkinner->GetVertexCount(); }
    int GetSourceStride() const override { return m_ApiSkinner->GetSourceStride(); }
    int GetBonesPerVertex() const override { return m_ApiSkinner->GetBonesPerVertex(); }
    void SetChannelMap(uint32_t value) override { m_ApiSkinner->SetChannelMap(value); }
    void SetVertexCount(int value) override { m_ApiSkinner->SetVertexCount(value); }
    void SetSourceStride(int value) override { m_ApiSkinner->SetSourceStride(value); }
    void SetBonesPerVertex(int value) override { m_ApiSkinner->SetBonesPerVertex(value); }

    GpuSkinner* GetApiSkinner() const { return m_ApiSkinner; }

private:
    GpuSkinner* m_ApiSkinner;
};
