#pragma once

// Owner: the immediate-mode GUI. Null: no GUI, so no GUI state to create or
// delete. Main thread only.

class GUIStateInterface
{
public:
    virtual ~GUIStateInterface() = default;
    virtual void CreateGUIState() {}
    virtual void DeleteGUIState() {}
    // Whether the GUI shows a modal window now (input then eats key presses
    // while a text field has the keyboard).
    virtual bool IsShowingModalWindow() const { return false; }
    // The frame's GUI: this frame's queued events are dispatched; whether the
    // GUI used the last event it dispatched; the repaint pass.
    virtual void DispatchQueuedEvents() {}
    virtual bool GetEventUsed() const { return false; }
    virtual void Repaint() {}
};

GUIStateInterface& GetGUIStateInterface();
void SetGUIStateInterface(GUIStateInterface* owner);
