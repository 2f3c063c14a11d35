/*
 * Carries values between native code and the Mono runtime: invoking methods, logging exceptions,
 * converting strings, reaching into arrays and looking up classes, fields and attributes. String
 * and array access reads object memory directly at the offsets from GetScriptingLayout, so the
 * runtime must be started and its layout measured first. Managed calls pass through RuntimeInvoke,
 * which refuses threads the runtime does not know; constructors and exception logging build on it.
 * The only state held here is the engine image, which must be set before GetEngineClass can find
 * anything. Most accessors take their pointers unchecked, leaving null and range checks to the
 * caller.
 */
#include "Runtime/Mono/ScriptingUtility.h"

#include <cstddef>
#include <cstring>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/ScriptingLayout.h"

namespace
{
// Null until SetEngineAssemblyImage is called, and while it is null every GetEngineClass lookup
// comes back empty.
MonoImage* s_EngineImage = nullptr;

// Strings of at most this many ASCII units are narrowed without the
// runtime's conversion and its heap buffer.
constexpr int kDirectNarrowLimit = 256;

// Runtime type code of System.Boolean.
constexpr int kTypeBoolean = 0x02;

// Copying the bytes avoids alignment and aliasing trouble when reading from untyped memory; T must
// be trivially copyable.
template <class T>
T ReadAt(const void* base, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof(T));
    return value;
}

// The common fallback of the string converters, so that a null input or a failed conversion still
// yields a managed string.
MonoString* EmptyManagedString()
{
    return KAVIO_RUNTIME.mono_string_new_len(KAVIO_RUNTIME.mono_domain_get(), "", 0);
}
}

namespace Scripting
{
bool IsThreadAttached()
{
    return KAVIO_RUNTIME.mono_thread_current() != nullptr;
}

// A null result is ambiguous: it comes from a void method, a method returning null, a thrown
// exception or an unattached thread. In the last case *exception is left as it was, so callers
// clear it beforehand.
MonoObject* RuntimeInvoke(MonoMethod* method, void* object, void** arguments, MonoObject** exception)
{
    if (!IsThreadAttached())
    {
        LogMessage("Thread is not attached to scripting runtime", 0, "", 449, kModeErrorFromThread);
        return nullptr;
    }
    return KAVIO_RUNTIME.mono_runtime_invoke(method, object, arguments, exception);
}

// Searches only the methods the class itself declares, for one named ".ctor" with no parameters.
// If there is none, nothing runs and no error is reported, leaving the object as it was allocated.
// The object must not be null; RunDefaultConstructor checks that.
void InvokeDefaultConstructor(MonoObject* object, MonoObject** exception)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    if (exception)
        *exception = nullptr;
    MonoClass* klass = api.mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = api.mono_class_get_methods(klass, &iterator))
    {
        MonoMethodSignature* signature = api.mono_method_signature(method);
        if (!signature)
        {
            LogMessage(std::string("Error looking up signature for method ") + api.mono_class_get_name(klass) + "." +
                           api.mono_method_get_name(method),
                       0, "", __LINE__, kModeError);
            continue;
        }
        if (std::strcmp(api.mono_method_get_name(method), ".ctor") == 0 && api.mono_signature_get_param_count(signature) == 0)
        {
            RuntimeInvoke(method, object, nullptr, exception);
            return;
        }
    }
}

void RunDefaultConstructor(MonoObject* object)
{
    if (!object)
        return;
    MonoObject* exception = nullptr;
    InvokeDefaultConstructor(object, &exception);
    if (exception)
        LogException(exception);
}

// Returns the object in a reference field, or makes one of the field's declared type. An exception
// in its constructor is logged and the object is still returned. With store false the container
// does not refer to the new object, so the caller must keep it reachable.
MonoObject* GetOrCreateFieldObject(MonoClassField* field, void* container, bool containerIsRawData, bool store)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // Reported offsets count the object header, which raw value data lacks.
    int offset = int(api.mono_field_get_offset(field));
    // With a 16-byte header, for example, a field reported at offset 24 lies 8 bytes into raw
    // value data.
    if (containerIsRawData)
        offset -= GetScriptingLayout().objectHeaderSize;
    void* slot = static_cast<char*>(container) + offset;
    MonoObject* value = ReadAt<MonoObject*>(slot, 0);
    if (value)
        return value;
    value = api.mono_object_new(api.mono_domain_get(), GetFieldClass(field));
    RunDefaultConstructor(value);
    // The reference is written through the barrier so that the collector learns of it; a plain
    // write could leave the new object unseen by a partial collection.
    if (store)
        api.mono_gc_wbarrier_generic_store(slot, value);
    return value;
}

