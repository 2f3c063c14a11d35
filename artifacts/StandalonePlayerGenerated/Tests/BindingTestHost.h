#pragma once

// The shared host of the binding tests: the player started in this process
// the way the player's own start-up does it, with the engine API's binding
// units installed, on a data folder written by the project's writer that
// holds the engine assembly and the test's own script assembly
// "BindingTestScripts.dll" (C# compiled with mcs against "KavioEngine.dll").
//
// One host per test binary: the managed runtime starts once per process. A
// test binary is made with kavio_binding_test() (BindingTestHost.cmake),
// which compiles this file into it; the host starts before the first test
// (a global test environment) and stops after the last:
//   - the scripting runtime is loaded with InstallScriptingBindings() done and
//     the script classes registered, plus every call a test added with
//     AddInternalCallRegistration() during static initialisation;
//   - the engine starts without and then with graphics (the null device of
//     batch mode): the class registry, the object registry, the persistent
//     manager and the global managers of "mainData" (TimeManager, TagManager,
//     PlayerSettings, InputManager, MonoManager with both assemblies, ...);
//   - the first scene ("mainData", empty) is loaded;
//   - the TimeManager reads the host's clock, which stands still but for
//     RunFrames and the frame routine's own waits.
// Every class named in the binary's SCRIPT_CLASSES ("Namespace.Class" of the
// test assembly) has a MonoScript in "mainData", so that a C++ test can add it
// to a game object by name (AddScript) and the frame routine runs it.
//
// Tests call these from the main thread (the thread gtest runs tests on).
// Managed results are read at once into plain values; a reference result is
// kept only as `object` and only until the next managed call.

#include <initializer_list>
#include <string>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class Object;
struct DataFolderDescription;
namespace Kavio
{
class GameObject;
}

namespace BindingTestHost
{
// The test environment of kavio_binding_test() binaries calls these
// (BindingTestHostEnvironment.cpp); other programs (benchmarks) call them
// themselves, once each per process. Start answers "" or the reason it
// failed; Stop runs the player's quit path and removes the data folder.
std::string Start();
void Stop();

// What a test binary adds to the data folder before it is written (resource
// entries, the first scene's shared assets); set during static
// initialisation, as AddInternalCallRegistration is.
typedef void (*DataFolderAddition)(DataFolderDescription& description);
void SetDataFolderAddition(DataFolderAddition addition);

// False (with the reason in StartError) when the host could not start; every
// test of the binary should ASSERT_TRUE(BindingTestHost::IsStarted()).
bool IsStarted();
const std::string& StartError();

// A simple argument of a managed call. Numbers are converted to the
// parameter's own type (int, long, float, double, bool); a string becomes a
// managed string, nullptr a null reference, a MonoObject* passes as it is.
struct Argument
{
    enum Kind
    {
        kNumber,
        kBoolean,
        kString,
        kNull,
        kObject
    };
    Argument(int value) : kind(kNumber), number(value) {}
    Argument(long long value) : kind(kNumber), number(double(value)) {}
    Argument(float value) : kind(kNumber), number(value) {}
    Argument(double value) : kind(kNumber), number(value) {}
    Argument(bool value) : kind(kBoolean), number(value ? 1 : 0) {}
    Argument(const char* value) : kind(value ? kString : kNull), text(value ? value : "") {}
    Argument(const std::string& value) : kind(kString), text(value) {}
    Argument(std::nullptr_t) : kind(kNull) {}
    Argument(MonoObject* value) : kind(value ? kObject : kNull), object(value) {}

    Kind kind;
    double number = 0.0;
    std::string text;
    MonoObject* object = nullptr;
};

// What a managed call gave.
struct CallResult
{
    // False when the class or a method of that name and argument count was
    // not found (`exceptionType` then says what was missing).
    bool found = false;
    // The thrown exception's full class name ("System.NullReferenceException")
    // and its Message; both empty when nothing was thrown.
    std::string exceptionType;
    std::string exceptionMessage;
    // The result: null (also for void), a number (integers, floats, bool and
    // enums widened), or a string.
    bool isNull = true;
    bool isString = false;
    double number = 0.0;
    long long integer = 0;
    std::string text;
    MonoObject* object = nullptr;

    bool Threw() const { return !exceptionType.empty(); }
    int Int() const { return int(integer); }
    bool Bool() const { return integer != 0; }
    float Float() const { return float(number); }
};

// Calls the static method `className` ("Namespace.Class" or "Class" of the
// global namespace) :: `method` of the test assembly with these arguments.
CallResult CallStatic(const char* className, const char* method, std::initializer_list<Argument> arguments = {});
// The same for a class of the engine assembly ("KavioEngine.Mathf").
CallResult CallEngineStatic(const char* className, const char* method, std::initializer_list<Argument> arguments = {});

// Runs `count` frames of the player's frame routine, the host's clock moved
// by `step` seconds before each.
void RunFrames(int count, double step = 0.1);
// The clock's current reading in seconds (starts at 100).
double ClockNow();

// A new active game object with a Transform; with `script`, the test
// assembly's class of that name (one of SCRIPT_CLASSES, "Namespace.Class" or
// its plain class name) added as a component; null (nothing made) when the
// script could not be added. Destroyed by the caller
// (DestroyGameObjectHierarchy) or left for the host's stop.
Kavio::GameObject* MakeGameObject(const char* name, const char* script = nullptr);
// Adds the script to a game object; null when it could not.
Object* AddScript(Kavio::GameObject& gameObject, const char* script);
} // namespace BindingTestHost
