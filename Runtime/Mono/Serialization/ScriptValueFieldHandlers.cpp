// Script fields whose managed class wraps a native value: AnimationCurve,
// Gradient, RectOffset and GUIStyle, single and as elements of arrays and
// lists, in every transfer kind.
//
// The value always travels through a temporary: written from a copy of the
// wrapper's value (a default value for a null field, which stays null), read
// into a default value that is then copied into the field's wrapper (made
// when the field or array slot holds none) and the wrapper stored. The
// tolerant reader stores only when the stored data had the field; a field
// stored under another type with no conversion still counts as read and
// receives the default value. Under remapping only styles hold references:
// their nine references are remapped on a temporary and copied back.

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "Runtime/Mono/Serialization/ScriptFieldHandlerSupport.h"
#include "Runtime/Mono/Serialization/ScriptValueWrappers.h"
#include "Runtime/Serialize/SerializeMath.h"

namespace ScriptFieldSupport
{
namespace
{
// The field's wrapper, made (and stored) when the field is null.
template <class V>
MonoObject* TakeOrMakeFieldWrapper(char* address, MonoClass* fieldClass)
{
    MonoObject* wrapper = address ? LoadReference(address) : nullptr;
    if (!wrapper)
    {
        wrapper = NewScriptValueWrapper<V>(fieldClass);
        if (address)
            StoreReference(address, wrapper);
    }
    return wrapper;
}

template <class V>
void StoreIntoField(char* address, MonoClass* fieldClass, const V& value)
{
    if (!address)
        return;
    if (V* native = EnsureScriptValue<V>(TakeOrMakeFieldWrapper<V>(address, fieldClass)))
        *native = value;
}

template <class V>
void CopyOut(MonoObject* wrapper, V& value)
{
    if (const V* native = GetScriptValue<V>(wrapper))
        value = *native;
}

template <class T, class V>
void ValueWrapperFieldHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    char* address = FieldAddress(args, state);
    V value {};
    if constexpr (kIsWrite<T>)
    {
        // A null field writes the value of a new wrapper; the field stays null.
        MonoObject* wrapper = address ? LoadReference(address) : nullptr;
        if (wrapper)
            CopyOut(wrapper, value);
        transfer.Transfer(value, args.name, TransferMetaFlags(args.metaFlags));
    }
    else if constexpr (kIsStreamedRead<T>)
    {
        transfer.Transfer(value, args.name, TransferMetaFlags(args.metaFlags));
        StoreIntoField(address, args.fieldClass, value);
    }
    else if constexpr (kIsSafe<T>)
    {
        if (SafeReadField(transfer, value, args.name, SerializeTraits<V>::GetTypeString()))
            StoreIntoField(address, args.fieldClass, value);
    }
    else if constexpr (kIsProxy<T>)
    {
        transfer.OpenNode(args.name, SerializeTraits<V>::GetTypeString(), nullptr, UInt32(args.metaFlags));
        SerializeTraits<V>::Transfer(value, transfer);
        transfer.CloseNode();
    }
    else
    {
        // Remapping (styles only): the field's wrapper, made when null.
        if (!address)
            return;
        MonoObject* wrapper = TakeOrMakeFieldWrapper<V>(address, args.fieldClass);
        CopyOut(wrapper, value);
        if (args.metaFlags != 0)
            transfer.PushFlags(UInt32(args.metaFlags));
        SerializeTraits<V>::Transfer(value, transfer);
        if (args.metaFlags != 0)
            transfer.PopFlags();
        if (V* native = EnsureScriptValue<V>(wrapper))
            *native = value;
    }
}

// Managed array to values: a null slot gives a default value.
template <class V>
void WrappersToVector(const ScriptArrayRef& ref, std::vector<V>& values)
{
    const int count = ref.array && ref.count > 0 ? ref.count : 0;
    values.assign(size_t(count), V());
    for (int i = 0; i < count; ++i)
        CopyOut(Scripting::GetArrayElementRef(ref.array, i), values[size_t(i)]);
}

// Values to managed array: a new array when the count differs; existing
// wrappers are reused, null slots get new ones.
template <class V>
void VectorToWrappers(ScriptArrayRef& ref, MonoClass* elementClass, const std::vector<V>& values)
{
    PrepareManagedArray(ref, elementClass, values.size());
    if (!ref.array)
        return;
    for (size_t i = 0; i < values.size(); ++i)
    {
        MonoObject* wrapper = Scripting::GetArrayElementRef(ref.array, int(i));
        if (!wrapper)
        {
            wrapper = NewScriptValueWrapper<V>(elementClass);
            Scripting::SetArrayElementRef(ref.array, int(i), wrapper);
        }
        if (V* native = EnsureScriptValue<V>(wrapper))
            *native = values[i];
    }
}

template <class T, class V>
void ValueWrapperArrayHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    ScriptArrayRef& ref = ArrayRefOf(state);
    std::vector<V> values;
    if constexpr (kIsWrite<T>)
    {
        WrappersToVector(ref, values);
        transfer.Transfer(values, args.name, TransferMetaFlags(args.metaFlags));
    }
    else if constexpr (kIsStreamedRead<T>)
    {
        transfer.Transfer(values, args.name, TransferMetaFlags(args.metaFlags));
        VectorToWrappers(ref, args.elementClass, values);
    }
    else if constexpr (kIsSafe<T>)
    {
        if (SafeReadField(transfer, values, args.name, "vector"))
            VectorToWrappers(ref, args.elementClass, values);
    }
    else if constexpr (kIsProxy<T>)
    {
        transfer.OpenNode(args.name, "vector", nullptr, UInt32(args.metaFlags));
        SerializeTraits<std::vector<V>>::Transfer(values, transfer);
        transfer.CloseNode();
    }
    else
    {
        // Remapping (styles only): every element, null slots as default
        // styles that receive new wrappers.
        WrappersToVector(ref, values);
        if (args.metaFlags != 0)
            transfer.PushFlags(UInt32(args.metaFlags));
        for (V& value : values)
            SerializeTraits<V>::Transfer(value, transfer);
        if (args.metaFlags != 0)
            transfer.PopFlags();
        VectorToWrappers(ref, args.elementClass, values);
    }
}

