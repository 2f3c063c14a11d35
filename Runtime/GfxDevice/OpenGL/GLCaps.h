#pragma once

// The desktop OpenGL device's capabilities: filled once from the driver right
// after the master context is current and the entry points are loaded, then
// narrowed by driver workarounds keyed on vendor and renderer names, unless
// "KAVIO_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS" is "yes" (any letter case).
// Prints the "OpenGL:" block. The rest of the device reads only the record.
//
// Nothing here fails: a missing extension or entry point clears its flag, a
// query the driver does not answer leaves the value given before it.
// The device's thread, with the master context current.

#include "Runtime/GfxDevice/GraphicsCaps.h"

// The version of a GL_VERSION text: the digits before the first '.' are the
// major number, the first digit after it the minor one (any other character
// ends the scan); 10 x major + minor (minor modulo 10).
int ParseGLVersion(const char* text, int* outMajor = nullptr, int* outMinor = nullptr);

void FillGLCaps(GraphicsCaps& caps);

// Whole-word search over the WGL extension string, read (and printed) on the
// first call; false when there is none.
bool QueryWGLExtension(const char* name);

// The workaround steps (each logs "GL: disabling graphics workarounds\n"
// and does nothing when the environment switch is set).
void ApplyGLVersionWorkaround(GraphicsCaps& caps, int& version, int& major, int& minor);
void ApplyGLDriverWorkarounds(GraphicsCaps& caps, int version);
bool AreGraphicsDriverWorkaroundsDisabled();

// The vendor and device numbers of a display device id string ("VEN_%x",
// "DEV_%x"); each stays 0 when absent.
void ParseDisplayDeviceIds(const char* deviceID, int* outVendor, int* outDevice);
