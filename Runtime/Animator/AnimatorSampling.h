#pragma once

// Posing a game object once from a clip at a time, without any animation
// state: through the game object's Animator when it has one and plays the
// clip (the Animator receives the requested time), else curve by curve
// below the game object with the time wrapped by `wrapMode` (the legacy
// wrap modes). Curves that do not bind and curves with fewer than two keys
// are skipped; object-reference curves are not sampled. Main thread only.

class AnimationClip;
namespace Kavio
{
class GameObject;
}

void SampleAnimation(Kavio::GameObject& gameObject, AnimationClip& clip, float time, int wrapMode);
