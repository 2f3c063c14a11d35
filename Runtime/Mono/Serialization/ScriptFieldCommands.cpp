/*
 * Turns the serializable fields of a managed class into a flat list of commands and runs that list
 * against an instance for one transfer kind: streamed write, streamed read in either byte order,
 * tolerant read, type-tree proxy or reference remapping. Building walks the class hierarchy from
 * the base down, applies the field rules and picks a handler for each field. A nested class or an
 * array of a class becomes a head command followed directly by the commands of its own fields.
 * Running moves a cursor over the list, and a head's handler must take those followers off it.
 * Lists are cached per script class, published by an atomic exchange and only read afterwards, so
 * what changes during a run lives in the cursor and the transfer state.
 */
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldHandlerSupport.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace
{
using namespace ScriptFieldSupport;

ScriptingRuntimeAPI& Api()
{
    return KAVIO_RUNTIME;
}

// Field attribute bits and class flags of the runtime's metadata.
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
constexpr uint32_t kClassSerializable = 0x2000;
// FindRow adds this for Boolean fields and Boolean array elements. Bool and byte share their
// handlers, so the flag is what still tells them apart in the transferred meta flags.
constexpr int kMetaBoolField = 0x100;
constexpr int kMetaScriptField = 0x800;

// CommonScriptingClasses slots the field rules compare with.
enum : int
{
    // These numbers index the table behind CommonScriptingClasses and have to stay in step with
    // it: a shifted slot still compiles and compares a field with the wrong class.
    kSlotVector2 = 3,
    kSlotVector3 = 4,
    kSlotVector4 = 5,
    kSlotRect = 6,
    kSlotRectOffset = 7,
    kSlotQuaternion = 8,
    kSlotMatrix4x4 = 9,
    kSlotBounds = 10,
    kSlotColor = 13,
    kSlotColor32 = 14,
    kSlotLayerMask = 21,
    kSlotSerializeField = 22,
    kSlotSystemObject = 25,
    kSlotMulticastDelegate = 30,
    kSlotSerializePrivateVariables = 53,
    kSlotCallbackReceiver = 54,
    // This slot and the next are passed to GetMethod, not GetClass: they select the two interface
    // methods whose implementations become callback commands.
    kSlotOnBeforeSerialize = 55,
    kSlotOnAfterDeserialize = 56,
    kSlotGUIStyle = 63,
    kSlotAnimationCurve = 65,
    kSlotGradient = 101
};

int TypeCodeOfClass(MonoClass* klass)
{
    return klass ? Api().mono_type_get_type(Api().mono_class_get_type(klass)) : 0;
}

bool IsEngineObjectClass(MonoClass* klass, const CommonScriptingClasses& common)
{
    // False when the engine object class is not resolved. The final false argument limits the
    // subclass test to base classes, leaving interfaces out.
    MonoClass* engineObject = common.GetClass(kCommonObject);
    return klass && engineObject &&
           (klass == engineObject || Api().mono_class_is_subclass_of(klass, engineObject, false));
}

// A wrapper of the object with that id, of the field's class, or null: an
// object of another class is not stored into a typed field.
MonoObject* WrapperForInstanceID(int instanceID, UInt32 transferFlags, MonoClass* fieldClass)
{
    // Id 0 is the null reference and needs no lookup.
    if (instanceID == 0)
        return nullptr;
    // The flag marks a transfer that runs on the loading thread, and there the lookup goes through
    // the thread-safe function.
    Object* object = (transferFlags & kTransferOnLoadingThread) ? InstanceIDToObjectThreadSafe(instanceID)
                                                                 : ResolveInstanceID(instanceID);
    if (!object)
        return nullptr;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    // The test is isinst, not equality, so a wrapper of a derived class is accepted for a field of
    // its base class. A null fieldClass skips the test.
    if (wrapper && fieldClass && !Api().mono_object_isinst(wrapper, fieldClass))
        return nullptr;
    return wrapper;
}

// ---- the transfer kinds ------------------------------------------------------

template <class T>
TransferKindKey KeyOf()
{
    TransferKindKey key;
    if constexpr (kIsWrite<T>)
        key.kind = kTransferKindStreamedWrite;
    else if constexpr (std::is_same_v<T, ReadKind>)
        key.kind = kTransferKindStreamedRead;
    else if constexpr (std::is_same_v<T, ReadSwappedKind>)
        key.kind = kTransferKindStreamedReadSwapped;
    else if constexpr (kIsSafe<T>)
        key.kind = kTransferKindSafeRead;
    else if constexpr (kIsProxy<T>)
        key.kind = kTransferKindProxy;
    else
    {
        // Only remapping asks for a references-only list. The pair set here must equal the key
        // that BuildScriptFieldCommandCache makes for the same kind, or the cached list is not
        // found and the commands are built again on each transfer.
        key.kind = kTransferKindRemap;
        key.referencesOnly = 1;
    }
    return key;
}

// Takes the N commands that follow the current one off the cursor.
FieldCommandCursor TakeElementCommands(const FieldCommandArgs& args, FieldTransferState& state)
{
    // RunFieldCommands has already moved the cursor past the head when this runs. With six
    // commands, a head at index 1 and a count of 3, the cursor stands at 2: the inner range covers
    // 2, 3 and 4, and the outer run goes on at 5. The count is cut to what is left in the list, so
    // the inner range cannot pass its end.
    FieldCommandCursor inner;
    FieldCommandCursor& outer = *state.cursor;
    size_t count = size_t(args.elementCommandCount);
    if (count > size_t(outer.end - outer.current))
        count = size_t(outer.end - outer.current);
    inner.first = outer.current;
    inner.current = outer.current;
    inner.end = outer.current + count;
    inner.remaining = count;
    outer.current += count;
    outer.remaining = size_t(outer.end - outer.current);
    return inner;
}

void RunRange(const FieldCommandCursor& range, void* transfer, const FieldTarget& target)
{
    // Works on a rewound copy, so the caller's range stays as it was and can be run again for the
    // next array element.
    FieldCommandCursor cursor = range;
    cursor.current = cursor.first;
    RunFieldCommands(cursor, transfer, target);
}

// ---- single values -------------------------------------------------------------

template <class T, class V>
void ValueFieldHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    // Moves a number or a plain struct between the stream and the field's own memory, so V must
    // have the layout of the managed type. Without an address the value goes through a temporary:
    // a read still consumes its bytes and the proxy still declares its node.
    T& transfer = TransferOf<T>(state);
    char* address = FieldAddress(args, state);
    V temporary {};
    V& value = address ? *reinterpret_cast<V*>(address) : temporary;
    // The tolerant reader converts a value stored under another type when a
    // conversion is registered for the pair, whatever the value's shape.
    if constexpr (kIsSafe<T>)
        SafeReadField(transfer, value, args.name, SerializeTraits<V>::GetTypeString());
    else
        transfer.Transfer(value, args.name, TransferMetaFlags(args.metaFlags));
}

// Bool and byte: one byte, then the stream moves to a multiple of 4.
template <class T>
void ByteFieldHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    char* address = FieldAddress(args, state);
    UInt8 temporary = 0;
    UInt8& value = address ? *reinterpret_cast<UInt8*>(address) : temporary;
    transfer.Transfer(value, args.name, TransferMetaFlags(args.metaFlags));
    // The proxy aligns here as well, because the declared layout has to agree with the streamed
    // one. A bool at stream offset 8 leaves the next field at 12; without this step the next field
    // would start at 9.
    transfer.Align();
}

// The text passes through a native string: it is taken from the managed field before a write, and
// a new managed string is made from it after a read.
template <class T>
void StringFieldHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    char* address = FieldAddress(args, state);
    std::string text;
    if constexpr (kIsWrite<T>)
        text = Scripting::ManagedStringToStdString(address ? reinterpret_cast<MonoString*>(LoadReference(address)) : nullptr);
    bool present = true;
    if constexpr (kIsSafe<T>)
        present = SafeReadField(transfer, text, args.name, "string");
    else
        transfer.Transfer(text, args.name, TransferMetaFlags(args.metaFlags));
    if constexpr (kIsRead<T>)
    {
        // A field that the tolerant reader did not find keeps its current string, so a default set
        // by the script's own constructor survives older data.
        if (present && address)
            StoreReference(address, reinterpret_cast<MonoObject*>(Scripting::StringToManaged(text)));
    }
}

