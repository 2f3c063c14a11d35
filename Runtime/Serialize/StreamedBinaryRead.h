#pragma once

// Reads fields from serialized bytes in declaration order. kSwap false reads
// the machine's byte order (little-endian); kSwap true reads big-endian data
// and reverses every 2-, 4- and 8-byte value (StreamedBinaryRead<0> and
// StreamedBinaryRead<1> of the engine's transfer kinds).
//
// The byte layout is fixed by the order and kinds of the transfer calls alone.
// Reads outside the cursor's range yield zero bytes and are reported once by
// the cursor. Stored counts are checked against the bytes that remain before
// a container is resized; a count that cannot fit empties the container and
// marks the cursor out of bounds. Not thread-safe; one object read at a time.

#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferHelpers.h"

template <bool kSwap>
class StreamedBinaryRead
{
public:
    explicit StreamedBinaryRead(UInt32 flags = kNoTransferInstructionFlags, void* userData = nullptr)
        : m_Flags(flags), m_UserData(userData)
    {
    }

    CachedBlockReader& Init(CacheReaderBase& provider, size_t start, size_t size)
    {
        m_Cache.InitRead(provider, start, size);
        return m_Cache;
    }
    CachedBlockReader& GetCachedReader() { return m_Cache; }
    size_t End() { return m_Cache.End(); }

    UInt32 GetFlags() const { return m_Flags; }
    void SetFlags(UInt32 flags) { m_Flags = flags; }
    void* GetUserData() const { return m_UserData; }
    // The owner's slot for what its nested transfers need (a blob allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    bool IsWritingPPtr() const { return false; }
    bool ConvertEndianess() const { return kSwap; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFromSerializedFile) != 0; }
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    void SetVersion(int) {}
    void AddMetaFlag(TransferMetaFlags) {}

    // Resource images: only little-endian reads of files receive them.
    void SetResourceImages(ResourceImage* const images[kResourceImageCount])
    {
        for (int i = 0; i < kResourceImageCount; ++i)
            m_ResourceImages[i] = images[i];
    }
    // Selects the image the next array transfer points into.
    void SelectResourceImage(ResourceImageSlot slot) { m_SelectedImage = m_ResourceImages[slot]; }
    ResourceImage* GetSelectedResourceImage() const { return m_SelectedImage; }
    StreamingInfo MakeStreamingInfo(UInt32 offset, UInt32 size) const
    {
        StreamingInfo info;
        info.offset = offset;
        info.size = size;
        if (m_SelectedImage)
            info.path = m_SelectedImage->GetPathName();
        return info;
    }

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
            UInt8 stored;
            m_Cache.Read(stored);
            data = stored != 0;
        }
        else
        {
            m_Cache.Read(data);
            if constexpr (kSwap)
                SwapEndianBytes(data);
        }
    }

    void ReadDirect(void* buffer, size_t n) { m_Cache.Read(buffer, n); }
    void Align() { m_Cache.Align(); }

    // An object reference: (m_FileID, m_PathID) in the data.
    void TransferPPtr(SInt32& instanceID)
    {
        SInt32 fileID = 0, pathID = 0;
        TransferBasicData(fileID);
        TransferBasicData(pathID);
        if (m_Flags & kTransferFromSerializedFile)
            instanceID = GetFileReferenceInterface().ResolveFileReferenceToInstanceID(FileID(fileID), PathID(pathID));
        else
            instanceID = fileID;
    }

    // A raw byte block: its count first, the bytes later into a buffer the
    // class allocates in between. A count that cannot fit reads as 0.
    void TransferTypeless(UInt32* count, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        SInt32 stored = 0;
        TransferBasicData(stored);
        if (!m_Cache.CheckCount(stored, 1))
            stored = 0;
        *count = UInt32(stored);
    }
    void TransferTypelessData(UInt32 count, void* buffer, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if (count == 0)
            return;
        if (buffer)
            m_Cache.ReadBulk(buffer, count);
        else
            m_Cache.Skip(count);
        m_Cache.Align();
    }

    template <class C>
    void TransferSTLStyleArray(C& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename C::value_type E;
        ResourceImage* selected = m_SelectedImage;
        m_SelectedImage = nullptr;
        SInt32 count = 0;
        TransferBasicData(count);
        if constexpr (IsDynamicArray<C>::value && SerializeTraits<E>::kIsBasic && !kSwap)
        {
            if (selected)
            {
                ReadResourceImageArray(data, count, selected);
                return;
            }
        }
        if (!CheckElementCount<E>(count))
        {
            data.clear();
            return;
        }
        data.resize(size_t(count));
        if constexpr (CanTransferInBulk<C>())
        {
            if (count > 0)
            {
                m_Cache.ReadBulk(&data[0], size_t(count) * sizeof(E));
                if constexpr (kSwap && sizeof(E) > 1)
                    SwapEndianArray(&data[0], size_t(count));
            }
        }
        else
        {
            for (auto& element : data)
                Transfer(element, "data");
        }
    }

    // A stored array read straight into a dynamic array of another element
    // type (a class's own list of lazily resolved references), without a
    // container of the stored type in between. The count is checked as
    // TransferSTLStyleArray checks it, against `minimumStoredSize`, the
    // fewest bytes one stored element takes; each element is then read by
    // readElement(element) through this reader.
    template <class T, class ReadElement>
    void TransferArrayInPlace(dynamic_array<T>& data, size_t minimumStoredSize, ReadElement readElement)
    {
        m_SelectedImage = nullptr;
        SInt32 count = 0;
        TransferBasicData(count);
        if (!m_Cache.CheckCount(count, minimumStoredSize))
        {
            data.clear();
            return;
        }
        data.resize_uninitialized(size_t(count));
        for (T& element : data)
            readElement(element);
    }

    // Maps and multimaps: the container is emptied, each element read into one
    // reused pair and inserted after the elements with an equal key.
    template <class M>
    void TransferSTLStyleMap(M& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename ContainerElement<M>::type E;
        m_SelectedImage = nullptr;
        SInt32 count = 0;
        TransferBasicData(count);
        data.clear();
        if (count <= 0 || !CheckElementCount<E>(count))
            return;
        E element{};
        for (SInt32 i = 0; i < count; ++i)
        {
            Transfer(element, "data");
            data.insert(data.end(), element);
        }
    }

    template <class S>
    void TransferSTLStyleSet(S& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename S::value_type E;
        m_SelectedImage = nullptr;
        SInt32 count = 0;
        TransferBasicData(count);
        data.clear();
        if (count <= 0 || !CheckElementCount<E>(count))
            return;
        E element{};
        for (SInt32 i = 0; i < count; ++i)
        {
            Transfer(element, "data");
            data.insert(data.end(), element);
        }
    }

