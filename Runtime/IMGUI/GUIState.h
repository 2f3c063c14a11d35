#pragma once

// The immediate-mode GUI's state. Controls have no objects: a control asks
// for a control id every time it runs, and the GUI recognises it across
// events by the order of the asks (GUIControlIDList); which control holds
// the mouse (hotControl) and the keyboard (keyboardControl), the colours,
// the enabled flag and the clip stack are all here, in ImmediateGUIState,
// one instance reached through GetImmediateGUIState, made at engine
// initialisation together with the dispatcher (GUIEventDispatcher.h).
//
// Outside a dispatch the dispatcher owns the windows and the named
// controls; during one the state holds them. Main thread only.

#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/Text/UTF16String.h"

class GUIWindowState;
class ImmediateGUIState;

// The GUI's event types (the shared event record's type field).
enum GUIEventType
{
    kGUIMouseDown = 0,
    kGUIMouseUp = 1,
    kGUIMouseMove = 2,
    kGUIMouseDrag = 3,
    kGUIKeyDown = 4,
    kGUIKeyUp = 5,
    kGUIScrollWheel = 6,
    kGUIRepaint = 7,
    kGUILayout = 8,
    kGUIDragUpdated = 9,
    kGUIDragPerform = 10,
    kGUIIgnore = 11,
    kGUIUsed = 12,
    kGUIDragExited = 15
};

// FocusType of a control-id request: 0 (passive) and 2 (keyboard, native)
// cannot take keyboard focus.
enum GUIFocusType
{
    kGUIFocusPassive = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusNative = 2
};

struct GUIGlobalControlState
{
    int nextPermanentControlID = 1;
    int hotControl = 0;
    int hoverEnabled = 1;
};

// The control ids of one behaviour or window, in asking order.
class GUIControlIDList
{
public:
    struct Entry
    {
        int hint;
        int id;
        bool focusable;
        Rectf rect;
    };
    enum TabState
    {
        kTabSearching = 1,
        kTabFound = 2,
        kTabDone = 3
    };

    // A new pass (at BeginOnGUI): reading from the start, Tab state reset.
    void BeginPass();
    // The id of the next control with this hint: the next stored entry of
    // the hint from the read position (an entry of id 0 ends the search),
    // else a new permanent id appended.
    int GetNext(ImmediateGUIState& state, int hint, bool focusable);
    // -1 for a Used event; with Tab bookkeeping for KeyDown.
    int GetControlID(ImmediateGUIState& state, int hint, int focusType);
    int GetControlIDWithRect(ImmediateGUIState& state, int hint, int focusType, const Rectf& rect);

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    int GetFirstFocusable() const { return m_FirstFocusable; }
    int GetLastFocusable() const { return m_LastFocusable; }
    int GetBeforeFocused() const { return m_BeforeFocused; }
    int GetAfterFocused() const { return m_AfterFocused; }
    bool HasKeyboardControl() const { return m_HasKeyboardControl; }

private:
    std::vector<Entry> m_Entries;
    int m_ReadPosition = 0;
    int m_TabState = kTabSearching;
    int m_FirstFocusable = -1;
    int m_LastFocusable = -1;
    int m_BeforeFocused = -1;
    int m_AfterFocused = -1;
    bool m_HasKeyboardControl = false;
};

// Control names to {control id, window id (-1: none)}, in name order.
struct GUINamedControl
{
    int controlID;
    int windowID;
};
typedef std::map<std::string, GUINamedControl> GUINamedControls;

class ImmediateGUIState
{
public:
    ImmediateGUIState();
    ~ImmediateGUIState();
    ImmediateGUIState(const ImmediateGUIState&) = delete;
    ImmediateGUIState& operator=(const ImmediateGUIState&) = delete;

    // Makes the master event current again (the managed hook), then copies
    // the event into the record the state reads.
    void SetEvent(const Event& event);
    // The record the GUI reads from now on; not owned.
    void SetCurrentEvent(Event* event) { m_CurrentEvent = event ? event : &m_OwnEvent; }
    Event& GetCurrentEvent() { return *m_CurrentEvent; }
    const Event& GetCurrentEvent() const { return *m_CurrentEvent; }

    // Around one behaviour's or window's OnGUI.
    void BeginOnGUI(GUIControlIDList& idList);
    void EndOnGUI();

    // Outside OnGUI a fresh permanent id; otherwise from the running ID
    // list, with a pending control name recorded for it.
    int GetControlID(int hint, int focusType);
    int GetControlIDWithRect(int hint, int focusType, const Rectf& rect);
    // Tab: keyboardControl moves through the lists' focusable controls.
    void CycleKeyboardControl(const std::vector<GUIControlIDList*>& lists, bool forward);

    void SetNextControlName(const std::string& name);
    void FocusControl(const std::string& name);
    std::string GetNameOfFocusedControl() const;

    // The event's type as a control reads it (filtered).
    int GetFilteredEventType() const;
    int GetEventTypeForControl(int controlID) const;

    void SetMouseTooltip(const UTF16String& text);
    void SetKeyTooltip(const UTF16String& text);
    const UTF16String* GetMouseTooltip() const { return m_MouseTooltip; }
    const UTF16String* GetKeyTooltip() const { return m_KeyTooltip; }

    bool HasModalWindow() const;

    int m_KeyboardControl = 0;
    GUINamedControls* m_NamedControls = nullptr;
    GUIWindowState* m_Windows = nullptr;
    ColorRGBA m_Color = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_BackgroundColor = ColorRGBA(1, 1, 1, 1);
    ColorRGBA m_ContentColor = ColorRGBA(1, 1, 1, 1);
    int m_Enabled = 1;
    int m_Changed = 0;
    int m_Depth = 0;
    int m_ShowKeyboardFocus = 1;
    std::string* m_NextControlName = nullptr;
    UTF16String* m_MouseTooltip = nullptr;
    UTF16String* m_KeyTooltip = nullptr;
    GUIControlIDList* m_IDList = nullptr;
    GUIClipStack m_Clip;
    int m_MouseUsed = 0;
    GUIGlobalControlState* m_ControlState;
    int m_GUIDepth = 0;

private:
    // A pending control name goes to the id (not for native-focus asks).
    int NameControl(int id, int focusType);

    Event* m_CurrentEvent;
    Event m_OwnEvent;
};

// The two singletons' state; null outside engine initialisation and
// clean-up (tests make their own with CreateGUIState). Reached inline: every
// control a script calls asks for it.
void CreateImmediateGUIState();
namespace GUIStateStorage
{
extern ImmediateGUIState* s_State;
}
inline bool HasImmediateGUIState()
{
    return GUIStateStorage::s_State != nullptr;
}
inline ImmediateGUIState& GetImmediateGUIState()
{
    if (!GUIStateStorage::s_State)
        CreateImmediateGUIState();
    return *GUIStateStorage::s_State;
}
void DestroyImmediateGUIState();
GUIGlobalControlState& GetGUIGlobalControlState();

// GetPermanentControlID: the next permanent id.
int GetPermanentControlID();

// The managed side's hooks, null until the GUI bindings install them:
// "Internal_MakeMasterEventCurrent" of "Event" before every event is set.
typedef void (*GUIMakeMasterEventCurrentFunction)();
void SetGUIMakeMasterEventCurrentFunction(GUIMakeMasterEventCurrentFunction function);
