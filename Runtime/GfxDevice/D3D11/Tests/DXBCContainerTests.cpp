// The container checksum against the published vectors and a plain twin, and
// the container's header, chunk search, parsing and rewriting on bytes typed
// by hand.

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/D3D11/DXBCContainer.h"

namespace
{
// Checks the container checksum, writer, chunk search and parser against independent references:
// fixed digests, a second checksum built on OpenSSL's MD5 block function, and containers typed as
// bytes. A container is a 32-byte header (magic, 16 checksum bytes, the word 1, total size, chunk
// count), a table of chunk offsets, then the chunks, with all words little-endian. The checksum
// covers everything from byte 20 on, so it has to be computed after the sizes and offsets are in
// place. The last test damages single words of a good container and expects null.
std::string Hex(const uint8_t* b, size_t n)
{
    std::string s;
    // Two hex digits and the terminating zero.
    char buf[3];
    for (size_t i = 0; i < n; ++i)
    {
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        s += buf;
    }
    return s;
}

std::string ChecksumHex(const void* data, size_t n)
{
    uint8_t out[16];
    ComputeContainerChecksum(data, n, out);
    return Hex(out, 16);
}

// The plain twin: the whole padded message laid out first, then every block
// through OpenSSL's own compression function.
std::string TwinChecksumHex(const uint8_t* data, size_t n)
{
    const uint32_t bits = uint32_t(n * 8);
    // The bit count divided by four with the low bit set: 3 bytes give 24 bits and a last word of
    // 7.
    const uint32_t last = uint32_t(n * 2 + 1);
    // Stores the word low byte first, whatever the host's byte order.
    auto word = [](std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = uint8_t(x >> (8 * i));
    };
    const size_t whole = n / 64 * 64;
    const size_t r = n - whole;
    std::vector<uint8_t> msg(data, data + whole);
    // A single block must hold the 4-byte bit count, the rest, the 0x80 byte and the 4-byte last
    // word, so at most 55 bytes of rest fit. From 56 on the tail takes two blocks, with the bit
    // count opening the second.
    if (r >= 56)
    {
        std::vector<uint8_t> tail(128, 0);
        std::memcpy(tail.data(), data + whole, r);
        tail[r] = 0x80;
        word(tail, 64, bits);
        word(tail, 124, last);
        msg.insert(msg.end(), tail.begin(), tail.end());
    }
    else
    {
        std::vector<uint8_t> tail(64, 0);
        // Here the bit count comes before the remaining bytes and shifts them by four, unlike
        // standard MD5, which puts the length at the end. With 55 bytes left, 0x80 lands at 59,
        // just before the last word.
        word(tail, 0, bits);
        std::memcpy(tail.data() + 4, data + whole, r);
        tail[4 + r] = 0x80;
        word(tail, 60, last);
        msg.insert(msg.end(), tail.begin(), tail.end());
    }
    // Only the start state and the block function are used; MD5_Final would append the standard
    // padding to a message that is already padded.
    MD5_CTX ctx;
    MD5_Init(&ctx);
    for (size_t i = 0; i < msg.size(); i += 64)
        MD5_Transform(&ctx, msg.data() + i);
    const uint32_t s[4] = {ctx.A, ctx.B, ctx.C, ctx.D};
    uint8_t out[16];
    // Each state word comes out low byte first: byte 5 is bits 8 to 15 of the second word.
    for (int i = 0; i < 16; ++i)
        out[i] = uint8_t(s[i / 4] >> (8 * (i % 4)));
    return Hex(out, 16);
}

// A chunk: code, data size, data.
std::vector<uint8_t> Chunk(const char* code, std::vector<uint8_t> data)
{
    std::vector<uint8_t> c(code, code + 4);
    // The size word counts the data alone, not the 8-byte chunk header, so 4 data bytes make a
    // 12-byte chunk.
    const uint32_t n = uint32_t(data.size());
    for (int i = 0; i < 4; ++i)
        c.push_back(uint8_t(n >> (8 * i)));
    c.insert(c.end(), data.begin(), data.end());
    return c;
}

// A container with the chunks "ISGN" (4 data bytes 11 22 33 44) and "SHDR"
// (8 data bytes), typed byte by byte; checksum bytes left zero.
std::vector<uint8_t> HandTypedTwoChunks()
{
    return {
        'D', 'X', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // magic, checksum
        0x01, 0x00, 0x00, 0x00, // 1
        0x44, 0x00, 0x00, 0x00, // total 68 = 32 + (12 + 4) + (12 + 8)
        0x02, 0x00, 0x00, 0x00, // two chunks
        0x28, 0x00, 0x00, 0x00, // first at 40
        0x34, 0x00, 0x00, 0x00, // second at 52
        'I', 'S', 'G', 'N', 0x04, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44,
        'S', 'H', 'D', 'R', 0x08, 0x00, 0x00, 0x00, 0x40, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00};
}
} // namespace

