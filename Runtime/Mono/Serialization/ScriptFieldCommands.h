#pragma once

// Script fields in serialized data. A script class has no transfer routine of
// its own: once per class and transfer kind its serializable fields become a
// flat list of field commands (a handler and its argument block), and every
// transfer of an instance runs that list against the managed object. Nested
// serializable classes and arrays of them are flattened into the list: their
// command is followed by the commands of the element class, and its count
// says how many follow.
//
// Lists are built and run on the thread doing the transfer (the main thread,
// or the loading thread for reads), which must be attached to the runtime.
// A class's cached lists are installed once with a compare-and-swap and are
// read-only afterwards.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

struct CommonScriptingClasses;
struct MonoScriptCache;
class ProxyTransfer;
class RemapPPtrTransfer;
class SafeBinaryRead;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

// Low byte the transfer kind, high byte 1 for "references only".
enum TransferKind : uint8_t
{
    kTransferKindStreamedRead = 1,
    kTransferKindStreamedReadSwapped = 2,
    kTransferKindStreamedWrite = 3,
    kTransferKindSafeRead = 5,
    kTransferKindProxy = 6,
    kTransferKindRemap = 7
};

struct TransferKindKey
{
    uint8_t kind = 0;
    uint8_t referencesOnly = 0;
    uint16_t Value() const { return uint16_t(kind | (referencesOnly << 8)); }
    bool operator==(const TransferKindKey& other) const
    {
        return kind == other.kind && referencesOnly == other.referencesOnly;
    }
};
static_assert(sizeof(TransferKindKey) == 2, "the key is two bytes");

// Element type codes of the runtime's type metadata that the field rules use.
enum ScriptTypeCode : int
{
    kScriptTypeBoolean = 0x02,
    kScriptTypeUInt8 = 0x05,
    kScriptTypeInt32 = 0x08,
    kScriptTypeFloat = 0x0c,
    kScriptTypeDouble = 0x0d,
    kScriptTypeString = 0x0e,
    kScriptTypeValueType = 0x11,
    kScriptTypeClass = 0x12,
    kScriptTypeSZArray = 0x1d
};

struct FieldCommandArgs;
struct FieldTransferState;
typedef void (*FieldCommandHandler)(const FieldCommandArgs& args, FieldTransferState& state);

// The argument block of one command. Pointer members are 8 bytes here (the
// design's 4-byte words); the block is never stored as bytes.
struct FieldCommandArgs
{
    MonoClassField* field = nullptr;
    const char* name = nullptr;
    const char* typeName = nullptr;
    MonoClass* fieldClass = nullptr;
    int typeCode = 0;
    int offset = 0;
    int metaFlags = 0;
    MonoClass* elementClass = nullptr;
    int elementTypeCode = 0;
    const char* elementClassName = nullptr;
    FieldCommandHandler elementHandler = nullptr;
    int elementCommandCount = 0;
    // Serialization callback commands: the method and which of the two it is.
    MonoMethod* callback = nullptr;
    uint8_t before = 0;
    uint8_t after = 0;
};

struct FieldCommand
{
    FieldCommandHandler handler = nullptr;
    FieldCommandArgs args;
};

struct FieldCommandList
{
    std::vector<FieldCommand> commands;
    bool depthErrorReported = false;

    void PushBack(const FieldCommand& command) { commands.push_back(command); }
    void Append(const FieldCommandList& other)
    {
        commands.insert(commands.end(), other.commands.begin(), other.commands.end());
    }
    size_t Size() const { return commands.size(); }
};

struct FieldCommandCursor
{
    const FieldCommand* first = nullptr;
    const FieldCommand* current = nullptr;
    const FieldCommand* end = nullptr;
    size_t remaining = 0;
};

// Where a command range runs: a managed object, or raw value memory (a struct
// stored inline or an array element), whose fields lie one object header
// earlier than the runtime's offsets say.
struct FieldTarget
{
    bool isObject = true;
    void* base = nullptr;
    MonoClass* valueClass = nullptr;
};

struct FieldTransferState
{
    bool isObject = true;
    void* base = nullptr;
    MonoClass* valueClass = nullptr;
    FieldCommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    void* extra = nullptr;
};

