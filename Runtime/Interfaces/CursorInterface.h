#pragma once

// Owner: the cursor service of the platform layer. Null: no system cursor
// resources were taken, so none to release. Main thread only.

#include <cstdint>

class CursorInterface
{
public:
    virtual ~CursorInterface() = default;
    // Releases the system cursor resources (the shut-down).
    virtual void ReleaseCursors() {}
    // Draws the software cursor at the mouse position when the screen manager
    // shows it.
    virtual void DrawSoftwareCursor() {}
    // A window message about the cursor (WM_SETCURSOR): true when handled,
    // and the window procedure then answers 1.
    virtual bool HandleCursorMessage(unsigned /*message*/, intptr_t /*lParam*/) { return false; }
};

CursorInterface& GetCursorInterface();
void SetCursorInterface(CursorInterface* owner);
