// UTF-8 <-> UTF-16 conversion.
//
// The converters work one character at a time from tables of trailing-byte
// counts and accumulation offsets, checking every sequence for legality
// before it is decoded (so overlong forms, encoded surrogates and values above
// U+10FFFF are rejected). Runs of ASCII, the common case in engine text, take
// a fast path that moves eight characters per step.
//
// Every read is preceded by a check against the source end and every write by
// a check against the target end, whatever the caller promised about sizes.

#include "Runtime/Serialize/UTF8.h"

#include <cstring>

namespace
{
// Trailing bytes that follow each lead byte: 0x00-0xBF none (0x80-0xBF are
// illegal as leads and caught by the legality check), 0xC0-0xDF one, 0xE0-0xEF
// two, 0xF0-0xF7 three, 0xF8-0xFB four, 0xFC-0xFF five.
struct TrailingBytesTable
{
    uint8_t count[256];
    constexpr TrailingBytesTable() : count()
    {
        for (int i = 0; i < 256; ++i)
            count[i] = i < 0xC0 ? 0 : i < 0xE0 ? 1 : i < 0xF0 ? 2 : i < 0xF8 ? 3 : i < 0xFC ? 4 : 5;
    }
};
constexpr TrailingBytesTable kTrailingBytes;

// Subtracted after accumulating a sequence of 1 to 6 bytes: removes the lead
// prefixes and continuation markers in one step.
constexpr uint32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                          0x03C82080u, 0xFA082080u, 0x82082080u};

// Lead-byte prefixes for 1 to 4 output bytes.
constexpr uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr uint32_t kMaxBMP = 0xFFFF;
constexpr uint32_t kMaxUTF16 = 0x10FFFF;
constexpr uint32_t kSurrogateHighStart = 0xD800;
constexpr uint32_t kSurrogateHighEnd = 0xDBFF;
constexpr uint32_t kSurrogateLowStart = 0xDC00;
constexpr uint32_t kSurrogateLowEnd = 0xDFFF;

// Whether the `length` bytes at source form one legal UTF-8 sequence.
bool IsLegalUTF8(const uint8_t* source, int length)
{
    uint8_t lead = source[0];
    switch (length)
    {
        default: return false; // five- and six-byte forms are not UTF-8
        case 4:
            if (source[3] < 0x80 || source[3] > 0xBF)
                return false;
            [[fallthrough]];
        case 3:
            if (source[2] < 0x80 || source[2] > 0xBF)
                return false;
            [[fallthrough]];
        case 2:
        {
            // Every trailing byte is a continuation byte; four leads narrow
            // the second byte further (overlong forms, surrogates, values
            // above U+10FFFF).
            uint8_t a = source[1];
            if (a < 0x80 || a > 0xBF)
                return false;
            switch (lead)
            {
                case 0xE0: if (a < 0xA0) return false; break;
                case 0xED: if (a > 0x9F) return false; break;
                case 0xF0: if (a < 0x90) return false; break;
                case 0xF4: if (a > 0x8F) return false; break;
                default: break;
            }
        }
            [[fallthrough]];
        case 1:
            if (lead >= 0x80 && lead < 0xC2)
                return false;
    }
    return lead <= 0xF4;
}

inline bool EightASCII(const uint8_t* p)
{
    uint64_t word;
    memcpy(&word, p, 8);
    return (word & 0x8080808080808080ull) == 0;
}

inline bool FourASCII(const uint16_t* p)
{
    uint64_t word;
    memcpy(&word, p, 8);
    return (word & 0xFF80FF80FF80FF80ull) == 0;
}
} // namespace

ConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t* targetEnd, bool lenient)
{
    ConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        while (sourceEnd - source >= 8 && targetEnd - target >= 8 && EightASCII(source))
        {
            for (int i = 0; i < 8; ++i)
                target[i] = source[i];
            source += 8;
            target += 8;
        }
        if (source >= sourceEnd)
            break;

        uint8_t lead = *source;
        if (lead < 0x80)
        {
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = lead;
            ++source;
            continue;
        }

        int extra = kTrailingBytes.count[lead];
        if (extra >= sourceEnd - source)
        {
            result = kSourceExhausted;
            break;
        }
        if (!IsLegalUTF8(source, extra + 1))
        {
            result = kSourceIllegal;
            break;
        }
        uint32_t ch = 0;
        for (int i = 0; i <= extra; ++i)
            ch = (ch << 6) + source[i];
        ch -= kOffsetsFromUTF8[extra];

        if (ch <= kMaxBMP || ch > kMaxUTF16)
        {
            bool unencodable = ch > kMaxUTF16 || (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd);
            if (unencodable)
            {
                if (!lenient)
                {
                    result = kSourceIllegal;
                    break;
                }
                ch = kReplacementCharacter;
            }
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = uint16_t(ch);
        }
        else
        {
            if (targetEnd - target < 2)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = uint16_t((ch >> 10) + 0xD7C0);
            *target++ = uint16_t((ch & 0x3FF) | kSurrogateLowStart);
        }
        source += extra + 1;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult ConvertUTF16toUTF8(const uint16_t** sourceStart, const uint16_t* sourceEnd, uint8_t** targetStart,
                                    uint8_t* targetEnd, bool lenient)
{
    ConversionResult result = kConversionOK;
    const uint16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd)
    {
        while (sourceEnd - source >= 4 && targetEnd - target >= 4 && FourASCII(source))
        {
            for (int i = 0; i < 4; ++i)
                target[i] = uint8_t(source[i]);
            source += 4;
            target += 4;
        }
        if (source >= sourceEnd)
            break;

        const uint16_t* start = source;
        uint32_t ch = *source++;
        if (ch >= kSurrogateHighStart && ch <= kSurrogateHighEnd)
        {
            // A high surrogate as the last unit is passed through in both modes.
            if (source < sourceEnd)
            {
                uint32_t low = *source;
                if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
                {
                    ch = (ch << 10) + low - 0x35FDC00u;
                    ++source;
                }
                else if (!lenient)
                {
                    source = start;
                    result = kSourceIllegal;
                    break;
                }
            }
        }
        else if (!lenient && ch >= kSurrogateLowStart && ch <= kSurrogateLowEnd)
        {
            source = start;
            result = kSourceIllegal;
            break;
        }

        int bytes = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch > 0xFFFF ? 4 : 3;
        if (targetEnd - target < bytes)
        {
            source = start;
            result = kTargetExhausted;
            break;
        }
        target += bytes;
        uint8_t* out = target;
        switch (bytes)
        {
            case 4: *--out = uint8_t((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 3: *--out = uint8_t((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 2: *--out = uint8_t((ch | 0x80) & 0xBF); ch >>= 6; [[fallthrough]];
            case 1: *--out = uint8_t(ch | kFirstByteMark[bytes]);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

bool UTF8ToUTF16Buffer(const char* utf8, int byteCount, uint16_t* utf16, int* unitCount)
{
    if (byteCount <= 0)
    {
        *unitCount = 0;
        return true;
    }
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8);
    uint16_t* target = utf16;
    ConversionResult result = ConvertUTF8toUTF16(&source, source + byteCount, &target, utf16 + byteCount, true);
    if (result == kSourceIllegal)
    {
        *unitCount = 0;
        return false;
    }
    *unitCount = int(target - utf16);
    return true;
}

bool UTF8ToUTF16Array(const char* utf8, size_t byteCount, dynamic_array<uint16_t>& utf16)
{
    utf16.resize_uninitialized(byteCount);
    if (byteCount == 0)
        return true;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8);
    uint16_t* target = utf16.data();
    ConversionResult result = ConvertUTF8toUTF16(&source, source + byteCount, &target, target + byteCount, true);
    if (result == kSourceIllegal)
    {
        utf16.resize_uninitialized(0);
        return false;
    }
    utf16.resize_uninitialized(size_t(target - utf16.data()));
    return true;
}

bool UTF16ToUTF8(const uint16_t* utf16, size_t unitCount, std::string& utf8)
{
    utf8.resize(unitCount * 4);
    if (unitCount == 0)
        return true;
    const uint16_t* source = utf16;
    uint8_t* begin = reinterpret_cast<uint8_t*>(utf8.data());
    uint8_t* target = begin;
    ConversionResult result = ConvertUTF16toUTF8(&source, utf16 + unitCount, &target, begin + utf8.size(), true);
    if (result != kConversionOK)
    {
        utf8.clear();
        return false;
    }
    utf8.resize(size_t(target - begin));
    return true;
}

bool UTF16ArrayToUTF8(const dynamic_array<uint16_t>& utf16, std::string& utf8)
{
    return UTF16ToUTF8(utf16.data(), utf16.size(), utf8);
}

bool ToWindowsWidePath(const char* utf8Path, uint16_t* buffer, size_t capacity)
{
    if (capacity == 0)
        return false;
    const uint8_t* source = reinterpret_cast<const uint8_t*>(utf8Path);
    uint16_t* target = buffer;
    ConversionResult result = ConvertUTF8toUTF16(&source, source + strlen(utf8Path), &target, buffer + capacity - 1, true);
    if (result == kSourceIllegal || result == kTargetExhausted)
    {
        buffer[0] = 0;
        return false;
    }
    for (uint16_t* p = buffer; p < target; ++p)
    {
        if (*p == '/')
            *p = '\\';
    }
    *target = 0;
    return true;
}
