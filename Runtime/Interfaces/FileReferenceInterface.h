#pragma once
// Owner: the persistent object manager, which keeps the file-id maps and the
// remapper; the serialized-file writer of the tools installs its own over it
// while it writes an object. Null: no files to refer into, so an instance id
// is stored as its own file id with path id 0, and a stored file id reads
// back as the instance id.
//
// Called by the transfers of references (in data, a reference is the pair
// (m_FileID, m_PathID)) on the thread that transfers: an installed owner must
// be safe for every thread that reads or writes stored objects. Installed and
// restored on the main thread, while no transfer runs.

#include <cstdint>

// Defined, with their meaning, in Runtime/Serialize/FileReferenceIDs.h.
enum class FileID : int32_t;
enum class PathID : int32_t;

class FileReferenceInterface
{
public:
    virtual ~FileReferenceInterface() = default;
    // Reading: the stored pair to an instance id (0: no object).
    virtual int32_t ResolveFileReferenceToInstanceID(FileID fileID, PathID /*pathID*/) { return int32_t(fileID); }
    // Writing: an instance id other than 0 to the pair to store.
    virtual void InstanceIDToFileReference(int32_t instanceID, FileID& fileID, PathID& pathID)
    {
        fileID = FileID(instanceID);
        pathID = PathID(0);
    }
};
FileReferenceInterface& GetFileReferenceInterface();
void SetFileReferenceInterface(FileReferenceInterface* owner);
