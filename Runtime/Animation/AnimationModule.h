#pragma once

// The animation module: its classes handed to the class table as the
// module's own, in the module's order (Animation 111 with its set-up and
// clean-up, then the clip classes, AnimationClip 74 and Motion 207; the
// controller, animator and avatar classes join as they are built).
// Animation's set-up installs the legacy states' clip-changed callback, the
// AnimationManager with its frame hook and the network state interface, and
// the field renames "m_PlayFixedFrameRate" -> "m_AnimatePhysics" and
// "m_AnimateIfVisible" -> "m_AnimateOnlyIfVisible"; its clean-up takes them
// down again.
//
// Call from a ClassStartup's RegisterClassOwners.
void RegisterAnimationModule();
