#pragma once

// Owner: the screen manager. Null: batch mode without a screen, so there is
// no manager to create or delete. Main thread only.

class ScreenManagerInterface
{
public:
    virtual ~ScreenManagerInterface() = default;
    // Created by the engine start-up, deleted (through its virtual
    // destructor, by its owner) by the shut-down.
    virtual void CreateScreenManager() {}
    virtual void DeleteScreenManager() {}
};

ScreenManagerInterface& GetScreenManagerInterface();
void SetScreenManagerInterface(ScreenManagerInterface* owner);
