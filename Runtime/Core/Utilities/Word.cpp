/*
 * Implements the byte-wise text helpers, the version packing and the GUID generation on plain C
 * strings and std::string. The std::string forms mostly wrap a pointer form or a per-character
 * one, so the rule for each conversion sits in one place. Parsers walk a pointer up to the
 * terminating NUL and stop at the first character they cannot use; of them, only
 * VersionStringToNumber accepts null. Nothing is kept between calls except the fallback counter in
 * GenerateGUID.
 */
#include "Runtime/Core/Utilities/Word.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "PlatformLayers/Linux/SystemInfo.h"

// Counts the terminating NUL, which leaves 10,239 characters of text.
static const int kFormatBufferSize = 10240;

// The argument list is used up by the call; the caller still owns it and ends it, as Format does.
std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return std::string();
    // vsnprintf returns the length the full output would have had, for example 20000, not what it
    // stored. Using n unclamped would read past the buffer.
    return std::string(buffer, n < kFormatBufferSize ? size_t(n) : size_t(kFormatBufferSize - 1));
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string IntToString(int value)
{
    char buffer[256];
    int n = snprintf(buffer, sizeof(buffer), "%i", value);
    return std::string(buffer, n > 0 ? size_t(n) : 0);
}

std::string ConcatStrings(const char* a, const char* b)
{
    size_t lengthA = strlen(a);
    size_t lengthB = strlen(b);
    std::string result;
    result.reserve(lengthA + lengthB);
    result.append(a, lengthA);
    result.append(b, lengthB);
    return result;
}

std::string ConcatStrings(const std::string& a, const char* b)
{
    size_t lengthB = strlen(b);
    std::string result;
    result.reserve(a.size() + lengthB);
    result.append(a);
    result.append(b, lengthB);
    return result;
}

// Text without a leading number gives 0, which the caller cannot tell from a real "0".
int StringToInt(const char* text)
{
    return atoi(text);
}

bool IsNumeric(const char* text, size_t* length)
{
    size_t i = 0;
    bool separatorSeen = false;
    bool digitSeen = false;
    bool result = true;
    for (;; ++i)
    {
        char c = text[i];
        if (c == '\0')
            break;
        if (c >= '0' && c <= '9')
        {
            digitSeen = true;
            continue;
        }
        // A sign at any later index falls through to the rejection below, so "1-2" ends at index 1
        // with false.
        if ((c == '+' || c == '-') && i == 0)
            continue;
        if (c == '.' || c == ',')
        {
            // Leaves result true, so "1.2.3" counts as numeric with length 3. A caller that needs
            // the whole text to be a number must compare the length too.
            if (separatorSeen)
                break;
            separatorSeen = true;
            continue;
        }
        result = false;
        break;
    }
    if (length)
        *length = i;
    // digitSeen turns away "", "-" and ".", which reach the end without a rejected character.
    return result && digitSeen;
}

bool IsNumeric(const std::string& text)
{
    return IsNumeric(text.c_str(), nullptr);
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }
    float value = 0.0f;
    while (*p >= '0' && *p <= '9')
    {
        value = value * 10.0f + float(*p - '0');
        ++p;
    }
    if (*p == '.')
    {
        ++p;
        // Weight of the next fraction digit: ".25" adds 2 * 0.1, then 5 * 0.01.
        float factor = 0.1f;
        while (*p >= '0' && *p <= '9')
        {
            value += float(*p - '0') * factor;
            factor *= 0.1f;
            ++p;
        }
    }
    // Sign and point count as used even when no digit follows: "." gives 0 with one character
    // consumed.
    if (consumed)
        *consumed = int(p - text);
    return negative ? -value : value;
}

