#pragma once

// The kit's objects behind the public classes (internal to the kit).
//
// Locks: `mixLock` guards every voice, group, chain and the DSP clock's
// advance; the mixer holds it while it mixes one block, the main thread for
// each short change. A sound's `streamLock` guards its decoder and the
// producer side of its ring (the stream thread's fill, the main thread's
// seek); the mixer reads the ring through its two atomic counters alone and
// never takes a stream lock. `streamListLock` guards the list of streams
// the stream thread fills. Order: mixLock before streamLock.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "PlatformLayers/AudioKit/AudioKitDecoders.h"
#include "PlatformLayers/AudioKit/AudioKitEffects.h"
#include "PlatformLayers/AudioKit/AudioKitInjection.h"
#include "PlatformLayers/Linux/PlatformThreads.h"

namespace AudioKit
{
enum
{
    kMaxChannelsPerSound = 8,
    kMaxOutputChannels = 8,
    kMaxVoices = 4093,
    kDefaultStreamRingFrames = 16384,
};

// Allocation through the memory callbacks (Memory_Initialize).
void* KitAllocate(size_t size, unsigned type);
void KitFree(void* pointer, unsigned type);
// A failure armed by the test injection for this operation, else kOK.
Result CheckInjectedFailure(const char* operation);
// Counts of the calls made since the counters were reset (tests).
void CountCall(const char* operation);

struct SystemImpl;
struct GroupImpl;
struct DSPImpl;

// The last output values of a channel or group, for getWaveData and
// getSpectrum: a ring of kMaxWaveDataValues frames (main thread allocates it
// on the first request, the mixer writes it under the mix lock).
struct History
{
    float* frames = nullptr;
    int channels = 0;
    uint32_t write = 0;
    uint32_t generation = 0; // a voice's: the voice generation it belongs to

    void Record(const float* data, uint32_t count, int dataChannels);
    // The last `count` values of one channel, oldest first.
    void Read(float* out, int count, int channel) const;
};
// The spectrum of the last 2 x count values of a history's channel.
void Spectrum(const History& history, float* out, int count, int channel, int window);
bool IsSpectrumSize(int count);

// A stream's decoded frames, written by the stream thread (or by update
// without a real-time output), read by the mixer. Both counters only grow.
struct StreamRing
{
    float* frames = nullptr; // capacity x channels
    uint32_t capacity = 0;
    int channels = 0;
    std::atomic<uint64_t> written {0};
    std::atomic<uint64_t> read {0};
};

struct SoundImpl : public Sound
{
    SystemImpl* system = nullptr;
    unsigned mode = 0;
    DecodedFormat format;
    float defaultFrequency = 0.0f;
    float defaultVolume = 1.0f;
    float defaultPan = 0.0f;
    int defaultPriority = 128;
    void* userData = nullptr;
    std::string name;

    // A sample's PCM in its own format.
    uint8_t* data = nullptr;
    size_t dataBytes = 0;
    uint64_t lengthFrames = 0;

    // A stream: its decoder and ring; one voice plays it at a time.
    bool isStream = false;
    std::unique_ptr<Decoder> decoder;
    StreamRing ring;
    PlatformMutex streamLock;
    std::atomic<bool> decoderEnded {false};
    std::atomic<bool> loop {false};
    uint64_t decodePosition = 0; // under streamLock
    bool touched = false;        // played or read since creation (main thread)
    int voice = -1;              // under mixLock

    // A user sound's callbacks.
    PCMReadCallback pcmRead = nullptr;
    PCMSetPositionCallback pcmSetPosition = nullptr;

    ~SoundImpl()
    {
        KitFree(ring.frames, kMemoryStreamDecode);
        KitFree(data, kMemorySampleData);
    }
    static SoundImpl* From(Sound* sound) { return static_cast<SoundImpl*>(sound); }
};

struct Voice
{
    uint32_t generation = 1;
    bool inUse = false;
    SoundImpl* sound = nullptr;
    DSPImpl* dsp = nullptr; // a played unit
    GroupImpl* group = nullptr;
    Voice* groupPrevious = nullptr;
    Voice* groupNext = nullptr;
    uint64_t serial = 0; // play order, for steals among equals

    bool paused = false;
    bool mute = false;
    float volume = 1.0f;
    float pan = 0.0f;
    float frequency = 0.0f;
    int priority = 128;
    unsigned mode = 0;
    bool hasStart = false;
    bool hasEnd = false;
    uint64_t startClock = 0;
    uint64_t endClock = 0;
    // A sample's position in frames, 32.32 fixed point; a stream's fraction
    // between its ring's read frame and the next.
    int64_t position = 0;
    uint64_t streamPosition = 0; // source frame of a stream's ring read frame
    void* userData = nullptr;

