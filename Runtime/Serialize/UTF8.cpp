// UTF-8 <-> UTF-16 conversion.
//
// Decoding checks every sequence for legality before it is used: trailing
// bytes in 0x80-0xBF, the second byte narrowed after 0xE0 (at least 0xA0, no
// overlong forms), 0xED (at most 0x9F, no encoded surrogates), 0xF0 (at least
// 0x90) and 0xF4 (at most 0x8F, nothing above U+10FFFF); leads 0x80-0xC1 and
// above 0xF4 are illegal. A lead's sequence is measured against the source end
// before anything else, so a sequence cut off by the end is "source
// exhausted" even when it would also be illegal. Because legal UTF-8 cannot
// carry a surrogate or a value above U+10FFFF, lenient mode changes nothing
// in that direction; it matters for unpaired surrogates in UTF-16.
//
// Speed: engine text is mostly ASCII with runs of other scripts. While both
// sides have ample room, a bulk loop moves ASCII 16 characters per step with
// SSE2 (part of the x86-64 baseline; 8 per step without it) and decodes runs
// of well-formed sequences with one straight-line branch per length. UTF-16
// to UTF-8 encodes blocks of eight units without surrogates through SSSE3
// byte shuffles when the processor has them (chosen at run time), else with
// a branch-free scalar loop. Block steps store whole vectors and advance over
// what they produced, so they may leave scratch values in the target between
// the returned target pointer and the target end. Everything irregular (an
// illegal or cut-off sequence, a surrogate, the last few characters, a nearly
// full target) goes through the careful one-character step, which is the
// algorithm as stated above.
//
// Every read is preceded by a check against the source end and every write by
// a check against the target end, whatever the caller promised about sizes.

#include "Runtime/Serialize/UTF8.h"

#include <cstring>

#include "Runtime/Core/Objects/StartupCallbacks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace
{
constexpr uint32_t kSurrogateHighStart = 0xD800;
constexpr uint32_t kSurrogateHighEnd = 0xDBFF;
constexpr uint32_t kSurrogateLowStart = 0xDC00;
constexpr uint32_t kSurrogateLowEnd = 0xDFFF;

inline bool IsContinuation(uint8_t b)
{
    return (b & 0xC0) == 0x80;
}

// Copies the leading ASCII characters of a block, widening to 16 bits, when
// both sides have room for a whole block; answers how many were taken.
inline size_t WidenASCII(const uint8_t* source, const uint8_t* sourceEnd, uint16_t* target, uint16_t* targetEnd)
{
#if defined(__SSE2__)
    if (sourceEnd - source < 16 || targetEnd - target < 16)
        return 0;
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 8), _mm_unpackhi_epi8(bytes, zero));
    unsigned mask = unsigned(_mm_movemask_epi8(bytes));
    return mask == 0 ? 16 : size_t(__builtin_ctz(mask));
#else
    if (sourceEnd - source < 8 || targetEnd - target < 8)
        return 0;
    uint64_t word;
    memcpy(&word, source, 8);
    for (int i = 0; i < 8; ++i)
        target[i] = source[i];
    uint64_t high = word & 0x8080808080808080ull;
    return high == 0 ? 8 : size_t(__builtin_ctzll(high) / 8);
#endif
}

// The same for UTF-16 units below 0x80, narrowing to bytes.
inline size_t NarrowASCII(const uint16_t* source, const uint16_t* sourceEnd, uint8_t* target, uint8_t* targetEnd)
{
#if defined(__SSE2__)
    if (sourceEnd - source < 8 || targetEnd - target < 8)
        return 0;
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(target), _mm_packus_epi16(units, units));
    __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(int16_t(0xFF80))), _mm_setzero_si128());
    unsigned notAscii = ~unsigned(_mm_movemask_epi8(ascii)) & 0xFFFFu;
    return notAscii == 0 ? 8 : size_t(__builtin_ctz(notAscii) / 2);
#else
    if (sourceEnd - source < 4 || targetEnd - target < 4)
        return 0;
    size_t n = 0;
    while (n < 4 && source[n] < 0x80)
    {
        target[n] = uint8_t(source[n]);
        ++n;
    }
    return n;
#endif
}
// Up to eight units encoded with no branch per unit: a mixture of scripts
// would mispredict a branch at nearly every word. The block is cut before its
// first surrogate (left to the unit-by-unit path). Answers the units taken
// and stores the bytes written; the target needs kBlockBytesNeeded bytes of
// room, some of which may be written beyond the bytes produced.
constexpr ptrdiff_t kBlockUnits = 8;
constexpr ptrdiff_t kBlockBytesNeeded = 32;

