#pragma once

// The audio kit: the system, sounds, channels, channel groups and DSP units
// the engine's audio code calls, over a float mixer of our own with a 64-bit
// DSP clock. Nothing here includes an engine header.
//
// - System: output choice (SDL2's audio device, silent real-time, silent
//   non-real-time driven by update and a clock the caller may give, a WAV
//   file), driver and record-driver lists, software format, DSP buffer,
//   3D settings and the listener, sound and group creation, playback.
// - Sound: a sample (decoded at creation into its own PCM format: memory,
//   file, user callbacks, raw PCM) or a stream (decoded while it plays on the
//   stream thread, or inside update without a real-time output). Decoders:
//   WAV (libsndfile), Ogg Vorbis (libvorbis), MPEG (libmpg123), IT, MOD, S3M
//   and XM (libopenmpt), raw PCM.
// - Channel: a handle to one of the system's voices. A handle whose voice
//   ended, was stopped or was stolen answers kErrInvalidHandle (36) from then
//   on, so holding a stale handle is safe.
// - ChannelGroup: a tree under the master group; each group has a volume,
//   pause and mute, which multiply down the tree, and a chain of DSP units
//   applied to the group's mix.
// - DSP: a unit with a read callback (custom units) processing a group's mix
//   in place, or played as a channel's source; or one of the kit's own
//   effect units (createDSPByType: biquad low- and high-pass, delay-line echo
//   and chorus, waveshaper distortion, a feedback-delay reverb), driven by
//   numbered parameters.
// - Reverb: a 3D reverb at a position with an inner (full effect) and outer
//   (no effect) radius. Update weighs every active one by the listener's
//   distance and runs one reverb over the reverb sends of all channels (each
//   channel's send set by setReverbProperties) into the master mix.
// - Recording: a record driver writes into a sample made for it (a user
//   sound without read callback), from SDL's capture device or a test's
//   virtual device, in update.
//
// Mixing: voices are resampled linearly (32.32 fixed-point position) to the
// output rate; a mono voice is panned with equal power (left cos t, right
// sin t, t = (pan + 1) pi / 4), a stereo one balanced; volume changes ramp
// over one block. A voice started with a delay (setDelay) begins at exactly
// that DSP clock. When all voices are taken, playSound steals the one with
// the lowest priority (largest number) if it is not more important than the
// new sound. 3D voices take their distance gain from the roll-off callback
// (or the logarithmic roll-off without one), their pan from the listener and
// their pitch from Doppler, f' = f (c - s vl) / (c - s vs) with c = 340, s =
// Doppler scale x the channel's level and vl, vs the listener's and the
// source's velocity along the direction from source to listener; these are
// worked out in update.
//
// Every operation returns a Result; none throws. Threads: the objects are
// used from one thread (the engine's main thread). The kit runs its own
// mixer thread (or SDL's callback) and its stream thread; the memory
// callbacks, a DSP's read callback and the user-sound read callbacks of
// streams are called there. The mixer thread never allocates and never
// waits on anything but the short sections in which the main thread
// changes voices. The roll-off and system callbacks are called inside
// update, on the caller's thread.

#include <cstddef>
#include <cstdint>

namespace AudioKit
{
class System;
class Sound;
class ChannelGroup;
class DSP;
class Reverb;

enum Result
{
    kOK = 0,
    kErrBadCommand = 1,
    kErrChannelAlloc = 2,
    kErrChannelStolen = 3,
    kErrDSPConnection = 4,
    kErrDSPNotFound = 5,
    kErrFileBad = 6,
    kErrFileNotFound = 7,
    kErrFormat = 8,
    kErrInitialization = 9,
    kErrInitialized = 10,
    kErrInternal = 11,
    kErrInvalidFloat = 12,
    kErrInvalidParam = 13,
    kErrInvalidSpeaker = 14,
    kErrMemory = 15,
    kErrOutputCreateBuffer = 16,
    kErrOutputDriverCall = 17,
    kErrOutputFormat = 18,
    kErrOutputInit = 19,
    kErrFileCouldNotSeek = 20,
    kErrRecord = 21,
    kErrFileEOF = 22,
    kErrUninitialized = 23,
    kErrUnsupported = 24,
    kErrTooManyChannels = 25,
    kErrInvalidHandle = 36,
    kErrNotReady = 54,
};

// The text of a result, for logs; never null.
const char* ErrorText(Result result);

enum OutputType
{
    kOutputAutodetect = 0, // SDL's device when one opens, else silent real-time
    kOutputUnknown = 1,
    kOutputNoSound = 2,     // silent, real-time (a thread of its own)
    kOutputWavWriter = 3,   // real-time, into the WAV file named at init
    kOutputNoSoundNRT = 4,  // silent, mixed by update
    kOutputWavWriterNRT = 5, // mixed by update into the WAV file named at init
    kOutputSDL = 6,         // SDL's audio device, nothing else
};

enum SpeakerMode
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModeMatrixSurround = 7, // stereo output, matrix-encoded
    kSpeakerModeCount = 8,
};
// The output channels of a speaker mode (raw: the software format's).
int SpeakerModeChannels(int speakerMode);

