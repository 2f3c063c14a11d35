/*
 * Checks the text, path, hash and GUID helpers against literal expected values, so a change in an
 * edge case shows up as a failing row or line. Where many inputs share one rule, a local table of
 * cases is walked by one loop, and the input is streamed into the failure message to tell which
 * row broke. The tests share no state and can run in any order. Many expectations pin exact
 * results, such as byte differences and consumed lengths, rather than just success.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "Runtime/Core/Utilities/MurmurHash.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/Word.h"

TEST(Format, OutputLongerThanBufferIsCutTo10239Characters)
{
    // Nearly twice the 10,240-byte buffer, so the cut must happen.
    std::string big(20000, 'x');
    // A repeating alphabet instead of one letter makes shifted or reordered output fail the
    // comparison, not just output of the wrong length.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    std::string out = Format("%s", big.c_str());
    // ASSERT stops here on a wrong size, which keeps a long text mismatch out of the output.
    ASSERT_EQ(out.size(), 10239u);
    EXPECT_EQ(out, big.substr(0, 10239));
    EXPECT_EQ(Format("%d-%s", 7, "x"), "7-x");
    // INT_MIN has no positive counterpart in int, so a conversion that negates first would fail
    // here.
    EXPECT_EQ(IntToString(INT_MIN), "-2147483648");
    EXPECT_EQ(ConcatStrings("ab", "cd"), "abcd");
    EXPECT_EQ(ConcatStrings(std::string("ab"), ""), "ab");
}

TEST(VersionStringToNumber, PacksBinaryCodedDecimal)
{
    // Each hexadecimal digit of the expected value is one decimal digit or the type. "10.2.0b12"
    // reads 1, 0 for major, 2 minor, 0 fix, 6 for "b", then build 012.
    struct Case
    {
        const char* text;
        uint32_t packed;
    } cases[] = {
        {"4.5.1f3", 0x04518003u},
        {"4.5.1", 0x04518000u},
        {"10.2.0b12", 0x10206012u},
        {"", 0u},
        {"2.6.1f3", 0x02618003u},
        {"4.5.1F3", 0x04518003u},  // type letter case-insensitive
        {"1.0.0d1", 0x01002001u},
        {"3.5.7a1234", 0x03574123u},  // build keeps three digits
        {"4.5.1r2", 0x04518002u},
        {"4.", 0x04008000u},  // ends right after '.': type "r"
        {"4.5.", 0x04508000u},
        {"7", 0x07008000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VersionStringToNumber(c.text), c.packed) << c.text;
    // The packing orders versions.
    EXPECT_GT(VersionStringToNumber("4.5.1f3"), VersionStringToNumber("4.5.1b9"));
    // Major tens sit in the highest nibble, so 0x10004001 is greater than 0x09998999 although
    // every later field of the second is larger.
    EXPECT_GT(VersionStringToNumber("10.0.0a1"), VersionStringToNumber("9.9.9f999"));
}

TEST(Parsing, IsNumericWalk)
{
    // A true answer does not mean the whole text was used: "1.2.3" is numeric with length 3,
    // because the second separator ends the walk after digits were seen.
    struct Case
    {
        const char* text;
        bool numeric;
        size_t length;
    } cases[] = {
        {"123", true, 3},   {"-1.5", true, 4}, {"+,5", true, 3}, {"1.2.3", true, 3}, {"1,2.3", true, 3},
        {"1-2", false, 1},  {"", false, 0},    {"-", false, 1},  {"12a", false, 2},  {".", false, 1},
        {"1.", true, 2},
    };
    for (const Case& c : cases)
    {
        // No row expects 999, so a walk that forgets to store its length is caught.
        size_t length = 999;
        EXPECT_EQ(IsNumeric(c.text, &length), c.numeric) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    EXPECT_TRUE(IsNumeric(std::string("42")));
    EXPECT_FALSE(IsNumeric(std::string("4 2")));
}

TEST(Parsing, SimpleStringToFloatAndStringToInt)
{
    // Starts at a value no call should produce, so an unwritten count is noticed.
    int consumed = -1;
    // The count covers sign, digits and point: five characters before the 'x'.
    EXPECT_FLOAT_EQ(SimpleStringToFloat("-12.5x", &consumed), -12.5f);
    EXPECT_EQ(consumed, 5);
    EXPECT_FLOAT_EQ(SimpleStringToFloat("1e5", &consumed), 1.0f);  // no exponent
    EXPECT_EQ(consumed, 1);
    EXPECT_FLOAT_EQ(SimpleStringToFloat(".25", &consumed), 0.25f);
    EXPECT_EQ(consumed, 3);
    EXPECT_FLOAT_EQ(SimpleStringToFloat("abc", &consumed), 0.0f);
    EXPECT_EQ(consumed, 0);
    EXPECT_FLOAT_EQ(SimpleStringToFloat("+3"), 3.0f);
    // atoi skips leading white space and stops at the first character that is not a digit.
    EXPECT_EQ(StringToInt("  -17xyz"), -17);
    EXPECT_EQ(StringToInt("x"), 0);
}

TEST(Comparison, ByteDifferencesAndAsciiCase)
{
    EXPECT_EQ(StrCmp("abc", "abc"), 0);
    EXPECT_EQ(StrCmp("abc", "abd"), 'c' - 'd');
    // The shorter text is compared by its terminating NUL, giving 0 - 'c'.
    EXPECT_EQ(StrCmp("ab", "abc"), -'c');
    EXPECT_EQ(StrICmp("ABC", "abc"), 0);
    // Both sides are folded before subtracting, so the result is the difference of the lower-case
    // letters.
    EXPECT_EQ(StrICmp("A", "b"), 'a' - 'b');
    EXPECT_NE(StrICmp("\xc3\x84", "\xc3\xa4"), 0);  // only ASCII letters fold
    EXPECT_TRUE(BeginsWith("hello", "he"));
    EXPECT_TRUE(BeginsWith("hello", ""));
    EXPECT_FALSE(BeginsWith("he", "hello"));
    EXPECT_TRUE(BeginsWithCaseInsensitive("Hello World", "hELLO"));
    EXPECT_FALSE(BeginsWithCaseInsensitive("Hel", "hello"));
    // '[' directly follows 'Z' in ASCII, and '`' and '{' enclose 'a' to 'z' below; they catch
    // range checks that are off by one.
    EXPECT_EQ(ToLower(std::string("AbZ09_\xc4[")), "abz09_\xc4[");
    EXPECT_EQ(ToUpper(std::string("abz`{")), "ABZ`{");
}

TEST(Paths, StartsWithPathMatchesWholeComponents)
{
    // "soundsX" fails because the prefix ends inside a component, while "abc/" already ends at a
    // boundary. Case is ignored and an empty prefix matches every path in the table.
    struct Case
    {
        const char* path;
        const char* prefix;
        bool starts;
    } cases[] = {
        {"sounds/a", "Sounds", true}, {"soundsX", "Sounds", false}, {"sounds", "SOUNDS", true},
        {"a", "", true},              {"abc/d", "abc/", true},      {"ab", "abc", false},
        {"abc", "abd", false},        {"", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartsWithPath(c.path, c.prefix), c.starts) << c.path << " / " << c.prefix;
}

TEST(Strings, TrimAndSplit)
{
    EXPECT_EQ(Trim("  ab c  ", " "), "ab c");
    EXPECT_EQ(Trim("xxxx", "x"), "");
    EXPECT_EQ(Trim("", " "), "");
    EXPECT_EQ(Trim("\tk\t ", " \t"), "k");

    EXPECT_EQ(Split("a,,b,", ','), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Split(",,", ','), std::vector<std::string>{});
    EXPECT_EQ(Split("abc", ','), std::vector<std::string>{"abc"});
    // The first three characters are "x/y", so 'z' must not appear.
    const char text[] = "x/y/z";
    EXPECT_EQ(Split(text, 3, '/'), (std::vector<std::string>{"x", "y"}));  // length bounds the walk
}

TEST(Hex, RoundTripAndDigits)
{
    const uint8_t bytes[] = {0x00, 0x7f, 0xa5, 0xff, 0x10};
    EXPECT_EQ(BytesToHex(bytes, sizeof(bytes)), "007fa5ff10");
    uint8_t back[5] = {};
    HexToBytes("007fa5ff10", 5, back);
    EXPECT_EQ(memcmp(back, bytes, 5), 0);
    // A count of 1 rewrites only back[0]; two characters are read.
    HexToBytes("A5", 1, back);
    EXPECT_EQ(back[0], 0xa5);
}

TEST(GUID, TextFormIsNibblesLeastSignificantFirst)
{
    // The first word prints as "87654321", the reverse of its usual hexadecimal notation. The zero
    // word shows that leading zeros are kept.
    KavioGUID guid;
    guid.data[0] = 0x12345678u;
    guid.data[1] = 0x9abcdef0u;
    guid.data[2] = 0;
    guid.data[3] = 0xffffffffu;
    EXPECT_EQ(GUIDToString(guid), "876543210fedcba900000000ffffffff");
}

TEST(GUID, GeneratedAreVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        KavioGUID guid;
        GenerateGUID(guid);
        EXPECT_EQ(guid.data[1] >> 28, 4u);  // Data3 is the high half of word 1
        EXPECT_EQ(guid.data[2] & 0xC0u, 0x80u);  // Data4[0] is the low byte of word 2
        std::string text = GUIDToString(guid);
        EXPECT_EQ(text.size(), 32u);
        EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
        // A set drops duplicates, so its final size equals the number of rounds only if every text
        // was different.
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 64u);
}

TEST(Paths, JoinSplitAndExtensions)
{
    // The joins yield one separator whether either side, both or neither brings its own, and none
    // when a side is empty.
    EXPECT_EQ(AppendPathName("a/", "/b"), "a/b");
    EXPECT_EQ(AppendPathName("a", "b"), "a/b");
    EXPECT_EQ(AppendPathName("", "b"), "b");
    EXPECT_EQ(AppendPathName("a", ""), "a");
    EXPECT_EQ(AppendPathName("a/", "b"), "a/b");
    EXPECT_EQ(AppendPathName("a", "/b"), "a/b");
    EXPECT_EQ(AppendPathNameWindows("C:\\x\\", "\\y"), "C:\\x\\y");
    EXPECT_EQ(AppendPathNameWindows("a", "b"), "a\\b");
    EXPECT_EQ(AppendPathExtension("f", "txt"), "f.txt");
    EXPECT_EQ(AppendPathExtension("f", ""), "f");

    EXPECT_EQ(GetLastPathNameComponent(std::string("a/b/c")), "c");
    EXPECT_EQ(GetLastPathNameComponent(std::string("c")), "c");
    EXPECT_EQ(GetLastPathNameComponent(std::string("a/")), "");
    const char text[] = "dir/name/rest";
    // Both arguments are char pointers, so EXPECT_EQ compares addresses: the result must point
    // into the input, not to a copy.
    EXPECT_EQ(GetLastPathNameComponent(text, 8), text + 4);  // only the first 8 characters count
    EXPECT_EQ(GetLastPathNameComponent(text, 3), text);
    EXPECT_EQ(StripLastPathComponent("a/b/c"), "a/b");
    EXPECT_EQ(StripLastPathComponent("c"), "");

    // The dot belongs to the directory, so the file has no extension; StripPathExtension below
    // must leave the same path whole.
    EXPECT_EQ(GetPathNameExtension("dir.x/file"), "");
    EXPECT_EQ(GetPathNameExtension("file.tar.gz"), "gz");
    EXPECT_EQ(GetPathNameExtension("a/b.txt"), "txt");
    EXPECT_EQ(StripPathExtension("dir.x/file"), "dir.x/file");
    EXPECT_EQ(StripPathExtension("a/b.txt"), "a/b");
    EXPECT_EQ(StripPathExtension("file.tar.gz"), "file.tar");

    std::string path = "a/b/c";
    ConvertSeparatorsToWindows(path);
    EXPECT_EQ(path, "a\\b\\c");
}

// The published verification of the MurmurHash2 family: hash {}, {0},
// {0,1}, ... {0..254} with seed 256 - length, hash the concatenated results
// (little-endian) with seed 0 and take the low 32 bits.
TEST(MurmurHash, PublishedVerificationValues)
{
    uint8_t key[256];
    uint8_t hashes32[4 * 256];
    uint8_t hashes64[8 * 256];
    for (int i = 0; i < 256; ++i)
    {
        key[i] = uint8_t(i);
        // Round i hashes the i bytes before key[i]; round 3 hashes {0, 1, 2} with seed 253, and
        // round 0 hashes nothing.
        uint32_t h32 = MurmurHash2A(key, size_t(i), uint32_t(256 - i));
        uint64_t h64 = MurmurHash64A(key, size_t(i), uint64_t(256 - i));
        // Shifting stores the low byte first on any host, so the second hash does not depend on
        // the machine's byte order.
        for (int b = 0; b < 4; ++b)
            hashes32[i * 4 + b] = uint8_t(h32 >> (8 * b));
        for (int b = 0; b < 8; ++b)
            hashes64[i * 8 + b] = uint8_t(h64 >> (8 * b));
    }
    EXPECT_EQ(MurmurHash2A(hashes32, sizeof(hashes32), 0), 0x7FBD4396u);
    EXPECT_EQ(uint32_t(MurmurHash64A(hashes64, sizeof(hashes64), 0)), 0x1F0D3804u);
}

TEST(MurmurHash, EmptyAndUnalignedInput)
{
    EXPECT_EQ(MurmurHash2A("", 0, 0), 0u);
    // Reading is byte-wise: the same bytes at any alignment give the same hash.
    alignas(8) uint8_t buffer[40];
    // 37 is odd, so the 40 values stay distinct modulo 256 and a misplaced byte changes the input.
    for (int i = 0; i < 40; ++i)
        buffer[i] = uint8_t(i * 37 + 1);
    uint8_t shifted[41];
    // 39 bytes leave a tail after whole words, 3 bytes for 4-byte words and 7 for 8-byte words, so
    // the tail handling is compared as well.
    memcpy(shifted + 1, buffer, 39);
    EXPECT_EQ(MurmurHash2A(buffer, 39, 0x9747b28c), MurmurHash2A(shifted + 1, 39, 0x9747b28c));
    EXPECT_EQ(MurmurHash64A(buffer, 39, 0xDEADBEEF186726FEull), MurmurHash64A(shifted + 1, 39, 0xDEADBEEF186726FEull));
}
