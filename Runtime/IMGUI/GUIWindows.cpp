/*
 * Keeps the immediate-mode GUI's windows between events and decides which of them receives each
 * event. DoWindow only records a window; its function runs later, from BeginWindows for input and
 * from EndWindows for layout and repaint. An event therefore goes BeginWindows, the declarations,
 * EndWindows, and then RepaintModalWindow where a modal window is shown. Functions recorded during
 * layout are kept, because the next event is delivered before the windows are declared again. The
 * list is ordered front to back, and a window that a layout pass does not declare is deleted at
 * its end.
 */
#include "Runtime/IMGUI/GUIWindows.h"

#include <algorithm>
#include <cfloat>

#include "Runtime/Core/Utilities/LogAssert.h"

namespace
{
// The one drag in progress (one window is dragged at a time).
struct DragStart
{
    // From the window's corner to the mouse, in absolute coordinates, when the drag began.
    Vector2f grabOffset = Vector2f(0, 0);
    Vector2f grabSize = Vector2f(0, 0);
};
// Written on mouse down and read on mouse drag, where holding the hot control shows that the
// values belong to the control asking.
DragStart s_Drag;

// What Begin/EndWindows restore afterwards.
struct SavedGUIState
{
    ColorRGBA color, backgroundColor, contentColor;
    int enabled;
    Matrix4x4f matrix;
};

// GUIWindow::OnGUI overwrites these fields with the window's own and does not put them back, so
// its callers save them first.
SavedGUIState Save(const ImmediateGUIState& state)
{
    return {state.m_Color, state.m_BackgroundColor, state.m_ContentColor, state.m_Enabled, state.m_Clip.GetMatrix()};
}

void Restore(ImmediateGUIState& state, const SavedGUIState& saved)
{
    state.m_Color = saved.color;
    state.m_BackgroundColor = saved.backgroundColor;
    state.m_ContentColor = saved.contentColor;
    state.m_Enabled = saved.enabled;
    // Goes through SetMatrix with the event, and not a plain assignment, because the event's mouse
    // position depends on the matrix.
    state.m_Clip.SetMatrix(state.GetCurrentEvent(), saved.matrix);
}

// With `normal` true the modal window is disregarded, and events are routed as if there were none.
bool IsModalMode(const ImmediateGUIState& state, bool normal)
{
    return !normal && state.m_Windows && state.m_Windows->m_ModalWindow;
}

Vector2f Transform2D(const Matrix4x4f& matrix, const Vector2f& p)
{
    const Vector3f out = matrix.MultiplyPoint3(Vector3f(p.x, p.y, 0));
    return Vector2f(out.x, out.y);
}
} // namespace

// ---- GUIWindow ---------------------------------------------------------------------------------

void GUIWindow::OnGUI(ImmediateGUIState& state)
{
    // Puts back the colours, enabled flag and matrix that held when the window was declared, since
    // its function runs later, when the state may hold something else.
    GUIWindowState& windows = *state.m_Windows;
    Event& event = state.GetCurrentEvent();
    state.m_Color = m_Color;
    state.m_BackgroundColor = m_BackgroundColor;
    state.m_ContentColor = m_ContentColor;
    state.m_Enabled = m_Enabled;
    state.m_Clip.SetMatrix(event, m_Matrix);
    // DragWindow finds its window through this pointer, which is why it works only while the
    // function runs.
    windows.m_CurrentWindow = this;
    const bool focused = windows.m_FocusedWindowID == m_ID;
    if (event.type == kGUIRepaint && RectContains(m_Rect, event.mousePosition))
        state.m_MouseUsed = 1;
    const int savedFocus = state.m_ShowKeyboardFocus;
    // The frame shows keyboard focus only if it was already being shown; the contents, further
    // down, get it from the window's focus alone.
    state.m_ShowKeyboardFocus = focused && savedFocus ? 1 : 0;
    if (event.type == kGUIRepaint && m_Style)
        DrawGUIStyle(*m_Style, state, m_Rect, m_Title, RectContains(m_Rect, event.mousePosition), false, focused,
                     false);
    // The frame above is drawn in the outer coordinates; from here on positions are relative to
    // the window's corner.
    state.m_Clip.Push(event, m_Rect, Vector2f(0, 0), Vector2f(0, 0), false);
    GUIControlIDList* savedList = state.m_IDList;
    state.BeginOnGUI(m_IDList);
    state.m_ShowKeyboardFocus = focused ? 1 : 0;
    if (m_Function)
    {
        // The function may end the window's life (a layout that no longer
        // declares it cannot run inside it), so a copy is called.
        GUIWindowFunction function = m_Function;
        // No member may be touched after this call, as the window may be gone. The lines below use
        // only the state and locals.
        function(*this);
    }
    state.EndOnGUI();
    state.m_IDList = savedList;
    state.m_Clip.Pop(event);
    windows.m_CurrentWindow = nullptr;
    state.m_ShowKeyboardFocus = savedFocus;
}