// An engine-object reference is transferred as an instance id. Writing and remapping start from
// the id of the wrapper now in the field; reading starts from 0 and turns the id it gets back into
// a wrapper of the field's class.
template <class T>
void ReferenceFieldHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    char* address = FieldAddress(args, state);
    SInt32 instanceID = 0;
    if constexpr (kIsWrite<T> || kIsRemap<T>)
        instanceID = address ? Scripting::GetInstanceIDFromWrapper(LoadReference(address)) : 0;

    if constexpr (kIsProxy<T>)
    {
        // The node's type name carries the field's class, which the streamed data itself does not
        // store. TransferPPtr then declares the reference's members inside the node.
        char typeName[128];
        MakeScriptPPtrTypeName(typeName, args.fieldClass);
        transfer.OpenNode(args.name, typeName, address, UInt32(args.metaFlags));
        transfer.TransferPPtr(instanceID);
        transfer.CloseNode();
        return;
    }
    else if constexpr (kIsRemap<T>)
    {
        if (args.metaFlags != 0)
            transfer.PushFlags(UInt32(args.metaFlags));
        transfer.TransferPPtr(instanceID);
        if (args.metaFlags != 0)
            transfer.PopFlags();
        // A remap that only visits ids leaves the field alone. The wrapper is looked up and stored
        // only when the transfer says that it hands ids back.
        if (address && transfer.IsReadingPPtr())
            StoreReference(address, WrapperForInstanceID(instanceID, transfer.GetFlags(), args.fieldClass));
        return;
    }
    else if constexpr (kIsWrite<T> || kIsStreamedRead<T>)
        transfer.TransferPPtr(instanceID);
    else
    {
        ConversionFunction conversion = nullptr;
        // A result of 0 means the field was not entered, so LeaveField is not called and the
        // reference stays as it is. A positive result reads the id directly and a negative one
        // needs a conversion. If there is no conversion the id is still 0, and the code below
        // stores null.
        const int result = transfer.EnterField(args.name, "PPtr<$>", &conversion);
        if (result == 0)
            return;
        if (result > 0)
            transfer.TransferPPtr(instanceID);
        else if (conversion)
            conversion(&instanceID, transfer);
        transfer.LeaveField();
    }
    if constexpr (kIsRead<T>)
    {
        if (address)
            StoreReference(address, WrapperForInstanceID(instanceID, transfer.GetFlags(), args.fieldClass));
    }
}

// Handlers of rows that move no references, under remapping (never stored
// into a references-only list).
void NoReferencesHandler(const FieldCommandArgs&, FieldTransferState&)
{
}

// ---- arrays --------------------------------------------------------------------

FieldTarget TargetOf(const FieldTransferState& state)
{
    FieldTarget target;
    target.isObject = state.isObject;
    target.base = state.base;
    target.valueClass = state.valueClass;
    return target;
}

// Copies the managed elements as raw memory, which works only while one managed element has
// exactly the size of V. On a different size the vector keeps its length and its elements stay as
// resize made them.
template <class V>
void ManagedToVector(const ScriptArrayRef& ref, MonoClass* elementClass, std::vector<V>& values)
{
    const int count = ref.array && ref.count > 0 ? ref.count : 0;
    values.resize(size_t(count));
    if (count == 0)
        return;
    const int size = ElementSize(ref.array, elementClass);
    if (size == int(sizeof(V)))
        std::memcpy(static_cast<void*>(values.data()), Scripting::GetArrayElementAddress(ref.array, size, 0),
                    size_t(count) * sizeof(V));
}

template <class V>
void VectorToManaged(ScriptArrayRef& ref, MonoClass* elementClass, const std::vector<V>& values)
{
    // The array is prepared before the test for an empty vector, so a stored empty array also
    // replaces the previous contents.
    PrepareManagedArray(ref, elementClass, values.size());
    if (values.empty() || !ref.array)
        return;
    const int size = ElementSize(ref.array, elementClass);
    if (size == int(sizeof(V)))
        std::memcpy(Scripting::GetArrayElementAddress(ref.array, size, 0), values.data(), values.size() * sizeof(V));
}

// Every value array travels through one temporary vector that the engine's
// vector transfer moves as a whole.
//
// Arrays of plain numbers in the streamed kinds skip the vector: the bytes go
// straight between the stream and the managed array's elements (the same
// bytes, one copy instead of two). A stored count is checked against the
// bytes left before the array is made.
template <class T, class V>
bool TransferNumberArrayDirectly(T& transfer, ScriptArrayRef& ref, MonoClass* elementClass)
{
    // False tells the caller to do the whole transfer through a vector instead, so each false has
    // to be returned before a byte has moved. That is why the element sizes are compared ahead of
    // the count.
    if constexpr (std::is_same_v<T, WriteKind> && SerializeTraits<V>::kIsBasic)
    {
        SInt32 count = ref.array && ref.count > 0 ? ref.count : 0;
        if (count > 0 && ElementSize(ref.array, elementClass) != int(sizeof(V)))
            return false;
        transfer.TransferBasicData(count);
        if (count > 0)
            transfer.GetCachedWriter().Write(Scripting::GetArrayElementAddress(ref.array, int(sizeof(V)), 0),
                                             size_t(count) * sizeof(V));
        return true;
    }
    else if constexpr (kIsStreamedRead<T> && SerializeTraits<V>::kIsBasic)
    {
        // No array exists yet, so the element size is asked of the class alone.
        if (ElementSize(nullptr, elementClass) != int(sizeof(V)))
            return false;
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        CachedBlockReader& reader = transfer.GetCachedReader();
        // A refused count becomes 0 and yields an empty array. For example, a stored count of 1000
        // four-byte numbers needs 4000 bytes and is refused when 100 are left.
        if (!reader.CheckCount(count, sizeof(V)))
            count = 0;
        PrepareManagedArray(ref, elementClass, size_t(count));
        if (count > 0 && ref.array)
        {
            V* elements = static_cast<V*>(Scripting::GetArrayElementAddress(ref.array, int(sizeof(V)), 0));
            reader.ReadBulk(elements, size_t(count) * sizeof(V));
            // The bulk read copies bytes as they are stored, so numbers wider than one byte are
            // turned round afterwards. The stored bytes 00 00 00 05 load as 0x05000000 on a
            // little-endian machine and become 5 here.
            if constexpr (std::is_same_v<T, ReadSwappedKind> && sizeof(V) > 1)
                SwapEndianArray(elements, size_t(count));
        }
        return true;
    }
    else
        return false;
}

// Handles an array of plain values for each kind. Number arrays in the streamed kinds take the
// direct path; other element types, the tolerant reader and a differing element size go through
// the vector. The array arrives in the state's extra and is stored into the field later by
// ArrayCommandHandler.
template <class T, class V, bool kAlignAfter = false>
void ValueArrayHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    ScriptArrayRef& ref = ArrayRefOf(state);
    if constexpr (kIsProxy<T> && kAlignAfter)
    {
        // The stream aligns after the bytes: the "Array" node says so.
        V element {};
        // The nodes are opened by hand so that Align can be called between closing the array node
        // and closing the field's own node. One element is enough to describe the type.
        transfer.OpenNode(args.name, "vector", nullptr, UInt32(args.metaFlags));
        transfer.OpenArrayNode("Array", "Array", nullptr, 0);
        transfer.Transfer(element, "data");
        transfer.CloseArrayNode();
        transfer.Align();
        transfer.CloseNode();
        return;
    }
    if (TransferNumberArrayDirectly<T, V>(transfer, ref, args.elementClass))
    {
        // One alignment follows the whole array. Three bytes starting at a multiple of 4 take 4
        // for the count, 3 for the elements and 1 of padding.
        if constexpr (kAlignAfter)
            transfer.Align();
        return;
    }
    std::vector<V> values;
    if constexpr (kIsWrite<T>)
        ManagedToVector(ref, args.elementClass, values);
    bool present = true;
    if constexpr (kIsSafe<T>)
        present = SafeReadField(transfer, values, args.name, "vector");
    else
        transfer.Transfer(values, args.name, TransferMetaFlags(args.metaFlags));
    if constexpr (kAlignAfter)
        transfer.Align();
    if constexpr (kIsRead<T>)
    {
        // When the tolerant reader finds no such field, the reference keeps the array and count
        // that the accessor read, so the script's existing array stays.
        if (present)
            VectorToManaged(ref, args.elementClass, values);
    }
}

