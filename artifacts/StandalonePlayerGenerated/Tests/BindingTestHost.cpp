/*
 * Runs a whole player inside the test process and lets C++ tests call static managed methods, add
 * scripts and step frames. Start writes a data folder, loads the scripting runtime, brings up the
 * engine on that folder and loads the first scene; Stop takes these down again and also copes with
 * a start that broke off halfway. CallStatic and CallEngineStatic pick an assembly and hand over
 * to Call, which converts the arguments, invokes the method and has ReadResult turn the answer
 * into plain values. These calls are refused until a start has succeeded. Time comes from one
 * shared clock that the frame functions move.
 */
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Engine/EngineInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntimeLoader.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/MessageLoop.h"
#include "Runtime/Player/PlayerInit.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerState.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Serialize/Loading/PreloadManager.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#if KAVIO_BINDING_TEST_OPENGL
#include "Runtime/GfxDevice/OpenGL/GfxDeviceGL.h"
#endif

namespace BindingTestHost
{
namespace
{
// Used both for the assembly list and for each MonoScript description, so that the scripts refer
// to the assembly under the name it is listed by.
const char kScriptAssembly[] = "BindingTestScripts.dll";

bool s_Started = false;
// Gives a test something to print when Start was not called at all.
std::string s_StartError = "not started";
// Kept apart from s_Started: a start can fail after the runtime was loaded, and StopPlayer must
// still unload it then.
bool s_RuntimeLoaded = false;
std::string s_Folder;
// Initialised with a constant, hence before any dynamic initialiser runs. A registration made from
// another source file during static initialisation is therefore not overwritten.
DataFolderAddition s_DataFolderAddition = nullptr;

// Real time stands still unless RunFrames moves it.
class HostClock : public TimeManagerClock
{
public:
    double GetRealTime() override { return now; }
    // Moves the clock instead of blocking, so a wait of 0.1 s at 100.0 returns at once and the
    // next reading is 100.1.
    void Sleep(double seconds) override { now += seconds; }
    double now = 100.0;
};
HostClock s_Clock;

// "Namespace.Class" split at its last dot.
void SplitClassName(const std::string& full, std::string& nameSpace, std::string& name)
{
    // "AvatarTests.Checks" gives "AvatarTests" and "Checks", and "A.B.C" gives "A.B" and "C". A
    // name without a dot belongs to the global namespace.
    const size_t dot = full.rfind('.');
    nameSpace = dot == std::string::npos ? "" : full.substr(0, dot);
    name = dot == std::string::npos ? full : full.substr(dot + 1);
}

std::vector<MonoScriptDescription> ScriptDescriptions()
{
    std::vector<MonoScriptDescription> scripts;
    std::stringstream list(KAVIO_BINDING_TEST_SCRIPT_CLASSES);
    std::string entry;
    while (std::getline(list, entry, ','))
    {
        // An empty class list or a doubled comma must not produce a script without a class name.
        if (entry.empty())
            continue;
        MonoScriptDescription script;
        SplitClassName(entry, script.nameSpace, script.className);
        script.assemblyName = kScriptAssembly;
        scripts.push_back(script);
    }
    return scripts;
}

} // namespace

// Holds a single function: a second call replaces the first. It has an effect only before Start.
void SetDataFolderAddition(DataFolderAddition addition)
{
    s_DataFolderAddition = addition;
}

namespace
{
// Answers an empty string on success, otherwise the reason. A failing step returns without undoing
// the earlier ones; StopPlayer works out what has to be taken down.
std::string StartPlayer()
{
    // The allocator families on this (the main) thread, once per process.
    RecordMainThreadID();
    // Allocators that are already active are left alone, as resetting them would pull the memory
    // from under objects that exist.
    if (!GetMemoryManager().IsActive())
    {
        GetMemoryManager().ResetForTests();
        GetMemoryManager().ThreadInitialize(0);
    }
    ResetEngineStateForTests();
    InstallScriptingBindings();
    // An unset and an empty TMPDIR both fall back to /tmp, giving "/tmp/BindingTest_Data".
    const char* temporary = std::getenv("TMPDIR");
    s_Folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/BindingTest_Data";
    // Clears what a run that did not reach Stop may have left, so old files do not mix with the
    // new folder.
    DeleteDirectoryTree(s_Folder);

    DataFolderDescription description;
    description.scriptingRuntime.runtimeLibrary = KAVIO_TEST_RUNTIME_LIBRARY;
    description.scriptingRuntime.managedAssemblies = {KAVIO_TEST_ENGINE_ASSEMBLY, KAVIO_BINDING_TEST_SCRIPTS};
    SceneDescription scene;
    scene.scenePath = "mainData";
    description.scenes.push_back(scene);
    // The order counts: the script assembly is later fetched by position, as
    // MonoManager::kFirstGameAssembly.
    description.scriptAssemblyNames = {"KavioEngine.dll", "", kScriptAssembly};
    description.scripts = ScriptDescriptions();
    // Called once the scene and the scripts are in the description, so an addition can extend
    // scenes[0], and before the folder is written.
    if (s_DataFolderAddition)
        s_DataFolderAddition(description);
    // MonoScripts are written only while MonoManager is registered as itself.
    RegisterScriptingClasses();
    if (!WriteDataFolder(s_Folder, description))
        return "the data folder could not be written";

    // Batch mode's device (or the desktop OpenGL one, made directly); the
    // clock before the TimeManager is read.
    InstallGfxDeviceOwner();
#if KAVIO_BINDING_TEST_OPENGL
    RegisterGfxDeviceGL();
    GetGfxDeviceSetup().forcedRenderer = kGfxRendererOpenGL;
#else
    GetGfxDeviceSetup().forcedRenderer = kGfxRendererNull;
#endif
    SetTimeManagerClock(&s_Clock);

    const ScriptingRuntimeFolders folders = GetScriptingRuntimeFolders(s_Folder);
    // Loads from the folder written above. The result goes into the static so that StopPlayer
    // knows of it even if a later step fails.
    s_RuntimeLoaded = LoadScriptingRuntime(folders.assemblyFolders, folders.configFolder, folders.libraryPath, nullptr, 0);
    if (!s_RuntimeLoaded)
        return "the scripting runtime did not start";
    if (!PlayerInitEngineNoGraphics(s_Folder, s_Folder))
        return "PlayerInitEngineNoGraphics failed";
    if (!PlayerInitEngineGraphics())
        return "PlayerInitEngineGraphics failed";
    MonoManager* manager = GetMonoManagerPtr();
    // Checked here so that the start fails with a clear reason; otherwise each CallStatic would
    // only report that the host is not started.
    if (!manager || !manager->GetAssemblyImage(MonoManager::kFirstGameAssembly))
        return "the test's script assembly was not loaded";
    LoadFirstScene();
    if (!GetTimeManagerPtr())
        return "no TimeManager";
    PlayerState& player = GetPlayerState();
    player.running = true;
    player.batchMode = true;
    GetTimeManagerPtr()->ResetTime();
    return "";
}

void StopPlayer()
{
    // The player's quit path: the engine goes down, then the runtime stops.
    bool runtimeStopped = false;
    // If the start failed before the engine was up, this is skipped and the runtime is shut down
    // on its own further below.
    if (IsEngineInitialized())
    {
        FinishPlayerShutdown();
        // FinishPlayerShutdown has stopped the runtime as well, and the flag prevents a second
        // shutdown.
        runtimeStopped = true;
    }
    DestroyPreloadManager();
    if (s_RuntimeLoaded)
    {
        if (!runtimeStopped)
            ShutdownScriptingRuntime();
        // Unloading comes after the shutdown on either path, because the shutdown still runs code
        // of the runtime library.
        UnloadScriptingRuntime();
        s_RuntimeLoaded = false;
    }
    SetTimeManagerClock(nullptr);
    // A default setup drops the renderer that StartPlayer forced.
    GetGfxDeviceSetup() = GfxDeviceSetup();
    ResetEngineStateForTests();
    DeleteDirectoryTree(s_Folder);
}

std::string ClassFullName(MonoClass* klass)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    const std::string nameSpace = api.mono_class_get_namespace(klass);
    // The dot is added only when there is a namespace: "System" and "Exception" give
    // "System.Exception", a global class just its name.
    return (nameSpace.empty() ? "" : nameSpace + ".") + api.mono_class_get_name(klass);
}

std::string ExceptionMessage(MonoObject* exception)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // Starts at the thrown object's own class and moves up to its parents, so an overriding
    // Message is found before the one it overrides.
    for (MonoClass* k = api.mono_object_get_class(exception); k; k = api.mono_class_get_parent(k))
    {
        if (MonoProperty* message = api.mono_class_get_property_from_name(k, "Message"))
        {
            MonoObject* nested = nullptr;
            MonoObject* text = Scripting::RuntimeInvoke(api.mono_property_get_get_method(message), exception, nullptr, &nested);
            // Reading Message runs managed code that can throw itself. That second exception is
            // caught in `nested` and replaced by a fixed text, which keeps the failure from
            // calling this function again.
            return nested ? "<Message threw>" : Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(text));
        }
    }
    return "";
}

