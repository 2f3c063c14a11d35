#include "Runtime/Player/PlayerState.h"

#include "Runtime/Core/Objects/StartupCallbacks.h"

namespace
{
PlayerState s_PlayerState;
}

PlayerState& GetPlayerState()
{
    return s_PlayerState;
}

void ResetPlayerStateForTests()
{
    s_PlayerState = PlayerState();
}

namespace
{
const bool s_PlayerStateResetRegistered = RegisterStateReset(ResetPlayerStateForTests, kStateResetPlayer);
}
