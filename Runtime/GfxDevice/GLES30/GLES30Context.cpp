/*
 * Holds the one EGL state of the ES 3.0 device and wraps the calls that create, present, hand over
 * and destroy it. The state is a function-local static, so it exists from its first use on, and a
 * display of EGL_NO_DISPLAY is the sign that there is no context. Creation and destruction go to
 * the shared GLES helpers, while presenting, making current and releasing test the display and
 * then call through gGLES.egl.
 */
#include "Runtime/GfxDevice/GLES30/GLES30Context.h"

// Notes. On this platform EGL pumps no window messages, so the set-up needs
// no guard against the message loop running a frame while it waits.

#include <EGL/eglext.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"

namespace
{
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
    // One sample means no multisampling, so 0 and 1 both ask for EGL_SAMPLES 0, while 4 is passed
    // on as 4.
    const EGLint attributes[] = {EGL_DEPTH_SIZE, 16, EGL_STENCIL_SIZE, 1, EGL_SAMPLES, samples > 1 ? samples : 0,
                                 EGL_NONE};
    const EGLRequestGLES request = {"GLES30", EGL_OPENGL_ES3_BIT_KHR, 3, attributes};
    return CreateEGLStateGLES(GetEGLStateGLES30(), window, request);
}

void DestroyEGLContextGLES30()
{
    DestroyEGLStateGLES(GetEGLStateGLES30());
}

bool PresentEGLGLES30()
{
    const EGLStateGLES30& egl = GetEGLStateGLES30();
    // The display is tested first, so without a context no swap is attempted.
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
