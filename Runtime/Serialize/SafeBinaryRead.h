#pragma once

// The tolerant reader: runs the class's own Transfer routine, but finds each
// field by name in a stored (older) type tree and reads it from the position
// that tree gives. A field missing from the data keeps the value the object
// already has; a field stored under an older name is found through the rename
// table; a field stored with another basic type goes through a registered
// conversion; a type renamed between versions is matched through the alias
// table (SafeBinaryConversions.cpp holds the tables).
//
// Bad data never leads outside the reader's range: reads there yield zeros and
// are reported once by the cursor; stored counts are checked against the bytes
// that remain before a container is resized. Not thread-safe; the tables are
// filled at start-up and only read while loading.

#include <cstring>
#include <type_traits>
#include <vector>

#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/ProxyTransfer.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

class SafeBinaryRead;

// Reads the current stored field in its stored type and stores it into
// `data` in the expected type.
typedef bool (*ConversionFunction)(void* data, SafeBinaryRead& read);

class SafeBinaryRead
{
public:
    explicit SafeBinaryRead(UInt32 flags = kNoTransferInstructionFlags, void* userData = nullptr)
        : m_Flags(flags), m_UserData(userData)
    {
    }

    // Reads the object whose data lies at [start, start + size) and was
    // stored under `oldBase` (not owned; must outlive the read).
    CachedBlockReader& Init(CacheReaderBase& provider, size_t start, size_t size, const TypeTree& oldBase);
    size_t End() { return m_Cache.End(); }
    CachedBlockReader& GetCachedReader() { return m_Cache; }

