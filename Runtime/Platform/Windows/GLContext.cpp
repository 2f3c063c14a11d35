/*
 * Creates, tracks and destroys the OpenGL contexts of the program's windows. A hidden window
 * carries the master context, and each window context shares its objects with that master, so the
 * master has to exist first. Entry points are looked up by name into a table that later serves
 * pixel format choice and the swap interval; loading them needs a current context. All functions
 * work on one shared state that records the contexts, the master, the current one and the windows
 * whose pixel format is set. It has no locking.
 */
#include "Runtime/Platform/Windows/GLContext.h"

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Platform/Windows/WinUtils.h"

namespace
{
// GL_SAMPLES.
const unsigned kGLSamples = 0x80A9;

// In load order; a few fall back to their EXT names afterwards.
const char* const kExtensionNames[] = {
    "glActiveTextureARB", "glClientActiveTextureARB", "glMultiTexCoord3fARB", "glMultiTexCoord4fARB",
    "glMultiTexCoord3fvARB", "glMultiTexCoord4fvARB", "glBlendColor", "glBlendFuncSeparateEXT", "glBlendEquation",
    "glBlendEquationSeparateEXT", "glDeleteProgramsARB", "glGenProgramsARB", "glBindProgramARB",
    "glProgramLocalParameter4fvARB", "glProgramEnvParameter4fvARB", "glProgramLocalParameter4fARB",
    "glProgramEnvParameter4fARB", "glProgramStringARB", "glGetProgramEnvParameterfvARB", "glCompressedTexImage2DARB",
    "glCompressedTexSubImage2DARB", "glTexImage3D", "glGenBuffersARB", "glDeleteBuffersARB", "glBufferDataARB",
    "glBindBufferARB", "glMapBufferARB", "glUnmapBufferARB", "glBufferSubDataARB", "glMapBufferRange",
    "glGetProgramivARB", "glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB",
    "glGenQueriesARB", "glBeginQueryARB", "glEndQueryARB", "glGetQueryObjectivARB", "glGetQueryObjectuivARB",
    "glDeleteQueriesARB", "glGetQueryObjecti64vEXT", "glGetQueryObjectui64vEXT", "glFenceSync", "glDeleteSync",
    "glClientWaitSync", "glCreateProgramObjectARB", "glCreateShaderObjectARB", "glShaderSourceARB",
    "glCompileShaderARB", "glAttachObjectARB", "glLinkProgramARB", "glUseProgramObjectARB", "glDeleteObjectARB",
    "glGetHandleARB", "glGetInfoLogARB", "glGetActiveAttribARB", "glGetActiveUniformARB", "glGetUniformLocationARB",
    "glGetAttribLocationARB", "glGetObjectParameterivARB", "glUniform1fvARB", "glUniform2fvARB", "glUniform3fvARB",
    "glUniform4fvARB", "glUniformMatrix4fvARB", "glUniform1ivARB", "glUniform2ivARB", "glUniform3ivARB",
    "glUniform4ivARB", "wglChoosePixelFormatARB", "wglGetPixelFormatAttribivARB", "wglGetExtensionsStringARB",
    "wglGetExtensionsStringEXT", "wglSwapIntervalEXT", "glGenFramebuffersEXT", "glBindFramebufferEXT",
    "glGenRenderbuffersEXT", "glBindRenderbufferEXT", "glRenderbufferStorageEXT", "glFramebufferRenderbufferEXT",
    "glFramebufferTexture2DEXT", "glCheckFramebufferStatusEXT", "glDeleteFramebuffersEXT", "glDeleteRenderbuffersEXT",
    "glGenerateMipmapEXT", "glDrawBuffersARB", "glBlitFramebufferEXT", "glRenderbufferStorageMultisampleEXT",
    "glStencilFuncSeparate", "glStencilOpSeparate", "glTexStorage2D", "glTexPageCommitmentARB",
    "glGetInternalformativ"};
// Sizes the entry point table as well, so a name and its pointer share one index.
const size_t kExtensionCount = sizeof(kExtensionNames) / sizeof(kExtensionNames[0]);

// The contexts in the map are heap objects that this file deletes. The master made here is in the
// map too, while current is only the recorded choice: direct wglMakeCurrent calls can differ from
// it for a while.
struct ContextState
{
    std::map<HGLRC, GLContext*> contexts;
    GLContext* master = nullptr;
    GLContext* current = nullptr;
    std::wstring masterClassName;
    // Windows allows a window's pixel format to be set only once, so windows already served are
    // remembered.
    std::set<HWND> pixelFormatWindows;
    FARPROC extensions[kExtensionCount] = {};
    bool stereoRequested = false;
};

// A function-local static is built on first call, which makes the state usable from static
// initialisers in other source files.
ContextState& State()
{
    static ContextState s_State;
    return s_State;
}

// Compares the whole name, case included; -1 means it is not in the table.
int IndexOfExtension(const char* name)
{
    for (size_t i = 0; i < kExtensionCount; ++i)
        if (std::strcmp(kExtensionNames[i], name) == 0)
            return int(i);
    return -1;
}

// Must run before any clean-up call, since that could overwrite the thread's last error.
std::string LastErrorText()
{
    return WinErrorToString(int(GetLastError()));
}

// Removes every reference the state holds to a context. It reads context->rc, so it has to run
// before the object is deleted, and it leaves the map alone when the handle now belongs to another
// context.
void ForgetContext(GLContext* context)
{
    ContextState& s = State();
    auto it = s.contexts.find(context->rc);
    if (it != s.contexts.end() && it->second == context)
        s.contexts.erase(it);
    if (s.current == context)
        s.current = nullptr;
    if (s.master == context)
        s.master = nullptr;
}

void ResetContextState()
{
    // The contexts go first, while the rest of the state still describes them.
    DestroyGLContexts();
    ContextState& s = State();
    // Window handles can be reused by the system, so a stale one would make SetupPixelFormat skip
    // a new window.
    s.pixelFormatWindows.clear();
    s.masterClassName.clear();
    s.stereoRequested = false;
    for (FARPROC& entry : s.extensions)
        entry = nullptr;
}

const bool s_ResetRegistered = RegisterStateReset(ResetContextState, kStateResetSubsystems);
// The context layer's contexts, surfaces and display go with the lowest
// layers, after this file's contexts are destroyed.
const bool s_ContextLayerResetRegistered = RegisterStateReset(ResetOpenGLContextsForTests, kStateResetPlatform);
} // namespace

