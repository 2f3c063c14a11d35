/*
 * Lets a test build managed objects, fill their fields by name, and send them through the binary,
 * type tree and tolerant transfers. A typical path makes an instance, sets its fields, writes it
 * to bytes, reads those into a second instance and compares the fields. For the tolerant read, a
 * tree built from the class that wrote the bytes describes their layout. Other helpers turn trees,
 * command lists and logs into text or counts that a test can compare. The lookups go through the
 * running MonoManager, so scripting must be started first.
 */
#pragma once

// Helpers of the script field tests: instances of the game assembly's
// classes, their fields, and their transfers through every kind.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"

namespace ScriptFieldsTesting
{
inline ScriptingRuntimeAPI& Api()
{
    return KAVIO_RUNTIME;
}

inline MonoClass* GameClass(const char* name)
{
    return GetMonoManager().GetScriptingTypeRegistry().GetClass("SerializationScripts.dll", "Game", name);
}

inline MonoClass* EngineClass(const char* name)
{
    return Scripting::GetEngineClass(name);
}

// A new instance with its constructor run (field initialisers).
inline MonoObject* New(MonoClass* klass)
{
    MonoObject* object = Api().mono_object_new(Api().mono_domain_get(), klass);
    Scripting::RunDefaultConstructor(object);
    return object;
}

inline MonoClassField* Field(MonoObject* object, const char* name)
{
    MonoClass* klass = Api().mono_object_get_class(object);
    // Goes from the object's own class up through its parents, so a field of the derived class
    // hides one of the same name in a base.
    for (; klass; klass = Api().mono_class_get_parent(klass))
        if (MonoClassField* field = Api().mono_class_get_field_from_name(klass, name))
            return field;
    // This marks the test as failed but does not stop it; the caller carries on with a null field.
    ADD_FAILURE() << "no field " << name;
    return nullptr;
}

// For value-type fields, where the runtime takes the address of the value. V must have exactly the
// field's size, so name it when a literal would deduce another type: Set<float>(object, "x", 1),
// not an int.
template <class V>
inline void Set(MonoObject* object, const char* name, V value)
{
    Api().mono_field_set_value(object, Field(object, name), &value);
}

// For reference fields, where the runtime takes the object pointer itself and not its address;
// null clears the field.
inline void SetRef(MonoObject* object, const char* name, void* value)
{
    Api().mono_field_set_value(object, Field(object, name), value);
}

template <class V>
inline V Get(MonoObject* object, const char* name)
{
    // The runtime writes as many bytes as the field has, so V must match its size. For a reference
    // field those bytes are the object pointer, which is how GetRef uses this.
    V value {};
    Api().mono_field_get_value(object, Field(object, name), &value);
    return value;
}

inline MonoObject* GetRef(MonoObject* object, const char* name)
{
    return Get<MonoObject*>(object, name);
}

inline std::string GetString(MonoObject* object, const char* name)
{
    return Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(GetRef(object, name)));
}

inline void SetString(MonoObject* object, const char* name, const char* text)
{
    SetRef(object, name, Scripting::StdStringToManaged(text));
}

// Copies the values as one block, so V must match the managed element's size and layout and hold
// no managed references, which need the element-wise store of RefArray.
template <class V>
inline MonoArray* ValueArray(MonoClass* elementClass, const std::vector<V>& values)
{
    MonoArray* array = Scripting::NewArray(elementClass, int(values.size()));
    // An empty array has no element 0 whose address could be taken.
    if (!values.empty())
        std::memcpy(Scripting::GetArrayElementAddress(array, int(sizeof(V)), 0), values.data(), values.size() * sizeof(V));
    return array;
}

inline MonoArray* RefArray(MonoClass* elementClass, const std::vector<MonoObject*>& values)
{
    MonoArray* array = Scripting::NewArray(elementClass, int(values.size()));
    // Null entries are allowed and give null slots.
    for (size_t i = 0; i < values.size(); ++i)
        Scripting::SetArrayElementRef(array, int(i), values[i]);
    return array;
}

// A List<T> object holding the array's elements.
inline MonoObject* NewList(MonoObject* owner, const char* field, MonoArray* items, int count)
{
    // The field's declared type supplies the closed List<T> class, so the caller need not name it;
    // `items` must be an array of that same T.
    MonoClass* listClass = Api().mono_class_from_mono_type(Api().mono_field_get_type(Field(owner, field)));
    MonoObject* list = New(listClass);
    Api().mono_field_set_value(list, Scripting::GetListItemsField(listClass), items);
    // The size is set apart from the array, so a list with spare capacity can be made: four items
    // with a count of 2 give a list of two elements.
    Api().mono_field_set_value(list, Api().mono_class_get_field_from_name(listClass, "_size"), &count);
    SetRef(owner, field, list);
    return list;
}

inline MonoArray* ListItems(MonoObject* list, int* count)
{
    // The array returned is the list's whole storage and may be longer than `count`; only the
    // first `count` elements belong to the list.
    MonoClass* listClass = Api().mono_object_get_class(list);
    MonoArray* items = nullptr;
    Api().mono_field_get_value(list, Scripting::GetListItemsField(listClass), &items);
    Api().mono_field_get_value(list, Api().mono_class_get_field_from_name(listClass, "_size"), count);
    return items;
}

inline std::vector<UInt8> Write(MonoObject* instance, MonoScriptCache* cache = nullptr, UInt32 flags = 0)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    StreamedBinaryWrite<false> writer(flags);
    writer.Init(provider);
    TransferScriptInstance(writer, instance, Api().mono_object_get_class(instance), cache);
    // Must come before the bytes are used, as it ends the writer's output into the vector.
    writer.FinishWriting();
    return bytes;
}

