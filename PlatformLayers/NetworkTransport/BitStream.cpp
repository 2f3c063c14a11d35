/*
 * Packs and unpacks bits in a byte vector, with one position for writing and one for reading. The
 * vector holds just as many bytes as the written bits need, and unused low bits of the last byte
 * stay 0, because writers OR new bits into that byte. The typed writers end in WriteBE or
 * WriteBits. The typed readers compare their need with the unread bits before moving the read
 * position, which stays at or below the write position.
 */
#include "PlatformLayers/NetworkTransport/BitStream.h"

#include <cstring>

namespace NetworkTransport
{
BitStream::BitStream(const uint8_t* data, size_t length)
{
    if (data && length)
        m_Data.assign(data, data + length);
    m_WriteBits = m_Data.size() * 8;
}

// Null data gives an empty stream whatever bitCount says.
BitStream BitStream::FromBits(const uint8_t* data, size_t bitCount)
{
    BitStream stream;
    if (data)
        stream.WriteBits(data, bitCount);
    return stream;
}

void BitStream::Reset()
{
    m_Data.clear();
    m_WriteBits = 0;
    m_ReadBits = 0;
}

void BitStream::Write(bool value)
{
    // A new zero byte is opened at each byte boundary, so a false bit needs no store, just the
    // count.
    if (m_WriteBits % 8 == 0)
        m_Data.push_back(0);
    if (value)
        m_Data[m_WriteBits / 8] |= uint8_t(0x80u >> (m_WriteBits % 8));
    ++m_WriteBits;
}

void BitStream::Write(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    Write(bits);
}

void BitStream::Write(const SystemAddress& address)
{
    Write(uint32_t(~address.address));
    Write(address.port);
}

void BitStream::WriteBE(uint64_t value, int bitCount)
{
    // Whole bytes at once when the stream is byte aligned (the common case
    // of message builders); otherwise the bits go in runs that fill the
    // current byte, at most one run per byte.
    if (m_WriteBits % 8 == 0 && bitCount % 8 == 0)
    {
        for (int shift = bitCount - 8; shift >= 0; shift -= 8)
            m_Data.push_back(uint8_t(value >> shift));
        m_WriteBits += size_t(bitCount);
        return;
    }
    int left = bitCount;
    while (left > 0)
    {
        if (m_WriteBits % 8 == 0)
            m_Data.push_back(0);
        const int free = 8 - int(m_WriteBits % 8);
        const int take = left < free ? left : free;
        // With 6 bits used, the 5-bit value 10110 goes in two runs: 10 fills the two free low
        // bits, then 110 starts a new byte as 11000000.
        const uint8_t run = uint8_t((value >> (left - take)) & ((1u << take) - 1));
        m_Data.back() |= uint8_t(run << (free - take));
        m_WriteBits += size_t(take);
        left -= take;
    }
}

void BitStream::WriteBits(const uint8_t* data, size_t bitCount)
{
    if (bitCount == 0)
        return;
    const size_t shift = m_WriteBits % 8;
    if (shift == 0)
    {
        const size_t whole = bitCount / 8;
        m_Data.insert(m_Data.end(), data, data + whole);
        m_WriteBits += whole * 8;
        const size_t rest = bitCount % 8;
        if (rest)
        {
            m_Data.push_back(uint8_t(data[whole] & uint8_t(0xffu << (8 - rest))));
            m_WriteBits += rest;
        }
        return;
    }
    // Unaligned: each source byte straddles two stream bytes.
    size_t left = bitCount;
    for (size_t i = 0; left > 0; ++i)
    {
        const size_t take = left < 8 ? left : 8;
        // Source bits past bitCount are masked off, or they would be ORed into padding that later
        // writes rely on being 0. With 3 bits used, free is 5: the byte's top 5 bits finish the
        // current byte and its low 3 open the next.
        const uint8_t byte = uint8_t(data[i] & uint8_t(0xffu << (8 - take)));
        const size_t free = 8 - m_WriteBits % 8;
        if (m_WriteBits % 8 == 0)
            m_Data.push_back(0);
        m_Data[m_WriteBits / 8] |= uint8_t(byte >> (8 - free));
        if (take > free)
            m_Data.push_back(uint8_t(byte << free));
        m_WriteBits += take;
        left -= take;
    }
}

void BitStream::WriteUnreadBitsOf(const BitStream& other)
{
    // Reading moves a copy, so the const source keeps its read position.
    BitStream copy = other;
    const size_t count = copy.GetNumberOfUnreadBits();
    // Whole bytes where the reader is aligned, then the tail.
    std::vector<uint8_t> bits((count + 7) / 8);
    copy.ReadBits(bits.data(), count);
    WriteBits(bits.data(), count);
}

void BitStream::WriteBitsOf(const BitStream& other, size_t bitCount)
{
    // A count beyond what the source holds is cut to its written bits, without an error.
    if (bitCount > other.m_WriteBits)
        bitCount = other.m_WriteBits;
    WriteBits(other.m_Data.data(), bitCount);
}

void BitStream::AlignWriteToByteBoundary()
{
    // Moving the count is enough, since the skipped bits are already 0 in the last byte.
    if (m_WriteBits % 8)
        m_WriteBits += 8 - m_WriteBits % 8;
}

bool BitStream::Read(bool& value)
{
    if (m_ReadBits >= m_WriteBits)
        return false;
    value = (m_Data[m_ReadBits / 8] & (0x80u >> (m_ReadBits % 8))) != 0;
    ++m_ReadBits;
    return true;
}

bool BitStream::Read(float& value)
{
    uint32_t bits;
    if (!Read(bits))
        return false;
    std::memcpy(&value, &bits, sizeof(value));
    return true;
}

bool BitStream::Read(SystemAddress& address)
{
    // Checking all 48 bits (32 of address, 16 of port) first keeps a short stream from losing its
    // address bits to a read that then fails.
    if (GetNumberOfUnreadBits() < 48)
        return false;
    uint32_t inverted = 0;
    Read(inverted);
    address.address = ~inverted;
    Read(address.port);
    return true;
}

bool BitStream::ReadBits64(uint64_t& value, int bitCount)
{
    if (bitCount < 0 || bitCount > 64 || GetNumberOfUnreadBits() < size_t(bitCount))
        return false;
    uint64_t out = 0;
    int left = bitCount;
    while (left > 0)
    {
        const int used = int(m_ReadBits % 8);
        const int available = 8 - used;
        const int take = left < available ? left : available;
        const uint8_t byte = m_Data[m_ReadBits / 8];
        // Each run is appended below the earlier ones, so the first bit read ends up as the most
        // significant.
        out = (out << take) | ((byte >> (available - take)) & ((1u << take) - 1));
        m_ReadBits += size_t(take);
        left -= take;
    }
    value = out;
    return true;
}

bool BitStream::ReadBits(uint8_t* out, size_t bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    if (bitCount == 0)
        return true;
    const size_t bytes = (bitCount + 7) / 8;
    std::memset(out, 0, bytes);
    const size_t shift = m_ReadBits % 8;
    const size_t first = m_ReadBits / 8;
    for (size_t i = 0; i < bytes; ++i)
    {
        // With shift 3, an output byte takes the low 5 bits of one stored byte and the top 3 of
        // the next. The size test covers a read that ends in the last stored byte.
        uint8_t byte = uint8_t(m_Data[first + i] << shift);
        if (shift && first + i + 1 < m_Data.size())
            byte |= uint8_t(m_Data[first + i + 1] >> (8 - shift));
        out[i] = byte;
    }
    if (bitCount % 8)
        out[bytes - 1] &= uint8_t(0xffu << (8 - bitCount % 8));
    m_ReadBits += bitCount;
    return true;
}

bool BitStream::IgnoreBits(size_t bitCount)
{
    if (GetNumberOfUnreadBits() < bitCount)
        return false;
    m_ReadBits += bitCount;
    return true;
}

void BitStream::AlignReadToByteBoundary()
{
    // SetReadOffset stops at the written end: with 12 bits written and the position at 10, the
    // target 16 becomes 12.
    if (m_ReadBits % 8)
        SetReadOffset(m_ReadBits + 8 - m_ReadBits % 8);
}
} // namespace NetworkTransport
