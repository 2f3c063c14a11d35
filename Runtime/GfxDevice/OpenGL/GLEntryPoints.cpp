/*
 * Expands the entry list of the header twice more: once into a name array and once into the code
 * that looks every name up and stores the result in gGL. Both use the enum's order, so an index
 * picks the same entry in the array and in the enum. The loader tries the whole list and judges
 * completeness against a short table of optional entries. A reset callback registered at static
 * initialisation nulls the table again, after which LoadGLEntryPoints has to run before the next
 * OpenGL call.
 */
#include "Runtime/GfxDevice/OpenGL/GLEntryPoints.h"

#include <cstring>

#include "PlatformLayers/Windows/WGL.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

GLEntryPoints gGL;

namespace
{
// The preprocessor turns the name into a string and the compiler joins it to the prefix, so Enable
// gives "glEnable". The size comes from the enum, so name and index stay paired as long as both
// expand the same list.
const char* const kGLEntryPointNames[kGLEntryPointCount] = {
#define KAVIO_GL_ENTRY_NAME(ret, name, params) "gl" #name,
    KAVIO_GL_ENTRY_POINTS(KAVIO_GL_ENTRY_NAME)
#undef KAVIO_GL_ENTRY_NAME
};

// Entries the device does without: each use checks a capability first.
const GLEntryPointIndex kOptionalEntries[] = {
    kGLEntry_TexStorage2D,        kGLEntry_TexPageCommitmentARB,           kGLEntry_GetInternalformativ,
    kGLEntry_MapBufferRange,      kGLEntry_RenderbufferStorageMultisample, kGLEntry_BlitFramebuffer,
    kGLEntry_StencilFuncSeparate, kGLEntry_StencilOpSeparate,              kGLEntry_BlendFuncSeparate,
    kGLEntry_BlendEquationSeparate, kGLEntry_GenProgramsARB,               kGLEntry_DeleteProgramsARB,
    kGLEntry_BindProgramARB,      kGLEntry_ProgramStringARB,               kGLEntry_ProgramLocalParameter4fvARB,
    kGLEntry_GetProgramivARB,
};

// A linear search is enough here: LoadGLEntryPoints asks only for an entry that came back null.
bool IsOptional(int index)
{
    for (GLEntryPointIndex optional : kOptionalEntries)
        if (optional == index)
            return true;
    return false;
}

// Stores one entry by index: the fields are pointers of different types, so
// each is assigned through the declaration list.
template <class F> void Store(F& field, FARPROC function)
{
    // The cast takes any signature, so a wrong parameter list in the header still compiles here
    // and goes wrong only when the entry is called.
    field = reinterpret_cast<F>(function);
}

// The variable exists to run the registration while the program's static objects are initialised;
// its value is not read in this file.
const bool s_ResetRegistered = RegisterStateReset(ResetGLEntryPoints, kStateResetPlatform + 1);
} // namespace

const char* GetGLEntryPointName(int index)
{
    // Valid indices run from 0 to kGLEntryPointCount - 1; both -1 and kGLEntryPointCount itself
    // give null instead of reading outside the array.
    return index >= 0 && index < kGLEntryPointCount ? kGLEntryPointNames[index] : nullptr;
}

bool LoadGLEntryPoints()
{
    // Goes from true to false at most once. A missing entry does not stop the loading, so the rest
    // of the table is filled even when the result is false.
    bool complete = true;
// For Enable this looks up "glEnable", stores the pointer in gGL.Enable and then tests that field.
// A null TexStorage2D leaves the result alone because it is in kOptionalEntries; a null Enable
// makes it false. The store is unconditional, so a second load also overwrites an older pointer
// with null when the name is no longer found.
#define KAVIO_GL_LOAD_ENTRY(ret, name, params)                                                                         \
    Store(gGL.name, wglGetProcAddress(kGLEntryPointNames[kGLEntry_##name]));                                           \
    if (!gGL.name && !IsOptional(kGLEntry_##name))                                                                     \
        complete = false;
    KAVIO_GL_ENTRY_POINTS(KAVIO_GL_LOAD_ENTRY)
#undef KAVIO_GL_LOAD_ENTRY
    return complete;
}

void ResetGLEntryPoints()
{
    // A fresh table has every field null through the default initialisers of the struct, so a new
    // entry in the list is reset without a change here.
    gGL = GLEntryPoints();
}
