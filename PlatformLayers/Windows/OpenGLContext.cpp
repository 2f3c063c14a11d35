// OpenGL contexts over EGL: Mesa's surfaceless platform when it is there
// (no display at all), else the default display. Device contexts draw into
// a pbuffer of the window's client size. When the window backend makes
// contexts of its own (the desktop's, on real windows), every context is
// the backend's, made in the share group of the first one.

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowBackend.h"

namespace
{
// Implements the Windows pixel-format and WGL calls on one process-wide state guarded by one lock.
// A window is first given a format, then a context is created from that format, then the two are
// made current together, and each step refuses if the one before it is missing. Formats are listed
// once, on the first call that needs them, and are named by index from 1. Which context and device
// context are current is kept per thread, outside the shared state. Each operation then goes
// either to the window backend or to EGL, depending on how that first call turned out.
struct PixelFormat
{
    EGLConfig config = nullptr;
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0, samples = 0;
};

// Ties a device context to its window and, on the EGL path, to the pbuffer it draws into. The size
// and format are those the pbuffer was made with, so SurfaceFor can tell when it no longer fits.
// On the backend path only the window is used.
struct DeviceContextRecord
{
    HWND window = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    int surfaceFormat = 0;
};

// Its own address serves as the HGLRC handed out. Depending on the path either context or
// backendContext is filled, never both.
struct RenderingContextRecord
{
    EGLContext context = EGL_NO_CONTEXT;
    void* backendContext = nullptr;
    // The window the context was created for. It is passed along with backendContext when a later
    // context is created to share with this one.
    HWND backendWindow = nullptr;
    // Must equal the format of the window's device context in wglMakeCurrent, or the call is
    // refused.
    int format = 0;
    bool deleted = false; // the backend's share root outlives its deletion
};

// The lock is not recursive, so the helpers that take a Contexts reference expect their caller to
// hold it and never lock it themselves.
struct Contexts
{
    std::mutex lock;
    // Set by the first attempt whether or not it succeeds, so the display is not probed again
    // until the reset clears it.
    bool initialised = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    std::vector<PixelFormat> formats; // format n is formats[n - 1]
    // EGL path only. Every EGL context is created sharing with this one, so any two of them share
    // objects whatever the order in which they are created or deleted.
    EGLContext shareRoot = EGL_NO_CONTEXT;
    // Keyed by window rather than device context, so all device contexts of a window see the same
    // format. A window without an entry has format 0, meaning none set.
    std::map<HWND, int> windowFormats;
    std::map<HDC, DeviceContextRecord*> deviceContexts; // made on first use
    std::map<HGLRC, RenderingContextRecord*> renderingContexts;
    bool backend = false; // the window backend's contexts
    // The first context the backend made. It may already be gone from renderingContexts while
    // still being owned here.
    RenderingContextRecord* backendRoot = nullptr;
};

// Allocated once and never destroyed, so calls made late in process exit, from static destructors
// or other threads, still find a valid lock and maps.
Contexts& State()
{
    static Contexts* s_State = new Contexts;
    return *s_State;
}

// These two change together, and only after a switch has succeeded, so a failed wglMakeCurrent
// leaves them naming the previous pair.
thread_local HGLRC t_CurrentContext = nullptr;
thread_local HDC t_CurrentDC = nullptr;

int ConfigValue(EGLDisplay display, EGLConfig config, EGLint attribute)
{
    // Starts at 0 so that a failed query reads as no bits or no samples instead of an undefined
    // value.
    EGLint value = 0;
    eglGetConfigAttrib(display, config, attribute, &value);
    return int(value);
}

// With the lock held.
bool Initialise(Contexts& s)
{
    if (s.initialised)
        return s.backend || s.display != EGL_NO_DISPLAY;
    s.initialised = true;
    // The backend is asked before EGL is touched, so on this path display stays EGL_NO_DISPLAY and
    // the EGL configs are never listed.
    if (GetWindowBackend().MakesGLContexts())
    {
        // One format: what the backend's windows are made with.
        PixelFormat format;
        format.red = format.green = format.blue = format.alpha = 8;
        format.depth = 24;
        format.stencil = 8;
        // The list then has one entry, so 1 is the only valid format index. Its config stays null,
        // because the backend path never reads it.
        s.formats.push_back(format);
        s.backend = true;
        return true;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Querying with no display returns the client extensions, and null where that kind of query is
    // not supported. The null test must therefore come before strstr.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (getPlatformDisplay && clientExtensions && std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless"))
        s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    // Reached when the surfaceless platform is absent and also when asking for its display failed.
    if (s.display == EGL_NO_DISPLAY)
        s.display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API))
    {
        // Dropping the display is what makes later calls fail: once initialised is set, the early
        // return at the top looks only at backend and display.
        s.display = EGL_NO_DISPLAY;
        return false;
    }
    // The sizes are minimums in EGL, so configs with more than 8 bits a channel can be listed too.
    // Depth and stencil are not constrained here; they are compared later by Matches.
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                             EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLint count = 0;
    // The first call only counts the configs and the second fills the array. The order EGL returns
    // becomes the format numbering, so the config at position 0 is format 1.
    eglChooseConfig(s.display, wanted, nullptr, 0, &count);
    std::vector<EGLConfig> configs(size_t(count > 0 ? count : 0));
    if (count > 0)
        eglChooseConfig(s.display, wanted, configs.data(), count, &count);
    for (EGLConfig config : configs)
    {
        PixelFormat format;
        format.config = config;
        format.red = ConfigValue(s.display, config, EGL_RED_SIZE);
        format.green = ConfigValue(s.display, config, EGL_GREEN_SIZE);
        format.blue = ConfigValue(s.display, config, EGL_BLUE_SIZE);
        format.alpha = ConfigValue(s.display, config, EGL_ALPHA_SIZE);
        format.depth = ConfigValue(s.display, config, EGL_DEPTH_SIZE);
        format.stencil = ConfigValue(s.display, config, EGL_STENCIL_SIZE);
        format.samples = ConfigValue(s.display, config, EGL_SAMPLES);
        s.formats.push_back(format);
    }
    if (s.formats.empty())
        return false;
    // The share group's root: never current, lives until the reset.
    s.shareRoot = eglCreateContext(s.display, s.formats[0].config, EGL_NO_CONTEXT, nullptr);
    return s.shareRoot != EGL_NO_CONTEXT;
}