    Vector position3D {0, 0, 0};
    Vector velocity3D {0, 0, 0};
    Vector coneOrientation {0, 0, 1};
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float dopplerLevel = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    float coneInside = 360.0f;
    float coneOutside = 360.0f;
    float coneOutsideVolume = 1.0f;
    // The reverb send (setReverbProperties), millibels and gains.
    int reverbDirect = 0;
    int reverbRoom = 0;
    float directGain = 1.0f;
    float sendGain = 1.0f;
    // Worked out by update.
    float audibility = 1.0f;
    float pan3D = 0.0f;
    float doppler = 1.0f;

    // The gains of the last block, source channel x output channel, for the
    // ramp to this block's.
    float gains[kMaxChannelsPerSound * kMaxOutputChannels] = {};
    bool gainsValid = false;
};

struct GroupImpl : public ChannelGroup
{
    SystemImpl* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<DSPImpl*> chain;
    float volume = 1.0f;
    bool paused = false;
    bool mute = false;
    Voice* voices = nullptr;
    int voiceCount = 0;
    // The group's own mix, for its chain (made with the first unit or the
    // first wave-data request).
    float* buffer = nullptr;
    History history;

    ~GroupImpl()
    {
        KitFree(buffer, kMemoryDSPBuffer);
        KitFree(history.frames, kMemoryDSPBuffer);
    }
    static GroupImpl* From(ChannelGroup* group) { return static_cast<GroupImpl*>(group); }
};

struct DSPImpl : public DSP
{
    SystemImpl* system = nullptr;
    int type = kDSPTypeUnknown;
    EffectUnit* effect = nullptr; // the kit's own units
    DSPDescription description {};
    DSPState state {};
    bool bypass = false;
    bool active = true;
    void* userData = nullptr;
    GroupImpl* group = nullptr; // the chain it is in
    int voice = -1;             // the voice that plays it

    ~DSPImpl() { DestroyEffectUnit(effect); }
    static DSPImpl* From(DSP* dsp) { return static_cast<DSPImpl*>(dsp); }
    // Runs the unit over a block (in and out distinct).
    void Run(float* in, float* out, uint32_t frames, int channels)
    {
        if (effect)
            effect->Process(in, out, frames, channels);
        else
            description.read(&state, in, out, frames, channels, channels);
    }
    bool Runs() const { return active && !bypass && (effect || description.read); }
};

struct ReverbImpl : public Reverb
{
    SystemImpl* system = nullptr;
    Vector position {0, 0, 0};
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    ReverbProperties properties {};
    bool active = true;
    void* userData = nullptr;

    static ReverbImpl* From(Reverb* reverb) { return static_cast<ReverbImpl*>(reverb); }
};

// One record driver's recording (main thread; the capture device's callback
// queues its frames under the recording's own lock).
class CaptureDevice;
struct Recording
{
    SoundImpl* sound = nullptr;
    bool loop = false;
    bool active = false;
    uint64_t position = 0;   // frames written
    uint64_t startClock = 0; // DSP clock at the start (virtual devices)
    uint64_t produced = 0;   // frames a virtual device made
    VirtualRecordDriver virtualDriver;
    bool isVirtual = false;
    CaptureDevice* device = nullptr;
};

// Where mixed frames go and who asks for them.
class Output
{
public:
    virtual ~Output() = default;
    virtual Result Start() = 0;
    virtual void Stop() = 0;
    // Non-real-time outputs mix in update.
    virtual bool IsRealtime() const { return true; }
    virtual void Update() {}
    // The type actually running (a failed device falls back to silence).
    virtual int Type() const = 0;
};
std::unique_ptr<Output> MakeOutput(int type, SystemImpl& system, const std::string& path, Result* result);

// The playback and record devices of an output type (the test injection's
// virtual ones when installed).
struct DriverInfo
{
    std::string name;
    int speakerMode = kSpeakerModeStereo;
};
void ListPlaybackDrivers(SystemImpl& system, std::vector<DriverInfo>& drivers);
void ListRecordDrivers(SystemImpl& system, std::vector<std::string>& drivers);
bool HoldSDLAudio(SystemImpl& system);
void ReleaseSDLAudio(SystemImpl& system);
int CountSDLPlaybackDevices();
// A number that changes when the injected device lists change.
unsigned VirtualDeviceListSerial();
bool HasVirtualDevices();
bool GetVirtualPlayback(std::vector<DriverInfo>& drivers);
bool GetVirtualRecord(std::vector<std::string>& drivers);
bool GetVirtualRecordDriver(int id, VirtualRecordDriver& driver);
// SDL's capture devices: opened for a recording of the sound's frequency and
// channels (float samples); Take moves the frames captured since the last
// call (at most `capacity`) into `out`.
CaptureDevice* OpenCaptureDevice(int driver, int frequency, int channels, Result* result);
void CloseCaptureDevice(CaptureDevice* device);
uint32_t TakeCapturedFrames(CaptureDevice* device, float* out, uint32_t capacity);
// The kit's own notes (a device that would not open): the platform log.
void KitLog(const char* format, ...);

struct Listener
{
    Vector position {0, 0, 0};
    Vector velocity {0, 0, 0};
    Vector forward {0, 0, 1};
    Vector up {0, 1, 0};
};

struct SystemImpl : public System
{
    // Settings.
    int outputType = kOutputAutodetect;
    int driver = 0;
    int speakerMode = kSpeakerModeStereo;
    int sampleRate = 48000;
    int format = kFormatPCM16;
    int rawOutputChannels = 0;
    int maxInputChannels = 8;
    int resampler = 1;
    unsigned bufferLength = 1024;
    int bufferCount = 4;
    unsigned streamFileBufferSize = 16384;
    SystemCallback callback = nullptr;
    RolloffCallback rolloff = nullptr;
    float dopplerScale = 1.0f;
    float distanceFactor = 1.0f;
    float rolloffScale = 1.0f;
    Listener listener;
    NonRealtimeClock* clock = nullptr;
    void* userData = nullptr;
    std::string outputPath;