// Type codes of the runtime's metadata (ECMA-335 element types).
enum : int
{
    kTypeBoolean = 0x02,
    kTypeChar = 0x03,
    kTypeI1 = 0x04,
    kTypeU1 = 0x05,
    kTypeI2 = 0x06,
    kTypeU2 = 0x07,
    kTypeI4 = 0x08,
    kTypeU4 = 0x09,
    kTypeI8 = 0x0a,
    kTypeU8 = 0x0b,
    kTypeR4 = 0x0c,
    kTypeR8 = 0x0d,
    kTypeString = 0x0e,
    kTypeValueType = 0x11,
};

// One argument's storage: the runtime takes value arguments by address and
// references as the pointer itself.
struct Slot
{
    // All members of a union share one address, so &slot.value is right for every width of
    // argument.
    union
    {
        int8_t i8;
        int16_t i16;
        int32_t i32;
        int64_t i64;
        float f32;
        double f64;
    } value;
    MonoObject* reference;
};

void ReadResult(MonoObject* result, MonoType* returnType, CallResult& out)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // Void and null both end here, with isNull still true from its default.
    if (!result)
        return;
    out.isNull = false;
    out.object = result;
    const int type = api.mono_type_get_type(returnType);
    // Only boxed values unbox; a reference result is kept as `object`.
    const bool boxed = type != kTypeString && api.mono_class_is_valuetype(api.mono_object_get_class(result));
    void* data = boxed ? api.mono_object_unbox(result) : nullptr;
    // Class instances and arrays stop here: the caller gets only `object`.
    if (!boxed && type != kTypeString)
        return;
    switch (type)
    {
    case kTypeString:
        out.isString = true;
        out.text = Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(result));
        return;
    case kTypeBoolean:
    case kTypeU1:
        out.integer = *static_cast<uint8_t*>(data);
        break;
    case kTypeI1:
        out.integer = *static_cast<int8_t*>(data);
        break;
    case kTypeChar:
    case kTypeU2:
        out.integer = *static_cast<uint16_t*>(data);
        break;
    case kTypeI2:
        out.integer = *static_cast<int16_t*>(data);
        break;
    case kTypeI4:
        out.integer = *static_cast<int32_t*>(data);
        break;
    case kTypeU4:
        // Read as unsigned, so 4294967295 stays that number; through the signed case it would
        // become -1.
        out.integer = *static_cast<uint32_t*>(data);
        break;
    case kTypeI8:
    case kTypeU8:
        out.integer = *static_cast<int64_t*>(data);
        break;
    case kTypeR4:
        out.number = *static_cast<float*>(data);
        // The cast cuts towards zero: 2.75 gives 2 and -2.75 gives -2. The case returns instead of
        // breaking, because the last line of the function would replace the number with this cut
        // value.
        out.integer = (long long)out.number;
        return;
    case kTypeR8:
        out.number = *static_cast<double*>(data);
        out.integer = (long long)out.number;
        return;
    case kTypeValueType:
        // Enums: their 32-bit value.
        if (api.mono_class_is_enum(api.mono_object_get_class(result)))
            out.integer = *static_cast<int32_t*>(data);
        // A struct that is not an enum leaves the integer at 0 and is reached through `object`.
        break;
    default:
        return;
    }
    // Lets callers read an integer, bool or enum as a number too. A double is exact up to 2^53, so
    // larger 64-bit values should be read from `integer`.
    out.number = double(out.integer);
}