void LogException(MonoObject* exception, int instanceID)
{
    LogException(exception, instanceID, "");
}

// Builds "Class: message", or just the class name when the message is empty or its getter fails.
// With prefix "Load: " an ArgumentException saying "bad id" is reported as "Load:
// ArgumentException: bad id". A getter that throws costs only its own part of the report, and its
// exception is not logged, which also keeps this from recursing.
void LogException(MonoObject* exception, int instanceID, const char* prefix)
{
    if (!exception)
        return;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoClass* klass = api.mono_object_get_class(exception);
    std::string text = api.mono_class_get_name(klass);
    std::string trace;
    // Message and StackTrace are properties of System.Exception.
    for (MonoClass* k = klass; k; k = api.mono_class_get_parent(k))
    {
        MonoProperty* message = api.mono_class_get_property_from_name(k, "Message");
        MonoProperty* stackTrace = api.mono_class_get_property_from_name(k, "StackTrace");
        if (!message || !stackTrace)
            continue;
        MonoObject* nested = nullptr;
        MonoObject* messageText = RuntimeInvoke(api.mono_property_get_get_method(message), exception, nullptr, &nested);
        if (!nested && messageText)
        {
            const std::string value = ManagedStringToStdString(reinterpret_cast<MonoString*>(messageText));
            if (!value.empty())
                text += ": " + value;
        }
        // Reset so that a failed Message getter does not also suppress the stack trace.
        nested = nullptr;
        MonoObject* traceText = RuntimeInvoke(api.mono_property_get_get_method(stackTrace), exception, nullptr, &nested);
        if (!nested && traceText)
            trace = ManagedStringToStdString(reinterpret_cast<MonoString*>(traceText));
        break;
    }
    if (prefix && *prefix)
        text = prefix + text;
    // The trace goes to the log callback and, below the message, to the log.
    ReportMessage(text.c_str(), trace.c_str(), trace.c_str(), 0, "", 0, kModeScriptException, instanceID, 0);
}

// ---- strings ------------------------------------------------------------------

int GetStringLength(MonoString* string)
{
    return ReadAt<int32_t>(string, GetScriptingLayout().stringLengthOffset);
}

// Points into the managed object without copying, so it is valid only while the string is alive
// and not moved. The length comes from GetStringLength.
const char16_t* GetStringChars(MonoString* string)
{
    return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(string) + GetScriptingLayout().stringCharsOffset);
}

// Null gives an empty string. Short ASCII text is narrowed in place: "abc" has 3 units below 128
// and becomes 3 bytes. A unit such as 233 (é), or a length of 257, sends the whole string through
// the runtime's UTF-8 conversion.
std::string ManagedStringToStdString(MonoString* string)
{
    if (!string)
        return std::string();
    const int length = GetStringLength(string);
    const char16_t* units = GetStringChars(string);
    if (length <= kDirectNarrowLimit && IsAsciiUtf16(units, length))
    {
        std::string result(size_t(length), '\0');
        NarrowAsciiUtf16(result.data(), units, length);
        return result;
    }
    char* utf8 = KAVIO_RUNTIME.mono_string_to_utf8(string);
    std::string result = utf8 ? utf8 : "";
    // The buffer was allocated by the runtime and must go back to its own allocator, after the
    // copy above is made.
    KAVIO_RUNTIME.g_free(utf8);
    return result;
}

MonoString* StdStringToManaged(const char* text)
{
    MonoString* result = text ? KAVIO_RUNTIME.mono_string_new_wrapper(text) : nullptr;
    return result ? result : EmptyManagedString();
}

MonoString* StringToManaged(const std::string& text)
{
    return StdStringToManaged(text.c_str());
}

MonoString* Utf16ToManaged(const char16_t* text)
{
    MonoString* result = text ? KAVIO_RUNTIME.mono_string_from_utf16(const_cast<char16_t*>(text)) : nullptr;
    return result ? result : EmptyManagedString();
}

// Takes an explicit byte count, so the text needs no terminator. A negative count gives the empty
// string, as null does.
MonoString* TextToManaged(const char* text, int byteLength)
{
    MonoString* result = text && byteLength >= 0
                             ? KAVIO_RUNTIME.mono_string_new_len(KAVIO_RUNTIME.mono_domain_get(), text, uint32_t(byteLength))
                             : nullptr;
    return result ? result : EmptyManagedString();
}

