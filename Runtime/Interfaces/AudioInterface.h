#pragma once

// Owner: the audio module. Its slot is the module registry's
// (GetAudioInterface / SetAudioInterface in ModuleRegistry.h), which answers
// null while no audio module is installed: the module interfaces keep that
// accessor, so their callers test the slot. The bodies here are still the
// absent behaviour (no sound), for an audio module that leaves a step out.
// Main thread only.

class MonoBehaviour;
class Object;
class WWW;

// The audio module's script filter of one script behaviour (whose class has
// OnAudioFilterRead): made by the module, owned by the behaviour, deleted
// through this destructor, which releases its DSP first so that the mixer
// stops calling the script.
class AudioCustomFilter
{
public:
    virtual ~AudioCustomFilter() = default;
};

class AudioInterface
{
public:
    virtual ~AudioInterface() = default;
    // The level-unload operation, before the previous scene goes.
    virtual void LevelUnload() {}
    // Pause (true) and resume (false) of all sound, for the player's pause.
    virtual void SetPause(bool /*paused*/) {}
    // The frame routine's steps: every fixed step, once per frame, and the
    // movie textures' update (only with a valid device).
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void UpdateMovieTextures() {}
    // The quit procedure stops every sound.
    virtual void OnApplicationQuit() {}

    // The video textures (movie and web camera textures): stopped by the
    // quit procedure, updated after rendering, paused by a scene load's
    // integration. The three above reach the same steps under their
    // callers' names.
    virtual void StopVideoTextures() {}
    virtual void UpdateVideoTextures() {}
    virtual void PauseVideoTextures() {}
    // Objects made from a web request: a movie texture, an audio clip of the
    // request (audioType 0: from the URL's extension), the request's bytes
    // as a compressed Ogg Vorbis clip. Null when none can be made.
    virtual Object* CreateMovieTextureFromWWW(WWW* /*request*/) { return nullptr; }
    virtual Object* CreateAudioClipFromWWW(WWW* /*request*/, bool /*threeD*/, bool /*stream*/, int /*audioType*/)
    {
        return nullptr;
    }
    virtual Object* CreateAudioClipOGGFromWWW(WWW* /*request*/) { return nullptr; }
    // Whether audio of a format name ("ogg") can be decoded.
    virtual bool IsFormatSupported(const char* /*name*/) { return false; }

    // Script filters. The DSP is the kit's opaque object. Null: no filter and
    // no DSP, so a bypass has nothing to switch.
    virtual void* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* /*behaviour*/) { return nullptr; }
    virtual void* GetDSPFromAudioCustomFilter(AudioCustomFilter* /*filter*/) { return nullptr; }
    virtual void SetBypassOnDSP(void* /*dsp*/, bool /*bypass*/) {}
    // The audio manager's awake, for a caller outside the loading path.
    virtual void AwakeFromLoad(int /*mode*/) {}
};