template <class T, class V>
FieldCommandHandler HandlerOf(bool element)
{
    return element ? &ValueWrapperArrayHandler<T, V> : &ValueWrapperFieldHandler<T, V>;
}
} // namespace

template <class T>
FieldCommandHandler GetScriptValueHandler(ScriptValueRow row, bool element)
{
    switch (row)
    {
    case ScriptValueRow::kGUIStyle: return HandlerOf<T, GUIStyle>(element);
    case ScriptValueRow::kAnimationCurve:
        if constexpr (kIsRemap<T>)
            return nullptr;
        else
            return HandlerOf<T, AnimationCurve>(element);
    case ScriptValueRow::kGradient:
        if constexpr (kIsRemap<T>)
            return nullptr;
        else
            return HandlerOf<T, Gradient>(element);
    case ScriptValueRow::kRectOffset:
        if constexpr (kIsRemap<T>)
            return nullptr;
        else
            return HandlerOf<T, RectOffset>(element);
    }
    return nullptr;
}

template FieldCommandHandler GetScriptValueHandler<WriteKind>(ScriptValueRow, bool);
template FieldCommandHandler GetScriptValueHandler<WriteSwappedKind>(ScriptValueRow, bool);
template FieldCommandHandler GetScriptValueHandler<ReadKind>(ScriptValueRow, bool);
template FieldCommandHandler GetScriptValueHandler<ReadSwappedKind>(ScriptValueRow, bool);
template FieldCommandHandler GetScriptValueHandler<SafeBinaryRead>(ScriptValueRow, bool);
template FieldCommandHandler GetScriptValueHandler<ProxyTransfer>(ScriptValueRow, bool);
template FieldCommandHandler GetScriptValueHandler<RemapPPtrTransfer>(ScriptValueRow, bool);
} // namespace ScriptFieldSupport