// The record a list builder fills for each candidate field.
struct ScriptFieldInfo
{
    MonoClassField* field = nullptr;
    MonoClass* fieldClass = nullptr;
    MonoType* type = nullptr;
    int typeCode = 0;
    uint32_t flags = 0;
    const char* name = nullptr;
    TransferKindKey key;
    int metaFlags = 0;
    int depth = 0;
    const CommonScriptingClasses* commonClasses = nullptr;
};

struct FieldCommandBuildContext
{
    MonoClass* klass = nullptr;
    const CommonScriptingClasses* commonClasses = nullptr;
    int depth = 0;
    TransferKindKey key;
};

// The managed array behind an array or List field; count -1: no array.
struct ScriptArrayRef
{
    MonoArray* array = nullptr;
    int count = -1;
};

// Reads and replaces the array behind an array field or a List field of one
// container. A List field that is null gets a new list object (stored into
// the field only by SetArray).
class ScriptArrayAccessor
{
public:
    ScriptArrayAccessor(const FieldTarget& container, MonoClassField* field);
    ScriptArrayRef GetArray() const;
    void SetArray(const ScriptArrayRef& ref) const;
    MonoClass* GetElementClass() const { return m_ElementClass; }

private:
    MonoClassField* m_ItemsField = nullptr;
    FieldTarget m_Container;
    MonoClass* m_ElementClass = nullptr;
    bool m_IsPlainArray = true;
    MonoClassField* m_ParentField = nullptr;
    FieldTarget m_ParentContainer;
    MonoClassField* m_SizeField = nullptr;
};

// The depth at which class and array fields are no longer walked.
constexpr int kScriptFieldDepthLimit = 8;

bool IsFieldSerialized(FieldCommandList& list, MonoClass* klass, int depth, ScriptFieldInfo& info,
                       const CommonScriptingClasses& common);
bool IsSerializableClass(const ScriptFieldInfo& info);
bool IsArrayOrList(MonoClass* klass);
void MakeFieldCommandArgs(FieldCommandArgs& args, const ScriptFieldInfo& info);
void MakeArrayFieldCommandArgs(FieldCommandArgs& args, const ScriptFieldInfo& elementInfo);
// "PPtr<$" + the class name + ">" into a 128-byte buffer; a name too long for
// it gives the bare "PPtr<$>", which every reader accepts for a reference.
void MakeScriptPPtrTypeName(char (&buffer)[128], MonoClass* klass);

// Appends the commands of a class for the context's kind.
void BuildFieldCommands(const FieldCommandBuildContext& context, FieldCommandList& list, bool isBaseClass);
// Runs a command range against a target.
void RunFieldCommands(FieldCommandCursor& cursor, void* transfer, const FieldTarget& target);

// The per-class cache of lists (keys 1, 3, 6, 263, 5; key 2 is never cached).
class ScriptFieldCommandCache;
const FieldCommandList* GetCachedFieldCommands(MonoScriptCache* scriptCache, TransferKindKey key);
ScriptFieldCommandCache* BuildScriptFieldCommandCache(MonoClass* klass);
// Frees a cache and its lists (null does nothing); called by MonoScriptCache.
void DestroyScriptFieldCommandCache(ScriptFieldCommandCache* cache);

// The entry points MonoBehaviour's transfers call after their native fields,
// when a managed instance exists. `scriptCache` may be null (a temporary
// list is then built for the call).
void TransferScriptInstance(StreamedBinaryWrite<false>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache);
void TransferScriptInstance(StreamedBinaryRead<false>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache);
void TransferScriptInstance(StreamedBinaryRead<true>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache);
void TransferScriptInstance(SafeBinaryRead& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* scriptCache);
void TransferScriptInstance(ProxyTransfer& transfer, MonoObject* instance, MonoClass* klass, MonoScriptCache* scriptCache);
void TransferScriptInstance(RemapPPtrTransfer& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache);
// Big-endian data for tools and tests (read back by StreamedBinaryRead<true>);
// its list is built for every call.
void TransferScriptInstance(StreamedBinaryWrite<true>& transfer, MonoObject* instance, MonoClass* klass,
                            MonoScriptCache* scriptCache);
