#include "Runtime/Shaders/SubProgramFilter.h"

#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"

namespace
{
// The text a sub-program's name must contain for each renderer kind; null:
// nothing is skipped. The trailing spaces belong to the texts: "gles " does
// not match a "glesdesktop " program, nor the reverse.
const char* const kPlatformTexts[] = {
    "opengl",       // 0 OpenGL
    "d3d9",         // 1 Direct3D 9
    "d3d11",        // 2 Direct3D 11 (and "_9x" below feature level 3)
    "ps3",          // 3
    nullptr,        // 4 null device
    nullptr,        // 5
    "xbox360",      // 6
    nullptr,        // 7
    "gles ",        // 8 OpenGL ES 2.0
    "flash",        // 9
    "glesdesktop ", // 10
    nullptr,        // 11 OpenGL ES 3.0
    "psp2",         // 12
    "ps4",          // 13
    "xboxone",      // 14
};
const int kD3D11FirstFullFeatureLevel = 3;
} // namespace

bool ShouldSkipSubProgram(int rendererKind, const char* name)
{
    if (!name || rendererKind < 0 || rendererKind >= int(sizeof(kPlatformTexts) / sizeof(kPlatformTexts[0])))
        return false;
    const char* text = kPlatformTexts[rendererKind];
    if (!text)
        return false;
    if (!std::strstr(name, text))
        return true;
    if (rendererKind == kGfxRendererD3D11 && GetGraphicsCaps().d3d11.featureLevel < kD3D11FirstFullFeatureLevel)
        return !std::strstr(name, "_9x");
    return false;
}