enum SoundFormat
{
    kFormatNone = 0,
    kFormatPCM8 = 1,
    kFormatPCM16 = 2,
    kFormatPCM24 = 3,
    kFormatPCM32 = 4,
    kFormatPCMFloat = 5,
};
int FormatBits(int format);

enum SoundType
{
    kTypeUnknown = 0,
    kTypeIT = 10,
    kTypeMOD = 12,
    kTypeMPEG = 13,
    kTypeOggVorbis = 14,
    kTypeRaw = 16,
    kTypeS3M = 17,
    kTypeWAV = 20,
    kTypeXM = 21,
};

// Sound and channel modes.
enum : unsigned
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,
    kModeCreateSample = 0x100,
    kModeCreateCompressedSample = 0x200,
    kModeOpenUser = 0x400,
    kModeOpenMemory = 0x800,
    kModeOpenRaw = 0x1000,
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeMPEGSearch = 0x8000,
    kModeNonBlocking = 0x10000,
    kModeUnique = 0x20000,
    kModeUnicode = 0x1000000,
    kModeIgnoreTags = 0x2000000,
    kMode3DCustomRolloff = 0x4000000,
};

enum TimeUnit
{
    kTimeUnitMS = 1,
    kTimeUnitPCM = 2,
    kTimeUnitPCMBytes = 4,
};

enum DelayType
{
    kDelayDSPClockStart = 1,
    kDelayDSPClockEnd = 2,
};

enum InitFlags : unsigned
{
    kInitNormal = 0,
    kInitEnableProfile = 32,
};

enum SystemCallbackType
{
    kSystemCallbackDeviceListChanged = 0,
};

// Memory types handed to the memory callbacks (low 16 bits).
enum MemoryType : unsigned
{
    kMemoryNormal = 0,
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
    kMemoryAll = 0xffffffffu,
};

enum ChannelIndex
{
    kChannelFree = -1,
    kChannelReuse = -2,
};

// Driver capabilities (getDriverCaps, getRecordDriverCaps).
enum DriverCaps : unsigned
{
    kCapsNone = 0,
    kCapsOutputMultichannel = 0x4,
    kCapsOutputFormatPCM8 = 0x8,
    kCapsOutputFormatPCM16 = 0x10,
    kCapsOutputFormatPCM24 = 0x20,
    kCapsOutputFormatPCM32 = 0x40,
    kCapsOutputFormatPCMFloat = 0x80,
};

// The kit's own effect units (createDSPByType) and their parameters.
enum DSPType
{
    kDSPTypeUnknown = 0,
    kDSPTypeLowPass = 3,   // resonant biquad: cutoff (Hz, 10-22000), resonance (Q, 1-10)
    kDSPTypeHighPass = 5,  // resonant biquad: cutoff (Hz, 10-22000), resonance (Q, 1-10)
    kDSPTypeEcho = 6,      // delay (ms, 10-5000), decay ratio, max channels (unused), dry mix, wet mix (0-1)
    kDSPTypeDistortion = 8, // level (0-1)
    kDSPTypeChorus = 12,   // dry, wet 1-3 (0-1), delay (ms, 0.1-100), rate (Hz, 0-20), depth (0-1)
    kDSPTypeSFXReverb = 17, // the 14 parameters below
    kDSPTypeNone = 0x10000,
};
enum SFXReverbParameter
{
    kReverbDryLevel = 0,       // mB, -10000-0
    kReverbRoom = 1,           // mB, -10000-0
    kReverbRoomHF = 2,         // mB, -10000-0, at the HF reference
    kReverbDecayTime = 3,      // s, 0.1-20
    kReverbDecayHFRatio = 4,   // 0.1-2
    kReverbReflectionsLevel = 5, // mB, -10000-1000
    kReverbReflectionsDelay = 6, // s, 0-0.3
    kReverbReverbLevel = 7,    // mB, -10000-2000
    kReverbReverbDelay = 8,    // s, 0-0.1 (after the reflections)
    kReverbDiffusion = 9,      // %, 0-100
    kReverbDensity = 10,       // %, 0-100
    kReverbHFReference = 11,   // Hz, 20-20000
    kReverbRoomLF = 12,        // mB, -10000-0, at the LF reference
    kReverbLFReference = 13,   // Hz, 20-1000
    kReverbParameterCount = 14,
};

