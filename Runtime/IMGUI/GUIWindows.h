#pragma once

// GUI windows: draggable panels whose contents come from a function the
// engine calls back. Unlike plain controls they persist between events: the
// window state keeps their rects, order (depth 0 is the front) and focus,
// gives an input event to the one window it concerns before the behaviours
// behind it, paints them between the behaviours (GUIEventDispatcher.h) and
// forgets the windows a layout pass no longer declares. One window may be
// modal: it then eats every click and wheel event outside it.
//
// The window function is native here (the scripting bindings wrap the
// managed delegate in one); its style is kept by value until the end of the
// event. Errors are logged and the call returns without effect. Main thread
// only.

#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

class GUIWindow;
typedef std::function<void(GUIWindow& window)> GUIWindowFunction;

class GUIWindow
{
public:
    // Runs the window's function inside its rect (a clip pushed, its own ID
    // list, its GUI state restored), painting its background first on a
    // repaint.
    void OnGUI(ImmediateGUIState& state);
    // The function, style and skin handles dropped (after every event).
    void ReleaseScriptObjects();

    int m_ID = 0;
    GUIControlIDList m_IDList;
    Rectf m_Rect;
    int m_Depth = -1;
    GUIContent m_Title;
    bool m_Used = false;
    bool m_Moved = false;
    bool m_ForceRect = false;
    GUIWindowFunction m_Function;
    std::unique_ptr<GUIStyle> m_Style;
    void* m_Skin = nullptr;
    ColorRGBA m_Color, m_BackgroundColor, m_ContentColor;
    int m_Enabled = 1;
    Matrix4x4f m_Matrix = Matrix4x4f::identity;
};

class GUIWindowState
{
public:
    GUIWindowState();
    ~GUIWindowState();
    GUIWindowState(const GUIWindowState&) = delete;
    GUIWindowState& operator=(const GUIWindowState&) = delete;

    // The list first, then the modal window.
    GUIWindow* FindWindow(int id);
    GUIWindow* FindFocusedWindow();
    // By depth, renumbered from 0 (the front).
    void SortWindows();
    void ReleaseScriptObjects();

    std::vector<GUIWindow*> m_Windows; // owned, without the modal one
    int m_FocusedWindowID = -1;
    bool m_NeedsSort = false;
    GUIWindow* m_CurrentWindow = nullptr;
    GUIWindow* m_ModalWindow = nullptr; // owned
};

// Declares a window for this event and answers its rect (the dragged one
// when it moved). "You cannot show two modal windows at once" for a second
// modal window, which gets its rect back unchanged.
Rectf DoWindow(ImmediateGUIState& state, int id, const Rectf& rect, GUIWindowFunction function, const GUIContent& title,
               const GUIStyle* style, void* skin, bool forceRect, bool modal);
void BeginWindows(ImmediateGUIState& state, bool clip, bool normal);
void EndWindows(ImmediateGUIState& state, bool normal);
void RepaintModalWindow(ImmediateGUIState& state);
// The window under the event's mouse (the modal one first), or null.
GUIWindow* FindWindowUnderMouse(ImmediateGUIState& state);
// Inside a window function: the window follows the mouse dragged in the
// rect (local coordinates). "Dragwindow can only be called within a window
// callback" elsewhere.
void DragWindow(ImmediateGUIState& state, const Rectf& rect);
void BringWindowToFront(ImmediateGUIState& state, int id);
void BringWindowToBack(ImmediateGUIState& state, int id);
void FocusWindow(ImmediateGUIState& state, int id);
void MoveGUIWindow(ImmediateGUIState& state, int id, const Rectf& rect);
Rectf GetGUIWindowRect(ImmediateGUIState& state, int id);
Rectf GetWindowsBounds(ImmediateGUIState& state);
bool HasModalWindow(const ImmediateGUIState& state);
