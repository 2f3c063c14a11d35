#pragma once

// Loading Direct3D 9, the adapter's format enumeration, the back-buffer
// choice, and the creation or reset of the one IDirect3DDevice9. The
// process-wide objects live here; GetD3DDevice / GetD3DObject reach them.

#include <vector>

#include "PlatformLayers/Direct3D/D3D9.h"

class GfxDeviceD3D9;

struct D3D9DeviceCombo
{
    D3DFORMAT adapterFormat;
    D3DFORMAT backBufferFormat;
    bool windowed;
    uint32_t presentIntervals;
    std::vector<D3DFORMAT> depthFormats;
    std::vector<int> multiSampleCounts; // first entry 0
    std::vector<std::pair<D3DFORMAT, int>> conflicts;
};

struct D3D9FormatEnumeration
{
    std::vector<D3D9DeviceCombo> combos;
    uint32_t vertexProcessingMask = 0;
    D3DFORMAT firstDisplayFormat = D3DFMT_X8R8G8B8;
};

// The adapter ordinal the next InitializeD3D checks (the "adapter" option).
void SetD3DAdapter(int adapter);
int GetD3DAdapter();
uint32_t GetD3DDeviceType();
bool InitializeD3D(uint32_t deviceType);
void CleanupD3D();
const D3D9FormatEnumeration* GetD3D9FormatEnumeration();

void ChooseBackBufferSettings(int width, int height, D3DFORMAT displayFormat, bool windowed, int vSyncCount,
                              int antiAliasing, D3DPRESENT_PARAMETERS& parameters, D3DFORMAT& outDepthFormat);

bool InitializeOrResetD3DDevice(GfxDeviceD3D9* device, HWND__* window, int width, int height, int refreshRate,
                                bool fullscreen, int vSyncCount, int antiAliasing, int& outBackBufferBpp,
                                int& outFrontBufferBpp, int& outDepthBpp, int& outSampleCount);
const D3DPRESENT_PARAMETERS& GetD3D9PresentParameters();
D3DFORMAT GetD3D9BackBufferDepthFormat();

const char* GetD3D9ErrorString(HRESULT hr);
int GetD3D9FormatBits(D3DFORMAT format);
int GetD3D9FormatStencilBits(D3DFORMAT format);
uint32_t GetD3D9MultiSampleType(int samples);

// The capability fill from the chosen adapter, and the corrections for
// drivers known to misbehave.
struct GraphicsCaps;
void FillCapsD3D9(GraphicsCaps& caps);
void ApplyDriverWorkarounds(GraphicsCaps& caps, int vendorId, uint32_t driverHigh, uint32_t driverLow);
