#pragma once

// The light pre-pass (deferred lighting) loop over a camera's opaque list:
// a base pass writes every pre-pass object's normals (and the stencil bits
// that tell the lights which pixels to skip), the depth texture is made, a
// lighting pass accumulates each visible light into a light buffer by
// drawing its volume (a sphere or a pyramid, or a screen quad), and a final
// pass draws each object again reading the light buffer. Entries without a
// pre-pass sub-shader are handed back for the forward loop.
//
// The light buffer holds the light of a pixel L as exp2(-L) per channel in
// low dynamic range (cleared to 1, each light multiplies its term in), as L
// itself for HDR cameras (cleared to 0, added). All buffers are temporary
// render textures registered with the camera's loop. Main thread only.

#include <cstdint>

#include "Runtime/Camera/RenderLoops/RenderLoop.h"

class Mesh;
class RenderTexture;
struct VisibleLightSet;

enum
{
    kMaxLayerStencilBits = 4
};

// Per layer its stencil value (3, 2, 1, 0 for the first four layers some
// light does not light, in bit order; -1 for every other layer), from the
// AND of the culling masks of the lights (masks of 0 ignored).
void BuildLayerStencilMap(const VisibleLightSet& lights, int outMap[32]);
// The OR of 1 << value over the layers outside the light's mask that have a
// value.
uint32_t LightLayerStencilMask(const int map[32], uint32_t cullingMask);
// The stencil value the base pass writes for an object: 128, plus 64 unless
// lightmapped or probe-lit, plus 32 beyond the shadow range, plus its
// layer's bit.
int PrePassObjectStencil(const int map[32], int layer, bool lightmappedOrProbeLit, bool beyondShadowRange);

// The built-in mesh a point light's volume is drawn with: "icosphere.fbx"
// when its screen rectangle is taller than a quarter of the viewport, else
// "icosahedron.fbx".
const char* PointLightVolumeMeshName(float screenRectHeight);

struct PrePassResult
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    RenderTexture* screenShadows = nullptr; // the main light's collected shadows
    RenderTexture* lightBuffer = nullptr;
    bool depthFromOwnPass = false;
};

// `remaining` receives the entries without a pre-pass sub-shader, in the
// pre-pass order.
void DoPrePassRenderLoop(CameraRenderLoop& loop, RenderQueueList& opaque, RenderQueueList& remaining, bool linear,
                         PrePassResult& result);

// After the transparent queues: the transparent entries into the pre-pass
// depth textures the camera asked for.
void RenderTransparentIntoDepthTextures(CameraRenderLoop& loop, const RenderQueueList& transparent,
                                        const PrePassResult& result);