// The record of a window's device context, made on its first use; null for
// the screen's or no device context.
DeviceContextRecord* FindDC(Contexts& s, HDC dc)
{
    // The screen's device context is not cached, so it is looked up again each time, while a
    // window's record is found here from its second use on.
    auto it = s.deviceContexts.find(dc);
    if (it != s.deviceContexts.end())
        return it->second;
    HWND window = dc ? WindowFromDC(dc) : nullptr;
    if (!window)
        return nullptr;
    DeviceContextRecord* record = new DeviceContextRecord;
    record->window = window;
    s.deviceContexts[dc] = record;
    return record;
}

// An unknown, deleted or null handle gives null, which the callers turn into an error or read as
// no current context. The handle is only compared as a key and never dereferenced, so a stale one
// does no harm here.
RenderingContextRecord* FindRC(Contexts& s, HGLRC rc)
{
    auto it = s.renderingContexts.find(rc);
    return it == s.renderingContexts.end() ? nullptr : it->second;
}

int FormatOfWindow(Contexts& s, HWND window)
{
    auto it = s.windowFormats.find(window);
    return it == s.windowFormats.end() ? 0 : it->second;
}

// Each argument is a minimum and 0 asks for nothing. A format of 8, 8, 8, 8 with depth 24 and
// stencil 8 satisfies a request for 5, 5, 5, 0, 16, 0, but not one for depth 32.
bool Matches(const PixelFormat& format, int red, int green, int blue, int alpha, int depth, int stencil)
{
    return format.red >= red && format.green >= green && format.blue >= blue && format.alpha >= alpha &&
           format.depth >= depth && format.stencil >= stencil;
}

