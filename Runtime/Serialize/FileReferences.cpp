/*
 * Holds the process-wide pair of functions that convert between instance ids and file references,
 * with defaults that store id 42 as (42, 0) and read it back from the file id alone.
 */
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
void DefaultToFileReference(SInt32 instanceID, FileID& fileID, PathID& pathID)
{
    fileID = FileID(instanceID);
    pathID = PathID(0);
}

SInt32 DefaultToInstanceID(FileID fileID, PathID)
{
    return SInt32(fileID);
}

FileReferenceConverters s_Converters = {DefaultToFileReference, DefaultToInstanceID};
}

void SetFileReferenceConverters(InstanceIDToFileReferenceFunction toFileReference, FileReferenceToInstanceIDFunction toInstanceID)
{
    // Null selects the default, so neither pointer is ever null and callers can use them
    // unchecked.
    s_Converters.toFileReference = toFileReference ? toFileReference : DefaultToFileReference;
    s_Converters.toInstanceID = toInstanceID ? toInstanceID : DefaultToInstanceID;
}

const FileReferenceConverters& GetFileReferenceConverters()
{
    // Callers get a reference to the live pair, so a later change shows through it.
    return s_Converters;
}

void ResetFileReferenceConvertersForTests()
{
    SetFileReferenceConverters(nullptr, nullptr);
}

// This file's process-wide state goes back to its start through the one reset
// path (ResetEngineStateForTests, StartupCallbacks.h).
namespace
{
const bool s_FileReferencesStateResetRegistered = RegisterStateReset(ResetFileReferenceConvertersForTests, kStateResetSerialize);
} // namespace