bool IsAsciiUtf16(const char16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
        if (units[i] >= 128)
            return false;
    return true;
}

// Returns false at the first unit of 128 or more, with the units before it already written. The
// destination needs room for count bytes, and no terminator is added.
bool NarrowAsciiUtf16(char* destination, const char16_t* units, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (units[i] >= 128)
            return false;
        destination[i] = char(units[i]);
    }
    return true;
}

// ---- GC handles -----------------------------------------------------------------

uint32_t NewPinnedGCHandle(MonoObject* object) { return KAVIO_RUNTIME.mono_gchandle_new(object, 1); }
// A handle from NewPinnedGCHandle keeps its object alive and in place until FreeGCHandle; after
// that the number must not be used again.
MonoObject* GetGCHandleTarget(uint32_t handle) { return KAVIO_RUNTIME.mono_gchandle_get_target(handle); }
void FreeGCHandle(uint32_t handle) { KAVIO_RUNTIME.mono_gchandle_free(handle); }

// ---- arrays ---------------------------------------------------------------------

int GetArrayLength(MonoArray* array)
{
    return ReadAt<int32_t>(array, GetScriptingLayout().arrayLengthOffset);
}

int GetArrayLengthOrZero(MonoArray* array)
{
    return array ? GetArrayLength(array) : 0;
}

// The index is not checked against the length. It is widened before multiplying, so index
// 300000000 with 8-byte elements gives 2400000000, which a 32-bit int could not hold.
void* GetArrayElementAddress(MonoArray* array, int elementSize, int index)
{
    return reinterpret_cast<char*>(array) + GetScriptingLayout().arrayDataOffset + std::ptrdiff_t(index) * elementSize;
}

// Steps by the size of a pointer, 8 bytes in a 64-bit process, so it suits arrays of references
// whatever the element class.
void* GetArrayElementAddress32(MonoArray* array, int index)
{
    return GetArrayElementAddress(array, int(sizeof(MonoObject*)), index);
}

MonoObject* GetArrayElementRef(MonoArray* array, int index)
{
    return ReadAt<MonoObject*>(GetArrayElementAddress32(array, index), 0);
}

void SetArrayElementRef(MonoArray* array, int index, MonoObject* value)
{
    // Storing through the barrier tells the collector about the new reference, as in
    // GetOrCreateFieldObject.
    KAVIO_RUNTIME.mono_gc_wbarrier_set_arrayref(array, GetArrayElementAddress32(array, index), value);
}

// The length must not be negative: the cast to an unsigned type would turn -1 into the largest
// possible length.
MonoArray* NewArray(MonoClass* elementClass, int length)
{
    return KAVIO_RUNTIME.mono_array_new(KAVIO_RUNTIME.mono_domain_get(), elementClass, uintptr_t(length));
}

MonoArray* NewArray2D(MonoClass* elementClass, int length0, int length1)
{
    uintptr_t lengths[2] = {uintptr_t(length0), uintptr_t(length1)};
    // The array class is made for rank 2, matching the two lengths; null lower bounds make both
    // dimensions start at 0.
    return KAVIO_RUNTIME.mono_array_new_full(KAVIO_RUNTIME.mono_domain_get(), KAVIO_RUNTIME.mono_array_class_get(elementClass, 2),
                                             lengths, nullptr);
}

MonoArray* NewArray3D(MonoClass* elementClass, int length0, int length1, int length2)
{
    uintptr_t lengths[3] = {uintptr_t(length0), uintptr_t(length1), uintptr_t(length2)};
    return KAVIO_RUNTIME.mono_array_new_full(KAVIO_RUNTIME.mono_domain_get(), KAVIO_RUNTIME.mono_array_class_get(elementClass, 3),
                                             lengths, nullptr);
}

// ---- classes, types, fields and attributes ---------------------------------------

void SetEngineAssemblyImage(MonoImage* image) { s_EngineImage = image; }
MonoImage* GetEngineAssemblyImage() { return s_EngineImage; }

// Looks only in the KavioEngine namespace of the engine image. Quiet suppresses just the log
// entry, so callers must handle null either way.
MonoClass* GetEngineClass(const char* name, bool quiet)
{
    MonoClass* klass = s_EngineImage ? KAVIO_RUNTIME.mono_class_from_name(s_EngineImage, "KavioEngine", name) : nullptr;
    if (!klass && !quiet)
        LogMessage(std::string("Mono Class ") + name + " couldn't be found! This might lead to random crashes later on!", 0, "",
                   __LINE__, kModeError);
    return klass;
}