// The pbuffer behind a device context, remade when the window's size or the
// format changed. With the lock held.
EGLSurface SurfaceFor(Contexts& s, DeviceContextRecord& record, int format)
{
    // Zeroed first, so a rectangle that is not filled in counts as empty.
    RECT client = {};
    GetClientRect(record.window, &client);
    // An empty client area, such as 0 by 0, is raised to 1 by 1, so the context still has a
    // pbuffer with pixels to draw into.
    const int width = client.right - client.left > 0 ? int(client.right - client.left) : 1;
    const int height = client.bottom - client.top > 0 ? int(client.bottom - client.top) : 1;
    if (record.surface != EGL_NO_SURFACE && record.surfaceWidth == width && record.surfaceHeight == height &&
        record.surfaceFormat == format)
        return record.surface;
    // EGL puts off the real destruction of a surface that is still current until it is released,
    // so this may run while the old pbuffer is bound.
    if (record.surface != EGL_NO_SURFACE)
        eglDestroySurface(s.display, record.surface);
    // The format index counts from 1, so format 3 uses the config of formats[2]. The size and
    // format are recorded even if creation fails, but the next call tries again because surface is
    // then EGL_NO_SURFACE.
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    record.surface = eglCreatePbufferSurface(s.display, s.formats[size_t(format - 1)].config, attributes);
    record.surfaceWidth = width;
    record.surfaceHeight = height;
    record.surfaceFormat = format;
    return record.surface;
}

// Separated by spaces, as programs search it. The functions that belong to these extensions are
// the ones wglGetProcAddress resolves by name.
const char* const kExtensions = "WGL_ARB_extensions_string WGL_ARB_pixel_format WGL_ARB_multisample WGL_EXT_swap_control";

BOOL ChoosePixelFormatARB(HDC dc, const int* intAttributes, const float*, UINT maxFormats, int* formats,
                          UINT* formatCount)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!FindDC(s, dc) || !formatCount)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0;
    bool stereo = false;
    // The list is pairs of attribute and value ended by a 0 attribute, and a null list asks for
    // nothing. The pairs red 8, depth 24, then 0 set red and depth and leave the other minimums at
    // 0.
    for (const int* a = intAttributes; a && a[0] != 0; a += 2)
    {
        switch (a[0])
        {
        case WGL_RED_BITS_ARB: red = a[1]; break;
        case WGL_GREEN_BITS_ARB: green = a[1]; break;
        case WGL_BLUE_BITS_ARB: blue = a[1]; break;
        case WGL_ALPHA_BITS_ARB: alpha = a[1]; break;
        case WGL_DEPTH_BITS_ARB: depth = a[1]; break;
        case WGL_STENCIL_BITS_ARB: stencil = a[1]; break;
        case WGL_STEREO_ARB: stereo = a[1] != 0; break;
        default: break; // every format draws to a window, double-buffered, accelerated
        }
    }
    UINT found = 0;
    // No format is stereo, so a stereo request skips the loop. The call still succeeds, with a
    // count of 0.
    for (size_t i = 0; i < s.formats.size() && !stereo; ++i)
    {
        if (!Matches(s.formats[i], red, green, blue, alpha, depth, stencil))
            continue;
        // Matches beyond the caller's room are counted but not written, and the count reported is
        // then capped. With 5 matches and maxFormats 2, two indices are stored and the count is 2.
        if (found < maxFormats && formats)
            formats[found] = int(i + 1);
        ++found;
    }
    *formatCount = found < maxFormats ? found : maxFormats;
    return TRUE;
}

// Answers every attribute from the one format, with the layer argument ignored. Attributes not
// known here read as 0 and do not fail the call.
BOOL GetPixelFormatAttribivARB(HDC dc, int format, int, UINT count, const int* attributes, int* values)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!FindDC(s, dc) || format < 1 || size_t(format) > s.formats.size() || !attributes || !values)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PixelFormat& f = s.formats[size_t(format - 1)];
    for (UINT i = 0; i < count; ++i)
    {
        switch (attributes[i])
        {
        case WGL_SAMPLES_ARB: values[i] = f.samples; break;
        case WGL_RED_BITS_ARB: values[i] = f.red; break;
        case WGL_GREEN_BITS_ARB: values[i] = f.green; break;
        case WGL_BLUE_BITS_ARB: values[i] = f.blue; break;
        case WGL_ALPHA_BITS_ARB: values[i] = f.alpha; break;
        case WGL_DEPTH_BITS_ARB: values[i] = f.depth; break;
        case WGL_STENCIL_BITS_ARB: values[i] = f.stencil; break;
        // These answers are the same for every format, matching the flags DescribePixelFormat
        // reports.
        case WGL_DRAW_TO_WINDOW_ARB:
        case WGL_DOUBLE_BUFFER_ARB: values[i] = 1; break;
        case WGL_ACCELERATION_ARB: values[i] = WGL_FULL_ACCELERATION_ARB; break;
        default: values[i] = 0; break;
        }
    }
    return TRUE;
}