#if defined(__SSE2__)
// SSSE3 (byte shuffles) is not in the x86-64 baseline, so its path is chosen
// at run time. Four units at a time are widened to 32-bit lanes holding their
// 1-, 2- or 3-byte forms; a table indexed by which lanes need 2 and 3 bytes
// gives the shuffle that packs the forms together and the bytes produced.
struct PackTable
{
    uint8_t shuffle[256][16];
    uint8_t length[256];
    constexpr PackTable() : shuffle(), length()
    {
        for (int index = 0; index < 256; ++index)
        {
            int n = 0;
            for (int lane = 0; lane < 4; ++lane)
            {
                int bytes = 1 + ((index >> lane) & 1) + ((index >> (lane + 4)) & 1);
                for (int b = 0; b < bytes; ++b)
                    shuffle[index][n++] = uint8_t(lane * 4 + b);
            }
            length[index] = uint8_t(n);
            for (int i = n; i < 16; ++i)
                shuffle[index][i] = 0x80; // zero
        }
    }
};
constexpr PackTable kPackTable;

__attribute__((target("ssse3"))) inline size_t EncodeFourSSSE3(__m128i lanes, uint8_t* target)
{
    const __m128i c = lanes;
    __m128i two = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(c, 6), _mm_set1_epi32(0xC0)),
                               _mm_slli_epi32(_mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0x3F)), _mm_set1_epi32(0x80)), 8));
    __m128i three = _mm_or_si128(
        _mm_or_si128(_mm_srli_epi32(c, 12), _mm_set1_epi32(0xE0)),
        _mm_or_si128(_mm_slli_epi32(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(c, 6), _mm_set1_epi32(0x3F)), _mm_set1_epi32(0x80)), 8),
                     _mm_slli_epi32(_mm_or_si128(_mm_and_si128(c, _mm_set1_epi32(0x3F)), _mm_set1_epi32(0x80)), 16)));
    __m128i needsTwo = _mm_cmpgt_epi32(c, _mm_set1_epi32(0x7F));
    __m128i needsThree = _mm_cmpgt_epi32(c, _mm_set1_epi32(0x7FF));
    __m128i forms = _mm_or_si128(_mm_andnot_si128(needsTwo, c), _mm_and_si128(needsTwo, two));
    forms = _mm_or_si128(_mm_andnot_si128(needsThree, forms), _mm_and_si128(needsThree, three));
    int index = _mm_movemask_ps(_mm_castsi128_ps(needsTwo)) | _mm_movemask_ps(_mm_castsi128_ps(needsThree)) << 4;
    __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kPackTable.shuffle[index]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_shuffle_epi8(forms, mask));
    return kPackTable.length[index];
}

// Eight units without surrogates; writes up to 12 + 16 bytes.
__attribute__((target("ssse3"), noinline)) size_t EncodeEightSSSE3(__m128i units, uint8_t* target)
{
    __m128i zero = _mm_setzero_si128();
    size_t first = EncodeFourSSSE3(_mm_unpacklo_epi16(units, zero), target);
    return first + EncodeFourSSSE3(_mm_unpackhi_epi16(units, zero), target + first);
}

const bool s_HasSSSE3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();

// Everything this file keeps for the process, as it is at process start.
struct UTF8State
{
    // Whether the shuffle encoder is used (tests may turn it off).
    bool useSSSE3 = s_HasSSSE3;
};
UTF8State s_UTF8State;

void ResetUTF8State()
{
    s_UTF8State = UTF8State();
}
const bool s_UTF8StateResetRegistered = RegisterStateReset(ResetUTF8State, kStateResetSerialize);
#endif

inline size_t EncodeBlock(const uint16_t* source, uint8_t* target, size_t* written)
{
    size_t count = kBlockUnits;
#if defined(__SSE2__)
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(int16_t(0xFF80))), _mm_setzero_si128());
    if (_mm_movemask_epi8(ascii) == 0xFFFF)
    {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target), _mm_packus_epi16(units, units));
        *written = 8;
        return 8;
    }
    __m128i surrogates = _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(int16_t(0xF800))), _mm_set1_epi16(int16_t(0xD800)));
    unsigned mask = unsigned(_mm_movemask_epi8(surrogates));
    if (mask == 0 && s_UTF8State.useSSSE3)
    {
        *written = EncodeEightSSSE3(units, target);
        return 8;
    }
    if (mask != 0)
        count = size_t(__builtin_ctz(mask) / 2);
