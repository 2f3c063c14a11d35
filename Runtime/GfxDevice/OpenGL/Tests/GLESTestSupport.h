#pragma once

// What the OpenGL ES tests share: the OpenGL ES 2.0 libraries loaded, the
// typed table filled and the device's EGL context (a 64 x 64 surfaceless
// pbuffer on Mesa) made current.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <dlfcn.h>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/OpenGL/GLESEntryPoints.h"
#include "Runtime/GfxDevice/OpenGL/GLESFixedFunction.h"
#include "Runtime/GfxDevice/OpenGL/GLESFunctions.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/Tests/GfxTestSupport.h"

// The log without the loader's "  loaded ..." lines.
inline std::string LogWithoutLoaderLines()
{
    std::string out;
    const std::string log = GfxLog::Plain();
    for (size_t at = 0; at < log.size();)
    {
        size_t end = log.find('\n', at);
        end = end == std::string::npos ? log.size() : end + 1;
        if (log.compare(at, 9, "  loaded ") != 0)
            out += log.substr(at, end - at);
        at = end;
    }
    return out;
}

// Mesa unloads its software driver when the display is terminated; pinned,
// the driver's own allocations keep its name in leak reports, where the
// suppression file finds them.
inline void PinMesaDriverForTests()
{
    if (void* driver = dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
        dlclose(driver);
}

inline void MakeGLESContextForTests()
{
    ASSERT_TRUE(LoadGLES20EntryPoints());
    ASSERT_TRUE(FillGLESEntryPoints());
    ASSERT_TRUE(InitEGLGLES20(nullptr)) << LogWithoutLoaderLines();
    PinMesaDriverForTests();
}

// A fresh engine state with the log listened to and the context current.
inline void BeginGLESContextTest()
{
    ResetEngineStateForTests();
    GfxLog::Listen();
    MakeGLESContextForTests();
}

// The context and the generated programs gone, the log removed.
inline void EndGLESContextTest()
{
    ClearFixedFunctionCachesGLES();
    SetFixedFunctionVersionGLES(200);
    ShutdownEGLGLES20();
    CloseLogFile();
    std::remove(GfxLog::Path().c_str());
    ResetEngineStateForTests();
}

// A key as the device builds it for no stages, no lights, no fog and no
// alpha test; tests add to it.
inline FixedFunctionStateGLES PlainFixedFunctionKey()
{
    FixedFunctionStateGLES key;
    key.stageCount = 0;
    key.lightCount = 0;
    key.fogMode = 0;
    key.alphaTest = 0;
    return key;
}