// On the EGL path an interval set before any display has been opened fails, as nothing here
// initialises one.
BOOL SwapIntervalEXT(int interval)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.backend)
        return GetWindowBackend().SetGLSwapInterval(interval) ? TRUE : FALSE;
    return s.display != EGL_NO_DISPLAY && eglSwapInterval(s.display, interval) ? TRUE : FALSE;
}

const char* GetExtensionsStringARB(HDC)
{
    return kExtensions;
}
} // namespace

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    // The device context is checked first, so a bad one does not trigger the initialisation.
    if (!FindDC(s, dc) || !descriptor || !Initialise(s))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Returns 0 without setting an error, as does a search that finds nothing.
    if (descriptor->dwFlags & PFD_STEREO)
        return 0;
    // The first format with at least the colour, depth and stencil asked
    // for, single-sampled ones first.
    const int colour = descriptor->cColorBits >= 24 ? 8 : 5;
    // Pass 0 takes only formats without multisampling and pass 1 takes any, so a multisampled
    // format is returned only when no plain one fits. A descriptor of 32 colour, 24 depth and 8
    // stencil bits asks for 8 bits in each of red, green and blue; one of 16 colour bits asks for
    // 5. Alpha is never required.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < s.formats.size(); ++i)
            if ((pass == 1 || s.formats[i].samples == 0) &&
                Matches(s.formats[i], colour, colour, colour, 0, descriptor->cDepthBits, descriptor->cStencilBits))
                return int(i + 1);
    return 0;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR*)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    DeviceContextRecord* record = FindDC(s, dc);
    if (!record || !Initialise(s) || format < 1 || size_t(format) > s.formats.size())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Asking again for the same format succeeds, so code that sets the format more than once
    // works. Changing it is refused, since contexts and pbuffers already made depend on it.
    const int existing = FormatOfWindow(s, record->window);
    if (existing != 0)
    {
        // A window keeps its first format.
        if (existing == format)
            return TRUE;
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.windowFormats[record->window] = format;
    return TRUE;
}

// Gives 0 both for a device context without a window and for a window whose format is not set yet,
// and sets no error for either.
int GetPixelFormat(HDC dc)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    DeviceContextRecord* record = FindDC(s, dc);
    return record ? FormatOfWindow(s, record->window) : 0;
}

int DescribePixelFormat(HDC dc, int format, UINT size, PIXELFORMATDESCRIPTOR* out)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!FindDC(s, dc) || !Initialise(s))
        return 0;
    // A null, undersized or out-of-range request skips only the filling. The number of formats is
    // returned regardless, so callers can pass null to learn the highest index.
    if (out && size >= sizeof(PIXELFORMATDESCRIPTOR) && format >= 1 && size_t(format) <= s.formats.size())
    {
        const PixelFormat& f = s.formats[size_t(format - 1)];
        std::memset(out, 0, sizeof(*out));
        out->nSize = sizeof(*out);
        out->nVersion = 1;
        out->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        out->iPixelType = PFD_TYPE_RGBA;
        out->cColorBits = BYTE(f.red + f.green + f.blue + f.alpha);
        out->cRedBits = BYTE(f.red);
        out->cGreenBits = BYTE(f.green);
        out->cBlueBits = BYTE(f.blue);
        out->cAlphaBits = BYTE(f.alpha);
        out->cDepthBits = BYTE(f.depth);
        out->cStencilBits = BYTE(f.stencil);
    }
    return int(s.formats.size());
}

