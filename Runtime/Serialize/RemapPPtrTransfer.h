#pragma once

// Moves no data: visits every object reference of an object, handing its
// instance id and the current meta flags to a ReferenceFunctor. With write
// back the functor's answer replaces the stored id; without it the functor
// only observes. Containers visit the references of every element (multimaps
// in key order); types that cannot hold a reference are skipped.

#include <vector>

#include "Runtime/Serialize/FileReferences.h"
#include "Runtime/Serialize/TransferHelpers.h"

class RemapPPtrTransfer
{
public:
    RemapPPtrTransfer(UInt32 flags, ReferenceFunctor* functor, bool writeBack, void* userData = nullptr)
        : m_Flags(flags), m_UserData(userData), m_Functor(functor), m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        m_MetaFlags.push_back(0);
    }

    UInt32 GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    // The owner's slot for what its nested transfers need (a blob allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return m_WriteBack; }
    bool IsWritingPPtr() const { return true; }
    bool ConvertEndianess() const { return false; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFromSerializedFile) != 0; }
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    void SetVersion(int) {}
    void AddMetaFlag(TransferMetaFlags) {}
    void Align() {}

    // Reference fields grouped between a push and a pop are seen by the
    // functor with these meta flags added (the field's own meta flags are not
    // passed on otherwise).
    void PushFlags(UInt32 flags)
    {
        m_MetaFlags.push_back(flags | m_MetaFlags.back());
    }
    void PopFlags()
    {
        if (m_MetaFlags.size() > 1)
            m_MetaFlags.pop_back();
    }
    UInt32 GetCurrentMetaFlags() const { return m_MetaFlags.back(); }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        if constexpr (!SerializeTraits<T>::kIsBasic)
            SerializeTraits<T>::Transfer(data, *this);
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        Transfer(data, name, metaFlags);
    }
    template <class T>
    void TransferBasicData(T&)
    {
    }

    void TransferPPtr(SInt32& instanceID)
    {
        SInt32 remapped = m_Functor ? m_Functor->Remap(instanceID, TransferMetaFlags(m_MetaFlags.back())) : instanceID;
        if (m_WriteBack)
            instanceID = remapped;
    }

    void TransferTypeless(UInt32*, const char*, TransferMetaFlags = kNoTransferFlags) {}
    void TransferTypelessData(UInt32, void*, TransferMetaFlags = kNoTransferFlags) {}

    template <class C>
    void TransferSTLStyleArray(C& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename ContainerElement<C>::type E;
        if constexpr (!SerializeTraits<E>::kIsBasic)
            for (auto& element : data)
                Transfer(element, "data");
    }

    // Keys cannot be changed in place: an element whose key changes is
    // re-inserted.
    template <class M>
    void TransferSTLStyleMap(M& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename ContainerElement<M>::type E;
        if constexpr (!SerializeTraits<E>::kIsBasic)
        {
            M result;
            for (auto& element : data)
            {
                E copy(element.first, element.second);
                if (metaFlags != 0)
                    PushFlags(metaFlags);
                Transfer(copy, "data");
                if (metaFlags != 0)
                    PopFlags();
                result.insert(result.end(), copy);
            }
            if (m_WriteBack)
                data.swap(result);
        }
    }
    template <class S>
    void TransferSTLStyleSet(S& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typedef typename S::value_type E;
        if constexpr (!SerializeTraits<E>::kIsBasic)
        {
            S result;
            for (const E& element : data)
            {
                E copy(element);
                Transfer(copy, "data");
                result.insert(result.end(), copy);
            }
            if (m_WriteBack)
                data.swap(result);
        }
    }

private:
    UInt32 m_Flags;
    void* m_UserData;
    ReferenceFunctor* m_Functor;
    std::vector<UInt32> m_MetaFlags;
    bool m_WriteBack;
};
