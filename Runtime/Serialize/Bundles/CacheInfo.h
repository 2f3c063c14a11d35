#pragma once

// The disk cache's text records and names.
//
// Entry info ("__info" in an entry folder): "-1\n", the last-use time, the
// file count N, then N file names, every line ending in "\n". Cache info
// ("__info" in a cache folder): "%llu\n%d\n%llu\n" with the expiration date,
// the format number 1 and the oldest entry's last-use time. Times are seconds
// since 1970 (UTC) and are kept in 64 bits, so they go on past 2038.
//
// Both files are replaced whole: the text goes to a side file that is then
// renamed over the old one, so a reader sees the old or the new text and a
// writer that dies leaves no half-written record. Pure functions; any thread.

#include <cstdint>
#include <string>
#include <vector>

extern const char kCacheInfoFileName[]; // "__info"
extern const char kCacheLockFileName[]; // "__lock"
extern const char kCacheTempFolderName[]; // "Temp"

uint64_t GetCacheTimeNow();

// Lower-case hexadecimal SHA-1 of the URL's last path component cut at its
// first '?', followed by "@" and the decimal version when the version is not 0.
std::string GetCacheEntryName(const std::string& url, int version);

// A name that may become a file name inside an entry folder: not empty, not
// "." or "..", no '/' or '\\' (so neither absolute nor nested), no NUL, and
// not one of the cache's own "__info" and "__lock".
bool IsSafeCacheFileName(const std::string& name);

// Parses an entry info text. Fails when there are fewer than 3 lines or the
// first is not negative; with names wanted also when the text ends before N
// names, when N is 0, or when a name is not a safe file name.
bool ParseCacheEntryInfo(const std::string& text, uint64_t& lastUsed, std::vector<std::string>* names);
std::string FormatCacheEntryInfo(uint64_t lastUsed, const std::vector<std::string>& names);

bool ReadCacheEntryInfo(const std::string& entryFolder, uint64_t& lastUsed, std::vector<std::string>* names);
// Writes into entryFolder/"__info" (which must not be empty: the record never
// goes to the file system's root). The written length comes back in length.
bool WriteCacheEntryInfo(const std::string& entryFolder, uint64_t lastUsed, const std::vector<std::string>& names,
                         uint64_t* length = nullptr);

// The first line of a cache info as the expiration date; false when absent.
bool ReadCacheFolderExpiration(const std::string& cacheFolder, uint64_t& expiration);
// Written only when the cache folder exists.
bool WriteCacheFolderInfo(const std::string& cacheFolder, uint64_t expiration, uint64_t oldestUse);

// Writes text to folder/name whole (side file, then rename) and marks it not
// to be indexed.
bool WriteCacheTextFile(const std::string& folder, const char* name, const std::string& text);

// Creates a folder and its missing parents (the cache root itself may not
// exist yet on a first run).
bool CreateFolderWithParents(const std::string& path);