CallResult Call(MonoImage* image, const char* className, const char* method, std::initializer_list<Argument> arguments)
{
    CallResult out;
    if (!s_Started || !image)
    {
        out.exceptionType = "<host not started>";
        return out;
    }
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    std::string nameSpace, name;
    SplitClassName(className, nameSpace, name);
    MonoClass* klass = api.mono_class_from_name(image, nameSpace.c_str(), name.c_str());
    const int count = int(arguments.size());
    // The lookup goes by name and argument count alone. Overloads with the same count are not told
    // apart, so test methods need distinct names or counts.
    MonoMethod* target = klass ? api.mono_class_get_method_from_name(klass, method, count) : nullptr;
    if (!target)
    {
        out.exceptionType = klass ? "<no method " + std::string(method) + ">" : "<no class " + std::string(className) + ">";
        return out;
    }
    out.found = true;

    // Kept in this frame: the collector finds the managed strings on the stack.
    Slot slots[16] = {};
    void* pointers[16] = {};
    // Has to stand before the loop, which writes to both arrays without checking the index.
    // `found` is already true here, but Threw() reports the failure.
    if (count > 16)
    {
        out.exceptionType = "<too many arguments>";
        return out;
    }
    MonoMethodSignature* signature = api.mono_method_signature(target);
    void* iterator = nullptr;
    int i = 0;
    for (const Argument& argument : arguments)
    {
        // The iterator starts as null and each call moves it on by one parameter, so the arguments
        // must be taken in order.
        MonoType* parameter = api.mono_signature_get_params(signature, &iterator);
        const int type = parameter ? api.mono_type_get_type(parameter) : 0;
        Slot& slot = slots[i];
        switch (argument.kind)
        {
        case Argument::kNumber:
        case Argument::kBoolean:
            switch (type)
            {
            case kTypeR4:
                slot.value.f32 = float(argument.number);
                break;
            case kTypeR8:
                slot.value.f64 = argument.number;
                break;
            case kTypeI8:
            case kTypeU8:
                slot.value.i64 = (long long)argument.number;
                break;
            case kTypeBoolean:
            case kTypeI1:
            case kTypeU1:
                slot.value.i8 = int8_t(argument.number);
                break;
            case kTypeChar:
            case kTypeI2:
            case kTypeU2:
                slot.value.i16 = int16_t(argument.number);
                break;
            default:
                // Also serves enum parameters. Going through long long keeps the low 32 bits of
                // large unsigned values: 4294967295 arrives as the bits of -1, which an unsigned
                // parameter reads as 4294967295 again. A direct conversion from double would be
                // undefined for it.
                slot.value.i32 = int32_t((long long)argument.number);
                break;
            }
            // The address stays valid until the invocation because the slots live in a fixed array
            // of this frame.
            pointers[i] = &slot.value;
            break;
        case Argument::kString:
            slot.reference = reinterpret_cast<MonoObject*>(Scripting::StringToManaged(argument.text));
            pointers[i] = slot.reference;
            break;
        case Argument::kNull:
            pointers[i] = nullptr;
            break;
        case Argument::kObject:
            pointers[i] = argument.object;
            break;
        }
        ++i;
    }
    MonoObject* exception = nullptr;
    // The second argument is the instance; it is null because only static methods are called this
    // way.
    MonoObject* result = Scripting::RuntimeInvoke(target, nullptr, pointers, &exception);
    if (exception)
    {
        out.exceptionType = ClassFullName(api.mono_object_get_class(exception));
        out.exceptionMessage = ExceptionMessage(exception);
        return out;
    }
    ReadResult(result, api.mono_signature_get_return_type(signature), out);
    return out;
}
} // namespace

