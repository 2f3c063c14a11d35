#pragma once

// Delivering GUI events to the behaviours that have OnGUI. Each event gets
// a layout pass first (for the behaviours that use GUI layout), the
// behaviours are sorted by the GUI depth they set, and the event goes to
// the GUI windows and each behaviour in turn until one uses it (only to the
// user-authorization dialog while one asks its question). Input
// events go front to back (the smallest depth first, the windows just
// before the front-most behaviour of depth above 0); the repaint goes back
// to front, with the windows painted after that behaviour. Tab moves the
// keyboard focus when no control used the key.
//
// The dispatcher drives behaviours through GUIBehaviourInterface: whether
// one uses GUI layout, its control-id list and its DoGUI. The scripting
// host's MonoBehaviours answer through the default implementation; tests
// install native doubles. One dispatcher, made at engine initialisation
// with the GUI state. Main thread only.

#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/IMGUI/GUIState.h"

// What a behaviour with OnGUI offers the dispatcher, for the node it linked
// into the dispatcher's list.
class GUIBehaviourInterface
{
public:
    virtual ~GUIBehaviourInterface() = default;
    virtual bool GetUseGUILayout(BehaviourListNode& node) = 0;
    // Null before the behaviour's first OnGUI made it.
    virtual GUIControlIDList* GetControlIDList(BehaviourListNode& node) = 0;
    // One OnGUI call for the current event (useLayout 1 for layout users,
    // skin mode 0); true when the event ended as Used.
    virtual bool DoGUI(BehaviourListNode& node, int useLayout, int skinMode) = 0;
    // While a user-authorization request is pending, the behaviour of the
    // dialog that asks it: then the only one to get events, as a user of
    // GUI layout. Null when none.
    virtual BehaviourListNode* GetAuthorizationDialog() { return nullptr; }
};
GUIBehaviourInterface& GetGUIBehaviourInterface();
// Null restores the scripting host's behaviours.
void SetGUIBehaviourInterface(GUIBehaviourInterface* behaviours);

class GUIEventDispatcher
{
public:
    GUIEventDispatcher();
    ~GUIEventDispatcher();
    GUIEventDispatcher(const GUIEventDispatcher&) = delete;
    GUIEventDispatcher& operator=(const GUIEventDispatcher&) = delete;

    // The frame's queued input events (mouse moves skipped).
    void DispatchInputEvents();
    // The repaint, built from the newest input event.
    void Repaint();
    void DispatchEvent(Event& event, bool frontToBack);

    void AddBehaviour(BehaviourListNode& node) { m_GUIBehaviours.PushBack(node); }
    bool GetMouseUsed() const { return m_MouseUsed != 0; }
    float GetLastInputTime() const { return m_LastInputTime; }
    const Event& GetLastEvent() const { return m_LastEvent; }
    bool m_DidGUIWindowsEatLastEvent = false;

    // Kept between events.
    struct PersistentState
    {
        int keyboardControl = 0;
        int showKeyboardFocus = 1;
        GUIWindowState* windows = nullptr;
        GUINamedControls* namedControls = nullptr;
    };
    const PersistentState& GetPersistentState() const { return m_Persistent; }

private:
    struct SortedEntry
    {
        int depth;
        BehaviourListNode* node;
    };
    void Lend(ImmediateGUIState& state);
    void TakeBack(ImmediateGUIState& state);

    BehaviourList m_GUIBehaviours;
    int m_MouseUsed = 0;
    std::vector<SortedEntry> m_SortedObjects;
    float m_LastInputTime = 0;
    Event m_LastEvent;
    PersistentState m_Persistent;
};

GUIEventDispatcher& GetGUIEventDispatcher();
bool HasGUIEventDispatcher();
// The dispatcher and the GUI state made and destroyed together.
void CreateGUIState();
void DeleteGUIState();

// Runs `onGUI` as one behaviour's OnGUI for the current event: the clip
// stack and the GUI state begun with the ID list, ended afterwards; true
// when the event ended as Used. What a native behaviour's DoGUI does.
template <class Function> bool RunOnGUI(ImmediateGUIState& state, GUIControlIDList& idList, Function&& onGUI)
{
    Event& event = state.GetCurrentEvent();
    state.m_Clip.BeginOnEvent(event);
    state.BeginOnGUI(idList);
    onGUI();
    state.EndOnGUI();
    state.m_Clip.EndOnEvent(event);
    return state.GetCurrentEvent().type == kGUIUsed;
}