// A 3D reverb's room (the kit's 80-byte record; levels in millibels).
struct ReverbProperties
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned Flags;
};
static_assert(sizeof(ReverbProperties) == 80, "the kit's reverb record");

// A channel's reverb send: its direct level and its level into the 3D
// reverbs (millibels; -10000 is off). Flags and connection point unused.
struct ReverbChannelProperties
{
    int Direct;
    int Room;
    unsigned Flags;
    DSP* ConnectionPoint;
};

// Windows of getSpectrum.
enum FFTWindow
{
    kFFTWindowRect = 0,
    kFFTWindowTriangle = 1,
    kFFTWindowHamming = 2,
    kFFTWindowHanning = 3,
    kFFTWindowBlackman = 4,
    kFFTWindowBlackmanHarris = 5,
};
// Wave data: at most this many values a call; spectra: a power of two from
// 64 to half of it.
enum
{
    kMaxWaveDataValues = 16384
};

struct Vector
{
    float x, y, z;
};

// A channel: a handle to a voice (see the top). Default-made: no channel.
class Channel
{
public:
    Channel() = default;
    explicit operator bool() const { return m_Handle != 0; }
    bool operator==(const Channel& other) const { return m_System == other.m_System && m_Handle == other.m_Handle; }
    bool operator!=(const Channel& other) const { return !(*this == other); }

    Result stop();
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result isPlaying(bool* playing);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setFrequency(float frequency);
    Result getFrequency(float* frequency);
    Result setPan(float pan);
    Result getPan(float* pan);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    Result setPriority(int priority);
    Result getPriority(int* priority);
    Result setDelay(int delayType, unsigned clockHigh, unsigned clockLow);
    Result getDelay(int delayType, unsigned* clockHigh, unsigned* clockLow);
    Result setPosition(unsigned position, unsigned timeUnit);
    Result getPosition(unsigned* position, unsigned timeUnit);
    Result setMode(unsigned mode);
    Result getMode(unsigned* mode);
    Result setChannelGroup(ChannelGroup* group);
    Result getChannelGroup(ChannelGroup** group);
    Result set3DAttributes(const Vector* position, const Vector* velocity);
    Result get3DAttributes(Vector* position, Vector* velocity);
    Result set3DMinMaxDistance(float minDistance, float maxDistance);
    Result get3DMinMaxDistance(float* minDistance, float* maxDistance);
    Result set3DDopplerLevel(float level);
    Result set3DPanLevel(float level);
    Result set3DSpread(float angle);
    Result set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    Result set3DConeOrientation(const Vector* orientation);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getCurrentSound(Sound** sound);
    Result getIndex(int* index);
    Result setReverbProperties(const ReverbChannelProperties* properties);
    Result getReverbProperties(ReverbChannelProperties* properties);
    // The channel's last `count` output values of one of its channels, oldest
    // first (zeros before it played that long), and their spectrum:
    // magnitudes of `count` bins from 0 to half the output rate over the
    // last 2 x count values, a full-scale sine peaking at 1. The history is
    // kept from the first request on.
    Result getWaveData(float* data, int count, int channelOffset);
    Result getSpectrum(float* data, int count, int channelOffset, int window);
    // The gain the kit applies from 3D (roll-off, cone), as last worked out
    // by update; 1 for a 2D channel.
    Result getAudibility(float* audibility);

private:
    friend class System;
    friend struct SystemImpl;
    Channel(System* system, uint64_t handle) : m_System(system), m_Handle(handle) {}
    System* m_System = nullptr;
    uint64_t m_Handle = 0;
};

// The roll-off callback: the gain (0-1) of a 3D channel at a distance.
typedef float (*RolloffCallback)(Channel* channel, float distance);
typedef Result (*SystemCallback)(System* system, int type, void* data1, void* data2);

