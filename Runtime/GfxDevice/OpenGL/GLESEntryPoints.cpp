/*
 * Fills a process-wide table of function pointers by looking up a fixed list of names in the EGL
 * and OpenGL ES libraries. Loading opens both libraries, trying a folder beside the executable
 * before the system's search, and then runs the whole name list over each of them. Lookups by
 * index or by name read the table; functions outside the list are asked of the libraries at the
 * time of the call. Handles, table and test overrides share one state record, which the reset
 * replaces with a fresh one.
 */
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"

#include <cstring>
#include <string>

#include "PlatformLayers/Linux/DynamicLibrary.h"
#include "PlatformLayers/Linux/SystemInfo.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// The position of a name is its index in the table, so names may not be reordered: entry i holds
// the function of name i, and the family offsets in the header count along this list. The first 33
// names are EGL's, so index 33, the first of the OpenGL ES 2.0 family, is glActiveTexture.
const char* const kNames[kGLESEntryPointCount] = {
    "eglGetError", "eglGetDisplay", "eglInitialize", "eglTerminate", "eglQueryString", "eglGetConfigs",
    "eglChooseConfig", "eglGetConfigAttrib", "eglCreateWindowSurface", "eglCreatePbufferSurface",
    "eglCreatePixmapSurface", "eglDestroySurface", "eglQuerySurface", "eglBindAPI", "eglQueryAPI", "eglWaitClient",
    "eglReleaseThread", "eglCreatePbufferFromClientBuffer", "eglSurfaceAttrib", "eglBindTexImage",
    "eglReleaseTexImage", "eglSwapInterval", "eglCreateContext", "eglDestroyContext", "eglMakeCurrent",
    "eglGetCurrentContext", "eglGetCurrentSurface", "eglGetCurrentDisplay", "eglQueryContext", "eglWaitGL",
    "eglWaitNative", "eglSwapBuffers", "eglCopyBuffers", "glActiveTexture", "glBindBuffer", "glBindTexture",
    "glBlendFunc", "glBufferData", "glBufferSubData", "glClearColor", "glClear", "glClearDepthf", "glClearStencil",
    "glColorMask", "glCompressedTexImage2D", "glCompressedTexSubImage2D", "glCopyTexImage2D", "glCopyTexSubImage2D",
    "glCullFace", "glDeleteBuffers", "glDeleteTextures", "glDepthFunc", "glDepthMask", "glDepthRangef", "glDisable",
    "glDrawArrays", "glDrawElements", "glEnable", "glGenBuffers", "glGenTextures", "glGetBooleanv",
    "glGetBufferParameteriv", "glGetError", "glGetFloatv", "glGetIntegerv", "glGetString", "glGetTexParameterfv",
    "glGetTexParameteriv", "glFinish", "glFlush", "glFrontFace", "glHint", "glIsBuffer", "glIsEnabled",
    "glIsTexture", "glLineWidth", "glPixelStorei", "glPolygonOffset", "glReadPixels", "glSampleCoverage",
    "glScissor", "glStencilFunc", "glStencilMask", "glStencilOp", "glTexImage2D", "glTexParameterf",
    "glTexParameteri", "glTexParameterfv", "glTexParameteriv", "glTexSubImage2D", "glViewport", "glAttachShader",
    "glBindAttribLocation", "glBindFramebuffer", "glBindRenderbuffer", "glBlendColor", "glBlendEquation",
    "glBlendEquationSeparate", "glBlendFuncSeparate", "glCheckFramebufferStatus", "glCompileShader",
    "glCreateProgram", "glCreateShader", "glDeleteFramebuffers", "glDeleteProgram", "glDeleteRenderbuffers",
    "glDeleteShader", "glDetachShader", "glDisableVertexAttribArray", "glEnableVertexAttribArray",
    "glFramebufferRenderbuffer", "glFramebufferTexture2D", "glGenerateMipmap", "glGenFramebuffers",
    "glGenRenderbuffers", "glGetActiveAttrib", "glGetActiveUniform", "glGetAttachedShaders", "glGetAttribLocation",
    "glGetFramebufferAttachmentParameteriv", "glGetProgramiv", "glGetProgramInfoLog", "glGetRenderbufferParameteriv",
    "glGetShaderiv", "glGetShaderInfoLog", "glGetShaderPrecisionFormat", "glGetShaderSource", "glGetUniformfv",
    "glGetUniformiv", "glGetUniformLocation", "glGetVertexAttribfv", "glGetVertexAttribiv",
    "glGetVertexAttribPointerv", "glIsFramebuffer", "glIsProgram", "glIsRenderbuffer", "glIsShader", "glLinkProgram",
    "glReleaseShaderCompiler", "glRenderbufferStorage", "glShaderBinary", "glShaderSource", "glStencilFuncSeparate",
    "glStencilMaskSeparate", "glStencilOpSeparate", "glUniform1f", "glUniform1fv", "glUniform1i", "glUniform1iv",
    "glUniform2f", "glUniform2fv", "glUniform2i", "glUniform2iv", "glUniform3f", "glUniform3fv", "glUniform3i",
    "glUniform3iv", "glUniform4f", "glUniform4fv", "glUniform4i", "glUniform4iv", "glUniformMatrix2fv",
    "glUniformMatrix3fv", "glUniformMatrix4fv", "glUseProgram", "glValidateProgram", "glVertexAttrib1f",
    "glVertexAttrib1fv", "glVertexAttrib2f", "glVertexAttrib2fv", "glVertexAttrib3f", "glVertexAttrib3fv",
    "glVertexAttrib4f", "glVertexAttrib4fv", "glVertexAttribPointer", "glMapBufferOES", "glUnmapBufferOES",
    "glGetBufferPointervOES", "glReadBuffer", "glDrawRangeElements", "glTexImage3D", "glTexSubImage3D",
    "glCopyTexSubImage3D", "glCompressedTexImage3D", "glCompressedTexSubImage3D", "glGenQueries", "glDeleteQueries",
    "glIsQuery", "glBeginQuery", "glEndQuery", "glGetQueryiv", "glGetQueryObjectuiv", "glUnmapBuffer",
    "glGetBufferPointerv", "glDrawBuffers", "glUniformMatrix2x3fv", "glUniformMatrix3x2fv", "glUniformMatrix2x4fv",
    "glUniformMatrix4x2fv", "glUniformMatrix3x4fv", "glUniformMatrix4x3fv", "glBlitFramebuffer",
    "glRenderbufferStorageMultisample", "glFramebufferTextureLayer", "glMapBufferRange", "glFlushMappedBufferRange",
    "glBindVertexArray", "glDeleteVertexArrays", "glGenVertexArrays", "glIsVertexArray", "glGetIntegeri_v",
    "glBeginTransformFeedback", "glEndTransformFeedback", "glBindBufferRange", "glBindBufferBase",
    "glTransformFeedbackVaryings", "glGetTransformFeedbackVarying", "glVertexAttribIPointer", "glGetVertexAttribIiv",
    "glGetVertexAttribIuiv", "glVertexAttribI4i", "glVertexAttribI4ui", "glVertexAttribI4iv", "glVertexAttribI4uiv",
    "glGetUniformuiv", "glGetFragDataLocation", "glUniform1ui", "glUniform2ui", "glUniform3ui", "glUniform4ui",
    "glUniform1uiv", "glUniform2uiv", "glUniform3uiv", "glUniform4uiv", "glClearBufferiv", "glClearBufferuiv",
    "glClearBufferfv", "glClearBufferfi", "glGetStringi", "glCopyBufferSubData", "glGetUniformIndices",
    "glGetActiveUniformsiv", "glGetUniformBlockIndex", "glGetActiveUniformBlockiv", "glGetActiveUniformBlockName",
    "glUniformBlockBinding", "glDrawArraysInstanced", "glDrawElementsInstanced", "glFenceSync", "glIsSync",
    "glDeleteSync", "glClientWaitSync", "glWaitSync", "glGetInteger64v", "glGetSynciv", "glGetInteger64i_v",
    "glGetBufferParameteri64v", "glGenSamplers", "glDeleteSamplers", "glIsSampler", "glBindSampler",
    "glSamplerParameteri", "glSamplerParameteriv", "glSamplerParameterf", "glSamplerParameterfv",
    "glGetSamplerParameteriv", "glGetSamplerParameterfv", "glVertexAttribDivisor", "glBindTransformFeedback",
    "glDeleteTransformFeedbacks", "glGenTransformFeedbacks", "glIsTransformFeedback", "glPauseTransformFeedback",
    "glResumeTransformFeedback", "glGetProgramBinary", "glProgramBinary", "glProgramParameteri",
    "glInvalidateFramebuffer", "glInvalidateSubFramebuffer", "glTexStorage2D", "glTexStorage3D",
    "glGetInternalformativ",
};
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kGLESEntryPointCount, "one name per entry");
// 178 + 104 = 282: the last family has to end where the table ends.
static_assert(kGLESFirstCore30 + kGLESCore30Count == kGLESEntryPointCount, "the families fill the table");

