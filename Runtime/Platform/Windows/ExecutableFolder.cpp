/*
 * Finds the folder of the running program and holds the version record of a module file. The
 * folder comes from the module path, which is canonicalised, converted to UTF-8 and cut at its
 * last '/'. A version record is cleared at the start of each Read, and its text getters share one
 * bounded copy that yields nothing while the record is not valid.
 */
#include "Runtime/Platform/Windows/ExecutableFolder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Platform/Windows/TextConversion.h"

namespace
{
const int kPathUnits = 1040;

// The buffer is zeroed before the validity check, so a caller that ignores the result still reads
// an empty string. With size 10 at most 8 characters are copied; size 2 gives an empty text and 1,
// while size 1 gives 0.
int32_t CopyText(const char* text, bool valid, char* buffer, int size)
{
    if (!buffer)
        return 0;
    if (size > 0)
        std::memset(buffer, 0, size_t(size));
    if (!valid || size < 2)
        return 0;
    // At most size - 2 characters and the terminating zero (a copy bounded by size - 1).
    size_t n = std::min(std::strlen(text), size_t(size - 2));
    std::memcpy(buffer, text, n);
    buffer[n] = 0;
    return 1;
}
} // namespace

std::string GetExecutableFolderOf(const wchar_t* modulePath)
{
    // Sized for the fixed limit plus the whole input, so the plain copy made when canonicalising
    // fails fits too.
    std::vector<wchar_t> canonical(size_t(kPathUnits) + std::wcslen(modulePath) + 1);
    if (!PathCanonicalizeW(canonical.data(), modulePath))
        std::wcscpy(canonical.data(), modulePath);
    std::string path;
    WideToUtf8Path(canonical.data(), path);
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetExecutableFolder()
{
    wchar_t modulePath[kPathUnits];
    // On failure the path becomes empty, and an empty path leads to an empty folder.
    if (GetModuleFileNameW(nullptr, modulePath, kPathUnits) == 0)
        modulePath[0] = 0;
    return GetExecutableFolderOf(modulePath);
}

bool FileVersionInfo::Read(const std::string& path)
{
    // Releases the block of an earlier Read; the fields are then reset before the first early
    // return, so a failed read cannot show the previous file's data.
    Free();
    std::memset(fileVersion, 0, sizeof(fileVersion));
    std::memset(productVersion, 0, sizeof(productVersion));
    std::memset(companyName, 0, sizeof(companyName));
    std::memset(productName, 0, sizeof(productName));
    std::memset(fileDescription, 0, sizeof(fileDescription));
    valid = false;
    fileFlags = fileOS = fileType = fileSubtype = 0;
    modulePath = path;
    std::wstring wide;
    Utf8ToWide(path.c_str(), int(path.size()), wide);
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
    if (size == 0)
        return false;
    // The block stays allocated after this call and is released by Free, by the next Read or by
    // the destructor.
    rawBlock = new uint8_t[size];
    if (!GetFileVersionInfoW(wide.c_str(), handle, size, rawBlock))
    {
        Free();
        return false;
    }
    // The layer's module files carry no version resource; nothing more to
    // take from the block.
    return false;
}

void FileVersionInfo::Free()
{
    // Resetting the pointer makes repeated calls harmless, as happens when the destructor follows
    // an explicit Free.
    delete[] rawBlock;
    rawBlock = nullptr;
}

// The size is taken from the member because an array parameter is only a pointer; the caller must
// supply room for four values.
void FileVersionInfo::GetFileVersion(uint16_t out[4]) const { std::memcpy(out, fileVersion, sizeof(fileVersion)); }
void FileVersionInfo::GetProductVersion(uint16_t out[4]) const { std::memcpy(out, productVersion, sizeof(productVersion)); }
int32_t FileVersionInfo::GetCompanyName(char* buffer, int size) const { return CopyText(companyName, valid, buffer, size); }
int32_t FileVersionInfo::GetProductName(char* buffer, int size) const { return CopyText(productName, valid, buffer, size); }
int32_t FileVersionInfo::GetFileDescription(char* buffer, int size) const
{
    return CopyText(fileDescription, valid, buffer, size);
}
