/*
 * Keeps controls recognisable from one event to the next and routes mouse, keyboard and Tab focus
 * between them. BeginOnGUI installs an id list and rewinds it, the controls ask for ids in order,
 * and EndOnGUI takes the list away and drops tooltips and any unused control name. The Tab fields
 * that id lists gather during a KeyDown pass are what CycleKeyboardControl later reads. The hot
 * control and the permanent id counter sit in s_ControlState, which the state object points to and
 * CreateImmediateGUIState resets.
 */
#include "Runtime/IMGUI/GUIState.h"

#include "Runtime/IMGUI/GUIWindows.h"

namespace GUIStateStorage
{
ImmediateGUIState* s_State = nullptr;
}
using GUIStateStorage::s_State;

namespace
{
GUIGlobalControlState s_ControlState;
GUIMakeMasterEventCurrentFunction s_MakeMasterEventCurrent = nullptr;

int CurrentWindowID(const ImmediateGUIState& state)
{
    const GUIWindow* window = state.m_Windows ? state.m_Windows->m_CurrentWindow : nullptr;
    return window ? window->m_ID : -1;
}
} // namespace

// ---- GUIControlIDList -------------------------------------------------------------------------

void GUIControlIDList::BeginPass()
{
    // m_Entries is kept, which makes ids stable: the same asks in the same order read back the
    // same ids.
    m_ReadPosition = 0;
    m_TabState = kTabSearching;
    m_FirstFocusable = m_LastFocusable = m_BeforeFocused = m_AfterFocused = -1;
    m_HasKeyboardControl = false;
}

int GUIControlIDList::GetNext(ImmediateGUIState&, int hint, bool focusable)
{
    // Entries passed over are not returned to in this pass. With stored hints 7, 8, 9 and a first
    // ask for 9, reading goes on after the third entry, and a later ask for 8 gets a new id at the
    // end.
    for (size_t i = size_t(m_ReadPosition); i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].hint != hint)
            continue;
        m_ReadPosition = int(i) + 1;
        if (m_Entries[i].id != 0)
            return m_Entries[i].id;
        break;
    }
    const int id = GetPermanentControlID();
    m_Entries.push_back({hint, id, focusable, Rectf(-1, -1, -1, -1)});
    m_ReadPosition = int(m_Entries.size());
    return id;
}

int GUIControlIDList::GetControlID(ImmediateGUIState& state, int hint, int focusType)
{
    // Asks made once the event is Used neither move the read position nor add entries.
    const int type = state.GetCurrentEvent().type;
    if (type == kGUIUsed)
        return -1;
    const bool focusable = focusType != kGUIFocusPassive && focusType != kGUIFocusNative;
    const int id = GetNext(state, hint, focusable);
    // Focusable ids 5, 6 and 7 with the keyboard on 6 give first 5, before 5, after 7 and last 7.
    // If none of them has the keyboard, after stays -1.
    if (type == kGUIKeyDown && state.m_Enabled == 1 && focusable)
    {
        if (m_TabState == kTabSearching)
        {
            if (m_FirstFocusable == -1)
                m_FirstFocusable = id;
            if (id == state.m_KeyboardControl)
            {
                m_TabState = kTabFound;
                m_HasKeyboardControl = true;
            }
            else
                m_BeforeFocused = id;
        }
        else if (m_TabState == kTabFound)
        {
            m_AfterFocused = id;
            m_TabState = kTabDone;
        }
        m_LastFocusable = id;
    }
    return id;
}

int GUIControlIDList::GetControlIDWithRect(ImmediateGUIState& state, int hint, int focusType, const Rectf& rect)
{
    const int id = GetControlID(state, hint, focusType);
    const int type = state.GetCurrentEvent().type;
    const bool focusable = focusType != kGUIFocusPassive && focusType != kGUIFocusNative;
    // GetNext leaves m_ReadPosition one past the entry it answered with, so the rect goes to that
    // entry. Used is left out because the position would then still belong to an earlier ask.
    if (type != kGUILayout && type != kGUIUsed && focusable && m_ReadPosition > 0 &&
        size_t(m_ReadPosition) <= m_Entries.size())
        m_Entries[size_t(m_ReadPosition - 1)].rect = rect;
    return id;
}

