/*
 * Copies data into the provider's blocks one after another, moving to the next block as soon as
 * the current one is full. InitWrite has to come first, since it locks block 0, and FinishWriting
 * last, since it passes on the final length.
 */
#include "Runtime/Serialize/CachedBlockWriter.h"

#include <algorithm>

CachedBlockWriter::~CachedBlockWriter()
{
    if (m_Locked && m_Provider)
        m_Provider->UnlockBlock(m_Block);
}

void CachedBlockWriter::InitWrite(CacheWriterBase& provider)
{
    m_Provider = &provider;
    m_BlockSize = provider.GetBlockSize();
    if (m_BlockSize == 0)
        m_BlockSize = 4;
    LockAt(0);
}

void CachedBlockWriter::LockAt(size_t block)
{
    if (m_Locked)
        m_Provider->UnlockBlock(m_Block);
    m_Block = block;
    m_Provider->LockBlock(block, m_Begin, m_End);
    m_Locked = true;
    m_Cur = m_Begin;
}

void CachedBlockWriter::WriteSlow(const void* data, size_t n)
{
    const UInt8* in = static_cast<const UInt8*>(data);
    while (n > 0)
    {
        size_t room = size_t(m_End - m_Cur);
        size_t part = std::min(room, n);
        memcpy(m_Cur, in, part);
        m_Cur += part;
        in += part;
        n -= part;
        // Locking at once, even with nothing left to write, keeps the cursor strictly before the
        // block's end.
        if (m_Cur == m_End)
            LockAt(m_Block + 1);
    }
}

void CachedBlockWriter::Align()
{
    static const UInt8 zeros[4] = {0, 0, 0, 0};
    size_t position = GetPosition();
    // Position 5 rounds up to 8, so three zero bytes are written; an aligned position adds none.
    size_t pad = ((position + 3) & ~size_t(3)) - position;
    if (pad)
        Write(zeros, pad);
}

bool CachedBlockWriter::FinishWriting()
{
    if (m_Provider == nullptr)
        return false;
    size_t size = GetPosition();
    if (m_Locked)
        m_Provider->UnlockBlock(m_Block);
    m_Locked = false;
    return m_Provider->FinishWriting(size);
}
