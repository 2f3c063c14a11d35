// Calls between the network layer and scripts: RPC arguments against the
// method's declaration, arriving calls, OnNetworkInstantiate and
// OnSerializeNetworkView.
//
// Every count read from a call is checked against the bits the call still
// holds before an array is made for it; a call shorter than its method's
// parameters runs nothing.

#include "Runtime/Network/NetworkScripts.h"

#include <cstring>
#include <vector>

#include "PlatformLayers/NetworkTransport/StringCompressor.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkLog.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

using NetworkTransport::BitStream;

namespace
{
// The runtime's type codes of the parameters the encodings know.
enum
{
    // Compared with the result of mono_type_get_type, so the values must match the runtime's own.
    // A parameter whose code is not listed stays unsupported.
    kTypeBoolean = 0x02,
    kTypeU1 = 0x05,
    kTypeI4 = 0x08,
    kTypeR4 = 0x0c,
    kTypeString = 0x0e,
    kTypeValueType = 0x11,
    kTypeSZArray = 0x1d,
};


// One declared parameter as the encoder and decoder see it. The defaults mean unsupported, so a
// type that Parameters does not recognise is refused when sending and fails when receiving.
struct Parameter
{
    ParameterKind kind = kKindUnsupported;
    MonoClass* klass = nullptr;
    // Arrays: the element's kind, class and size in memory.
    ParameterKind element = kKindUnsupported;
    MonoClass* elementClass = nullptr;
    // Stays 0 for element types that cannot be copied as raw memory; Parameters then marks the
    // whole array unsupported.
    int elementSize = 0;
};

MonoClass* CommonClass(int slot)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->GetCommonClasses().GetClass(slot) : nullptr;
}

MonoClass* EngineClass(const char* name)
{
    return Scripting::GetEngineClass(name, true);
}

// Maps by class identity, without conversion: an enum has its own class and so does not count as
// an int.
ParameterKind ValueKind(MonoClass* klass)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    // Must come first. The class lookups below can yield null, and a null class would otherwise
    // compare equal to one of them.
    if (!klass)
        return kKindUnsupported;
    if (klass == api.mono_get_boolean_class())
        return kKindBool;
    if (klass == api.mono_get_byte_class())
        return kKindByte;
    if (klass == api.mono_get_int32_class())
        return kKindInt;
    if (klass == api.mono_get_single_class())
        return kKindFloat;
    if (klass == api.mono_get_string_class())
        return kKindString;
    if (klass == CommonClass(kCommonNetworkPlayer))
        return kKindPlayer;
    if (klass == EngineClass("NetworkViewID"))
        return kKindViewID;
    if (klass == EngineClass("Vector3"))
        return kKindVector3;
    if (klass == EngineClass("Quaternion"))
        return kKindQuaternion;
    if (klass == CommonClass(kCommonNetworkMessageInfo))
        return kKindInfo;
    return kKindUnsupported;
}

// The element size in memory and on the wire, because arrays are copied as one block: ten Vector3
// take 120 bytes. Strings, message infos and nested arrays give 0 and so cannot be array elements.
int ElementSize(ParameterKind kind)
{
    switch (kind)
    {
    case kKindBool:
    case kKindByte: return 1;
    case kKindInt:
    case kKindFloat:
    case kKindPlayer: return 4;
    case kKindVector3:
    case kKindViewID: return 12;
    case kKindQuaternion: return 16;
    default: return 0;
    }
}