int StrCmp(const char* a, const char* b)
{
    // Testing only a for the end is enough: if b ends first, its NUL differs from *a and stops the
    // loop.
    while (*a != '\0' && *a == *b)
    {
        ++a;
        ++b;
    }
    // Going through unsigned char puts bytes of 128 and above after ASCII, whether or not plain
    // char is signed.
    return int((unsigned char)*a) - int((unsigned char)*b);
}

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char ca = (unsigned char)ToLower(*a);
        unsigned char cb = (unsigned char)ToLower(*b);
        // Equal bytes end the loop only at NUL, where the difference is 0.
        if (ca != cb || ca == '\0')
            return int(ca) - int(cb);
    }
}

bool BeginsWith(const char* text, const char* prefix)
{
    // strncmp stops at a NUL, so a text shorter than the prefix is a mismatch and is not read past
    // its end. An empty prefix compares nothing and matches.
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool BeginsWithCaseInsensitive(const std::string& text, const std::string& prefix)
{
    // Settles the impossible case before two lower-case copies are made.
    if (prefix.size() > text.size())
        return false;
    std::string lowText = ToLower(text);
    std::string lowPrefix = ToLower(prefix);
    return lowText.compare(0, lowPrefix.size(), lowPrefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size test must come first: with a longer suffix the unsigned subtraction would wrap and
    // compare would throw out_of_range.
    return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string ToLower(const std::string& text)
{
    std::string result(text);
    // The char argument selects the single-character overload from the header, so this does not
    // recurse.
    for (char& c : result)
        c = ToLower(c);
    return result;
}

std::string ToUpper(const std::string& text)
{
    std::string result(text);
    for (char& c : result)
        c = ToUpper(c);
    return result;
}

std::string Trim(const std::string& text, const std::string& characters)
{
    size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    // Needs no npos check, since a character outside the set was just found. For "  ab c  " first
    // is 2 and last is 5, so four characters are kept.
    size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // The extra step at i == length closes the last piece as a separator would. That test comes
    // before text[i], so the character after the range is never read.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

// Version packing: each field is read as the design of the version text has
// it (major one or two digits, minor and fix one digit each, a release-type
// letter, up to three build digits) and only its decimal digits are packed.
// A character in a digit's place that is not a digit counts by its distance
// from '0' modulo 10, so malformed text still packs to a defined number.
static uint32_t DigitValue(char c)
{
    // A character below '0' becomes a large unsigned value: '.' gives 4294967294, which counts as
    // 4 after the modulo.
    return uint32_t((unsigned char)c - (unsigned char)'0');
}

static uint32_t ReleaseTypeNibble(char c)
{
    // The values rise in the order d, a, b, then f and r, so comparing packed numbers ranks
    // release types too. An unknown letter gets 0 and sorts below all of them.
    switch (ToLower(c))
    {
        case 'd': return 0x2;
        case 'a': return 0x4;
        case 'b': return 0x6;
        case 'f':
        case 'r': return 0x8;
        default: return 0x0;
    }
}

uint32_t VersionStringToNumber(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return 0;

    const char* p = text;
    uint32_t major = DigitValue(*p++);
    // Only a second digit is taken here. For "7" p already stands on the NUL, which is no digit,
    // and the remaining fields keep their defaults.
    if (*p >= '0' && *p <= '9')
        major = major * 10 + DigitValue(*p++);

    uint32_t minor = 0, fix = 0, build = 0;
    uint32_t type = 0x8; // "r" unless a letter is given
    if (*p == '.')
    {
        ++p;
        // Each step checks for the NUL before advancing, so a text that breaks off after a point,
        // such as "4.", does not move p past its end.
        if (*p != '\0')
        {
            minor = DigitValue(*p++);
            if (*p == '.')
            {
                ++p;
                if (*p != '\0')
                    fix = DigitValue(*p++);
            }
        }
    }
    if (*p != '\0')
    {
        // Whatever follows the numbers is taken as the type, even when fields were left out:
        // "4.5b2" packs to 0x04506002 with fix 0.
        type = ReleaseTypeNibble(*p++);
        for (int digits = 0; digits < 3 && *p >= '0' && *p <= '9'; ++digits)
            build = build * 10 + DigitValue(*p++);
    }

    // The modulo keeps each number within one nibble so that none spills into its neighbour; type
    // is at most 8 and needs none.
    return ((major / 10) % 10) << 28 | (major % 10) << 24 | (minor % 10) << 20 | (fix % 10) << 16 | type << 12 |
           ((build / 100) % 10) << 8 | ((build / 10) % 10) << 4 | (build % 10);
}

static int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

void HexToBytes(const char* text, size_t byteCount, uint8_t* out)
{
    // The text is not checked for its end, so it must hold two characters per byte. "A5" gives 10
    // << 4 | 5, which is 0xa5.
    for (size_t i = 0; i < byteCount; ++i)
        out[i] = uint8_t(HexDigitValue(text[2 * i]) << 4 | HexDigitValue(text[2 * i + 1]));
}

// Shared by BytesToHex and GUIDToString, so both write lower-case digits.
static const char kHexDigits[] = "0123456789abcdef";

void BytesToHex(const uint8_t* bytes, size_t count, char* out)
{
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kHexDigits[bytes[i] >> 4];
        out[2 * i + 1] = kHexDigits[bytes[i] & 0xF];
    }
}

std::string BytesToHex(const uint8_t* bytes, size_t count)
{
    std::string result(count * 2, '\0');
    // Writes straight into the string's storage, which is why it is sized to two characters per
    // byte first.
    BytesToHex(bytes, count, result.data());
    return result;
}

void GenerateGUID(KavioGUID& out)
{
    uint8_t bytes[16];
    if (!GetRandomBytes(bytes, sizeof(bytes)))
    {
        // No random source: still hand out a distinct, non-zero identifier.
        // Only uniqueness within this process is promised then.
        static uint64_t s_Fallback = 0;
        // The addition is atomic, so threads arriving together get different values, starting at
        // 1. Relaxed order is enough because no other data depends on the counter.
        uint64_t n = __atomic_add_fetch(&s_Fallback, 1, __ATOMIC_RELAXED);
        uint64_t mixed = uint64_t(time(nullptr)) ^ uint64_t(uintptr_t(&out)) ^ (n * 0x9E3779B97F4A7C15ull);
        memcpy(bytes, &mixed, 8);
        memcpy(bytes + 8, &n, 8);
    }

    // The generator's structure: Data1 (32 bits), Data2, Data3 (16 bits each),
    // Data4 (8 bytes). RFC 4122 version 4: Data3's top nibble is 4, Data4[0]'s
    // top two bits are 10.
    uint32_t data1 = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    uint32_t data2 = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8;
    // Clears the top nibble before setting it: 0xABCD becomes 0x4BCD.
    uint32_t data3 = ((uint32_t(bytes[6]) | uint32_t(bytes[7]) << 8) & 0x0FFF) | 0x4000;
    uint8_t* data4 = bytes + 8;
    // data4 points into bytes, so this changes the array itself and must come before word 2 is
    // assembled. 0xFF becomes 0xBF.
    data4[0] = uint8_t((data4[0] & 0x3F) | 0x80);

    out.data[0] = data1;
    out.data[1] = data2 | data3 << 16;
    out.data[2] = uint32_t(data4[0]) | uint32_t(data4[1]) << 8 | uint32_t(data4[2]) << 16 | uint32_t(data4[3]) << 24;
    out.data[3] = uint32_t(data4[4]) | uint32_t(data4[5]) << 8 | uint32_t(data4[6]) << 16 | uint32_t(data4[7]) << 24;
}

std::string GUIDToString(const KavioGUID& guid)
{
    std::string result(32, '0');
    for (int word = 0; word < 4; ++word)
    {
        uint32_t value = guid.data[word];
        // Shifting by 4 * nibble takes the lowest nibble first, so 0x12345678 is written
        // "87654321". BytesToHex puts the high nibble first, so the two forms are not
        // interchangeable.
        for (int nibble = 0; nibble < 8; ++nibble)
            result[word * 8 + nibble] = kHexDigits[(value >> (4 * nibble)) & 0xF];
    }
    return result;
}
