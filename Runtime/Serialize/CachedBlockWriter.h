#pragma once

// Write cursor over a CacheWriterBase. The block under the cursor stays
// locked; a write that fits strictly before the block's end is one copy.

#include <cstring>

#include "Runtime/Serialize/CacheReaderBase.h"

class CachedBlockWriter
{
public:
    CachedBlockWriter() {}
    ~CachedBlockWriter();
    CachedBlockWriter(const CachedBlockWriter&) = delete;
    CachedBlockWriter& operator=(const CachedBlockWriter&) = delete;

    void InitWrite(CacheWriterBase& provider);
    void Write(const void* data, size_t n)
    {
        if (size_t(m_End - m_Cur) > n)
        {
            memcpy(m_Cur, data, n);
            m_Cur += n;
        }
        else if (n > 0)
            WriteSlow(data, n);
    }
    template <class T>
    void Write(const T& value)
    {
        Write(&value, sizeof(T));
    }
    void Align();
    size_t GetPosition() const { return m_Block * m_BlockSize + size_t(m_Cur - m_Begin); }
    // Unlocks the current block and hands the written length to the provider.
    bool FinishWriting();

private:
    void WriteSlow(const void* data, size_t n);
    void LockAt(size_t block);

    UInt8* m_Cur = nullptr;
    UInt8* m_Begin = nullptr;
    UInt8* m_End = nullptr;
    size_t m_Block = 0;
    bool m_Locked = false;
    size_t m_BlockSize = 1;
    CacheWriterBase* m_Provider = nullptr;
};
