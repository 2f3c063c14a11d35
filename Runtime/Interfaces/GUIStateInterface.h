#pragma once

// Owner: the immediate-mode GUI and the GUI elements. Null: no GUI, so no GUI
// state to create or delete, no dispatcher that lists OnGUI behaviours, no
// current event and no GUI layer.
// Main thread only.

class BehaviourListNode;
class Object;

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

    // Script behaviours with OnGUI: the dispatcher appends the node to its
    // list and calls the behaviour's DoGUI for each event; the behaviour
    // unlinks the node itself when it leaves its lists. Null: the node stays
    // in no list.
    virtual void AddGUIBehaviour(BehaviourListNode& /*node*/) {}
    // A behaviour's own GUI layout state, made on its first OnGUI and freed
    // with the behaviour (which owns it). Null: none (a null handle).
    virtual void* CreateBehaviourGUIState() { return nullptr; }
    virtual void DeleteBehaviourGUIState(void* /*state*/) {}
    // Around one behaviour's OnGUI: the immediate GUI state set up with the
    // current event and that behaviour's layout state (which may be null),
    // then restored as it was. A script may destroy its behaviour in OnGUI,
    // so the layout state may be deleted between the two calls.
    virtual void BeginBehaviourGUI(void* /*state*/) {}
    virtual void EndBehaviourGUI() {}
    // The end after OnGUI threw: the clips the script pushed are dropped
    // (none outlives the pass) and the GUI state restored.
    virtual void EndBehaviourGUIAfterException() { EndBehaviourGUI(); }
    // The type of the current GUI event; kGUIEventUsed once a control used
    // it. Null: no event.
    enum : int
    {
        kGUIEventUsed = 12,
        kGUIEventNone = -1
    };
    virtual int GetCurrentEventType() const { return kGUIEventNone; }

    // After a camera drew its scene: the GUI elements of the enabled
    // GUILayer on the camera's game object. Null: none are drawn.
    virtual void RenderGUILayer(Object& /*camera*/) {}
};

GUIStateInterface& GetGUIStateInterface();
void SetGUIStateInterface(GUIStateInterface* owner);