// ---- ImmediateGUIState ----------------------------------------------------------------------

ImmediateGUIState::ImmediateGUIState() : m_ControlState(&s_ControlState), m_CurrentEvent(&m_OwnEvent)
{
    m_OwnEvent.type = kGUIIgnore;
}

ImmediateGUIState::~ImmediateGUIState()
{
    // Named controls and windows are deleted too, so an owner that lent them must have taken these
    // pointers back before. m_IDList is only borrowed.
    delete m_NextControlName;
    delete m_MouseTooltip;
    delete m_KeyTooltip;
    delete m_NamedControls;
    delete m_Windows;
}

void ImmediateGUIState::SetEvent(const Event& event)
{
    // m_CurrentEvent is read after the hook has run, so the copy goes into whichever record is
    // current by then.
    if (s_MakeMasterEventCurrent)
        s_MakeMasterEventCurrent();
    *m_CurrentEvent = event;
}

void ImmediateGUIState::BeginOnGUI(GUIControlIDList& idList)
{
    m_IDList = &idList;
    m_Color = m_BackgroundColor = m_ContentColor = ColorRGBA(1, 1, 1, 1);
    m_Enabled = 1;
    m_Changed = 0;
    m_Depth = 1;
    idList.BeginPass();
    ++m_GUIDepth;
}

void ImmediateGUIState::EndOnGUI()
{
    // Tooltips have to be read before this call, as they do not outlast it.
    delete m_NextControlName;
    m_NextControlName = nullptr;
    delete m_MouseTooltip;
    m_MouseTooltip = nullptr;
    delete m_KeyTooltip;
    m_KeyTooltip = nullptr;
    --m_GUIDepth;
    m_IDList = nullptr;
}

int ImmediateGUIState::GetControlIDWithRect(int hint, int focusType, const Rectf& rect)
{
    if (!m_IDList)
        return GetPermanentControlID();
    return NameControl(m_IDList->GetControlIDWithRect(*this, hint, focusType, rect), focusType);
}

int ImmediateGUIState::GetControlID(int hint, int focusType)
{
    if (!m_IDList)
        return GetPermanentControlID();
    return NameControl(m_IDList->GetControlID(*this, hint, focusType), focusType);
}

int ImmediateGUIState::NameControl(int id, int focusType)
{
    // A native ask leaves the name pending for the next ask that is not native.
    if (focusType == kGUIFocusNative || !m_NextControlName)
        return id;
    if (!m_NamedControls)
        m_NamedControls = new GUINamedControls();
    (*m_NamedControls)[*m_NextControlName] = {id, CurrentWindowID(*this)};
    delete m_NextControlName;
    m_NextControlName = nullptr;
    return id;
}

void ImmediateGUIState::CycleKeyboardControl(const std::vector<GUIControlIDList*>& lists, bool forward)
{
    const int count = int(lists.size());
    // q is the first list whose KeyDown pass met the keyboard control, or -1.
    int q = -1;
    for (int i = 0; i < count && q < 0; ++i)
        if (lists[size_t(i)]->HasKeyboardControl())
            q = i;
    int result = 0;
    if (count > 0)
    {
        if (forward)
        {
            if (q >= 0 && lists[size_t(q)]->GetAfterFocused() != -1)
                result = lists[size_t(q)]->GetAfterFocused();
            else
            {
                // From the list after q (the first without q), wrapping, once
                // round.
                const int start = q >= 0 ? (q + 1) % count : 0;
                // With 3 lists and q = 2 the order is 0, 1, 2, so q's own first control is the
                // last resort. If no list has a focusable control, result stays 0 and nothing
                // holds the keyboard.
                for (int step = 0; step < count; ++step)
                {
                    const GUIControlIDList& list = *lists[size_t((start + step) % count)];
                    if (list.GetFirstFocusable() != -1)
                    {
                        result = list.GetFirstFocusable();
                        break;
                    }
                }
            }
        }
        else
        {
            if (q >= 0 && lists[size_t(q)]->GetBeforeFocused() != -1)
                result = lists[size_t(q)]->GetBeforeFocused();
            else
            {
                // From the list before q (the last without q), backwards,
                // wrapping; q's own list comes last.
                const int start = q >= 0 ? (q - 1 + count) % count : count - 1;
                // With 3 lists and q = 0, start is 2 and the order is 2, 1, 0; adding count keeps
                // the index from going negative.
                for (int step = 0; step < count; ++step)
                {
                    const GUIControlIDList& list = *lists[size_t((start - step + count) % count)];
                    if (list.GetLastFocusable() != -1)
                    {
                        result = list.GetLastFocusable();
                        break;
                    }
                }
            }
        }
    }
    m_KeyboardControl = result;
}