std::map<HGLRC, GLContext*>& GetGLContexts()
{
    return State().contexts;
}

GLContext* GetMasterGLContext()
{
    return State().master;
}

// Only records the pointer, without adding it to the map; DestroyGLContexts allows for a master
// found in just one of the two places.
void SetMasterGLContext(GLContext* context)
{
    State().master = context;
}

GLContext* GetCurrentGLContext()
{
    return State().current;
}

// Changes the record without binding anything; ActivateGLContext does both.
void SetCurrentGLContext(GLContext* context)
{
    State().current = context;
}

// Null unbinds and reports success. When binding fails, the recorded context stays as it was.
bool ActivateGLContext(GLContext* context)
{
    if (!context)
    {
        wglMakeCurrent(nullptr, nullptr);
        State().current = nullptr;
        return true;
    }
    if (!wglMakeCurrent(context->dc, context->rc))
        return false;
    State().current = context;
    return true;
}

void SetMasterContextClassName(const std::wstring& className)
{
    State().masterClassName = className;
}

std::wstring& GetMasterContextClassName()
{
    return State().masterClassName;
}

void SetGLStereoscopicRequested(bool requested)
{
    State().stereoRequested = requested;
}

// True once SetupPixelFormat has succeeded for the window; a format set elsewhere is not known
// here.
bool IsPixelFormatSet(HWND window)
{
    return State().pixelFormatWindows.count(window) != 0;
}

// Null for a null or unlisted name, for one the driver did not supply, and for all names until
// LoadGLExtensionEntryPoints has run.
FARPROC GetGLExtensionEntryPoint(const char* name)
{
    const int index = name ? IndexOfExtension(name) : -1;
    return index < 0 ? nullptr : State().extensions[index];
}

