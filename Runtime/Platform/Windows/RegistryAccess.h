#pragma once

// Single registry values for the system-information, video-memory and
// hardware-report code. Texts are 8-bit (the layer's ANSI code page, UTF-8).

#include <string>

#include "PlatformLayers/Windows/WinApi.h"

// A 4-byte REG_DWORD or REG_BINARY of exactly 4 bytes, under
// HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE; defaultValue otherwise.
int ReadRegistryDword(const std::string& subKey, const std::string& valueName, int defaultValue);
// REG_SZ, REG_MULTI_SZ (its first string) or REG_EXPAND_SZ (expanded) of at
// most 2048 bytes.
bool ReadRegistryString(HKEY root, const std::string& subKey, const std::string& valueName, std::string& out);
// HKEY_CURRENT_USER, then HKEY_LOCAL_MACHINE, then HKEY_CLASSES_ROOT.
std::string ReadRegistryStringAnyRoot(const std::string& subKey, const std::string& valueName,
                                      const std::string& defaultValue);
// A REG_SZ under HKEY_CURRENT_USER, the key created when missing.
bool WriteRegistryString(const std::string& subKey, const std::string& valueName, const std::string& value);
