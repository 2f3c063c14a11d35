// Native plug-ins and screenshots driven from scripts in batch mode, with the
// scripting runtime started once for this process: a script's DllImport
// resolves the test's plug-in from the data folder's "Plugins" through the
// runtime's find-plug-in callback, which loads and registers it (event 0 while
// the null device exists); a script's plug-in event reaches
// "KavioRenderEvent"; a script's screenshot request becomes a PNG file in the
// working directory once the frame's screenshot step has run; destroying the
// device sends event 1.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/ApplicationFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/CommandLine.h"
#include "Runtime/Player/NativePlugins.h"
#include "Runtime/Player/Screenshot.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
// Written by the environment's SetUp before the first test runs and read by both tests and
// PluginProbe. A set-up step that fails leaves s_Loaded false or s_Scripts null, so each test
// asserts both or the first before it touches the runtime.
std::string s_DataFolder;
bool s_Loaded = false;
MonoImage* s_Scripts = nullptr;

// The bindings' side of the two script calls.
void CaptureScreenshotCall(MonoString* path, int superSize)
{
    RequestScreenshot(Scripting::ManagedStringToStdString(path), superSize);
}
void IssuePluginEventCall(int eventID)
{
    GetGfxDevice().IssuePluginEvent(eventID);
}

// Calls a method of the script class by its name and argument count; an overload with the same
// count could not be told apart. The arguments follow Mono's convention: a value type is passed as
// the address of its value, a reference type as the object pointer itself.
MonoObject* Invoke(const char* method, void** arguments, int count)
{
    MonoClass* klass = KAVIO_RUNTIME.mono_class_from_name(s_Scripts, "KavioTests", "PluginScripts");
    MonoMethod* m = klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, method, count) : nullptr;
    // EXPECT and a separate return, because googletest's ASSERT macros return void and cannot be
    // used in a function with a result.
    EXPECT_NE(m, nullptr) << method;
    if (!m)
        return nullptr;
    MonoObject* exception = nullptr;
    // The null instance means that the script methods have to be static.
    MonoObject* result = Scripting::RuntimeInvoke(m, nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

// googletest runs SetUp once before all tests and TearDown after the last one. An early return in
// SetUp reports nothing itself; the failure shows in the tests through s_Loaded.
class ScriptedEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* temporary = std::getenv("TMPDIR");
        s_DataFolder = std::string(temporary ? temporary : "/tmp") + "/ScriptedPlugins_Data";
        // Files left by a run that ended before TearDown must not be mistaken for this run's.
        DeleteDirectoryTree(s_DataFolder);
        ScriptingRuntimeFilesDescription files;
        files.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
        files.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_TEST_PLUGIN_SCRIPTS};
        if (!WriteScriptingRuntimeFiles(s_DataFolder, files))
            return;
        std::string library;
        CreateDirectoryIfMissing(s_DataFolder + "/Plugins");
        // The plug-in is copied byte for byte under the name that PluginProbe opens later, so both
        // refer to the same file.
        if (!ReadStringFromFile(library, KAVIO_TEST_NATIVE_PLUGIN) ||
            !WriteBytesToFile(library.data(), int(library.size()), s_DataFolder + "/Plugins/TestNativePlugin.so"))
            return;
        SetApplicationIdentity(s_DataFolder, "Company", "Product");

        // The first word takes the place of the program name; the second is what makes
        // IsBatchMode() true in the screenshot test.
        const char* words[] = {"player", "-batchmode"};
        SetCommandLineArguments(words, 2);
        InstallNativePlugins();
        // The string is the managed namespace, class and method. The function goes in as an
        // untyped pointer, so the compiler cannot check its parameters against the script's
        // declaration: change both together.
        AddInternalCallRegistration("KavioTests.ScriptedCalls::CaptureScreenshot",
                                    reinterpret_cast<const void*>(CaptureScreenshotCall));
        AddInternalCallRegistration("KavioTests.ScriptedCalls::IssuePluginEvent",
                                    reinterpret_cast<const void*>(IssuePluginEventCall));
        const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(s_DataFolder);
        s_Loaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
        if (!s_Loaded)
            return;
        // What the script manager does with the player's finder when it is made.
        KAVIO_RUNTIME.mono_set_find_plugin_callback(FindNativePlugin);
        MonoAssembly* assembly = KAVIO_RUNTIME.mono_domain_assembly_open(
            KAVIO_RUNTIME.mono_domain_get(), (s_DataFolder + "/Managed/PluginScripts.dll").c_str());
        s_Scripts = assembly ? KAVIO_RUNTIME.mono_assembly_get_image(assembly) : nullptr;
    }
    void TearDown() override
    {
        // The writer may still be busy if a test stopped early, so it is waited for before
        // anything is taken down.
        WaitForScreenshotWriter();
        // A test that stopped at a failed assertion leaves its device behind.
        if (IsGfxDevice())
            DestroyGfxDevice();
        ReleaseScreenManager();
        UninstallNativePlugins();
        // Runtime functions may be called only if loading succeeded, while the other steps here
        // run in either case.
        if (s_Loaded)
        {
            ShutdownScriptingRuntime();
            UnloadScriptingRuntime();
        }
        ResetCommandLineForTests();
        ResetApplicationFoldersForTests();
        DeleteDirectoryTree(s_DataFolder);
    }
};
// Registered during static initialization, before the tests start. googletest owns and deletes the
// environment; the constant exists only to make the call happen.
const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptedEnvironment);

