/*
 * Builds the tables of function pointers through which OpenGL ES and EGL calls are made. The typed
 * table gGLES is copied by name from the loader, while two extension tables sit in one shared
 * static state beside the current-table pointer and the lookup hook. A device's fill writes its
 * own table and then points the current one at it. The hook steers only the ES 2.0 fill, so it has
 * to be set before that fill runs. A reset returns all of this to its starting values.
 */
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"

#include <cstring>
#include <string>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"

GLESEntryPoints gGLES;

namespace
{
// Indexed by GLESEntryIndex, so the order must match that enum. The nullptr between the two lists
// takes the place of kGLESTypedEntryCount, which uses up an index of its own; without it each EGL
// name would sit one place too early.
const char* const kTypedNames[kGLESAllEntryCount] = {
#define KAVIO_GLES_ENTRY_NAME(ret, name, params) "gl" #name,
    KAVIO_GLES_ENTRY_POINTS(KAVIO_GLES_ENTRY_NAME)
#undef KAVIO_GLES_ENTRY_NAME
    nullptr,
#define KAVIO_EGL_ENTRY_NAME(ret, name, params) "egl" #name,
    KAVIO_EGL_ENTRY_POINTS(KAVIO_EGL_ENTRY_NAME)
#undef KAVIO_EGL_ENTRY_NAME
};

// The field is overwritten even when the lookup fails, so a refill leaves null rather than an old
// pointer. The cast takes its type from the field, and nothing checks that the name has that
// signature.
template <class F> bool Store(F& field, const char* name)
{
    field = reinterpret_cast<F>(GetGLESEntryPoint(name));
    return field != nullptr;
}

struct ExtensionState
{
    GLESExtensionFunctions gles20 = {};
    GLESExtensionFunctions gles30 = {};
    // Points at gles20 or gles30 of this same object, so a copy of a filled state would still
    // refer to the tables of its source.
    GLESExtensionFunctions* current = nullptr;
    GLESExtensionLookup lookup = &LookUpWithEGL;
};

// A function-local static is built on first use, so the state is ready even for a caller running
// during static initialization.
ExtensionState& ExtensionTables()
{
    static ExtensionState s_State;
    return s_State;
}

void ResetAll()
{
    ResetGLESFunctions();
}
// The constant exists for its initializer, which registers the reset during static initialization.
const bool s_FunctionsResetRegistered = RegisterStateReset(ResetAll, kStateResetPlatform + 1);

template <class F> void StoreExtension(F& slot, GLESExtensionFunction function)
{
    slot = reinterpret_cast<F>(function);
}

// The base name, then with "KHR", "OES", "EXT" and "NV" appended: the first
// the hook knows.
GLESExtensionFunction LookUpWithSuffixes(const char* base)
{
    GLESExtensionLookup lookup = GetGLESExtensionLookup();
    // The empty suffix comes first, so an unsuffixed name wins over a vendor form, and a base that
    // already ends in its suffix, such as glDiscardFramebufferEXT, matches as written.
    for (const char* suffix : {"", "KHR", "OES", "EXT", "NV"})
        if (GLESExtensionFunction function = lookup((std::string(base) + suffix).c_str()))
            return function;
    return nullptr;
}

void ClearNeverFilled(GLESExtensionFunctions& table)
{
    table.debugMarkerA = table.debugMarkerB = nullptr;
    table.alphaFunc = table.khrDebugA = table.khrDebugB = nullptr;
}
} // namespace

// The range check covers negative and too large indices; kGLESTypedEntryCount passes it and yields
// the null placeholder.
const char* GetGLESTypedEntryName(int index)
{
    return index >= 0 && index < kGLESAllEntryCount ? kTypedNames[index] : nullptr;
}

bool FillGLESEntryPoints()
{
    bool complete = true;
// The &= does not short-circuit, so one missing entry makes the result false while the remaining
// ones are still stored. For Clear this stores the address of "glClear" in gGLES.Clear.
#define KAVIO_GLES_LOAD_ENTRY(ret, name, params) complete &= Store(gGLES.name, kTypedNames[kGLESEntry_##name]);
    KAVIO_GLES_ENTRY_POINTS(KAVIO_GLES_LOAD_ENTRY)
#undef KAVIO_GLES_LOAD_ENTRY
#define KAVIO_EGL_LOAD_ENTRY(ret, name, params) complete &= Store(gGLES.egl.name, kTypedNames[kEGLEntry_##name]);
    KAVIO_EGL_ENTRY_POINTS(KAVIO_EGL_LOAD_ENTRY)
#undef KAVIO_EGL_LOAD_ENTRY
    return complete;
}

