#pragma once

// The player shell's engine start-up and shut-down around the engine's own
// (EngineInitialization.h): the data folder checks and path set-up before the
// engine starts, the global managers of "mainData", and the shut-down order.
//
// Start-up texts are printed to the log as the player prints them; a false
// answer means the player is to quit. Main thread only.

#include <string>

// Before the window exists: checks that "mainData" is in the data folder,
// makes the persistent object manager, sets the base folder for relative
// paths (every '\' turned into '/'), registers the built-in resource files of
// `resourcesFolder` (the player passes the data folder for both), starts the
// engine, installs the scene hooks and preloads the start-up managers; a
// failed preload's text is collected as an error detail.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& resourcesFolder);

// Registers the two built-in resource files with the persistent object
// manager: "<dataFolder>/Resources/kavio default resources" under the name
// "library/kavio default resources", and "Resources/kavio_builtin_extra"
// under its ASCII lower-case form.
void RegisterBuiltinResourceFiles(const std::string& dataFolder);

// After the window exists: the engine's graphics start (its failure collected
// as the detail "InitializeEngineGraphics failed"), then the global managers
// of "mainData".
bool PlayerInitEngineGraphics();

// At quit: stops background loading, cleans up the engine, deletes the
// preload manager and runs the class clean-up callbacks. The persistent
// object manager stays: the quit procedure stops the scripting runtime
// first, whose shut-down may still look objects up.
void PlayerCleanupEngine();

// Deletes the persistent object manager when PlayerInitEngineNoGraphics made
// it: the quit procedure's last step on the engine, whether or not the engine
// was unloaded.
void PlayerDestroyPersistentObjectManager();

// Both of the above, for a process without a scripting runtime to stop.
void PlayerShutdownEngine();
