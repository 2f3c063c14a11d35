// The scripting runtime started once for this process from a data folder the
// project's writer made: start-up, wrappers and marshalling, managed
// exceptions, the common classes, and the shut-down at the end.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Utilities/ErrorDetails.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"

namespace
{
std::string s_DataFolder;
std::string s_StartLog;
bool s_Loaded = false;
MonoImage* s_TestImage = nullptr;
MonoImage* s_WithoutGradientImage = nullptr;
int s_ThreadsBeforeStart = 0;

// Counts destructors of native frames that raised a managed exception.
int s_NativeDestructors = 0;
struct NativeFrameGuard
{
    std::string owned = std::string(64, 'x'); // heap memory freed by the destructor
    ~NativeFrameGuard() { ++s_NativeDestructors; }
};

void RaiseArgumentCall(MonoString* text)
{
    NativeFrameGuard guard;
    const std::string message = Scripting::ManagedStringToStdString(text);
    Scripting::RaiseArgumentException("%s", message.c_str());
}
void RaiseKavioCall(MonoString* text)
{
    NativeFrameGuard guard;
    Scripting::RaiseKavioException("engine: %s", Scripting::ManagedStringToStdString(text).c_str());
}
void RaiseIndexCall(int index)
{
    NativeFrameGuard guard;
    Scripting::RaiseIndexOutOfRangeException("Index %d is out of range", index);
}
void RaiseIfNullOfCall(int isNull)
{
    static int s_Object;
    Scripting::RaiseIfNull(isNull ? nullptr : &s_Object);
}
void RaiseNullReferenceCall() { Scripting::RaiseNullReferenceException(); }

std::string ReadFile(const std::string& path)
{
    std::string text;
    ReadStringFromFile(text, path);
    return text;
}

MonoMethod* FindMethod(MonoImage* image, const char* nameSpace, const char* className, const char* name, int parameters = -1)
{
    MonoClass* klass = KAVIO_RUNTIME.mono_class_from_name(image, nameSpace, className);
    return klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, name, parameters) : nullptr;
}

MonoImage* OpenAssembly(const std::string& path)
{
    MonoAssembly* assembly = KAVIO_RUNTIME.mono_domain_assembly_open(KAVIO_RUNTIME.mono_domain_get(), path.c_str());
    return assembly ? KAVIO_RUNTIME.mono_assembly_get_image(assembly) : nullptr;
}

std::string InvokeStringMethod(const char* name, void** arguments)
{
    MonoObject* exception = nullptr;
    MonoObject* result = Scripting::RuntimeInvoke(FindMethod(s_TestImage, "KavioTests", "Calls", name), nullptr, arguments, &exception);
    EXPECT_EQ(exception, nullptr) << name;
    return Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
}

class ScriptingRuntimeEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_DataFolder = MakeScriptingDataFolder("Scripting_Data", false, {"ScriptingTests.dll", "KavioEngineWithoutGradient.dll"});
        AddInternalCallRegistration("KavioTests.Calls::RaiseArgument", reinterpret_cast<const void*>(RaiseArgumentCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseKavio", reinterpret_cast<const void*>(RaiseKavioCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseIndex", reinterpret_cast<const void*>(RaiseIndexCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseIfNullOf", reinterpret_cast<const void*>(RaiseIfNullOfCall));
        AddInternalCallRegistration("KavioTests.Calls::RaiseNullReference", reinterpret_cast<const void*>(RaiseNullReferenceCall));

        s_ThreadsBeforeStart = CountProcessThreads();
        const std::string logPath = s_DataFolder + "/start.log";
        SetLogFileName(logPath);
        OpenLogFile();
        const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(s_DataFolder);
        s_Loaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
        std::fflush(stdout);
        CloseLogFile();
        s_StartLog = ReadFile(logPath);
        if (!s_Loaded)
            return;
        Scripting::SetEngineAssemblyImage(OpenAssembly(s_DataFolder + "/Managed/KavioEngine.dll"));
        s_TestImage = OpenAssembly(s_DataFolder + "/Managed/ScriptingTests.dll");
        s_WithoutGradientImage = OpenAssembly(s_DataFolder + "/Managed/KavioEngineWithoutGradient.dll");
    }

    // The shut-down and unload the player runs at exit: afterwards no thread
    // of the runtime is left.
    void TearDown() override
    {
        if (!s_Loaded)
            return;
        ShutdownScriptingRuntime();
        UnloadScriptingRuntime();
        EXPECT_EQ(GetScriptingRuntimeAPI().module, nullptr);
        EXPECT_EQ(GetScriptingRuntimeAPI().mono_runtime_invoke, nullptr);
        EXPECT_TRUE(GetScriptingAssemblyFolderFullPaths().empty());
        EXPECT_EQ(CountProcessThreads(), s_ThreadsBeforeStart);
    }
};

const auto* const s_Environment = ::testing::AddGlobalTestEnvironment(new ScriptingRuntimeEnvironment);
}

