#pragma once

// The OpenGL ES 3.0 capabilities, filled once before the device is made,
// with its context current: the 3.0 extension table, the shared OpenGL ES
// part (GLESCaps.h), then what core OpenGL ES 3.0 guarantees (ETC1 decoded
// as ETC2, EAC and ETC2, volume textures, full non-power-of-two sizes, depth
// and stencil textures, the blend modes), the limits only 3.0 has, and the
// switches the device's buffers, skinning and textures read. Extensions are
// whole-word tests of GL_EXTENSIONS. The context's thread.

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"

// GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS as queried (16 when the query wrote
// nothing) to the three unit counts: clamped to 1..16.
int GLES30TextureUnits(int queried);
// GL_MAX_COLOR_ATTACHMENTS (0 when the query wrote nothing) to the render
// target count: at most 4.
int GLES30RenderTargets(int queried);
// The device switches that follow from the renderer string and the family
// flags already set: the emulator, buffer mapping, uniform-buffer bones,
// client-memory dynamic geometry, transform-feedback skinning.
void ApplyGLES30DeviceSwitches(GraphicsCaps& caps, const std::string& renderer);

// Step B and C: the OpenGL ES 3.0 values over what the shared part filled,
// with the extension tests and limit queries of the current context.
void ApplyGLES30Caps(GraphicsCaps& caps);
// The whole fill: extension table, shared part, the 3.0 overrides, values
// and switches.
void InitGLES30Caps(GraphicsCaps& caps);