template <class T>
void StringArrayHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    ScriptArrayRef& ref = ArrayRefOf(state);
    std::vector<std::string> values;
    if constexpr (kIsWrite<T>)
    {
        // The count is the number of elements in use and may be smaller than the managed array: a
        // list with room for 8 strings that holds 3 writes 3.
        const int count = ref.array && ref.count > 0 ? ref.count : 0;
        values.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            values[size_t(i)] = Scripting::ManagedStringToStdString(
                reinterpret_cast<MonoString*>(Scripting::GetArrayElementRef(ref.array, i)));
    }
    bool present = true;
    if constexpr (kIsSafe<T>)
        present = SafeReadField(transfer, values, args.name, "vector");
    else
        transfer.Transfer(values, args.name, TransferMetaFlags(args.metaFlags));
    if constexpr (kIsRead<T>)
    {
        if (!present)
            return;
        PrepareManagedArray(ref, args.elementClass, values.size());
        // Each element is a managed reference to a newly made string, so the elements are stored
        // one at a time and not as a block of memory as in VectorToManaged.
        for (size_t i = 0; i < values.size(); ++i)
            Scripting::SetArrayElementRef(ref.array, int(i),
                                          reinterpret_cast<MonoObject*>(Scripting::StringToManaged(values[i])));
    }
}

// An engine-object reference as an array element: its instance id.
struct ScriptReferenceRecord
{
    SInt32 instanceID = 0;
};
} // namespace

template <>
struct SerializeTraits<ScriptReferenceRecord>
{
    // Marked as not basic so that a vector of records goes through Transfer element by element.
    // Each id then reaches TransferPPtr and is treated as a reference, not copied as a bare
    // number.
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 8;
    static const char* GetTypeString() { return "PPtr<$>"; }
    template <class TransferFunction>
    static void Transfer(ScriptReferenceRecord& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data.instanceID);
    }
};

// A Color32 field: four bytes taken as one word, declared as the engine's
// packed colour with its word hidden; the word keeps its byte order in
// data of the other byte order (four bytes, not a number).
struct ScriptColor32
{
    UInt32 word = 0;
};

template <>
struct SerializeTraits<ScriptColor32>
{
    static const bool kIsBasic = false;
    static const size_t kMinimumStoredSize = 4;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    static void Transfer(ScriptColor32& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The inner transfer swaps the word as it would a number, and the two swaps around it
        // cancel that. Reading stored bytes 11 22 33 44 leaves 44 33 22 11 after the transfer and
        // 11 22 33 44 after the second swap. When writing, the first swap prepares the word and
        // the second restores the caller's value.
        const bool swapBack = transfer.ConvertEndianess();
        if (swapBack)
            SwapEndianBytes(data.word);
        transfer.Transfer(data.word, "rgba", kMetaHidden);
        if (swapBack)
            SwapEndianBytes(data.word);
    }
};
static_assert(sizeof(ScriptColor32) == 4, "a Color32 is four bytes");

namespace
{
// The array form of ReferenceFieldHandler: the ids are collected in a vector, transferred, and
// turned back into wrappers of the element class. Writing and remapping fill the vector from the
// managed array first; a read takes its length from the data.
template <class T>
void ReferenceArrayHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    ScriptArrayRef& ref = ArrayRefOf(state);
    std::vector<ScriptReferenceRecord> ids;
    if constexpr (kIsWrite<T> || kIsRemap<T>)
    {
        const int count = ref.array && ref.count > 0 ? ref.count : 0;
        ids.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            ids[size_t(i)].instanceID = Scripting::GetInstanceIDFromWrapper(Scripting::GetArrayElementRef(ref.array, i));
    }

    bool present = true;
    if constexpr (kIsProxy<T>)
    {
        // The element node gets the element's class in its type name, while the outer nodes keep
        // the general names of a vector.
        char typeName[128];
        MakeScriptPPtrTypeName(typeName, args.elementClass);
        SInt32 instanceID = 0;
        transfer.OpenNode(args.name, "vector", nullptr, UInt32(args.metaFlags));
        transfer.OpenArrayNode("Array", "Array", nullptr, 0);
        transfer.OpenNode("data", typeName, nullptr, 0);
        transfer.TransferPPtr(instanceID);
        transfer.CloseNode();
        transfer.CloseArrayNode();
        transfer.CloseNode();
        return;
    }
    else if constexpr (kIsRemap<T>)
    {
        if (args.metaFlags != 0)
            transfer.PushFlags(UInt32(args.metaFlags));
        for (ScriptReferenceRecord& record : ids)
            transfer.TransferPPtr(record.instanceID);
        if (args.metaFlags != 0)
            transfer.PopFlags();
        // Without ids handed back there is nothing to store, and the array stays untouched.
        if (!transfer.IsReadingPPtr())
            return;
        // Remapping never changes the number of elements, so the wrappers are put back in place
        // and no new array is prepared. An id that finds no object of the element class leaves
        // null in its position.
        for (size_t i = 0; i < ids.size(); ++i)
            Scripting::SetArrayElementRef(ref.array, int(i),
                                          WrapperForInstanceID(ids[i].instanceID, transfer.GetFlags(), args.elementClass));
        return;
    }
    else if constexpr (kIsSafe<T>)
        present = SafeReadField(transfer, ids, args.name, "vector");
    else
        transfer.Transfer(ids, args.name, TransferMetaFlags(args.metaFlags));

    if constexpr (kIsRead<T>)
    {
        if (!present)
            return;
        PrepareManagedArray(ref, args.elementClass, ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            Scripting::SetArrayElementRef(ref.array, int(i),
                                          WrapperForInstanceID(ids[i].instanceID, transfer.GetFlags(), args.elementClass));
    }
}

// Runs the element commands on element i of the array.
void RunOnElement(const FieldCommandCursor& range, void* transfer, ScriptArrayRef& ref, MonoClass* elementClass,
                  bool isValueType, int elementSize, int index)
{
    FieldTarget target;
    if (isValueType)
    {
        // An element of a value type lies inside the array without an object header. The target
        // therefore points at its data, is marked as not an object and names its class.
        target.isObject = false;
        target.base = Scripting::GetArrayElementAddress(ref.array, elementSize, index);
        target.valueClass = elementClass;
    }
    else
    {
        MonoObject* element = Scripting::GetArrayElementRef(ref.array, index);
        // The element's fields need an object to work on, so a null element is replaced by a
        // constructed one and put into the array. This holds for writing too: a null element is
        // stored with the contents its default constructor gives it and is no longer null in the
        // managed array afterwards.
        if (!element)
        {
            element = Api().mono_object_new(Api().mono_domain_get(), elementClass);
            Scripting::RunDefaultConstructor(element);
            Scripting::SetArrayElementRef(ref.array, index, element);
        }
        target.base = element;
    }
    RunRange(range, transfer, target);
}

// Declared here because the function below recognises callback and nested class commands by
// comparing handler addresses.
template <class T>
void NestedClassHandler(const FieldCommandArgs& args, FieldTransferState& state);
template <class T>
void CallbackHandler(const FieldCommandArgs& args, FieldTransferState& state);

// Whether an element of an array of a serializable class stores any bytes:
// every command stores one at least, except the serialization callbacks and
// the head of a nested class (whose own fields follow it in the range).
template <class T>
bool ElementCommandsStoreBytes(const FieldCommandCursor& range)
{
    // The addresses compared are those instantiated for T, so the range must have been built for
    // the same transfer kind. A range of a nested head followed by an int answers true because of
    // the int; a nested head with no fields after it answers false.
    for (const FieldCommand* command = range.first; command != range.end; ++command)
        if (command->handler != &CallbackHandler<T> && command->handler != &NestedClassHandler<T>)
            return true;
    return false;
}

// The most elements an array of a class that stores nothing reads: the data
// cannot bound such a count, and each element is a constructed object.
constexpr SInt32 kMaxStoredEmptyElements = 65536;

// A stored element count that the remaining data cannot hold is refused
// before the array is made (each element that stores bytes takes one at
// least); elements that store nothing take none, so their count is only
// capped. Answers the count to use.
SInt32 CheckedStoredElementCount(CachedBlockReader& reader, SInt32 count, bool elementsStoreBytes)
{
    // Traced with 100 bytes left: a count of -1 gives 0, 80 gives 80, and 1000 gives 0, not 100,
    // since a refused count is dropped and not shortened. For elements that store nothing, 100000
    // becomes 65536.
    if (count < 0)
        return 0;
    if (!elementsStoreBytes)
        return std::min(count, kMaxStoredEmptyElements);
    return reader.CheckCount(count, 1) ? count : 0;
}

// Transfers a count and then runs the same element commands once per element. Streamed data holds
// just the count and the fields in order, while the tolerant reader and the proxy also work with
// an array node and a "data" node inside the field.
template <class T>
void ArrayOfClassHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    ScriptArrayRef& ref = ArrayRefOf(state);
    // Taken before anything else, because the tolerant path below can return early. Commands left
    // on the cursor would next run as if they were fields of the container.
    const FieldCommandCursor range = TakeElementCommands(args, state);
    MonoClass* elementClass = args.elementClass;
    const bool isValueType = Api().mono_class_is_valuetype(elementClass);

