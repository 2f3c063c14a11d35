// Calls from native code into an empty managed method: through the engine's
// invocation path (attach check, then the runtime's invoke), through
// mono_runtime_invoke directly, and through an unmanaged thunk; and the cost
// of a managed string made from 32 bytes and from 4 KB of UTF-8 text.
//
// The runtime starts once, from a data folder the project's writer makes in
// the temporary folder with the runtime library and engine assembly the
// build made.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

namespace
{
MonoMethod* s_Empty = nullptr;

bool StartRuntime()
{
    const char* temporary = std::getenv("TMPDIR");
    const std::string folder = std::string(temporary ? temporary : "/tmp") + "/kavio_bench_scripting_" + std::to_string(std::rand());
    ScriptingRuntimeFilesDescription description;
    description.runtimeLibrary = KAVIO_BENCH_RUNTIME_LIBRARY;
    description.managedAssemblies = {KAVIO_BENCH_ENGINE_ASSEMBLY};
    if (!WriteScriptingRuntimeFiles(folder, description))
        return false;
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder);
    if (!LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0))
        return false;
    MonoAssembly* assembly = KAVIO_RUNTIME.mono_domain_assembly_open(KAVIO_RUNTIME.mono_domain_get(), (folder + "/Managed/KavioEngine.dll").c_str());
    if (!assembly)
        return false;
    Scripting::SetEngineAssemblyImage(KAVIO_RUNTIME.mono_assembly_get_image(assembly));
    // An empty static method of the engine assembly.
    MonoClass* klass = Scripting::GetEngineClass("SendMouseEvents");
    s_Empty = klass ? KAVIO_RUNTIME.mono_class_get_method_from_name(klass, "DoSendMouseEvents", 2) : nullptr;
    return s_Empty != nullptr;
}

int s_MouseUsed = 0, s_SkipCameras = 0;
void* s_Arguments[] = {&s_MouseUsed, &s_SkipCameras};

void BM_InvokeEmpty_InvocationPath(benchmark::State& state)
{
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(Scripting::RuntimeInvoke(s_Empty, nullptr, s_Arguments, &exception));
    }
}
BENCHMARK(BM_InvokeEmpty_InvocationPath);

void BM_InvokeEmpty_MonoRuntimeInvoke(benchmark::State& state)
{
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(KAVIO_RUNTIME.mono_runtime_invoke(s_Empty, nullptr, s_Arguments, &exception));
    }
}
BENCHMARK(BM_InvokeEmpty_MonoRuntimeInvoke);

void BM_InvokeEmpty_UnmanagedThunk(benchmark::State& state)
{
    typedef void (*Thunk)(int32_t, int32_t, MonoException**);
    Thunk thunk = reinterpret_cast<Thunk>(KAVIO_RUNTIME.mono_method_get_unmanaged_thunk(s_Empty));
    for (auto _ : state)
    {
        MonoException* exception = nullptr;
        thunk(0, 0, &exception);
        benchmark::DoNotOptimize(exception);
    }
}
BENCHMARK(BM_InvokeEmpty_UnmanagedThunk);

void BM_ManagedStringFromUtf8(benchmark::State& state)
{
    // Mixed text: ASCII with a two-byte character every 16 bytes.
    std::string text;
    while (int(text.size()) < state.range(0))
        text += (text.size() % 16 == 14) ? "\xC3\xA9" : "a";
    text.resize(size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Scripting::StdStringToManaged(text.c_str()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ManagedStringFromUtf8)->Arg(32)->Arg(4096);
}

int main(int argc, char** argv)
{
    if (!StartRuntime())
    {
        std::fprintf(stderr, "bench_scripting: the scripting runtime did not start\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownScriptingRuntime();
    UnloadScriptingRuntime();
    return 0;
}