// Lists the parameters in declaration order. Sender and receiver both work from this list, as the
// stream itself carries no type information. A method without a signature looks like one without
// parameters.
std::vector<Parameter> Parameters(MonoMethod* method)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    std::vector<Parameter> out;
    MonoMethodSignature* signature = api.mono_method_signature(method);
    if (!signature)
        return out;
    // The runtime keeps its place in this variable; it has to start as null, and a null type ends
    // the list.
    void* iterator = nullptr;
    while (MonoType* type = api.mono_signature_get_params(signature, &iterator))
    {
        Parameter parameter;
        parameter.klass = api.mono_class_from_mono_type(type);
        const int code = api.mono_type_get_type(type);
        if (code == kTypeSZArray)
        {
            parameter.elementClass = parameter.klass ? api.mono_class_get_element_class(parameter.klass) : nullptr;
            parameter.element = ValueKind(parameter.elementClass);
            parameter.elementSize = ElementSize(parameter.element);
            parameter.kind = parameter.elementSize > 0 ? kKindArray : kKindUnsupported;
        }
        else if (code == kTypeBoolean || code == kTypeI4 || code == kTypeR4 || code == kTypeString ||
                 code == kTypeValueType)
        {
            parameter.kind = ValueKind(parameter.klass);
            // Bytes are accepted as array elements only, never as a single parameter.
            if (parameter.kind == kKindByte)
                parameter.kind = kKindUnsupported;
        }
        else if (code == kTypeU1)
            parameter.kind = kKindUnsupported;
        out.push_back(parameter);
    }
    return out;
}

const char* ClassName(MonoClass* klass)
{
    return klass ? KAVIO_RUNTIME.mono_class_get_name(klass) : "null";
}

// Answers false as well when the RPC attribute class itself cannot be found, so no method then
// counts as an RPC.
bool HasRPCAttribute(MonoMethod* method)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoClass* rpc = CommonClass(kCommonRPC);
    MonoCustomAttrInfo* attributes = rpc ? api.mono_custom_attrs_from_method(method) : nullptr;
    if (!attributes)
        return false;
    const bool has = api.mono_custom_attrs_has_attr(attributes, rpc) != 0;
    // The attribute info belongs to the caller and has to be freed after the query.
    api.mono_custom_attrs_free(attributes);
    return has;
}

// The script components of the game object, in component order.
std::vector<MonoBehaviour*> Scripts(Kavio::GameObject& gameObject)
{
    std::vector<MonoBehaviour*> scripts;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Kavio::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component && component->IsDerivedFrom(int(ClassID::MonoBehaviour)))
            scripts.push_back(static_cast<MonoBehaviour*>(component));
    }
    return scripts;
}

// Callers go on to the next script after kNone, but give up the whole call after kFailed.
enum class Lookup
{
    kNone,
    kFound,
    kFailed,
};

// The method `name` of one script: found with the attribute, absent, or a
// failure that ends the search (logged).
Lookup FindRPCMethod(MonoBehaviour& script, const std::string& name, ScriptingMethod*& method)
{
    MonoScriptCache* cache = script.GetScriptCache();
    if (!cache || !cache->klass)
    {
        NetworkError("RPC call failed because the script couldn't be loaded. The function was '%s'.", name.c_str());
        return Lookup::kFailed;
    }
    const auto found = cache->methodsByName.find(name);
    // Absence is not logged here, since another script on the object may have the method. The
    // callers report it once no script has turned out to have it.
    if (found == cache->methodsByName.end())
        return Lookup::kNone;
    if (!HasRPCAttribute(found->second->method))
    {
        NetworkError("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to "
                     "add the RPC attribute in front of the function declaration",
                     name.c_str(), ClassName(cache->klass));
        return Lookup::kFailed;
    }
    method = found->second;
    return Lookup::kFound;
}

