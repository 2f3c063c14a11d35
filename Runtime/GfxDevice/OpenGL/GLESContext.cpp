/*
 * Brings up EGL for a device in a fixed chain: display, initialisation, configuration, surface,
 * context, make current. Each step reads handles the earlier ones left in the caller's record, so
 * the order cannot change. A failing step goes through one helper that logs it and tears down
 * whatever the record holds, so callers see either a complete record or an empty one. Later size
 * checks compare the window with the size kept in the record and swap the pbuffer when they
 * differ.
 */
#include "Runtime/GfxDevice/OpenGL/GLESContext.h"

#include <EGL/eglext.h>

#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowBackend.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"

namespace
{
// The surface's size when there is no window to take it from.
const int kHeadlessSurfaceSize = 64;

typedef EGLDisplay (*GetPlatformDisplayFunction)(EGLenum, void*, const EGLint*);

GetPlatformDisplayFunction PlatformDisplayFunction()
{
    // The platform display call is an extension and eglGetProcAddress is outside the entry-point
    // table, so the first is asked of the second, which is looked up in the loaded libraries
    // directly. Null when the libraries offer no eglGetProcAddress.
    typedef GLESFunction (*GetProcAddressFunction)(const char*);
    const GetProcAddressFunction getProcAddress =
        reinterpret_cast<GetProcAddressFunction>(GetGLESLibraryFunction("eglGetProcAddress"));
    return getProcAddress ? reinterpret_cast<GetPlatformDisplayFunction>(getProcAddress("eglGetPlatformDisplayEXT"))
                          : nullptr;
}

// The display of the window's system, or Mesa's surfaceless one (the default
// display where the library lacks it).
EGLDisplay GetDisplayFor(const WindowBackend::NativeWindow& native)
{
    const GetPlatformDisplayFunction getPlatformDisplay = PlatformDisplayFunction();
    // An X11 window has no fallback: without the extension the answer is EGL_NO_DISPLAY and
    // creation fails at its first step.
    if (native.platform == WindowBackend::NativeWindow::kX11)
        return getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_X11_KHR, native.display, nullptr) : EGL_NO_DISPLAY;
    if (getPlatformDisplay)
    {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY)
            return display;
    }
    return gGLES.egl.GetDisplay(EGL_DEFAULT_DISPLAY);
}

// The window's client size; false for no window or an empty client area.
bool ClientSize(HWND window, int& width, int& height)
{
    RECT client = {};
    // The outputs are written only on success, so a caller's values survive a false answer.
    if (!window || !GetClientRect(window, &client) || client.right <= client.left || client.bottom <= client.top)
        return false;
    width = int(client.right - client.left);
    height = int(client.bottom - client.top);
    return true;
}

EGLSurface CreatePbuffer(const EGLStateGLES& egl, int width, int height)
{
    // Display and configuration must already be in the record; the size is taken from the
    // arguments, because a resize asks for a size the record does not hold yet.
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return gGLES.egl.CreatePbufferSurface(egl.display, egl.config, attributes);
}

bool Fail(EGLStateGLES& egl, const EGLRequestGLES& request, const char* step)
{
    // Answering false lets each step of the creation end in a single return statement.
    PrintToLog("%s: %s failed\n", request.logPrefix, step);
    DestroyEGLStateGLES(egl);
    return false;
}
} // namespace

