#pragma once

// The OpenGL ES devices' capabilities, filled once at device creation from
// the context EGL made current: strings, limits, the GPU family by renderer
// name, the extensions (whole-word tests of GL_EXTENSIONS through
// QueryGLExtension, read once), the optional entry points of the current
// extension table, the render-texture formats that really render, and the
// record's OpenGL ES section (GraphicsCaps::gles). Prints the "Renderer: "
// block and the extension list.
//
// The shared part serves both OpenGL ES devices; the OpenGL ES 2.0 routine
// fills its extension table first (GLESFunctions.h), runs the shared part and
// then its own values. Nothing fails: an absent extension or entry point
// clears its flag. The context's thread, before any other OpenGL ES code runs.

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"

// The driver version in a GL_VERSION text: the text after the third space
// when the words are "OpenGL", then one beginning with "ES", then one
// beginning with a digit; "n/a" otherwise.
std::string ParseGLESDriverVersion(const char* version);

// GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS clamped to 1..16.
int ClampGLESTextureUnits(int units);

// The GPU family flags and what follows from them (clear-to-discard, the
// high-precision fragment line, immediate geometry in client memory, the
// alpha-test, vertex-buffer and texture-upload workarounds).
void ApplyGLESRendererFamily(GraphicsCaps& caps, const std::string& renderer);

// Strings, limits (the sample limit with the probe's query enum), family,
// the never-filled debug capabilities, the log block, the half-float type,
// the binary cache and the high-precision fragment flag. Runs after the
// version's extension fill.
void InitGLESCapsCommon(GraphicsCaps& caps);

// The whole OpenGL ES 2.0 set: the extension setup (table fill, multisample
// probe), the shared part, then the values of the OpenGL ES 2.0 tables.
void InitGLES20Caps(GraphicsCaps& caps);

// A throw-away framebuffer with an 8 x 8 16-bit depth render buffer and a
// texture; Probe attaches an 8 x 8 level of the given format to it and
// answers whether the framebuffer is complete.
class RenderTextureProbeGLES
{
public:
    RenderTextureProbeGLES();
    ~RenderTextureProbeGLES();
    RenderTextureProbeGLES(const RenderTextureProbeGLES&) = delete;
    RenderTextureProbeGLES& operator=(const RenderTextureProbeGLES&) = delete;
    bool Probe(GLenum internalFormat, GLenum format, GLenum type);

private:
    GLuint m_Framebuffer = 0, m_Depth = 0, m_Texture = 0;
};
