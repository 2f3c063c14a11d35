#include "Runtime/Core/Utilities/Word.h"

#include <cstdio>

static const int kFormatBufferSize = 10240;

std::string VFormat(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    int n = vsnprintf(buffer, sizeof(buffer), format, args);
    if (n < 0)
        return std::string();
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
