#pragma once

// The registry as files: one text file per root in the registry folder
// ($KAVIO_REGISTRY_DIR, else "kavio-registry" in $XDG_CONFIG_HOME, else in
// $HOME/.config), named after the root ("HKEY_CURRENT_USER.reg", ...).
//
//   KAVIO-REGISTRY 1
//   [Software\Company\Product]
//   DeviceId=1:7b...00
//   @=4:01000000
//
//   +[Software\Company\Product]Score_h123=4:05000000
//   -[Software\Company\Product]Old_h456
//
// A key line holds the key's path; a value line the value's name ("@" the
// default value), its type number and its bytes in hex, exactly as stored.
// Names encode '%', '=', '@', '[', ']' and control bytes as "%XX", and so a
// value name's first byte when it is '#', '+' or '-' (a comment or an
// appended change would start so).
// Writers take the lock file "<root>.reg.lock", read the current file, write
// the whole new one to a temporary file and rename it over the old one, so a
// reader never sees half a file and two processes never lose each other's
// values. HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT are read-only to the API;
// tests and the system-facts code fill them with WriteRegistryFixture.
//
// Appended changes ("+" sets, "-" deletes a value; each line names its key)
// follow the body and apply in order on top of it. A writer that must not
// lose a value when its process is killed, and cannot afford a whole file
// per value, appends them under the same lock, without a sync: the line is
// in the file as soon as the write returns. The next whole-file write folds
// them into the body (compaction).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "PlatformLayers/Windows/WinTypes.h"

struct RegistryValue
{
    std::string name; // as given (case kept)
    DWORD type = REG_NONE;
    std::vector<uint8_t> bytes;
};

struct RegistryKey
{
    std::string path; // as given (case kept), '\' separated
    std::map<std::string, RegistryValue> values; // by lower-cased name
};

struct RegistryContents
{
    std::map<std::string, RegistryKey> keys; // by lower-cased path
    bool appended = false; // the file held appended changes (folded in here)
};

// Reads what is sound of a file's text: lines that cannot be read (bad
// syntax, bad hex, a value before any key, a last line cut off without its
// line break) are skipped; a repeated key continues the first, a repeated
// value replaces the earlier one. problems receives one line per kind of
// fault found (empty when the file is sound). Never fails.
RegistryContents ParseRegistryFile(const std::string& text, std::string& problems);
std::string SerializeRegistryFile(const RegistryContents& contents);

std::string GetRegistryFolder();
std::string GetRegistryFilePath(HKEY root);

// Sets a value under any root, bypassing the read-only roots (fixtures and
// system facts). Same atomic write as RegSetValueExA.
bool WriteRegistryFixture(HKEY root, const std::string& subKey, const std::string& valueName, DWORD type,
                          const void* data, size_t size);

// Several value changes under one key of HKEY_CURRENT_USER in one atomic
// update of its file (one read, one write; the key made when missing): a
// writer that keeps values in memory and saves them later stores them all at
// once, not with a file update per value. Each change sets a value or, with
// `erase`, deletes it (absent: nothing). The other roots are read-only
// (ERROR_ACCESS_DENIED); an empty or unusable sub-key path is refused
// (ERROR_INVALID_PARAMETER).
struct RegistryValueChange
{
    std::string name;
    bool erase = false;
    DWORD type = REG_NONE;
    std::vector<uint8_t> bytes;
};
LSTATUS ApplyRegistryValueChanges(HKEY root, const std::string& subKey, const std::vector<RegistryValueChange>& changes);

// The same changes appended to the file of HKEY_CURRENT_USER, one line each,
// in one write under the writers' lock and without a sync (see the top of
// this file): cheap enough for a write per value, and kept when the process
// is killed right after. Refused as ApplyRegistryValueChanges refuses.
LSTATUS AppendRegistryValueChanges(HKEY root, const std::string& subKey, const std::vector<RegistryValueChange>& changes);

// The lines AppendRegistryValueChanges adds for changes under a key path
// (already normalised), each ending with its line break.
std::string FormatAppendedRegistryChanges(const std::string& keyPath, const std::vector<RegistryValueChange>& changes);

// Rewrites a root's file whole (synced) when it holds appended changes, so
// that they stand in its body; nothing when it holds none.
LSTATUS CompactRegistryFile(HKEY root);

// RegQueryValueExA's answer for a value that exists: its type; then without
// a size nothing more; without a buffer the size needed; with a buffer too
// small ERROR_MORE_DATA and the size needed; else the bytes and their size.
LSTATUS CopyRegistryValueOut(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* size);

// Every value of an open key, read with one read of its file (a cache that
// holds a whole key loads it at once instead of one file read per value).
LSTATUS ReadRegistryKeyValues(HKEY key, std::vector<RegistryValue>& values);
