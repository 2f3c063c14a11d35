// The OpenGL ES 2.0 device's EGL set-up: display, config, surface and
// context, kept in one process-wide record.

#include <EGL/eglext.h>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"

namespace
{
// The size of the surface when there is no window to take it from.
const int kDefaultSurfaceSize = 64;

EGLDisplay GetSurfacelessDisplay()
{
    typedef EGLDisplay (*GetPlatformDisplayFunction)(EGLenum, void*, const EGLint*);
    typedef GLESFunction (*GetProcAddressFunction)(const char*);
    const GetProcAddressFunction getProcAddress =
        reinterpret_cast<GetProcAddressFunction>(GetGLESLibraryFunction("eglGetProcAddress"));
    const GetPlatformDisplayFunction getPlatformDisplay =
        getProcAddress ? reinterpret_cast<GetPlatformDisplayFunction>(getProcAddress("eglGetPlatformDisplayEXT"))
                       : nullptr;
    if (getPlatformDisplay)
    {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY)
            return display;
    }
    return gGLES.egl.GetDisplay(EGL_DEFAULT_DISPLAY);
}

bool Fail(const char* message)
{
    PrintToLog("%s", message);
    return false;
}

void ResetEGLState()
{
    ShutdownEGLGLES20();
}
// Before the loader frees the libraries the record's calls go to.
const bool s_ResetRegistered = RegisterStateReset(ResetEGLState, kStateResetSubsystems + 1);
} // namespace

EGLStateGLES20& GetEGLStateGLES20()
{
    static EGLStateGLES20 s_State;
    return s_State;
}

bool InitEGLGLES20(void* window)
{
    ShutdownEGLGLES20();
    EGLStateGLES20& egl = GetEGLStateGLES20();
    if (!gGLES.egl.GetDisplay)
        return Fail("GLES20: eglGetDisplay failed\n");
    egl.display = GetSurfacelessDisplay();
    if (egl.display == EGL_NO_DISPLAY)
        return Fail("GLES20: eglGetDisplay failed\n");
    if (!gGLES.egl.Initialize(egl.display, nullptr, nullptr))
    {
        egl.display = EGL_NO_DISPLAY;
        return Fail("GLES20: eglInitialize failed\n");
    }

    // The window list's pbuffer form: a surfaceless display has no window
    // configs, and its first match would otherwise be a 16-bit colour one.
    const EGLint attributes[] = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT, EGL_DEPTH_SIZE, 16,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    if (!gGLES.egl.ChooseConfig(egl.display, attributes, &egl.config, 1, &count) || count < 1)
        return Fail("GLES20: eglChooseConfig failed\n");

    int width = kDefaultSurfaceSize, height = kDefaultSurfaceSize;
    RECT client = {};
    if (window && GetClientRect(static_cast<HWND>(window), &client) && client.right > client.left &&
        client.bottom > client.top)
    {
        width = int(client.right - client.left);
        height = int(client.bottom - client.top);
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    egl.surface = gGLES.egl.CreatePbufferSurface(egl.display, egl.config, surfaceAttributes);
    if (egl.surface == EGL_NO_SURFACE)
        return Fail("GLES20: eglCreateWindowSurface failed\n");
    egl.surfaceWidth = width;
    egl.surfaceHeight = height;

    gGLES.egl.BindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    egl.context = gGLES.egl.CreateContext(egl.display, egl.config, EGL_NO_CONTEXT, contextAttributes);
    if (egl.context == EGL_NO_CONTEXT)
        return Fail("GLES20: eglCreateContext failed\n");
    if (!gGLES.egl.MakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        return Fail("GLES20: eglMakeCurrent failed\n");
    return true;
}

void ShutdownEGLGLES20()
{
    EGLStateGLES20& egl = GetEGLStateGLES20();
    if (egl.display != EGL_NO_DISPLAY && gGLES.egl.MakeCurrent)
    {
        gGLES.egl.MakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl.context != EGL_NO_CONTEXT)
            gGLES.egl.DestroyContext(egl.display, egl.context);
        if (egl.surface != EGL_NO_SURFACE)
            gGLES.egl.DestroySurface(egl.display, egl.surface);
        gGLES.egl.Terminate(egl.display);
    }
    egl = EGLStateGLES20();
}