// Picks a format through the WGL extension when its functions are loaded and plainChoice is false,
// otherwise through ChoosePixelFormat. A window already served returns true at once and leaves
// chosenSamples untouched, so callers should initialise it.
bool SetupPixelFormat(int width, int height, HWND window, HDC dc, bool doubleBuffer, bool plainChoice,
                      int requestedSamples, int* chosenSamples)
{
    ContextState& s = State();
    if (s.pixelFormatWindows.count(window))
        return true;
    const bool stereo = s.stereoRequested;

    PIXELFORMATDESCRIPTOR descriptor = {};
    descriptor.nSize = sizeof(descriptor);
    descriptor.nVersion = 1;
    descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (doubleBuffer ? PFD_DOUBLEBUFFER : 0u) |
                         (stereo ? PFD_STEREO : 0u);
    descriptor.iPixelType = PFD_TYPE_RGBA;
    descriptor.cColorBits = 32;
    descriptor.cDepthBits = 24;
    descriptor.cStencilBits = 8;
    descriptor.iLayerType = PFD_MAIN_PLANE;

    // Name and value pairs, closed by a zero. Samples are not among them: the list would only
    // filter, whereas the loop below looks for the nearest count.
    const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                              WGL_DOUBLE_BUFFER_ARB, doubleBuffer ? 1 : 0, WGL_RED_BITS_ARB, 8, WGL_GREEN_BITS_ARB, 8,
                              WGL_BLUE_BITS_ARB, 8, WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24,
                              WGL_STENCIL_BITS_ARB, 8, WGL_STEREO_ARB, stereo ? 1 : 0, 0, 0};
    // Stands in when the caller passes no output, so the code below can write through chosen
    // without checking.
    int chosenDummy = 0;
    int* chosen = chosenSamples ? chosenSamples : &chosenDummy;
    *chosen = 0;
    int format = 0;

    auto choose = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(GetGLExtensionEntryPoint("wglChoosePixelFormatARB"));
    auto attribute =
        reinterpret_cast<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>(GetGLExtensionEntryPoint("wglGetPixelFormatAttribivARB"));
    bool chosenByExtension = false;
    if (!plainChoice && choose && attribute)
    {
        std::vector<int> formats(256);
        UINT count = 0;
        if (choose(dc, attributes, nullptr, 256, formats.data(), &count) && count > 0)
        {
            // No video-memory budget is known here: the request stands.
            const int wanted = requestedSamples;
            int bestDifference = 0xFFFF;
            for (UINT i = 0; i < count; ++i)
            {
                const int query = WGL_SAMPLES_ARB;
                int samples = 0;
                // A format whose sample count cannot be read is passed over rather than treated as
                // having none.
                if (!attribute(dc, formats[i], 0, 1, &query, &samples))
                    continue;
                const int difference = samples > wanted ? samples - wanted : wanted - samples;
                // The strict comparison lets the driver's earlier format win a tie. With 4 samples
                // wanted and formats offering 0, 2 and 8, the differences are 4, 2 and 4, so the
                // one with 2 is taken.
                if (difference < bestDifference)
                {
                    bestDifference = difference;
                    format = formats[i];
                    *chosen = samples;
                }
            }
            // Format indices start at 1, so 0 means that no candidate could be queried and the
            // plain choice takes over.
            chosenByExtension = format != 0;
        }
    }
    // The plain route does not touch the sample count, which stays 0.
    if (!chosenByExtension)
        format = ChoosePixelFormat(dc, &descriptor);
    if (format == 0)
    {
        PrintfAndCollectErrorDetails("GL: failed to choose pixel format for dc %x", unsigned(uintptr_t(dc)));
        return false;
    }
    if (!SetPixelFormat(dc, format, &descriptor))
    {
        PrintfAndCollectErrorDetails("GL: failed to set pixel format %i for dc %x", format, unsigned(uintptr_t(dc)));
        return false;
    }
    // Recorded only after success, so a window that failed can be tried again.
    s.pixelFormatWindows.insert(window);
    (void)width;
    (void)height;
    return true;
}

LRESULT HiddenWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Nonzero tells Windows that the background is dealt with, so nothing is painted.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