// The window itself stays, with its id, rectangle, depth and control ids. Until DoWindow supplies
// a new function, OnGUI and BeginWindows find it null and do not call it.
void GUIWindow::ReleaseScriptObjects()
{
    m_Function = nullptr;
    m_Style.reset();
    m_Skin = nullptr;
}

// ---- GUIWindowState ---------------------------------------------------------------------------

GUIWindowState::GUIWindowState() = default;

// The state owns its windows. The modal one is never in the list as well, so nothing is deleted
// twice.
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : m_Windows)
        delete window;
    delete m_ModalWindow;
}

GUIWindow* GUIWindowState::FindWindow(int id)
{
    for (GUIWindow* window : m_Windows)
        if (window->m_ID == id)
            return window;
    return m_ModalWindow && m_ModalWindow->m_ID == id ? m_ModalWindow : nullptr;
}

GUIWindow* GUIWindowState::FindFocusedWindow()
{
    // -1 stands for no focus, so it is not looked up as an id.
    return m_FocusedWindowID == -1 ? nullptr : FindWindow(m_FocusedWindowID);
}

// Orders the windows by depth and renumbers them from 0. If the last of depths 0, 1, 2 is set to
// -1, it comes first and the three are 0, 1, 2 again. The stable sort keeps windows of equal depth
// in their order.
void GUIWindowState::SortWindows()
{
    std::stable_sort(m_Windows.begin(), m_Windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->m_Depth < b->m_Depth; });
    for (size_t i = 0; i < m_Windows.size(); ++i)
        m_Windows[i]->m_Depth = int(i);
    m_NeedsSort = false;
}

void GUIWindowState::ReleaseScriptObjects()
{
    for (GUIWindow* window : m_Windows)
        window->ReleaseScriptObjects();
    if (m_ModalWindow)
        m_ModalWindow->ReleaseScriptObjects();
}

// ---- Declaring, delivering, painting ------------------------------------------------------------

Rectf DoWindow(ImmediateGUIState& state, int id, const Rectf& rect, GUIWindowFunction function, const GUIContent& title,
               const GUIStyle* style, void* skin, bool forceRect, bool modal)
{
    if (!state.m_Windows)
        state.m_Windows = new GUIWindowState();
    GUIWindowState& windows = *state.m_Windows;
    GUIWindow* w = windows.FindWindow(id);
    if (!w)
    {
        // Only one modal window can exist, so a second new one is refused outright: nothing is
        // created and the caller gets its rectangle back.
        if (modal && windows.m_ModalWindow)
        {
            ErrorString("You cannot show two modal windows at once");
            return rect;
        }
        w = new GUIWindow();
        w->m_ID = id;
        // Lower than any depth SortWindows hands out, so a new window opens in front. Of several
        // new ones, the first declared ends up foremost.
        w->m_Depth = -1;
        if (modal)
            windows.m_ModalWindow = w;
        else
        {
            windows.m_Windows.push_back(w);
            windows.m_NeedsSort = true;
        }
    }
    if (modal && windows.m_ModalWindow != w)
    {
        if (!windows.m_ModalWindow)
        {
            // An existing window turns modal: it leaves the list without being deleted, because
            // m_ModalWindow takes over its ownership.
            windows.m_Windows.erase(std::remove(windows.m_Windows.begin(), windows.m_Windows.end(), w),
                                    windows.m_Windows.end());
            windows.m_ModalWindow = w;
            windows.m_NeedsSort = true;
        }
        else
            ErrorString("Attempting to show modal windows at once; the newer windows will not be modal");
    }
    // A move by dragging or MoveGUIWindow outranks the caller's rectangle once. If the window was
    // dragged to x 120 while the caller still passes 100, this call keeps and returns 120; the
    // next one takes the caller's value again, so the caller has to store what is returned.
    if (w->m_Moved)
        w->m_Moved = false;
    else
        w->m_Rect = rect;
    w->m_Title = title;
    w->m_Function = std::move(function);
    // The style is copied because the window is drawn after this call has returned.
    w->m_Style = style ? std::make_unique<GUIStyle>(*style) : nullptr;
    w->m_Skin = skin;
    // BeginWindows clears this mark on layout and EndWindows deletes the listed windows still
    // without it.
    w->m_Used = true;
    w->m_Enabled = state.m_Enabled;
    w->m_Color = state.m_Color;
    w->m_BackgroundColor = state.m_BackgroundColor;
    w->m_ContentColor = state.m_ContentColor;
    w->m_Matrix = state.m_Clip.GetMatrix();
    w->m_ForceRect = forceRect;
    return w->m_Rect;
}

