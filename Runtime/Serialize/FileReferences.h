#pragma once

// Object references in serialized data. In memory a reference is one instance
// id; in data it is two ints, (m_FileID, m_PathID). With transfer flag
// kTransferFromSerializedFile the pair is a file reference and is converted
// through the file-reference owner interface (FileReferenceInterface.h), which
// the persistent object manager installs (it owns the file-id maps and the
// remapper); without the flag the instance id is stored as (instance id, 0).

#include "Runtime/Interfaces/FileReferenceInterface.h"
#include "Runtime/Serialize/FileReferenceIDs.h"
#include "Runtime/Serialize/SerializationTypes.h"

// Visited by RemapPPtrTransfer for every reference: receives the instance id
// and the meta flags of the reference and answers the id to store (used only
// when the transfer writes back).
class ReferenceFunctor
{
public:
    virtual ~ReferenceFunctor() {}
    virtual SInt32 Remap(SInt32 instanceID, TransferMetaFlags metaFlags) = 0;
};