HGLRC wglCreateContext(HDC dc)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    DeviceContextRecord* record = FindDC(s, dc);
    // The window's format is looked up before initialising, since without one there is nothing to
    // create a context from.
    const int format = record ? FormatOfWindow(s, record->window) : 0;
    if (!record || format == 0 || !Initialise(s))
    {
        SetLastError(ERROR_INVALID_PIXEL_FORMAT);
        return nullptr;
    }
    RenderingContextRecord* rc = new RenderingContextRecord;
    rc->format = format;
    if (s.backend)
    {
        WindowBackend& backend = GetWindowBackend();
        RenderingContextRecord* root = s.backendRoot;
        rc->backendWindow = record->window;
        // The first context has no root and is created unshared. Later ones name the root's
        // context and window, which puts them all in its share group.
        rc->backendContext = backend.CreateGLContext(record->window, root ? root->backendContext : nullptr,
                                                     root ? root->backendWindow : nullptr);
        // Making a context makes it current: the thread's stays as it was.
        DeviceContextRecord* currentDC = FindDC(s, t_CurrentDC);
        // A thread with nothing current has two null handles, both lookups then give null, and the
        // backend is told to release the context just made. This runs before the failure check, so
        // the thread's state is put back either way.
        RenderingContextRecord* current = FindRC(s, t_CurrentContext);
        backend.MakeGLContextCurrent(currentDC ? currentDC->window : nullptr,
                                     current ? current->backendContext : nullptr);
        if (!rc->backendContext)
        {
            delete rc;
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return nullptr;
        }
        // Only a context that was really created becomes the root. If the first attempt fails, the
        // next one starts the share group instead.
        if (!root)
            s.backendRoot = rc;
    }
    else
    {
        // Shares with shareRoot instead of with another caller's context, so deleting any context
        // leaves the group intact.
        rc->context = eglCreateContext(s.display, s.formats[size_t(format - 1)].config, s.shareRoot, nullptr);
        if (rc->context == EGL_NO_CONTEXT)
        {
            delete rc;
            SetLastError(ERROR_INVALID_PIXEL_FORMAT);
            return nullptr;
        }
    }
    HGLRC handle = reinterpret_cast<HGLRC>(rc);
    s.renderingContexts[handle] = rc;
    return handle;
}

BOOL wglDeleteContext(HGLRC context)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    RenderingContextRecord* rc = FindRC(s, context);
    if (!rc)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The context is released before it is destroyed, and the thread's record is cleared so that
    // wglGetCurrentContext does not return a dead handle. Only the calling thread's record is
    // looked at.
    if (t_CurrentContext == context)
    {
        if (s.backend)
            GetWindowBackend().MakeGLContextCurrent(nullptr, nullptr);
        else
            eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_CurrentContext = nullptr;
        t_CurrentDC = nullptr;
    }
    // Erased first for the root as well: its handle stops working for callers even though the
    // record and the backend context live on until the reset.
    s.renderingContexts.erase(context);
    if (rc == s.backendRoot)
    {
        rc->deleted = true; // later contexts still share through it
        return TRUE;
    }
    if (s.backend)
        GetWindowBackend().DeleteGLContext(rc->backendContext);
    else
        eglDestroyContext(s.display, rc->context);
    delete rc;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC context)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    // A null context releases whatever is current, and dc is not looked at. It succeeds even when
    // nothing was current or nothing has been initialised.
    if (!context)
    {
        if (s.backend)
            GetWindowBackend().MakeGLContextCurrent(nullptr, nullptr);
        else if (s.display != EGL_NO_DISPLAY)
            eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_CurrentContext = nullptr;
        t_CurrentDC = nullptr;
        return TRUE;
    }
    RenderingContextRecord* rc = FindRC(s, context);
    DeviceContextRecord* record = FindDC(s, dc);
    // An unset window format is 0 and a context's format is at least 1, so this also refuses a
    // window whose format was never set.
    if (!rc || !record || FormatOfWindow(s, record->window) != rc->format)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (s.backend)
    {
        if (!GetWindowBackend().MakeGLContextCurrent(record->window, rc->backendContext))
        {
            SetLastError(ERROR_INVALID_OPERATION);
            return FALSE;
        }
        t_CurrentContext = context;
        t_CurrentDC = dc;
        return TRUE;
    }
    // The pbuffer is fitted to the window only here, so after a resize the drawing size changes at
    // the next wglMakeCurrent on that device context.
    EGLSurface surface = SurfaceFor(s, *record, rc->format);
    // Without a pbuffer the context still works on its own framebuffers.
    if (!eglMakeCurrent(s.display, surface, surface, rc->context))
    {
        SetLastError(ERROR_INVALID_OPERATION);
        return FALSE;
    }
    t_CurrentContext = context;
    t_CurrentDC = dc;
    return TRUE;
}

// Only checks that both handles are live. There is nothing to join, because contexts are put in
// the common group when they are created.
BOOL wglShareLists(HGLRC first, HGLRC second)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (!FindRC(s, first) || !FindRC(s, second))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE; // one share group already
}