// SetMasterContextClassName must have been called before. The new context is stored as master but
// not made current, so the caller has to activate it before loading entry points.
bool CreateMasterContext()
{
    wglMakeCurrent(nullptr, nullptr);
    ContextState& s = State();
    // CS_OWNDC gives the window a private device context, which the master keeps for as long as
    // the window lives.
    if (!RegisterWindowClass(s.masterClassName.c_str(), HiddenWindowProc, CS_VREDRAW | CS_HREDRAW | CS_OWNDC))
    {
        PrintfAndCollectErrorDetails("GLContext: failed to register master context class: %s", LastErrorText().c_str());
        return false;
    }
    GLContext* context = new GLContext();
    context->window = CreateWindowExW(0, s.masterClassName.c_str(), L"KavioHiddenWindow",
                                      WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW, 0, 0, 32, 32, nullptr,
                                      nullptr, GetModuleInstance(), nullptr);
    if (!context->window)
        PrintfAndCollectErrorDetails("GLContext: failed to create offscreen window: %s", LastErrorText().c_str());
    else
        context->dc = GetDC(context->window);
    int chosen = 0;
    // Uses the plain choice because extension functions can only be obtained once some context
    // exists. A failure here is just logged; whether the context can be created decides the
    // outcome.
    if (!SetupPixelFormat(32, 32, context->window, context->dc, false, true, 0, &chosen))
        PrintfAndCollectErrorDetails("GLContext warn: failed to setup offscreen pixel format: %s",
                                     LastErrorText().c_str());
    context->rc = wglCreateContext(context->dc);
    if (!context->rc)
    {
        PrintfAndCollectErrorDetails("GLContext: failed to create offsceen context: %s", LastErrorText().c_str());
        if (context->window)
        {
            ReleaseDC(context->window, context->dc);
            DestroyWindow(context->window);
        }
        delete context;
        return false;
    }
    SetMasterGLContext(context);
    s.contexts[context->rc] = context;
    return true;
}

// Builds a context that shares with the master, then binds the previously recorded context again.
// On failure it gives back what it had acquired and returns null. The new context is entered in
// the map but does not become the recorded current one; CreateContextForWindow does that.
GLContext* CreateWindowContext(HWND window, int width, int height, int requestedSamples, int* actualSamples,
                               int* chosenSamples)
{
    if (actualSamples)
        *actualSamples = 0;
    HDC dc = GetDC(window);
    if (!dc)
    {
        PrintfAndCollectErrorDetails("GLContext: failed to get DC for %x: %s", unsigned(uintptr_t(window)),
                                     LastErrorText().c_str());
        return nullptr;
    }
    if (!SetupPixelFormat(width, height, window, dc, true, false, requestedSamples, chosenSamples))
    {
        PrintfAndCollectErrorDetails("GLContext: failed to setup pixel format for window %x: %s",
                                     unsigned(uintptr_t(window)), LastErrorText().c_str());
        ReleaseDC(window, dc);
        return nullptr;
    }
    // A context made here and refused later is deleted: nothing else would.
    HGLRC rc = wglCreateContext(dc);
    if (!rc)
    {
        PrintfAndCollectErrorDetails("GLContext: failed to create context for %x: %s", unsigned(uintptr_t(window)),
                                     LastErrorText().c_str());
        ReleaseDC(window, dc);
        return nullptr;
    }
    // Binds directly instead of through ActivateGLContext, so that the recorded current context
    // still names the one to restore.
    if (!wglMakeCurrent(dc, rc))
    {
        PrintfAndCollectErrorDetails("GLContext: failed to activate context %x: %s", unsigned(uintptr_t(rc)),
                                     LastErrorText().c_str());
        wglDeleteContext(rc);
        ReleaseDC(window, dc);
        return nullptr;
    }
    // The swap interval applies to the current context, so it is set while the new one is bound.
    if (auto swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(GetGLExtensionEntryPoint("wglSwapIntervalEXT")))
        swapInterval(GetQualitySettingsInterface().GetVSyncCount());
    // Sharing is set up before the new context has objects of its own, as wglShareLists requires.
    GLContext* master = GetMasterGLContext();
    // No call has failed in this case, so an error is set to give the message below a meaningful
    // reason.
    if (!master)
        SetLastError(ERROR_INVALID_HANDLE); // nothing to share with
    if (!master || !wglShareLists(master->rc, rc))
    {
        PrintfAndCollectErrorDetails("GLContext: failed to share context %x: %s", unsigned(uintptr_t(rc)),
                                     LastErrorText().c_str());
        // The context is unbound before it is deleted, and the device context is released last
        // because the context was made from it.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(rc);
        ReleaseDC(window, dc);
        if (GLContext* current = GetCurrentGLContext())
            ActivateGLContext(current);
        return nullptr;
    }
    GLContext* context = new GLContext();
    context->dc = wglGetCurrentDC();
    context->rc = wglGetCurrentContext();
    context->window = window;
    std::map<HGLRC, GLContext*>& contexts = GetGLContexts();
    // A handle already present is reported, and its entry is then replaced by the new context.
    if (contexts.count(context->rc))
        LogMessage("GetGLContexts().count(*ctx)", 0, "", __LINE__, kModeError);
    contexts[context->rc] = context;
    if (GLContext* current = GetCurrentGLContext())
        ActivateGLContext(current);
    return context;
}

