#pragma once

// Read cursor over a CacheReaderBase. It keeps the block under the cursor
// locked; a read that stays inside that block is one comparison and one copy,
// everything else goes through the slow paths in the .cpp.
//
// The cursor may only read inside its range [start, start + size). The first
// read that leaves the range (or the provider's data) reports the
// corrupted-file error once and sets the out-of-bounds flag; from then on every
// read yields zero bytes without a new report. Callers learn of the failure
// from the position End returns and from the log.

#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

class ResourceImage;

class CachedBlockReader
{
public:
    CachedBlockReader() {}
    ~CachedBlockReader();
    CachedBlockReader(const CachedBlockReader&) = delete;
    CachedBlockReader& operator=(const CachedBlockReader&) = delete;

    void InitRead(CacheReaderBase& provider, size_t start, size_t size);
    void SetPosition(size_t position);
    size_t GetPosition() const { return m_Block * m_BlockSize + size_t(m_Cur - m_Begin); }
    void Skip(size_t n);
    // Alignment counts from the origin, the first byte of the serialized
    // file's own data: a file stored inside a bundle at any offset reads as
    // it was written. InitRead resets the origin to 0.
    void SetAlignmentOrigin(size_t origin) { m_AlignOrigin = origin; }
    size_t GetAlignmentOrigin() const { return m_AlignOrigin; }
    size_t AlignedPosition(size_t position) const { return position + ((m_AlignOrigin - position) & 3); }
    void Align();

    void Read(void* buffer, size_t n)
    {
        if (size_t(m_End - m_Cur) >= n)
        {
            memcpy(buffer, m_Cur, n);
            m_Cur += n;
        }
        else
            ReadSlow(buffer, n);
    }
    template <class T>
    void Read(T& value)
    {
        Read(&value, sizeof(T));
    }
    void ReadBulk(void* buffer, size_t n);
    size_t End();

    // Bytes the cursor may still read before its range ends (0 once the
    // out-of-bounds flag is set).
    size_t GetRemaining() const;
    // Checks that `count` items of at least `itemSize` bytes can still lie in
    // the range; when not, reports the corrupted-file error as a read of that
    // length would, sets the flag and answers false. Used before allocating
    // for a stored count.
    bool CheckCount(SInt64 count, size_t itemSize);

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    CacheReaderBase* GetProvider() const { return m_Provider; }

    // The selected resource image's data + offset; null with an error when no
    // image holding data in memory is selected.
    UInt8* GetResourceImageData(const ResourceImage* selected, size_t offset) const;

private:
    void ReadSlow(void* buffer, size_t n);
    bool BoundsCheck(size_t position, size_t size);
    void LockAt(size_t block);
    void Unlock();

    UInt8* m_Cur = nullptr;
    UInt8* m_Begin = nullptr;
    UInt8* m_End = nullptr;
    CacheReaderBase* m_Provider = nullptr;
    size_t m_Block = 0;
    bool m_Locked = false;
    size_t m_BlockSize = 1;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfBounds = false;
    size_t m_AlignOrigin = 0;
};
