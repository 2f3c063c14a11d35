/*
 * Checks conversion between UTF-8 and UTF-16 for the result code, the output and the point where
 * it stopped. ToUTF16 and ToUTF8 run the pointer-based converters on exactly sized buffers and
 * return an outcome, which the table tests compare with hand-written rows. Further tests cover the
 * array, buffer and path forms, where failure must also clear the output. The last test compares
 * random text with iconv, so it does not depend on hand-written expectations.
 */
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Serialize/UTF8.h"

namespace
{
typedef std::vector<uint8_t> Bytes;
typedef std::vector<uint16_t> Units;

struct Utf8Outcome
{
    ConversionResult result;
    size_t consumed;
    Units units;
};

// Converts from a heap copy sized exactly to the input, into a heap target of
// exactly `capacity` units, so AddressSanitizer sees any access past either.
Utf8Outcome ToUTF16(const Bytes& input, size_t capacity, bool lenient)
{
    std::unique_ptr<uint8_t[]> source(new uint8_t[input.size() + (input.empty() ? 1 : 0)]);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!input.empty())
        memcpy(source.get(), input.data(), input.size());
    std::unique_ptr<uint16_t[]> target(new uint16_t[capacity + (capacity == 0 ? 1 : 0)]);
    const uint8_t* s = source.get();
    uint16_t* t = target.get();
    Utf8Outcome out;
    // The converter advances s and t through their addresses, so consumed and units below come
    // from where it left them. On a failure they show how far it got.
    out.result = ConvertUTF8toUTF16(&s, source.get() + input.size(), &t, target.get() + capacity, lenient);
    out.consumed = size_t(s - source.get());
    out.units.assign(target.get(), t);
    return out;
}

struct Utf16Outcome
{
    ConversionResult result;
    size_t consumed;
    Bytes bytes;
};

// The mirror of ToUTF16: capacity now counts bytes and consumed counts 16-bit units, hence the
// factor 2 in the memcpy.
Utf16Outcome ToUTF8(const Units& input, size_t capacity, bool lenient)
{
    std::unique_ptr<uint16_t[]> source(new uint16_t[input.size() + (input.empty() ? 1 : 0)]);
    if (!input.empty())
        memcpy(source.get(), input.data(), input.size() * 2);
    std::unique_ptr<uint8_t[]> target(new uint8_t[capacity + (capacity == 0 ? 1 : 0)]);
    const uint16_t* s = source.get();
    uint8_t* t = target.get();
    Utf16Outcome out;
    out.result = ConvertUTF16toUTF8(&s, source.get() + input.size(), &t, target.get() + capacity, lenient);
    out.consumed = size_t(s - source.get());
    out.bytes.assign(target.get(), t);
    return out;
}
} // namespace

