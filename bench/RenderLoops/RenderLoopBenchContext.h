#pragma once

// The start of the render-loop benchmarks on Mesa's llvmpipe: a fresh
// engine state, the desktop OpenGL device current in a size x size window
// context, the sheets' property access, the render-loop classes and owners,
// and the camera registry's window rectangle. Null when no OpenGL device
// can be made.

#include <benchmark/benchmark.h>

#include "PlatformLayers/Windows/HeadlessInjection.h"
#include "PlatformLayers/Windows/WGL.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderLoopClasses.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/OpenGL/GLGraphicsContext.h"
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#include "Runtime/Platform/Windows/WinUtils.h"
#include "Runtime/Shaders/SheetPropertyAccess.h"

inline RenderSettings* StartRenderLoopBench(const wchar_t* windowClass, int size)
{
    ResetEngineStateForTests();
    InitializeMemory();
    RegisterWindowClass(windowClass, DefWindowProcW, CS_OWNDC);
    GfxDevice* device = CreateGfxDeviceGL();
    if (!device)
        return nullptr;
    SetGfxDevice(device);
    HWND window = CreateWindowExW(0, windowClass, L"", WS_POPUP, 0, 0, size, size, nullptr, nullptr, nullptr, nullptr);
    int samples = 0;
    MakeGraphicsContextCurrent(CreateContextForWindow(window, size, size, 0, &samples), false, 0);
    device->SetViewport(0, 0, size, size);
    InstallSheetPropertyAccess();
    renderlooptest::RunRenderLoopClassStartup();
    RenderSettings& settings = renderlooptest::InstallRenderLoopOwners();
    GetCameraRegistry().SetWindowRect(Rectf(0.0f, 0.0f, float(size), float(size)));
    return &settings;
}

// The owners, the contexts and the window layer gone again.
inline void StopRenderLoopBench()
{
    renderlooptest::RemoveRenderLoopOwners();
    ResetOpenGLContextsForTests();
    ResetWindowsLayerForTests();
}

// A benchmark main that runs `teardown` once the benchmarks are done, while
// the driver's libraries are still loaded (destroyed at exit, after them, a
// scene's device crashed the run).
template <class Teardown>
int RunRenderLoopBenchmarks(int argc, char** argv, Teardown teardown)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    teardown();
    benchmark::Shutdown();
    return 0;
}
