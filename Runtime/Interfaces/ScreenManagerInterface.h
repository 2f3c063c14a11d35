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
    // Whether the screen is full screen (the input method then draws no
    // candidate window over it) and whether the cursor is shown (a cursor
    // texture is applied only then).
    virtual bool IsFullScreen() const { return false; }
    virtual bool GetShowCursor() const { return true; }
};

ScreenManagerInterface& GetScreenManagerInterface();
void SetScreenManagerInterface(ScreenManagerInterface* owner);