void ImmediateGUIState::SetNextControlName(const std::string& name)
{
    delete m_NextControlName;
    m_NextControlName = new std::string(name);
}

void ImmediateGUIState::FocusControl(const std::string& name)
{
    const GUINamedControl* found = nullptr;
    if (m_NamedControls)
    {
        const auto it = m_NamedControls->find(name);
        if (it != m_NamedControls->end())
            found = &it->second;
    }
    // An unknown name takes the keyboard away and hands FocusWindow -1.
    m_KeyboardControl = found ? found->controlID : 0;
    FocusWindow(*this, found ? found->windowID : -1);
}

std::string ImmediateGUIState::GetNameOfFocusedControl() const
{
    if (!m_NamedControls)
        return std::string();
    for (const auto& [name, control] : *m_NamedControls)
        if (control.controlID == m_KeyboardControl)
            return name;
    return std::string();
}

int ImmediateGUIState::GetFilteredEventType() const
{
    const int type = m_CurrentEvent->type;
    // A disabled GUI still has to lay out and draw itself, so these types get through while input
    // turns into Ignore.
    if (m_Enabled == 0)
        return type == kGUIRepaint || type == kGUILayout || type == kGUIUsed ? type : kGUIIgnore;
    if (!m_Clip.GetMouseInsideClip() &&
        (type == kGUIMouseDown || type == kGUIMouseUp || type == kGUIDragUpdated || type == kGUIDragPerform))
        return kGUIIgnore;
    return type;
}

int ImmediateGUIState::GetEventTypeForControl(int controlID) const
{
    const int hot = m_ControlState->hotControl;
    if (hot == 0)
        return GetFilteredEventType();
    const int type = m_CurrentEvent->type;
    const bool enabled = m_Enabled != 0;
    const bool inside = m_Clip.GetMouseInsideClip();
    // The order of GUIEventType matters here: the types after ScrollWheel, such as Repaint and
    // Layout, pass unfiltered while a control is hot.
    if (type > kGUIScrollWheel)
        return type;
    if (type == kGUIKeyDown || type == kGUIKeyUp || type == kGUIScrollWheel)
        return enabled && (inside || controlID == hot || controlID == m_KeyboardControl) ? type : kGUIIgnore;
    // With 12 hot and the mouse outside the clip, a MouseUp reaches 12 but reads as Ignore for 15,
    // so a drag can end outside the clip.
    return enabled && (inside || controlID == hot) ? type : kGUIIgnore;
}

void ImmediateGUIState::SetMouseTooltip(const UTF16String& text)
{
    delete m_MouseTooltip;
    m_MouseTooltip = new UTF16String(text);
}

void ImmediateGUIState::SetKeyTooltip(const UTF16String& text)
{
    delete m_KeyTooltip;
    m_KeyTooltip = new UTF16String(text);
}

bool ImmediateGUIState::HasModalWindow() const
{
    return m_Windows && m_Windows->m_ModalWindow;
}

// ---- Singletons --------------------------------------------------------------------------------

void CreateImmediateGUIState()
{
    if (s_State)
        return;
    // Permanent ids start again at 1, so id lists filled earlier would clash with new ids.
    s_ControlState = GUIGlobalControlState();
    s_State = new ImmediateGUIState();
}

void DestroyImmediateGUIState()
{
    delete s_State;
    s_State = nullptr;
}

GUIGlobalControlState& GetGUIGlobalControlState()
{
    return s_ControlState;
}

int GetPermanentControlID()
{
    // Counting starts at 1, which leaves 0 free to mean no control.
    return s_ControlState.nextPermanentControlID++;
}

void SetGUIMakeMasterEventCurrentFunction(GUIMakeMasterEventCurrentFunction function)
{
    s_MakeMasterEventCurrent = function;
}