// The libraries' file names: looked for in the executable's "gles2" or
// "gles3" folder first, then by name along the system's library search.
const char* const kDefaultGLESLibrary = "libGLESv2.so.2";
const char* const kDefaultEGLLibrary = "libEGL.so.1";

// The strings own the characters that GetGLESLibraryNames hands out, so changing or resetting them
// invalidates names given out earlier.
struct LoaderState
{
    // A null entry means that no load has found the name, so optional functions are tested against
    // null before use.
    GLESFunction entries[kGLESEntryPointCount] = {};
    void* glesLibrary = nullptr;
    void* eglLibrary = nullptr;
    std::string names[2][2];    // [version30][0 gles, 1 egl]; empty: the default
    std::string executableFolder; // empty: the running executable's
};

LoaderState& State()
{
    // Built on the first call, so it is ready whatever the order in which the static objects of
    // other source files are initialised.
    static LoaderState s_State;
    return s_State;
}

std::string ExecutableFolder()
{
    const LoaderState& state = State();
    if (!state.executableFolder.empty())
        return state.executableFolder;
    const std::string path = GetExecutablePath();
    const size_t slash = path.rfind('/');
    // A path of /opt/game/player gives /opt/game. A path without a slash gives an empty folder,
    // which makes LoadLibraryOfVersion skip its first attempt.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Opens a library and keeps it mapped for the life of the process: the
// driver it loads behind it must outlive every context it made.
void* LoadAndKeep(const std::string& pathOrName)
{
    void* library = LoadDynamicLibrary(pathOrName, nullptr, nullptr);
    // The mapping is kept only for a library that did load, under the same string it was loaded
    // by.
    if (library)
        KeepDynamicLibraryMapped(pathOrName);
    return library;
}

// The executable's version folder first; then the bare name, which the
// system's search resolves (never a path the caller did not choose: the name
// is one of the two defaults or a test's).
void* LoadLibraryOfVersion(bool version30, const char* name)
{
    // With the folder /opt/game, version 3.0 and libEGL.so.1 the first attempt is
    // /opt/game/gles3/libEGL.so.1. A failure there is not an error; the result is null only when
    // the search by bare name fails as well.
    const std::string folder = ExecutableFolder();
    if (!folder.empty())
        if (void* library = LoadAndKeep(folder + (version30 ? "/gles3/" : "/gles2/") + name))
            return library;
    return LoadAndKeep(name);
}

void ResolveAll(void* library, const char* prefix)
{
    LoaderState& state = State();
    // The whole list is tried on either library, whatever the family of a name, because a library
    // may export functions of the other one.
    for (int i = 0; i < kGLESEntryPointCount; ++i)
    {
        void* function = GetDynamicLibrarySymbol(library, kNames[i]);
        // A missing name leaves the entry as it was. The second pass can therefore replace
        // pointers of the first but never erase them.
        if (!function)
            continue;
        PrintToLog("%s%s\n", prefix, kNames[i]);
        // The table keeps one generic function type; a caller has to cast an entry back to its
        // real signature before calling it.
        state.entries[i] = reinterpret_cast<GLESFunction>(function);
    }
}

void ResetState()
{
    LoaderState& state = State();
    // The handles are released before the assignment below, which would otherwise lose them. The
    // fresh record also brings back null entries and empty names, and empty means the default.
    FreeDynamicLibrary(state.glesLibrary);
    FreeDynamicLibrary(state.eglLibrary);
    state = LoaderState();
}

// The constant exists for its initialiser, which registers the reset while static objects are
// being set up.
const bool s_ResetRegistered = RegisterStateReset(ResetState, kStateResetSubsystems);
} // namespace

