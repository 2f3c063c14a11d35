/*
 * Turns the current event into clicks, toggled values and drawing for the immediate-mode controls.
 * Buttons and toggles share one event switch that keeps nothing of its own: the pressed control's
 * id sits in the global control state between calls, so press and release can arrive as separate
 * events. A button obtains its id here, while a toggle is given one by its caller.
 */
#include "Runtime/IMGUI/GUIControls.h"

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"

namespace
{
constexpr uint16_t kSpaceCharacter = 32;

// The shared press-and-release logic; true on a click. `draw` paints on a
// repaint with the control's "on" state.
bool DoClickable(ImmediateGUIState& state, const Rectf& rect, int id, bool on, const GUIContent& content,
                 const GUIStyle& style)
{
    Event& event = state.GetCurrentEvent();
    GUIGlobalControlState& control = *state.m_ControlState;
    switch (state.GetEventTypeForControl(id))
    {
    case kGUIMouseDown:
        if (RectContains(rect, event.mousePosition))
        {
            control.hotControl = id;
            event.type = kGUIUsed;
        }
        return false;
    case kGUIMouseUp:
        if (control.hotControl != id)
            return false;
        // Freed before the rect test, so a release outside still lets go of the mouse and uses up
        // the event but reports no click.
        control.hotControl = 0;
        event.type = kGUIUsed;
        if (!RectContains(rect, event.mousePosition))
            return false;
        state.m_Changed = 1;
        return true;
    // The holder swallows drags even when the pointer has left its rect.
    case kGUIMouseDrag:
        if (control.hotControl == id)
            event.type = kGUIUsed;
        return false;
    case kGUIKeyDown:
        if (event.character != kSpaceCharacter || state.m_KeyboardControl != id)
            return false;
        event.type = kGUIUsed;
        state.m_Changed = 1;
        return true;
    case kGUIRepaint:
        DrawGUIStyleWithControlID(style, state, rect, content, id, on);
        return false;
    default:
        return false;
    }
}
} // namespace

bool DoButton(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const int id = state.GetControlIDWithRect(kGUIButtonHint, kGUIFocusPassive, rect);
    return DoClickable(state, rect, id, false, content, style);
}

bool DoToggle(ImmediateGUIState& state, const Rectf& rect, int controlID, bool value, const GUIContent& content,
              const GUIStyle& style)
{
    // Nothing is stored here, so the caller must keep the result: true with a click returns false.
    return DoClickable(state, rect, controlID, value, content, style) ? !value : value;
}

void DoLabel(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style)
{
    const Event& event = state.GetCurrentEvent();
    if (event.type != kGUIRepaint)
        return;
    DrawGUIStyle(style, state, rect, content, false, false, false, false);
    // The pointer must also be inside the visible clip area, so the hidden part of a partly
    // clipped label shows no tooltip.
    if (content.m_Tooltip.GetLength() > 0 && RectContains(rect, event.mousePosition) &&
        RectContains(state.m_Clip.GetVisibleRect(), event.mousePosition))
        state.SetMouseTooltip(content.m_Tooltip);
}
