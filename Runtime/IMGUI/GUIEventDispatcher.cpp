/*
 * Feeds queued input and a synthesized repaint through the GUI behaviours. For each event the kept
 * focus, windows and named controls are lent to the shared GUI state, a layout pass runs the
 * layout users and records their depths, and the event itself then walks the sorted result. Every
 * exit from a dispatch takes the state back, because the windows and named controls have one owner
 * at a time. The mouse-used flag and the newest input event outlive the dispatch.
 */
#include "Runtime/IMGUI/GUIEventDispatcher.h"

#include <algorithm>

#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Platform/Windows/Input/InputEvents.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"

namespace
{
constexpr uint16_t kTabCharacter = 9;
constexpr uint16_t kBackTabCharacter = 25;
constexpr int kShiftModifier = 1;

// The scripting host's behaviours: the node is a MonoBehaviour's GUI node,
// its ID list the GUI state the GUI made for it on its first OnGUI.
class ScriptBehaviours : public GUIBehaviourInterface
{
public:
    bool GetUseGUILayout(BehaviourListNode& node) override
    {
        const MonoBehaviour* behaviour = Behaviour(node);
        return behaviour && behaviour->GetUseGUILayout();
    }
    GUIControlIDList* GetControlIDList(BehaviourListNode& node) override
    {
        const MonoBehaviour* behaviour = Behaviour(node);
        return behaviour ? static_cast<GUIControlIDList*>(behaviour->GetGUIState()) : nullptr;
    }
    bool DoGUI(BehaviourListNode& node, int useLayout, int skinMode) override
    {
        MonoBehaviour* behaviour = Behaviour(node);
        return behaviour && behaviour->DoGUI(useLayout, skinMode);
    }
    // The dialog's script component, made by the authorization manager on
    // the first event of a pending request (and destroyed once none is),
    // reached through a node of its own outside every list.
    BehaviourListNode* GetAuthorizationDialog() override
    {
        MonoBehaviour* dialog =
            dynamic_cast<MonoBehaviour*>(GetUserAuthorizationManager().UpdateUserAuthorizationDialog());
        // Set again on each query, because the dialog may have been made or destroyed since the
        // last event.
        m_DialogNode.SetOwner(dialog);
        return dialog ? &m_DialogNode : nullptr;
    }

private:
    // Gives null for a node with no owner or with one that is not a MonoBehaviour; the overrides
    // then answer false or null.
    static MonoBehaviour* Behaviour(BehaviourListNode& node) { return dynamic_cast<MonoBehaviour*>(node.GetOwner()); }
    BehaviourListNode m_DialogNode;
};
ScriptBehaviours s_ScriptBehaviours;
// Not owned: replacing it deletes nothing, so an installed implementation must live as long as it
// is in use.
GUIBehaviourInterface* s_Behaviours = &s_ScriptBehaviours;

GUIEventDispatcher* s_Dispatcher = nullptr;
} // namespace

GUIBehaviourInterface& GetGUIBehaviourInterface()
{
    return *s_Behaviours;
}

void SetGUIBehaviourInterface(GUIBehaviourInterface* behaviours)
{
    s_Behaviours = behaviours ? behaviours : &s_ScriptBehaviours;
}

GUIEventDispatcher::GUIEventDispatcher()
{
    m_LastEvent.type = kGUIIgnore;
}

// Between dispatches both objects belong to the dispatcher, so they are freed here.
GUIEventDispatcher::~GUIEventDispatcher()
{
    delete m_Persistent.windows;
    delete m_Persistent.namedControls;
}

void GUIEventDispatcher::DispatchInputEvents()
{
    const InputEventQueue& queue = GetInputEventQueue();
    // Recorded before the loop and with mouse moves included, so the next repaint has the newest
    // pointer position even though moves are not dispatched.
    if (queue.Size() > 0)
        m_LastEvent = queue.At(queue.Size() - 1);
    for (size_t i = 0; i < queue.Size(); ++i)
    {
        // Dispatching takes a mutable event, so a copy keeps the queue unchanged.
        Event event = queue.At(i);
        if (event.type == kGUIMouseMove)
            continue;
        if (event.type == kGUIMouseDown || event.type == kGUIMouseUp || event.type == kGUIKeyDown)
            m_LastInputTime = float(GetTimeInterface().GetRealtimeSinceStartup());
        DispatchEvent(event, true);
    }
}

