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
// paths (every '\' turned into '/'), remaps the built-in resource paths into
// `resourcesFolder` (the player passes the data folder for both), starts the
// engine, installs the scene hooks and preloads the start-up managers.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& resourcesFolder);

// After the window exists: the engine's graphics start, then the global
// managers of "mainData".
bool PlayerInitEngineGraphics();

// At quit: stops background loading, cleans up the engine, deletes the
// preload manager, runs the class clean-up callbacks, and deletes the
// persistent object manager when PlayerInitEngineNoGraphics made it.
void PlayerShutdownEngine();