void ResetGLESFunctions()
{
    gGLES = GLESEntryPoints();
    ExtensionState& state = ExtensionTables();
    // Also puts the lookup hook back to LookUpWithEGL, so a replaced hook must be set again before
    // the next fill. The tables are cleared in place: references to them stay valid but then read
    // null slots.
    state = ExtensionState();
}

GLESExtensionFunctions* GetCurrentGLESExtensions()
{
    return ExtensionTables().current;
}

GLESExtensionFunctions& GetGLES20Extensions()
{
    return ExtensionTables().gles20;
}

GLESExtensionFunctions& GetGLES30Extensions()
{
    return ExtensionTables().gles30;
}

GLESExtensionFunction LookUpWithEGL(const char* name)
{
    typedef GLESExtensionFunction (*GetProcAddressFunction)(const char*);
    // Fetched on each call instead of cached, so the answer follows the library the loader holds
    // at that moment.
    const GetProcAddressFunction getProcAddress =
        reinterpret_cast<GetProcAddressFunction>(GetGLESLibraryFunction("eglGetProcAddress"));
    return getProcAddress && name ? getProcAddress(name) : nullptr;
}

GLESExtensionFunction LookUpNothing(const char*)
{
    return nullptr;
}

void SetGLESExtensionLookup(GLESExtensionLookup lookup)
{
    // Replacing null here keeps the stored hook non-null, which is why the fills call it untested.
    // Tables already filled keep their pointers.
    ExtensionTables().lookup = lookup ? lookup : &LookUpWithEGL;
}

GLESExtensionLookup GetGLESExtensionLookup()
{
    return ExtensionTables().lookup;
}

// Every slot is written on each run, by a lookup or with null, so nothing survives from an earlier
// fill. Slots whose name is not found stay null.
GLESMultisampleProbe FillGLES20Extensions()
{
    ExtensionState& state = ExtensionTables();
    GLESExtensionFunctions& t = state.gles20;
    ClearNeverFilled(t);
    StoreExtension(t.GenQueries, LookUpWithSuffixes("glGenQueries"));
    StoreExtension(t.DeleteQueries, LookUpWithSuffixes("glDeleteQueries"));
    StoreExtension(t.BeginQuery, LookUpWithSuffixes("glBeginQuery"));
    StoreExtension(t.EndQuery, LookUpWithSuffixes("glEndQuery"));
    StoreExtension(t.GetQueryObjectuiv, LookUpWithSuffixes("glGetQueryObjectuiv"));
    StoreExtension(t.MapBufferRange, LookUpWithSuffixes("glMapBufferRange"));
    StoreExtension(t.FlushMappedBufferRange, LookUpWithSuffixes("glFlushMappedBufferRange"));
    StoreExtension(t.UnmapBuffer, LookUpWithSuffixes("glUnmapBuffer"));
    StoreExtension(t.DiscardFramebuffer, LookUpWithSuffixes("glDiscardFramebufferEXT"));
    StoreExtension(t.MapBufferOES, LookUpWithSuffixes("glMapBufferOES"));
    StoreExtension(t.DrawBuffersNV, LookUpWithSuffixes("glDrawBuffersNV"));
    GLESExtensionLookup lookup = state.lookup;
    // These two bypass the suffix search: only the exact OES name is accepted.
    StoreExtension(t.GetProgramBinary, lookup("glGetProgramBinaryOES"));
    StoreExtension(t.ProgramBinary, lookup("glProgramBinaryOES"));
    t.GetActiveUniformBlockiv = nullptr;
    t.GetActiveUniformBlockName = nullptr;
    t.UniformBlockBinding = nullptr;
    t.GetActiveUniformsiv = nullptr;
    t.BindBufferBase = nullptr;
    // The three multisample slots must be null before the probe, which writes them only when an
    // extension is reported.
    t.RenderbufferStorageMultisample = nullptr;
    t.ResolveMultisampleFramebufferAPPLE = nullptr;
    t.FramebufferTexture2DMultisample = nullptr;
    state.current = &t;

    GLESMultisampleProbe probe;
    // The extension string is tested first because eglGetProcAddress may return a non-null address
    // for a function the context does not support.
    if (QueryGLExtension("GL_APPLE_framebuffer_multisample"))
    {
        StoreExtension(t.RenderbufferStorageMultisample, lookup("glRenderbufferStorageMultisampleAPPLE"));
        StoreExtension(t.ResolveMultisampleFramebufferAPPLE, lookup("glResolveMultisampleFramebufferAPPLE"));
        // The two functions are useful only together, so if either is missing both slots go back
        // to null and the probe keeps its defaults.
        if (t.RenderbufferStorageMultisample && t.ResolveMultisampleFramebufferAPPLE)
        {
            probe.resolveStyle = true;
            probe.maxSamplesQuery = 0x8D57;
        }
        else
        {
            t.RenderbufferStorageMultisample = nullptr;
            t.ResolveMultisampleFramebufferAPPLE = nullptr;
        }
    }
    const bool img = QueryGLExtension("GL_IMG_multisampled_render_to_texture");
    // IMG is preferred: EXT is queried only when IMG is absent. The choice also sets the name
    // suffix, giving for example glRenderbufferStorageMultisampleIMG, and the value stored in
    // maxSamplesQuery.
    if (img || QueryGLExtension("GL_EXT_multisampled_render_to_texture"))
    {
        const char* suffix = img ? "IMG" : "EXT";
        StoreExtension(t.RenderbufferStorageMultisample,
                       lookup((std::string("glRenderbufferStorageMultisample") + suffix).c_str()));
        StoreExtension(t.FramebufferTexture2DMultisample,
                       lookup((std::string("glFramebufferTexture2DMultisample") + suffix).c_str()));
        if (t.RenderbufferStorageMultisample && t.FramebufferTexture2DMultisample)
        {
            probe.renderToTexture = true;
            probe.maxSamplesQuery = img ? 0x9135 : 0x8D57;
        }
        else
        {
            t.RenderbufferStorageMultisample = nullptr;
            t.FramebufferTexture2DMultisample = nullptr;
        }
    }
    return probe;
}

