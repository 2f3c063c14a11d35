#pragma once

// The bit stream every network message is made of: bits are appended most
// significant bit first within each byte; numbers are written most
// significant byte first (network byte order). Reading walks the same bits
// from a read position; a read that needs more bits than are left fails and
// moves nothing, so a parser never reads past a packet.
//
// A stream owns its bytes (a copy of what it was made from). One thread at a
// time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/NetworkTransport/NetworkTypes.h"

namespace NetworkTransport
{
class BitStream
{
public:
    BitStream() = default;
    // A stream to read: a copy of the bytes, all `length * 8` bits written.
    BitStream(const uint8_t* data, size_t length);
    // The same for the first `bitCount` bits of data.
    static BitStream FromBits(const uint8_t* data, size_t bitCount);

    // Empties the stream (written and read positions to 0, capacity kept).
    void Reset();
    void ResetReadPointer() { m_ReadBits = 0; }

    size_t GetNumberOfBitsUsed() const { return m_WriteBits; }
    size_t GetNumberOfBytesUsed() const { return (m_WriteBits + 7) / 8; }
    size_t GetReadOffset() const { return m_ReadBits; }
    // Moves the read position; beyond the written bits it stops at the end.
    void SetReadOffset(size_t bits) { m_ReadBits = bits < m_WriteBits ? bits : m_WriteBits; }
    size_t GetNumberOfUnreadBits() const { return m_WriteBits - m_ReadBits; }
    // The written bytes (the last one padded with 0 bits); null when empty.
    const uint8_t* GetData() const { return m_Data.empty() ? nullptr : m_Data.data(); }

    // ---- writing ----------------------------------------------------------
    void Write(bool value);
    void Write(uint8_t value) { WriteBE(value, 8); }
    void Write(int8_t value) { WriteBE(uint8_t(value), 8); }
    void Write(uint16_t value) { WriteBE(value, 16); }
    void Write(int16_t value) { WriteBE(uint16_t(value), 16); }
    void Write(uint32_t value) { WriteBE(value, 32); }
    void Write(int32_t value) { WriteBE(uint32_t(value), 32); }
    void Write(uint64_t value) { WriteBE(value, 64); }
    void Write(int64_t value) { WriteBE(uint64_t(value), 64); }
    // IEEE 754 single precision bits as a uint32.
    void Write(float value);
    // 32 bits of the address with every bit inverted, then the port.
    void Write(const SystemAddress& address);
    void Write(const NetworkGUID& guid) { Write(guid.g); }
    // The low `bitCount` bits of value (1 to 64), most significant first.
    void WriteBE(uint64_t value, int bitCount);
    // `bitCount` bits of data, taken from data[0]'s most significant bit on.
    void WriteBits(const uint8_t* data, size_t bitCount);
    // Bytes at the current bit position (not aligned).
    void WriteBytes(const void* data, size_t count) { WriteBits(static_cast<const uint8_t*>(data), count * 8); }
    // The unread bits of another stream, from its read position (which stays).
    void WriteUnreadBitsOf(const BitStream& other);
    // The first `bitCount` bits of another stream.
    void WriteBitsOf(const BitStream& other, size_t bitCount);
    // Zero bits up to the next byte boundary.
    void AlignWriteToByteBoundary();

    // ---- reading: false (nothing moved, value unchanged) when short --------
    bool Read(bool& value);
    bool Read(uint8_t& value) { return ReadBE(value, 8); }
    bool Read(int8_t& value) { return ReadBE(value, 8); }
    bool Read(uint16_t& value) { return ReadBE(value, 16); }
    bool Read(int16_t& value) { return ReadBE(value, 16); }
    bool Read(uint32_t& value) { return ReadBE(value, 32); }
    bool Read(int32_t& value) { return ReadBE(value, 32); }
    bool Read(uint64_t& value) { return ReadBE(value, 64); }
    bool Read(int64_t& value) { return ReadBE(value, 64); }
    bool Read(float& value);
    bool Read(SystemAddress& address);
    bool Read(NetworkGUID& guid) { return Read(guid.g); }
    template <class T>
    bool ReadBE(T& value, int bitCount)
    {
        uint64_t bits = 0;
        if (!ReadBits64(bits, bitCount))
            return false;
        value = T(bits);
        return true;
    }
    bool ReadBits64(uint64_t& value, int bitCount);
    // `bitCount` bits into out, from out[0]'s most significant bit on (the
    // last byte's unused low bits cleared).
    bool ReadBits(uint8_t* out, size_t bitCount);
    bool ReadBytes(void* out, size_t count) { return ReadBits(static_cast<uint8_t*>(out), count * 8); }
    bool IgnoreBits(size_t bitCount);
    // Skips to the next byte boundary (never fails: the padding is inside
    // the last written byte or there is nothing left).
    void AlignReadToByteBoundary();

private:
    std::vector<uint8_t> m_Data;
    size_t m_WriteBits = 0;
    size_t m_ReadBits = 0;
};
} // namespace NetworkTransport
