#include "Runtime/GfxDevice/GLES30/GLES30Context.h"

// Notes. On this platform EGL pumps no window messages, so the set-up needs
// no guard against the message loop running a frame while it waits. The
// pbuffer form of the configuration list drops EGL_NATIVE_RENDERABLE (Mesa's
// surfaceless display matches no configuration with it) and asks for 8-bit
// colour (its first match would otherwise be a 16-bit one).

#include <EGL/eglext.h>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace
{
// The surface's size when there is no window to take it from.
const int kHeadlessSurfaceSize = 64;

EGLDisplay GetHeadlessDisplay()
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
    DestroyEGLContextGLES30();
    return false;
}

// Before the loader frees the libraries the context's calls go to.
const bool s_ContextResetRegistered = RegisterStateReset(DestroyEGLContextGLES30, kStateResetSubsystems + 1);
} // namespace

EGLStateGLES30& GetEGLStateGLES30()
{
    static EGLStateGLES30 s_State;
    return s_State;
}

bool InitEGLContextGLES30()
{
    return CreateEGLContextGLES30(GetScreenManagerInterface().GetWindow(),
                                  GetQualitySettingsInterface().GetAntiAliasing());
}

bool CreateEGLContextGLES30(HWND window, int samples)
{
    DestroyEGLContextGLES30();
    EGLStateGLES30& egl = GetEGLStateGLES30();
    if (!gGLES.egl.GetDisplay)
        return Fail("GLES30: eglGetDisplay failed\n");
    egl.display = GetHeadlessDisplay();
    if (egl.display == EGL_NO_DISPLAY)
        return Fail("GLES30: eglGetDisplay failed\n");
    if (!gGLES.egl.Initialize(egl.display, nullptr, nullptr))
    {
        egl.display = EGL_NO_DISPLAY;
        return Fail("GLES30: eglInitialize failed\n");
    }

    const EGLint attributes[] = {EGL_LEVEL, 0, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES3_BIT_KHR, EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 1,
                                 EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                                 EGL_SAMPLES, samples > 1 ? samples : 0, EGL_NONE};
    EGLint count = 0;
    if (!gGLES.egl.ChooseConfig(egl.display, attributes, &egl.config, 1, &count) || count < 1)
        return Fail("GLES30: eglChooseConfig failed\n");

    int width = kHeadlessSurfaceSize, height = kHeadlessSurfaceSize;
    RECT client = {};
    if (window && GetClientRect(window, &client) && client.right > client.left && client.bottom > client.top)
    {
        width = int(client.right - client.left);
        height = int(client.bottom - client.top);
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    egl.surface = gGLES.egl.CreatePbufferSurface(egl.display, egl.config, surfaceAttributes);
    if (egl.surface == EGL_NO_SURFACE)
        return Fail("GLES30: eglCreateWindowSurface failed\n");
    egl.surfaceWidth = width;
    egl.surfaceHeight = height;

    gGLES.egl.BindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    egl.context = gGLES.egl.CreateContext(egl.display, egl.config, EGL_NO_CONTEXT, contextAttributes);
    if (egl.context == EGL_NO_CONTEXT)
        return Fail("GLES30: eglCreateContext failed\n");
    if (!gGLES.egl.MakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        return Fail("GLES30: eglMakeCurrent failed\n");
    return true;
}

void DestroyEGLContextGLES30()
{
    EGLStateGLES30& egl = GetEGLStateGLES30();
    if (egl.display != EGL_NO_DISPLAY && gGLES.egl.MakeCurrent)
    {
        gGLES.egl.MakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl.context != EGL_NO_CONTEXT)
            gGLES.egl.DestroyContext(egl.display, egl.context);
        if (egl.surface != EGL_NO_SURFACE)
            gGLES.egl.DestroySurface(egl.display, egl.surface);
        gGLES.egl.Terminate(egl.display);
    }
    egl = EGLStateGLES30();
}

bool PresentEGLGLES30()
{
    const EGLStateGLES30& egl = GetEGLStateGLES30();
    return egl.display != EGL_NO_DISPLAY && gGLES.egl.SwapBuffers(egl.display, egl.surface);
}

bool MakeEGLCurrentGLES30()
{
    const EGLStateGLES30& egl = GetEGLStateGLES30();
    if (egl.display == EGL_NO_DISPLAY)
        return false;
    if (gGLES.egl.MakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        return true;
    PrintToLog("GLES30: eglMakeCurrent failed\n");
    return false;
}

void ReleaseEGLCurrentGLES30()
{
    const EGLStateGLES30& egl = GetEGLStateGLES30();
    if (egl.display != EGL_NO_DISPLAY)
        gGLES.egl.MakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}
