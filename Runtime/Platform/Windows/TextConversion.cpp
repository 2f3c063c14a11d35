#include "Runtime/Platform/Windows/TextConversion.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"

int Utf8ToWideBuffer(const char* utf8, wchar_t* out, int capacity)
{
    int written = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out, capacity);
    if (written == 0 && out && capacity > 0)
        out[0] = 0;
    return written;
}

void Utf8ToWide(const char* utf8, int byteCount, std::wstring& out)
{
    out.clear();
    if (!utf8 || byteCount == 0)
        return;
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8, byteCount, nullptr, 0);
    if (units <= 0)
        return;
    out.resize(size_t(units));
    MultiByteToWideChar(CP_UTF8, 0, utf8, byteCount, out.data(), units);
}

void WideToMultiByte(const wchar_t* wide, int unitCount, std::string& out, int codePage)
{
    out.clear();
    if (!wide || unitCount == 0)
        return;
    int bytes = WideCharToMultiByte(UINT(codePage), 0, wide, unitCount, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    out.resize(size_t(bytes));
    WideCharToMultiByte(UINT(codePage), 0, wide, unitCount, out.data(), bytes, nullptr, nullptr);
}

void WideToUtf8(const wchar_t* wide, std::string& out)
{
    WideToMultiByte(wide, wide ? int(std::wcslen(wide)) : 0, out, CP_UTF8);
}

void WideToUtf8Path(const wchar_t* wide, std::string& out)
{
    WideToUtf8(wide, out);
    ConvertBackslashesToSlashes(out);
}

void ConvertBackslashesToSlashes(std::string& path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

void FormatInsertString(std::string& out, const char* messageTemplate, ...)
{
    out.clear();
    if (!messageTemplate)
        return;
    // The inserts are numbered: collect as many words as the highest number.
    int highest = 0;
    for (const char* p = messageTemplate; *p; ++p)
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
        {
            int n = p[1] - '0';
            if (p[2] >= '0' && p[2] <= '9')
                n = n * 10 + (p[2] - '0');
            highest = std::max(highest, n);
        }
    // Each insert's kind comes from its "!fmt!": strings are pointers, the
    // rest 32-bit integers.
    std::vector<DWORD_PTR> words(size_t(highest) + 1, 0);
    std::vector<char> isString(size_t(highest) + 1, 1);
    for (const char* p = messageTemplate; *p; ++p)
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9')
        {
            int n = p[1] - '0';
            const char* q = p + 2;
            if (*q >= '0' && *q <= '9')
                n = n * 10 + (*q++ - '0');
            if (*q == '!')
            {
                const char* end = std::strchr(q + 1, '!');
                isString[size_t(n)] = end && end[-1] == 's';
            }
        }
    va_list args;
    va_start(args, messageTemplate);
    for (int i = 1; i <= highest; ++i)
        words[size_t(i - 1)] = isString[size_t(i)] ? DWORD_PTR(va_arg(args, const char*)) : DWORD_PTR(va_arg(args, unsigned));
    va_end(args);
    char* buffer = nullptr;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_ARGUMENT_ARRAY,
                                  messageTemplate, 0, 0, reinterpret_cast<LPSTR>(&buffer), 0, words.data());
    if (length && buffer)
        out.assign(buffer, length);
    LocalFree(buffer);
}

void SetClipboardText(const std::string& utf8)
{
    std::wstring wide;
    Utf8ToWide(utf8.c_str(), int(utf8.size()), wide);
    SetClipboardTextW(wide.c_str());
}

std::string GetClipboardText()
{
    wchar_t* text = nullptr;
    std::string out;
    if (GetClipboardTextW(&text))
        WideToUtf8(text, out);
    return out;
}
