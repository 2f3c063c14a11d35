#pragma once

// Owner: the cursor service of the platform layer. Null: no system cursor
// resources were taken, so none to release. Main thread only.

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
};

CursorInterface& GetCursorInterface();
void SetCursorInterface(CursorInterface* owner);
