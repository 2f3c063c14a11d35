#pragma once

// What the engine asks about the machine: the operating system and its
// display name, the processor, the memory, the device model, name and unique
// identifier of the scripting API's system information, the user's language,
// two well-known folders, and message digests. The facts come from the kernel
// and the C library (uname, /proc, sysconf, the locale); the processor count,
// the memory, the per-user data folder and the elapsed-seconds clock are the
// platform layer's own functions of the same names.
//
// Every query has a defined answer on failure and never throws. Values that
// cannot change during a run are computed once and kept; the returned
// pointers stay valid until the state reset of tests. Main thread, except the
// digests (any thread).

#include <string>

#include "PlatformLayers/Linux/SystemInfo.h"

// There is no Windows version on this system: -1 and 0, the answers of a
// failed version query, so that version-dependent paths take their default.
int GetWindowsVersionNumber();
int GetNTVersionNumber();

// "<kernel> <release> (<major>.<minor>.<patch>)", the numbers read from the
// front of the release; "unknown Windows version" when uname fails.
std::string GetOperatingSystemName();

// The processor's model name with its white space reduced (leading and
// trailing white space dropped, each run inside kept as its last character);
// "Unknown" when the system names none.
std::string GetProcessorName();
// The reduction itself.
std::string ReduceWhiteSpace(const std::string& text);

// "%s (%d MB)" of the processor name and the physical memory.
const char* GetDeviceModel();
// The host name; "." when there is none.
const char* GetDeviceName();
// SHA-1 (40 lowercase hexadecimal digits) of the stored device GUID. The
// identifier is made from a random GUID kept per user, never from hardware
// serial numbers, so that it cannot link one machine across applications.
const char* GetDeviceUniqueIdentifier();

// The GUID kept as the REG_SZ value "DeviceId" under HKEY_CURRENT_USER
// "Software\<maker key>", made (random, in braces, upper-case hexadecimal)
// and stored when missing; "{00000000-0000-0000-0000-000000000000}" when the
// registry fails.
std::string GetStoredDeviceGuid();
// The maker's key name under "Software" (a setting; default "Kavio").
void SetDeviceIdRegistryKeyName(const std::string& name);
extern const char kAllZeroDeviceGuid[]; // "{00000000-0000-0000-0000-000000000000}"

// The engine's language number (0-39 by the language table, 40 for any
// other) of the user's locale (LC_ALL, LC_MESSAGES, LANG).
int GetSystemLanguage();
// The number for a locale name such as "pt_BR.UTF-8"; 40 when unknown.
int GetSystemLanguageForLocale(const std::string& locale);
enum { kSystemLanguageUnknown = 40 };

// The system's temporary folder with a trailing '/'.
std::string GetTempFolder();

// MD5 (16 bytes) or SHA-1 (20 bytes) of the data into out; out is zeroed
// first, and false means the digest service failed (out stays zero).
bool ComputeCryptoDigest(bool md5, void* out, const void* data, int length);
bool ComputeMD5(const void* data, int length, void* out16);