    // Shared by the streamed kinds and remapping. The loop is bounded by the count in the
    // reference, so a count of 0 or -1 runs nothing.
    auto runAll = [&]() {
        const int size = ElementSize(ref.array, elementClass);
        for (int i = 0; i < ref.count; ++i)
            RunOnElement(range, state.transfer, ref, elementClass, isValueType, size, i);
    };

    if constexpr (kIsWrite<T>)
    {
        SInt32 count = ref.array && ref.count > 0 ? ref.count : 0;
        transfer.TransferBasicData(count);
        if (count > 0)
            runAll();
    }
    else if constexpr (kIsStreamedRead<T>)
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        // The count comes from the data and each class element costs a constructed object, so it
        // is checked before the array is prepared.
        count = CheckedStoredElementCount(transfer.GetCachedReader(), count, ElementCommandsStoreBytes<T>(range));
        PrepareManagedArray(ref, elementClass, size_t(count));
        runAll();
    }
    else if constexpr (kIsSafe<T>)
    {
        ConversionFunction conversion = nullptr;
        const int result = transfer.EnterField(args.name, args.elementClassName, &conversion);
        if (result == 0)
            return;
        if (result < 0)
        {
            // The conversion gets the array reference, not the address of the field;
            // ArrayCommandHandler stores whatever it leaves there.
            if (conversion)
                conversion(&ref, transfer);
            transfer.LeaveField();
            return;
        }
        SInt32 count = ref.count < 0 ? 0 : ref.count;
        // EnterArray is given the current count and replaces it with the stored one.
        // EndArrayTransfer is called only when the array was entered, while LeaveField closes the
        // field in both cases.
        if (transfer.EnterArray("Array", "Array", count))
        {
            // The elements follow the stored size.
            count = CheckedStoredElementCount(transfer.GetCachedReader(), count, ElementCommandsStoreBytes<T>(range));
            PrepareManagedArray(ref, elementClass, size_t(count));
            const int size = ElementSize(ref.array, elementClass);
            for (int i = 0; i < ref.count; ++i)
            {
                ConversionFunction elementConversion = nullptr;
                const int elementResult = transfer.EnterField("data", "Generic Mono", &elementConversion);
                // An element that cannot be entered is skipped without LeaveField, and it stays as
                // PrepareManagedArray left it.
                if (elementResult == 0)
                    continue;
                if (elementResult > 0)
                    RunOnElement(range, state.transfer, ref, elementClass, isValueType, size, i);
                else if (elementConversion)
                    elementConversion(Scripting::GetArrayElementAddress(ref.array, size, i), transfer);
                transfer.LeaveField();
            }
            transfer.EndArrayTransfer();
        }
        transfer.LeaveField();
    }
    else if constexpr (kIsProxy<T>)
    {
        transfer.OpenNode(args.name, args.elementClassName, nullptr, UInt32(args.metaFlags));
        transfer.OpenArrayNode("Array", "Array", nullptr, 0);
        transfer.OpenNode("data", "Generic Mono", nullptr, 0);
        // A type description needs no instance, so the base stays empty and the element commands
        // run once to declare their nodes. The object flag and the value class still say which
        // sort of element it is.
        FieldTarget empty;
        empty.isObject = !isValueType;
        empty.valueClass = isValueType ? elementClass : nullptr;
        RunRange(range, state.transfer, empty);
        transfer.CloseNode();
        transfer.CloseArrayNode();
        transfer.CloseNode();
    }
    else
    {
        if (args.metaFlags != 0)
            transfer.PushFlags(UInt32(args.metaFlags));
        // The field's flags stay pushed while the elements run, so they also apply to references
        // deep inside the elements.
        runAll();
        if (args.metaFlags != 0)
            transfer.PopFlags();
    }
}

// The array command's own handler: finds the array, runs the element
// handler, stores the array back by the kind's rule.
template <class T>
void ArrayCommandHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    const FieldTarget container = TargetOf(state);
    ScriptArrayRef ref;
    ScriptArrayAccessor accessor(container, args.field);
    // With no container object, as when only the type is described, there is no array to fetch and
    // the reference stays as constructed.
    if (state.base)
        ref = accessor.GetArray();
    if constexpr (kIsWrite<T> || kIsRemap<T>)
    {
        // These kinds go through the array, so a missing one is replaced by an empty array and the
        // element handler sees a count of 0. Writing does not store it in the field; remapping
        // does so below when ids are handed back.
        if (!ref.array)
        {
            ref.array = Scripting::NewArray(args.elementClass, 0);
            ref.count = 0;
        }
    }
    // The copy gives the element handler the array through extra without changing the caller's
    // state. Its cursor pointer is still the same one, so commands taken by ArrayOfClassHandler
    // are also gone from the outer run.
    FieldTransferState elementState = state;
    elementState.extra = &ref;
    if (args.elementHandler)
        args.elementHandler(args, elementState);
    if (!state.base)
        return;
    if constexpr (kIsRead<T>)
    {
        // A count of -1 stands for no array at all; storing it would overwrite the field with
        // nothing.
        if (ref.count != -1)
            accessor.SetArray(ref);
    }
    else if constexpr (kIsRemap<T>)
    {
        if (TransferOf<T>(state).IsReadingPPtr() && ref.count != -1)
            accessor.SetArray(ref);
    }
}

// ---- nested classes and callbacks -------------------------------------------------

FieldTarget GetNestedFieldTarget(const FieldCommandArgs& args, const FieldTransferState& state)
{
    FieldTarget target;
    const bool isStruct = args.typeCode == kScriptTypeValueType;
    // A struct lives inside its container, so its target is an address within it, which may be
    // null when there is no container.
    if (isStruct)
    {
        target.isObject = false;
        target.base = FieldAddress(args, state);
        target.valueClass = args.fieldClass;
        return target;
    }
    target.isObject = true;
    // A class field needs an object of its own, so one is created when the field holds none.
    if (state.base)
        target.base = Scripting::GetOrCreateFieldObject(args.field, state.base, !state.isObject, true);
    else
        target.base = Api().mono_object_new(Api().mono_domain_get(), args.fieldClass);
    return target;
}

// Runs the commands that follow the head on the nested object or struct. In the streamed kinds the
// nesting leaves no trace in the data: its fields simply follow those of the container. The proxy
// and the tolerant reader enclose them in a field node.
template <class T>
void NestedClassHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    T& transfer = TransferOf<T>(state);
    // The range has to leave the cursor even when the field turns out to be absent, or the
    // container would run these commands on itself.
    const FieldCommandCursor range = TakeElementCommands(args, state);
    const FieldTarget target = GetNestedFieldTarget(args, state);
    if constexpr (kIsProxy<T>)
    {
        transfer.OpenNode(args.name, args.typeName, target.base, UInt32(args.metaFlags));
        RunRange(range, state.transfer, target);
        transfer.CloseNode();
    }
    else if constexpr (kIsSafe<T>)
    {
        ConversionFunction conversion = nullptr;
        // On a negative result a conversion gets the whole nested value at once and the field
        // commands are not run. On 0 the nested value keeps its current contents.
        const int result = transfer.EnterField(args.name, args.typeName, &conversion);
        if (result == 0)
            return;
        if (result > 0)
            RunRange(range, state.transfer, target);
        else if (conversion && target.base)
            conversion(target.base, transfer);
        transfer.LeaveField();
    }
    else if constexpr (kIsRemap<T>)
    {
        if (args.metaFlags != 0)
            transfer.PushFlags(UInt32(args.metaFlags));
        RunRange(range, state.transfer, target);
        if (args.metaFlags != 0)
            transfer.PopFlags();
    }
    else
        RunRange(range, state.transfer, target);
}

