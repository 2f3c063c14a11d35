#pragma once

// The thin layer between engine code and the runtime table: how managed
// strings, arrays and boxed values are read and made, how a call into managed
// code checks that the calling thread is known to the runtime, default
// constructors, GC handles, and the class, field and attribute queries that
// script serialization and the bindings share.
//
// Free functions without state, callable on any thread; those that enter
// managed code or make managed objects require a thread attached to the
// runtime. Managed references held in native locals are found by the
// runtime's collector on the thread's stack; references kept anywhere else
// (native heap, statics) need a GC handle.

#include <cstdint>
#include <string>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

namespace Scripting
{
// ---- calls into managed code ------------------------------------------------

// True when the runtime knows the calling thread.
bool IsThreadAttached();

// Calls the method; a thrown exception lands in *exception (which may be
// null) and never unwinds through the caller. From a thread the runtime does
// not know, logs "Thread is not attached to scripting runtime" and returns
// null without calling.
MonoObject* RuntimeInvoke(MonoMethod* method, void* object, void** arguments, MonoObject** exception);

// Runs the parameterless ".ctor" declared by the object's own class, if any;
// otherwise nothing runs and *exception is cleared.
void InvokeDefaultConstructor(MonoObject* object, MonoObject** exception);
// The same, with a thrown exception logged (null does nothing).
void RunDefaultConstructor(MonoObject* object);

// The reference held by a field of `container` (a managed object, or raw
// value-type data when `containerIsRawData`); a null one is replaced by a new
// object of the field's class whose default constructor has run, stored into
// the field only when `store` is true, and returned either way.
MonoObject* GetOrCreateFieldObject(MonoClassField* field, void* container, bool containerIsRawData, bool store);

// Logs a managed exception as the engine does: "Type: message" and the
// managed stack trace, as an exception report (of `instanceID`'s object).
void LogException(MonoObject* exception, int instanceID = 0);
// The same with `prefix` put before the message (the context of the call).
void LogException(MonoObject* exception, int instanceID, const char* prefix);

// ---- strings ------------------------------------------------------------------

// UTF-8 text of a managed string; null gives "".
std::string ManagedStringToStdString(MonoString* string);
// Managed strings from UTF-8 (or UTF-16) text; never null: text the runtime
// refuses gives an empty managed string.
MonoString* StdStringToManaged(const char* text);
MonoString* StringToManaged(const std::string& text);
MonoString* Utf16ToManaged(const char16_t* text);
MonoString* TextToManaged(const char* text, int byteLength);

bool IsAsciiUtf16(const char16_t* units, int count);
// Copies the low byte of each unit; stops with false at the first unit of
// 128 or more (the destination then holds the part copied so far).
bool NarrowAsciiUtf16(char* destination, const char16_t* units, int count);

// The length in UTF-16 units and the units of a managed string.
int GetStringLength(MonoString* string);
const char16_t* GetStringChars(MonoString* string);

// ---- GC handles -----------------------------------------------------------------

uint32_t NewPinnedGCHandle(MonoObject* object);
MonoObject* GetGCHandleTarget(uint32_t handle);
void FreeGCHandle(uint32_t handle);

// ---- arrays ---------------------------------------------------------------------

int GetArrayLength(MonoArray* array);
int GetArrayLengthOrZero(MonoArray* array);
// Element i of an array of element size `elementSize` (index checked by the
// caller).
void* GetArrayElementAddress(MonoArray* array, int elementSize, int index);
// Object-reference elements: pointer-sized on this 64-bit runtime (the
// 32-bit design's 4-byte element). The store goes through the collector's
// write barrier.
void* GetArrayElementAddress32(MonoArray* array, int index);
MonoObject* GetArrayElementRef(MonoArray* array, int index);
void SetArrayElementRef(MonoArray* array, int index, MonoObject* value);
// A one-dimensional array in the current domain.
MonoArray* NewArray(MonoClass* elementClass, int length);
// Rectangular arrays of rank 2 and 3, without lower bounds.
MonoArray* NewArray2D(MonoClass* elementClass, int length0, int length1);
MonoArray* NewArray3D(MonoClass* elementClass, int length0, int length1, int length2);

// ---- classes, types, fields and attributes ---------------------------------------

// The image of the engine assembly (image 0 of the assembly manager); set
// when the engine assembly loads.
void SetEngineAssemblyImage(MonoImage* image);
MonoImage* GetEngineAssemblyImage();

// The class of that name in the namespace "KavioEngine" of the engine
// assembly; when missing and not quiet, logs "Mono Class %s couldn't be found!
// This might lead to random crashes later on!".
MonoClass* GetEngineClass(const char* name, bool quiet = false);
MonoReflectionType* ClassToSystemType(MonoClass* klass);
MonoClass* TypeToClass(MonoType* type);
MonoClass* GetFieldClass(MonoClassField* field);
bool ClassHasAttribute(MonoClass* klass, MonoClass* attributeClass);
bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass);
bool IsPublicField(uint32_t fieldFlags);
bool IsGenericList(MonoClass* klass);
MonoClassField* GetListItemsField(MonoClass* klass);
bool IsTrueBoolean(MonoObject* boxed);
std::string UnsupportedEnumTypeMessage(MonoClassField* field);
}