// Checks the arguments against one method's declaration; writes them when
// `out` is given.
bool CheckArguments(const std::string& name, ScriptingMethod& method, MonoArray* arguments, BitStream* out)
{
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    const std::vector<Parameter> parameters = Parameters(method.method);
    const int supplied = Scripting::GetArrayLengthOrZero(arguments);
    const int declared = int(parameters.size());
    // One argument fewer than declared is allowed for a trailing NetworkMessageInfo. With three
    // declared parameters, two or three arguments pass this test, while one or four fail.
    if (supplied != declared && supplied != declared - 1)
    {
        NetworkError("Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc "
                     "declaration. Expected %d but got %d parameters.",
                     name.c_str(), declared, supplied);
        return false;
    }
    for (int i = 0; i < declared; ++i)
    {
        const Parameter& parameter = parameters[size_t(i)];
        // Reached for the last parameter at most, the one the receiver fills in. If that is not a
        // NetworkMessageInfo, an argument is really missing.
        if (i >= supplied)
        {
            if (parameter.kind != kKindInfo)
            {
                NetworkError("Sending RPC '%s' failed because the number of supplied parameters doesn't match the "
                             "RPC declaration. Expected %d but got %d parameters.",
                             name.c_str(), declared, supplied);
                return false;
            }
            continue;
        }
        MonoObject* argument = Scripting::GetArrayElementRef(arguments, i);
        // Null is refused for strings and arrays too: the class check below needs an object, and
        // the encoding has no form for null.
        if (!argument)
        {
            NetworkError("Sending RPC failed because '%s' parameter %d was null", name.c_str(), i);
            return false;
        }
        MonoClass* given = api.mono_object_get_class(argument);
        // The classes must be identical, so an int given for a float is refused. The receiver
        // decodes by its own declaration and could not notice the difference.
        if (given != parameter.klass)
        {
            NetworkError("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. Expected '%s' "
                         "but got '%s'",
                         name.c_str(), i, ClassName(parameter.klass), ClassName(given));
            return false;
        }
        // A NetworkMessageInfo is refused when the caller supplies it, because the receiver builds
        // it from the arriving call.
        if (parameter.kind == kKindUnsupported || parameter.kind == kKindInfo)
        {
            NetworkError("Sending RPC failed because '%s' parameter %d (%s) is not supported.", name.c_str(), i,
                         ClassName(parameter.klass));
            return false;
        }
        // Without an output stream the arguments are checked only; PackRPCArguments uses this for
        // further scripts that have the same method.
        if (!out)
            continue;
        if (parameter.kind == kKindString)
        {
            const std::string text = Scripting::ManagedStringToStdString(reinterpret_cast<MonoString*>(argument));
            if (text.size() > NetworkTransport::kDefaultStringLimit)
                NetworkError("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
            NetworkTransport::EncodeString(text, NetworkTransport::kDefaultStringLimit, *out);
        }
        else if (parameter.kind == kKindArray)
        {
            MonoArray* array = reinterpret_cast<MonoArray*>(argument);
            const int count = Scripting::GetArrayLengthOrZero(array);
            // An empty array has no first element to take the address of, so it passes null and
            // just its count is written.
            WriteRPCArgumentArray(parameter.elementSize, count,
                                  count > 0 ? Scripting::GetArrayElementAddress(array, parameter.elementSize, 0)
                                            : nullptr,
                                  *out);
        }
        else
            WriteRPCArgumentValue(parameter.kind, api.mono_object_unbox(argument), *out);
    }
    return true;
}

// One argument read into storage (values) or made (strings and arrays).
bool ReadArgument(BitStream& in, const Parameter& parameter, std::vector<uint8_t>& storage, MonoObject*& object)
{
    // Each case must read exactly what WriteRPCArgumentValue, WriteRPCArgumentArray or
    // EncodeString wrote for that kind; one wrong width would shift all arguments after it. Values
    // end up in storage, strings and arrays in object.
    switch (parameter.kind)
    {
    case kKindBool:
    {
        bool value = false;
        if (!in.Read(value))
            return false;
        // On the wire a bool is a single bit, but the runtime expects it as one byte in memory.
        storage.assign(1, value ? 1 : 0);
        return true;
    }
    case kKindInt:
    case kKindPlayer:
    {
        int32_t value = 0;
        if (!in.Read(value))
            return false;
        storage.resize(4);
        std::memcpy(storage.data(), &value, 4);
        return true;
    }
    case kKindFloat:
    case kKindVector3:
    case kKindQuaternion:
    {
        // A float, Vector3 or Quaternion is 1, 3 or 4 floats in a row, giving 4, 12 or 16 bytes of
        // storage.
        const int count = parameter.kind == kKindFloat ? 1 : parameter.kind == kKindVector3 ? 3 : 4;
        storage.resize(size_t(4 * count));
        for (int i = 0; i < count; ++i)
        {
            float value = 0;
            if (!in.Read(value))
                return false;
            std::memcpy(storage.data() + 4 * i, &value, 4);
        }
        return true;
    }
    case kKindViewID:
    {
        NetworkViewID id;
        if (!ReadCompactViewID(in, id))
            return false;
        storage.resize(sizeof(id));
        std::memcpy(storage.data(), &id, sizeof(id));
        return true;
    }
    case kKindString:
    {
        std::string text;
        if (!NetworkTransport::DecodeString(text, NetworkTransport::kDefaultStringLimit, in))
            return false;
        object = reinterpret_cast<MonoObject*>(Scripting::StringToManaged(text));
        return true;
    }
    case kKindArray:
    {
        int32_t count = 0;
        // The count comes from the sender and is tested before memory is reserved: 1000 Vector3
        // need 12000 bytes, so with 50 bytes left the call is refused. The product is taken in 64
        // bits so that a large count cannot overflow it.
        if (!in.Read(count) || count < 0 ||
            uint64_t(count) * uint64_t(parameter.elementSize) > in.GetNumberOfUnreadBits() / 8)
            return false;
        MonoArray* array = Scripting::NewArray(parameter.elementClass, count);
        if (!array)
            return false;
        if (count > 0 && !in.ReadBytes(Scripting::GetArrayElementAddress(array, parameter.elementSize, 0),
                                       size_t(count) * size_t(parameter.elementSize)))
            return false;
        object = reinterpret_cast<MonoObject*>(array);
        return true;
    }
    default: return false;
    }
}

// Tries the scripts in component order and stops at the first one whose method runs without an
// exception; later scripts with the same method are not called. A script with unreadable arguments
// or a throwing method is passed over.
bool InvokeOnScripts(Kavio::GameObject& gameObject, const std::string& name, BitStream& arguments,
                     const NetworkMessageInfo& info)
{
    if (!Scripting::IsThreadAttached())
    {
        NetworkReport("Thread is not attached to scripting runtime");
        return false;
    }
    // The caller leaves the read position on the first argument. It is remembered because each
    // script tried has to decode from there again.
    const size_t start = arguments.GetReadOffset();
    bool found = false;
    for (MonoBehaviour* script : Scripts(gameObject))
    {
        ScriptingMethod* method = nullptr;
        const Lookup lookup = FindRPCMethod(*script, name, method);
        if (lookup == Lookup::kFailed)
            return false;
        // A script without a managed instance is skipped before it counts as found, so the final
        // error can appear although its class has the method.
        if (lookup == Lookup::kNone || !script->GetInstance())
            continue;
        found = true;
        arguments.SetReadOffset(start);
        const std::vector<Parameter> parameters = Parameters(method->method);
        // One buffer per parameter: the values array points into these buffers, so they must stay
        // unchanged until the invocation is over.
        std::vector<std::vector<uint8_t>> storage(parameters.size());
        std::vector<void*> values(parameters.size(), nullptr);
        // The method receives a pointer to this copy, so changes it makes do not reach the next
        // script tried.
        NetworkMessageInfo filled = info;
        bool ok = parameters.size() <= 16;
        for (size_t i = 0; ok && i < parameters.size(); ++i)
        {
            // Takes nothing from the stream. A NetworkMessageInfo in any other position goes to
            // ReadArgument, which fails for it.
            if (parameters[i].kind == kKindInfo && i + 1 == parameters.size())
            {
                values[i] = &filled;
                continue;
            }
            MonoObject* object = nullptr;
            ok = ReadArgument(arguments, parameters[i], storage[i], object);
            // The runtime takes reference types as the object itself and value types as a pointer
            // to their raw bytes.
            values[i] = object ? static_cast<void*>(object) : static_cast<void*>(storage[i].data());
        }
        if (!ok)
        {
            NetworkError("Failed to invoke arriving RPC method because the parameters didn't match the function "
                         "declaration. '%s' of '%s'.",
                         name.c_str(), script->GetScriptClassName().c_str());
            continue;
        }
        MonoObject* exception = nullptr;
        MonoObject* result =
            Scripting::RuntimeInvoke(method->method, script->GetInstance(), values.empty() ? nullptr : values.data(),
                                     &exception);
        if (exception)
        {
            Scripting::LogException(exception, script->GetInstanceID());
            continue;
        }
        // Hands over the result so that a method returning an enumerator can go on as a coroutine.
        script->StartCoroutineIfEnumerator(method, result);
        return true;
    }
    if (!found)
        NetworkError("RPC call failed because the function '%s' does not exist in any script attached to'%s'",
                     name.c_str(), gameObject.GetName());
    return false;
}

// Notifies the object's own scripts first and then each child's in turn, so a parent hears of the
// instantiation before its children.
void NotifyInstantiate(Kavio::GameObject& gameObject, const NetworkMessageInfo& info)
{
    for (MonoBehaviour* script : Scripts(gameObject))
    {
        if (!script->GetScriptCache() || !script->GetScriptCache()->klass)
        {
            NetworkReport("Network instantiated object, %s, has a missing script component attached",
                          gameObject.GetName());
            // A missing script is passed over here and the others are still notified, whereas for
            // an RPC it ends the search.
            continue;
        }
        ScriptingMethod* method = script->GetMethod(kScriptOnNetworkInstantiate);
        if (!method || !script->GetInstance())
            continue;
        NetworkMessageInfo filled = info;
        // Scripts get the timestamp and sender of the instantiation, but a default view ID in
        // place of the one passed in.
        filled.viewID = NetworkViewID();
        void* values[] = {&filled};
        MonoObject* exception = nullptr;
        Scripting::RuntimeInvoke(method->method, script->GetInstance(), values, &exception);
        if (exception)
            Scripting::LogException(exception, script->GetInstanceID());
    }
    if (Transform* transform = gameObject.QueryTransform())
        for (int i = 0; i < transform->GetChildCount(); ++i)
            if (Kavio::GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                NotifyInstantiate(*child, info);
}

MonoClassField* PackerField()
{
    MonoClass* klass = CommonClass(kCommonBitStream);
    return klass ? KAVIO_RUNTIME.mono_class_get_field_from_name(klass, "m_Ptr") : nullptr;
}

// False means the method could not be called: no such method, class or field, or no stream object.
// A method that throws still yields true, with the exception logged.
bool SerializeScript(MonoBehaviour& script, BitstreamPacker& packer, const NetworkMessageInfo& info)
{
    ScriptingMethod* method = script.GetMethod(kScriptOnSerializeNetworkView);
    MonoClass* klass = CommonClass(kCommonBitStream);
    MonoClassField* field = PackerField();
    if (!method || !klass || !field)
        return false;
    ScriptingRuntimeAPI& api = KAVIO_RUNTIME;
    MonoObject* stream = api.mono_object_new(api.mono_domain_get(), klass);
    if (!stream)
        return false;
    void* pointer = &packer;
    // The managed field holds a raw pointer, a value type, so the runtime wants the address of the
    // variable and not the packer itself.
    api.mono_field_set_value(stream, field, &pointer);
    NetworkMessageInfo filled = info;
    void* values[] = {stream, &filled};
    MonoObject* exception = nullptr;
    Scripting::RuntimeInvoke(method->method, script.GetInstance(), values, &exception);
    // The packer lives on the caller's stack: the managed stream lets go.
    pointer = nullptr;
    // Also reached when the script threw, because the exception comes back through a parameter
    // instead of unwinding. A stream object the script kept then reads as null in
    // GetManagedBitStreamPacker.
    api.mono_field_set_value(stream, field, &pointer);
    if (exception)
        Scripting::LogException(exception, script.GetInstanceID());
    return true;
}

// The list is created on first use and keeps its address until the program ends, which the pointer
// held by SetKnownRPCNames depends on.
std::vector<std::string>& KnownRPCNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

void RegisterRPCName(const char* name, ScriptingMethod*)
{
    // Stored whether or not a manager exists, so one created later can still register the name
    // through RegisterKnownRPCs. Repeats are harmless, as RegisterRPC ignores them.
    KnownRPCNames().push_back(name);
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name);
}
} // namespace

