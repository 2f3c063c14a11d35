// The internal calls of GUIUtility, GUIClip.
//
// No receivers: control ids, the hot and keyboard controls, the built-in
// skin, the GUI depth and the mouse use of the one immediate GUI state, and
// the clip stack's conversions and rectangles (the calls that change the
// mouse position pass the current event). Main thread.

#include "Runtime/IMGUI/GUIClipStack.h"
#include "Runtime/IMGUI/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Platform/Windows/Input/InputManager.h"
#include "Runtime/Platform/Windows/TextConversion.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGUIUtilityBindings
{
using GUIBindings::GetGUIState;

// ---- GUIUtility -----------------------------------------------------------------

int GetControlID(int hint, int focusType)
{
    return GetGUIState().GetControlID(hint, focusType);
}

int INTERNAL_CALL_Internal_GetNextControlID2(int hint, int focusType, const Rectf* rect)
{
    return GetGUIState().GetControlIDWithRect(hint, focusType, *rect);
}

int CallGetPermanentControlID()
{
    return GetPermanentControlID();
}

int Internal_GetHotControl() { return GetGUIState().m_ControlState->hotControl; }
void Internal_SetHotControl(int value) { GetGUIState().m_ControlState->hotControl = value; }
int get_keyboardControl() { return GetGUIState().m_KeyboardControl; }
void set_keyboardControl(int value) { GetGUIState().m_KeyboardControl = value; }
int Internal_GetGUIDepth() { return GetGUIState().m_GUIDepth; }
bool get_mouseUsed() { return GetGUIState().m_MouseUsed != 0; }
void set_mouseUsed(bool value) { GetGUIState().m_MouseUsed = value ? 1 : 0; }
bool get_hasModalWindow() { return GetGUIState().HasModalWindow(); }

void SetDidGUIWindowsEatLastEvent(bool value)
{
    if (HasGUIEventDispatcher())
        GetGUIEventDispatcher().m_DidGUIWindowsEatLastEvent = value;
}

// The skin mode is not looked at: the player has one skin.
MonoObject* Internal_GetDefaultSkin(int)
{
    return Scripting::ScriptingWrapperFor(GetDefaultSkin());
}

MonoObject* Internal_GetBuiltinSkin(int index)
{
    return Scripting::ScriptingWrapperFor(GetBuiltinSkin(index));
}

bool get_textFieldInput()
{
    InputManager* input = GetInputManager();
    return input && input->GetTextFieldInput();
}

void set_textFieldInput(bool value)
{
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(value);
}

MonoString* get_systemCopyBuffer()
{
    return Scripting::StringToManaged(GetClipboardText());
}

void set_systemCopyBuffer(MonoString* text)
{
    SetClipboardText(Scripting::ToStdString(text));
}

// ---- GUIClip --------------------------------------------------------------------

GUIClipStack& Clip()
{
    return GetGUIState().m_Clip;
}

Event& CurrentEvent()
{
    return GetGUIState().GetCurrentEvent();
}

void INTERNAL_CALL_Push(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset,
                        bool resetOffset)
{
    Clip().Push(CurrentEvent(), *screenRect, *scrollOffset, *renderOffset, resetOffset);
}

void Pop() { Clip().Pop(CurrentEvent()); }
void Reapply() { Clip().Reapply(CurrentEvent()); }
Rectf GetTopRect() { return Clip().GetTopRect(); }
Rectf get_topmostRect() { return Clip().GetTopmostRect(); }
bool GUIClip_get_enabled() { return Clip().GetMouseInsideClip(); }
void INTERNAL_CALL_Unclip_Vector2(Vector2f* point) { *point = Clip().UnclipPoint(*point); }
void INTERNAL_CALL_Unclip_Rect(Rectf* rect) { *rect = Clip().UnclipRect(*rect); }
void INTERNAL_CALL_Clip_Vector2(Vector2f* point) { *point = Clip().ClipPoint(*point); }
void INTERNAL_CALL_Internal_Clip_Rect(Rectf* rect) { *rect = Clip().ClipRect(*rect); }
Matrix4x4f GetMatrix() { return Clip().GetMatrix(); }
void INTERNAL_CALL_SetMatrix(const Matrix4x4f* matrix) { Clip().SetMatrix(CurrentEvent(), *matrix); }
Rectf get_visibleRect() { return Clip().GetVisibleRect(); }
void Internal_GetAbsoluteMousePosition(Vector2f* position) { *position = Clip().GetAbsoluteMousePosition(); }

const char* const kNames[] = {
    "KavioEngine.GUIUtility::GetControlID",
    "KavioEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2",
    "KavioEngine.GUIUtility::GetPermanentControlID",
    "KavioEngine.GUIUtility::Internal_GetHotControl",
    "KavioEngine.GUIUtility::Internal_SetHotControl",
    "KavioEngine.GUIUtility::UpdateUndoName",
    "KavioEngine.GUIUtility::get_keyboardControl",
    "KavioEngine.GUIUtility::set_keyboardControl",
    "KavioEngine.GUIUtility::SetDidGUIWindowsEatLastEvent",
    "KavioEngine.GUIUtility::get_systemCopyBuffer",
    "KavioEngine.GUIUtility::set_systemCopyBuffer",
    "KavioEngine.GUIUtility::Internal_GetDefaultSkin",
    "KavioEngine.GUIUtility::Internal_GetBuiltinSkin",
    "KavioEngine.GUIUtility::Internal_ExitGUI",
    "KavioEngine.GUIUtility::Internal_GetGUIDepth",
    "KavioEngine.GUIUtility::get_mouseUsed",
    "KavioEngine.GUIUtility::set_mouseUsed",
    "KavioEngine.GUIUtility::get_hasModalWindow",
    "KavioEngine.GUIUtility::get_textFieldInput",
    "KavioEngine.GUIUtility::set_textFieldInput",
    "KavioEngine.GUIClip::INTERNAL_CALL_Push",
    "KavioEngine.GUIClip::Pop",
    "KavioEngine.GUIClip::GetTopRect",
    "KavioEngine.GUIClip::get_enabled",
    "KavioEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2",
    "KavioEngine.GUIClip::get_topmostRect",
    "KavioEngine.GUIClip::INTERNAL_CALL_Unclip_Rect",
    "KavioEngine.GUIClip::INTERNAL_CALL_Clip_Vector2",
    "KavioEngine.GUIClip::INTERNAL_CALL_Internal_Clip_Rect",
    "KavioEngine.GUIClip::Reapply",
    "KavioEngine.GUIClip::GetMatrix",
    "KavioEngine.GUIClip::INTERNAL_CALL_SetMatrix",
    "KavioEngine.GUIClip::get_visibleRect",
    "KavioEngine.GUIClip::Internal_GetAbsoluteMousePosition",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&GetControlID),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_GetNextControlID2),
    reinterpret_cast<const void*>(&CallGetPermanentControlID),
    reinterpret_cast<const void*>(&Internal_GetHotControl),
    reinterpret_cast<const void*>(&Internal_SetHotControl),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&get_keyboardControl),
    reinterpret_cast<const void*>(&set_keyboardControl),
    reinterpret_cast<const void*>(&SetDidGUIWindowsEatLastEvent),
    reinterpret_cast<const void*>(&get_systemCopyBuffer),
    reinterpret_cast<const void*>(&set_systemCopyBuffer),
    reinterpret_cast<const void*>(&Internal_GetDefaultSkin),
    reinterpret_cast<const void*>(&Internal_GetBuiltinSkin),
    reinterpret_cast<const void*>(&Scripting::EmptyFunction),
    reinterpret_cast<const void*>(&Internal_GetGUIDepth),
    reinterpret_cast<const void*>(&get_mouseUsed),
    reinterpret_cast<const void*>(&set_mouseUsed),
    reinterpret_cast<const void*>(&get_hasModalWindow),
    reinterpret_cast<const void*>(&get_textFieldInput),
    reinterpret_cast<const void*>(&set_textFieldInput),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Push),
    reinterpret_cast<const void*>(&Pop),
    reinterpret_cast<const void*>(&GetTopRect),
    reinterpret_cast<const void*>(&GUIClip_get_enabled),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Unclip_Vector2),
    reinterpret_cast<const void*>(&get_topmostRect),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Unclip_Rect),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Clip_Vector2),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_Clip_Rect),
    reinterpret_cast<const void*>(&Reapply),
    reinterpret_cast<const void*>(&GetMatrix),
    reinterpret_cast<const void*>(&INTERNAL_CALL_SetMatrix),
    reinterpret_cast<const void*>(&get_visibleRect),
    reinterpret_cast<const void*>(&Internal_GetAbsoluteMousePosition),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUIUtilityBindings

void RegisterBindingUnit_KavioEngineGUIUtility()
{
    RegisterBindingUnit(KavioEngineGUIUtilityBindings::kNames, KavioEngineGUIUtilityBindings::kFunctions);
}