typedef void* (*MemoryAllocCallback)(unsigned size, unsigned type);
typedef void* (*MemoryReallocCallback)(void* pointer, unsigned size, unsigned type);
typedef void (*MemoryFreeCallback)(void* pointer, unsigned type);

// File callbacks of a sound read through the caller (createSound with them
// set in the creation record).
typedef Result (*FileOpenCallback)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
typedef Result (*FileCloseCallback)(void* handle, void* userData);
typedef Result (*FileReadCallback)(void* handle, void* buffer, unsigned sizeBytes, unsigned* bytesRead, void* userData);
typedef Result (*FileSeekCallback)(void* handle, unsigned position, void* userData);
// User sounds: fill `length` bytes of PCM in the sound's format; set the read
// position (in the time unit given).
typedef Result (*PCMReadCallback)(Sound* sound, void* data, unsigned length);
typedef Result (*PCMSetPositionCallback)(Sound* sound, int subsound, unsigned position, unsigned timeUnit);

// The creation record of createSound (all zero: nothing given).
struct CreateSoundExInfo
{
    int cbsize;                 // sizeof(CreateSoundExInfo)
    unsigned length;            // bytes of memory data, of a user sound, or of the file part read
    unsigned fileOffset;        // where the sound starts in its file
    int numChannels;            // raw and user sounds
    int defaultFrequency;       // raw and user sounds; the default frequency of others when set
    int format;                 // SoundFormat of raw and user sounds
    unsigned decodeBufferSize;  // stream decode block in sample frames (0: the kit's)
    int suggestedSoundType;     // SoundType to try first
    PCMReadCallback pcmReadCallback;
    PCMSetPositionCallback pcmSetPositionCallback;
    FileOpenCallback fileUserOpen;
    FileCloseCallback fileUserClose;
    FileReadCallback fileUserRead;
    FileSeekCallback fileUserSeek;
    void* userData;             // the sound's user data
};

// A custom DSP unit.
struct DSPState
{
    DSP* instance;
    void* pluginData;
};
typedef Result (*DSPReadCallback)(DSPState* state, float* inBuffer, float* outBuffer, unsigned length, int inChannels,
                                  int outChannels);
struct DSPDescription
{
    char name[32];
    unsigned version;
    int channels; // 0: follows its input
    DSPReadCallback read;
    void* userData;
};

class Sound
{
public:
    Result release();
    Result getFormat(int* type, int* format, int* channels, int* bits);
    Result getDefaults(float* frequency, float* volume, float* pan, int* priority);
    Result setDefaults(float frequency, float volume, float pan, int priority);
    Result getLength(unsigned* length, unsigned timeUnit);
    Result getMode(unsigned* mode);
    Result setMode(unsigned mode);
    // Sample data in the sound's own format; the second region is always
    // empty here (a sample is one block). Streams refuse (kErrBadCommand).
    Result lock(unsigned offset, unsigned length, void** pointer1, void** pointer2, unsigned* length1,
                unsigned* length2);
    Result unlock(void* pointer1, void* pointer2, unsigned length1, unsigned length2);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    Result getSystemObject(System** system);

protected:
    Sound() = default;
    ~Sound() = default;
};

class ChannelGroup
{
public:
    Result release();
    Result addGroup(ChannelGroup* group);
    Result getParentGroup(ChannelGroup** group);
    Result getNumGroups(int* count);
    Result getGroup(int index, ChannelGroup** group);
    Result setVolume(float volume);
    Result getVolume(float* volume);
    Result setPaused(bool paused);
    Result getPaused(bool* paused);
    Result setMute(bool mute);
    Result getMute(bool* mute);
    // Appends the unit to the group's chain (the unit leaves any other place
    // first); the chain runs oldest first.
    Result addDSP(DSP* dsp, void* connection);
    Result getNumChannels(int* count);
    Result getName(char* name, int length);
    // The group's mix as Channel::getWaveData and getSpectrum give a channel's.
    Result getWaveData(float* data, int count, int channelOffset);
    Result getSpectrum(float* data, int count, int channelOffset, int window);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class DSP
{
public:
    Result release();
    // Takes the unit out of the chain or channel it is in.
    Result remove();
    Result setBypass(bool bypass);
    Result getBypass(bool* bypass);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setUserData(void* userData);
    Result getUserData(void** userData);
    // The kit's own units' parameters (kErrInvalidParam for an index it lacks
    // or a custom unit); values are clamped to the parameter's range.
    Result setParameter(int index, float value);
    Result getParameter(int index, float* value);
    Result getType(int* type);

protected:
    DSP() = default;
    ~DSP() = default;
};

class Reverb
{
public:
    Result release();
    Result set3DAttributes(const Vector* position, float minDistance, float maxDistance);
    Result get3DAttributes(Vector* position, float* minDistance, float* maxDistance);
    Result setProperties(const ReverbProperties* properties);
    Result getProperties(ReverbProperties* properties);
    Result setActive(bool active);
    Result getActive(bool* active);
    Result setUserData(void* userData);
    Result getUserData(void** userData);

protected:
    Reverb() = default;
    ~Reverb() = default;
};

// Seconds of a clock the non-real-time outputs follow (tests): each update
// mixes the frames from the last update's reading to this one.
class NonRealtimeClock
{
public:
    virtual ~NonRealtimeClock() = default;
    virtual double GetSeconds() = 0;
};

class System
{
public:
    Result release();

