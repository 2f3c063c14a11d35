#pragma once

// Moves no data: records every field the class's Transfer routine declares as
// a node of its type tree. Containers declare one element of their value type
// (a default-constructed temporary) so that the element's layout is known.

#include <type_traits>

#include "Runtime/Serialize/TransferHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

class ProxyTransfer
{
public:
    // `objectBase`/`objectSize` locate the object in memory, for the nodes'
    // byte offsets; a null base leaves every offset -1. The tree is owned by
    // the caller and is filled from its root.
    ProxyTransfer(TypeTree& root, UInt32 flags, void* objectBase, size_t objectSize);

    UInt32 GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    // The owner's slot for what its nested transfers need (a blob allocator).
    void SetUserData(void* userData) { m_UserData = userData; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsReadingPPtr() const { return false; }
    bool IsWritingPPtr() const { return false; }
    bool ConvertEndianess() const { return false; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferFromSerializedFile) != 0; }
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

    template <class T>
    void Transfer(T& data, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        OpenNode(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        CloseNode();
    }
    template <class T>
    void TransferWithTypeString(T& data, const char* name, const char* typeName, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        OpenNode(name, typeName, &data, metaFlags);
        SerializeTraits<T>::Transfer(data, *this);
        CloseNode();
    }

    template <class T>
    void TransferBasicData(T&)
    {
        m_Current->m_ByteSize = SInt32(sizeof(T));
    }

    void TransferPPtr(SInt32& instanceID);
    void TransferTypeless(UInt32* count, const char* name, TransferMetaFlags metaFlags = kNoTransferFlags);
    void TransferTypelessData(UInt32 count, void* buffer, TransferMetaFlags metaFlags = kNoTransferFlags);

    template <class C>
    void TransferSTLStyleArray(C& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        typename ContainerElement<C>::type element{};
        OpenArrayNode("Array", "Array", &data, metaFlags);
        Transfer(element, "data");
        CloseArrayNode();
    }
    template <class M>
    void TransferSTLStyleMap(M& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferSTLStyleArray(data, metaFlags);
    }
    template <class S>
    void TransferSTLStyleSet(S& data, TransferMetaFlags metaFlags = kNoTransferFlags)
    {
        TransferSTLStyleArray(data, metaFlags);
    }

    void Align();
    void SetVersion(int version);
    void AddMetaFlag(TransferMetaFlags flags);

    // The node operations themselves.
    void OpenNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags);
    void CloseNode();
    void OpenArrayNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags);
    void CloseArrayNode();

private:
    UInt32 m_Flags;
    TypeTree& m_Root;
    TypeTree* m_Current = nullptr;
    const UInt8* m_ObjectBase;
    size_t m_ObjectSize;
    SInt32 m_Index = 0;
    bool m_TypelessPending = false;
    void* m_UserData = nullptr;
};

// Fills `tree` (reset first) with the layout of `object`, whose root node is
// "Base" typed with the class's type name.
template <class T>
void BuildTypeTree(T& object, TypeTree& tree, UInt32 flags = kNoTransferInstructionFlags)
{
    tree.Reset();
    ProxyTransfer proxy(tree, flags, &object, sizeof(T));
    proxy.Transfer(object, "Base");
}
