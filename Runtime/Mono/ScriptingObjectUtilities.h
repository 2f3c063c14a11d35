#pragma once

// The native operations behind the general object API of scripts that no one
// engine class owns: making scriptable objects, destroying objects from
// scripts, finding objects of a managed type and components by name,
// comparing managed object references, mapping managed classes to class ids,
// and turning managed exceptions into log entries with file and line.
//
// Failures are log messages and null or false answers; nothing here raises a
// managed exception. Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class Object;
class MonoBehaviour;
namespace Kavio
{
class GameObject;
}

namespace Scripting
{
// ---- scriptable objects -------------------------------------------------------

// A new script object of the type's class (reset and awakened); null when the
// type has no scripting class.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* systemType);
// By the class name of a loaded script; the refusals are logged as errors
// and answer null.
MonoObject* CreateScriptableObjectByName(const std::string& className);
// The managed constructor's path: a wrapper made with `new` gets its native
// object (with a warning); one that already has one is left alone.
void CreateScriptableObjectForManagedObject(MonoObject* managedObject);
// Reset, reset with context, awake with mode 4.
void ResetAndAwakeNewObject(MonoBehaviour& behaviour);

// ---- destruction --------------------------------------------------------------

// With delay <= 0 a behaviour is switched off at once, and a game object's
// behaviours and those of its direct children; the destruction itself always
// waits for the delayed-call manager (stages 1 and 2). Nothing for null.
void DestroyObjectFromScripting(Object* object, float delay);
void DestroyObjectFromScripting(int instanceID, float delay);
void DestroyObjectDelayed(Object* object, float delay);

// ---- finding ------------------------------------------------------------------

enum class FindObjectsMode : int
{
    kFindIncludingAssets = 0,
    kFindSceneObjects = 1,
    kFindAllObjects = 2
};
using enum FindObjectsMode;
// The managed array (of the requested class) of the live objects of the
// type in ascending instance-id order, filtered by the mode; null (with an
// error) for a type that has no class or is not an engine-object type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* systemType, FindObjectsMode mode);
// The first component named by an engine component class or by a script
// class (or one derived from it); null when none.
MonoObject* GetComponentByName(Kavio::GameObject& gameObject, const char* name);

// ---- identity and classes -----------------------------------------------------

// Equality of two managed engine-object references as scripts see it: a
// side whose wrapper has no native pointer and whose id finds no object (or
// a MonoBehaviour) counts as null.
bool CompareBaseObjects(MonoObject* a, MonoObject* b);
// The native class id a managed class stands for, walking its base classes;
// -1 outside the engine's Object classes.
int ManagedClassToClassID(MonoClass* klass);

// The wrapper of the object of an id (loaded on demand), null for 0, for no
// such object and for a script object without instance. With `threadSafe`
// the look-up takes the object-registry lock and an object not in memory is
// loaded on the calling thread.
MonoObject* InstanceIDToScriptingObject(int instanceID);
MonoObject* InstanceIDToScriptingObjectThreadSafe(int instanceID, bool threadSafe);

// The managed object a native record keeps in a GC-handle slot: the live
// target, else a new object of the class (no constructor) held by a new
// pinned handle, whose first field is given the slot's address.
MonoObject* GetOrCreateCachedManagedObject(uint32_t& handleSlot, MonoClass* klass);

// ---- exceptions ---------------------------------------------------------------

struct ScriptingExceptionInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string stackTrace;
    int reserved = 0;
    std::string file;
    int line = -1;
};

// The file and line of a stack trace's "(at file:line)" groups: the first
// group, or, when its file is absolute and outside `basePath`, the first later
// group with a relative file. A group needs a ':' followed by digits on its
// own line; a line number too large for an int makes the group count as
// having none. False (file "", line -1) without a usable group. Bounded by
// the text: any length, no closing parenthesis needed.
bool FindFileAndLineInStackTrace(const std::string& stackTrace, const std::string& basePath, std::string& file,
                                 int& line);
void ExtractExceptionInfo(MonoObject* exception, ScriptingExceptionInfo& info);
// Logs the exception as an exception entry (message prefixed when `prefix` is
// not empty) with its processed stack trace, file and line.
// Without the engine assembly's help (no script manager yet) the runtime's
// own text is reported (ReportManagedException).
void LogException(MonoObject* exception, int contextInstanceID = 0, const std::string& prefix = std::string());
} // namespace Scripting
