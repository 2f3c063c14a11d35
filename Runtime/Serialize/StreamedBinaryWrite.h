/*
 * Turns live objects into a flat byte stream. Transfer hands a value to the SerializeTraits of its
 * type along with this object, so nested types can call back into the basic, reference, array, map
 * or set routine here until plain values reach the cached block writer. No names, types or
 * versions go into the stream, so each routine must emit byte for byte what its counterpart in
 * StreamedBinaryRead consumes. Init has to run before the first transfer and FinishWriting after
 * the last.
 */
#pragma once

// Writes fields as serialized bytes in declaration order. The player writes
// the machine's byte order (StreamedBinaryWrite<false>); StreamedBinaryWrite<true>
// writes big-endian data with the swap rules of StreamedBinaryRead<true>, for
// tools and tests. Not thread-safe.

#include <type_traits>

#include "Runtime/Serialize/CachedBlockWriter.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferHelpers.h"

template <bool kSwap>
class StreamedBinaryWrite
{
public:
    // The swapping variant adds kTransferSwapEndian to the caller's flags itself, so code that
    // looks at GetFlags sees the byte order even when the caller passed no flags.
    explicit StreamedBinaryWrite(UInt32 flags = kNoTransferInstructionFlags, void* userData = nullptr,
                                 int buildTarget = kBuildNoTargetPlatform)
        : m_Flags(flags | (kSwap ? UInt32(kTransferSwapEndian) : 0u)), m_UserData(userData), m_BuildTarget(buildTarget)
    {
    }

    CachedBlockWriter& Init(CacheWriterBase& provider)
    {
        m_Cache.InitWrite(provider);
        return m_Cache;
    }
    CachedBlockWriter& GetCachedWriter() { return m_Cache; }
    bool FinishWriting() { return m_Cache.FinishWriting(); }

    UInt32 GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    // The owner's slot for what its nested transfers need (a blob allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    int GetBuildTarget() const { return m_BuildTarget; }
    int GetUsageFlags() const { return m_UsageFlags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsReadingPPtr() const { return false; }
    bool IsWritingPPtr() const { return true; }
    bool ConvertEndianess() const { return kSwap; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFromSerializedFile) != 0; }
    // The version answers are constants because a writer produces the current layout; upgrade
    // branches in a transfer routine that test IsOldVersion are not taken while writing.
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    void SetVersion(int) {}
    void AddMetaFlag(TransferMetaFlags) {}

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            UInt8 stored = data ? 1 : 0;
            m_Cache.Write(stored);
        }
        else
        {
            // The swap works on a copy, so the object being saved keeps its value: a UInt16 of
            // 0x1234 goes out as 12 34 while the field still holds 0x1234.
            T stored = data;
            if constexpr (kSwap)
                SwapEndianBytes(stored);
            m_Cache.Write(stored);
        }
    }

    void Align() { m_Cache.Align(); }

    void TransferPPtr(SInt32& instanceID)
    {
        // Without kTransferFromSerializedFile the raw instance ID travels in the fileID slot with
        // pathID 0, which is where the reader picks it up. With the flag, ID 0 becomes (0, 0)
        // without asking the reference interface. Both forms take the same two values in the
        // stream.
        SInt32 fileID = instanceID, pathID = 0;
        if (m_Flags & kTransferFromSerializedFile)
        {
            if (instanceID == 0)
                fileID = pathID = 0;
            else
            {
                FileID file {};
                PathID path {};
                GetFileReferenceInterface().InstanceIDToFileReference(instanceID, file, path);
                fileID = SInt32(file);
                pathID = SInt32(path);
            }
        }
        TransferBasicData(fileID);
        TransferBasicData(pathID);
    }

    void TransferTypeless(UInt32* count, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SInt32 stored = SInt32(*count);
        TransferBasicData(stored);
    }
    void TransferTypelessData(UInt32 count, void* buffer, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        // An empty block writes no padding either. The reader also returns before its Align, so
        // aligning here would shift the fields that follow.
        if (count == 0)
            return;
        m_Cache.Write(buffer, count);
        m_Cache.Align();
    }

    template <class C>
    void TransferSTLStyleArray(C& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename C::value_type E;
        SInt32 count = SInt32(data.size());
        TransferBasicData(count);
        // Multi-byte elements of a swapped stream go one at a time, since reversing them in bulk
        // would have to change the live container. The reader can reverse in place because it owns
        // what it just filled. One-byte elements have no order and stay in bulk.
        if constexpr (CanTransferInBulk<C>() && (!kSwap || sizeof(E) == 1))
        {
            if (count > 0)
                m_Cache.Write(&data[0], size_t(count) * sizeof(E));
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    // Elements in key order, each its "first" then its "second".
    template <class M>
    void TransferSTLStyleMap(M& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename ContainerElement<M>::type E;
        SInt32 count = SInt32(data.size());
        TransferBasicData(count);
        for (auto& element : data)
        {
            // A map's stored key is const, while Transfer takes a mutable reference, so each
            // element is copied into a pair that can be passed.
            E copy(element.first, element.second);
            Transfer(copy, "data");
        }
    }

    template <class S>
    void TransferSTLStyleSet(S& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename S::value_type E;
        SInt32 count = SInt32(data.size());
        TransferBasicData(count);
        for (const E& element : data)
        {
            // Set elements are const as well, hence the copy.
            E copy(element);
            Transfer(copy, "data");
        }
    }

private:
    UInt32 m_Flags;
    void* m_UserData;
    int m_BuildTarget;
    int m_UsageFlags = 0;
    CachedBlockWriter m_Cache;
};
