// A tiny player stand-in the crash tests start as a child process: it opens a
// log in a data folder, installs the crash reporter and the in-process crash
// handler the way the player's start-up does, writes a line to the log and
// crashes as asked.
//
//   test_crash_child <mode> <executable folder> <data folder> [silent|dialogs] [fixed time]
//
// Modes: null-write, abort, crash-in-callback, handler-only (no reporter),
// thread (the crash on a second thread), stack-overflow; with the scripting runtime (started
// after the reporter, as the player does): managed-native-crash (a script's
// native call crashes), managed-null (a script's null dereference that
// nothing catches).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <thread>

#include "PlatformLayers/Linux/CrashSignals.h"
#include "PlatformLayers/Windows/WindowBackend.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Player/CrashReporter/CrashHandler.h"
#include "Runtime/Player/CrashReporter/CrashReporter.h"
#if defined(KAVIO_CRASH_CHILD_MANAGED)
#include <unistd.h>

#include "Runtime/Mono/InternalCalls.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#endif

// Zero, read at run time: the optimiser cannot see the null address and turn
// the writes into traps.
volatile uintptr_t g_NullAddress = 0;

namespace
{
std::string g_DataFolder;
bool g_CrashInCallback = false;

// What the headless backend shows instead of the message box goes to the log.
class LogDialogs : public WindowsLayerReports
{
public:
    void DialogAnswered(const std::string& caption, const std::string& text, int) override
    {
        WriteCrashLogText(caption.c_str());
        WriteCrashLogText("\n");
        WriteCrashLogText(text.c_str());
        WriteCrashLogText("\n");
    }
};

// The null writes are real faults: the undefined-behaviour sanitizer's own
// null check would stop the process first. Never inlined: a caller compiled
// with optimisation would otherwise carry the store without the attribute,
// and the sanitizer's check with it.
__attribute__((noipa, no_sanitize("null"))) void WriteNull(int value) { *reinterpret_cast<volatile int*>(g_NullAddress) = value; }

// The player's crash callback: the data folder's log into the crash folder.
void CopyLogIntoCrashFolder(const char* crashFolder)
{
    WriteCrashLogText("**** Crash! ****\n");
    if (g_CrashInCallback)
        WriteNull(2);
    std::string from = g_DataFolder + "/output_log.txt";
    std::string to = std::string(crashFolder) + "output_log.txt";
    CopyCrashFile(from.c_str(), to.c_str());
}
} // namespace

extern "C" __attribute__((noipa)) void CrashChildTouch(int) {}

// Exported (the executable is linked with its symbols dynamic) so that the
// loader's symbol look-up names it in the stack trace. It calls out first:
// the compiler gives leaf functions no frame pointer.
extern "C" __attribute__((noipa, no_sanitize("null"))) void CrashChildNullWrite(int value)
{
    CrashChildTouch(value);
    *reinterpret_cast<volatile int*>(g_NullAddress) = value; // the crashing line
}

// Not exported: named from the executable's own symbol table.
static __attribute__((noipa)) void CrashChildLocalStep(int value)
{
    CrashChildNullWrite(value + 1);
    asm volatile("");
}

extern "C" __attribute__((noipa)) void CrashChildCaller(int value)
{
    CrashChildLocalStep(value + 1);
    asm volatile("");
}

// Runs into the guard page below the stack. Not instrumented by the address
// sanitizer: its frame set-up calls into the sanitizer's run time (the
// stack-use-after-return frames), where the overflow would then land, in
// frames the handler's walk cannot unwind through to this function.
extern "C" __attribute__((noipa, no_sanitize("address"))) int CrashChildRecurse(int depth)
{
    volatile char pad[512];
    pad[depth % 512] = char(depth);
    if (depth < 0) // never: keeps the compiler from calling the recursion endless
        return 0;
    return CrashChildRecurse(depth + 1) + pad[0];
}

#if defined(KAVIO_CRASH_CHILD_MANAGED)
namespace
{
void NativeCrashCall(int value) { CrashChildCaller(value); }

// Starts the runtime on the data folder and calls a method of the test
// assembly; a managed exception it throws is logged as the host logs it.
int RunManaged(const std::string& dataFolder, const char* methodName)
{
    ScriptingRuntimeFilesDescription description;
    description.runtimeLibrary = KAVIO_CRASH_TEST_RUNTIME_LIBRARY;
    description.managedAssemblies = {KAVIO_CRASH_TEST_ENGINE_ASSEMBLY, KAVIO_CRASH_TEST_ASSEMBLY};
    if (!WriteScriptingRuntimeFiles(dataFolder, description))
        return 4;
    AddInternalCallRegistration("KavioCrashTests.Crasher::NativeCrash", reinterpret_cast<const void*>(NativeCrashCall));
    ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(dataFolder);
    if (!LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0))
        return 5;
    std::string path = dataFolder + "/Managed/CrashTests.dll";
    MonoAssembly* assembly = KAVIO_RUNTIME.mono_domain_assembly_open(KAVIO_RUNTIME.mono_domain_get(), path.c_str());
    MonoImage* image = assembly ? KAVIO_RUNTIME.mono_assembly_get_image(assembly) : nullptr;
    MonoClass* klass = image ? KAVIO_RUNTIME.mono_class_from_name(image, "KavioCrashTests", "Crasher") : nullptr;
    MonoMethod* method = klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, methodName, 0) : nullptr;
    if (!method)
        return 6;
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method, nullptr, nullptr, &exception);
    if (exception)
        Scripting::ReportManagedException(exception);
    std::fflush(nullptr);
    // The runtime is left running: what it keeps is not this test's.
    _exit(0);
}
} // namespace
#endif

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    // Keep the system from writing a core file for the deaths we cause.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    std::string mode = argv[1];
    std::string executableFolder = argv[2];
    g_DataFolder = argv[3];
    bool silent = argc < 5 || std::strcmp(argv[4], "dialogs") != 0;
    if (argc >= 6)
        SetCrashWallClockForTests(std::atoll(argv[5]));

    std::string logPath = g_DataFolder + "/output_log.txt";
    SetLogFileName(logPath);
    SetPlayerLogSetting(kPlayerLogOn);
    OpenLogFile();
    PrintToLog("child started in mode %s\n", mode.c_str());

    static LogDialogs s_Dialogs;
    SetWindowsLayerReports(&s_Dialogs);

    CrashReporter* reporter = nullptr;
    if (mode != "handler-only")
    {
        reporter = new CrashReporter(nullptr, "Kavio Player", "Kavio 4.5.1f3_73cd57f80e3e", executableFolder.c_str());
        reporter->SetCrashCallback(CopyLogIntoCrashFolder, silent);
        reporter->Install();
        reporter->AddFile(logPath.c_str(), "Output log file");
    }
    InstallInternalCrashHandler();
    g_CrashInCallback = mode == "crash-in-callback";

    if (mode == "abort")
        std::abort();
    if (mode == "stack-overflow")
        return CrashChildRecurse(0);
#if defined(KAVIO_CRASH_CHILD_MANAGED)
    if (mode == "managed-native-crash")
        return RunManaged(g_DataFolder, "CallNative");
    if (mode == "managed-null")
        return RunManaged(g_DataFolder, "ThrowNull");
#endif
    if (mode == "thread")
    {
        std::thread worker([] {
            PrepareCrashSignalStack();
            CrashChildCaller(41);
        });
        worker.join();
    }
    else
        CrashChildCaller(41);
    delete reporter;
    return 3; // not reached
}