// Expects a pointer to the unboxed bytes of the value. Strings and arrays have their own
// encodings; for those and unsupported kinds nothing is written.
void WriteRPCArgumentValue(ParameterKind kind, const void* value, BitStream& out)
{
    switch (kind)
    {
    // Any non-zero byte becomes a single set bit.
    case kKindBool: out.Write(*static_cast<const uint8_t*>(value) != 0); break;
    case kKindInt:
    case kKindPlayer:
    {
        int32_t v;
        // Copied byte by byte, so the value may lie at any alignment.
        std::memcpy(&v, value, 4);
        out.Write(v);
        break;
    }
    case kKindFloat:
    case kKindVector3:
    case kKindQuaternion:
    {
        const int count = kind == kKindFloat ? 1 : kind == kKindVector3 ? 3 : 4;
        for (int i = 0; i < count; ++i)
        {
            float v;
            std::memcpy(&v, static_cast<const uint8_t*>(value) + 4 * i, 4);
            out.Write(v);
        }
        break;
    }
    case kKindViewID:
    {
        NetworkViewID id;
        std::memcpy(&id, value, sizeof(id));
        WriteCompactViewID(out, id);
        break;
    }
    default: break;
    }
}

// Writes a 32-bit count and then the elements as one raw block, so three ints take 4 + 12 bytes.
// The pointer is not touched when the count is 0 and may then be null.
void WriteRPCArgumentArray(int elementSize, int count, const void* elements, BitStream& out)
{
    out.Write(int32_t(count));
    if (count > 0)
        out.WriteBytes(elements, size_t(count) * size_t(elementSize));
}

