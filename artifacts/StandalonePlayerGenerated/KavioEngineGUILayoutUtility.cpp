// The internal calls of GUILayoutUtility: the GUI windows' rectangles, read,
// moved and bounded. Main thread.

#include "Runtime/IMGUI/GUIWindows.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/GUIBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGUILayoutUtilityBindings
{
Rectf Internal_GetWindowRect(int id) { return GetGUIWindowRect(GUIBindings::GetGUIState(), id); }
void INTERNAL_CALL_Internal_MoveWindow(int id, const Rectf* rect) { MoveGUIWindow(GUIBindings::GetGUIState(), id, *rect); }
Rectf CallGetWindowsBounds() { return GetWindowsBounds(GUIBindings::GetGUIState()); }

const char* const kNames[] = {
    "KavioEngine.GUILayoutUtility::Internal_GetWindowRect",
    "KavioEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",
    "KavioEngine.GUILayoutUtility::GetWindowsBounds",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Internal_GetWindowRect),
    reinterpret_cast<const void*>(&INTERNAL_CALL_Internal_MoveWindow),
    reinterpret_cast<const void*>(&CallGetWindowsBounds),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUILayoutUtilityBindings

void RegisterBindingUnit_KavioEngineGUILayoutUtility()
{
    RegisterBindingUnit(KavioEngineGUILayoutUtilityBindings::kNames, KavioEngineGUILayoutUtilityBindings::kFunctions);
}