bool CreateEGLStateGLES(EGLStateGLES& egl, HWND window, const EGLRequestGLES& request)
{
    DestroyEGLStateGLES(egl);
    if (!gGLES.egl.GetDisplay)
        return Fail(egl, request, "eglGetDisplay");
    WindowBackend::NativeWindow native;
    if (window)
        GetWindowBackend().GetNativeWindow(window, native);
    egl.display = GetDisplayFor(native);
    if (egl.display == EGL_NO_DISPLAY)
        return Fail(egl, request, "eglGetDisplay");
    if (!gGLES.egl.Initialize(egl.display, nullptr, nullptr))
    {
        // Cleared first, because the tear-down in Fail acts on a record with a display, and this
        // one was never initialised.
        egl.display = EGL_NO_DISPLAY;
        return Fail(egl, request, "eglInitialize");
    }

    egl.windowSurface = native.platform != WindowBackend::NativeWindow::kNone;
    std::vector<EGLint> attributes = {EGL_LEVEL, 0, EGL_SURFACE_TYPE,
                                      egl.windowSurface ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                      request.renderableType};
    // Copies name and value pairs until EGL_NONE stands where a name would; a null list adds
    // nothing. A list of EGL_DEPTH_SIZE, 24, EGL_NONE adds one pair.
    for (const EGLint* a = request.attributes; a && *a != EGL_NONE; a += 2)
        attributes.insert(attributes.end(), {a[0], a[1]});
    attributes.insert(attributes.end(), {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE});
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count is tested as well.
    if (!gGLES.egl.ChooseConfig(egl.display, attributes.data(), &egl.config, 1, &count) || count < 1)
        return Fail(egl, request, "eglChooseConfig");

    egl.window = window;
    // A window without a client area starts at 64 x 64 too; FollowWindowSizeGLES corrects it once
    // the window has an area.
    if (!ClientSize(window, egl.surfaceWidth, egl.surfaceHeight))
        egl.surfaceWidth = egl.surfaceHeight = kHeadlessSurfaceSize;
    egl.surface = egl.windowSurface ? gGLES.egl.CreateWindowSurface(egl.display, egl.config,
                                                                     EGLNativeWindowType(native.window), nullptr)
                                    : CreatePbuffer(egl, egl.surfaceWidth, egl.surfaceHeight);
    if (egl.surface == EGL_NO_SURFACE)
        return Fail(egl, request, "eglCreateWindowSurface");

    // eglCreateContext makes a context for the API bound on the thread, so the binding comes
    // first.
    gGLES.egl.BindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, request.clientVersion, EGL_NONE};
    egl.context = gGLES.egl.CreateContext(egl.display, egl.config, EGL_NO_CONTEXT, contextAttributes);
    if (egl.context == EGL_NO_CONTEXT)
        return Fail(egl, request, "eglCreateContext");
    if (!gGLES.egl.MakeCurrent(egl.display, egl.surface, egl.surface, egl.context))
        return Fail(egl, request, "eglMakeCurrent");
    return true;
}

void DestroyEGLStateGLES(EGLStateGLES& egl)
{
    if (egl.display != EGL_NO_DISPLAY && gGLES.egl.MakeCurrent)
    {
        // EGL puts off destroying a context or surface that is still current, so both are released
        // first. Terminate comes last, since the destroy calls need an initialised display.
        gGLES.egl.MakeCurrent(egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (egl.context != EGL_NO_CONTEXT)
            gGLES.egl.DestroyContext(egl.display, egl.context);
        if (egl.surface != EGL_NO_SURFACE)
            gGLES.egl.DestroySurface(egl.display, egl.surface);
        gGLES.egl.Terminate(egl.display);
    }
    // The empty record makes a second call do nothing.
    egl = EGLStateGLES();
}

bool FollowWindowSizeGLES(EGLStateGLES& egl)
{
    int width = 0, height = 0;
    if (egl.display == EGL_NO_DISPLAY || !ClientSize(egl.window, width, height) ||
        (width == egl.surfaceWidth && height == egl.surfaceHeight))
        return false;
    if (!egl.windowSurface)
    {
        // The new pbuffer is made current before the old one goes. If either step fails, the old
        // surface and the recorded size stay, so the next call sees the difference and tries
        // again.
        const EGLSurface surface = CreatePbuffer(egl, width, height);
        if (surface == EGL_NO_SURFACE)
            return false;
        if (!gGLES.egl.MakeCurrent(egl.display, surface, surface, egl.context))
        {
            gGLES.egl.DestroySurface(egl.display, surface);
            return false;
        }
        gGLES.egl.DestroySurface(egl.display, egl.surface);
        egl.surface = surface;
    }
    egl.surfaceWidth = width;
    egl.surfaceHeight = height;
    return true;
}