TEST(UTF8toUTF16, SequencesAndTheirResults)
{
    // Worked row: F0 9F 98 80 is U+1F600. Less 0x10000 that leaves 0xF600, whose upper ten bits
    // 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00. Illegal and cut sequences are
    // left unconsumed, so consumed is the offset of their lead byte. A lone FC at the end counts
    // as cut off, while a complete five-byte form is illegal.
    struct Case
    {
        const char* name;
        Bytes input;
        ConversionResult result;
        Units units;      // written before stopping
        size_t consumed;  // bytes
    } cases[] = {
        {"A", {0x41}, kConversionOK, {0x41}, 1},
        {"U+0080", {0xC2, 0x80}, kConversionOK, {0x80}, 2},
        {"U+0800", {0xE0, 0xA0, 0x80}, kConversionOK, {0x800}, 3},
        {"U+FFFF", {0xEF, 0xBF, 0xBF}, kConversionOK, {0xFFFF}, 3},
        {"U+1F600", {0xF0, 0x9F, 0x98, 0x80}, kConversionOK, {0xD83D, 0xDE00}, 4},
        {"U+10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, kConversionOK, {0xDBFF, 0xDFFF}, 4},
        {"overlong C0 80", {0x41, 0xC0, 0x80}, kSourceIllegal, {0x41}, 1},
        {"overlong C1 BF", {0xC1, 0xBF}, kSourceIllegal, {}, 0},
        {"overlong E0 9F BF", {0xE0, 0x9F, 0xBF}, kSourceIllegal, {}, 0},
        {"overlong F0 8F BF BF", {0xF0, 0x8F, 0xBF, 0xBF}, kSourceIllegal, {}, 0},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, kSourceIllegal, {}, 0},
        {"above U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, kSourceIllegal, {}, 0},
        {"lead F5", {0xF5, 0x80, 0x80, 0x80}, kSourceIllegal, {}, 0},
        {"five-byte form", {0xF8, 0x88, 0x80, 0x80, 0x80}, kSourceIllegal, {}, 0},
        {"lone continuation", {0x80}, kSourceIllegal, {}, 0},
        {"bad trailing byte", {0xE2, 0x28, 0xA1}, kSourceIllegal, {}, 0},
        // Regression: after the leads with a narrowed second byte, an ASCII
        // byte must not pass as a continuation.
        {"ED then ASCII", {0xED, 0x4F, 0x80}, kSourceIllegal, {}, 0},
        {"F4 then ASCII", {0xF4, 0x4F, 0x80, 0x80}, kSourceIllegal, {}, 0},
        {"E0 then ASCII", {0xE0, 0x4F, 0x80}, kSourceIllegal, {}, 0},
        {"cut three-byte", {0x61, 0x62, 0xE2, 0x82}, kSourceExhausted, {0x61, 0x62}, 2},
        {"cut four-byte", {0xF0, 0x9F, 0x98}, kSourceExhausted, {}, 0},
        {"cut six-byte lead at end", {0x61, 0xFC}, kSourceExhausted, {0x61}, 1},
    };
    for (const Case& c : cases)
    {
        // Both modes must agree: in this direction lenient does not let encoded surrogates or
        // overlong forms through.
        for (bool lenient : {false, true})
        {
            // One unit per input byte is always enough room, since even a four-byte sequence gives
            // only two units. No row can therefore end in kTargetExhausted.
            Utf8Outcome out = ToUTF16(c.input, c.input.size(), lenient);
            EXPECT_EQ(out.result, c.result) << c.name << " lenient " << lenient;
            EXPECT_EQ(out.units, c.units) << c.name;
            EXPECT_EQ(out.consumed, c.consumed) << c.name;
        }
    }
}

TEST(UTF8toUTF16, FullTargetStopsBeforeTheCharacter)
{
    // A pair needs two units.
    Utf8Outcome pair = ToUTF16({0x41, 0xF0, 0x9F, 0x98, 0x80}, 2, false);
    // The A takes one of the two units. The single unit left cannot hold the pair, so no half pair
    // is written and the source stays at the F0 byte.
    EXPECT_EQ(pair.result, kTargetExhausted);
    EXPECT_EQ(pair.units, Units{0x41});
    EXPECT_EQ(pair.consumed, 1u);
    // Fewer units than bytes of ASCII: stops at the end of the target, not past it.
    Bytes ascii(20, 'x');
    Utf8Outcome full = ToUTF16(ascii, 13, true);
    EXPECT_EQ(full.result, kTargetExhausted);
    EXPECT_EQ(full.units.size(), 13u);
    EXPECT_EQ(full.consumed, 13u);
    // With capacity 0 the helper passes equal start and end pointers, so even a character of one
    // unit must be refused.
    EXPECT_EQ(ToUTF16({0xC3, 0xA9}, 0, true).result, kTargetExhausted);
}

TEST(UTF16toUTF8, SurrogatesStrictAndLenient)
{
    struct Case
    {
        const char* name;
        Units input;
        ConversionResult strictResult;
        Bytes strictBytes;
        // Lenient encodes an unpaired surrogate as three bytes, 0xD800 as ED A0 80. Strict rejects
        // it when another unit shows that the pair is broken, but a high surrogate as the very
        // last unit is encoded in strict mode too.
        Bytes lenientBytes;  // always result 0
    } cases[] = {
        {"A", {0x41}, kConversionOK, {0x41}, {0x41}},
        {"pair", {0xD83D, 0xDE00}, kConversionOK, {0xF0, 0x9F, 0x98, 0x80}, {0xF0, 0x9F, 0x98, 0x80}},
        {"two and three bytes", {0xE9, 0x20AC}, kConversionOK, {0xC3, 0xA9, 0xE2, 0x82, 0xAC}, {0xC3, 0xA9, 0xE2, 0x82, 0xAC}},
        {"high then other", {0x61, 0xD800, 0x41}, kSourceIllegal, {0x61}, {0x61, 0xED, 0xA0, 0x80, 0x41}},
        {"lone low", {0xDC00, 0x41}, kSourceIllegal, {}, {0xED, 0xB0, 0x80, 0x41}},
        {"high as last unit", {0x61, 0xD83D}, kConversionOK, {0x61, 0xED, 0xA0, 0xBD}, {0x61, 0xED, 0xA0, 0xBD}},
    };
    for (const Case& c : cases)
    {
        // Four bytes per unit is more than enough: a single unit needs at most three, and a pair
        // needs four for its two units.
        Utf16Outcome strict = ToUTF8(c.input, c.input.size() * 4, false);
        EXPECT_EQ(strict.result, c.strictResult) << c.name;
        EXPECT_EQ(strict.bytes, c.strictBytes) << c.name;
        Utf16Outcome lenient = ToUTF8(c.input, c.input.size() * 4, true);
        EXPECT_EQ(lenient.result, kConversionOK) << c.name;
        EXPECT_EQ(lenient.bytes, c.lenientBytes) << c.name;
    }
}

TEST(UTF16toUTF8, FullTargetLeavesCharacterUnconsumed)
{
    // The A leaves two of three bytes free and U+20AC needs three, so the euro sign is neither
    // written in part nor consumed.
    Utf16Outcome euro = ToUTF8({0x41, 0x20AC}, 3, false);
    EXPECT_EQ(euro.result, kTargetExhausted);
    EXPECT_EQ(euro.bytes, Bytes{0x41});
    EXPECT_EQ(euro.consumed, 1u);
    Utf16Outcome pair = ToUTF8({0xD83D, 0xDE00}, 3, false);
    EXPECT_EQ(pair.result, kTargetExhausted);
    EXPECT_EQ(pair.consumed, 0u);  // both units of the pair stay
    EXPECT_EQ(ToUTF8(Units(9, 'a'), 5, false).bytes.size(), 5u);
}

TEST(UTF8Arrays, KeepCutOffInputAndFailOnIllegal)
{
    // The same array and string serve all calls, so each result must replace the previous one
    // instead of being appended.
    dynamic_array<uint16_t> units;
    EXPECT_TRUE(UTF8ToUTF16Array(std::string("A"), units));
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0], 0x41);
    std::string back;
    EXPECT_TRUE(UTF16ArrayToUTF8(units, back));
    EXPECT_EQ(back, "A");

    EXPECT_TRUE(UTF8ToUTF16Array(std::string("\xF0\x9F\x98\x80"), units));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_TRUE(UTF16ArrayToUTF8(units, back));
    EXPECT_EQ(back, "\xF0\x9F\x98\x80");

    // The valid "ab" before the illegal bytes is dropped too: failure empties the array, which
    // still held two units from the call before.
    EXPECT_FALSE(UTF8ToUTF16Array(std::string("ab\xC0\x80"), units));
    EXPECT_EQ(units.size(), 0u);
    EXPECT_FALSE(UTF8ToUTF16Array(std::string("\xED\xA0\x80"), units));
    EXPECT_EQ(units.size(), 0u);

    // Input that ends inside a character is not a failure here. The complete characters before it
    // are kept and the two leftover bytes are ignored.
    EXPECT_TRUE(UTF8ToUTF16Array(std::string("ab\xE2\x82"), units));
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1], 'b');

    EXPECT_TRUE(UTF8ToUTF16Array(std::string(), units));
    EXPECT_EQ(units.size(), 0u);
    units.clear();
    EXPECT_TRUE(UTF16ArrayToUTF8(units, back));
    EXPECT_EQ(back, "");
}

