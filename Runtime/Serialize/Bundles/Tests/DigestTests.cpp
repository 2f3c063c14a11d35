#include <gtest/gtest.h>

#include <openssl/sha.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Serialize/Bundles/CRC32.h"
#include "Runtime/Serialize/Bundles/GenerateHash.h"

static uint32_t Crc32Of(const std::vector<uint8_t>& data)
{
    return Crc32Finish(Crc32Update(0xFFFFFFFFu, data.data(), uint32_t(data.size())));
}

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(Crc32Finish(Crc32Update(0xFFFFFFFFu, nullptr, 0)), 0u);
    const char* check = "123456789";
    EXPECT_EQ(Crc32Finish(Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(check), 9)), 0xCBF43926u);
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(Crc32Finish(Crc32Update(0xFFFFFFFFu, reinterpret_cast<const uint8_t*>(fox), uint32_t(strlen(fox)))),
              0x414FA339u);
}

TEST(Crc32, EqualsZlibOnRandomBuffersSplitAtRandomPoints)
{
    std::mt19937 rng(20261216);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<uint8_t> data(rng() % 5000);
        for (uint8_t& b : data)
            b = uint8_t(rng());
        uLong reference = crc32(0L, Z_NULL, 0);
        reference = crc32(reference, data.data(), uInt(data.size()));

        uint32_t crc = 0xFFFFFFFFu;
        size_t at = 0;
        while (at < data.size())
        {
            size_t piece = std::min<size_t>(data.size() - at, rng() % 700);
            crc = Crc32Update(crc, data.data() + at, uint32_t(piece));
            at += piece;
        }
        ASSERT_EQ(Crc32Finish(crc), uint32_t(reference)) << "size " << data.size();
        ASSERT_EQ(Crc32Of(data), uint32_t(reference));
    }
}

static std::string OpenSslSha1Hex(const uint8_t* data, size_t length)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(data, length, digest);
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : digest)
    {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

TEST(GenerateHash, KnownVectors)
{
    EXPECT_EQ(GenerateHash(nullptr, 0), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(GenerateHash(reinterpret_cast<const uint8_t*>("abc"), 3), "a9993e364706816aba3e25717850c26c9cd0d89d");
    const char* fox = "The quick brown fox jumps over the lazy dog";
    EXPECT_EQ(GenerateHash(reinterpret_cast<const uint8_t*>(fox), int(strlen(fox))),
              "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12");
}

TEST(GenerateHash, EqualsOpenSslOnRandomBuffers)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<uint8_t> data(rng() % 3000);
        for (uint8_t& b : data)
            b = uint8_t(rng());
        std::string hash = GenerateHash(data.data(), int(data.size()));
        ASSERT_EQ(hash.size(), 40u);
        ASSERT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos);
        ASSERT_EQ(hash, OpenSslSha1Hex(data.data(), data.size()));
    }
}

TEST(GenerateHash, FailuresPrintTheirLineAndGiveEmpty)
{
    ResetLogStateForTests();
    struct Case
    {
        int step;
        const char* prefix;
    } cases[] = {
        {1, "GenerateHash: failed to acquire context, err="},
        {2, "GenerateHash: failed to create hasher, err="},
        {3, "GenerateHash: failed to hash data, err="},
        {4, "GenerateHash: failed to get hash value, err="},
    };
    const uint8_t data[] = {1, 2, 3};
    for (const Case& c : cases)
    {
        SetGenerateHashFailureForTests(c.step);
        testing::internal::CaptureStdout();
        std::string hash = GenerateHash(data, 3);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(hash, "");
        EXPECT_EQ(printed.rfind(c.prefix, 0), 0u) << printed;
        EXPECT_EQ(printed.back(), '\n');
        // The code is hexadecimal.
        std::string code = printed.substr(strlen(c.prefix), printed.size() - strlen(c.prefix) - 1);
        EXPECT_FALSE(code.empty());
        EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos) << code;
    }
    SetGenerateHashFailureForTests(0);
    EXPECT_EQ(GenerateHash(data, 3).size(), 40u);

    // A negative length is refused, not handed to the digest.
    testing::internal::CaptureStdout();
    EXPECT_EQ(GenerateHash(data, -1), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("GenerateHash: failed to hash data, err=", 0), 0u);
}