#else
    for (size_t i = 0; i < count; ++i)
    {
        if ((source[i] & 0xF800) == 0xD800)
            count = i;
    }
#endif
    uint8_t* out = target;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t c = source[i];
        uint32_t two = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8;
        uint32_t three = (0xE0 | c >> 12) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
        uint32_t word = c < 0x80 ? c : c < 0x800 ? two : three;
        uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), 0};
        memcpy(out, bytes, 4);
        out += 1 + size_t(c >= 0x80) + size_t(c >= 0x800);
    }
    *written = size_t(out - target);
    return count;
}
} // namespace

ConversionResult ConvertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd, uint16_t** targetStart,
                                    uint16_t* targetEnd, bool lenient)
{
    (void)lenient; // see the note at the top: nothing legal needs replacing
    ConversionResult result = kConversionOK;
    const uint8_t* source = *sourceStart;
    uint16_t* target = *targetStart;
    while (source < sourceEnd)
    {
        // Bulk: while both sides have ample room, ASCII moves a block at a
        // time and runs of well-formed sequences are decoded with only the
        // checks they need. Anything else (an illegal or cut-off sequence,
        // the last bytes, a nearly full target) leaves the bulk loop for the
        // careful one-character step below.
        while (sourceEnd - source >= 16 && targetEnd - target >= 16)
        {
            size_t n = WidenASCII(source, sourceEnd, target, targetEnd);
            source += n;
            target += n;
            if (n == 16)
                continue;
            bool wellFormed = true;
            while (sourceEnd - source >= 4 && targetEnd - target >= 2)
            {
                uint32_t b0 = source[0];
                if (b0 < 0x80)
                    break;
                uint32_t b1 = source[1];
                if (b0 < 0xE0)
                {
                    if (b0 < 0xC2 || !IsContinuation(uint8_t(b1)))
                    {
                        wellFormed = false;
                        break;
                    }
                    *target++ = uint16_t((b0 & 0x1F) << 6 | (b1 & 0x3F));
                    source += 2;
                }
                else if (b0 < 0xF0)
                {
                    uint32_t b2 = source[2];
                    uint32_t ch = (b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (b2 & 0x3F);
                    // Continuation bytes, no overlong form, no surrogate.
                    if (!IsContinuation(uint8_t(b1)) || !IsContinuation(uint8_t(b2)) || ch < 0x800 ||
                        (ch & 0xF800) == 0xD800)
                    {
                        wellFormed = false;
                        break;
                    }
                    *target++ = uint16_t(ch);
                    source += 3;
                }
                else
                {
                    uint32_t b2 = source[2], b3 = source[3];
                    uint32_t ch = (b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (b2 & 0x3F) << 6 | (b3 & 0x3F);
                    // Continuation bytes, no overlong form, nothing above U+10FFFF.
                    if (b0 > 0xF4 || !IsContinuation(uint8_t(b1)) || !IsContinuation(uint8_t(b2)) ||
                        !IsContinuation(uint8_t(b3)) || ch < 0x10000 || ch > 0x10FFFF)
                    {
                        wellFormed = false;
                        break;
                    }
                    target[0] = uint16_t((ch >> 10) + 0xD7C0);
                    target[1] = uint16_t((ch & 0x3FF) | kSurrogateLowStart);
                    target += 2;
                    source += 4;
                }
            }
            if (!wellFormed || sourceEnd - source < 4 || targetEnd - target < 2)
                break;
        }
        if (source >= sourceEnd)
            break;

        uint32_t lead = *source;
        if (lead < 0x80)
        {
            size_t n = WidenASCII(source, sourceEnd, target, targetEnd);
            if (n > 0)
            {
                source += n;
                target += n;
                continue;
            }
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = uint16_t(lead);
            ++source;
            continue;
        }
        ptrdiff_t available = sourceEnd - source;
        if (lead < 0xE0)
        {
            if (lead < 0xC0) // a continuation byte as a lead
            {
                result = kSourceIllegal;
                break;
            }
            if (available < 2)
            {
                result = kSourceExhausted;
                break;
            }
            uint8_t b1 = source[1];
            if (lead < 0xC2 || !IsContinuation(b1))
            {
                result = kSourceIllegal;
                break;
            }
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = uint16_t((lead & 0x1F) << 6 | (b1 & 0x3F));
            source += 2;
        }
        else if (lead < 0xF0)
        {
            if (available < 3)
            {
                result = kSourceExhausted;
                break;
            }
            uint8_t b1 = source[1], b2 = source[2];
            if (!IsContinuation(b1) || !IsContinuation(b2) || (lead == 0xE0 && b1 < 0xA0) || (lead == 0xED && b1 > 0x9F))
            {
                result = kSourceIllegal;
                break;
            }
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = uint16_t((lead & 0x0F) << 12 | uint32_t(b1 & 0x3F) << 6 | (b2 & 0x3F));
            source += 3;
        }
        else if (lead < 0xF8)
        {
            if (available < 4)
            {
                result = kSourceExhausted;
                break;
            }
            uint8_t b1 = source[1], b2 = source[2], b3 = source[3];
            if (lead > 0xF4 || !IsContinuation(b1) || !IsContinuation(b2) || !IsContinuation(b3) ||
                (lead == 0xF0 && b1 < 0x90) || (lead == 0xF4 && b1 > 0x8F))
            {
                result = kSourceIllegal;
                break;
            }
            if (targetEnd - target < 2)
            {
                result = kTargetExhausted;
                break;
            }
            uint32_t ch = (lead & 0x07) << 18 | uint32_t(b1 & 0x3F) << 12 | uint32_t(b2 & 0x3F) << 6 | (b3 & 0x3F);
            target[0] = uint16_t((ch >> 10) + 0xD7C0);
            target[1] = uint16_t((ch & 0x3FF) | kSurrogateLowStart);
            target += 2;
            source += 4;
        }
        else
        {
            // Five- and six-byte forms (leads 0xF8-0xFF) are never UTF-8, but
            // one cut off by the end reads as cut off.
            ptrdiff_t length = lead < 0xFC ? 5 : 6;
            result = available < length ? kSourceExhausted : kSourceIllegal;
            break;
        }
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
        if (sourceEnd - source >= kBlockUnits && targetEnd - target >= kBlockBytesNeeded)
        {
            size_t written = 0;
            size_t taken = EncodeBlock(source, target, &written);
            source += taken;
            target += written;
            if (taken == size_t(kBlockUnits))
                continue;
        }
        uint32_t ch = *source;
        if (ch < 0x80)
        {
            size_t n = NarrowASCII(source, sourceEnd, target, targetEnd);
            if (n > 0)
            {
                source += n;
                target += n;
                continue;
            }
            if (target >= targetEnd)
            {
                result = kTargetExhausted;
                break;
            }
            *target++ = uint8_t(ch);
            ++source;
            continue;
        }
        if (ch < 0x800)
        {
            if (targetEnd - target < 2)
            {
                result = kTargetExhausted;
                break;
            }
            target[0] = uint8_t(0xC0 | ch >> 6);
            target[1] = uint8_t(0x80 | (ch & 0x3F));
            target += 2;
            ++source;
            continue;
        }
        size_t units = 1;
        if (ch >= kSurrogateHighStart && ch <= kSurrogateLowEnd)
        {
            if (ch <= kSurrogateHighEnd)
            {
                // A high surrogate as the last unit is passed through in both modes.
                if (sourceEnd - source > 1)
                {
                    uint32_t low = source[1];
                    if (low >= kSurrogateLowStart && low <= kSurrogateLowEnd)
                    {
                        ch = (ch << 10) + low - 0x35FDC00u;
                        units = 2;
                    }
                    else if (!lenient)
                    {
                        result = kSourceIllegal;
                        break;
                    }
                }
            }
            else if (!lenient)
            {
                result = kSourceIllegal;
                break;
            }
        }
        if (ch > 0xFFFF)
        {
            if (targetEnd - target < 4)
            {
                result = kTargetExhausted;
                break;
            }
            target[0] = uint8_t(0xF0 | ch >> 18);
            target[1] = uint8_t(0x80 | ((ch >> 12) & 0x3F));
            target[2] = uint8_t(0x80 | ((ch >> 6) & 0x3F));
            target[3] = uint8_t(0x80 | (ch & 0x3F));
            target += 4;
        }
        else
        {
            if (targetEnd - target < 3)
            {
                result = kTargetExhausted;
                break;
            }
            target[0] = uint8_t(0xE0 | ch >> 12);
            target[1] = uint8_t(0x80 | ((ch >> 6) & 0x3F));
            target[2] = uint8_t(0x80 | (ch & 0x3F));
            target += 3;
        }
        source += units;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

void SetUTF8ShuffleEncodingForTests(bool enabled)
{
#if defined(__SSE2__)
    s_UTF8State.useSSSE3 = enabled && s_HasSSSE3;
#else
    (void)enabled;
#endif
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
