#pragma once

// The OpenGL ES entry points: one process-wide table of function pointers
// that the OpenGL ES 2.0 and 3.0 devices call through, filled by name from
// the EGL and OpenGL ES libraries before any device is made. The 3.0 entries
// stay null when the libraries offer only 2.0. Both libraries stay loaded for
// the life of the process. Main thread, before the device exists.

// The table's size and the families in load order: EGL, OpenGL ES 2.0 core,
// the OES mapped-buffer functions, OpenGL ES 3.0.
enum
{
    kGLESEntryPointCount = 282,
    kGLESFirstEGL = 0,
    kGLESEGLCount = 33,
    kGLESFirstCore20 = 33,
    kGLESCore20Count = 142,
    kGLESFirstMappedBuffer = 175,
    kGLESMappedBufferCount = 3,
    kGLESFirstCore30 = 178,
    kGLESCore30Count = 104
};

typedef void (*GLESFunction)();

// The export names in load order.
const char* GetGLESEntryPointName(int index);
// The index of a name in the table, -1 when it is none of them.
int FindGLESEntryPoint(const char* name);
// The stored pointer (null until loaded or when no library exports it).
GLESFunction GetGLESEntryPoint(int index);
GLESFunction GetGLESEntryPoint(const char* name);

// The two libraries' file names, the same for both versions:
// "libGLESv2.so.2" and "libEGL.so.1". Each is looked for first in the
// executable's own "gles2" folder (2.0) or "gles3" folder (3.0), the
// folder next to the executable, and then loaded by name through the
// system's library search.
struct GLESLibraryNames
{
    const char* gles;
    const char* egl;
};
GLESLibraryNames GetGLESLibraryNames(bool version30);
// Tests: other file names for a version (null keeps that one's default),
// and another folder standing for the executable's (null: the real one).
void SetGLESLibraryNamesForTests(bool version30, const char* gles, const char* egl);
void SetGLESExecutableFolderForTests(const char* folder);

// Loads the OpenGL ES library, then the EGL library, and resolves every name
// first from the EGL library ("  loaded EGL: " + name logged for each found)
// and then from the OpenGL ES library ("  loaded GLES2: " + name), whose
// pointers replace the first pass's. False only when a library cannot be
// loaded ("Can't find libGLESv2.dll\n" / "Can't find libEGL.dll\n" logged).
bool LoadGLESEntryPoints(bool version30);
bool LoadGLES20EntryPoints();
bool LoadGLES30EntryPoints();

// A function the loaded libraries export that is none of the table's
// (eglGetProcAddress, eglGetPlatformDisplayEXT's lookup): the EGL library
// first, then the OpenGL ES one; null when neither is loaded or exports it.
GLESFunction GetGLESLibraryFunction(const char* name);

// Releases the handles (the libraries stay mapped), nulls the table and
// restores the default names and folder.
void ResetGLESEntryPointsForTests();