HGLRC wglGetCurrentContext()
{
    return t_CurrentContext;
}

HDC wglGetCurrentDC()
{
    return t_CurrentDC;
}

FARPROC wglGetProcAddress(LPCSTR name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "wglChoosePixelFormatARB") == 0)
        return reinterpret_cast<FARPROC>(&ChoosePixelFormatARB);
    if (std::strcmp(name, "wglGetPixelFormatAttribivARB") == 0)
        return reinterpret_cast<FARPROC>(&GetPixelFormatAttribivARB);
    if (std::strcmp(name, "wglSwapIntervalEXT") == 0)
        return reinterpret_cast<FARPROC>(&SwapIntervalEXT);
    if (std::strcmp(name, "wglGetExtensionsStringARB") == 0)
        return reinterpret_cast<FARPROC>(&GetExtensionsStringARB);
    // Other wgl names stop here. eglGetProcAddress may return a pointer even for a name it does
    // not know, which would make an absent WGL function look present.
    if (std::strncmp(name, "wgl", 3) == 0)
        return nullptr;
    // Asks the backend directly instead of reading the shared state, so it works before anything
    // is initialised and needs no lock.
    if (GetWindowBackend().MakesGLContexts())
        return reinterpret_cast<FARPROC>(GetWindowBackend().GetGLProcAddress(name));
    return reinterpret_cast<FARPROC>(eglGetProcAddress(name));
}

BOOL SwapBuffers(HDC dc)
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    DeviceContextRecord* record = FindDC(s, dc);
    if (record && s.backend)
        return GetWindowBackend().SwapGLBuffers(record->window) ? TRUE : FALSE;
    // On the EGL path a device context has no surface until it has been made current once, and
    // swapping before that fails. Swapping a pbuffer shows nothing, as EGL defines it to have no
    // effect.
    if (!record || record->surface == EGL_NO_SURFACE)
        return FALSE;
    return eglSwapBuffers(s.display, record->surface) ? TRUE : FALSE;
}

void ResetOpenGLContextsForTests()
{
    Contexts& s = State();
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.backend)
    {
        WindowBackend& backend = GetWindowBackend();
        // Released first, so that none of the contexts deleted below is current on this thread.
        backend.MakeGLContextCurrent(nullptr, nullptr);
        for (auto& [handle, rc] : s.renderingContexts)
        {
            // The root may or may not still be in the map, depending on whether it was deleted.
            // Skipping it here and freeing it below releases it exactly once in both cases.
            if (rc == s.backendRoot)
                continue;
            backend.DeleteGLContext(rc->backendContext);
            delete rc;
        }
        // Last: the others shared through it.
        if (s.backendRoot)
        {
            backend.DeleteGLContext(s.backendRoot->backendContext);
            delete s.backendRoot;
        }
        for (auto& [handle, record] : s.deviceContexts)
            delete record;
    }
    else if (s.display != EGL_NO_DISPLAY)
    {
        // Contexts and surfaces go before the share root, and the display is terminated last
        // because every destroy call needs it.
        eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        for (auto& [handle, rc] : s.renderingContexts)
        {
            eglDestroyContext(s.display, rc->context);
            delete rc;
        }
        for (auto& [handle, record] : s.deviceContexts)
        {
            if (record->surface != EGL_NO_SURFACE)
                eglDestroySurface(s.display, record->surface);
            delete record;
        }
        if (s.shareRoot != EGL_NO_CONTEXT)
            eglDestroyContext(s.display, s.shareRoot);
        eglTerminate(s.display);
    }
    else
    {
        // Device context records exist even without a display, since FindDC makes them before any
        // initialisation.
        for (auto& [handle, record] : s.deviceContexts)
            delete record;
        for (auto& [handle, rc] : s.renderingContexts)
            delete rc;
    }
    // Everything returns to its initial value, so the next call that needs formats asks the
    // backend and EGL afresh. Only the calling thread's current handles can be cleared here.
    s.renderingContexts.clear();
    s.deviceContexts.clear();
    s.windowFormats.clear();
    s.formats.clear();
    s.shareRoot = EGL_NO_CONTEXT;
    s.display = EGL_NO_DISPLAY;
    s.initialised = false;
    s.backend = false;
    s.backendRoot = nullptr;
    t_CurrentContext = nullptr;
    t_CurrentDC = nullptr;
}