GUIWindow* FindWindowUnderMouse(ImmediateGUIState& state)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return nullptr;
    const Event& event = state.GetCurrentEvent();
    if (windows->m_ModalWindow && RectContains(windows->m_ModalWindow->m_Rect, event.mousePosition))
        return windows->m_ModalWindow;
    // The list runs front to back, so the first hit is the window seen on top. This relies on the
    // list being sorted.
    for (GUIWindow* window : windows->m_Windows)
    {
        // Each window may have its own matrix. The mouse position is converted on a copy, so the
        // real event stays as it was.
        Event copy = event;
        state.m_Clip.SetMatrix(copy, window->m_Matrix);
        if (RectContains(window->m_Rect, copy.mousePosition))
            return window;
    }
    return nullptr;
}

void BeginWindows(ImmediateGUIState& state, bool clip, bool normal)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return;
    const SavedGUIState saved = Save(state);
    Event& event = state.GetCurrentEvent();
    if (clip)
        state.m_Clip.BeginOnEvent(event);
    // Sorting comes before any hit test, as depths may have changed since the last event.
    if (windows->m_NeedsSort)
        windows->SortWindows();
    const bool modalMode = IsModalMode(state, normal);
    GUIWindow* target = nullptr;
    switch (event.type)
    {
    case kGUIMouseDown:
        // Cleared before the search, so a click outside the windows takes the focus away.
        windows->m_FocusedWindowID = -1;
        target = modalMode ? windows->m_ModalWindow : FindWindowUnderMouse(state);
        if (target)
        {
            // The clicked window comes to the front. The sort only moves pointers within the list,
            // so `target` stays valid.
            target->m_Depth = -1;
            windows->m_FocusedWindowID = target->m_ID;
            windows->SortWindows();
        }
        break;
    case kGUIMouseUp:
    case kGUIMouseMove:
    case kGUIMouseDrag:
        if (modalMode)
            target = windows->m_ModalWindow;
        else
            target = state.m_ControlState->hotControl != 0 ? windows->FindFocusedWindow() : FindWindowUnderMouse(state);
        break;
    case kGUIScrollWheel:
    case kGUIDragUpdated:
    case kGUIDragPerform:
    case kGUIDragExited:
        target = modalMode ? windows->m_ModalWindow : FindWindowUnderMouse(state);
        break;
    case kGUIRepaint:
        // Controls outside the windows react to hovering only when no window covers the mouse.
        // Painting itself is left to EndWindows.
        state.m_ControlState->hoverEnabled = !modalMode && !FindWindowUnderMouse(state) ? 1 : 0;
        return;
    case kGUILayout:
        // Declarations between here and EndWindows set the mark again.
        for (GUIWindow* window : windows->m_Windows)
            window->m_Used = false;
        if (modalMode)
            windows->m_ModalWindow->m_Used = false;
        break;
    default:
        // Other events, such as keys, have no place on the screen and go to the focused window.
        target = modalMode ? windows->m_ModalWindow : windows->FindFocusedWindow();
        break;
    }
    // The function is null when the window has not been declared since its script objects were
    // released.
    if (target && target->m_Function)
        target->OnGUI(state);
    if (modalMode)
    {
        // Read after delivery, so an event the modal window has used keeps its type. Mouse events
        // left over are turned to ignore to keep them from the GUI behind. With a hot control,
        // move, drag and up still pass, so that control can finish its drag.
        const int type = event.type;
        const bool noHot = state.m_ControlState->hotControl == 0;
        if (type == kGUIMouseDown || type == kGUIScrollWheel ||
            (noHot && (type == kGUIMouseMove || type == kGUIMouseDrag || type == kGUIMouseUp)))
            event.type = kGUIIgnore;
    }
    Restore(state, saved);
    if (clip)
        state.m_Clip.EndOnEvent(event);
}

