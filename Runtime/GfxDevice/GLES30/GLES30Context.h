#pragma once

// The OpenGL ES 3.0 device's EGL context: one process-wide set of display,
// configuration, surface and context (all null while no context exists),
// made before the device is constructed and destroyed with it. Without a
// window (headless, the default) the surface is a pbuffer on Mesa's
// surfaceless display; the configuration asks for an ES 3 renderable type,
// 16 depth bits, stencil, and the quality level's anti-aliasing samples.
//
// The thread that owns the context: the main thread at creation, then the
// render thread when the device runs behind it; the main thread borrows the
// context through MakeEGLCurrentGLES30 / ReleaseEGLCurrentGLES30.

#include <EGL/egl.h>

struct EGLStateGLES30
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    int surfaceWidth = 0, surfaceHeight = 0;
};
EGLStateGLES30& GetEGLStateGLES30();

// Takes the window from the screen manager and the samples from the quality
// settings, then CreateEGLContextGLES30.
bool InitEGLContextGLES30();
// True when a context is current on the window (null: the headless pbuffer).
// Every failure prints its "GLES30: ..." line, destroys what was made, and
// answers false, so the device's creation fails and selection goes on.
// Samples above 1 ask for a multisampled configuration; none matching is a
// failure.
bool CreateEGLContextGLES30(struct HWND__* window, int samples = 0);
void DestroyEGLContextGLES30();
// eglSwapBuffers; false when there is no context or the swap failed.
bool PresentEGLGLES30();
// Makes the context current on the calling thread ("GLES30: eglMakeCurrent
// failed\n" printed on failure) / makes nothing current there.
bool MakeEGLCurrentGLES30();
void ReleaseEGLCurrentGLES30();
