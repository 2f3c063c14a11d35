#pragma once

// The render-target clear every render loop uses. Main thread only, on the
// main-thread device.

// Clears the device's current target with the flags (1 colour, 2 depth,
// 4 stencil). A device that can clear part of a target, or a viewport that
// covers the whole target, clears with GfxDevice::Clear; otherwise a quad
// over the viewport is drawn with the built-in "Internal-Clear.shader"
// (pass flags & 7 of its active sub-shader, which must have 8 passes; the
// pass decides what happens to depth and stencil). Without that shader the
// quad path clears nothing.
void ClearRenderTarget(int clearFlags, const float color[4], float depth, int stencil);