// Reads the loader's table under unsuffixed names and ignores the lookup hook, so the loader must
// have run first. No result reports a missing entry; its slot is simply null.
void FillGLES30Extensions()
{
    ExtensionState& state = ExtensionTables();
    GLESExtensionFunctions& t = state.gles30;
    ClearNeverFilled(t);
    StoreExtension(t.GenQueries, GetGLESEntryPoint("glGenQueries"));
    StoreExtension(t.DeleteQueries, GetGLESEntryPoint("glDeleteQueries"));
    StoreExtension(t.BeginQuery, GetGLESEntryPoint("glBeginQuery"));
    StoreExtension(t.EndQuery, GetGLESEntryPoint("glEndQuery"));
    StoreExtension(t.GetQueryObjectuiv, GetGLESEntryPoint("glGetQueryObjectuiv"));
    StoreExtension(t.GetProgramBinary, GetGLESEntryPoint("glGetProgramBinary"));
    StoreExtension(t.ProgramBinary, GetGLESEntryPoint("glProgramBinary"));
    StoreExtension(t.GetActiveUniformBlockiv, GetGLESEntryPoint("glGetActiveUniformBlockiv"));
    StoreExtension(t.GetActiveUniformBlockName, GetGLESEntryPoint("glGetActiveUniformBlockName"));
    StoreExtension(t.UniformBlockBinding, GetGLESEntryPoint("glUniformBlockBinding"));
    StoreExtension(t.GetActiveUniformsiv, GetGLESEntryPoint("glGetActiveUniformsiv"));
    StoreExtension(t.BindBufferBase, GetGLESEntryPoint("glBindBufferBase"));
    StoreExtension(t.MapBufferRange, GetGLESEntryPoint("glMapBufferRange"));
    StoreExtension(t.UnmapBuffer, GetGLESEntryPoint("glUnmapBuffer"));
    StoreExtension(t.FlushMappedBufferRange, GetGLESEntryPoint("glFlushMappedBufferRange"));
    StoreExtension(t.RenderbufferStorageMultisample, GetGLESEntryPoint("glRenderbufferStorageMultisample"));
    state.current = &t;
}
