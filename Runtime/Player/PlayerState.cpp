/*
 * Keeps one unlocked state object and one observer pointer for the process, handed out by
 * reference or called through, and registers a joint reset.
 */
#include "Runtime/Player/PlayerState.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
PlayerState s_PlayerState;
PlayerStepObserver s_StepObserver = nullptr;
} // namespace

PlayerState& GetPlayerState()
{
    return s_PlayerState;
}

void ResetPlayerStateForTests()
{
    // Assigns in place, so references from GetPlayerState stay valid; window handles are only
    // forgotten, not destroyed.
    s_PlayerState = PlayerState();
    s_StepObserver = nullptr;
}

void SetPlayerStepObserver(PlayerStepObserver observer)
{
    s_StepObserver = observer;
}

void NotePlayerStep(const char* step)
{
    if (s_StepObserver)
        s_StepObserver(step);
}

namespace
{
// The constant exists for its initialiser's side effect, which registers the reset during static
// initialisation.
const bool s_PlayerStateResetRegistered = RegisterStateReset(ResetPlayerStateForTests, kStateResetPlayer);
}
