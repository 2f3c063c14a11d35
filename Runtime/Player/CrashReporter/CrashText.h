#pragma once

// Text formatting for crash reports, safe inside a signal handler: fixed-size
// buffers, no allocation, no locale, no C library formatting.
//
// The formats understood are the ones the report uses: %s %c %d %i %u %x %p
// and %%, with the flags '-' and '0', a width, and the length modifiers l and
// ll. Output that does not fit is cut (always terminated).

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Formats into out (capacity bytes with the terminator); the length written.
size_t FormatCrashText(char* out, size_t capacity, const char* format, ...);
size_t FormatCrashTextV(char* out, size_t capacity, const char* format, va_list args);

// UTF-8 to UTF-16 little-endian bytes; invalid sequences become U+FFFD. The
// number of bytes written (whole units only).
size_t Utf8ToUtf16LittleEndian(const char* text, uint8_t* out, size_t capacity);

// Case-insensitive (ASCII) equality.
bool CrashTextEqualsIgnoringCase(const char* a, const char* b);

// Copies with truncation; always terminated.
void CopyCrashText(char* out, size_t capacity, const char* text);

// The part of a path after its last '/' (or '\\').
const char* CrashPathLastPart(const char* path);