TEST(UTF8Arrays, BufferForm)
{
    uint16_t out[8] = {};
    int count = -1;
    EXPECT_TRUE(UTF8ToUTF16Buffer("h\xC3\xA9!", 4, out, &count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(out[1], 0xE9);
    // The count drops from 3 to 0 although the h is valid, so a caller sees no partial text after
    // a failure.
    EXPECT_FALSE(UTF8ToUTF16Buffer("h\xC0\x80", 3, out, &count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(UTF8ToUTF16Buffer("x\xE2\x82", 3, out, &count));
    EXPECT_EQ(count, 1);
}

TEST(UTF8Paths, ToWindowsWidePath)
{
    uint16_t buffer[8];
    EXPECT_TRUE(ToWindowsWidePath("a/b/\xC3\xBC", buffer, 8));
    // Slashes become backslashes and C3 BC becomes the single unit 0xFC. The comparison includes
    // the terminating 0.
    const uint16_t expected[] = {'a', '\\', 'b', '\\', 0xFC, 0};
    EXPECT_EQ(memcmp(buffer, expected, sizeof(expected)), 0);
    // Exactly full (5 units and the NUL) still fits; one more unit does not.
    std::unique_ptr<uint16_t[]> tight(new uint16_t[6]);
    EXPECT_TRUE(ToWindowsWidePath("abcde", tight.get(), 6));
    EXPECT_FALSE(ToWindowsWidePath("abcdef", tight.get(), 6));
    // The successful call before left 'a' here, so the 0 shows that a path that does not fit
    // yields an empty string, not a truncated one.
    EXPECT_EQ(tight[0], 0);
    EXPECT_FALSE(ToWindowsWidePath("a\xC0\x80", buffer, 8));
    EXPECT_EQ(buffer[0], 0);
}

// Random text over the whole code space (surrogates excluded) against the C
// library's converter, both directions, with the fast ASCII path exercised by
// runs of ASCII; once with the shuffle encoder and once with its scalar twin.
class UTF8AgainstIconv : public testing::TestWithParam<bool>
{
protected:
    void SetUp() override { SetUTF8ShuffleEncodingForTests(GetParam()); }
    // Puts the shuffle encoder back on whichever parameter ran, so the scalar choice does not
    // carry over into later tests.
    void TearDown() override { SetUTF8ShuffleEncodingForTests(true); }
};
INSTANTIATE_TEST_SUITE_P(ShuffleAndScalar, UTF8AgainstIconv, testing::Bool());

TEST_P(UTF8AgainstIconv, BothDirectionsOnRandomText)
{
    // The fixed seed gives the same text on every run and for both encoders, so a failing round
    // can be repeated.
    std::mt19937 rng(1234);
    // iconv_open takes the target encoding first. Naming the byte order keeps a byte order mark
    // out of the output, which would break the comparison of units.
    iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
    iconv_t toUtf8 = iconv_open("UTF-8", "UTF-32LE");
    ASSERT_NE(toUtf16, (iconv_t)-1);
    ASSERT_NE(toUtf8, (iconv_t)-1);
    for (int round = 0; round < 50; ++round)
    {
        std::vector<uint32_t> points;
        int count = int(rng() % 400);
        for (int i = 0; i < count; ++i)
        {
            uint32_t kind = rng() % 4;
            // The four kinds favour one-, two-, three- and four-byte sequences in turn. The last
            // reaches 0x10000 + 0xFFFFF = 0x10FFFF, the highest code point.
            uint32_t cp = kind == 0 ? rng() % 0x80 : kind == 1 ? rng() % 0x800 : kind == 2 ? rng() % 0x10000 : 0x10000 + rng() % 0x100000;
            // Surrogates have no valid UTF-8 form; iconv would reject them and end the test at its
            // assertion.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 'z';
            // Only ASCII is repeated, 0 to 19 times, so runs of varying length start at varying
            // offsets between longer sequences.
            int run = kind == 0 ? int(rng() % 20) : 1;
            for (int r = 0; r < run; ++r)
                points.push_back(cp);
        }
        // UTF-32 -> UTF-8 by iconv.
        Bytes utf8(points.size() * 4 + 1);
        char* in = reinterpret_cast<char*>(points.data());
        size_t inLeft = points.size() * 4;
        char* out = reinterpret_cast<char*>(utf8.data());
        size_t outLeft = utf8.size();
        ASSERT_NE(iconv(toUtf8, &in, &inLeft, &out, &outLeft), size_t(-1));
        // iconv lowers outLeft by the bytes it wrote, so what remains is the unused tail.
        utf8.resize(utf8.size() - outLeft);
        // UTF-8 -> UTF-16 by iconv and by us.
        Units reference(utf8.size() + 1);
        in = reinterpret_cast<char*>(utf8.data());
        inLeft = utf8.size();
        out = reinterpret_cast<char*>(reference.data());
        outLeft = reference.size() * 2;
        ASSERT_NE(iconv(toUtf16, &in, &inLeft, &out, &outLeft), size_t(-1));
        // outLeft is in bytes and the vector in units, hence the division by 2.
        reference.resize(reference.size() - outLeft / 2);

        Utf8Outcome ours = ToUTF16(utf8, utf8.size(), false);
        ASSERT_EQ(ours.result, kConversionOK);
        ASSERT_EQ(ours.units, reference);
        // Three bytes per unit cover the worst case, a unit from 0x800 up; a pair needs only four
        // of its six.
        Utf16Outcome back = ToUTF8(ours.units, ours.units.size() * 3, false);
        ASSERT_EQ(back.result, kConversionOK);
        ASSERT_EQ(back.bytes, utf8);
    }
    iconv_close(toUtf16);
    iconv_close(toUtf8);
}
