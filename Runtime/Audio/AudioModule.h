#pragma once

// The audio module: its classes' owners (AudioManager, AudioClip) and the
// one interface, IAudio, through which the player shell, the frame routine,
// the scripting host and the web-request bindings reach audio and the video
// textures. The interface is published when the manager's class is
// initialised and withdrawn at its clean-up.

class Object;
class WWW;
class AudioInterface;

// Hands the audio classes' callbacks to the class registry (before it is
// filled).
void RegisterAudioClasses();

// The module's interface object (what SetAudioInterface receives).
AudioInterface& GetAudioModuleInterface();