const char* GetGLESEntryPointName(int index)
{
    // An index outside the table answers null instead of reading past the list.
    return index >= 0 && index < kGLESEntryPointCount ? kNames[index] : nullptr;
}

int FindGLESEntryPoint(const char* name)
{
    if (!name)
        return -1;
    // A linear search with exact, case-sensitive comparison over up to 282 names: suited to set-up
    // and tests, not to a call made for each draw.
    for (int i = 0; i < kGLESEntryPointCount; ++i)
        if (std::strcmp(kNames[i], name) == 0)
            return i;
    return -1;
}

GLESFunction GetGLESEntryPoint(int index)
{
    // The range test also covers the -1 of a failed name search, on which the overload taking a
    // name relies.
    return index >= 0 && index < kGLESEntryPointCount ? State().entries[index] : nullptr;
}

GLESFunction GetGLESEntryPoint(const char* name)
{
    return GetGLESEntryPoint(FindGLESEntryPoint(name));
}

GLESLibraryNames GetGLESLibraryNames(bool version30)
{
    const std::string* names = State().names[version30 ? 1 : 0];
    // The pointers refer either to the constants or to the strings in the state. They hold until
    // the names are set again or the state is reset, so a caller who needs them longer copies
    // them.
    return {names[0].empty() ? kDefaultGLESLibrary : names[0].c_str(),
            names[1].empty() ? kDefaultEGLLibrary : names[1].c_str()};
}

