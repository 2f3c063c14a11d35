#pragma once

// Data providers for the block cursors. A provider cuts its bytes into blocks
// of a fixed size (always a multiple of 4, so alignment inside a block equals
// alignment of the absolute position) and hands out one block at a time.
//
// Contract: providers hold no locks; one cursor uses a provider at a time.
// LockBlock returns the block's valid bytes as [begin, end); a block index at
// or beyond the end of the data gives an empty range (begin == end, never
// null). ReadRange copies straight into the caller's buffer, bypassing blocks.

#include <string>
#include <vector>

#include "Runtime/Serialize/SerializationTypes.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    virtual void ReadRange(void* buffer, size_t position, size_t size) = 0;
    virtual void LockBlock(size_t block, UInt8*& begin, UInt8*& end) = 0;
    virtual void UnlockBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetName() const = 0;
    virtual size_t GetDataSize() const = 0;
    // The data as one contiguous piece of memory; the base version reports
    // that it has none and returns null.
    virtual UInt8* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // Sets the final size of the written data.
    virtual bool FinishWriting(size_t size) = 0;
    // A three-argument operation no writer here supports.
    virtual bool WriteRangeDirect(const void* data, size_t position, size_t size) { return false; }
    virtual void LockBlock(size_t block, UInt8*& begin, UInt8*& end) = 0;
    virtual void UnlockBlock(size_t block) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual std::string GetName() const = 0;
    virtual size_t GetDataSize() const = 0;
    virtual UInt8* GetAddressOfMemory();
};

// A serialized file held in memory as an array of blocks of 102400 bytes. The
// block pointers and the blocks are owned by the caller.
class MemoryBlockReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 102400 };
    MemoryBlockReader(UInt8** blocks, size_t dataSize) : m_Blocks(blocks), m_DataSize(dataSize) {}

    void ReadRange(void* buffer, size_t position, size_t size) override;
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override;
    void UnlockBlock(size_t block) override {}
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "none"; }
    size_t GetDataSize() const override { return m_DataSize; }
    UInt8* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    UInt8** m_Blocks;
    size_t m_DataSize;
};

// Reads a caller's byte array in blocks of 256 bytes. The array must outlive
// the reader and must not change size while it is read.
class MemoryStreamReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryStreamReader(const std::vector<UInt8>& data) : m_Data(data.data()), m_Size(data.size()) {}
    MemoryStreamReader(const UInt8* data, size_t size) : m_Data(data), m_Size(size) {}
    ~MemoryStreamReader() override;

    void ReadRange(void* buffer, size_t position, size_t size) override;
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override;
    void UnlockBlock(size_t block) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "MemoryStream"; }
    size_t GetDataSize() const override { return m_Size; }
    UInt8* GetAddressOfMemory() override { return const_cast<UInt8*>(m_Data); }

private:
    const UInt8* m_Data;
    size_t m_Size;
    int m_LockCount = 0;
};

// Appends into a caller's byte array in blocks of 256 bytes; FinishWriting
// cuts the array to the written length.
class MemoryStreamWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryStreamWriter(std::vector<UInt8>& data) : m_Data(&data) {}
    ~MemoryStreamWriter() override;

    bool FinishWriting(size_t size) override;
    void LockBlock(size_t block, UInt8*& begin, UInt8*& end) override;
    void UnlockBlock(size_t block) override { --m_LockCount; }
    size_t GetBlockSize() const override { return kBlockSize; }
    std::string GetName() const override { return "MemoryStream"; }
    size_t GetDataSize() const override { return m_Data->size(); }
    UInt8* GetAddressOfMemory() override { return m_Data->data(); }

private:
    std::vector<UInt8>* m_Data;
    int m_LockCount = 0;
};
