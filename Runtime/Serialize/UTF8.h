#pragma once

// UTF-8 <-> UTF-16 conversion following the Unicode encoding rules.
//
// Contract:
// - The raw converters never read at or past the source end and never write
//   at or past the target end; they stop with a result code and leave both
//   pointers on the first character not converted (a character is converted
//   whole or not at all). Space between the returned target pointer and the
//   target end may hold scratch values afterwards.
// - Lenient mode replaces code points UTF-16 cannot carry by U+FFFD (UTF-8 to
//   UTF-16) or passes unpaired surrogates through as they are (UTF-16 to
//   UTF-8) instead of failing. Malformed UTF-8 is illegal in both modes.
// - Nothing here allocates except the Array forms (through the array and the
//   string given), nothing reports to the log; callable from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Core/Memory/dynamic_array.h"

enum ConversionResult : int
{
    kConversionOK = 0,      // every character converted
    kSourceExhausted = 1,   // a multi-byte sequence is cut off by the source end
    kTargetExhausted = 2,   // the next character does not fit in the target
    kSourceIllegal = 3      // malformed or (strict mode) unconvertible input
};

// *source and *target advance past what was converted.
ConversionResult ConvertUTF8toUTF16(const uint8_t** source, const uint8_t* sourceEnd, uint16_t** target,
                                    uint16_t* targetEnd, bool lenient);
ConversionResult ConvertUTF16toUTF8(const uint16_t** source, const uint16_t* sourceEnd, uint8_t** target,
                                    uint8_t* targetEnd, bool lenient);

// Lenient conversion of byteCount bytes into utf16, which must have room for
// byteCount units (one per byte always suffices). A sequence cut off at the
// end is dropped and the rest kept. On illegal input *unitCount is 0 and the
// answer false.
bool UTF8ToUTF16Buffer(const char* utf8, int byteCount, uint16_t* utf16, int* unitCount);

// Sizes the array to the byte count, converts leniently, then sizes it to the
// units written; false and an empty array on illegal input.
bool UTF8ToUTF16Array(const char* utf8, size_t byteCount, dynamic_array<uint16_t>& utf16);
inline bool UTF8ToUTF16Array(const std::string& utf8, dynamic_array<uint16_t>& utf16)
{
    return UTF8ToUTF16Array(utf8.data(), utf8.size(), utf16);
}

// Sizes the string to 4 bytes per unit, converts leniently, then cuts it to
// the bytes written; false and an empty string on failure.
bool UTF16ArrayToUTF8(const dynamic_array<uint16_t>& utf16, std::string& utf8);
bool UTF16ToUTF8(const uint16_t* utf16, size_t unitCount, std::string& utf8);

// The Windows form of an engine path: converted to UTF-16 (leniently), every
// '/' turned into '\', NUL-terminated within `capacity` units. A path that
// does not fit, or is not UTF-8, leaves an empty string (when capacity > 0)
// and answers false; nothing is written past buffer + capacity.
bool ToWindowsWidePath(const char* utf8Path, uint16_t* buffer, size_t capacity);

// Tests only, single-threaded: false makes UTF-16 to UTF-8 use its plain
// scalar block path even where the processor offers byte shuffles, so both
// paths can be checked against the same reference.
void SetUTF8ShuffleEncodingForTests(bool enabled);
