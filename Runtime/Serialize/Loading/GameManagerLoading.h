#pragma once

// The manager table filled from a file: the start-up managers preloaded from
// "mainData", then every global manager (made from code when the file lacks
// it). See Runtime/Core/GameObjects/GameManager.h for the table itself.
//
// Main thread. FindGlobalManagersInFile holds the persistent object manager's
// lock while it reads a file's object table (the loading thread may use the
// same manager).

#include <string>
#include <utility>
#include <vector>

typedef std::vector<std::pair<int, int>> ManagerPairList; // (class id, instance id), sorted by class id
void FindGlobalManagersInFile(const std::string& path, ManagerPairList& list);
// Empty text on success.
std::string PreloadStartupManagers(const char* path);
std::string PlayerLoadGlobalManagers(const char* path);
