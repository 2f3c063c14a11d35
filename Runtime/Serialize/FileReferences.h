#pragma once

// Object references in serialized data. In memory a reference is one instance
// id; in data it is two ints, (m_FileID, m_PathID). With transfer flag
// kTransferFromSerializedFile the pair is a file reference and is converted
// through the two converters below, which the persistent object layer installs
// (it owns the file-id maps and the remapper); without the flag the instance
// id is stored as (instance id, 0).
//
// Until a layer installs converters, the defaults store the instance id as its
// own file id and resolve it back unchanged. The converters are called on the
// thread that transfers; the installed ones must be safe for that.

#include "Runtime/Serialize/FileReferenceIDs.h"
#include "Runtime/Serialize/SerializationTypes.h"

typedef void (*InstanceIDToFileReferenceFunction)(SInt32 instanceID, FileID& fileID, PathID& pathID);
typedef SInt32 (*FileReferenceToInstanceIDFunction)(FileID fileID, PathID pathID);

struct FileReferenceConverters
{
    InstanceIDToFileReferenceFunction toFileReference;
    FileReferenceToInstanceIDFunction toInstanceID;
};

// Null members restore the defaults.
void SetFileReferenceConverters(InstanceIDToFileReferenceFunction toFileReference, FileReferenceToInstanceIDFunction toInstanceID);
const FileReferenceConverters& GetFileReferenceConverters();
void ResetFileReferenceConvertersForTests();

// Visited by RemapPPtrTransfer for every reference: receives the instance id
// and the meta flags of the reference and answers the id to store (used only
// when the transfer writes back).
class ReferenceFunctor
{
public:
    virtual ~ReferenceFunctor() {}
    virtual SInt32 Remap(SInt32 instanceID, TransferMetaFlags metaFlags) = 0;
};
