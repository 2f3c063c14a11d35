#pragma once

// Text utilities: formatting, parsing, comparison, splitting, hexadecimal
// coding, version packing and GUIDs. Engine text is UTF-8; every routine here
// works on bytes and treats only ASCII letters as having a case.
//
// Contract: none of these report errors; malformed input yields a defined
// partial result. All are pure (GenerateGUID reads the system's random
// source) and may be called from any thread.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// printf-style formatting through a 10,240-byte buffer: output longer than
// 10,239 characters is cut to that length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);

// "%i"
std::string IntToString(int value);

// Both reserve the total length before appending.
std::string ConcatStrings(const char* a, const char* b);
std::string ConcatStrings(const std::string& a, const char* b);

// C atoi.
int StringToInt(const char* text);
inline int StringToInt(const std::string& text) { return StringToInt(text.c_str()); }

// Walks the text: a sign only as the first character, one '.' or ','
// (a second one ends the walk), digits; any other character ends the walk
// with false. When the walk ends at the text's end or at a second separator
// the answer is whether a digit was seen. `length` (optional) receives the
// number of characters before the walk ended.
bool IsNumeric(const char* text, size_t* length);
bool IsNumeric(const std::string& text);

// Optional sign, digits, optional '.' and fraction digits; no exponent.
// Stops at the first other character; `consumed` (optional) receives the
// number of characters used.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// Byte-wise difference of the first differing characters, 0 when equal.
int StrCmp(const char* a, const char* b);
// The same with ASCII 'A'-'Z' mapped to lower case.
int StrICmp(const char* a, const char* b);
inline int StrICmp(const std::string& a, const std::string& b) { return StrICmp(a.c_str(), b.c_str()); }

// The first strlen(prefix) characters of text equal prefix.
bool BeginsWith(const char* text, const char* prefix);
inline bool BeginsWith(const std::string& text, const char* prefix) { return BeginsWith(text.c_str(), prefix); }
bool BeginsWithCaseInsensitive(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);

// Copies with only ASCII A-Z (resp. a-z) changed; bytes of 128 and above stay.
std::string ToLower(const std::string& text);
std::string ToUpper(const std::string& text);
inline char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

// The text between the first and the last character not in `characters`;
// empty when every character is in the set.
std::string Trim(const std::string& text, const std::string& characters = " \t");

// The pieces between separators; empty pieces are dropped.
std::vector<std::string> Split(const char* text, size_t length, char separator);
inline std::vector<std::string> Split(const std::string& text, char separator)
{
    return Split(text.data(), text.size(), separator);
}

// Packed version number, binary-coded decimal:
//   bits 28-31 major tens, 24-27 major units, 20-23 minor, 16-19 fix,
//   12-15 release type (0x2 "d", 0x4 "a", 0x6 "b", 0x8 "f" and "r"),
//   8-11 build hundreds, 4-7 build tens, 0-3 build units.
// "4.5.1f3" packs to 0x04518003; a text without a type letter has type "r".
uint32_t VersionStringToNumber(const char* text);
inline uint32_t VersionStringToNumber(const std::string& text) { return VersionStringToNumber(text.c_str()); }

// Each pair of hexadecimal digits gives one byte, high nibble first. Meant
// for BytesToHex's lower-case output; upper-case digits are accepted too and
// any other character counts as 0. Reads exactly 2 * byteCount characters.
void HexToBytes(const char* text, size_t byteCount, uint8_t* out);
// Two lower-case digits per byte into out (2 * count characters, no NUL).
void BytesToHex(const uint8_t* bytes, size_t count, char* out);
std::string BytesToHex(const uint8_t* bytes, size_t count);

// Four unsigned 32-bit words.
struct KavioGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    bool IsValid() const { return (data[0] | data[1] | data[2] | data[3]) != 0; }
    bool operator==(const KavioGUID& other) const
    {
        return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2] &&
               data[3] == other.data[3];
    }
    bool operator!=(const KavioGUID& other) const { return !(*this == other); }
};

// A random (version 4) GUID packed as the system generator's structure is:
// word 0 Data1; word 1 Data2 (low 16 bits) and Data3 (high 16 bits); words 2
// and 3 Data4 bytes 0-3 and 4-7 as little-endian words.
void GenerateGUID(KavioGUID& out);
// 32 lower-case hexadecimal characters, 8 per word in word order, each word's
// nibbles from the least to the most significant.
std::string GUIDToString(const KavioGUID& guid);