// ---- start-up -------------------------------------------------------------------

TEST(ScriptingRuntimeStartUp, ResolvesEveryEntryAndStartsTheRootDomain)
{
    ASSERT_TRUE(s_Loaded) << GetCollectedErrorDetails();
    EXPECT_EQ(GetCollectedErrorDetails(), "");
    const ScriptingRuntimeAPI& api = GetScriptingRuntimeAPI();
    for (int i = 0; i < GetScriptingRuntimeAllEntryCount(); ++i)
        EXPECT_NE(GetScriptingRuntimeEntry(api, i), nullptr) << GetScriptingRuntimeAllEntryNames()[i];
    EXPECT_NE(api.module, nullptr);
    EXPECT_NE(api.mono_get_root_domain(), nullptr);
    EXPECT_EQ(api.mono_domain_get(), api.mono_get_root_domain());
    // The main thread is the runtime's main thread.
    EXPECT_TRUE(Scripting::IsThreadAttached());
    EXPECT_NE(Scripting::GetEngineAssemblyImage(), nullptr);
    ASSERT_NE(s_TestImage, nullptr);
}

TEST(ScriptingRuntimeStartUp, LogsTheFoldersAndTheRuntimeVersionFallback)
{
    const std::string expected = "Mono path[0] = '" + s_DataFolder + "/Managed'\n" + "Mono path[1] = '" + s_DataFolder +
                                 "/Mono'\n" + "Mono config path = '" + s_DataFolder + "/Mono/etc'\n";
    EXPECT_NE(s_StartLog.find(expected), std::string::npos) << s_StartLog;
    // This Mono has no "v2.0.50727": it starts its default runtime, which is
    // logged as a warning and accepted.
    EXPECT_NE(s_StartLog.find("Scripting runtime version \"v2.0.50727\" is not installed"), std::string::npos) << s_StartLog;
    const std::vector<std::string>& full = GetScriptingAssemblyFolderFullPaths();
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0], s_DataFolder + "/Managed");
    EXPECT_EQ(full[1], s_DataFolder + "/Mono");
}

TEST(ScriptingRuntimeStartUp, LayoutIsAskedOfTheRuntime)
{
    const ScriptingLayout& layout = GetScriptingLayout();
    // Two pointer-sized header words on this runtime.
    EXPECT_EQ(layout.objectHeaderSize, int(2 * sizeof(void*)));
    EXPECT_GE(layout.stringLengthOffset, layout.objectHeaderSize);
    EXPECT_EQ(layout.stringCharsOffset, layout.stringLengthOffset + 4);
    EXPECT_GT(layout.arrayLengthOffset, layout.objectHeaderSize);
    EXPECT_GT(layout.arrayDataOffset, layout.arrayLengthOffset);

    // The engine object's wrapper: instance id right after the header, then
    // the cached pointer.
    MonoClass* object = Scripting::GetEngineClass("Object");
    ASSERT_NE(object, nullptr);
    MonoClassField* instanceID = KAVIO_RUNTIME.mono_class_get_field_from_name(object, "m_InstanceID");
    MonoClassField* cachedPtr = KAVIO_RUNTIME.mono_class_get_field_from_name(object, "m_CachedPtr");
    ASSERT_NE(instanceID, nullptr);
    ASSERT_NE(cachedPtr, nullptr);
    EXPECT_EQ(int(KAVIO_RUNTIME.mono_field_get_offset(instanceID)), layout.objectHeaderSize);
    EXPECT_GT(KAVIO_RUNTIME.mono_field_get_offset(cachedPtr), KAVIO_RUNTIME.mono_field_get_offset(instanceID));
}

TEST(ScriptingRuntimeStartUp, ManagedNullDereferenceIsCaughtInManagedCode)
{
    EXPECT_EQ(InvokeStringMethod("CatchManagedNull", nullptr), "caught");
}