    Result setOutput(int output);
    Result getOutput(int* output);
    Result getNumDrivers(int* count);
    Result getDriverInfo(int id, char* name, int nameLength);
    Result getDriverCaps(int id, unsigned* caps, int* controlPanelOutputRate, int* speakerMode);
    Result setDriver(int driver);
    Result getDriver(int* driver);
    Result setSpeakerMode(int speakerMode);
    Result getSpeakerMode(int* speakerMode);
    Result setSoftwareFormat(int sampleRate, int format, int outputChannels, int maxInputChannels, int resampler);
    Result getSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* maxInputChannels, int* resampler,
                             int* bits);
    Result setDSPBufferSize(unsigned bufferLength, int bufferCount);
    Result getDSPBufferSize(unsigned* bufferLength, int* bufferCount);
    Result setStreamBufferSize(unsigned size, unsigned timeUnit);
    Result setCallback(SystemCallback callback);
    Result set3DRolloffCallback(RolloffCallback callback);
    Result set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    Result get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale);
    Result set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                   const Vector* up);
    Result get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up);
    // The clock the non-real-time outputs follow; null: one DSP buffer per
    // update. Not owned.
    Result setNonRealtimeClock(NonRealtimeClock* clock);

    // extraDriverData: the WAV file's path (UTF-8) for the WAV writers.
    Result init(int maxChannels, unsigned flags, void* extraDriverData);
    Result close();
    Result update();

    Result getMasterChannelGroup(ChannelGroup** group);
    Result createChannelGroup(const char* name, ChannelGroup** group);
    Result createSound(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound);
    Result createStream(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound);
    Result createDSP(const DSPDescription* description, DSP** dsp);
    // One of the kit's own units (DSPType), bypassed: no; active: yes.
    Result createDSPByType(int type, DSP** dsp);
    // A 3D reverb, active, at the origin with radii 0 and 0 (no effect until
    // placed) and the generic room.
    Result createReverb(Reverb** reverb);
    Result playSound(int channelIndex, Sound* sound, bool paused, Channel* channel);
    Result playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel);
    Result getDSPClock(unsigned* high, unsigned* low);
    Result getChannelsPlaying(int* count);

    Result getRecordNumDrivers(int* count);
    Result getRecordDriverInfo(int id, char* name, int nameLength);
    Result getRecordDriverCaps(int id, unsigned* caps, int* minFrequency, int* maxFrequency);
    // Records from the driver into the sample (made with kModeOpenUser and a
    // length: its format, channels and frequency are the recording's), from
    // its start, wrapping when looping, else ending at its end. Written in
    // update.
    Result recordStart(int id, Sound* sound, bool loop);
    Result recordStop(int id);
    // Where the next recorded frame goes, in frames.
    Result getRecordPosition(int id, unsigned* position);
    Result isRecording(int id, bool* recording);

    Result setUserData(void* userData);
    Result getUserData(void** userData);

protected:
    System() = default;
    ~System() = default;
};

Result System_Create(System** system);
// Routes the kit's allocations (every memory type in typeFlags) through the
// callbacks; before System_Create. Null callbacks: the C library's.
Result Memory_Initialize(void* pool, int poolLength, MemoryAllocCallback allocate, MemoryReallocCallback reallocate,
                         MemoryFreeCallback release, unsigned typeFlags);
Result Debug_SetLevel(unsigned level);
} // namespace AudioKit
