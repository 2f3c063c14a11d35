#pragma once

// The three controls the engine runs natively: button, toggle and label.
// Buttons and toggles take the mouse (hotControl) on a press inside their
// rect and click on the release inside it, or on Space while they have the
// keyboard; a label only draws. Main thread only.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/IMGUI/GUIState.h"

struct GUIStyle;
struct GUIContent;

// The button's control-id hint.
constexpr int kGUIButtonHint = 2001146706;

bool DoButton(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);
bool DoToggle(ImmediateGUIState& state, const Rectf& rect, int controlID, bool value, const GUIContent& content,
              const GUIStyle& style);
void DoLabel(ImmediateGUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyle& style);

// Whether the three controls read their content for the current event: they
// draw it on a repaint and look only at their rect on every other event, so a
// caller that must convert its content first can leave it for those.
inline bool ControlsReadContent(const ImmediateGUIState& state)
{
    return state.GetCurrentEvent().type == kGUIRepaint;
}