struct PluginProbe
{
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so a non-null
    // handle proves that the script call loaded it. It still adds a reference, which the
    // destructor gives back.
    PluginProbe() : handle(dlopen((s_DataFolder + "/Plugins/TestNativePlugin.so").c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
    ~PluginProbe()
    {
        if (handle)
            dlclose(handle);
    }
    // F is taken on trust: dlsym knows no types, so it must match the plug-in's export.
    template <class F> F Get(const char* name) const { return reinterpret_cast<F>(dlsym(handle, name)); }
    void* handle;
};
} // namespace

TEST(ScriptedPlugins, FoundThroughTheRuntimeToldOfTheDeviceAndReachedByRenderEvents)
{
    ASSERT_TRUE(s_Loaded);
    ASSERT_NE(s_Scripts, nullptr);
    // The device has to exist before the first plug-in call, since that call loads the plug-in and
    // event 0 is expected from the load.
    SetGfxDevice(CreateNullGfxDevice()); // batch mode's device

    int a = 2, b = 40;
    void* addArguments[] = {&a, &b};
    MonoObject* sum = Invoke("Add", addArguments, 2);
    ASSERT_NE(sum, nullptr);
    // The result is a boxed int; unboxing gives a pointer to the value, 2 + 40 = 42.
    EXPECT_EQ(*static_cast<int*>(KAVIO_RUNTIME.mono_object_unbox(sum)), 42);
    EXPECT_EQ(GetNativePluginCount(), 1);

    PluginProbe probe;
    ASSERT_NE(probe.handle, nullptr) << "the plug-in was loaded from the data folder's Plugins";
    auto deviceEventCount = probe.Get<int (*)()>("TestPluginDeviceEventCount");
    auto deviceEvent = probe.Get<int (*)(int, int*, void**)>("TestPluginDeviceEvent");
    auto renderEventCount = probe.Get<int (*)()>("TestPluginRenderEventCount");
    auto renderEvent = probe.Get<int (*)(int)>("TestPluginRenderEvent");
    // Both start with values the plug-in should not report, so the checks below show that it
    // filled them in.
    int kind = -1;
    void* device = reinterpret_cast<void*>(1);
    ASSERT_EQ(deviceEventCount(), 1);
    EXPECT_EQ(deviceEvent(0, &kind, &device), 0);
    EXPECT_EQ(kind, kGfxRendererNull);
    EXPECT_EQ(device, nullptr); // the null device has no native device

    int id = 1234;
    void* renderArguments[] = {&id};
    Invoke("Render", renderArguments, 1);
    ASSERT_EQ(renderEventCount(), 1);
    EXPECT_EQ(renderEvent(0), 1234);

    // The probe's handle keeps the library mapped, so its counters can still be read after the
    // device is gone.
    DestroyGfxDevice();
    ASSERT_EQ(deviceEventCount(), 2);
    EXPECT_EQ(deviceEvent(1, &kind, &device), 1);
    EXPECT_EQ(kind, kGfxRendererNull);
}

TEST(ScriptedScreenshots, ARequestFromAScriptBecomesAPngInTheWorkingDirectory)
{
    ASSERT_TRUE(s_Loaded);
    ASSERT_TRUE(IsBatchMode());
    SetGfxDevice(CreateNullGfxDevice());
    CreateScreenManager();
    // With the super size of 2 used below, 40 x 30 becomes the 80 x 60 expected of the PNG.
    GetScreenManager().SetSizeFromFloat(40, 30);
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // A folder beside the data folder, so that the two places a relative name could end up in are
    // distinct.
    const std::string shots = s_DataFolder + "/../ScriptedPlugins_Shots";
    DeleteDirectoryTree(shots);
    ASSERT_TRUE(CreateDirectoryIfMissing(shots));
    ASSERT_EQ(chdir(shots.c_str()), 0);

    MonoString* path = KAVIO_RUNTIME.mono_string_new_wrapper("scripted.png");
    int superSize = 2;
    // The string is passed as the object itself, the int by address.
    void* arguments[] = {path, &superSize};
    Invoke("Shoot", arguments, 2);
    UpdateCaptureScreenshot(); // the frame's screenshot step (it runs in batch mode too)
    // Without the wait the file could be missing or incomplete when it is opened.
    WaitForScreenshotWriter();

    FILE* file = std::fopen((shots + "/scripted.png").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here with a non-zero value, which then fails the
    // assertion.
    ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
    png_init_io(png, file);
    png_read_info(png, info);
    EXPECT_EQ(png_get_image_width(png, info), 80u);
    EXPECT_EQ(png_get_image_height(png, info), 60u);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png_get_bit_depth(png, info), 8);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    EXPECT_FALSE(FileExists(s_DataFolder + "/scripted.png")); // not the data folder

    // Go back first, or the process would be left in a directory that no longer exists.
    ASSERT_EQ(chdir(cwd), 0);
    DeleteDirectoryTree(shots);
    ReleaseScreenManager();
    DestroyGfxDevice();
}
