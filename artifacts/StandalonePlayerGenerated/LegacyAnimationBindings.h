#pragma once

// The legacy animation calls of the animation module's unit
// (KavioEngineLegacyAnimation.cpp): Animation and AnimationState.

#include "Runtime/Mono/ScriptingRuntimeAPI.h"

class AnimationState;

// Registers the calls and installs the release of state wrappers; run by
// the animation module's unit.
void RegisterLegacyAnimationBindings();
// The one managed wrapper of a state, made on first use; null for none.
MonoObject* LegacyAnimationStateWrapper(AnimationState* state);
