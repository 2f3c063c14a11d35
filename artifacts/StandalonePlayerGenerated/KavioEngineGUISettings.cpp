// The internal calls of GUISettings: the text cursor's blinks per second,
// from the system's caret blink time. Main thread.

#include "Runtime/IMGUI/GUIResources.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineGUISettingsBindings
{
float Internal_GetCursorFlashSpeed()
{
    return GetCursorFlashSpeed();
}

const char* const kNames[] = {
    "KavioEngine.GUISettings::Internal_GetCursorFlashSpeed",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Internal_GetCursorFlashSpeed),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineGUISettingsBindings

void RegisterBindingUnit_KavioEngineGUISettings()
{
    RegisterBindingUnit(KavioEngineGUISettingsBindings::kNames, KavioEngineGUISettingsBindings::kFunctions);
}
