/*
 * Moves engine objects through memory by letting each object drive a writer, a reader or a
 * reference walk through its transfer redirects. Copying builds on the byte forms: the types are
 * checked, the source is written, the destination is read from those bytes and then awakened.
 * Collecting keeps a work list of objects beside the caller's id set, and the collector functor
 * feeds both while each object is walked.
 */
#include "Runtime/Serialize/TransferUtility.h"

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// Remembers, without writing back, the strongly referenced ids not yet in
// the set; the walk takes them up one by one.
class StrongReferenceCollector : public ReferenceFunctor
{
public:
    StrongReferenceCollector(std::set<int>& ids, std::vector<Object*>& pending) : m_IDs(ids), m_Pending(pending) {}
    SInt32 Remap(SInt32 instanceID, TransferMetaFlags metaFlags) override
    {
        if (instanceID == 0 || !(metaFlags & kMetaStrongReference) || m_IDs.count(instanceID))
            return instanceID;
        if (Object* object = InstanceIDToObject(instanceID))
        {
            // The id enters the set in the same step as the object enters the list, so an object
            // referenced twice, or one in a cycle, is walked once.
            m_IDs.insert(instanceID);
            m_Pending.push_back(object);
        }
        return instanceID;
    }

private:
    std::set<int>& m_IDs;
    std::vector<Object*>& m_Pending;
};
} // namespace

void WriteObjectToBytes(Object& object, std::vector<UInt8>& bytes, UInt32 flags)
{
    WriteBytesWith(bytes, flags, [&](StreamedBinaryWrite<false>& writer) { object.VirtualRedirectTransfer(writer); });
}

bool ReadObjectFromBytes(Object& object, const std::vector<UInt8>& bytes, UInt32 flags)
{
    return ReadBytesWith(bytes, flags, [&](StreamedBinaryRead<false>& reader) { object.VirtualRedirectTransfer(reader); });
}

void CopySerialized(Object& source, Object& destination)
{
    bool match = source.GetClassID() == destination.GetClassID();
    // Equal class ids settle the match unless the source carries its own type tree; then both
    // trees are built with the flags the copy uses and compared.
    if (match && source.HasPerInstanceTypeTree())
    {
        TypeTree sourceTree, destinationTree;
        BuildObjectTypeTree(source, sourceTree, kTransferCopyOrCompare);
        BuildObjectTypeTree(destination, destinationTree, kTransferCopyOrCompare);
        match = TypeTreesEqual(sourceTree, destinationTree);
    }
    if (!match)
    {
        ErrorString("Source and Destination Types do not match");
        return;
    }
    std::vector<UInt8> bytes;
    WriteObjectToBytes(source, bytes, kTransferCopyOrCompare);
    ReadObjectFromBytes(destination, bytes, kTransferCopyOrCompare);
    destination.AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
}

void CollectReferencedObjects(Object& object, std::set<int>& ids)
{
    // The object itself counts as reached through a strong reference.
    std::vector<Object*> pending;
    StrongReferenceCollector collector(ids, pending);
    if (!ids.insert(object.GetInstanceID()).second)
        return;
    pending.push_back(&object);
    while (!pending.empty())
    {
        // An explicit list instead of recursion keeps long reference chains off the call stack.
        Object* next = pending.back();
        pending.pop_back();
        RemapPPtrTransfer walk(kNoTransferInstructionFlags, &collector, false);
        next->VirtualRedirectTransfer(walk);
    }
}
