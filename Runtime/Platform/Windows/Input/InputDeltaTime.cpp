/*
 * Answers the input delta time from an installed function, called anew on each query, or else from
 * a stored number. The registered state reset drops both together.
 */
#include "Runtime/Platform/Windows/Input/InputDeltaTime.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
// Everything this file keeps for the process, as it is at process start.
struct InputDeltaTimeState
{
    float deltaTime = 0.0f;
    InputDeltaTimeSource source = nullptr;
};
InputDeltaTimeState s_InputDeltaTimeState;

void ResetInputDeltaTimeState()
{
    s_InputDeltaTimeState = InputDeltaTimeState();
}
const bool s_InputDeltaTimeStateResetRegistered = RegisterStateReset(ResetInputDeltaTimeState, kStateResetSubsystems);
} // namespace

void SetInputDeltaTimeSource(InputDeltaTimeSource source) { s_InputDeltaTimeState.source = source; }
// Stored even while a source is installed, but read only once the source is null again.
void SetInputDeltaTime(float seconds) { s_InputDeltaTimeState.deltaTime = seconds; }
float GetInputDeltaTime()
{
    const InputDeltaTimeState& state = s_InputDeltaTimeState;
    return state.source ? state.source() : state.deltaTime;
}
