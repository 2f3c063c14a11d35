#pragma once

// The EGL set-up of an OpenGL ES device on the player window: display,
// configuration, surface and context, one record per device kind (each
// device keeps its own process-wide one). Every EGL call goes through the
// entry-point table (GLESFunctions.h).
//
// Where the window backend has a system window behind the player window
// (the desktop backend on X11), the surface is an EGL window surface on it,
// made on that system's display; it follows the window's size by itself.
// Otherwise (the headless backend, or no window at all) the display is Mesa's
// surfaceless one, which has pbuffer configurations only, and the surface is
// a pbuffer of the window's client size (64 x 64 without a window) standing
// in for the window surface: FollowWindowSizeGLES remakes it when the window
// changed size, so it follows the window as a window surface would.
//
// The configuration list is the device's, with EGL_NATIVE_RENDERABLE left
// out (no Mesa configuration has it false, so asking for false matches
// nothing) and 8-bit red, green and blue asked for (the surfaceless
// display's first match would otherwise be a 16-bit colour one); the first
// match is taken.
//
// Thread: the one the context is current on (the creating thread, then the
// device's). No locking.

#include <EGL/egl.h>

#include "PlatformLayers/Windows/WinTypes.h"

struct EGLStateGLES
{
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    HWND window = nullptr;      // the window the surface belongs to; null headless
    bool windowSurface = false; // a window surface (else a pbuffer)
    int surfaceWidth = 0, surfaceHeight = 0;
};

// What a device asks of its set-up.
struct EGLRequestGLES
{
    const char* logPrefix;      // "GLES20", "GLES30": "<prefix>: eglChooseConfig failed\n"
    EGLint renderableType;      // EGL_OPENGL_ES2_BIT, EGL_OPENGL_ES3_BIT_KHR
    EGLint clientVersion;       // EGL_CONTEXT_CLIENT_VERSION
    const EGLint* attributes;   // the device's configuration attributes after the renderable type, EGL_NONE-ended
};

// Destroys what the record holds, then makes display, configuration,
// surface and context and makes them current on the calling thread. Each
// failure prints its step's line ("<prefix>: eglGetDisplay failed\n",
// eglInitialize, eglChooseConfig (also when nothing matches),
// eglCreateWindowSurface (for the pbuffer too), eglCreateContext,
// eglMakeCurrent), destroys what was made and answers false.
bool CreateEGLStateGLES(EGLStateGLES& egl, HWND window, const EGLRequestGLES& request);
// Makes nothing current, destroys context and surface, terminates the
// display; the record is empty afterwards. Nothing without a display.
void DestroyEGLStateGLES(EGLStateGLES& egl);
// The window's client size against the surface's: a pbuffer of another size
// is replaced by one of the new size (its contents are lost, as a resized
// window's are) and made current with the context on the calling thread; a
// window surface only has its size recorded. A minimised window (no client
// area) keeps the surface. True when the size changed.
bool FollowWindowSizeGLES(EGLStateGLES& egl);