template <class T>
void CallbackHandler(const FieldCommandArgs& args, FieldTransferState& state)
{
    // The before callback runs ahead of a write and the after callback behind a read. A remap also
    // runs before, so that references the script moves into its serialized fields are seen, and
    // runs after only when ids are handed back. The proxy calls no script code.
    bool run;
    if constexpr (kIsWrite<T>)
        run = args.before;
    else if constexpr (kIsRead<T>)
        run = args.after;
    else if constexpr (kIsProxy<T>)
        run = false;
    else
        run = args.before || (args.after && TransferOf<T>(state).IsReadingPPtr());
    // The method is invoked on an object, so there must be one and it may not be the bare data of
    // a struct.
    if (!run || !state.base || !state.isObject)
        return;
    MonoObject* exception = nullptr;
    // An exception thrown by the script is caught in the variable and logged, and the transfer
    // goes on with the next command.
    Scripting::RuntimeInvoke(args.callback, state.base, nullptr, &exception);
    Scripting::LogException(exception);
}

// ---- handler tables --------------------------------------------------------------

enum class Row
{
    // No direct handler: the callers then try the type as a serializable class, or leave the field
    // out.
    kNone,
    kString,
    kInt,
    kFloat,
    kBool,
    kByte,
    kDouble,
    kVector3,
    kVector2,
    kVector4,
    kRect,
    kQuaternion,
    kMatrix,
    kBounds,
    kColor,
    kColor32,
    kLayerMask,
    // This row to kGUIStyle must stay together and in the order of ScriptValueRow, because
    // GetHandlerT subtracts the first to get the other enum's value. The assertion there compares
    // only the end of the run, so the rows between need the same care when one is added or moved.
    kAnimationCurve,
    kGradient,
    kRectOffset,
    kGUIStyle,
    kReference
};

// The row of a field or element type, in the fixed test order.
Row FindRow(FieldCommandArgs& args, const ScriptFieldInfo& info, MonoClass* klass, int typeCode)
{
    // Primitive types and strings are settled by their type code alone. Enums, structs and classes
    // carry general codes and are told apart by class below.
    switch (typeCode)
    {
    case kScriptTypeString: return Row::kString;
    case kScriptTypeInt32: return Row::kInt;
    case kScriptTypeFloat: return Row::kFloat;
    case kScriptTypeBoolean: args.metaFlags |= kMetaBoolField; return Row::kBool;
    case kScriptTypeUInt8: return Row::kByte;
    case kScriptTypeDouble: return Row::kDouble;
    default: break;
    }
    const CommonScriptingClasses& common = *info.commonClasses;
    if (!klass)
        return Row::kNone;
    const struct
    {
        int slot;
        Row row;
    } kClassRows[] = {{kSlotVector3, Row::kVector3},     {kSlotVector2, Row::kVector2}, {kSlotVector4, Row::kVector4},
                      {kSlotRect, Row::kRect},           {kSlotQuaternion, Row::kQuaternion},
                      {kSlotMatrix4x4, Row::kMatrix},    {kSlotBounds, Row::kBounds},   {kSlotColor, Row::kColor},
                      {kSlotColor32, Row::kColor32},     {kSlotLayerMask, Row::kLayerMask}};
    // An unresolved slot answers null, and klass is not null here, so such an entry never matches.
    for (const auto& entry : kClassRows)
        if (klass == common.GetClass(entry.slot))
            return entry.row;
    if (Api().mono_class_is_enum(klass))
    {
        // An enum is stored as its underlying number, and only byte and int have a row. An enum
        // based on short, for instance, reports an error that names the field and gets no row.
        const int baseCode = Api().mono_type_get_type(Api().mono_class_enum_basetype(klass));
        if (baseCode == kScriptTypeUInt8)
            return Row::kByte;
        if (baseCode == kScriptTypeInt32)
            return Row::kInt;
        ErrorString(Scripting::UnsupportedEnumTypeMessage(info.field));
        return Row::kNone;
    }
    const struct
    {
        int slot;
        Row row;
    } kWrapperRows[] = {{kSlotAnimationCurve, Row::kAnimationCurve},
                        {kSlotGradient, Row::kGradient},
                        {kSlotRectOffset, Row::kRectOffset},
                        {kSlotGUIStyle, Row::kGUIStyle}};
    for (const auto& entry : kWrapperRows)
        if (klass == common.GetClass(entry.slot))
            return entry.row;
    if (typeCode == kScriptTypeClass && IsEngineObjectClass(klass, common))
        return Row::kReference;
    return Row::kNone;
}

// The handlers of one kind, for plain fields or for array elements.
template <class T, bool kElement>
struct KindHandlers
{
    template <class V>
    static FieldCommandHandler Value()
    {
        if constexpr (kElement)
            return &ValueArrayHandler<T, V>;
        else
            return &ValueFieldHandler<T, V>;
    }
    static FieldCommandHandler Byte()
    {
        // The last argument aligns once after the whole array, where ByteFieldHandler aligns after
        // each value. Three bytes in an array take 4 + 3 + 1 bytes, while three separate byte
        // fields take 12.
        if constexpr (kElement)
            return &ValueArrayHandler<T, UInt8, true>;
        else
            return &ByteFieldHandler<T>;
    }
    static FieldCommandHandler String() { return kElement ? &StringArrayHandler<T> : &StringFieldHandler<T>; }
    static FieldCommandHandler Reference() { return kElement ? &ReferenceArrayHandler<T> : &ReferenceFieldHandler<T>; }
};

// GetFieldHandler (kElement false) and GetArrayElementHandler (true) of one
// kind: the same rows, different handlers.
template <class T, bool kElement>
FieldCommandHandler GetHandlerT(FieldCommandArgs& args, const ScriptFieldInfo& info, bool& touchesReferences)
{
    // Null tells the caller that the type has no direct handler and may be tried as a nested
    // class. FindRow may add the bool flag to args, so args must already hold its meta flags when
    // this is called.
    typedef KindHandlers<T, kElement> H;
    touchesReferences = false;
    const Row row = FindRow(args, info, info.fieldClass, info.typeCode);
    if (row == Row::kReference)
    {
        touchesReferences = true;
        return H::Reference();
    }
    static_assert(int(Row::kGUIStyle) - int(Row::kAnimationCurve) == int(ScriptValueRow::kGUIStyle),
                  "the wrapper rows run in the order of ScriptValueRow");
    if (row >= Row::kAnimationCurve && row <= Row::kGUIStyle)
    {
        // Of these only styles hold references.
        touchesReferences = row == Row::kGUIStyle;
        const ScriptValueRow valueRow = ScriptValueRow(int(row) - int(Row::kAnimationCurve));
        FieldCommandHandler handler = GetScriptValueHandler<T>(valueRow, kElement);
        // Under remapping a wrapper type is still a known type when it has no handler of its own;
        // the placeholder keeps the caller from treating it as a nested class.
        if constexpr (kIsRemap<T>)
            return handler ? handler : &NoReferencesHandler;
        else
            return handler;
    }
    // The placeholder says that the type is known but holds no references. As touchesReferences is
    // false, callers building a references-only list then drop the field, whereas null would make
    // them look for nested fields.
    if constexpr (kIsRemap<T>)
        return row == Row::kNone ? nullptr : &NoReferencesHandler;
    else
    {
        switch (row)
        {
        case Row::kString: return H::String();
        case Row::kInt: return H::template Value<SInt32>();
        case Row::kFloat: return H::template Value<float>();
        case Row::kBool:
        case Row::kByte: return H::Byte();
        case Row::kDouble: return H::template Value<double>();
        case Row::kVector3: return H::template Value<Vector3f>();
        case Row::kVector2: return H::template Value<Vector2f>();
        case Row::kVector4: return H::template Value<Vector4f>();
        case Row::kRect: return H::template Value<Rectf>();
        case Row::kQuaternion: return H::template Value<Quaternionf>();
        case Row::kMatrix: return H::template Value<Matrix4x4f>();
        case Row::kBounds: return H::template Value<AABB>();
        case Row::kColor: return H::template Value<ColorRGBA>();
        case Row::kColor32: return H::template Value<ScriptColor32>();
        case Row::kLayerMask: return H::template Value<BitField>();
        default: return nullptr;
        }
    }
}

// ---- the walkers ---------------------------------------------------------------

