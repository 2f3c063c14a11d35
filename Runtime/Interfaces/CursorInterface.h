#pragma once

// Owner: the cursor service of the platform layer. Null: no system cursor
// resources were taken, so none to release. Main thread only.

#include <cstdint>

class Object;

class CursorInterface
{
public:
    virtual ~CursorInterface() = default;
    // Releases the system cursor resources (the shut-down).
    virtual void ReleaseCursors() {}
    // The cursor shown over the window: a texture object (null: the system
    // arrow) and its hot spot in the image's pixels.
    virtual void SetDefaultCursor(Object* /*texture*/, float /*hotspotX*/, float /*hotspotY*/) {}
    // Draws the software cursor at the mouse position when the screen manager
    // shows it.
    virtual void DrawSoftwareCursor() {}
    // A window message about the cursor (WM_SETCURSOR): true when handled,
    // and the window procedure then answers 1.
    virtual bool HandleCursorMessage(unsigned /*message*/, intptr_t /*lParam*/) { return false; }
};

CursorInterface& GetCursorInterface();
void SetCursorInterface(CursorInterface* owner);
