#pragma once

// Text utilities: formatting, parsing, comparison, splitting, hexadecimal
// coding, version packing and GUIDs. Engine text is UTF-8.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

// printf-style formatting through a 10,240-byte buffer: output longer than
// 10,239 characters is cut to that length.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args);