template <class T>
void BuildFieldCommandsT(const FieldCommandBuildContext& context, FieldCommandList& list, bool isBaseClass);

template <class T>
void AddSerializationCallbackCommand(MonoClass* klass, const CommonScriptingClasses& common, int methodSlot,
                                     FieldCommandList& list, bool before, bool after)
{
    MonoClass* receiver = common.GetClass(kSlotCallbackReceiver);
    MonoMethod* interfaceMethod = common.GetMethod(methodSlot);
    // Structs are left out because the callback handler needs an object to call. The final true
    // lets the subclass test look at interfaces, which the receiver is.
    if (!receiver || !interfaceMethod || Api().mono_class_is_valuetype(klass) ||
        !Api().mono_class_is_subclass_of(klass, receiver, true))
        return;
    // The object serves only to resolve the interface method to the implementation of this class.
    // Its constructor is not run, and it is made when the list is built, not on each transfer.
    MonoObject* probe = Api().mono_object_new(Api().mono_domain_get(), klass);
    MonoMethod* method = probe ? Api().mono_object_get_virtual_method(probe, interfaceMethod) : nullptr;
    if (!method)
        return;
    FieldCommand command;
    command.handler = &CallbackHandler<T>;
    command.args.callback = method;
    command.args.before = before;
    command.args.after = after;
    list.PushBack(command);
}

template <class T>
void AddNestedClassCommands(const ScriptFieldInfo& info, FieldCommandList& list)
{
    // A type without a row that is not serializable either is left out here without a message.
    if (!IsSerializableClass(info))
        return;
    // The fields go into a list of their own because the head comes first and must already carry
    // their number. The raised depth stops classes that contain each other from recursing without
    // end.
    FieldCommandList nested;
    FieldCommandBuildContext context;
    context.klass = info.fieldClass;
    context.commonClasses = info.commonClasses;
    context.depth = info.depth + 1;
    context.key = info.key;
    BuildFieldCommandsT<T>(context, nested, false);
    // For remapping, a nested class without references is dropped with its head. Callback commands
    // count too, so a class that only has callbacks is kept. The other kinds keep an empty class,
    // whose node is still part of the type.
    if (info.key.referencesOnly && nested.Size() == 0)
        return;
    FieldCommand command;
    command.handler = &NestedClassHandler<T>;
    MakeFieldCommandArgs(command.args, info);
    command.args.elementCommandCount = int(nested.Size());
    list.PushBack(command);
    list.Append(nested);
}

// For an array of a class the array command is itself the head: ArrayCommandHandler fetches the
// array and passes it to ArrayOfClassHandler, which takes the element commands that follow.
template <class T>
void AddArrayElementClassCommands(const ScriptFieldInfo& elementInfo, FieldCommand& arrayCommand, FieldCommandList& list)
{
    if (!IsSerializableClass(elementInfo))
        return;
    FieldCommandList elements;
    FieldCommandBuildContext context;
    context.klass = elementInfo.fieldClass;
    context.commonClasses = elementInfo.commonClasses;
    // The depth was already raised for the element by AddArrayFieldCommand and is not raised a
    // second time.
    context.depth = elementInfo.depth;
    context.key = elementInfo.key;
    BuildFieldCommandsT<T>(context, elements, false);
    if (elementInfo.key.referencesOnly && elements.Size() == 0)
        return;
    arrayCommand.args.elementHandler = &ArrayOfClassHandler<T>;
    arrayCommand.args.elementClassName = Api().mono_class_get_name(elementInfo.fieldClass);
    arrayCommand.args.elementCommandCount = int(elements.Size());
    list.PushBack(arrayCommand);
    list.Append(elements);
}

template <class T>
void AddArrayFieldCommand(const ScriptFieldInfo& info, FieldCommandList& list)
{
    // With an empty container the accessor is used only to learn the element class; no list object
    // is made.
    FieldTarget empty;
    ScriptArrayAccessor accessor(empty, info.field);
    // The element info keeps the field, name and flags of the array and replaces just the type.
    // FindRow can therefore name the right field in a message about the element type.
    ScriptFieldInfo elementInfo = info;
    elementInfo.fieldClass = accessor.GetElementClass();
    if (!elementInfo.fieldClass)
        return;
    elementInfo.type = Api().mono_class_get_type(elementInfo.fieldClass);
    elementInfo.typeCode = TypeCodeOfClass(elementInfo.fieldClass);
    elementInfo.depth = info.depth + 1;

    FieldCommand command;
    command.handler = &ArrayCommandHandler<T>;
    MakeFieldCommandArgs(command.args, info);
    // Follows MakeFieldCommandArgs, which has set the element class to the array class itself.
    MakeArrayFieldCommandArgs(command.args, elementInfo);
    bool touchesReferences = false;
    FieldCommandHandler elementHandler = GetHandlerT<T, true>(command.args, elementInfo, touchesReferences);
    if (elementHandler)
    {
        if (info.key.referencesOnly && !touchesReferences)
            return;
        command.args.elementHandler = elementHandler;
        list.PushBack(command);
        return;
    }
    // An element that is itself an array has neither of these codes, so an int[][] field gets no
    // command.
    if (elementInfo.typeCode == kScriptTypeClass || elementInfo.typeCode == kScriptTypeValueType)
        AddArrayElementClassCommands<T>(elementInfo, command, list);
}

template <class T>
void AddFieldCommand(ScriptFieldInfo& info, FieldCommandList& list)
{
    // Tested first, because a generic list is a class as well and must be stored as an array, not
    // field by field.
    if (IsArrayOrList(info.fieldClass))
    {
        AddArrayFieldCommand<T>(info, list);
        return;
    }
    FieldCommand command;
    MakeFieldCommandArgs(command.args, info);
    bool touchesReferences = false;
    command.handler = GetHandlerT<T, false>(command.args, info, touchesReferences);
    if (command.handler)
    {
        if (info.key.referencesOnly && !touchesReferences)
            return;
        list.PushBack(command);
        return;
    }
    // Any other type without a row is left out silently; a 64-bit integer field is one example,
    // since it has a type code of its own.
    if (info.typeCode == kScriptTypeValueType || info.typeCode == kScriptTypeClass)
        AddNestedClassCommands<T>(info, list);
}

// The order of the list is the order of the stored data, and the streamed kinds hold no names to
// correct it. For C deriving from B deriving from MonoBehaviour the list is: the before callback,
// the fields of B, the fields of C, the after callback.
template <class T>
void BuildFieldCommandsT(const FieldCommandBuildContext& context, FieldCommandList& list, bool isBaseClass)
{
    const CommonScriptingClasses& common = *context.commonClasses;
    MonoClass* klass = context.klass;
    if (!klass)
        return;
    // Only the outermost call adds callbacks. The lookup finds the most derived implementation, so
    // adding them for base classes as well would call the same method more than once.
    if (!isBaseClass)
        AddSerializationCallbackCommand<T>(klass, common, kSlotOnBeforeSerialize, list, true, false);
    MonoClass* parent = Api().mono_class_get_parent(klass);
    // The climb stops at the engine's script base classes and at the root object, whose fields are
    // not script data.
    if (parent && parent != common.GetClass(kCommonMonoBehaviour) && parent != common.GetClass(kCommonScriptableObject) &&
        parent != common.GetClass(kSlotSystemObject))
    {
        FieldCommandBuildContext parentContext = context;
        parentContext.klass = parent;
        // Base fields are appended to the same list at the same depth, because a base class is
        // part of the object and not nested in it.
        BuildFieldCommandsT<T>(parentContext, list, true);
    }
    void* iterator = nullptr;
    while (MonoClassField* field = Api().mono_class_get_fields(klass, &iterator))
    {
        ScriptFieldInfo info;
        info.field = field;
        info.type = Api().mono_field_get_type(field);
        info.fieldClass = Api().mono_class_from_mono_type(info.type);
        info.typeCode = Api().mono_type_get_type(info.type);
        info.flags = Api().mono_field_get_flags(field);
        info.name = Api().mono_field_get_name(field);
        info.key = context.key;
        info.depth = context.depth;
        info.commonClasses = context.commonClasses;
        // The class passed is the one that declares the field, so a class-wide attribute covers
        // the fields of that class and not those of a base or derived one.
        if (IsFieldSerialized(list, klass, context.depth, info, common))
            AddFieldCommand<T>(info, list);
    }
    if (!isBaseClass)
        AddSerializationCallbackCommand<T>(klass, common, kSlotOnAfterDeserialize, list, false, true);
}