void GUIEventDispatcher::Repaint()
{
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(false);
    // Keeps the other fields of the last input event, such as the mouse position, and replaces
    // just the type.
    Event event = m_LastEvent;
    event.type = kGUIRepaint;
    DispatchEvent(event, false);
}

void GUIEventDispatcher::Lend(ImmediateGUIState& state)
{
    state.m_KeyboardControl = m_Persistent.keyboardControl;
    state.m_ShowKeyboardFocus = m_Persistent.showKeyboardFocus;
    // What the state still holds from a dispatch that ended early stays.
    if (m_Persistent.windows)
    {
        // The state's own object is deleted only when a kept one takes its place; overwriting the
        // pointer alone would leak it.
        delete state.m_Windows;
        state.m_Windows = m_Persistent.windows;
    }
    if (m_Persistent.namedControls)
    {
        delete state.m_NamedControls;
        state.m_NamedControls = m_Persistent.namedControls;
    }
    // The state owns both from here on; a pointer left behind would be deleted twice.
    m_Persistent.windows = nullptr;
    m_Persistent.namedControls = nullptr;
}

// Undoes Lend: focus values are copied, pointers are moved and nulled in the state.
void GUIEventDispatcher::TakeBack(ImmediateGUIState& state)
{
    m_Persistent.keyboardControl = state.m_KeyboardControl;
    m_Persistent.showKeyboardFocus = state.m_ShowKeyboardFocus;
    m_Persistent.windows = state.m_Windows;
    m_Persistent.namedControls = state.m_NamedControls;
    state.m_Windows = nullptr;
    state.m_NamedControls = nullptr;
}

