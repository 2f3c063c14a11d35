#pragma once

// Path names inside the engine: UTF-8 with '/' as the only separator. '\' is
// used only on paths handed to Windows-shaped calls (the separator variants
// below). Pure functions, callable from any thread; none report errors.
//
// The UTF-16 Windows form (ToWindowsWidePath) lives with the text converters
// in Runtime/Serialize/UTF8.h, which sit above this library.

#include <cstddef>
#include <string>

// a and b joined with exactly one separator: b when a is empty, a when b is
// empty; of "a/" and "/b" one separator is dropped; between "a" and "b" one
// is inserted.
std::string AppendPathName(const std::string& a, const std::string& b);
// The same with '\' as the separator (Windows paths).
std::string AppendPathNameWindows(const std::string& a, const std::string& b);

// name + "." + extension, or name when the extension is empty.
std::string AppendPathExtension(const std::string& name, const std::string& extension);

// The text after the last '/', the whole path when there is none.
std::string GetLastPathNameComponent(const std::string& path);
// The same on (text, length), answered as a pointer into the text.
const char* GetLastPathNameComponent(const char* text, size_t length);

// The text before the last '/', empty when there is none.
std::string StripLastPathComponent(const std::string& path);

// The text after the last '.', empty when there is no '.' after the last '/'.
std::string GetPathNameExtension(const std::string& path);

// The path without its extension: unchanged when it has no '.' after its
// last '/', else the text before that '.'.
std::string StripPathExtension(const std::string& path);

// In place: every '/' becomes '\'.
void ConvertSeparatorsToWindows(std::string& path);

// Whether path lies at or below prefix: the first prefix-length characters
// match ASCII case-insensitively, and then the prefix is empty or as long as
// the path, or the path continues with '/', or the prefix ends with '/'.
// A prefix "Sounds" matches "sounds/a" but not "soundsX".
bool StartsWithPath(const std::string& path, const std::string& prefix);