// ---- the cache ------------------------------------------------------------------

template <class T>
void TransferScriptInstanceT(T& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* scriptCache)
{
    const TransferKindKey key = KeyOf<T>();
    const FieldCommandList* list = nullptr;
    // Handlers are instantiated for one transfer type, so a list may only run with the type it was
    // built for. Uncached kinds therefore skip the lookup and build their own.
    if constexpr (!kIsUncached<T>)
        list = GetCachedFieldCommands(scriptCache, key);
    // Declared outside the block because the cursor points into it until the run ends.
    FieldCommandList temporary;
    if (!list)
    {
        MonoManager* manager = GetMonoManagerPtr();
        // Without the manager or a class no commands can be built, and nothing is transferred.
        if (!manager || !klass)
            return;
        FieldCommandBuildContext context;
        context.klass = klass;
        context.commonClasses = &manager->GetCommonClasses();
        context.key = key;
        BuildFieldCommandsT<T>(context, temporary, false);
        list = &temporary;
    }
    // The cursor is local and the list is only read, so several instances can run through one
    // cached list at the same time.
    FieldCommandCursor cursor;
    cursor.first = list->commands.data();
    cursor.current = cursor.first;
    cursor.end = cursor.first + list->commands.size();
    cursor.remaining = list->commands.size();
    FieldTarget target;
    target.isObject = true;
    target.base = instance;
    RunFieldCommands(cursor, &transfer, target);
}

// Room for seven kinds, of which BuildScriptFieldCommandCache fills five. CacheFieldCommands
// ignores a kind that finds no room.
constexpr int kCacheEntryCount = 7;
} // namespace

// The command lists of one script class, one entry for each prepared key. It is filled before it
// is published and does not change afterwards, so pointers to its lists can be handed out without
// a lock and stay good until the cache is destroyed.
class ScriptFieldCommandCache
{
public:
    struct Entry
    {
        TransferKindKey key;
        FieldCommandList list;
    };
    // Only the first count entries are filled, and the lookup stops there.
    int count = 0;
    Entry entries[kCacheEntryCount];
};

namespace
{
// Needs a running Mono manager, since the common classes are taken from it without a test;
// GetCachedFieldCommands makes sure of that before it builds.
void CacheFieldCommands(ScriptFieldCommandCache& cache, MonoClass* klass, TransferKindKey key)
{
    if (cache.count >= kCacheEntryCount)
        return;
    FieldCommandBuildContext context;
    context.klass = klass;
    context.commonClasses = &GetMonoManager().GetCommonClasses();
    context.key = key;
    ScriptFieldCommandCache::Entry& entry = cache.entries[cache.count++];
    BuildFieldCommands(context, entry.list, false);
    entry.list.commands.shrink_to_fit();
    entry.key = key;
}
} // namespace

void BuildFieldCommands(const FieldCommandBuildContext& context, FieldCommandList& list, bool isBaseClass)
{
    // Turns the kind known at run time into the transfer type the handlers are compiled for. An
    // unknown kind adds no commands.
    switch (context.key.kind)
    {
    case kTransferKindStreamedRead: BuildFieldCommandsT<ReadKind>(context, list, isBaseClass); break;
    case kTransferKindStreamedReadSwapped: BuildFieldCommandsT<ReadSwappedKind>(context, list, isBaseClass); break;
    case kTransferKindStreamedWrite: BuildFieldCommandsT<WriteKind>(context, list, isBaseClass); break;
    case kTransferKindSafeRead: BuildFieldCommandsT<SafeBinaryRead>(context, list, isBaseClass); break;
    case kTransferKindProxy: BuildFieldCommandsT<ProxyTransfer>(context, list, isBaseClass); break;
    case kTransferKindRemap: BuildFieldCommandsT<RemapPPtrTransfer>(context, list, isBaseClass); break;
    default: break;
    }
}

ScriptFieldCommandCache* BuildScriptFieldCommandCache(MonoClass* klass)
{
    ScriptFieldCommandCache* cache = new ScriptFieldCommandCache;
    // Swapped reading is not among the prepared kinds. Its lookup finds no entry, and
    // TransferScriptInstanceT builds a temporary list for each such transfer.
    const uint8_t kinds[] = {kTransferKindStreamedRead, kTransferKindStreamedWrite, kTransferKindProxy,
                             kTransferKindRemap, kTransferKindSafeRead};
    for (uint8_t kind : kinds)
    {
        TransferKindKey key;
        key.kind = kind;
        key.referencesOnly = kind == kTransferKindRemap ? 1 : 0;
        CacheFieldCommands(*cache, klass, key);
    }
    return cache;
}

void DestroyScriptFieldCommandCache(ScriptFieldCommandCache* cache)
{
    delete cache;
}

const FieldCommandList* GetCachedFieldCommands(MonoScriptCache* scriptCache, TransferKindKey key)
{
    if (!scriptCache || !scriptCache->klass || !GetMonoManagerPtr())
        return nullptr;
    // The slot is a plain pointer in the script cache, so concurrent access to it goes through
    // atomic_ref. The acquire load pairs with the release in the exchange, and a thread that sees
    // the pointer also sees the finished lists.
    std::atomic_ref<ScriptFieldCommandCache*> slot(scriptCache->serializationCommands);
    ScriptFieldCommandCache* cache = slot.load(std::memory_order_acquire);
    while (!cache)
    {
        ScriptFieldCommandCache* built = BuildScriptFieldCommandCache(scriptCache->klass);
        ScriptFieldCommandCache* expected = nullptr;
        // Two threads may both build a cache, but only one pointer is stored. The strong exchange
        // fails only when the slot is already filled, and then expected holds the winner's
        // pointer: the loser deletes its own cache and uses that one. The loop therefore ends
        // after one pass.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_acq_rel))
            cache = built;
        else
        {
            DestroyScriptFieldCommandCache(built);
            cache = expected;
        }
    }
    for (int i = 0; i < cache->count; ++i)
        if (cache->entries[i].key == key)
            return &cache->entries[i].list;
    return nullptr;
}

// ---- field rules ----------------------------------------------------------------

bool IsArrayOrList(MonoClass* klass)
{
    // The type code is that of one-dimensional arrays, so a field such as int[,] is not taken for
    // an array here.
    return klass && (TypeCodeOfClass(klass) == kScriptTypeSZArray || Scripting::IsGenericList(klass));
}

// Decides whether a field takes part at all. It also sets the meta flags in info, on which
// AddFieldCommand relies, so it has to run first for each field.
bool IsFieldSerialized(FieldCommandList& list, MonoClass* klass, int depth, ScriptFieldInfo& info,
                       const CommonScriptingClasses& common)
{
    info.metaFlags = kMetaScriptField;
    if (info.flags & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized))
        return false;
    if (info.typeCode == kScriptTypeClass)
    {
        MonoClass* delegate = common.GetClass(kSlotMulticastDelegate);
        if (delegate && info.fieldClass && Api().mono_class_is_subclass_of(info.fieldClass, delegate, false))
            return false;
        // A class with a field of its own type, like a Node with a Node next, would nest without
        // end and the field is left out. Engine objects are exempt because they are stored as
        // references. Longer cycles, such as one through an array of Node, are ended by the depth
        // limit.
        if (info.fieldClass == klass && !IsEngineObjectClass(klass, common))
            return false;
    }
    // At the limit, class fields, arrays and lists are refused, references to engine objects
    // included. Numbers, strings and structs still pass: a struct cannot contain itself, so it
    // cannot keep a cycle going without a class or an array in between.
    if (depth >= kScriptFieldDepthLimit && (info.typeCode == kScriptTypeClass || IsArrayOrList(info.fieldClass)))
    {
        // The flag belongs to the list, so several fields refused in the same list give one
        // message.
        if (!list.depthErrorReported)
        {
            char message[1024];
            std::snprintf(message, sizeof(message),
                          "Serialization depth limit exceeded at '%s::%s'. There may be an object composition cycle in "
                          "one or more of your serialized classes.",
                          Api().mono_class_get_namespace(klass), Api().mono_class_get_name(klass));
            ErrorString(message);
            list.depthErrorReported = true;
        }
        return false;
    }
    if (info.name && std::strchr(info.name, '.'))
        return false;
    // A public field needs nothing more. Any other field needs the attribute on its declaring
    // class or on itself, and an attribute class that is not resolved is simply not asked for.
    if (Scripting::IsPublicField(info.flags))
        return true;
    if (MonoClass* serializePrivate = common.GetClass(kSlotSerializePrivateVariables))
        if (Scripting::ClassHasAttribute(klass, serializePrivate))
            return true;
    if (MonoClass* serializeField = common.GetClass(kSlotSerializeField))
        if (Scripting::FieldHasAttribute(klass, info.field, serializeField))
            return true;
    return false;
}

