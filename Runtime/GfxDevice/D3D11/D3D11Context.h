#pragma once

// The process-wide Direct3D 11 objects (device, immediate context, DXGI
// factory and output, swap chain) and the back buffer's surfaces: creation
// with the feature levels asked for, the swap chain for the player window,
// stereo composition and presenting. The device record reaches the API
// only through these.
//
// Device thread only.

#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/D3D11/GraphicsCapsD3D11.h"

class GfxDevice;
struct RenderSurfaceD3D11;

typedef bool (*CommandLineQueryD3D11)(const char* name);

struct D3D11DeviceGlobals
{
    D3D11Library* d3d11Library = nullptr;
    D3D11Library* dxgiLibrary = nullptr;
    D3D11Library* shaderLibrary = nullptr;
    ID3D11Device* device = nullptr;
    ID3D11DeviceContext* context = nullptr;
    IDXGIFactory* factory = nullptr;
    IDXGIOutput* output = nullptr;
    IDXGISwapChain* swapChain = nullptr;
    int syncInterval = 0;
    int adapterIndex = 0;
    int outputIndex = 0;
    int backBufferSamples = 1;
    // What creation learnt for the capabilities.
    DeviceAnswersD3D11 answers;
};
D3D11DeviceGlobals& GetD3D11Globals();
inline ID3D11Device* GetD3D11Device()
{
    return GetD3D11Globals().device;
}
inline ID3D11DeviceContext* GetD3D11Context()
{
    return GetD3D11Globals().context;
}

// Forced levels first ("force-feature-level-9-1" .. "force-feature-level-11-0",
// in that order, each when present), then always 11.0, 10.1 and 10.0: the
// API takes the first level the hardware supports, so a forced level wins
// and without options the 9.x levels are never used.
std::vector<D3D_FEATURE_LEVEL> BuildFeatureLevelList(CommandLineQueryD3D11 hasArgument);

// Logged failures: "d3d11: no D3D11 installed\n", "d3d11: D3D11CreateDevice
// not found\n", "d3d11: failed to create D3D11 device (0x%08x)\n".
bool CreateD3D11Device(CommandLineQueryD3D11 hasArgument);
void DestroyD3D11Device();

// What the display-mode code asks of the swap chain.
struct SwapChainRequestD3D11
{
    void* window = nullptr;
    int width = 0, height = 0;
    int refreshRate = 60;
    bool fullscreen = false;
    int syncInterval = 0;
    int antiAliasing = -1;        // -1: the quality level's
    int qualityAntiAliasing = 1;  // the quality level's anti-aliasing
    bool linearColorSpace = false;
    bool* playerStereo = nullptr; // the player setting, may be cleared
    bool sideBySideStereo = false; // the "sideBySideStereo" option
};
// The sample count the request gets on hardware with this mask (bit n: n samples).
int ChooseSampleCountD3D11(int requested, int msaaSampleMask);
bool CreateD3D11SwapChain(GfxDevice& device, const SwapChainRequestD3D11& request, int outResults[4]);
void ResizeSwapChain(GfxDevice& device, int width, int height, bool linearColorSpace);
// Copies the eyes into the back buffer (modes 1, 2, 4, 8; others nothing).
void ComposeStereo(const RenderSurfaceD3D11* left, const RenderSurfaceD3D11* right, int stereoMode);
void PresentD3D11();
