#include <gtest/gtest.h>

#include "Runtime/Serialize/Bundles/Tests/WebStreamBytes.h"
#include "Runtime/Serialize/Bundles/WebStreamHeader.h"

static int Parse(const Bytes& s, AssetBundleFileHeader& h, size_t length)
{
    return ParseStreamHeader(h, s.data(), s.data() + length);
}

TEST(WebStreamHeader, HandTypedHeaderFillsEveryField)
{
    Bytes s = HandTypedRawStream();
    ASSERT_EQ(s.size(), 95u);
    AssetBundleFileHeader h;
    ASSERT_EQ(Parse(s, h, s.size()), 0);
    EXPECT_TRUE(h.parsed);
    EXPECT_FALSE(h.compressed);
    EXPECT_EQ(h.streamVersion, 3u);
    EXPECT_EQ(h.playerVersion, "p1");
    EXPECT_EQ(h.engineVersion, "e1");
    EXPECT_EQ(h.streamSize, 95u);
    EXPECT_EQ(h.headerSize, 59u);
    EXPECT_EQ(h.completeFileSize, 95u);
    EXPECT_EQ(h.requiredLevelCount, 1u);
    ASSERT_EQ(h.levels.size(), 2u);
    EXPECT_EQ(h.levels[0], std::make_pair(33u, 33u));
    EXPECT_EQ(h.levels[1], std::make_pair(36u, 36u));
}

TEST(WebStreamHeader, EveryPrefixShorterThanTheHeaderAsksForMore)
{
    Bytes s = HandTypedRawStream();
    for (size_t length = 0; length < 59; ++length)
    {
        AssetBundleFileHeader h;
        EXPECT_EQ(Parse(s, h, length), 1) << length;
        EXPECT_FALSE(h.parsed);
    }
    AssetBundleFileHeader h;
    EXPECT_EQ(Parse(s, h, 59), 0);
}

TEST(WebStreamHeader, Signatures)
{
    struct Case { const char* signature; int expected; bool compressed; } cases[] = {
        {"KavioWeb", 0, true}, {"KavioRaw", 0, false}, {"KavioWe", 2, false}, {"KavioWebX", 2, false}, {"", 2, false}, {"kaviowed", 2, false}};
    for (const Case& c : cases)
    {
        // Version 1, no levels: E + 16 bytes.
        Bytes s;
        s.str(c.signature).u32(1).str("").str("");
        const uint32_t headerSize = uint32_t(s.size()) + 16;
        s.u32(0).u32(headerSize).u32(0).u32(0);
        AssetBundleFileHeader h;
        EXPECT_EQ(Parse(s, h, s.size()), c.expected) << c.signature;
        if (c.expected == 0)
        {
            EXPECT_EQ(h.compressed, c.compressed);
        }
    }
    // No NUL yet: more bytes needed, however many arrive.
    Bytes noNul;
    noNul.fill(300, 'K');
    AssetBundleFileHeader h;
    EXPECT_EQ(Parse(noNul, h, noNul.size()), 1);
}

TEST(WebStreamHeader, VersionsReadTheirTrailingFields)
{
    // Header size exactly covers the fields each version reads; one level.
    for (uint32_t version : {0u, 1u, 2u, 3u, 7u})
    {
        const uint32_t trailing = version >= 3 ? 8 : version >= 2 ? 4 : 0;
        Bytes s;
        s.str("KavioRaw").u32(version).str("pv").str("ev");
        const uint32_t headerSize = uint32_t(s.size()) + 16 + 8 + trailing;
        s.u32(1000).u32(headerSize).u32(1).u32(1).u32(10).u32(10);
        if (version >= 2)
            s.u32(headerSize + 10);
        if (version >= 3)
            s.u32(4);
        AssetBundleFileHeader h;
        ASSERT_EQ(Parse(s, h, s.size()), 0) << version;
        EXPECT_EQ(h.completeFileSize, version >= 2 ? headerSize + 10 : 0u);
        EXPECT_EQ(h.streamSize, 1000u);

        // A header size that ends before the last field still parses: the
        // fields are read from the bytes present, and the header size only
        // says how many must have arrived (here 0, and one less).
        for (uint32_t stated : {headerSize - 1, 0u})
        {
            Bytes shorter = s;
            const size_t at = 9 + 4 + 3 + 3 + 4;
            shorter.b[at] = uint8_t(stated >> 24);
            shorter.b[at + 1] = uint8_t(stated >> 16);
            shorter.b[at + 2] = uint8_t(stated >> 8);
            shorter.b[at + 3] = uint8_t(stated);
            AssetBundleFileHeader h2;
            EXPECT_EQ(Parse(shorter, h2, shorter.size()), 0) << version << " " << stated;
            EXPECT_EQ(h2.headerSize, stated);
            EXPECT_EQ(h2.completeFileSize, version >= 2 ? headerSize + 10 : 0u);
        }
    }
}