MonoReflectionType* ClassToSystemType(MonoClass* klass)
{
    if (!klass)
        return nullptr;
    MonoType* type = KAVIO_RUNTIME.mono_class_get_type(klass);
    return type ? KAVIO_RUNTIME.mono_type_get_object(KAVIO_RUNTIME.mono_domain_get(), type) : nullptr;
}

// Meant for class and value types, for which mono_type_get_class is defined; GetFieldClass uses
// mono_class_from_mono_type, which also covers primitives and arrays.
MonoClass* TypeToClass(MonoType* type) { return KAVIO_RUNTIME.mono_type_get_class(type); }

MonoClass* GetFieldClass(MonoClassField* field)
{
    return KAVIO_RUNTIME.mono_class_from_mono_type(KAVIO_RUNTIME.mono_field_get_type(field));
}

bool ClassHasAttribute(MonoClass* klass, MonoClass* attributeClass)
{
    MonoCustomAttrInfo* attributes = KAVIO_RUNTIME.mono_custom_attrs_from_class(klass);
    if (!attributes)
        return false;
    const bool has = KAVIO_RUNTIME.mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    KAVIO_RUNTIME.mono_custom_attrs_free(attributes);
    return has;
}

bool FieldHasAttribute(MonoClass* klass, MonoClassField* field, MonoClass* attributeClass)
{
    MonoCustomAttrInfo* attributes = KAVIO_RUNTIME.mono_custom_attrs_from_field(klass, field);
    if (!attributes)
        return false;
    const bool has = KAVIO_RUNTIME.mono_custom_attrs_has_attr(attributes, attributeClass) != 0;
    KAVIO_RUNTIME.mono_custom_attrs_free(attributes);
    return has;
}

// The access level is a number in the low bits, not a flag, so it is masked and compared whole:
// 0x16 (public static) gives 6 and passes, 0x11 (private static) gives 1 and fails.
bool IsPublicField(uint32_t fieldFlags) { return (fieldFlags & 0xF) == 6; }

// Every instantiation carries the name "List`1", whatever its element type. The image comparison
// excludes a class of the same name declared in another assembly.
bool IsGenericList(MonoClass* klass)
{
    return klass && std::strcmp(KAVIO_RUNTIME.mono_class_get_name(klass), "List`1") == 0 &&
           KAVIO_RUNTIME.mono_class_get_image(klass) == KAVIO_RUNTIME.mono_get_corlib();
}

// Returns the second field the runtime lists, the first call only moving the iterator on. This
// depends on the field order in the core library's list class.
MonoClassField* GetListItemsField(MonoClass* klass)
{
    if (!IsGenericList(klass))
        return nullptr;
    void* iterator = nullptr;
    KAVIO_RUNTIME.mono_class_get_fields(klass, &iterator);
    return KAVIO_RUNTIME.mono_class_get_fields(klass, &iterator);
}

// The type is checked before unboxing, so a boxed integer 1 is not true, and the single-byte read
// fits the value.
bool IsTrueBoolean(MonoObject* boxed)
{
    if (!boxed)
        return false;
    MonoClass* klass = KAVIO_RUNTIME.mono_object_get_class(boxed);
    if (KAVIO_RUNTIME.mono_type_get_type(KAVIO_RUNTIME.mono_class_get_type(klass)) != kTypeBoolean)
        return false;
    return *static_cast<const uint8_t*>(KAVIO_RUNTIME.mono_object_unbox(boxed)) != 0;
}

std::string UnsupportedEnumTypeMessage(MonoClassField* field)
{
    char* typeName = KAVIO_RUNTIME.mono_type_get_name(KAVIO_RUNTIME.mono_class_get_type(GetFieldClass(field)));
    std::string text = std::string("Unsupported enum type '") + (typeName ? typeName : "") + "' used for field '" +
                       KAVIO_RUNTIME.mono_field_get_name(field) + "' in class '" +
                       KAVIO_RUNTIME.mono_class_get_name(KAVIO_RUNTIME.mono_field_get_parent(field)) + "'";
    // Only the type name is an allocated copy to release; the field and class names remain the
    // runtime's.
    KAVIO_RUNTIME.g_free(typeName);
    return text;
}
}