bool IsSerializableClass(const ScriptFieldInfo& info)
{
    MonoClass* klass = info.fieldClass;
    if (!klass)
        return false;
    // The conditions for storing a type field by field: marked serializable, possible to
    // instantiate, and from an assembly the manager knows. Core library types are refused in spite
    // of the mark, so a DateTime field gets no commands.
    if (!(Api().mono_class_get_flags(klass) & kClassSerializable))
        return false;
    if (Api().mono_kavio_class_is_abstract(klass) || Api().mono_kavio_class_is_interface(klass))
        return false;
    MonoImage* image = Api().mono_class_get_image(klass);
    if (image == Api().mono_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager && manager->GetAssemblyIndexFromImage(image) != -1;
}

void MakeFieldCommandArgs(FieldCommandArgs& args, const ScriptFieldInfo& info)
{
    args.field = info.field;
    args.name = info.name;
    args.typeName = info.fieldClass ? Api().mono_class_get_name(info.fieldClass) : "";
    args.fieldClass = info.fieldClass;
    args.typeCode = info.typeCode;
    // Mono counts field offsets from the start of the boxed object, for structs too. That is why
    // addresses are formed with the target's object flag and not by adding the offset alone.
    args.offset = int(Api().mono_field_get_offset(info.field));
    args.metaFlags = info.metaFlags | kMetaScriptField;
    // For a field that is no array, element and field are the same type; MakeArrayFieldCommandArgs
    // replaces both values for arrays.
    args.elementClass = info.fieldClass;
    args.elementTypeCode = info.typeCode;
}

void MakeArrayFieldCommandArgs(FieldCommandArgs& args, const ScriptFieldInfo& elementInfo)
{
    args.elementClass = elementInfo.fieldClass;
    args.elementTypeCode = elementInfo.typeCode;
}

void MakeScriptPPtrTypeName(char (&buffer)[128], MonoClass* klass)
{
    const char* name = klass ? Api().mono_class_get_name(klass) : "";
    const size_t length = std::strlen(name);
    // The limit fills the buffer exactly: 6 characters before the name, 120 for the name, 1 for
    // the closing bracket and 1 for the terminator make 128. A longer name is left out entirely,
    // not cut, which gives PPtr<$>.
    if (length > 120)
        name = "";
    std::snprintf(buffer, sizeof(buffer), "PPtr<$%s>", name);
}

void RunFieldCommands(FieldCommandCursor& cursor, void* transfer, const FieldTarget& target)
{
    FieldTransferState state;
    state.isObject = target.isObject;
    state.base = target.base;
    state.valueClass = target.valueClass;
    state.cursor = &cursor;
    state.transfer = transfer;
    while (cursor.current < cursor.end)
    {
        const FieldCommand* command = cursor.current;
        // The cursor moves on before the call, so a head's handler finds it at its own followers
        // and can move it further. Advancing afterwards would hand the head to itself as the first
        // element command.
        ++cursor.current;
        cursor.remaining = size_t(cursor.end - cursor.current);
        command->handler(command->args, state);
    }
}

// ---- the array accessor -----------------------------------------------------------

ScriptArrayAccessor::ScriptArrayAccessor(const FieldTarget& container, MonoClassField* field)
{
    MonoType* type = Api().mono_field_get_type(field);
    if (Api().mono_type_get_type(type) == kScriptTypeSZArray)
    {
        // A plain array is held directly by the field, so the container given is the one to read
        // and write.
        m_ItemsField = field;
        m_Container = container;
        m_ElementClass = Api().mono_type_get_class(type);
        return;
    }
    m_IsPlainArray = false;
    MonoClass* listClass = Api().mono_class_from_mono_type(type);
    // A list is reached in two steps: its inner array and size are fields of the list object, and
    // the list object is a field of the real container. The accessor works on the list and
    // remembers the real container as parent.
    m_ItemsField = Scripting::GetListItemsField(listClass);
    if (!m_ItemsField)
        return;
    m_SizeField = Api().mono_class_get_field_from_name(listClass, "_size");
    m_ElementClass = Api().mono_type_get_class(Api().mono_field_get_type(m_ItemsField));
    m_ParentField = field;
    m_ParentContainer = container;
    m_Container.isObject = true;
    if (container.base)
    {
        char* slot = FieldAddress(int(Api().mono_field_get_offset(field)), container.isObject, container.base);
        MonoObject* list = LoadReference(slot);
        // A missing list is created here but not yet put into the field; SetArray does that, so a
        // field that is only looked at keeps its null.
        if (!list)
        {
            list = Api().mono_object_new(Api().mono_domain_get(), listClass);
            Scripting::RunDefaultConstructor(list);
        }
        m_Container.base = list;
    }
}

ScriptArrayRef ScriptArrayAccessor::GetArray() const
{
    ScriptArrayRef ref;
    if (!m_ItemsField || !m_Container.base)
        return ref;
    char* slot = FieldAddress(int(Api().mono_field_get_offset(m_ItemsField)), m_Container.isObject, m_Container.base);
    ref.array = reinterpret_cast<MonoArray*>(LoadReference(slot));
    if (!ref.array)
        return ref;
    if (m_IsPlainArray)
        ref.count = Scripting::GetArrayLength(ref.array);
    else if (m_SizeField)
    {
        int size = 0;
        // The list is an object and its base is the object's start, so the offset is added as it
        // is.
        std::memcpy(&size, static_cast<char*>(m_Container.base) + Api().mono_field_get_offset(m_SizeField), sizeof(size));
        const int length = Scripting::GetArrayLength(ref.array);
        // The size is kept within the inner array, so loops over the count stay inside it. With an
        // inner array of length 4, a size of 3 gives 3, a size of 9 gives 4 and a negative size
        // gives 0.
        ref.count = size < 0 ? 0 : (size > length ? length : size);
    }
    return ref;
}

void ScriptArrayAccessor::SetArray(const ScriptArrayRef& ref) const
{
    if (!m_ItemsField || !m_Container.base)
        return;
    char* slot = FieldAddress(int(Api().mono_field_get_offset(m_ItemsField)), m_Container.isObject, m_Container.base);
    StoreReference(slot, reinterpret_cast<MonoObject*>(ref.array));
    if (m_IsPlainArray)
        return;
    // The size is written along with the inner array, as the list would otherwise go on using its
    // old number of elements with the new array. A count of -1 is stored as 0.
    if (m_SizeField)
    {
        const int size = ref.count < 0 ? 0 : ref.count;
        std::memcpy(static_cast<char*>(m_Container.base) + Api().mono_field_get_offset(m_SizeField), &size, sizeof(size));
    }
    // Puts the list object into the field last, when its contents are complete. This is what keeps
    // a list that the constructor had to create.
    if (m_ParentContainer.base)
    {
        char* parentSlot = FieldAddress(int(Api().mono_field_get_offset(m_ParentField)), m_ParentContainer.isObject,
                                        m_ParentContainer.base);
        StoreReference(parentSlot, static_cast<MonoObject*>(m_Container.base));
    }
}

// ---- entry points -------------------------------------------------------------------

void TransferScriptInstance(StreamedBinaryWrite<false>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache)
{
    // The overload picked by the caller's transfer type fixes T, and with it the key looked up and
    // the handlers that run.
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}
void TransferScriptInstance(StreamedBinaryRead<false>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache)
{
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}
// For data in the other byte order. It has a key of its own because its number arrays and packed
// colours need the extra swaps.
void TransferScriptInstance(StreamedBinaryRead<true>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache)
{
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}
void TransferScriptInstance(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}
// Describes the layout of the fields, so callbacks stay silent and a container without elements
// still declares one.
void TransferScriptInstance(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* scriptCache)
{
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}
// Visits references only: fields that hold none have no command in its list, so ordinary values
// are neither read nor changed.
void TransferScriptInstance(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache)
{
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}

void TransferScriptInstance(StreamedBinaryWrite<true>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache)
{
    TransferScriptInstanceT(transfer, instance, klass, scriptCache);
}
