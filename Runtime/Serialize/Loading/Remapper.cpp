/*
 * Translates between stored identities and instance ids through two mirrored maps, so every
 * insertion or removal has to touch both. While a reserved range is open it is consulted before
 * the maps, in both directions, and answered by arithmetic alone. Mapped ids and ranges draw on
 * one counter that only grows, so a removed id is not handed out again.
 */
#include "Runtime/Serialize/Loading/Remapper.h"

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"

int Remapper::GetOrCreateInstanceID(const FileObjectID& identifier)
{
    if (identifier.serializedFileIndex == -1)
        return 0;
    if (m_RangeFile != -1 && identifier.serializedFileIndex == m_RangeFile)
    {
        // Local ids outside the reserved range name nothing.
        if (identifier.localID < 0 || (long long)m_RangeFirst + 2LL * identifier.localID > m_RangeLast)
            return 0;
        return m_RangeFirst + 2 * identifier.localID;
    }
    auto found = m_IdentifierToID.find(identifier);
    if (found != m_IdentifierToID.end())
        return found->second;
    // Tested before the addition, since signed overflow would be undefined; nothing is stored on
    // failure.
    if (m_HighestID > INT_MAX - 2)
        return 0;
    m_HighestID += 2;
    m_IdentifierToID[identifier] = m_HighestID;
    m_IDToIdentifier[m_HighestID] = identifier;
    return m_HighestID;
}

bool Remapper::InstanceIDToIdentifier(int instanceID, FileObjectID& identifier) const
{
    if (IsInReservedRange(instanceID))
    {
        identifier.serializedFileIndex = m_RangeFile;
        identifier.localID = (instanceID - m_RangeFirst) / 2;
        return true;
    }
    auto found = m_IDToIdentifier.find(instanceID);
    if (found != m_IDToIdentifier.end())
    {
        identifier = found->second;
        return true;
    }
    identifier = FileObjectID();
    return false;
}

void Remapper::Remove(int instanceID)
{
    auto found = m_IDToIdentifier.find(instanceID);
    if (found == m_IDToIdentifier.end())
        return;
    // The reverse entry supplies the key for this erase, so it has to go last.
    m_IdentifierToID.erase(found->second);
    m_IDToIdentifier.erase(found);
}

void Remapper::RemoveFile(int fileIndex, std::vector<int>& ids)
{
    // INT_MIN and INT_MAX as local ids bracket every possible entry of the file, negative ones
    // included.
    auto first = m_IdentifierToID.lower_bound(FileObjectID {fileIndex, INT_MIN});
    auto last = m_IdentifierToID.upper_bound(FileObjectID {fileIndex, INT_MAX});
    for (auto i = first; i != last; ++i)
    {
        if (i->first.serializedFileIndex != fileIndex)
            ErrorString("i->first.serializedFileIndex != serializedFileIndex");
        m_IDToIdentifier.erase(i->second);
        ids.push_back(i->second);
    }
    // Erased only after the loop, which still walks these entries.
    m_IdentifierToID.erase(first, last);
}

void Remapper::GetLoadedInstanceIDsOfFile(int fileIndex, std::set<int>& ids) const
{
    auto first = m_IdentifierToID.lower_bound(FileObjectID {fileIndex, INT_MIN});
    auto last = m_IdentifierToID.upper_bound(FileObjectID {fileIndex, INT_MAX});
    for (auto i = first; i != last; ++i)
        if (Object::FindByInstanceIDLocked(i->second) != nullptr)
            ids.insert(i->second);
}

bool Remapper::BeginReservedRange(int fileIndex, PathID highestPathID)
{
    const SInt32 highestLocalID = SInt32(highestPathID);
    if (highestLocalID < 0)
        return false;
    // Computed in 64 bits so the limit test itself cannot overflow. With a highest id of 10 and a
    // highest local id of 3, the range is 12 to 18, local id 2 becomes 16, and the next mapped id
    // is 20.
    const long long first = (long long)m_HighestID + 2;
    const long long last = first + 2LL * highestLocalID;
    if (last > INT_MAX)
        return false;
    m_RangeFirst = int(first);
    m_RangeLast = int(last);
    m_HighestID = int(last);
    m_RangeFile = fileIndex;
    return true;
}

// The counter stays at the range's end, so later ids cannot collide with objects numbered from it.
void Remapper::EndReservedRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFile = -1;
}