private:
    // Whether `count` stored elements of E can lie in the bytes left; reports
    // the corruption when not. The bound is the fewest bytes one element is
    // stored in: the traits' value first, and, when the elements would take
    // more memory than the bytes left, the one of E's layout (so a count can
    // never make the container larger than a constant times the data).
    template <class E>
    bool CheckElementCount(SInt32 count)
    {
        if (!m_Cache.CheckCount(count, SerializeTraits<E>::kMinimumStoredSize))
            return false;
        if constexpr (!SerializeTraits<E>::kIsBasic)
        {
            if (count > 0 && UInt64(count) * sizeof(E) > m_Cache.GetRemaining())
                return m_Cache.CheckCount(count, MinimumStoredElementSize<E>(m_Flags));
        }
        return true;
    }
    // The fewest stored bytes of one E under these transfer flags, from the
    // layout its Transfer routine generates; kept for the last flags seen.
    template <class E>
    static size_t MinimumStoredElementSize(UInt32 flags)
    {
        thread_local UInt32 t_Flags = 0;
        thread_local size_t t_Size = 0;
        if (t_Size == 0 || t_Flags != flags)
        {
            E prototype {};
            TypeTree tree;
            BuildTypeTree(prototype, tree, flags);
            const size_t size = MinimumStoredSize(tree);
            t_Size = size > 1 ? size : 1;
            t_Flags = flags;
        }
        return t_Size;
    }

    // A large array living in a resource image: (count, byte offset) in the
    // data. The array gets its own copy of the bytes: the image belongs to
    // the serialized file, which may be unloaded while the object lives on.
    template <class C>
    void ReadResourceImageArray(C& data, SInt32 count, ResourceImage* image)
    {
        typedef typename C::value_type E;
        SInt32 offset = 0;
        TransferBasicData(offset);
        data.clear();
        if (count < 0 || offset < 0)
            return;
        UInt8* base = m_Cache.GetResourceImageData(image, size_t(offset));
        if (base == nullptr)
            return;
        if (UInt64(count) * sizeof(E) > image->GetSize() - size_t(offset))
        {
            m_Cache.GetResourceImageData(nullptr, 0); // reports the image as unusable
            return;
        }
        data.resize_uninitialized(size_t(count));
        if (count > 0)
            std::memcpy(static_cast<void*>(data.data()), base, size_t(count) * sizeof(E));
    }

    UInt32 m_Flags;
    void* m_UserData;
    CachedBlockReader m_Cache;
    ResourceImage* m_SelectedImage = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

template <class T>
struct IsStreamedBinaryRead : std::false_type
{
};
template <bool kSwap>
struct IsStreamedBinaryRead<StreamedBinaryRead<kSwap>> : std::true_type
{
};
