#pragma once

// Shared libraries the engine loads at run time by path, their symbols, and
// the process's abort signal.
//
// Main thread (start-up and shut-down), like the loaders that use them.

#include <string>

// Opens the library at `path` with every symbol bound now and kept local to
// it. Null on failure, with `errorCode` set to the system's error number for
// a file that cannot be opened (2: no such file) and ENOEXEC otherwise, and
// `errorText` to the loader's own text.
void* LoadDynamicLibrary(const std::string& path, int* errorCode, std::string* errorText);

// The address of an exported symbol, searched in the library and then in the
// libraries it depends on; null when none exports it.
void* GetDynamicLibrarySymbol(void* library, const char* name);

// Marks a loaded library so that it stays mapped after its last handle is
// released: for a runtime that has started threads and installed signal
// handlers and thread-exit callbacks, which must outlive any later unload.
void KeepDynamicLibraryMapped(const std::string& path);

// Releases the handle (null does nothing).
void FreeDynamicLibrary(void* library);

// True while the library at `path` is mapped into the process.
bool IsDynamicLibraryMapped(const std::string& path);

// Installs a handler for the abort signal that calls `handler`, then hands
// the signal to the handler that was there before (the crash handler, which
// writes its report and ends the process), or ends the process by the
// signal's default action when there was none: an abort is a crash here too
// (the C run time's own abort message has no counterpart here).
void InstallAbortSignalHandler(void (*handler)());

// The absolute form of a path against the current directory, with "." and
// ".." parts resolved lexically (the path need not exist); at most
// `maximumLength` bytes, else empty.
std::string GetFullPathName(const std::string& path, size_t maximumLength);
