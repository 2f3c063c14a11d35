// Text conversion, the system's message texts (FormatMessageA), environment
// expansion and the Windows directory.

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PlatformLayers/Windows/WinApi.h"
#include "PlatformLayers/Windows/WindowCore.h"

namespace
{
// Decodes one UTF-8 sequence; false on a malformed one (overlong, surrogate,
// beyond U+10FFFF, cut short).
bool DecodeUtf8(const unsigned char* p, size_t n, size_t& used, char32_t& out)
{
    // The caller must pass n of at least 1, since the lead byte is read before any length check.
    // used and out are written only on success, so after a false result they hold nothing usable.
    unsigned char c = p[0];
    // The lead byte's high bits give the sequence length. A continuation byte (10xxxxxx) or a lead
    // of 0xF8 and above matches no pattern and gives 0. For C3 A9, 0xC3 >> 5 is 6, so the length
    // is 2.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || size_t(length) > n)
        return false;
    // Keeps the payload bits of the lead byte, and the loop below appends six more from each
    // continuation byte. For C3 A9 the value starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    char32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 decodes to
    // 0, below the 0x80 required of two bytes, so it is refused as overlong.
    static const char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    used = size_t(length);
    out = value;
    return true;
}

// Appends c to out as one to four bytes, the inverse of DecodeUtf8. It does no range or surrogate
// check, so LayerNarrow replaces bad values before calling it.
void EncodeUtf8(char32_t c, std::string& out)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        // U+20AC takes this branch: 0x20AC >> 12 is 2 and gives E2, the middle six bits give 82
        // and the low six give AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Pairs an error code with its message. The texts are string literals, so FormatMessageA can point
// at them without copying or freeing.
struct SystemText
{
    DWORD code;
    const char* text;
};

// The system's texts for the codes the layer produces (and a few more the
// engine's messages name), each ending in the line break Windows gives.
const SystemText kSystemTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
    {ERROR_INVALID_FUNCTION, "Incorrect function.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_INVALID_DATA, "The data is invalid.\r\n"},
    {ERROR_OUTOFMEMORY, "Not enough memory resources are available to complete this operation.\r\n"},
    {ERROR_NO_MORE_FILES, "There are no more files.\r\n"},
    {ERROR_WRITE_PROTECT, "The media is write protected.\r\n"},
    {ERROR_SHARING_VIOLATION, "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_LOCK_VIOLATION,
     "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {ERROR_HANDLE_EOF, "Reached the end of the file.\r\n"},
    {ERROR_NOT_SUPPORTED, "The request is not supported.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty.\r\n"},
    {ERROR_BAD_PATHNAME, "The specified path is invalid.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_BAD_EXE_FORMAT, "%1 is not a valid Win32 application.\r\n"},
    {ERROR_ENVVAR_NOT_FOUND, "The system could not find the environment option that was entered.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_MORE_ITEMS, "No more data is available.\r\n"},
    {ERROR_INVALID_FLAGS, "Invalid flags.\r\n"},
    {ERROR_BADKEY, "The configuration registry key is invalid.\r\n"},
    {ERROR_CANTOPEN, "The configuration registry key could not be opened.\r\n"},
    {ERROR_CANTREAD, "The configuration registry key could not be read.\r\n"},
    {ERROR_CANTWRITE, "The configuration registry key could not be written.\r\n"},
    {ERROR_REGISTRY_CORRUPT,
     "The registry is corrupted. The structure of one of the files containing registry data is corrupted, or the "
     "system's memory image of the file is corrupted, or the file could not be recovered because the alternate copy "
     "or log was absent or corrupted.\r\n"},
    {ERROR_KEY_DELETED, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {ERROR_DLL_INIT_FAILED, "A dynamic link library (DLL) initialization routine failed.\r\n"},
    {ERROR_NOT_FOUND, "Element not found.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle.\r\n"},
    {ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class.\r\n"},
    {ERROR_WINDOW_OF_OTHER_THREAD, "Invalid window; it belongs to other thread.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "Class already exists.\r\n"},
    {ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist.\r\n"},
    {ERROR_CLASS_HAS_WINDOWS, "Class still has open windows.\r\n"},
    {ERROR_INVALID_INDEX, "Invalid index.\r\n"},
    {ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open.\r\n"},
    {ERROR_INVALID_THREAD_ID, "Invalid thread identifier.\r\n"},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired.\r\n"},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The specified image file did not contain a resource section.\r\n"},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The specified resource type cannot be found in the image file.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The specified resource name cannot be found in the image file.\r\n"},
};

// Copies text with its terminator into a malloc block, or returns null when the allocation fails.
// Ownership passes to the caller. The allocator has to stay malloc because LocalFree releases the
// block with free.
char* AllocateText(const std::string& text)
{
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Expands "%n" and "%n!fmt!" inserts from an argument array of machine words.
bool ExpandInserts(const char* source, const DWORD_PTR* arguments, std::string& out)
{
    // p stands on the last character consumed at the end of each round, and the loop's ++p steps
    // past it. The branches below that read ahead must leave p there.
    for (const char* p = source; *p; ++p)
    {
        if (*p != '%')
        {
            out += *p;
            continue;
        }
        // A lone percent sign at the very end of the source is dropped. Breaking here also keeps
        // the loop's ++p from stepping over the terminator.
        ++p;
        if (*p == 0)
            break;
        if (*p < '1' || *p > '9')
        {
            // "%%" a percent sign, "%n" a line break, "%0" ends the text, others literal.
            if (*p == '0')
                return true;
            out += *p == 'n' ? '\n' : *p;
            continue;
        }
        // Insert numbers start at 1 and have one or two digits. "%12" is therefore insert 12, not
        // insert 1 followed by a "2".
        int index = *p - '0';
        if (p[1] >= '0' && p[1] <= '9')
            index = index * 10 + (*++p - '0');
        // An insert without a "!fmt!" part is treated as a string, so its argument word must be a
        // char pointer.
        std::string format = "%s";
        if (p[1] == '!')
        {
            // The text between the exclamation marks becomes a printf format: "%1!08x!" gives
            // "%08x", and the argument 255 prints as 000000ff. An opening mark with no closing one
            // fails the whole expansion.
            const char* end = std::strchr(p + 2, '!');
            if (!end)
                return false;
            format = "%" + std::string(p + 2, end);
            p = end;
        }
        // Null arguments matter only once an insert is reached, so a text without inserts expands
        // without an array.
        if (!arguments)
            return false;
        // The array's length is not known here, so the caller must supply at least as many words
        // as the highest insert number used.
        DWORD_PTR value = arguments[index - 1];
        char buffer[512];
        // The last character of the format decides how the argument word is read: as a string
        // pointer, with null printed as empty, or as a 32-bit number. Any other ending, including
        // an empty "!!" whose format is just "%", is refused.
        char conversion = format.back();
        if (conversion == 's')
            std::snprintf(buffer, sizeof(buffer), format.c_str(), value ? reinterpret_cast<const char*>(value) : "");
        else if (conversion == 'u' || conversion == 'd' || conversion == 'i' || conversion == 'x' || conversion == 'X' ||
                 conversion == 'c')
            std::snprintf(buffer, sizeof(buffer), format.c_str(), unsigned(value));
        else
            return false;
        out += buffer;
    }
    return true;
}
} // namespace

// Gives one wide character per code point and never fails. A code point above U+FFFF is stored
// whole instead of as a surrogate pair, which relies on wchar_t being wide enough to hold it.
std::wstring LayerWiden(const std::string& utf8)
{
    std::wstring out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;)
    {
        size_t used;
        char32_t c;
        if (DecodeUtf8(p + i, n - i, used, c))
        {
            out += wchar_t(c);
            i += used;
        }
        else
        {
            // One replacement character stands for one bad byte, and decoding resumes at the next
            // byte. A sequence cut short as E2 82 therefore gives two replacements, and valid text
            // after a bad byte is kept.
            out += wchar_t(0xFFFD);
            ++i;
        }
    }
    return out;
}

// Surrogates are replaced one by one, not joined, so a surrogate pair comes out as two U+FFFD. The
// test for c < 0 matters where wchar_t is signed.
std::string LayerNarrow(const std::wstring& wide)
{
    std::string out;
    for (wchar_t c : wide)
        EncodeUtf8((c < 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? 0xFFFD : char32_t(c), out);
    return out;
}

// The ANSI code page of this layer is UTF-8: CP_ACP converts as CP_UTF8.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, LPWSTR out, int capacity)
{
    // A capacity of 0 is a valid request for the needed size, and out may then be null. A zero
    // byteCount is an error, not an empty conversion.
    if (!text || byteCount == 0 || capacity < 0 || (capacity > 0 && !out))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative count means a terminated string and includes the terminator: "abc" with -1 gives
    // 4. With an explicit count, no terminator is added to the output.
    size_t n = byteCount < 0 ? std::strlen(text) + 1 : size_t(byteCount);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int written = 0;
    for (size_t i = 0; i < n;)
    {
        size_t used;
        char32_t c;
        if (!DecodeUtf8(p + i, n - i, used, c))
        {
            if (flags & 0x8) // MB_ERR_INVALID_CHARS
            {
                SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                return 0;
            }
            // Without the strict flag, a bad byte is handled as in LayerWiden: one replacement
            // character, then one byte forward.
            c = 0xFFFD;
            used = 1;
        }
        i += used;
        if (capacity > 0)
        {
            // The check comes before the write, so nothing lands beyond capacity. The units
            // converted up to that point remain in out although the result is 0.
            if (written >= capacity)
            {
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return 0;
            }
            out[written] = wchar_t(c);
        }
        // Counted whether or not anything was stored, so a sizing call and a converting call
        // return the same number.
        ++written;
    }
    return written;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int unitCount, LPSTR out, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefault)
{
    if (!text || unitCount == 0 || capacity < 0 || (capacity > 0 && !out))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // As in MultiByteToWideChar, a negative count takes in the terminator: a single U+00E9 with -1
    // gives 3 bytes, two for the letter and one for the zero.
    size_t n = unitCount < 0 ? std::wcslen(text) + 1 : size_t(unitCount);
    std::string encoded = LayerNarrow(std::wstring(text, n));
    if (capacity == 0)
        return int(encoded.size());
    // The whole text is encoded before the size is compared, so a buffer that is too small is left
    // untouched.
    if (encoded.size() > size_t(capacity))
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, encoded.data(), encoded.size());
    return int(encoded.size());
}

// Builds the complete message in text first, then hands it over in one of two ways. Both return
// the length without the terminator, and 0 means failure with the last error set.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     void* arguments)
{
    std::string text;
    // The system table takes precedence: when both source flags are set, the string in source is
    // ignored.
    if (flags & FORMAT_MESSAGE_FROM_SYSTEM)
    {
        const char* found = nullptr;
        for (const SystemText& entry : kSystemTexts)
            if (entry.code == messageId)
                found = entry.text;
        if (!found)
        {
            SetLastError(317); // ERROR_MR_MID_NOT_FOUND
            return 0;
        }
        text = found;
        // Expansion applies to system texts too. The ERROR_BAD_EXE_FORMAT text holds "%1", so
        // asking for it with neither arguments nor the ignore flag fails with
        // ERROR_INVALID_PARAMETER.
        if (!(flags & FORMAT_MESSAGE_IGNORE_INSERTS))
        {
            std::string expanded;
            if (!ExpandInserts(found, static_cast<const DWORD_PTR*>(arguments), expanded))
            {
                SetLastError(ERROR_INVALID_PARAMETER);
                return 0;
            }
            text = expanded;
        }
    }
    else if (flags & FORMAT_MESSAGE_FROM_STRING)
    {
        const char* templateText = static_cast<const char*>(source);
        if (!templateText)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (flags & FORMAT_MESSAGE_IGNORE_INSERTS)
            text = templateText;
        else if (!ExpandInserts(templateText, static_cast<const DWORD_PTR*>(arguments), text))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    else
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER)
    {
        // In this mode buffer is really the address of a char pointer, which receives the new
        // block. size plays no part, and the caller releases the block with LocalFree.
        char* allocated = AllocateText(text);
        if (!allocated)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        *reinterpret_cast<char**>(buffer) = allocated;
        return DWORD(text.size());
    }
    // The terminator must fit as well: a 10-character message needs a size of 11. A message that
    // is too long is refused, not cut.
    if (!buffer || text.size() + 1 > size)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

// Frees what FormatMessageA allocated. Null is accepted, as free ignores it, and the null result
// means success.
void* LocalFree(void* memory)
{
    std::free(memory);
    return nullptr;
}

UINT GetWindowsDirectoryA(LPSTR out, UINT capacity)
{
    const char* folder = std::getenv("KAVIO_WINDOWS_DIR");
    if (!folder || !*folder)
    {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const size_t length = std::strlen(folder);
    // Too small a buffer is reported through the return value alone, with no error set. For a
    // 10-character folder, a capacity of 10 returns 11, the size needed, while a capacity of 11
    // copies and returns 10.
    if (!out || length + 1 > capacity)
        return UINT(length + 1);
    std::memcpy(out, folder, length + 1);
    return UINT(length);
}

UINT GetCaretBlinkTime()
{
    const UINT kDefaultBlinkTime = 530;
    const char* setting = std::getenv("KAVIO_CARET_BLINK_MS");
    if (!setting || !*setting)
        return kDefaultBlinkTime;
    char* end = nullptr;
    const unsigned long value = std::strtoul(setting, &end, 10);
    // The setting must be a whole number from 1 to 0xffffffff. "250" gives 250, while "250ms"
    // stops at the "m" and, like "0", falls back to the default.
    return *end || value == 0 || value > 0xffffffffUL ? kDefaultBlinkTime : UINT(value);
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR out, DWORD capacity)
{
    if (!source)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string result;
    for (const char* p = source; *p;)
    {
        // A percent sign opens a name only if another one follows with something between them.
        // Otherwise just this one is copied and scanning goes on at the next character, so in
        // "%%A%" the second sign still opens the name A.
        const char* end = *p == '%' ? std::strchr(p + 1, '%') : nullptr;
        if (!end || end == p + 1)
        {
            result += *p++;
            continue;
        }
        std::string name(p + 1, end);
        const char* value = std::getenv(name.c_str());
        if (value)
            result += value;
        else
            result.append(p, end + 1); // an unknown variable stays as written
        // The closing percent sign is consumed even for an unknown name, so it cannot open another
        // one. Inserted values are not scanned again, so percent signs inside them stay as they
        // are.
        p = end + 1;
    }
    // The count includes the terminator and is returned whether or not the text was copied. A
    // result above capacity tells the caller that out was not written and how much room to
    // provide.
    DWORD needed = DWORD(result.size() + 1);
    if (out && capacity >= needed)
        std::memcpy(out, result.c_str(), needed);
    return needed;
}
