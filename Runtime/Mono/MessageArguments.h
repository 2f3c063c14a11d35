#pragma once

// The managed forms of message arguments that other subsystems own: the
// physics modules turn their collision records (kMessageCollision,
// kMessageCollision2D) into the managed objects a script method receives.
// A kind without a converter reaches scripts as the wrapper of the engine
// object its data carries. Converters are installed by their owners at class
// initialisation; main thread only.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

struct MessageData;

// Called as the script behaviour delivers the message, once per receiving
// method; may answer null.
typedef MonoObject* (*ManagedMessageArgumentConverter)(const MessageData& data);

// Null removes the converter; only the two collision kinds take one.
void SetManagedMessageArgumentConverter(int kind, ManagedMessageArgumentConverter converter);
ManagedMessageArgumentConverter GetManagedMessageArgumentConverter(int kind);
