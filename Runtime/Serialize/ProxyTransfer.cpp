#include "Runtime/Serialize/ProxyTransfer.h"

ProxyTransfer::ProxyTransfer(TypeTree& root, UInt32 flags, void* objectBase, size_t objectSize)
    : m_Flags(flags), m_Root(root), m_ObjectBase(static_cast<const UInt8*>(objectBase)), m_ObjectSize(objectSize)
{
}

void ProxyTransfer::OpenNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags)
{
    TypeTree* node;
    if (m_Current)
    {
        TypeTree& father = *m_Current;
        node = &father.AddChild();
        node->m_MetaFlag = metaFlags | (father.m_MetaFlag & ~UInt32(kMetaAnyChildAligns));
    }
    else
    {
        node = &m_Root;
        node->m_Father = nullptr;
        node->m_MetaFlag = metaFlags;
    }
    node->m_Type = typeName;
    node->m_Name = name;
    node->m_ByteSize = 0;

    if ((node->m_MetaFlag & kMetaNoDebugIndex) && (m_Flags & kTransferTypeTreeNoDebugIndex))
        node->m_Index = -1;
    else
        node->m_Index = m_Index++;

    const UInt8* p = static_cast<const UInt8*>(data);
    if (m_ObjectBase && p >= m_ObjectBase && p < m_ObjectBase + m_ObjectSize)
        node->m_ByteOffset = SInt32(p - m_ObjectBase);
    node->m_DirectPtr = const_cast<void*>(data);
    m_Current = node;
}

void ProxyTransfer::CloseNode()
{
    TypeTree* child = m_Current;
    TypeTree* father = child->m_Father;
    m_Current = father;
    if (father == nullptr)
        return;
    if (child->m_ByteSize == -1 || father->m_ByteSize == -1)
        father->m_ByteSize = -1;
    else
        father->m_ByteSize += child->m_ByteSize;
    if (child->m_MetaFlag & kMetaAnyChildAligns)
        father->m_MetaFlag |= kMetaAnyChildAligns;
}

void ProxyTransfer::OpenArrayNode(const char* name, const char* typeName, const void* data, UInt32 metaFlags)
{
    OpenNode(name, typeName, nullptr, metaFlags);
    m_Current->m_IsArray = 1;
    OpenNode("size", "int", data, 0);
    m_Current->m_ByteSize = 4;
    CloseNode();
}

void ProxyTransfer::CloseArrayNode()
{
    m_Current->m_ByteSize = -1;
    CloseNode();
}

void ProxyTransfer::Align()
{
    if (m_Current && !m_Current->m_Children.empty())
    {
        m_Current->m_Children.back().m_MetaFlag |= kMetaAlignBytes;
        m_Current->m_MetaFlag |= kMetaAnyChildAligns;
    }
}

void ProxyTransfer::SetVersion(int version)
{
    if (m_Current)
        m_Current->m_Version = version;
}

void ProxyTransfer::AddMetaFlag(TransferMetaFlags flags)
{
    if (m_Current)
        m_Current->m_MetaFlag |= flags;
}

void ProxyTransfer::TransferPPtr(SInt32& instanceID)
{
    SInt32 fileID = 0, pathID = 0;
    OpenNode("m_FileID", "int", &instanceID, kMetaHidden);
    m_Current->m_ByteSize = 4;
    CloseNode();
    OpenNode("m_PathID", "int", &pathID, kMetaHidden);
    m_Current->m_ByteSize = 4;
    CloseNode();
    (void)fileID;
}

void ProxyTransfer::TransferTypeless(UInt32* count, const char* name, TransferMetaFlags metaFlags)
{
    OpenArrayNode(name, "TypelessData", count, metaFlags);
    OpenNode("data", "UInt8", nullptr, metaFlags);
    m_Current->m_ByteSize = 1;
    CloseNode();
    CloseArrayNode();
    m_TypelessPending = true;
    Align();
}

void ProxyTransfer::TransferTypelessData(UInt32 count, void* buffer, TransferMetaFlags metaFlags)
{
    m_TypelessPending = false;
}