std::string Start()
{
    s_StartError = StartPlayer();
    // Set only after StartPlayer has returned, so calls made while the player is still starting
    // are refused.
    s_Started = s_StartError.empty();
    return s_StartError;
}

void Stop()
{
    StopPlayer();
    s_Started = false;
}

bool IsStarted()
{
    return s_Started;
}

const std::string& StartError()
{
    return s_StartError;
}

CallResult CallStatic(const char* className, const char* method, std::initializer_list<Argument> arguments)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Without a manager the image is null, which Call reports as a host that is not started.
    return Call(manager ? manager->GetAssemblyImage(MonoManager::kFirstGameAssembly) : nullptr, className, method, arguments);
}

CallResult CallEngineStatic(const char* className, const char* method, std::initializer_list<Argument> arguments)
{
    // Tests the flag first, so the engine image is not asked for while no runtime is up.
    return Call(s_Started ? Scripting::GetEngineAssemblyImage() : nullptr, className, method, arguments);
}

void RunFrames(int count, double step)
{
    for (int i = 0; i < count; ++i)
    {
        // Moved before the frame so that the frame already sees the new time. Three frames of 0.1
        // add 0.3 s, plus whatever the frame routine waits through Sleep.
        s_Clock.now += step;
        PlayerLoop(true);
    }
}

double ClockNow()
{
    return s_Clock.now;
}

Kavio::GameObject* MakeGameObject(const char* name, const char* script)
{
    // If the script cannot be added, the new object is destroyed again, so a null answer leaves
    // nothing behind in the scene.
    Kavio::GameObject* gameObject = CreateGameObjectWithHideFlags(name, true, 0, "Transform", nullptr);
    if (gameObject && script && !AddScript(*gameObject, script))
    {
        DestroyGameObjectHierarchy(*gameObject);
        return nullptr;
    }
    return gameObject;
}

Object* AddScript(Kavio::GameObject& gameObject, const char* script)
{
    std::string nameSpace, name;
    SplitClassName(script, nameSpace, name);
    // Only the plain class name takes part in the lookup, so "Tests.Mover" and "Mover" ask for the
    // same script. Two script classes that differ only in their namespace cannot be told apart
    // here.
    return AddComponentByName(gameObject, name.c_str());
}
} // namespace BindingTestHost