TEST(DXBCChecksum, PublishedVectors)
{
    EXPECT_EQ(ChecksumHex("abc", 3), "fbf0ffb01d1f9d12864dff8830d1b4a3");
    // The bytes an empty container has after its checksum: 1, total size 32, no chunks. The same
    // digest appears in the empty container test.
    const uint8_t emptyTail[12] = {0x01, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ChecksumHex(emptyTail, 12), "fe86074c402fc2e90e0f4fa3bf065bc0");
    const std::vector<uint8_t> zeros(56, 0);
    // 55 and 56 bytes lie on either side of the switch from one padding block to two.
    EXPECT_EQ(ChecksumHex(zeros.data(), 55), "4b7be8c64638a2301d6ffda57b02ab5a");
    EXPECT_EQ(ChecksumHex(zeros.data(), 56), "8b2b20d77e98e591cbb57270974098a1");
}

TEST(DXBCChecksum, EveryLengthUpTo200MatchesThePlainTwin)
{
    std::vector<uint8_t> data(200);
    // The odd step keeps all 200 byte values distinct, so a misplaced byte changes the message.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + 11);
    for (size_t n = 0; n <= 200; ++n)
        EXPECT_EQ(ChecksumHex(data.data(), n), TwinChecksumHex(data.data(), n)) << "length " << n;
}

