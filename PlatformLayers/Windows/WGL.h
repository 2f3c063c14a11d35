#pragma once

// OpenGL contexts with the Windows names: a window's device context, pixel
// formats, rendering contexts, the current context of each thread and the
// WGL extensions the engine asks for by name (pixel-format choice with
// multisampling, swap interval). Built on EGL over Mesa: every rendering
// context is a desktop OpenGL (compatibility) context, and a window's
// device context draws into an off-screen surface of the window's client
// size, so no display is needed.
//
// Every rendering context of the process is made in one share group, so
// that textures, buffers and programs made in one are seen in all:
// wglShareLists only checks its two contexts. A window's pixel format can be
// set once, as on Windows. Any thread; a context is current on one thread
// at a time.

#include <cstdint>

#include "PlatformLayers/Windows/WinTypes.h"

struct HDC__;
typedef HDC__* HDC;
struct HGLRC__;
typedef HGLRC__* HGLRC;

struct PIXELFORMATDESCRIPTOR
{
    WORD nSize;
    WORD nVersion;
    DWORD dwFlags;
    BYTE iPixelType;
    BYTE cColorBits;
    BYTE cRedBits;
    BYTE cRedShift;
    BYTE cGreenBits;
    BYTE cGreenShift;
    BYTE cBlueBits;
    BYTE cBlueShift;
    BYTE cAlphaBits;
    BYTE cAlphaShift;
    BYTE cAccumBits;
    BYTE cAccumRedBits;
    BYTE cAccumGreenBits;
    BYTE cAccumBlueBits;
    BYTE cAccumAlphaBits;
    BYTE cDepthBits;
    BYTE cStencilBits;
    BYTE cAuxBuffers;
    BYTE iLayerType;
    BYTE bReserved;
    DWORD dwLayerMask;
    DWORD dwVisibleMask;
    DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the descriptor's size is fixed");

enum : DWORD
{
    PFD_DOUBLEBUFFER = 0x00000001u,
    PFD_STEREO = 0x00000002u,
    PFD_DRAW_TO_WINDOW = 0x00000004u,
    PFD_SUPPORT_OPENGL = 0x00000020u
};
enum : BYTE
{
    PFD_TYPE_RGBA = 0,
    PFD_MAIN_PLANE = 0
};

enum : int
{
    WGL_DRAW_TO_WINDOW_ARB = 0x2001,
    WGL_ACCELERATION_ARB = 0x2003,
    WGL_DOUBLE_BUFFER_ARB = 0x2011,
    WGL_STEREO_ARB = 0x2012,
    WGL_RED_BITS_ARB = 0x2015,
    WGL_GREEN_BITS_ARB = 0x2017,
    WGL_BLUE_BITS_ARB = 0x2019,
    WGL_ALPHA_BITS_ARB = 0x201B,
    WGL_DEPTH_BITS_ARB = 0x2022,
    WGL_STENCIL_BITS_ARB = 0x2023,
    WGL_FULL_ACCELERATION_ARB = 0x2027,
    WGL_SAMPLES_ARB = 0x2042
};

// The extension functions, as wglGetProcAddress hands them out.
typedef BOOL (*PFNWGLCHOOSEPIXELFORMATARBPROC)(HDC dc, const int* intAttributes, const float* floatAttributes,
                                               UINT maxFormats, int* formats, UINT* formatCount);
typedef BOOL (*PFNWGLGETPIXELFORMATATTRIBIVARBPROC)(HDC dc, int format, int layer, UINT count, const int* attributes,
                                                    int* values);
typedef BOOL (*PFNWGLSWAPINTERVALEXTPROC)(int interval);
typedef const char* (*PFNWGLGETEXTENSIONSSTRINGARBPROC)(HDC dc);

// The window's own device context (one per window, as with CS_OWNDC); the
// screen's for no window; null with ERROR_INVALID_WINDOW_HANDLE for a
// handle that is no window. (DeviceContexts.cpp.)
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HWND WindowFromDC(HDC dc);

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor);
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor);
int GetPixelFormat(HDC dc);
// The number of formats; fills the descriptor of a format from 1 on.
int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* out);

HGLRC wglCreateContext(HDC dc);
BOOL wglDeleteContext(HGLRC context);
BOOL wglMakeCurrent(HDC dc, HGLRC context);
BOOL wglShareLists(HGLRC first, HGLRC second);
HGLRC wglGetCurrentContext();
HDC wglGetCurrentDC();
// OpenGL functions and the WGL extensions above by name; null when absent.
FARPROC wglGetProcAddress(LPCSTR name);
BOOL SwapBuffers(HDC dc);

// Destroys every context and surface and closes the display (tests).
void ResetOpenGLContextsForTests();
