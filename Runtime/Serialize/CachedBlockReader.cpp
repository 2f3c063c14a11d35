/*
 * Moves a read position through a provider's blocks while holding at most one block locked.
 * InitRead sets the range and locks the first block; after that SetPosition changes blocks through
 * LockAt, and ReadSlow and ReadBulk split requests that cross a block edge. BoundsCheck guards
 * these paths and is the one place that sets the out-of-bounds flag. End gives the block back and
 * returns the final position; the provider has to live until then, or until the cursor is
 * destroyed.
 */
#include "Runtime/Serialize/CachedBlockReader.h"

#include <algorithm>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/ResourceImage.h"

// Every block handed out is cut back to the range end, so the inline fast path
// of Read can never pass the range: only the slow path checks bounds.

CachedBlockReader::~CachedBlockReader()
{
    Unlock();
}

void CachedBlockReader::InitRead(CacheReaderBase& provider, size_t start, size_t size)
{
    // The old block must go back to the provider that lent it, so this comes before m_Provider
    // changes.
    Unlock();
    m_Provider = &provider;
    m_BlockSize = provider.GetBlockSize();
    if (m_BlockSize == 0)
        m_BlockSize = 1;
    m_RangeStart = start;
    m_RangeEnd = start + size;
    // A size that overflows the sum leaves the range open-ended; BoundsCheck still holds reads to
    // the provider's data size.
    if (m_RangeEnd < start)
        m_RangeEnd = SIZE_MAX;
    m_OutOfBounds = false;
    m_AlignOrigin = 0;
    LockAt(start / m_BlockSize);
    m_Cur = m_Begin;
    SetPosition(start);
}

void CachedBlockReader::Unlock()
{
    if (m_Locked && m_Provider)
        m_Provider->UnlockBlock(m_Block);
    m_Locked = false;
}

void CachedBlockReader::LockAt(size_t block)
{
    Unlock();
    m_Block = block;
    m_Provider->LockBlock(block, m_Begin, m_End);
    m_Locked = true;
    size_t blockStart = block * m_BlockSize;
    size_t valid = size_t(m_End - m_Begin);
    // With blocks of 256 bytes and a range end of 300, block 1 starts at 256 and keeps 44 valid
    // bytes; a block starting at or after the range end keeps none.
    if (m_RangeEnd <= blockStart)
        valid = 0;
    else if (m_RangeEnd - blockStart < valid)
        valid = m_RangeEnd - blockStart;
    m_End = m_Begin + valid;
    m_Cur = m_Begin;
}

bool CachedBlockReader::BoundsCheck(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return false;
    size_t end = position + size;
    if (end < position)
        end = SIZE_MAX;
    const char* relation = nullptr;
    size_t limit = 0;
    // Limits are tested in the order data size, range end, range start, and the first one broken
    // is reported. An end equal to the limit passes, so the cursor may rest exactly on the range
    // end.
    if (m_Provider == nullptr || end > m_Provider->GetDataSize())
    {
        relation = ">";
        limit = m_Provider ? m_Provider->GetDataSize() : 0;
    }
    else if (end > m_RangeEnd)
    {
        relation = ">";
        limit = m_RangeEnd;
    }
    else if (position < m_RangeStart)
    {
        relation = "<";
        limit = m_RangeStart;
    }
    if (relation == nullptr)
        return true;
    std::string name = m_Provider ? m_Provider->GetName() : std::string();
    LogMessage(Format("The file '%s' is corrupted! Remove it and launch kavio again!\n[Position out of bounds! %zu %s %zu]",
                      name.c_str(), end, relation, limit),
               0, "", __LINE__, kModeSevereError);
    m_OutOfBounds = true;
    // No further byte comes from the block: every later fast-path read fails
    // over to the slow path, which yields zeros.
    m_End = m_Cur;
    return false;
}

void CachedBlockReader::SetPosition(size_t position)
{
    // Strictly inside the locked block (which never extends past the range
    // end); the block's end itself belongs to the next block.
    if (m_Locked && !m_OutOfBounds && position >= m_RangeStart)
    {
        size_t blockStart = m_Block * m_BlockSize;
        if (position >= blockStart && position - blockStart < size_t(m_End - m_Begin))
        {
            m_Cur = m_Begin + (position - blockStart);
            return;
        }
    }
    // A refused position leaves the cursor in place, and once the flag is set further moves are
    // refused until the next InitRead, so End returns the spot where reading stopped.
    if (!BoundsCheck(position, 0))
        return;
    size_t block = position / m_BlockSize;
    if (!m_Locked || block != m_Block)
        LockAt(block);
    m_Cur = m_Begin + (position - block * m_BlockSize);
    if (m_Cur > m_End)
        m_End = m_Cur; // only at a range end that cuts the block
}

void CachedBlockReader::Skip(size_t n)
{
    // The comparison is strict: a skip landing exactly on the block's end goes through
    // SetPosition, which locks the following block or checks the range end.
    if (size_t(m_End - m_Cur) > n)
        m_Cur += n;
    else
        SetPosition(GetPosition() + n);
}

