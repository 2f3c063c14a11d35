#pragma once

// The OpenGL ES 3.0 device's EGL context: one process-wide set of display,
// configuration, surface and context (all null while no context exists),
// made before the device is constructed and destroyed with it. The surface
// is a window surface where the player window has a system window behind
// it, else (headless, the default) a pbuffer on Mesa's surfaceless display
// (GLESContext.h); the configuration asks for an ES 3 renderable type, 16
// depth bits, stencil, and the quality level's anti-aliasing samples.
//
// The thread that owns the context: the main thread at creation, then the
// render thread when the device runs behind it; the main thread borrows the
// context through MakeEGLCurrentGLES30 / ReleaseEGLCurrentGLES30.

#include "Runtime/GfxDevice/OpenGL/GLESContext.h"

typedef EGLStateGLES EGLStateGLES30;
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
