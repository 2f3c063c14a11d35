#pragma once

// The four folders a game can ask for: the data folder, the streaming-assets
// folder inside it, a persistent folder for the game's own files and a
// temporary cache folder. All results are UTF-8 paths with '/' separators.
//
// The persistent and temporary folders are named after the company and
// product names, made safe for file names. Two generations of that
// sanitising exist; an existing folder of the older (legacy) form keeps
// being used, otherwise the current form is created.
//
// Linux bases: the persistent folder lives in the per-user data folder
// ($XDG_DATA_HOME, else $HOME/.local/share), the temporary cache folder in
// the system's temporary folder ($TMPDIR, else /tmp).
//
// The data folder and the two names belong to the player shell (its data
// folder and the PlayerSettings companyName and productName); the shell hands
// them over with SetApplicationIdentity once they are known. Until then the
// data paths are empty and so are the company/product folders.
//
// Any thread; the identity is guarded by a lock. The getters of the
// persistent and temporary folders create the folder (with its parents) and
// answer an empty string when that fails or the base is unknown.

#include <string>

// Called by the player shell after the data folder is worked out and the
// global settings are loaded (and again should the names change).
void SetApplicationIdentity(const std::string& dataFolder, const std::string& companyName,
                            const std::string& productName);
// Forgets the identity (tests).
void ResetApplicationFoldersForTests();

std::string GetDataPath();
// AppendPathName(data folder, "StreamingAssets").
std::string GetStreamingAssetsPath();
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();

// AppendPathName(sanitised company, sanitised product) with the legacy or the
// current sanitiser on both names.
std::string MakeCompanyProductFolder(bool legacy);

// The folder of the company and product under a base folder: empty for an
// empty base; base + "/" + the legacy form when that exists as a directory,
// else base + "/" + the current form; created with its parents; empty when
// the creation fails.
std::string MakeApplicationFolderUnder(const std::string& base);

// Current sanitiser: every character that is not an ASCII letter, digit or
// white space (C locale), and every byte of 0x80 or above, becomes '_'.
std::string SanitizeFolderName(const std::string& name);
// Legacy sanitiser: for each offending character (same rule) the character
// after it becomes '_'; the offending character itself stays. The test always
// sees the name as it was before the pass.
std::string SanitizeFolderNameLegacy(const std::string& name);
