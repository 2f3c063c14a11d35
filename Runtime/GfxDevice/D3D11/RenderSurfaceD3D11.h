#pragma once

// The Direct3D 11 device's render surfaces: colour and depth records with
// their textures and views, the back buffer's two records (filled by the
// swap-chain code), and binding them as render targets.
//
// Device thread only.

#include <vector>

#include "PlatformLayers/Direct3D11/D3D11.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDeviceD3D11;
class TexturesD3D11;

// Creation flags of a surface.
enum
{
    kSurfaceD3D11Mipmapped = 0x2,
    kSurfaceD3D11SRGB = 0x4,
    kSurfaceD3D11ShadowMap = 0x8,
    kSurfaceD3D11SampleOnly = 0x20
};

struct RenderSurfaceD3D11 : RenderSurfaceBase
{
    bool colorSurface = false;
    bool backBuffer = false;
    ID3D11Resource* texture = nullptr;
    ID3D11ShaderResourceView* shaderView = nullptr;
    int dimension = 2; // 2 2D, 3 3D, 4 cube
    // Colour: render-target views by key (mip level x 16, + 8 for the view in
    // the opposite colour space, + cube face).
    struct TargetView
    {
        int key;
        ID3D11RenderTargetView* view;
    };
    std::vector<TargetView> targetViews;
    ID3D11DepthStencilView* depthView = nullptr;
    int depthFormat = 0; // 0 none, 1 16-bit, 2 24-bit with stencil
    int format = 0;      // a colour surface's render-texture format
};

// The back buffer's colour and depth records (one pair per process).
RenderSurfaceD3D11& GetBackBufferColorSurfaceD3D11();
RenderSurfaceD3D11& GetBackBufferDepthSurfaceD3D11();

// Creates the depth texture and views of a record whose size, samples,
// dimension, depth format and flags are set.
bool InitDepthSurface(RenderSurfaceD3D11& surface, TexturesD3D11* textures, bool registerTexture, bool sampleOnly,
                      int featureLevelIndex);
// 2D colour surfaces in RGBA8; null when render textures are not supported.
RenderSurfaceD3D11* CreateColorSurfaceD3D11(TextureID texture, int width, int height, int samples, int dimension,
                                            uint32_t flags, int format, TexturesD3D11& textures,
                                            int featureLevelIndex);
RenderSurfaceD3D11* CreateDepthSurfaceD3D11(TextureID texture, int width, int height, int samples, int dimension,
                                            int depthFormat, uint32_t flags, TexturesD3D11& textures,
                                            int featureLevelIndex);
// Releases the textures and views of a record (it stays usable as a record).
void ReleaseSurfaceObjects(RenderSurfaceD3D11& surface);

// The binding state of the render targets.
struct RenderTargetBindingD3D11
{
    int count = 0;
    RenderSurfaceD3D11* color[4] = {};
    RenderSurfaceD3D11* depth = nullptr;
    int mipLevel = 0;
    int face = 0;
    bool sRGB = false;
    bool forceRebind = false;
};
RenderTargetBindingD3D11& GetRenderTargetBindingD3D11();

// Binds; answers whether anything changed. Width and height of colour 0
// are written when it is bound.
bool SetRenderTargetsD3D11(GfxDeviceD3D11& device, int count, RenderSurfaceD3D11* const* colors,
                           RenderSurfaceD3D11* depth, int mipLevel, int face, int* outWidth, int* outHeight);
// Binds the current set again (after an sRGB-write change).
void RebindRenderTargets(GfxDeviceD3D11& device);
