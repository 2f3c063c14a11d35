/*
 * Fills gGLES3, the table of ES 3.0 calls, by looking up each name of the declaration list, and
 * empties it again on a state reset.
 */
#include "Runtime/GfxDevice/GLES30/GLES30Functions.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"

GLES30EntryPoints gGLES3;

namespace
{
void ResetGLES30Functions()
{
    gGLES3 = GLES30EntryPoints();
}
const bool s_FunctionsResetRegistered = RegisterStateReset(ResetGLES30Functions, kStateResetPlatform + 1);

template <class F> bool Store(F& field, const char* name)
{
    field = reinterpret_cast<F>(GetGLESEntryPoint(name));
    return field != nullptr;
}
} // namespace

bool FillGLES30EntryPoints()
{
    bool complete = true;
// The &= does not stop at a missing entry, so the later ones are still stored.
#define KAVIO_GLES30_STORE_ENTRY(ret, name, params) complete &= Store(gGLES3.name, "gl" #name);
    KAVIO_GLES30_ENTRY_POINTS(KAVIO_GLES30_STORE_ENTRY)
#undef KAVIO_GLES30_STORE_ENTRY
    return complete;
}