void EndWindows(ImmediateGUIState& state, bool normal)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return;
    const SavedGUIState saved = Save(state);
    Event& event = state.GetCurrentEvent();
    const bool modalMode = IsModalMode(state, normal);
    if (event.type == kGUIRepaint)
    {
        // Found before the loop, because each OnGUI changes the clip's matrix.
        GUIWindow* p = windows->m_ModalWindow ? windows->m_ModalWindow : FindWindowUnderMouse(state);
        // Painted back to front, so the window at index 0 lands on top. The modal window is left
        // to RepaintModalWindow.
        for (size_t i = windows->m_Windows.size(); i-- > 0;)
        {
            GUIWindow* window = windows->m_Windows[i];
            state.m_ControlState->hoverEnabled = window == p && !windows->m_ModalWindow ? 1 : 0;
            window->OnGUI(state);
        }
        state.m_ControlState->hoverEnabled = normal || !windows->m_ModalWindow ? 1 : 0;
    }
    else if (event.type == kGUILayout)
    {
        // Walks backwards because erasing moves the later entries down: removing index 2 puts the
        // old 3 in its place, which has been visited already.
        for (size_t i = windows->m_Windows.size(); i-- > 0;)
        {
            if (windows->m_Windows[i]->m_Used)
                continue;
            delete windows->m_Windows[i];
            windows->m_Windows.erase(windows->m_Windows.begin() + std::ptrdiff_t(i));
            windows->m_NeedsSort = true;
        }
        bool focusedRemains = false;
        for (GUIWindow* window : windows->m_Windows)
            focusedRemains = focusedRemains || window->m_ID == windows->m_FocusedWindowID;
        // A stale id would give the focus to any later window declared with the same number.
        if (!focusedRemains)
            windows->m_FocusedWindowID = -1;
        // Tested only in modal mode, since BeginWindows clears the modal window's mark only then.
        if (modalMode && !windows->m_ModalWindow->m_Used)
        {
            delete windows->m_ModalWindow;
            windows->m_ModalWindow = nullptr;
        }
        if (windows->m_NeedsSort)
            windows->SortWindows();
        if (modalMode && windows->m_ModalWindow)
            windows->m_ModalWindow->OnGUI(state);
        // A window function may declare or drop windows: walk by index.
        for (size_t i = 0; i < windows->m_Windows.size(); ++i)
            windows->m_Windows[i]->OnGUI(state);
    }
    Restore(state, saved);
    // Layout keeps the functions for the next event's BeginWindows. With a modal window outside
    // normal mode they are kept too, because RepaintModalWindow still has to call one and then
    // releases them itself.
    if (event.type != kGUILayout && (normal || !windows->m_ModalWindow))
        windows->ReleaseScriptObjects();
}

void RepaintModalWindow(ImmediateGUIState& state)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return;
    const SavedGUIState saved = Save(state);
    const Event& event = state.GetCurrentEvent();
    if (event.type == kGUIRepaint)
    {
        // The modal window is painted last, above everything else, so it may react to the mouse
        // whatever EndWindows decided.
        state.m_ControlState->hoverEnabled = 1;
        if (windows->m_ModalWindow)
            windows->m_ModalWindow->OnGUI(state);
    }
    Restore(state, saved);
    if (event.type != kGUILayout)
        windows->ReleaseScriptObjects();
}

void DragWindow(ImmediateGUIState& state, const Rectf& rect)
{
    GUIWindowState* windows = state.m_Windows;
    GUIWindow* window = windows ? windows->m_CurrentWindow : nullptr;
    if (!window)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    // Taken before the switch, so that the call claims an id on every event and not only during a
    // drag.
    const int id = state.GetControlID(0, kGUIFocusNative);
    Event& event = state.GetCurrentEvent();
    GUIGlobalControlState& control = *state.m_ControlState;
    // The window moves during the drag, so a position relative to it would shift with every step;
    // absolute coordinates do not.
    const Vector2f absolute = state.m_Clip.GetAbsoluteMousePosition();
    switch (state.GetEventTypeForControl(id))
    {
    case kGUIMouseDown:
        if (RectContains(rect, event.mousePosition))
        {
            // The hot control makes BeginWindows send the following drag and release events to the
            // focused window, wherever the mouse is.
            control.hotControl = id;
            event.type = kGUIUsed;
            const Vector2f corner = Transform2D(window->m_Matrix, Vector2f(window->m_Rect.x, window->m_Rect.y));
            s_Drag.grabOffset = Vector2f(absolute.x - corner.x, absolute.y - corner.y);
            s_Drag.grabSize = Vector2f(window->m_Rect.width, window->m_Rect.height);
        }
        break;
    case kGUIMouseUp:
        if (control.hotControl == id)
        {
            control.hotControl = 0;
            event.type = kGUIUsed;
        }
        break;
    case kGUIMouseDrag:
        if (control.hotControl == id)
        {
            Matrix4x4f inverse;
            // A matrix without an inverse, such as one with a scale of 0, falls back to identity,
            // leaving the position in absolute coordinates.
            if (!InvertMatrix4x4Full(window->m_Matrix.GetPtr(), inverse.GetPtr()))
                inverse = Matrix4x4f::identity;
            // With an identity matrix, a window at x 100 grabbed at 130 has an offset of 30; a
            // mouse at 180 then puts it at 150.
            const Vector2f p =
                Transform2D(inverse, Vector2f(absolute.x - s_Drag.grabOffset.x, absolute.y - s_Drag.grabOffset.y));
            window->m_Rect = Rectf(p.x, p.y, s_Drag.grabSize.x, s_Drag.grabSize.y);
            // Without the mark, the next DoWindow would put the caller's old rectangle back.
            window->m_Moved = true;
            event.type = kGUIUsed;
        }
        break;
    default:
        break;
    }
}

