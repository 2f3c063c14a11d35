#pragma once

// The network layer's side of scripts: a call's managed arguments packed
// against the declaration of the script method that takes it, arriving
// calls unpacked and run on the first script that accepts them,
// OnNetworkInstantiate on a clone's scripts and OnSerializeNetworkView with a
// managed BitStream around the packer.
//
// Argument encodings by declared parameter type: bool 1 bit; int 32 bits;
// float 32 bits; string the string coder (at most 4096 bytes of UTF-8; a
// longer text is logged and cut); NetworkPlayer int32; NetworkViewID its
// compact form; Vector3 three floats; Quaternion four floats; a
// one-dimensional array of bool, byte, int, float, Vector3, Quaternion,
// NetworkPlayer or NetworkViewID an int32 count and the elements' bytes as
// they lie in memory. A last NetworkMessageInfo parameter is not sent; the
// receiver fills it. Arrays of strings (whose elements are references, not
// text) and every other type are refused.
//
// Main thread, with the scripting runtime loaded.

#include <string>

#include "PlatformLayers/NetworkTransport/BitStream.h"
#include "Runtime/Mono/ScriptingRuntimeAPI.h"
#include "Runtime/Network/NetworkStateView.h"

namespace Kavio
{
class GameObject;
}

// The kinds of declared parameters.
enum ParameterKind
{
    kKindUnsupported,
    kKindBool,
    kKindByte,
    kKindInt,
    kKindFloat,
    kKindString,
    kKindPlayer,
    kKindViewID,
    kKindVector3,
    kKindQuaternion,
    kKindInfo,
    kKindArray,
};

// One value of a fixed-size kind (bool as one byte, NetworkPlayer as its
// int32 index, NetworkViewID as prefix, id and type, vectors and rotations
// as their floats) in its encoding.
void WriteRPCArgumentValue(ParameterKind kind, const void* value, NetworkTransport::BitStream& out);
// An array: its int32 count, then the elements' bytes as they lie in memory.
void WriteRPCArgumentArray(int elementSize, int count, const void* elements, NetworkTransport::BitStream& out);

// Packs `arguments` for the method `name` of the first script of the game
// object that declares it; false (logged) when no script takes them.
bool PackRPCArguments(Kavio::GameObject& gameObject, const std::string& name, MonoArray* arguments,
                      NetworkTransport::BitStream& out);

// Installs the invoker, the instantiate notifier, the script serializer and
// the registration of RPC names with the network manager.
void InstallNetworkScriptHooks();

// Where the managed BitStream keeps its packer: the object's "m_Ptr".
void* GetManagedBitStreamPacker(MonoObject* bitStream);
