#pragma once

// What the field handlers of every field kind share: field addresses, managed
// reference slots, the transfer kinds and their tests, and the managed array
// of an array command. Private to the script-field code.

#include <cstring>
#include <type_traits>

#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace ScriptFieldSupport
{
// A field's runtime offset counts the object header, which raw value memory
// (a struct inline or an array element) lacks.
inline char* FieldAddress(int offset, bool isObject, void* base)
{
    if (!base)
        return nullptr;
    return static_cast<char*>(base) + offset - (isObject ? 0 : GetScriptingLayout().objectHeaderSize);
}

inline char* FieldAddress(const FieldCommandArgs& args, const FieldTransferState& state)
{
    return FieldAddress(args.offset, state.isObject, state.base);
}

inline void StoreReference(void* slot, MonoObject* value)
{
    KAVIO_RUNTIME.mono_gc_wbarrier_generic_store(slot, value);
}

inline MonoObject* LoadReference(const void* slot)
{
    MonoObject* value;
    std::memcpy(&value, slot, sizeof(value));
    return value;
}

typedef StreamedBinaryWrite<false> WriteKind;
typedef StreamedBinaryRead<false> ReadKind;
typedef StreamedBinaryRead<true> ReadSwappedKind;
typedef StreamedBinaryWrite<true> WriteSwappedKind;

template <class T>
constexpr bool kIsWrite = std::is_same_v<T, WriteKind> || std::is_same_v<T, WriteSwappedKind>;
// Kinds whose lists are built for every call.
template <class T>
constexpr bool kIsUncached = std::is_same_v<T, ReadSwappedKind> || std::is_same_v<T, WriteSwappedKind>;
template <class T>
constexpr bool kIsStreamedRead = std::is_same_v<T, ReadKind> || std::is_same_v<T, ReadSwappedKind>;
template <class T>
constexpr bool kIsSafe = std::is_same_v<T, SafeBinaryRead>;
template <class T>
constexpr bool kIsProxy = std::is_same_v<T, ProxyTransfer>;
template <class T>
constexpr bool kIsRemap = std::is_same_v<T, RemapPPtrTransfer>;
template <class T>
constexpr bool kIsRead = kIsStreamedRead<T> || kIsSafe<T>;

template <class T>
T& TransferOf(const FieldTransferState& state)
{
    return *static_cast<T*>(state.transfer);
}

// The tolerant read of one named field into `value` with the traits of V;
// true when the stored data had the field (read, converted, or stored under
// another type with no conversion: the value then keeps what it held).
template <class V>
bool SafeReadField(SafeBinaryRead& transfer, V& value, const char* name, const char* typeName)
{
    ConversionFunction conversion = nullptr;
    const int result = transfer.EnterField(name, typeName, &conversion);
    if (result == 0)
        return false;
    if (result > 0)
        SerializeTraits<V>::Transfer(value, transfer);
    else if (conversion)
        conversion(&value, transfer);
    transfer.LeaveField();
    return true;
}

// The array an array command's element handler works on.
inline ScriptArrayRef& ArrayRefOf(const FieldTransferState& state)
{
    return *static_cast<ScriptArrayRef*>(state.extra);
}

inline int ElementSize(MonoArray* array, MonoClass* elementClass)
{
    if (array)
        return KAVIO_RUNTIME.mono_array_element_size(KAVIO_RUNTIME.mono_object_get_class(reinterpret_cast<MonoObject*>(array)));
    return KAVIO_RUNTIME.mono_class_array_element_size(elementClass);
}

// A managed array sized for `count` elements: the old one when the count
// matches, else a new one.
inline void PrepareManagedArray(ScriptArrayRef& ref, MonoClass* elementClass, size_t count)
{
    if (ref.array && ref.count == int(count))
        return;
    ref.array = Scripting::NewArray(elementClass, int(count));
    ref.count = int(count);
}

// The value-wrapper field kinds (AnimationCurve, Gradient, RectOffset,
// GUIStyle).
enum class ScriptValueRow
{
    kAnimationCurve,
    kGradient,
    kRectOffset,
    kGUIStyle
};

// The handler of a field (element false) or array element (true) of a
// value-wrapper row in transfer kind T; null when the kind moves nothing for
// the row (remapping of anything but styles). Instantiated for every kind.
template <class T>
FieldCommandHandler GetScriptValueHandler(ScriptValueRow row, bool element);
} // namespace ScriptFieldSupport
