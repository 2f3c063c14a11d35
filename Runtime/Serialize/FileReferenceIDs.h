#pragma once

// The two integers of a stored object reference, each its own type so that
// neither can take the other's place, or an instance id's, in a call:
//
//   FileID  which file the reference points into, as numbered inside the
//           referring file: 0 the file itself, n its n-th external reference.
//   PathID  the object's local identifier inside its file, the key of the
//           file's object table.
//
// Each is an enumeration over the stored integer with no names: a number
// becomes one only explicitly (PathID(7)) and is read back with a cast
// (SInt32(pathID)). They compare like their integers. The stored bytes are
// the integers themselves; these types change no byte format.
//
// Constants only; usable from any thread.

#include "Runtime/Serialize/SerializationTypes.h"

enum class FileID : SInt32
{
};

enum class PathID : SInt32
{
};
