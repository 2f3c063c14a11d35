// The name hash: the standard check value, the empty text, agreement with a
// plain bit-by-bit CRC over every length and alignment the word loop
// splits, and path hashes built step by step.

#include <string>

#include <gtest/gtest.h>

#include "Runtime/Animator/Core/CRC32OfString.h"

namespace crc32_of_string_tests
{
// The reflected CRC-32 one bit at a time, straight from its definition.
uint32_t BitwiseCRC32(const std::string& text)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : text)
    {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

TEST(CRC32OfString, CheckValues)
{
    EXPECT_EQ(0xCBF43926u, CRC32OfString("123456789"));
    EXPECT_EQ(0u, CRC32OfString(""));
    EXPECT_EQ(0u, CRC32OfString(nullptr));
    // Bytes past the terminating zero are not part of the text.
    EXPECT_EQ(CRC32OfString("ab"), CRC32OfBytes("ab\0cd", 2));
    EXPECT_EQ(BitwiseCRC32("m_IsActive"), CRC32OfString("m_IsActive"));
}

TEST(CRC32OfString, EveryLengthAndOffsetAgreesWithTheBitwiseDefinition)
{
    std::string text;
    for (int i = 0; i < 80; ++i)
        text.push_back(char(0x20 + (i * 37) % 95));
    text[17] = char(0xE9); // a byte above 127
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t length = 0; offset + length <= text.size(); ++length)
        {
            const std::string part = text.substr(offset, length);
            ASSERT_EQ(BitwiseCRC32(part), CRC32OfString(part.c_str())) << offset << " " << length;
            // Split anywhere, a running state gives the same hash.
            const size_t half = length / 3;
            const uint32_t state = CRC32Append(CRC32Append(kCRC32InitialState, part.data(), half),
                                               part.data() + half, length - half);
            ASSERT_EQ(BitwiseCRC32(part), CRC32Finish(state));
        }
}

TEST(CRC32OfString, PathAndFieldHashes)
{
    // The root has path hash 0; a grandchild's hash, built step by step,
    // is the hash of the two names joined by "/".
    EXPECT_EQ(0u, CRC32Finish(kCRC32InitialState));
    const uint32_t child = AppendPathHash(kCRC32InitialState, "Hips");
    EXPECT_EQ(CRC32OfString("Hips"), CRC32Finish(child));
    const uint32_t grandchild = AppendPathHash(child, "Spine");
    EXPECT_EQ(CRC32OfString("Hips/Spine"), CRC32Finish(grandchild));
    EXPECT_EQ(CRC32OfString("m_Color.r"),
              CRC32Finish(AppendFieldHash(AppendFieldHash(kCRC32InitialState, "m_Color"), "r")));
}
} // namespace crc32_of_string_tests
