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
    // The screen's current height in pixels (0 without a screen); input turns
    // window rows into bottom-up mouse positions with it.
    virtual int GetHeight() const { return 0; }
    // Asks for the current resolution again (the pending width, height,
    // full-screen state and refresh rate, each the current one when none is
    // pending), carried out at frame end with the quality level's
    // anti-aliasing and vertical sync.
    virtual void RequestCurrentResolutionAgain() {}
};

ScreenManagerInterface& GetScreenManagerInterface();
void SetScreenManagerInterface(ScreenManagerInterface* owner);
