#pragma once

// Script audio filters: a script behaviour whose class has
// "OnAudioFilterRead" gets a custom kit DSP whose read callback hands each
// block of samples to that method on the kit's mixer thread and takes the
// result back. The DSP is put into the chain of the source or listener of
// the same game object like a built-in filter; a source without a clip can
// play it as its own sound. The scripting host reaches this only through
// IAudio slots 10-13.
//
// Threads: made, changed and released on the main thread; the read callback
// runs on the mixer thread (or inside update without a real-time output),
// attaching that thread to the scripting runtime for the call (counted). It
// reads the behaviour's enabled state from the filter's own flag, which
// slot 13 (the behaviour's enable and disable) keeps, and the shared script
// sample buffer B, which nothing else uses. Releasing the DSP waits for a
// block in progress, so the callback never runs on a released filter.

#include <atomic>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Interfaces/AudioInterface.h"

class MonoBehaviour;
class AudioSource;
struct MonoDomain;
struct MonoArray;

class AudioScriptFilter : public AudioCustomFilter, public AudioScriptFilterLink
{
public:
    explicit AudioScriptFilter(MonoBehaviour* behaviour);
    ~AudioScriptFilter() override; // ReleaseDSP first

    // Made when missing (bypassed until its behaviour is enabled).
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() override { return m_DSP; }
    bool IsBehaviourEnabled() override;
    void CreateDSP();
    void ReleaseDSP() override;
    // Slot 13: the kit's bypass, and the flag the callback reads.
    void SetBypass(bool bypass);

    MonoBehaviour* GetOwner() const { return m_Owner; }
    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }

    // The filter whose DSP this is, null for any other DSP.
    static AudioScriptFilter* FromDSP(AudioKit::DSP* dsp);

    // The kit's read callback.
    static AudioKit::Result Read(AudioKit::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                                 int outChannels);

private:
    void ProcessPiece(const float* in, float* out, unsigned frames, int channels);

    MonoDomain* m_Domain = nullptr;
    AudioKit::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Owner;
    std::atomic<bool> m_InCallback {false};
    AudioSource* m_PlayingSource = nullptr;
    std::atomic<bool> m_Enabled {false};
};

// The scripting runtime's counted attach of a kit thread for one script
// call (none on the main thread). A thread's first attach is also kept for
// the thread's life and given back when it ends, so that the calls after it
// (a block each) only count: a full attach and detach every block would cost
// more than the block's script.
class ScriptCallAttachment
{
public:
    explicit ScriptCallAttachment(MonoDomain* domain);
    ~ScriptCallAttachment();
    ScriptCallAttachment(const ScriptCallAttachment&) = delete;
    ScriptCallAttachment& operator=(const ScriptCallAttachment&) = delete;
    // False when the thread needed an attach and the runtime's table of
    // attached threads was full: no script may be called.
    bool IsUsable() const { return m_Usable; }

private:
    bool m_Attached = false;
    bool m_Usable = true;
};

// The two managed float arrays the script callbacks share (made on first use
// by the manager, freed when the kit closes): A of 4096 elements for
// user-clip reads, B of max(output channels, maximum input channels) x DSP
// buffer length elements for filters. Each is handed out with its visible
// length set to the count asked for; a request beyond the buffer is refused
// (null), so callers take it in pieces.
struct AudioScriptBuffers
{
    uint32_t handleA = 0;
    uint32_t handleB = 0;
    int capacityA = 0;
    int capacityB = 0;
    MonoArray* Present(bool b, int count) const;
};