namespace
{
// The window (not the modal one) gets a depth in front of every other
// window (at most 0 - 1) or behind them (at least 0 + 1).
void ReorderWindow(ImmediateGUIState& state, int id, bool front)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows || (windows->m_ModalWindow && windows->m_ModalWindow->m_ID == id))
        return;
    GUIWindow* window = windows->FindWindow(id);
    if (!window)
        return;
    // Starting from 0, depths 0, 1, 2 give -1 for the front and 3 for the back. Bringing two
    // windows forward in turn gives -1 and then -2, so the later call wins.
    int extreme = 0;
    for (const GUIWindow* other : windows->m_Windows)
        extreme = front ? std::min(extreme, other->m_Depth) : std::max(extreme, other->m_Depth);
    window->m_Depth = front ? extreme - 1 : extreme + 1;
    // The sort waits for BeginWindows or the layout part of EndWindows, so a window function
    // calling this does not reorder the list being walked.
    windows->m_NeedsSort = true;
}
} // namespace

void BringWindowToFront(ImmediateGUIState& state, int id)
{
    ReorderWindow(state, id, true);
}

void BringWindowToBack(ImmediateGUIState& state, int id)
{
    ReorderWindow(state, id, false);
}

// Does not raise the window or check that the id exists. While a modal window is present, only its
// own id is accepted.
void FocusWindow(ImmediateGUIState& state, int id)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return;
    if (!windows->m_ModalWindow || windows->m_ModalWindow->m_ID == id)
        windows->m_FocusedWindowID = id;
}

void MoveGUIWindow(ImmediateGUIState& state, int id, const Rectf& rect)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->FindWindow(id) : nullptr;
    // An unchanged rectangle must not set the mark, or the next DoWindow would pass over the one
    // its caller gives.
    if (window && window->m_Rect != rect)
    {
        window->m_Rect = rect;
        window->m_Moved = true;
    }
}

Rectf GetGUIWindowRect(ImmediateGUIState& state, int id)
{
    GUIWindow* window = state.m_Windows ? state.m_Windows->FindWindow(id) : nullptr;
    return window ? window->m_Rect : Rectf();
}

Rectf GetWindowsBounds(ImmediateGUIState& state)
{
    GUIWindowState* windows = state.m_Windows;
    if (!windows)
        return Rectf();
    Rectf u(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    auto add = [&u](const Rectf& r)
    {
        // The right edge is taken before x changes, because the width counts from x. At the start
        // it is FLT_MAX - FLT_MAX = 0; a window at x 10, width 50 gives x 10 and right 60, and
        // another at x 30, width 100 extends that to right 130, width 120.
        float right = u.x + u.width;
        u.x = std::min(u.x, r.x);
        right = std::max(right, r.x + r.width);
        u.width = right - u.x;
        float bottom = u.y + u.height;
        u.y = std::min(u.y, r.y);
        bottom = std::max(bottom, r.y + r.height);
        u.height = bottom - u.y;
    };
    for (const GUIWindow* window : windows->m_Windows)
        add(window->m_Rect);
    if (windows->m_ModalWindow)
        add(windows->m_ModalWindow->m_Rect);
    return u;
}

bool HasModalWindow(const ImmediateGUIState& state)
{
    return state.HasModalWindow();
}