TEST(DXBCContainer, EmptyContainerBytes)
{
    // Filled with a nonzero pattern so that a byte the writer forgets shows up in the comparison.
    std::vector<uint8_t> out(32, 0xCD);
    WriteContainer(nullptr, 0, out.data(), 32);
    const std::vector<uint8_t> expected = {
        'D', 'X', 'B', 'C',
        0xfe, 0x86, 0x07, 0x4c, 0x40, 0x2f, 0xc2, 0xe9, 0x0e, 0x0f, 0x4f, 0xa3, 0xbf, 0x06, 0x5b, 0xc0,
        0x01, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(ComputeContainerSize(nullptr, 0), 32u);
}

TEST(DXBCContainer, TwoChunksWrittenAsTypedByHand)
{
    const std::vector<uint8_t> isgn = Chunk("ISGN", {0x11, 0x22, 0x33, 0x44});
    const std::vector<uint8_t> shdr = Chunk("SHDR", {0x40, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
    const uint8_t* chunks[2] = {isgn.data(), shdr.data()};
    ASSERT_EQ(ComputeContainerSize(chunks, 2), 68u);
    std::vector<uint8_t> out(68);
    WriteContainer(chunks, 2, out.data(), 68);

    std::vector<uint8_t> expected = HandTypedTwoChunks();
    // 48 = 68 - 20, the part after magic and checksum; the result goes to offset 4.
    ComputeContainerChecksum(expected.data() + 20, 48, expected.data() + 4);
    EXPECT_EQ(out, expected);
    // The expected bytes took their digest from the function under test, so the twin checks it
    // independently.
    EXPECT_EQ(Hex(out.data() + 4, 16), TwinChecksumHex(expected.data() + 20, 48));
}

TEST(DXBCContainer, FindChunk)
{
    std::vector<uint8_t> c = HandTypedTwoChunks();
    // The pointer returned is to the chunk's header, not to its data 8 bytes further on.
    EXPECT_EQ(FindChunk(c.data(), c.size(), kFourCCInputSignature), c.data() + 40);
    EXPECT_EQ(FindChunk(c.data(), c.size(), kFourCCProgram), c.data() + 52);
    EXPECT_EQ(FindChunk(c.data(), c.size(), kFourCCLevel9Program), nullptr);

    // Two chunks with the same code: the first in header order wins, even
    // when it lies later in the block.
    std::vector<uint8_t> same = c;
    std::memcpy(same.data() + 52, "ISGN", 4);
    EXPECT_EQ(FindChunk(same.data(), same.size(), kFourCCInputSignature), same.data() + 40);
    // Swaps the two entries of the offset table, which now reads 52, 40, while the chunks
    // themselves stay put.
    std::swap_ranges(same.begin() + 32, same.begin() + 36, same.begin() + 36);
    EXPECT_EQ(FindChunk(same.data(), same.size(), kFourCCInputSignature), same.data() + 52);

    // A wrong magic answers null after the first word, whatever the size.
    std::vector<uint8_t> bad = c;
    bad[0] = 'X';
    EXPECT_EQ(FindChunk(bad.data(), bad.size(), kFourCCInputSignature), nullptr);
    EXPECT_EQ(FindChunk(bad.data(), 4, kFourCCInputSignature), nullptr);
    EXPECT_EQ(ParseChunks(bad.data(), bad.size()), nullptr);
}

TEST(DXBCContainer, ParseWriteAndRebuildByteIdentical)
{
    const std::vector<uint8_t> a = Chunk("ISGN", {1, 2, 3, 4, 5, 6, 7, 8});
    // A chunk without data is still 8 bytes long and must keep its place in the list.
    const std::vector<uint8_t> b = Chunk("OSGN", {});
    const std::vector<uint8_t> d = Chunk("SHDR", {9, 9, 9, 9});
    const uint8_t* chunks[3] = {a.data(), b.data(), d.data()};
    std::vector<uint8_t> first(ComputeContainerSize(chunks, 3));
    WriteContainer(chunks, 3, first.data(), first.size());

    DXBCChunkList* list = ParseChunks(first.data(), first.size());
    ASSERT_NE(list, nullptr);
    // The list refers to the caller's block instead of a copy, so the block has to outlive the use
    // of this pointer.
    EXPECT_EQ(list->container, first.data());
    ASSERT_EQ(list->chunks.size(), 3u);
    EXPECT_EQ(0, std::memcmp(list->chunks[0], a.data(), a.size()));
    EXPECT_EQ(0, std::memcmp(list->chunks[1], b.data(), b.size()));
    EXPECT_EQ(0, std::memcmp(list->chunks[2], d.data(), d.size()));

    std::vector<uint8_t> rebuilt;
    // Must run before the list is freed, since it reads the chunk pointers from it.
    BuildContainer(list->chunks.data(), list->chunks.size(), rebuilt);
    EXPECT_EQ(rebuilt, first);
    FreeChunkList(list);
    FreeChunkList(nullptr);
}

// Damage the reader must refuse: nothing past the block is ever read (the
// sanitizer run would report it), the answer is null.
TEST(DXBCContainer, CountOffsetOrSizePastTheEndGivesNull)
{
    struct Case
    {
        const char* what;
        // Byte offset of the little-endian word to overwrite.
        size_t at;
        uint32_t value;
        size_t size; // block size handed in (0: the container's own)
    };
    // In the 68-byte container, 24 is the total size, 28 the chunk count, 36 the second offset and
    // 56 the second chunk's data size. A data size of 9 ends at 52 + 8 + 9 = 69, one too far;
    // offset 0xFFFFFFFC plus an 8-byte header wraps to 4 in 32 bits. The last two cases rewrite
    // the magic unchanged, so only the shortened block is at fault.
    const Case cases[] = {
        {"chunk count past the end", 28, 200, 0},
        {"huge chunk count", 28, 0xFFFFFFFFu, 0},
        {"offset past the end", 36, 1000, 0},
        {"offset wrapping around", 36, 0xFFFFFFFCu, 0},
        {"chunk header straddling the end", 36, 64, 0},
        {"data size past the end", 56, 9, 0},
        {"huge data size", 56, 0xFFFFFFFFu, 0},
        {"total size past the block", 24, 69, 0},
        {"block shorter than the header", 0, kDXBCMagic, 20},
        {"block shorter than its total", 0, kDXBCMagic, 67},
    };
    for (const Case& k : cases)
    {
        std::vector<uint8_t> c = HandTypedTwoChunks();
        for (int i = 0; i < 4; ++i)
            c[k.at + i] = uint8_t(k.value >> (8 * i));
        const size_t size = k.size ? k.size : c.size();
        // A copy of exactly `size` bytes so that any read past it is caught.
        std::vector<uint8_t> block(c.begin(), c.begin() + size);
        // Looks for the second chunk, because a search for the first could succeed before it
        // reaches a damaged second entry.
        EXPECT_EQ(FindChunk(block.data(), size, kFourCCProgram), nullptr) << k.what;
        EXPECT_EQ(ParseChunks(block.data(), size), nullptr) << k.what;
    }
}
