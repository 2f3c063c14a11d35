#pragma once

// This folder's steps of the class start-up order (ClassStartup.h), on top of
// the game-object folder's: the resource manager and preload data classes
// come forward, and the core classes' transfers are installed once the
// registry is built. The data-folder writer and the engine's start use it.
//
// Main thread, during start-up.

#include "Runtime/Core/GameObjects/GameObjectClasses.h"

class LoadingClassStartup : public GameObjectClassStartup
{
public:
    void RegisterClassOwners() override;
    void AfterClassRegistry() override;
};