// Leaves the new context current. When creation fails, the null passed on unbinds whatever was
// current. actualSamples stays 0 unless the pixel format was chosen with a nonzero sample count.
GLContext* CreateContextForWindow(HWND window, int width, int height, int requestedSamples, int* actualSamples)
{
    int chosenSamples = 0;
    GLContext* context = CreateWindowContext(window, width, height, requestedSamples, actualSamples, &chosenSamples);
    ActivateGLContext(context);
    // The sample count is asked of the current context, so this comes after the activation.
    if (context && chosenSamples != 0 && actualSamples)
    {
        typedef void (*GetIntegerv)(unsigned, int*);
        if (auto getIntegerv = reinterpret_cast<GetIntegerv>(wglGetProcAddress("glGetIntegerv")))
            getIntegerv(kGLSamples, actualSamples);
    }
    return context;
}

// Run this with a context current, since wglGetProcAddress finds nothing without one. Each run
// overwrites the whole table, including entries that are now null.
void LoadGLExtensionEntryPoints()
{
    ContextState& s = State();
    for (size_t i = 0; i < kExtensionCount; ++i)
        s.extensions[i] = wglGetProcAddress(kExtensionNames[i]);
    // The index is used unchecked, so this name and glTexImage3D must stay in kExtensionNames; -1
    // would point before the array.
    const int blendColor = IndexOfExtension("glBlendColor");
    if (!s.extensions[blendColor])
        s.extensions[blendColor] = wglGetProcAddress("glBlendColorEXT");
    const int texImage3D = IndexOfExtension("glTexImage3D");
    if (!s.extensions[texImage3D])
        s.extensions[texImage3D] = wglGetProcAddress("glTexImage3DEXT");
}

// Removes all contexts of one window except the master. The window stays in pixelFormatWindows
// because it keeps its format, so a later context for it skips that step.
void ReleaseWindowGLContext(HWND window)
{
    ContextState& s = State();
    if (!window)
        return;
    // Collected first because ForgetContext erases from the map, which would invalidate the loop's
    // iterator.
    std::vector<GLContext*> released;
    for (auto& [rc, context] : s.contexts)
        if (context->window == window && context != s.master)
            released.push_back(context);
    if (released.empty())
        return;
    // Moves off the contexts about to be deleted; without a master this unbinds instead.
    ActivateGLContext(s.master);
    for (GLContext* context : released)
    {
        // The object is deleted last: the steps before it still read its handles.
        ForgetContext(context);
        wglDeleteContext(context->rc);
        ReleaseDC(context->window, context->dc);
        delete context;
    }
}

// Safe to repeat: with no contexts and no master it returns at once.
void DestroyGLContexts()
{
    ContextState& s = State();
    if (s.contexts.empty() && !s.master)
        return;
    wglMakeCurrent(nullptr, nullptr);
    GLContext* master = s.master;
    std::vector<GLContext*> all;
    // The pointers are copied out so that the state can be emptied before the first object is
    // deleted.
    for (auto& [rc, context] : s.contexts)
        all.push_back(context);
    // A master set only through SetMasterGLContext is not in the map and is added here; the check
    // keeps one that is from being deleted twice.
    if (master && !s.contexts.count(master->rc))
        all.push_back(master);
    s.contexts.clear();
    s.current = nullptr;
    s.master = nullptr;
    for (GLContext* context : all)
    {
        wglDeleteContext(context->rc);
        if (context->window)
            ReleaseDC(context->window, context->dc);
        // Only the master's hidden window is destroyed; the other windows belong to their
        // creators. Its device context has been released just before, while the window still
        // existed.
        if (context == master && context->window)
            DestroyWindow(context->window);
        delete context;
    }
}
