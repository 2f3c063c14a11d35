#pragma once

// The recording client over the logging device: a fixture that makes the
// client through its own creation path with logging devices standing for
// the API device, and helpers shared by the client's tests.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/LoggingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/PropertySheet.h"

inline GfxDevice* MakeLoggingDevice(int renderer, bool)
{
    return KAVIO_NEW(LoggingGfxDevice, kMemGfxDevice, GfxDeviceRenderer(renderer));
}

struct GfxClientTest : ::testing::Test
{
    void SetUp() override
    {
        SetRealGfxDeviceFactoryForTests(&MakeLoggingDevice);
        LoggingGfxDevice::InstallProgramFactory(true);
        InstallGfxDeviceClient();
        InitializeShaderPropertyGlobals();
    }
    void TearDown() override
    {
        DestroyClient();
        CleanupShaderPropertyGlobals();
        SetGpuProgramPropertyAccess(nullptr);
        SetGfxDeviceClientFactory(nullptr);
        LoggingGfxDevice::InstallProgramFactory(false);
        SetRealGfxDeviceFactoryForTests(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }

    // A client in front of a logging device of the kind.
    GfxDeviceClient& MakeClient(GfxDeviceRenderer kind, bool threaded,
                                unsigned streamSize = unsigned(kGfxMainStreamSize))
    {
        DestroyClient();
        GfxDevice* device = CreateGfxDeviceClient(kind, threaded ? kGfxCreateThreaded : 0, streamSize);
        client = static_cast<GfxDeviceClient*>(device);
        return *client;
    }
    LoggingGfxDevice& Real() { return *static_cast<LoggingGfxDevice*>(client->GetRealDevice()); }
    // Everything written so far has reached the API device.
    void Sync() { client->WaitForGpu(); }
    void DestroyClient()
    {
        if (client)
            KAVIO_DELETE(client, kMemGfxDevice);
        client = nullptr;
    }

    GfxDeviceClient* client = nullptr;
};

// The lines of a log that contain the text.
inline int CountLines(const std::vector<std::string>& log, const std::string& text)
{
    int n = 0;
    for (const std::string& line : log)
        n += line.find(text) != std::string::npos;
    return n;
}
