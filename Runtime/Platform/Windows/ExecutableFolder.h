#pragma once

// The folder of the running executable and the version record of a module
// file.

#include <cstdint>
#include <string>

// The executable's folder: its module path, canonicalised, '/' separated,
// without the last part (empty when there is no '/').
std::string GetExecutableFolder();
// The same for a given module path (the executable's, or one in tests).
std::string GetExecutableFolderOf(const wchar_t* modulePath);

// The version record of a module file. Files here are ELF and carry no
// version resource: a record read from one is not valid and its texts are
// empty.
struct FileVersionInfo
{
    enum
    {
        kTextSize = 1040
    };

    uint8_t* rawBlock = nullptr;
    uint16_t fileVersion[4] = {};    // major, minor, build, revision
    uint16_t productVersion[4] = {}; // the same order
    bool valid = false;
    char companyName[kTextSize] = {};
    char productName[kTextSize] = {};
    char fileDescription[kTextSize] = {};
    uint32_t fileFlags = 0, fileOS = 0, fileType = 0, fileSubtype = 0;
    std::string modulePath;

    FileVersionInfo() = default;
    ~FileVersionInfo() { Free(); }
    FileVersionInfo(const FileVersionInfo&) = delete;
    FileVersionInfo& operator=(const FileVersionInfo&) = delete;

    // Reads the record of a module file; false (and an invalid, zeroed
    // record) when the file has none.
    bool Read(const std::string& path);
    void Free();
    void GetFileVersion(uint16_t out[4]) const;
    void GetProductVersion(uint16_t out[4]) const;
    // With no buffer 0. Otherwise the buffer is zeroed; a valid record copies
    // at most size - 2 characters and a terminating zero and gives 1.
    int32_t GetCompanyName(char* buffer, int size) const;
    int32_t GetProductName(char* buffer, int size) const;
    int32_t GetFileDescription(char* buffer, int size) const;
};