void GUIEventDispatcher::DispatchEvent(Event& input, bool frontToBack)
{
    ImmediateGUIState& state = GetImmediateGUIState();
    GUIBehaviourInterface& behaviours = GetGUIBehaviourInterface();
    state.SetEvent(input);
    Lend(state);
    // Asked before the empty check, since a dialog must get events even when no behaviour is
    // registered.
    BehaviourListNode* dialog = behaviours.GetAuthorizationDialog();
    if (m_GUIBehaviours.Empty() && !dialog)
    {
        // Nothing to deliver to: keyboard focus, windows and named controls
        // go back unchanged.
        m_MouseUsed = 0;
        TakeBack(state);
        return;
    }
    Event& event = state.GetCurrentEvent();
    // Puts the pointer far from ordinary rects, so controls do not react to a locked cursor.
    if (IsScreenManagerCreated() && GetScreenManager().GetLockCursor())
        event.mousePosition = Vector2f(-10000, -10000);
    // Decided before any handler runs, because a handler can change the event; it is acted on at
    // the end only if nobody used the key. Shift sets modifier bit 1 and gives -1, backwards.
    int tabDirection = 0;
    if (event.type == kGUIKeyDown && (event.character == kTabCharacter || event.character == kBackTabCharacter))
        tabDirection = (event.modifiers & kShiftModifier) ? -1 : 1;

    // Behaviours without layout run at once, in list order, until one uses
    // the event; the others are the candidates of the layout pass. A
    // pending dialog is the only candidate.
    std::vector<BehaviourListNode*> candidates;
    bool eventUsed = false;
    if (dialog)
        candidates.push_back(dialog);
    // With a dialog the loop starts at null, so the registered behaviours are skipped altogether.
    for (BehaviourListNode* node = dialog ? nullptr : m_GUIBehaviours.Front(); node; node = m_GUIBehaviours.After(*node))
    {
        if (behaviours.GetUseGUILayout(*node))
            candidates.push_back(node);
        else if (!eventUsed)
            eventUsed = behaviours.DoGUI(*node, 0, 0);
    }
    // Sampled once, before the layout pass can open or close windows, so the whole dispatch works
    // from one answer.
    const bool modal = state.HasModalWindow();

    m_SortedObjects.clear();
    if (!candidates.empty())
    {
        // Layout reuses the same event object, so its type is saved and put back afterwards. An
        // event already used above comes back as used.
        const int type = event.type;
        event.type = kGUILayout;
        BeginWindows(state, true, !modal);
        for (BehaviourListNode* node : candidates)
        {
            behaviours.DoGUI(*node, 1, 0);
            // The depth must be read right after this behaviour's call, before the next one can
            // set its own.
            m_SortedObjects.push_back({state.m_Depth, node});
        }
        state.m_Clip.BeginOnEvent(event);
        EndWindows(state, !modal);
        state.m_Clip.EndOnEvent(event);
        // Stable, so behaviours of equal depth keep list order: depths 0, -1, 0 become -1, first
        // 0, second 0. The repaint walks the same order backwards, so what is painted on top also
        // gets input first.
        std::stable_sort(m_SortedObjects.begin(), m_SortedObjects.end(),
                         [](const SortedEntry& a, const SortedEntry& b) { return a.depth < b.depth; });
        event.type = type;
    }

    const size_t count = m_SortedObjects.size();
    if (frontToBack)
    {
        state.m_MouseUsed = m_MouseUsed;
        bool windowsHandled = false;
        for (size_t i = 0; i < count && !eventUsed; ++i)
        {
            // Windows get one turn: before the first behaviour under a modal window, otherwise
            // before the first of depth above 0, or the last if there is none. Depths -1, 0, 2 put
            // them before the 2.
            const bool windowsNow = !windowsHandled && (modal || i + 1 == count || m_SortedObjects[i].depth > 0);
            if (windowsNow)
            {
                BeginWindows(state, true, !modal);
                windowsHandled = true;
            }
            eventUsed = behaviours.DoGUI(*m_SortedObjects[i].node, 1, 0);
            if (windowsNow)
                EndWindows(state, !modal);
        }
        // A press that nobody used takes keyboard focus away.
        if (event.type == kGUIMouseDown && !eventUsed)
            state.m_KeyboardControl = 0;
        // The flag carries over from earlier events, so once a press or release is used it stays 1
        // until a repaint clears it.
        if (event.type == kGUIMouseDown || event.type == kGUIMouseUp)
            state.m_MouseUsed = (state.m_MouseUsed != 0 || eventUsed) ? 1 : 0;
    }
    else
    {
        state.m_MouseUsed = 0;
        m_MouseUsed = 0;
        BeginWindows(state, true, !modal);
        bool windowsPainted = false;
        for (size_t i = count; i-- > 0;)
        {
            // Mirrors the input rule from the other end: with depths -1, 0, 2 the windows are
            // painted after the 2 and before the 0 and the -1. When all depths are above 0, they
            // follow the final behaviour.
            const bool paintWindowsAfter = !windowsPainted && (i == 0 || m_SortedObjects[i - 1].depth <= 0);
            behaviours.DoGUI(*m_SortedObjects[i].node, 1, 0);
            if (paintWindowsAfter)
            {
                state.m_Clip.BeginOnEvent(event);
                EndWindows(state, !modal);
                state.m_Clip.EndOnEvent(event);
                windowsPainted = true;
            }
        }
        // Painted after everything else, so a modal window ends up on top.
        if (modal)
        {
            state.m_Clip.BeginOnEvent(event);
            RepaintModalWindow(state);
            state.m_Clip.EndOnEvent(event);
        }
    }

    // Behaviours without layout are not in the sorted list, so they take no part in Tab cycling. A
    // focused window limits the cycle to its own controls; otherwise the lists are joined by
    // depth, smallest first.
    if (tabDirection != 0 && !eventUsed && !m_SortedObjects.empty())
    {
        std::vector<GUIControlIDList*> lists;
        GUIWindow* focused = state.m_Windows ? state.m_Windows->FindFocusedWindow() : nullptr;
        if (focused)
            lists.push_back(&focused->m_IDList);
        else
            for (const SortedEntry& entry : m_SortedObjects)
                if (GUIControlIDList* list = behaviours.GetControlIDList(*entry.node))
                    lists.push_back(list);
        state.CycleKeyboardControl(lists, tabDirection == 1);
    }

    TakeBack(state);
    // Reached through the kept state, because TakeBack has just nulled the GUI state's pointer.
    if (GUIWindowState* windows = m_Persistent.windows)
        windows->ReleaseScriptObjects();
    m_MouseUsed = state.m_MouseUsed != 0 ? 1 : 0;
}

GUIEventDispatcher& GetGUIEventDispatcher()
{
    // First use creates both the dispatcher and the GUI state.
    if (!s_Dispatcher)
        CreateGUIState();
    return *s_Dispatcher;
}

bool HasGUIEventDispatcher()
{
    return s_Dispatcher != nullptr;
}

void CreateGUIState()
{
    if (!s_Dispatcher)
        s_Dispatcher = new GUIEventDispatcher();
    CreateImmediateGUIState();
}

void DeleteGUIState()
{
    DestroyImmediateGUIState();
    delete s_Dispatcher;
    s_Dispatcher = nullptr;
}
