#pragma once

// What every binding shares: the engine object behind a managed receiver or
// argument, the wrapper of an engine object, strings in and out, managed
// exceptions. A raising function sets the exception pending and returns; the
// binding then returns at once (any value) and the runtime throws into the
// managed caller.
//
// Main thread (the thread that runs the scripts).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"

namespace Scripting
{
// The engine object behind `this` of an instance call of class T: the
// wrapper's cached pointer when set (no class check), else its instance id
// resolved (loaded on demand) and counted only when of class T or derived.
// A null wrapper, instance id 0 or a miss raises NullReferenceException with
// an empty message and answers null.
template <class T>
T* GetReceiver(MonoObject* wrapper)
{
    return static_cast<T*>(ScriptingWrapperToObjectInline(wrapper, int(T::kClassID)));
}

// An engine-object argument taken by object: resolved like a receiver, but a
// null wrapper, instance id 0 or a miss answers null without raising.
template <class T>
T* GetObjectArgument(MonoObject* wrapper)
{
    const int instanceID = wrapper ? GetInstanceIDFromWrapper(wrapper) : 0;
    if (instanceID == 0)
        return nullptr;
    if (void* cached = GetCachedPtrFromWrapper(wrapper))
        return static_cast<T*>(static_cast<Object*>(cached));
    Object* object = ResolveInstanceID(instanceID);
    return object && object->IsDerivedFrom(int(T::kClassID)) ? static_cast<T*>(object) : nullptr;
}

// An engine-object argument taken by reference: only its instance id (0 for
// null), never looked up.
inline int GetReferenceArgument(MonoObject* wrapper)
{
    return wrapper ? GetInstanceIDFromWrapper(wrapper) : 0;
}

// A managed string argument as UTF-8: null gives ""; at most 256 units all
// below 128 are copied byte by byte, any other string goes through the
// runtime's conversion.
inline std::string ToStdString(MonoString* string)
{
    return ManagedStringToStdString(string);
}

// A colour kept as bytes, as a script reads it (each byte / 255), and a
// script's colour as bytes (each channel through NormalizedFloatToByte:
// clamped to [0, 1], x 255, + 0.5, truncated).
inline ColorRGBA BytesToColor(ColorRGBA32 color)
{
    return ColorRGBA(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}
ColorRGBA32 ColorToBytes(const ColorRGBA& color);

// ---- objects made by managed constructors -------------------------------------

// The engine object of class `classID` behind a wrapper a managed constructor
// just made: produced through the object registry with a new instance id,
// reset, joined to the wrapper (ConnectScriptingWrapper) and awoken with
// `awakeMode` (Mesh: 4). Null when the class cannot be produced (abstract or
// not registered); the wrapper then stays without an object.
Object* CreateObjectForWrapper(MonoObject* wrapper, int classID,
                               AwakeFromLoadMode awakeMode = AwakeFromLoadMode::kDefault,
                               MemoryLabel label = kMemBaseObject);
template <class T>
T* CreateObjectForWrapper(MonoObject* wrapper, AwakeFromLoadMode awakeMode = AwakeFromLoadMode::kDefault)
{
    return static_cast<T*>(CreateObjectForWrapper(wrapper, int(T::kClassID), awakeMode));
}

// ---- pointer wrappers ---------------------------------------------------------

// The native pointer a pointer wrapper (MaterialPropertyBlock, Gradient,
// Coroutine, ...) holds right after its object header; null for a null
// wrapper. Inline: it is on the path of every call through such a wrapper.
inline void* GetWrapperPointer(MonoObject* wrapper)
{
    if (!wrapper)
        return nullptr;
    void* pointer = nullptr;
    std::memcpy(&pointer, reinterpret_cast<const char*>(wrapper) + GetScriptingLayout().objectHeaderSize, sizeof(pointer));
    return pointer;
}
void SetWrapperPointer(MonoObject* wrapper, void* pointer);
// The structure behind a pointer wrapper: a null wrapper or null pointer
// raises NullReferenceException with `text` ("GetRef" unless the family says
// otherwise) and answers null.
void* GetWrapperPointerOrRaise(MonoObject* wrapper, const char* text = "GetRef");
template <class T>
T* GetPointerReceiver(MonoObject* wrapper, const char* text = "GetRef")
{
    return static_cast<T*>(GetWrapperPointerOrRaise(wrapper, text));
}

// ---- arrays -------------------------------------------------------------------

// The scripting class registered for a native class id (0 Object, 4
// Transform, ...): the element class of arrays of engine objects.
MonoClass* ClassForClassID(int classID);
// A common class of the engine assembly or core library by its slot in
// CommonScriptingClasses (Vector3, String, ...).
MonoClass* CommonClass(int slot);

// Elements start + i of an array of references: the wrapper of objects[i].
// Answers the count written.
int FillArrayWithWrappers(MonoArray* array, Object* const* objects, int count, int start = 0);
template <class T>
int FillArrayWithWrappers(MonoArray* array, const std::vector<T*>& objects, int start = 0)
{
    std::vector<Object*> plain(objects.begin(), objects.end());
    return FillArrayWithWrappers(array, plain.data(), int(plain.size()), start);
}
// Elements start + i: the wrapper of the object of ids[i]; 0 gives null, other
// ids come from the instance-id map, else are loaded on demand.
int FillArrayFromInstanceIDs(MonoArray* array, const std::vector<int>& ids, int start = 0);
int FillArrayFromInstanceIDArray(MonoArray* array, const dynamic_array<int>& ids, int start = 0);
// A new array of the engine objects' wrappers, of the class registered for
// `elementClassID` (an empty array for none).
MonoArray* WrapperArrayFromObjects(const std::vector<Object*>& objects, int elementClassID);

// A new string[] with one managed string per text.
MonoArray* StringVectorToArray(const std::vector<std::string>& texts);

// New Vector3[] / Vector4[] / Vector2[] of `count` elements, element i read
// from data + i * stride bytes; null data gives an empty array.
MonoArray* StridedToVector3Array(const void* data, int count, int stride);
MonoArray* StridedToVector4Array(const void* data, int count, int stride);
MonoArray* StridedToVector2Array(const void* data, int count, int stride);
// A new array of `elementClass` whose `count` 12-byte elements are copied
// from contiguous data; null data gives an empty array.
MonoArray* NewArrayFromData12(MonoClass* elementClass, const void* data, int count);

// A new array of a reference class: one new instance (no constructor run)
// per native record, each filled by `convert(record, instance)`.
template <class Record>
MonoArray* ClassArrayFromVector(const std::vector<Record>& records, MonoClass* elementClass,
                                void (*convert)(const Record& record, MonoObject* instance))
{
    MonoArray* array = NewArray(elementClass, int(records.size()));
    for (size_t i = 0; i < records.size(); ++i)
    {
        MonoObject* instance = KAVIO_RUNTIME.mono_object_new(KAVIO_RUNTIME.mono_domain_get(), elementClass);
        convert(records[i], instance);
        SetArrayElementRef(array, int(i), instance);
    }
    return array;
}

// The reverse: each instance of a managed array of a reference class through
// `convert(instance, record)` into `out` (cleared first). A null array gives
// an empty vector; a null element raises NullReferenceException "(null)" and
// answers false (`out` then holds the elements before it).
template <class Record>
bool ArrayToVectorConverted(MonoArray* array, std::vector<Record>& out, void (*convert)(MonoObject* instance, Record& record))
{
    out.clear();
    const int count = GetArrayLengthOrZero(array);
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        MonoObject* instance = GetArrayElementRef(array, i);
        if (RaiseIfNull(instance))
            return false;
        Record record;
        convert(instance, record);
        out.push_back(record);
    }
    return true;
}

// ---- shared stub bodies -------------------------------------------------------
//
// Bound to calls that have nothing to do in the player: they look at no
// argument, touch no state and raise nothing. The zero bodies return a zero
// of the call's result width, widened to a full register on this 64-bit
// runtime (a null reference is 8 bytes; float and double results share the
// register that 0.0 clears).
void EmptyFunction();
intptr_t ReturnNull();
bool ReturnFalse();
double ReturnZeroFloat();
int64_t ReturnZeroInt64();
bool ReturnTrue();
} // namespace Scripting