inline std::vector<UInt8> WriteBigEndian(MonoObject* instance)
{
    std::vector<UInt8> bytes;
    MemoryStreamWriter provider(bytes);
    // The byte-swapping writer: on a little-endian machine an int of 1 comes out as 0, 0, 0, 1.
    // Read such bytes back with Read<true>.
    StreamedBinaryWrite<true> writer;
    writer.Init(provider);
    TransferScriptInstance(writer, instance, Api().mono_object_get_class(instance), nullptr);
    writer.FinishWriting();
    return bytes;
}

// kSwap must match the writer: false for Write, true for WriteBigEndian. The result is false when
// the reader ran past the end of the bytes; bytes left over are not reported, and the instance may
// have been changed in either case.
template <bool kSwap>
inline bool Read(MonoObject* instance, const std::vector<UInt8>& bytes, MonoScriptCache* cache = nullptr, UInt32 flags = 0)
{
    MemoryStreamReader provider(bytes);
    StreamedBinaryRead<kSwap> reader(flags);
    reader.Init(provider, 0, bytes.size());
    TransferScriptInstance(reader, instance, Api().mono_object_get_class(instance), cache);
    return !reader.GetCachedReader().IsOutOfBounds();
}

// The type tree of a script behaviour: its fields below a "Base" node.
inline void BuildTree(MonoClass* klass, MonoObject* instance, TypeTree& tree)
{
    // Drops earlier nodes, so one tree can be used for several classes.
    tree.Reset();
    ProxyTransfer proxy(tree, 0, nullptr, 0);
    proxy.OpenNode("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptInstance(proxy, instance, klass, nullptr);
    proxy.CloseNode();
}

inline void SafeRead(MonoObject* instance, const std::vector<UInt8>& bytes, const TypeTree& stored, UInt32 flags = 0)
{
    MemoryStreamReader provider(bytes);
    SafeBinaryRead reader(flags);
    reader.Init(provider, 0, bytes.size(), stored);
    ConversionFunction conversion = nullptr;
    // The names must equal those BuildTree gives the root. Unless the root is found with its type
    // unchanged, the instance is not touched and no failure is recorded, so a test has to check
    // the fields.
    if (reader.EnterField("Base", "MonoBehaviour", &conversion) > 0)
    {
        TransferScriptInstance(reader, instance, Api().mono_object_get_class(instance), nullptr);
        reader.LeaveField();
    }
}

// "name type" lines, two spaces of indentation a level.
inline void Dump(const TypeTree& node, int depth, std::string& out)
{
    // A node "x" of type "float" at depth 1 gives "  x float".
    out += std::string(size_t(depth) * 2, ' ') + node.m_Name + " " + node.m_Type + "\n";
    for (const TypeTree& child : node.m_Children)
        Dump(child, depth + 1, out);
}

inline std::string Dump(const TypeTree& tree)
{
    std::string out;
    // The root's own line is left out and its children start without indentation.
    for (const TypeTree& child : tree.m_Children)
        Dump(child, 0, out);
    return out;
}

// One field's node and what is below it, with the byte sizes, versions and
// meta flags.
inline void DumpWithFlags(const TypeTree& node, int depth, std::string& out)
{
    char line[256];
    std::snprintf(line, sizeof(line), "%s%s %s size %d version %d flags 0x%x\n", std::string(size_t(depth) * 2, ' ').c_str(),
                  node.m_Name.c_str(), node.m_Type.c_str(), int(node.m_ByteSize), int(node.m_Version),
                  unsigned(node.m_MetaFlag));
    out += line;
    for (const TypeTree& child : node.m_Children)
        DumpWithFlags(child, depth + 1, out);
}

inline std::string DumpField(const TypeTree& tree, const char* name)
{
    std::string out;
    // Looks at direct children only; an unknown name gives an empty string.
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            DumpWithFlags(child, 0, out);
    return out;
}

// The first direct child of that name, or null. The pointer leads into the given tree, so it must
// not outlive it or be kept across a rebuild.
inline const TypeTree* Child(const TypeTree& node, const char* name)
{
    for (const TypeTree& child : node.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// The names of a list's commands with, for those that own following
// commands, their count.
inline std::string CommandNames(MonoClass* klass, uint8_t kind, uint8_t referencesOnly = 0)
{
    // Builds a fresh list from a key made here, so a test can look at the commands without
    // transferring an instance.
    FieldCommandBuildContext context;
    context.klass = klass;
    context.commonClasses = &GetMonoManager().GetCommonClasses();
    context.key.kind = kind;
    context.key.referencesOnly = referencesOnly;
    FieldCommandList list;
    BuildFieldCommands(context, list, false);
    std::string names;
    for (const FieldCommand& command : list.commands)
    {
        if (!names.empty())
            names += " ";
        // A command without a name is shown by its `before` flag. Commands a, an unnamed one with
        // the flag set, and b owning two others start the text as "a <before> b(2)", and the two
        // owned ones follow as entries of their own.
        names += command.args.name ? command.args.name : (command.args.before ? "<before>" : "<after>");
        if (command.args.elementCommandCount)
            names += "(" + std::to_string(command.args.elementCommandCount) + ")";
    }
    return names;
}

// Takes ints so that tests can list plain literals; each keeps its low eight bits, so 255 and -1
// both give 0xFF.
inline std::vector<UInt8> Bytes(std::initializer_list<int> values)
{
    std::vector<UInt8> bytes;
    for (int value : values)
        bytes.push_back(UInt8(value));
    return bytes;
}

// How many log entries hold the fragment.
inline int Logged(const ScopedLogRecorder& log, const std::string& fragment)
{
    int count = 0;
    for (const ScopedLogRecorder::Entry& entry : log.Entries())
        count += entry.text.find(fragment) != std::string::npos;
    return count;
}
} // namespace ScriptFieldsTesting
