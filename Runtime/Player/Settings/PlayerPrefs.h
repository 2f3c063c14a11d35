#pragma once

// Player preferences: small named values (int, float, string) kept between
// runs in the registry under HKEY_CURRENT_USER
// "Software\<companyName>\<productName>" (PlayerSettings). A key K is stored
// under the value name K + "_h" + the decimal unsigned 32-bit hash of K
// (H = 5381, then H = H * 33 XOR b for each byte b of K taken as a signed
// 8-bit value); the bare name K is also read and deleted, never written.
// Ints are REG_DWORD (4 bytes); floats REG_DWORD with the 8 bytes of the
// value as a double; strings REG_SZ with their terminating NUL. Reads accept
// REG_DWORD or REG_BINARY of exactly 4 (int) or 8 (float) bytes and REG_SZ of
// a size above 0.
//
// Written through: every setter and deletion reaches the registry before it
// returns, as a line appended to the registry file (no whole-file rewrite,
// no sync), so a process killed right after keeps the value. Reads are
// answered from memory (the key's stored values are read once, with one
// read of the registry file). SavePlayerPrefs compacts the registry file
// (the appended lines folded into its body, synced), as does the end of the
// process (a clean-up callback); a change the registry refused stays pending
// until then. Another process writing the same key while this one runs is
// not seen until ReloadPlayerPrefs.
//
// Without PlayerSettings, or with a key that cannot be opened: setters
// answer false, getters their default, HasPlayerPrefsKey false, deletions do
// nothing. Main thread only.

#include <cstdint>
#include <string>

// The value name of a key: K + "_h" + decimal hash.
std::string PlayerPrefsValueName(const std::string& key);
uint32_t PlayerPrefsHash(const std::string& key);
// "Software\" + company + "\" + product of the loaded PlayerSettings.
std::string PlayerPrefsKeyPath(const std::string& companyName, const std::string& productName);

bool SetPlayerPrefsInt(const std::string& key, int value);
bool SetPlayerPrefsFloat(const std::string& key, float value);
bool SetPlayerPrefsString(const std::string& key, const std::string& value);
int GetPlayerPrefsInt(const std::string& key, int defaultValue = 0);
float GetPlayerPrefsFloat(const std::string& key, float defaultValue = 0.0f);
std::string GetPlayerPrefsString(const std::string& key, const std::string& defaultValue = std::string());
bool HasPlayerPrefsKey(const std::string& key);
void DeletePlayerPrefsKey(const std::string& key);
// Deletes the game's key with everything below it (the sub-key productName
// of "Software\<companyName>"). When productName names no key of its own
// (empty, or only separators) the preference key is the company's key or
// "Software" itself: then only the values stored directly in it are deleted,
// never the key or the keys below it.
void DeleteAllPlayerPrefs();

// Compacts the registry file and writes any change the registry refused
// before; false when it refuses again (such changes stay pending).
bool SavePlayerPrefs();
// Saves, then forgets what is kept in memory: the next reads go to the
// registry again.
void ReloadPlayerPrefs();
// Forgets what is kept in memory without saving (tests, the state reset).
void ResetPlayerPrefsForTests();
