// Native plug-ins through the real file path: the test's own plug-in library
// copied into a data folder's "Plugins", found by name, loaded, registered,
// and told about the device and the render stream's plug-in events.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Platform/Windows/PluginFolder.h"
#include "Runtime/Player/NativePlugins.h"

namespace
{
// The plug-in's recorder, reached in the copy the engine loaded.
struct PluginProbe
{
    explicit PluginProbe(const std::string& path)
    {
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return;
        deviceEvent = reinterpret_cast<int (*)(int, int*, void**)>(dlsym(handle, "TestPluginDeviceEvent"));
        deviceEventCount = reinterpret_cast<int (*)()>(dlsym(handle, "TestPluginDeviceEventCount"));
        renderEvent = reinterpret_cast<int (*)(int)>(dlsym(handle, "TestPluginRenderEvent"));
        renderEventCount = reinterpret_cast<int (*)()>(dlsym(handle, "TestPluginRenderEventCount"));
    }
    ~PluginProbe()
    {
        if (handle)
            dlclose(handle);
    }
    // (event, kind) pairs in arrival order.
    std::vector<std::pair<int, int>> DeviceEvents() const
    {
        std::vector<std::pair<int, int>> events;
        for (int i = 0; i < deviceEventCount(); ++i)
        {
            int kind = -1;
            void* device = nullptr;
            events.emplace_back(deviceEvent(i, &kind, &device), kind);
        }
        return events;
    }
    std::vector<int> RenderEvents() const
    {
        std::vector<int> events;
        for (int i = 0; i < renderEventCount(); ++i)
            events.push_back(renderEvent(i));
        return events;
    }

    void* handle = nullptr;
    int (*deviceEvent)(int, int*, void**) = nullptr;
    int (*deviceEventCount)() = nullptr;
    int (*renderEvent)(int) = nullptr;
    int (*renderEventCount)() = nullptr;
};

// A null device that counts its state invalidations and records them between
// the plug-in's render events.
class CountingDevice final : public NullGfxDevice
{
public:
    void InvalidateState() override { ++invalidations; }
    int invalidations = 0;
};

bool CopyFile(const std::string& from, const std::string& to)
{
    std::string bytes;
    return ReadStringFromFile(bytes, from) && WriteBytesToFile(bytes.data(), int(bytes.size()), to);
}

class NativePluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        std::string base = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
        std::string pattern = base + "/kavio-plugins-XXXXXX";
        m_Data = mkdtemp(pattern.data());
        ASSERT_TRUE(CreateDirectoryIfMissing(m_Data + "/Plugins"));
        ASSERT_TRUE(CopyFile(KAVIO_TEST_NATIVE_PLUGIN, m_Data + "/Plugins/Renderer.so"));
        ASSERT_TRUE(CopyFile(KAVIO_TEST_NATIVE_PLUGIN_NO_RENDER, m_Data + "/Plugins/NoRender.so"));
        SetApplicationIdentity(m_Data, "Company", "Product");
        ClearPluginPathCacheForTests();
        InstallNativePlugins();
    }
    void TearDown() override
    {
        UninstallNativePlugins();
        ResetEngineStateForTests();
        ResetApplicationFoldersForTests();
        ClearPluginPathCacheForTests();
        DeleteDirectoryTree(m_Data);
    }
    CountingDevice* MakeDevice()
    {
        CountingDevice* device = KAVIO_NEW(CountingDevice, kMemGfxDevice);
        SetGfxDevice(device);
        return device;
    }
    std::string m_Data;
};
} // namespace

TEST_F(NativePluginTest, FoundLoadedOnceAndToldOfTheDeviceAtRegistration)
{
    // Each test copies the plug-ins into a folder of its own: a fresh library
    // whose recorder starts empty.
    MakeDevice();
    const char* path = FindNativePlugin("Renderer");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), m_Data + "/Plugins/Renderer.so");
    EXPECT_EQ(GetNativePluginCount(), 1);
    PluginProbe probe(path);
    ASSERT_NE(probe.handle, nullptr) << "the engine loaded the plug-in";
    const std::vector<std::pair<int, int>> expected = {{kGfxDeviceEventInitialize, kGfxRendererNull}};
    EXPECT_EQ(probe.DeviceEvents(), expected);

    // The same library again: listed once, no second initialise event.
    EXPECT_EQ(FindNativePlugin("Renderer"), path);
    EXPECT_EQ(GetNativePluginCount(), 1);
    EXPECT_EQ(probe.DeviceEvents(), expected);

    // The device goes away: event 1, with the null device's kind.
    DestroyGfxDevice();
    const std::vector<std::pair<int, int>> afterShutdown = {{0, kGfxRendererNull}, {kGfxDeviceEventShutdown, kGfxRendererNull}};
    EXPECT_EQ(probe.DeviceEvents(), afterShutdown);
}

TEST_F(NativePluginTest, NamesWithoutAFileAreReturnedUnchanged)
{
    const char* name = "NotThere";
    EXPECT_EQ(FindNativePlugin(name), name);
    const char* outside = "../Plugins/Renderer";
    EXPECT_EQ(FindNativePlugin(outside), outside);
    EXPECT_EQ(GetNativePluginCount(), 0);
    // A file that is no library is skipped, its path still returned.
    const std::string text = "not a library";
    ASSERT_TRUE(WriteBytesToFile(text.data(), int(text.size()), m_Data + "/Plugins/Broken.so"));
    const char* broken = FindNativePlugin("Broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(std::string(broken), m_Data + "/Plugins/Broken.so");
    EXPECT_EQ(GetNativePluginCount(), 0);
}

TEST_F(NativePluginTest, RenderEventsReachPluginsBetweenInvalidations)
{
    // Registered before the device exists: no initialise event then.
    const char* renderer = FindNativePlugin("Renderer");
    const char* noRender = FindNativePlugin("NoRender");
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(noRender, nullptr);
    PluginProbe withRender(renderer), withoutRender(noRender);
    ASSERT_NE(withRender.handle, nullptr);
    ASSERT_NE(withoutRender.handle, nullptr);

    // No device: nothing is sent.
    SendRenderEventToPlugins(5);
    EXPECT_TRUE(withRender.RenderEvents().empty());

    CountingDevice* device = MakeDevice();
    GetGfxDevice().IssuePluginEvent(7);
    GetGfxDevice().IssuePluginEvent(9);
    EXPECT_EQ(withRender.RenderEvents(), (std::vector<int>{7, 9}));
    EXPECT_TRUE(withoutRender.RenderEvents().empty());
    EXPECT_EQ(device->invalidations, 4); // before and after each call of the one render-event plug-in

    // Around a reset every plug-in hears 2, then 3, in table order; the one
    // without a render event still gets device events.
    NotifyPluginsOfGraphicsDevice(nullptr, kGfxRendererD3D9, kGfxDeviceEventBeforeReset);
    NotifyPluginsOfGraphicsDevice(nullptr, kGfxRendererD3D9, kGfxDeviceEventAfterReset);
    const std::vector<std::pair<int, int>> reset = {{2, kGfxRendererD3D9}, {3, kGfxRendererD3D9}};
    EXPECT_EQ(withRender.DeviceEvents(), reset);
    EXPECT_EQ(withoutRender.DeviceEvents(), reset);
}