    // While initialised.
    bool initialized = false;
    int outputChannels = 2;
    int voiceCount = 0;
    Voice* voices = nullptr;
    GroupImpl* master = nullptr;
    std::vector<GroupImpl*> groups;
    std::vector<SoundImpl*> sounds;
    std::vector<DSPImpl*> dsps;
    std::vector<ReverbImpl*> reverbs;
    std::vector<Recording> recordings; // by record driver
    // The 3D reverbs' unit over every channel's send (made at init), whether
    // it runs and at what level (the listener's weight of the reverbs).
    EffectUnit* reverbBus = nullptr;
    float* reverbSend = nullptr;
    bool reverbActive = false;
    float reverbLevel = 0.0f;
    float reverbParameters[kReverbParameterCount] = {};
    // The voices' wave-data histories (by voice, made on request).
    History* voiceHistories = nullptr;
    PlatformMutex mixLock;
    std::atomic<uint64_t> dspClock {0};
    uint64_t serial = 0;
    float* mixBuffer = nullptr;   // one block, interleaved output channels
    float* voiceBuffer = nullptr; // one block of a voice's source frames
    float* unitBuffer = nullptr;  // one block for a unit's output
    std::unique_ptr<Output> output;
    bool sdlAudioHeld = false;
    unsigned deviceSerial = 0;
    int deviceCount = -1;
    double lastDeviceCheck = 0.0;

    // The stream thread (real-time outputs only).
    PlatformMutex streamListLock;
    std::vector<SoundImpl*> streams;
    PlatformThreadHandle streamThread {};
    bool streamThreadRunning = false;
    std::atomic<bool> streamQuit {false};
    PlatformSemaphore streamWake;

    static SystemImpl* From(System* system) { return static_cast<SystemImpl*>(system); }

    // Mixes frames into out (interleaved output channels), advancing the
    // DSP clock; called by the outputs (mixer thread, or update).
    void Mix(float* out, uint32_t frames);
    // Decodes into every stream's ring while there is room (stream thread,
    // or update before a non-real-time mix).
    void FillStreams();
    void FillStream(SoundImpl& sound);

    // Voices, under mixLock.
    Voice* Resolve(uint64_t handle);
    Channel MakeChannel(int index) const;
    void FreeVoice(Voice& voice);
    void LinkVoice(Voice& voice, GroupImpl* group);
    void UnlinkVoice(Voice& voice);
    // Seeks a stream (main thread, under mixLock).
    void SeekStream(SoundImpl& sound, uint64_t frame);
    // The 3D values of every 3D voice and the 3D reverbs' weights (update).
    void Update3D();
    void UpdateReverbs();
    // Recorded frames into their sounds (update).
    void UpdateRecordings();
    void StopRecording(Recording& recording);
    Result CloseInternal();
};
} // namespace AudioKit