TEST(WebStreamHeader, LevelCounts)
{
    auto make = [](uint32_t required, uint32_t count, uint32_t tableEntries) {
        Bytes s;
        s.str("KavioWeb").u32(1).str("").str("");
        const uint32_t headerSize = uint32_t(s.size()) + 16 + 8 * tableEntries;
        s.u32(0).u32(headerSize).u32(required).u32(count);
        for (uint32_t i = 0; i < tableEntries; ++i)
            s.u32(100 * (i + 1)).u32(200 * (i + 1));
        return s;
    };
    AssetBundleFileHeader h;
    EXPECT_EQ(Parse(make(0, 0, 0), h, make(0, 0, 0).size()), 0);
    EXPECT_TRUE(h.levels.empty());
    Bytes threeOfTwo = make(3, 2, 2);
    EXPECT_EQ(Parse(threeOfTwo, h, threeOfTwo.size()), 2);
    Bytes two = make(2, 2, 2);
    EXPECT_EQ(Parse(two, h, two.size()), 0);
    EXPECT_EQ(h.levels[1], std::make_pair(200u, 400u));
    // A table longer than the bytes present runs past their end: more bytes
    // are needed, and nothing is read or allocated for it yet.
    Bytes huge = make(0, 0x7FFFFFFF, 2);
    EXPECT_EQ(Parse(huge, h, huge.size()), 1);
    EXPECT_LT(h.levels.size(), 3u);
}

// The parser checks only what keeps its reads inside the bytes present: level
// ends and sizes that disagree with each other are the readers' to bound.
TEST(WebStreamHeader, SizesAreNotCrossChecked)
{
    // Version 2, levels (a, b), complete file size c: header 9+4+1+1+16+16+4.
    auto make = [](uint32_t c0, uint32_t u0, uint32_t c1, uint32_t u1, int64_t completeDelta, const char* sig) {
        Bytes s;
        s.str(sig).u32(2).str("").str("");
        const uint32_t headerSize = uint32_t(s.size()) + 16 + 16 + 4;
        s.u32(0).u32(headerSize).u32(1).u32(2).u32(c0).u32(u0).u32(c1).u32(u1).u32(uint32_t(int64_t(headerSize) + completeDelta));
        return s;
    };
    struct Case { uint32_t c0, u0, c1, u1; int64_t delta; const char* sig; int expected; } cases[] = {
        {10, 10, 20, 20, 20, "KavioRaw", 0},
        {10, 10, 20, 20, -1, "KavioRaw", 0},      // complete file size below the header size
        {20, 20, 10, 20, 20, "KavioRaw", 0},      // compressed ends decrease
        {10, 30, 20, 20, 20, "KavioRaw", 0},      // uncompressed ends decrease
        {10, 10, 20, 21, 20, "KavioRaw", 0},      // a stored level beyond the stored data
        {10, 10, 21, 500, 20, "KavioWeb", 0},     // compressed end beyond the stored data
        {10, 100, 20, 500, 20, "KavioWeb", 0},    // LZMA: uncompressed ends may exceed it
    };
    for (const Case& c : cases)
    {
        Bytes s = make(c.c0, c.u0, c.c1, c.u1, c.delta, c.sig);
        AssetBundleFileHeader h;
        EXPECT_EQ(Parse(s, h, s.size()), c.expected) << c.c0 << " " << c.u0 << " " << c.c1 << " " << c.u1 << " " << c.delta;
    }
}

TEST(WebStreamHeader, ReadingPrimitivesStopAtTheEnd)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 'a', 'b', 0, 'c'};
    const uint8_t* cursor = bytes;
    uint32_t value = 0;
    std::string text;
    EXPECT_FALSE(ReadBigEndianU32(cursor, bytes + 3, value));
    EXPECT_EQ(cursor, bytes);
    EXPECT_TRUE(ReadBigEndianU32(cursor, bytes + 8, value));
    EXPECT_EQ(value, 0x12345678u);
    EXPECT_TRUE(ReadNulTerminatedString(cursor, bytes + 8, text));
    EXPECT_EQ(text, "ab");
    EXPECT_FALSE(ReadNulTerminatedString(cursor, bytes + 8, text));
    EXPECT_EQ(cursor, bytes + 7);
}
