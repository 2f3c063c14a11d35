// Reads the fields of script instances from arbitrary data through the
// streamed readers (both byte orders) and the tolerant reader, over a
// scripting runtime started once with the engine assembly and the game
// assembly of the script serialization tests. Input: one byte of options
// (bit 0 the byte-swapping streamed read; bit 1 the tolerant read, with the
// stored type tree the class itself generates, or with bit 2 a stored type
// tree in the serialized-file encoding (format 9) that follows), one byte
// choosing the script class, then the instance's data.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Tests/ScriptingClassStartupForTests.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "fuzz/FuzzSupport.h"

// The runtime's collector finds managed references on the real stack, so
// locals must not move to ASan's fake stacks; what the runtime keeps until
// the process ends is no leak of an input.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0:detect_leaks=0";
}

namespace
{
const char* const kClassNames[] = {"AllFields", "Enemy",  "Chain",  "Callbacks", "NoReferences",
                                   "Rules",     "Values", "Styled", "Upgraded"};
constexpr int kClassCount = int(sizeof(kClassNames) / sizeof(kClassNames[0]));
MonoClass* s_Classes[kClassCount] = {};
MonoScriptCache s_Caches[kClassCount];
TypeTree s_Trees[kClassCount];

bool StartRuntime()
{
    namespace fs = std::filesystem;
    const char* temporary = std::getenv("TMPDIR");
    const fs::path folder = fs::path(temporary ? temporary : "/tmp") / ("kavio_fuzz_script_fields_" + std::to_string(getpid()));
    std::error_code error;
    fs::create_directories(folder / "Mono" / "etc", error);
    fs::create_directories(folder / "Managed", error);
    fs::copy_file(KAVIO_FUZZ_RUNTIME_LIBRARY, folder / "Mono" / "libmono.so", fs::copy_options::overwrite_existing, error);
    for (const char* assembly : {KAVIO_FUZZ_ENGINE_ASSEMBLY, KAVIO_FUZZ_SCRIPTS_ASSEMBLY})
        fs::copy_file(assembly, folder / "Managed" / fs::path(assembly).filename(), fs::copy_options::overwrite_existing,
                      error);
    fs::create_directory_symlink("/usr/lib/mono", folder / "Managed" / "mono", error);
    fs::create_directory_symlink("/etc/mono", folder / "Mono" / "etc" / "mono", error);

    RunScriptingClassStartupForTests();
    // The engine assembly's value classes call their bindings (a gradient's
    // finalizer frees its native value).
    InstallScriptingBindings();
    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(folder.string());
    if (!LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0))
        return false;
    SetBasePath(folder.string());
    SafeBinaryRead::RegisterBuiltinConversions();

    MonoManager* manager = static_cast<MonoManager*>(Object::Produce(ClassID::MonoManager, 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    manager->GetAssemblyNames() = {"KavioEngine.dll", "", "SerializationScripts.dll"};
    SetGameManagerAt(kMonoManagerSlot, manager);
    manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    for (int i = 0; i < kClassCount; ++i)
    {
        s_Classes[i] = manager->GetScriptingTypeRegistry().GetClass("SerializationScripts.dll", "Game", kClassNames[i]);
        if (!s_Classes[i])
            return false;
        s_Caches[i].klass = s_Classes[i];
        ProxyTransfer proxy(s_Trees[i], 0, nullptr, 0);
        proxy.OpenNode("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptInstance(proxy, nullptr, s_Classes[i], &s_Caches[i]);
        proxy.CloseNode();
    }
    return true;
}

MonoObject* NewInstance(MonoClass* klass)
{
    MonoObject* instance = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), klass);
    Scripting::RunDefaultConstructor(instance);
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    if (!StartRuntime())
    {
        std::fprintf(stderr, "fuzz_script_fields: the scripting runtime did not start\n");
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const UInt8 options = data[0];
    const int index = data[1] % kClassCount;
    size_t position = 2;
    MonoObject* instance = NewInstance(s_Classes[index]);
    if (options & 2)
    {
        TypeTree stored;
        const TypeTree* tree = &s_Trees[index];
        if (options & 4)
        {
            if (!ReadTypeTree(stored, data, size, position, 9, false))
                return 0;
            tree = &stored;
        }
        MemoryStreamReader provider(data, size);
        SafeBinaryRead reader((options & 1) ? UInt32(kTransferSwapEndian) : 0u);
        reader.Init(provider, position, size - position, *tree);
        ConversionFunction conversion = nullptr;
        if (reader.EnterField("Base", "MonoBehaviour", &conversion) > 0)
        {
            TransferScriptInstance(reader, instance, s_Classes[index], &s_Caches[index]);
            reader.LeaveField();
        }
        return 0;
    }
    MemoryStreamReader provider(data + position, size - position);
    if (options & 1)
    {
        StreamedBinaryRead<true> reader;
        reader.Init(provider, 0, size - position);
        TransferScriptInstance(reader, instance, s_Classes[index], nullptr);
    }
    else
    {
        StreamedBinaryRead<false> reader;
        reader.Init(provider, 0, size - position);
        TransferScriptInstance(reader, instance, s_Classes[index], &s_Caches[index]);
    }
    return 0;
}
