#include "Runtime/Platform/Windows/Input/InputDeltaTime.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
float s_DeltaTime = 0.0f;
InputDeltaTimeSource s_Source = nullptr;

void ResetInputDeltaTime()
{
    s_DeltaTime = 0.0f;
    s_Source = nullptr;
}
const bool s_InputDeltaTimeResetRegistered = RegisterStateReset(ResetInputDeltaTime, kStateResetSubsystems);
} // namespace

void SetInputDeltaTimeSource(InputDeltaTimeSource source) { s_Source = source; }
void SetInputDeltaTime(float seconds) { s_DeltaTime = seconds; }
float GetInputDeltaTime() { return s_Source ? s_Source() : s_DeltaTime; }
