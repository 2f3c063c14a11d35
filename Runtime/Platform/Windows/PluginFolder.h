#pragma once

// Where a native plug-in lives: the name managed code imports becomes the
// path of that library in the data folder's "Plugins" folder (its "x86"
// sub-folder when there is one), with the shared-library extension of this
// platform ("so"). Names that would lead outside "Plugins" (absolute, with a
// drive, or with a ".." part) are never resolved.
//
// Any thread: the cache is read and filled under its lock; the file test
// runs after the lock is released.

// The full path when that file exists, otherwise name itself. A returned
// path stays valid until the clean-up callbacks run or the cache is cleared
// (ClearPluginPathCacheForTests, the tests' engine reset).
const char* FindPluginPath(const char* name);
// The extension added to plug-in names.
const char* GetPluginExtension();
void ClearPluginPathCacheForTests();
