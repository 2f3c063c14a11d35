// The OpenGL ES 2.0 device's EGL set-up, kept in one process-wide record.

#include <EGL/eglext.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"

namespace
{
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
    const EGLint attributes[] = {EGL_DEPTH_SIZE, 16, EGL_NONE};
    const EGLRequestGLES request = {"GLES20", EGL_OPENGL_ES2_BIT, 2, attributes};
    return CreateEGLStateGLES(GetEGLStateGLES20(), static_cast<HWND>(window), request);
}

void ShutdownEGLGLES20()
{
    DestroyEGLStateGLES(GetEGLStateGLES20());
}