void CachedBlockReader::Align()
{
    size_t position = GetPosition();
    // From position 5, origin 0 gives 8 and origin 2 gives 6. The step goes through Skip, so
    // padding that runs past the range counts as out of bounds.
    size_t aligned = AlignedPosition(position);
    if (aligned != position)
        Skip(aligned - position);
}

void CachedBlockReader::ReadSlow(void* buffer, size_t n)
{
    if (n == 0)
        return;
    UInt8* out = static_cast<UInt8*>(buffer);
    size_t position = GetPosition();
    // The whole length is checked before the first byte is copied, so a request reaching past the
    // range yields only zeros, not a valid beginning.
    if (!BoundsCheck(position, n))
    {
        memset(out, 0, n);
        return;
    }
    // Pieces of at most one block, each crossing at most one block edge.
    while (n > 0)
    {
        size_t inBlock = size_t(m_End - m_Cur);
        size_t part = std::min(inBlock, n);
        memcpy(out, m_Cur, part);
        out += part;
        n -= part;
        position += part;
        if (n == 0)
        {
            m_Cur += part;
            break;
        }
        SetPosition(position);
        // Without this exit the loop would spin forever on pieces of zero bytes.
        if (m_OutOfBounds || m_End == m_Cur)
        {
            // The provider handed out less than it claims to hold.
            memset(out, 0, n);
            return;
        }
    }
}

void CachedBlockReader::ReadBulk(void* buffer, size_t n)
{
    if (size_t(m_End - m_Cur) >= n)
    {
        memcpy(buffer, m_Cur, n);
        m_Cur += n;
        return;
    }
    size_t position = GetPosition();
    if (!BoundsCheck(position, n))
    {
        memset(buffer, 0, n);
        return;
    }
    UInt8* out = static_cast<UInt8*>(buffer);
    // Head up to the next block edge through the cache.
    size_t offsetInBlock = position % m_BlockSize;
    if (offsetInBlock != 0)
    {
        size_t head = std::min(n, m_BlockSize - offsetInBlock);
        Read(out, head);
        out += head;
        n -= head;
        position += head;
    }
    // Whole blocks straight from the provider.
    size_t whole = std::min(position + n, m_Provider->GetDataSize());
    whole = whole > position ? ((whole - position) / m_BlockSize) * m_BlockSize : 0;
    if (whole > 0)
    {
        // The provider copies without touching the cursor, hence the SetPosition afterwards; the
        // tail would otherwise be read from the old place.
        m_Provider->ReadRange(out, position, whole);
        out += whole;
        n -= whole;
        position += whole;
        SetPosition(position);
    }
    // The tail through the cache.
    while (n > 0)
    {
        size_t part = std::min(n, m_BlockSize);
        Read(out, part);
        out += part;
        n -= part;
    }
}

size_t CachedBlockReader::End()
{
    // Saved first, because clearing the block index and the pointers makes GetPosition return 0.
    size_t position = GetPosition();
    BoundsCheck(position, 0);
    Unlock();
    m_Begin = m_End = m_Cur = nullptr;
    m_Block = 0;
    return position;
}

size_t CachedBlockReader::GetRemaining() const
{
    if (m_OutOfBounds || m_Provider == nullptr)
        return 0;
    size_t limit = std::min(m_RangeEnd, m_Provider->GetDataSize());
    size_t position = GetPosition();
    return limit > position ? limit - position : 0;
}

bool CachedBlockReader::CheckCount(SInt64 count, size_t itemSize)
{
    if (m_OutOfBounds)
        return false;
    size_t position = GetPosition();
    if (count < 0)
    {
        // A negative count has no length to test, so the largest possible one is used to bring up
        // the usual error and set the flag.
        BoundsCheck(position, SIZE_MAX - position);
        return false;
    }
    size_t remaining = GetRemaining();
    // Dividing avoids an overflowing product. With 100 bytes remaining and items of 8, a count of
    // 12 passes; 13 asks for 104 bytes and fails. An item size of 0 accepts any count that is not
    // negative.
    if (itemSize == 0 || UInt64(count) <= remaining / itemSize)
        return true;
    size_t want = UInt64(count) > SIZE_MAX / itemSize ? SIZE_MAX - position : size_t(count) * itemSize;
    BoundsCheck(position, want);
    return false;
}

UInt8* CachedBlockReader::GetResourceImageData(const ResourceImage* selected, size_t offset) const
{
    // An offset equal to the image size is accepted and gives the address just past its last byte.
    if (selected == nullptr || selected->GetData() == nullptr || offset > selected->GetSize())
    {
        std::string name = m_Provider ? m_Provider->GetName() : std::string();
        ErrorString("Resource image for '" + name + "' couldn't be loaded!");
        return nullptr;
    }
    return selected->GetData() + offset;
}
