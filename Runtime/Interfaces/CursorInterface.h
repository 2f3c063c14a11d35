#pragma once

// Owner: the cursor service of the platform layer. Null: no system cursor
// resources were taken, so none to release. Main thread only.

class CursorInterface
{
public:
    virtual ~CursorInterface() = default;
    // Releases the system cursor resources (the shut-down).
    virtual void ReleaseCursors() {}
};

CursorInterface& GetCursorInterface();
void SetCursorInterface(CursorInterface* owner);
