#pragma once

// The identities of stored objects. The Remapper gives every object named by
// (serialized-file index, local id) a positive even instance id, handed out
// from 2 upward on first request, and answers the reverse question. A
// reserved range gives a whole file's objects the contiguous ids
// first + 2 x local id without entering them in the maps.
//
// Not locked: used only under the persistent object manager's lock.

#include <climits>
#include <cstddef>
#include <map>
#include <set>
#include <vector>

#include "Runtime/Serialize/FileReferenceIDs.h"

struct FileObjectID
{
    int serializedFileIndex = -1; // -1: none
    int localID = 0;

    bool operator<(const FileObjectID& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localID < other.localID;
    }
    bool operator==(const FileObjectID& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localID == other.localID;
    }
};

class Remapper
{
public:
    // 0 for file index -1, and 0 when no id is left (the counter would pass
    // INT_MAX).
    int GetOrCreateInstanceID(const FileObjectID& identifier);
    bool InstanceIDToIdentifier(int instanceID, FileObjectID& identifier) const;
    bool IsMapped(int instanceID) const { return m_IDToIdentifier.count(instanceID) != 0; }
    void Remove(int instanceID);
    // Drops every entry of the file; appends the dropped ids in local-id order.
    void RemoveFile(int fileIndex, std::vector<int>& ids);
    // Every id of the file whose object is in memory.
    void GetLoadedInstanceIDsOfFile(int fileIndex, std::set<int>& ids) const;

    // Reserves first = highest + 2 .. highest + 2 + 2 x highestLocalID for the
    // file. False (nothing changed) when the range would pass INT_MAX or a
    // negative highest local id is given.
    bool BeginReservedRange(int fileIndex, PathID highestLocalID);
    void EndReservedRange();
    bool IsInReservedRange(int instanceID) const
    {
        return m_RangeFile != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast;
    }
    int GetReservedRangeFirst() const { return m_RangeFirst; }

    int GetHighestInstanceID() const { return m_HighestID; }
    void SetHighestInstanceIDAtLeast(int instanceID)
    {
        if (m_HighestID < instanceID)
            m_HighestID = instanceID;
    }
    size_t GetMappedCount() const { return m_IDToIdentifier.size(); }

private:
    std::map<FileObjectID, int> m_IdentifierToID;
    std::map<int, FileObjectID> m_IDToIdentifier;
    int m_HighestID = 0;
    int m_RangeFirst = 0;
    int m_RangeLast = 0;
    int m_RangeFile = -1;
};