void SetGLESLibraryNamesForTests(bool version30, const char* gles, const char* egl)
{
    std::string* names = State().names[version30 ? 1 : 0];
    // Null is stored as an empty string, which GetGLESLibraryNames reads as the default.
    names[0] = gles ? gles : "";
    names[1] = egl ? egl : "";
}

void SetGLESExecutableFolderForTests(const char* folder)
{
    // Given without a trailing slash: LoadLibraryOfVersion appends /gles2/ or /gles3/ itself.
    State().executableFolder = folder ? folder : "";
}

bool LoadGLESEntryPoints(bool version30)
{
    LoaderState& state = State();
    const GLESLibraryNames names = GetGLESLibraryNames(version30);
    state.glesLibrary = LoadLibraryOfVersion(version30, names.gles);
    if (!state.glesLibrary)
    {
        PrintToLog("Can't find libGLESv2.dll\n");
        return false;
    }
    // If this load fails, the OpenGL ES handle stays in the state until a reset releases it, and
    // the table has not been touched.
    state.eglLibrary = LoadLibraryOfVersion(version30, names.egl);
    if (!state.eglLibrary)
    {
        PrintToLog("Can't find libEGL.dll\n");
        return false;
    }
    // Where both libraries export glClear, the first pass stores the EGL library's pointer and the
    // second replaces it; a name exported by the EGL library alone keeps its first pointer. Names
    // found in neither do not make the load fail, so a caller that needs 3.0 functions has to look
    // at their entries.
    ResolveAll(state.eglLibrary, "  loaded EGL: ");
    ResolveAll(state.glesLibrary, "  loaded GLES2: ");
    return true;
}

bool LoadGLES20EntryPoints()
{
    return LoadGLESEntryPoints(false);
}

bool LoadGLES30EntryPoints()
{
    return LoadGLESEntryPoints(true);
}

GLESFunction GetGLESLibraryFunction(const char* name)
{
    LoaderState& state = State();
    // The first hit wins here, so the EGL library takes precedence, the reverse of the table,
    // where the later OpenGL ES pass wins. Nothing is cached: each call searches the libraries
    // again.
    for (void* library : {state.eglLibrary, state.glesLibrary})
        if (library && name)
            if (void* function = GetDynamicLibrarySymbol(library, name))
                return reinterpret_cast<GLESFunction>(function);
    return nullptr;
}

void ResetGLESEntryPointsForTests()
{
    ResetState();
}