// Every script that has the method must accept the arguments, or the call fails as a whole. On
// failure the stream may already hold some arguments, so the caller must not send it.
bool PackRPCArguments(Kavio::GameObject& gameObject, const std::string& name, MonoArray* arguments, BitStream& out)
{
    bool written = false;
    for (MonoBehaviour* script : Scripts(gameObject))
    {
        ScriptingMethod* method = nullptr;
        const Lookup lookup = FindRPCMethod(*script, name, method);
        if (lookup == Lookup::kFailed)
            return false;
        if (lookup == Lookup::kNone)
            continue;
        // The first matching script writes the arguments and later ones only check them; otherwise
        // two scripts with the same method would put them in the stream twice.
        if (!CheckArguments(name, *method, arguments, written ? nullptr : &out))
            return false;
        written = true;
    }
    if (!written)
    {
        NetworkError("RPC call failed because the function '%s' does not exist in the any script attached to'%s'",
                     name.c_str(), gameObject.GetName());
        return false;
    }
    // Makes the name known to this peer as well, so that it can receive the call it is about to
    // send.
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->RegisterRPC(name);
    return true;
}

// Yields null for a null object, for a missing field, and for a stream whose
// OnSerializeNetworkView call is over, so callers have to test the result.
void* GetManagedBitStreamPacker(MonoObject* bitStream)
{
    MonoClassField* field = bitStream ? PackerField() : nullptr;
    void* pointer = nullptr;
    if (field)
        KAVIO_RUNTIME.mono_field_get_value(bitStream, field, &pointer);
    return pointer;
}

// Connects the network layer to the scripts through function pointers; until this has run,
// arriving calls find no invoker and fail in InvokeRPC.
void InstallNetworkScriptHooks()
{
    NetworkManager::SetRPCInvoker(InvokeOnScripts);
    NetworkManager::SetInstantiateNotifier(NotifyInstantiate);
    NetworkView::SetScriptSerializer(SerializeScript);
    SetRpcRegistrationCallback(RegisterRPCName);
    // Hands over the list itself, so names that RegisterRPCName adds afterwards are included
    // without another call.
    NetworkManager::SetKnownRPCNames(&KnownRPCNames());
}
