/*
 * Turns values into bounded text and UTF-16 bytes, working only on buffers the caller passes and
 * small stack arrays. FormatCrashText hands its arguments to FormatCrashTextV, which walks the
 * format once; each value is laid out by PutPadded and ends up in an Output, the one place where
 * the formatter checks the capacity. The conversion, comparison, copy and path helpers stand apart
 * from the formatter, and no state outlives a call.
 */
#include "Runtime/Player/CrashReporter/CrashText.h"

#include <cstring>

namespace
{
struct Output
{
    char* out;
    size_t capacity;
    size_t length;

    // Holds one byte back for the terminator and drops what doesn't fit: with a capacity of 4,
    // "abcdef" leaves "abc" and a length of 3.
    void Put(char c)
    {
        if (length + 1 < capacity)
            out[length++] = c;
    }
};

void PutPadded(Output& output, const char* text, size_t length, int width, bool left, char pad)
{
    // Worked out before the sign is split off, so the sign counts towards the width: -7 under %04d
    // gets two zeros and prints as -007.
    int padding = width > int(length) ? width - int(length) : 0;
    if (!left)
    {
        // Zero padding goes after a sign.
        if (pad == '0' && length > 0 && text[0] == '-')
        {
            output.Put('-');
            ++text;
            --length;
        }
        for (int i = 0; i < padding; ++i)
            output.Put(pad);
    }
    for (size_t i = 0; i < length; ++i)
        output.Put(text[i]);
    // Spaces even when the 0 flag was given, as trailing zeros would change the number.
    if (left)
        for (int i = 0; i < padding; ++i)
            output.Put(' ');
}

size_t UnsignedDigits(char* buffer, uint64_t value, unsigned base)
{
    // The largest 64-bit value has 20 decimal digits, so 24 bytes also leave the caller's equal
    // buffer room for a minus sign.
    char reversed[24];
    size_t n = 0;
    // Tests at the end so that zero still yields one digit.
    do
    {
        unsigned digit = unsigned(value % base);
        reversed[n++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        buffer[i] = reversed[n - 1 - i];
    return n;
}
} // namespace

size_t FormatCrashTextV(char* out, size_t capacity, const char* format, va_list args)
{
    Output output = {out, capacity, 0};
    // Must come before the terminator is written, since an empty buffer has no byte for it.
    if (capacity == 0)
        return 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
        {
            output.Put(*p);
            continue;
        }
        ++p;
        bool left = false;
        char pad = ' ';
        for (;; ++p)
        {
            if (*p == '-')
                left = true;
            else if (*p == '0')
                pad = '0';
            else
                break;
        }
        int width = 0;
        while (*p >= '0' && *p <= '9')
            width = width * 10 + (*p++ - '0');
        int longs = 0;
        while (*p == 'l')
        {
            ++longs;
            ++p;
        }
        char digits[24];
        switch (*p)
        {
        case 's':
        {
            const char* text = va_arg(args, const char*);
            if (!text)
                text = "(null)";
            PutPadded(output, text, std::strlen(text), width, left, ' ');
            break;
        }
        case 'c':
            digits[0] = char(va_arg(args, int));
            PutPadded(output, digits, 1, width, left, ' ');
            break;
        case 'd':
        case 'i':
        {
            int64_t value = longs ? int64_t(va_arg(args, long long)) : int64_t(va_arg(args, int));
            // Negated as unsigned because the lowest int64_t has no positive counterpart; its
            // magnitude, 2^63, still fits here.
            uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
            size_t n = 0;
            if (value < 0)
                digits[n++] = '-';
            n += UnsignedDigits(digits + n, magnitude, 10);
            PutPadded(output, digits, n, width, left, pad);
            break;
        }
        case 'u':
        case 'x':
        {
            uint64_t value = longs ? uint64_t(va_arg(args, unsigned long long)) : uint64_t(va_arg(args, unsigned));
            size_t n = UnsignedDigits(digits, value, *p == 'x' ? 16 : 10);
            PutPadded(output, digits, n, width, left, pad);
            break;
        }
        case 'p':
        {
            // Pointer-wide, zero-padded upper-case hex, as the Windows run time
            // prints it.
            uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(va_arg(args, void*)));
            size_t n = 0;
            for (int shift = int(sizeof(void*) * 8) - 4; shift >= 0; shift -= 4)
            {
                unsigned digit = unsigned(value >> shift) & 15;
                digits[n++] = char(digit < 10 ? '0' + digit : 'A' + digit - 10);
            }
            PutPadded(output, digits, n, width, left, ' ');
            break;
        }
        case '%':
            output.Put('%');
            break;
        case 0:
            // Steps back from the terminator after a lone % at the end, so the loop's own
            // increment lands on it again and stops.
            --p;
            break;
        // An unknown conversion is echoed and takes no argument from the list.
        default:
            output.Put('%');
            output.Put(*p);
            break;
        }
    }
    out[output.length] = 0;
    return output.length;
}

size_t FormatCrashText(char* out, size_t capacity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    size_t n = FormatCrashTextV(out, capacity, format, args);
    va_end(args);
    return n;
}

size_t Utf8ToUtf16LittleEndian(const char* text, uint8_t* out, size_t capacity)
{
    size_t written = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    auto putUnit = [&](uint32_t unit) {
        if (written + 2 > capacity)
            return false;
        out[written++] = uint8_t(unit & 0xFF);
        out[written++] = uint8_t(unit >> 8);
        return true;
    };
    while (*p)
    {
        uint32_t code = 0xFFFD;
        int extra = 0;
        unsigned char lead = *p++;
        if (lead < 0x80)
            code = lead;
        else if ((lead & 0xE0) == 0xC0)
            code = lead & 0x1F, extra = 1;
        else if ((lead & 0xF0) == 0xE0)
            code = lead & 0x0F, extra = 2;
        else if ((lead & 0xF8) == 0xF0)
            code = lead & 0x07, extra = 3;
        bool valid = lead < 0x80 || extra > 0;
        for (int i = 0; i < extra; ++i)
        {
            // The offending byte isn't consumed: it is decoded next as a lead byte. This also
            // stops a cut-off sequence from running past the terminator.
            if ((*p & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            code = (code << 6) | (*p++ & 0x3F);
        }
        if (!valid || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        if (code >= 0x10000)
        {
            code -= 0x10000;
            // Room for both halves is checked first so that a surrogate pair is never split.
            // U+1F600 leaves 0xF600 after the subtraction, giving D83D and DE00, four bytes in
            // all.
            if (written + 4 > capacity)
                break;
            putUnit(0xD800 + (code >> 10));
            putUnit(0xDC00 + (code & 0x3FF));
        }
        else if (!putUnit(code))
            break;
    }
    return written;
}

bool CrashTextEqualsIgnoringCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        char x = *a >= 'A' && *a <= 'Z' ? char(*a + 32) : *a;
        char y = *b >= 'A' && *b <= 'Z' ? char(*b + 32) : *b;
        // Strings of different length part here at the shorter one's terminator, so neither is
        // read past its end.
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

void CopyCrashText(char* out, size_t capacity, const char* text)
{
    if (capacity == 0)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n >= capacity)
        n = capacity - 1;
    // Keeps a null text, which counts as empty, away from memcpy.
    if (n)
        std::memcpy(out, text, n);
    out[n] = 0;
}

// Points into the argument, so it lives only as long as that does; a path ending in a separator
// gives an empty string, one without any comes back whole.
const char* CrashPathLastPart(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            last = p + 1;
    return last;
}
