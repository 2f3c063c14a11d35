#pragma once

// The desktop OpenGL device's contexts: a master context on a hidden window
// owns every shared object (textures, buffers, programs), and each visible
// window gets its own context sharing with it. A window's pixel format is
// set once in its life (multisampled through the pixel-format extension
// when it is offered). The OpenGL device makes the master context before it
// reads its capabilities; the screen manager makes the player window's
// context after every resolution change.
//
// The thread that owns the OpenGL device (it never runs behind the render
// thread).

#include <map>
#include <string>

#include "PlatformLayers/Windows/WGL.h"

struct GLContext
{
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    HWND window = nullptr;
};

// The context registry: every context by rendering context, plus the master
// and the current one.
std::map<HGLRC, GLContext*>& GetGLContexts();
GLContext* GetMasterGLContext();
void SetMasterGLContext(GLContext* context);
GLContext* GetCurrentGLContext();
// Records the current context without switching (the OpenGL device keeps it
// when it switches the thread's context itself).
void SetCurrentGLContext(GLContext* context);
// Makes the context current (wglMakeCurrent) and records it; false when
// Windows refused.
bool ActivateGLContext(GLContext* context);

void SetMasterContextClassName(const std::wstring& className);
std::wstring& GetMasterContextClassName();

bool CreateMasterContext();
GLContext* CreateContextForWindow(HWND window, int width, int height, int requestedSamples, int* actualSamples);
GLContext* CreateWindowContext(HWND window, int width, int height, int requestedSamples, int* actualSamples,
                               int* chosenSamples);
bool SetupPixelFormat(int width, int height, HWND window, HDC dc, bool doubleBuffer, bool plainChoice,
                      int requestedSamples, int* chosenSamples);
void LoadGLExtensionEntryPoints();
LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Releases the contexts of a window and makes the master context current
// (a window's context is replaced after a resolution change, and goes with
// the window).
void ReleaseWindowGLContext(HWND window);
// Deletes every context, the master's hidden window and the registry's
// records (the OpenGL device's shut-down).
void DestroyGLContexts();

// What the pixel format reads of the player: stereo wanted (PlayerSettings
// `m_Stereoscopic3D` or "enable-stereoscopic3d"); set by the player before
// the device exists.
void SetGLStereoscopicRequested(bool requested);

// An extension entry point LoadGLExtensionEntryPoints stored (null when the
// driver does not offer it or before the load).
FARPROC GetGLExtensionEntryPoint(const char* name);

// The windows whose pixel format has been set.
bool IsPixelFormatSet(HWND window);