    UInt32 GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    // The owner's slot for what its nested transfers need (a blob allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return true; }
    bool IsWritingPPtr() const { return false; }
    bool ConvertEndianess() const { return (m_Flags & kTransferSwapEndian) != 0; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFromSerializedFile) != 0; }

    // Versions of the current field.
    void SetVersion(int version);
    bool IsDataVersionCurrent() const;
    bool IsDataVersion(int version) const;
    bool IsDataVersionAtMost(int version) const;
    bool IsCurrentVersion() const { return IsDataVersionCurrent(); }
    bool IsOldVersion(int version) const { return IsDataVersion(version); }
    bool IsVersionSmallerOrEqual(int version) const { return IsDataVersionAtMost(version); }
    void SetFieldTypeName(const char* name);
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() {}

    // 0: not in the data. -1: stored with another type (conversion receives
    // the routine for (stored, expected) or null). 1: same type, variable
    // layout. 2: same type, fixed size. Every non-zero result must be left
    // with LeaveField.
    int EnterField(const char* name, const char* typeName, ConversionFunction* conversion);
    void LeaveField() { m_Fields.pop_back(); }
    // True when present; must then be left with EndArrayTransfer.
    bool EnterArray(const char* name, const char* typeName, SInt32& count);
    void EndArrayTransfer()
    {
        m_Arrays.pop_back();
        LeaveField();
    }

    // n bytes (1, 2, 4 or 8) at the current field's start, byte-reversed for
    // n > 1 in big-endian data.
    void ReadBasicData(void* buffer, size_t n)
    {
        m_Cache.SetPosition(m_Fields.back().position);
        m_Cache.Read(buffer, n);
        if (m_Flags & kTransferSwapEndian)
            SwapEndianBytesRaw(buffer, n);
    }
    const TypeTree& GetCurrentStoredNode() const { return *m_Fields.back().node; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferWithTypeString(data, name, SerializeTraits<T>::GetTypeString(), metaFlags);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        ConversionFunction conversion = nullptr;
        int result = EnterField(name, typeName, SerializeTraits<T>::kIsBasic ? &conversion : nullptr);
        if (result == 0)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (conversion)
            conversion(&data, *this);
        LeaveField();
    }

    template <class T>
    void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            UInt8 stored = 0;
            ReadBasicData(&stored, 1);
            data = stored != 0;
        }
        else
            ReadBasicData(&data, sizeof(T));
    }

    void TransferPPtr(SInt32& instanceID);
    void TransferTypeless(UInt32* count, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(UInt32 count, void* buffer, TransferMetaFlags metaFlags = kNoTransferFlags);

    template <class C>
    void TransferSTLStyleArray(C& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename C::value_type E;
        SInt32 count = SInt32(data.size());
        if (!EnterArray("Array", "Array", count))
            return;
        if (!CheckStoredCount(count))
        {
            data.clear();
            EndArrayTransfer();
            return;
        }
        data.resize(size_t(count));
        // Exactly the stored count: a shorter stored array gives the rest of
        // the memory back.
        if constexpr (requires { data.shrink_to_fit(); })
            data.shrink_to_fit();
        if constexpr (CanTransferInBulk<C>())
        {
            if (count > 0 && TryReadArrayInBulk(&data[0], sizeof(E), SerializeTraits<E>::GetTypeString(), size_t(count)))
            {
                EndArrayTransfer();
                return;
            }
        }
        else
        {
            if (size_t(count) >= kStreamedElementThreshold && TryReadElementsStreamed(data))
            {
                EndArrayTransfer();
                return;
            }
        }
        for (auto& element : data)
            Transfer(element, "data");
        EndArrayTransfer();
    }

    template <class M>
    void TransferSTLStyleMap(M& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename ContainerElement<M>::type E;
        SInt32 count = 0;
        if (!EnterArray("Array", "Array", count))
            return;
        data.clear();
        if (CheckStoredCount(count))
            for (SInt32 i = 0; i < count; ++i)
            {
                E element{};
                Transfer(element, "data");
                data.insert(data.end(), element);
            }
        EndArrayTransfer();
    }
    template <class S>
    void TransferSTLStyleSet(S& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferSTLStyleMap(data, metaFlags);
    }

    // Tables (process-wide).
    static void RegisterConversion(const char* storedType, const char* expectedType, ConversionFunction routine);
    static void RegisterTypeAlias(const char* oldType, const char* newType);
    static void RegisterFieldRename(const char* className, const char* oldName, const char* newName);
    static void RegisterBuiltinConversions();
    static void ClearConversions();
    static ConversionFunction FindConversion(const char* storedType, const char* expectedType);
    static bool IsTypeAlias(const char* storedType, const char* expectedType);

private:
    // Long arrays of structures whose stored element layout equals the one the
    // element type generates now are read by a streamed reader over the same
    // bytes: equal trees mean equal byte layouts, so the result is the same as
    // reading every field by name, at streamed speed.
    enum { kStreamedElementThreshold = 16 };

    template <class C>
    bool TryReadElementsStreamed(C& data)
    {
        typedef typename ContainerElement<C>::type E;
        const TypeTree& arrayNode = *m_Fields.back().node;
        const TypeTree& storedElement = arrayNode.m_Children.back();
        if (storedElement.m_Type != SerializeTraits<E>::GetTypeString())
            return false;
        E prototype{};
        TypeTree expected;
        BuildTypeTree(prototype, expected, m_Flags);
        expected.m_Name = storedElement.m_Name;
        if (!TypeTreesEqual(expected, storedElement))
            return false;
        size_t start = m_Fields.back().position;
        m_Measurer.Measure(arrayNode.m_Children.front(), m_Cache, start, ConvertEndianess());
        size_t rangeEnd = m_Cache.GetRangeEnd();
        if (start > rangeEnd)
            return false;
        if (ConvertEndianess())
            ReadElementsStreamed<true>(data, start, rangeEnd - start);
        else
            ReadElementsStreamed<false>(data, start, rangeEnd - start);
        return true;
    }

    template <bool kSwap, class C>
    void ReadElementsStreamed(C& data, size_t start, size_t size)
    {
        StreamedBinaryRead<kSwap> reader(m_Flags, m_UserData);
        // Same bytes, same alignment: padding counts from the file's origin.
        reader.Init(*m_Cache.GetProvider(), start, size).SetAlignmentOrigin(m_Cache.GetAlignmentOrigin());
        for (auto& element : data)
            reader.Transfer(element, "data");
        bool outOfBounds = reader.GetCachedReader().IsOutOfBounds();
        size_t end = reader.End();
        if (!outOfBounds)
            m_Cache.SetPosition(end);
    }

    struct FieldRecord
    {
        const TypeTree* node;
        const char* expectedType;
        size_t position;
        int version;
        TypeTree::const_iterator cursor;
        size_t cursorPosition;
    };
    struct ArrayRecord
    {
        SInt32 index;
        size_t cachedPosition;
        SInt32 cachedIndex;
    };

    bool CheckStoredCount(SInt32 count);
    bool TryReadArrayInBulk(void* data, size_t elementSize, const char* elementType, size_t count);
    void PushField(const TypeTree& node, const char* expectedType, size_t position);

    UInt32 m_Flags;
    void* m_UserData;
    CachedBlockReader m_Cache;
    StoredNodeMeasurer m_Measurer;
    size_t m_BasePosition = 0;
    size_t m_Size = 0;
    const TypeTree* m_OldBaseType = nullptr;
    std::vector<FieldRecord> m_Fields;
    std::vector<ArrayRecord> m_Arrays;
    size_t m_TypelessDataPosition = 0;
};
