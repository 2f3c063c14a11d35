// The internal calls of audio: AudioSettings, AudioClip, AudioListener,
// AudioSource, Microphone, AudioReverbZone and the six filter components.
// The audio module registers them (the module's binding function); the
// registration walk sees them with the other units.
//
// Instance calls resolve their receiver first (a missing one raises
// NullReferenceException and the call returns at once), except that the
// warnings of set_pitch and Play are logged before. Static calls act on the
// AudioManager of manager slot 3 and do nothing without one. The filters'
// setters store the field and call the component's Update, which sends the
// values to its kit unit. Main thread; the user clips' script calls, which
// the kit makes on its threads, come through the clip host at the end.

#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineAudioBindings
{
using Scripting::GetReceiver;

// The answer may be null, so each caller below tests it and falls back to zero, false, null or no
// action. It is fetched again at each call and not stored in this unit.
AudioManager* Manager()
{
    return GetAudioManagerPtr();
}

// Gives the address of the first float inside the managed array itself, so what native code writes
// there is what the script sees. A null or empty array gives null, which lets callers use this as
// their one test before they ask for the length.
float* FloatsOf(MonoArray* array)
{
    return Scripting::GetArrayLengthOrZero(array) > 0
               ? static_cast<float*>(Scripting::GetArrayElementAddress(array, sizeof(float), 0))
               : nullptr;
}

// ---- AudioSettings ----------------------------------------------------------------

int get_driverCaps()
{
    AudioManager* manager = Manager();
    return manager ? manager->GetDriverSpeakerMode() : 0;
}

int get_speakerMode()
{
    AudioManager* manager = Manager();
    return manager ? manager->GetSpeakerMode() : 0;
}

void set_speakerMode(int mode)
{
    if (AudioManager* manager = Manager())
        manager->SetSpeakerMode(mode);
}

// Returned as a double, the type that Source_PlayScheduled and the two scheduled-time calls take,
// so a script can add an offset to this clock and hand the sum back without narrowing it to float.
double get_dspTime()
{
    AudioManager* manager = Manager();
    return manager ? manager->GetDSPTime() : 0.0;
}

int get_outputSampleRate()
{
    AudioManager* manager = Manager();
    return manager ? manager->GetOutputSampleRate() : 0;
}

void set_outputSampleRate(int rate)
{
    AudioManager* manager = Manager();
    // A rate equal to the current one is dropped here, so the manager's setter runs only for a
    // real change. With 48000 in use, setting 48000 does nothing and setting 44100 reaches the
    // manager.
    if (manager && rate != manager->GetOutputSampleRate())
        manager->SetOutputSampleRate(rate);
}

// Both results leave through pointers to the script's variables. Without a manager the function
// returns before it writes, so the variables keep what they held.
void GetDSPBufferSize(int* bufferLength, int* numBuffers)
{
    AudioManager* manager = Manager();
    if (!manager)
        return;
    // The manager fills an unsigned length while the script's variable is an int, so the values
    // pass through locals and the length is converted on the way out.
    unsigned length = 0;
    int count = 0;
    manager->GetDSPBufferSize(length, count);
    *bufferLength = int(length);
    *numBuffers = count;
}

void SetDSPBufferSize(int bufferLength, int numBuffers)
{
    if (AudioManager* manager = Manager())
        manager->SetDSPBufferSize(bufferLength, numBuffers);
}

// ---- AudioListener ----------------------------------------------------------------

float Listener_get_volume()
{
    AudioManager* manager = Manager();
    return manager ? manager->GetVolume() : 0.0f;
}

// The volume belongs to the manager and not to a listener object, so this call and its getter take
// no receiver and work without any AudioListener in the scene. The pause pair below is built the
// same way.
void Listener_set_volume(float volume)
{
    if (AudioManager* manager = Manager())
        manager->SetVolume(volume);
}

bool Listener_get_pause()
{
    AudioManager* manager = Manager();
    return manager && manager->GetPause();
}

void Listener_set_pause(bool pause)
{
    if (AudioManager* manager = Manager())
        manager->SetPause(pause);
}

// Unlike volume and pause, the update mode is kept by each listener, so this pair resolves a
// receiver. The mode crosses as a plain int, and 0 is also the answer when there is no receiver.
int Listener_get_velocityUpdateMode(MonoObject* self)
{
    AudioListener* listener = GetReceiver<AudioListener>(self);
    return listener ? listener->GetVelocityUpdateMode() : 0;
}

void Listener_set_velocityUpdateMode(MonoObject* self, int mode)
{
    if (AudioListener* listener = GetReceiver<AudioListener>(self))
        listener->SetVelocityUpdateMode(mode);
}

// The master group's mix, when the kit gives it.
AudioKit::ChannelGroup* MasterGroup()
{
    // The tests run left to right and stop at the first failure: the manager must exist before its
    // system is asked for, and the system before its master group. A result other than kOK gives
    // null even if the kit wrote to the pointer.
    AudioManager* manager = Manager();
    AudioKit::ChannelGroup* master = nullptr;
    if (!manager || !manager->GetSystem() || manager->GetSystem()->getMasterChannelGroup(&master) != AudioKit::kOK)
        return nullptr;
    return master;
}

// Fills the script's array with the master group's output for one channel. The array's length sets
// how many values are asked for: an array of 1024 floats asks for 1024. Without a master group or
// with an empty array nothing is written, so old contents stay.
void Listener_GetOutputDataHelper(MonoArray* samples, int channel)
{
    AudioKit::ChannelGroup* master = MasterGroup();
    // FloatsOf is tested before GetArrayLength is called, so the length is read only from an array
    // known to be there and to hold at least one element.
    if (master && FloatsOf(samples))
        master->getWaveData(FloatsOf(samples), Scripting::GetArrayLength(samples), channel);
}

// Same path as the output data, with the window passed on to the kit as a bare int. No range check
// is made here on the channel, the window or the array's length, and the kit's result is not
// reported to the script.
void Listener_GetSpectrumDataHelper(MonoArray* samples, int channel, int window)
{
    AudioKit::ChannelGroup* master = MasterGroup();
    if (master && FloatsOf(samples))
        master->getSpectrum(FloatsOf(samples), Scripting::GetArrayLength(samples), channel, window);
}

// ---- AudioClip --------------------------------------------------------------------

MonoObject* Clip_Construct_Internal()
{
    // Makes the native object first and its managed wrapper last. No name, length or format is
    // given here; those come through Clip_Init_Internal, which needs the wrapper this call returns
    // as its receiver.
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return nullptr;
    // The reset comes before the wrapper is made, so the script never sees the clip in the state
    // in which Produce left it.
    clip->Reset();
    return Scripting::ScriptingWrapperFor(clip);
}

// Passes the script's description of the clip on unchanged: the length counts samples and the
// frequency is a separate value. No argument is checked in this function.
void Clip_Init_Internal(MonoObject* self, MonoString* name, int lengthSamples, int channels, int frequency, bool threeD,
                        bool stream)
{
    if (AudioClip* clip = GetReceiver<AudioClip>(self))
        clip->Init_Internal(Scripting::ToStdString(name), lengthSamples, channels, frequency, threeD, stream);
}

float Clip_get_length(MonoObject* self)
{
    AudioClip* clip = GetReceiver<AudioClip>(self);
    return clip ? clip->GetLength() : 0.0f;
}

int Clip_get_samples(MonoObject* self)
{
    AudioClip* clip = GetReceiver<AudioClip>(self);
    // The native count is converted to the int that scripts see. Clip_SetData compares its offset
    // with this same count.
    return clip ? int(clip->GetSampleCount()) : 0;
}

int Clip_get_channels(MonoObject* self)
{
    AudioClip* clip = GetReceiver<AudioClip>(self);
    return clip ? clip->GetChannelCount() : 0;
}

int Clip_get_frequency(MonoObject* self)
{
    AudioClip* clip = GetReceiver<AudioClip>(self);
    return clip ? clip->GetFrequency() : 0;
}

// A missing receiver answers false, so a script that waits for the clip sees it as not ready.
bool Clip_get_isReadyToPlay(MonoObject* self)
{
    AudioClip* clip = GetReceiver<AudioClip>(self);
    return clip && clip->ReadyToPlay();
}

void Clip_GetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    AudioClip* clip = GetReceiver<AudioClip>(self);
    if (!clip)
        return;
    // A clip without channels (no sound loaded) has no whole frames to
    // give: nothing is written.
    const int channels = clip->GetChannelCount();
    if (channels <= 0 || !FloatsOf(data))
        return;
    // The native call counts frames, not floats, so the array's length is divided by the channels.
    // An array of 4096 floats on a stereo clip asks for 2048 frames; one of 5 floats asks for 2,
    // and the fifth float is outside the request.
    clip->GetData(FloatsOf(data), unsigned(Scripting::GetArrayLength(data)) / unsigned(channels), unsigned(offsetSamples));
}

// Checks from the cheapest to the one that needs the array: sign of the offset, receiver, offset
// against the clip, then data. Each refusal returns at once, so the clip is not written in part.
void Clip_SetData(MonoObject* self, MonoArray* data, int offsetSamples)
{
    // This runs before the receiver is resolved, so a negative offset on a missing clip raises the
    // argument error. It also makes the later conversions to unsigned keep the value; -1 would
    // otherwise turn into the largest unsigned number.
    if (offsetSamples < 0)
    {
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
        return;
    }
    AudioClip* clip = GetReceiver<AudioClip>(self);
    if (!clip)
        return;
    // The offset must lie inside the clip: with 1000 samples 999 is accepted and 1000 is refused.
    // A clip of 0 samples refuses offset 0 too, since 0 >= 0.
    if (unsigned(offsetSamples) >= clip->GetSampleCount())
    {
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid offsetSamples");
        return;
    }
    // A null array and one of length 0 look the same to FloatsOf, so both raise this error.
    // Clip_GetData differs: there the same input ends the call silently.
    if (!FloatsOf(data))
    {
        Scripting::RaiseArgumentException("AudioClip.SetData failed; invalid data");
        return;
    }
    // The second argument is whole frames, so 6 floats on a stereo clip give 3. The conversion to
    // unsigned cannot wrap here because negative offsets have been refused above.
    clip->SetData(FloatsOf(data), unsigned(Scripting::GetArrayLength(data)) / unsigned(clip->GetChannelCount()),
                  unsigned(offsetSamples));
}

// ---- AudioSource ------------------------------------------------------------------

#define SOURCE_GET(type, name, expression)                                                                             \
    type Source_get_##name(MonoObject* self)                                                                           \
    {                                                                                                                  \
        AudioSource* source = GetReceiver<AudioSource>(self);                                                          \
        return source ? type(expression) : type();                                                                     \
    }
// The statement is pasted in as text and uses the names source and value from this body, so both
// names are part of the macro's contract. It runs only when the receiver resolved.
#define SOURCE_SET(type, name, statement)                                                                              \
    void Source_set_##name(MonoObject* self, type value)                                                               \
    {                                                                                                                  \
        if (AudioSource* source = GetReceiver<AudioSource>(self))                                                      \
            statement;                                                                                                 \
    }
// Makes the getter and setter pair for properties that need no conversion. Those that need one, or
// that have a handwritten setter, use the two macros above one by one.
#define SOURCE_PROPERTY(type, name, getter, setter)                                                                    \
    SOURCE_GET(type, name, source->getter())                                                                           \
    SOURCE_SET(type, name, source->setter(value))

// Each line defines functions named Source_get_x and Source_set_x, which kEntries must list to
// make them reachable from scripts. Pitch gets only a getter, because its setter checks the value
// and is written out below. timeSamples is converted between the script's int and the native
// unsigned.
SOURCE_PROPERTY(float, volume, GetVolume, SetVolume)
SOURCE_GET(float, pitch, source->GetPitch())
SOURCE_GET(float, time, source->GetTime())
SOURCE_SET(float, time, source->SetTime(value))
SOURCE_GET(int, timeSamples, source->GetTimeSamples())
SOURCE_SET(int, timeSamples, source->SetTimeSamples(unsigned(value)))
SOURCE_PROPERTY(bool, loop, GetLoop, SetLoop)
SOURCE_PROPERTY(bool, ignoreListenerVolume, GetIgnoreListenerVolume, SetIgnoreListenerVolume)
SOURCE_PROPERTY(bool, playOnAwake, GetPlayOnAwake, SetPlayOnAwake)
SOURCE_PROPERTY(bool, ignoreListenerPause, GetIgnoreListenerPause, SetIgnoreListenerPause)
SOURCE_PROPERTY(int, velocityUpdateMode, GetVelocityUpdateMode, SetVelocityUpdateMode)
SOURCE_PROPERTY(float, panLevel, GetPanLevel, SetPanLevel)
SOURCE_PROPERTY(float, spread, GetSpread, SetSpread)
SOURCE_PROPERTY(bool, bypassEffects, GetBypassEffects, SetBypassEffects)
SOURCE_PROPERTY(bool, bypassListenerEffects, GetBypassListenerEffects, SetBypassListenerEffects)
SOURCE_PROPERTY(bool, bypassReverbZones, GetBypassReverbZones, SetBypassReverbZones)
SOURCE_PROPERTY(float, dopplerLevel, GetDopplerLevel, SetDopplerLevel)
SOURCE_PROPERTY(int, priority, GetPriority, SetPriority)
SOURCE_PROPERTY(bool, mute, GetMute, SetMute)
SOURCE_PROPERTY(float, minDistance, GetMinDistance, SetMinDistance)
SOURCE_PROPERTY(float, maxDistance, GetMaxDistance, SetMaxDistance)
SOURCE_PROPERTY(float, pan, GetPan, SetPan)
SOURCE_PROPERTY(int, rolloffMode, GetRolloffMode, SetRolloffMode)
#undef SOURCE_PROPERTY
#undef SOURCE_SET
#undef SOURCE_GET

void Source_set_pitch(MonoObject* self, float value)
{
    // Catches both infinities. The test comes before the receiver is resolved, so a bad value is
    // warned about and dropped without the source being looked up, and the old pitch stays.
    if (std::isinf(value))
    {
        // The receiver goes along only as the object the warning refers to; GetReferenceArgument
        // is used here in place of GetReceiver.
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!",
                            Scripting::GetReferenceArgument(self));
        return;
    }
    // NaN needs its own test, since isinf is false for it. Every comparison with NaN is false as
    // well, so a later range check could let it through.
    if (std::isnan(value))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!",
                            Scripting::GetReferenceArgument(self));
        return;
    }
    // Only finite values get here. Zero and negative pitches are passed on too, as this function
    // sets no range.
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->SetPitch(value);
}

MonoObject* Source_get_clip(MonoObject* self)
{
    AudioSource* source = GetReceiver<AudioSource>(self);
    // A source with no clip hands a null clip to ScriptingWrapperFor, while a missing source
    // returns null without calling it.
    return source ? Scripting::ScriptingWrapperFor(source->GetAudioClip()) : nullptr;
}

void Source_set_clip(MonoObject* self, MonoObject* clip)
{
    // The clip is resolved only once the source is known. Its pointer is passed on untested, so
    // the case of no clip is left to SetAudioClip; Source_PlayOneShot has to test because it
    // passes a reference.
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->SetAudioClip(Scripting::GetObjectArgument<AudioClip>(clip));
}

// The delay counts samples at a fixed 44100 per second, whatever the output rate is. The native
// Play takes one double: the calls here give a delay as zero or below and Source_PlayScheduled
// gives a time as zero or above, so the sign carries the meaning.
void Source_Play(MonoObject* self, uint64_t delay)
{
    // Only a warning: the delay is still honoured below. A plain Play passes 0 and logs nothing.
    if (delay != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            Scripting::GetReferenceArgument(self));
    // A delay of 22050 becomes -(22050 / 44100.0) = -0.5, that is half a second from now. The
    // conversion to double comes first, so the division is not a whole-number one and the minus is
    // not applied to an unsigned value.
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->Play(-(double(delay) / 44100.0));
}

void Source_PlayDelayed(MonoObject* self, float delay)
{
    // The delay is in seconds and is negated like that of Source_Play: 1.5 goes on as -1.5. A
    // negative delay is first raised to 0, or its negation would be positive and be taken for a
    // scheduled time.
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->Play(-double(std::max(delay, 0.0f)));
}

void Source_PlayScheduled(MonoObject* self, double time)
{
    // The mirror image of Source_PlayDelayed: the time stays positive, and a negative one is
    // raised to 0 so that it is not read as a delay. A time of 12.25 goes on as 12.25.
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->Play(std::max(time, 0.0));
}

// Passes the time on as given, without the clamp of Source_PlayScheduled, since this value goes to
// its own native setter and its sign is not used here to tell two meanings apart.
void Source_SetScheduledStartTime(MonoObject* self, double time)
{
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->SetScheduledStartTime(time);
}

void Source_SetScheduledEndTime(MonoObject* self, double time)
{
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->SetScheduledEndTime(time);
}

void Source_Stop(MonoObject* self)
{
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->Stop(true);
}

// The prefix is part of the name scripts bind to, so the entry in kEntries carries it as well.
// Renaming only one side of that string would leave the managed method without its function.
void Source_INTERNAL_CALL_Pause(MonoObject* self)
{
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->Pause();
}

bool Source_get_isPlaying(MonoObject* self)
{
    AudioSource* source = GetReceiver<AudioSource>(self);
    return source && source->IsPlaying();
}

void Source_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    // The clip is looked at before the source, so a call without a clip ends silently even when
    // the source is missing. The test is also needed because PlayOneShot takes the clip by
    // reference, and a null pointer must not be dereferenced.
    AudioClip* played = Scripting::GetObjectArgument<AudioClip>(clip);
    if (!played)
        return;
    if (AudioSource* source = GetReceiver<AudioSource>(self))
        source->PlayOneShot(*played, volumeScale);
}

// The source's counterpart of Listener_GetOutputDataHelper: the array's length is the number of
// values asked for, and a null or empty array ends the call with nothing written.
void Source_GetOutputDataHelper(MonoObject* self, MonoArray* samples, int channel)
{
    AudioSource* source = GetReceiver<AudioSource>(self);
    if (source && FloatsOf(samples))
        source->GetOutputData(FloatsOf(samples), Scripting::GetArrayLength(samples), channel);
}

// Differs from the listener's version only in where the data comes from: the source answers for
// itself, while the listener asks the kit's master group.
void Source_GetSpectrumDataHelper(MonoObject* self, MonoArray* samples, int channel, int window)
{
    AudioSource* source = GetReceiver<AudioSource>(self);
    if (source && FloatsOf(samples))
        source->GetSpectrumData(FloatsOf(samples), Scripting::GetArrayLength(samples), channel, window);
}

// The old roll-off properties: an error each time, getters answer 0.
const char kMinVolumeMessage[] = "minVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
// The texts are shared by the getter and the setter of each property, so both report the same
// words.
const char kMaxVolumeMessage[] = "maxVolume is not supported anymore. Use min-, maxDistance and rolloffMode instead.";
const char kRolloffFactorMessage[] =
    "rolloffFactor is not supported anymore. Use min-, maxDistance and rolloffMode instead.";

// The receiver has no name because it is not used: these calls log and return without resolving
// it, so they raise nothing on a missing source. They stay registered so that scripts which still
// name the properties find a function.
float Source_get_minVolume(MonoObject*)
{
    ErrorString(kMinVolumeMessage);
    return 0.0f;
}
// The value is dropped, so a later read still gives 0.
void Source_set_minVolume(MonoObject*, float)
{
    ErrorString(kMinVolumeMessage);
}
float Source_get_maxVolume(MonoObject*)
{
    ErrorString(kMaxVolumeMessage);
    return 0.0f;
}
void Source_set_maxVolume(MonoObject*, float)
{
    ErrorString(kMaxVolumeMessage);
}
float Source_get_rolloffFactor(MonoObject*)
{
    ErrorString(kRolloffFactorMessage);
    return 0.0f;
}
void Source_set_rolloffFactor(MonoObject*, float)
{
    ErrorString(kRolloffFactorMessage);
}

// ---- Microphone -------------------------------------------------------------------

int DeviceIndex(AudioManager& manager, MonoString* name)
{
    // The one place where a device name becomes an index. Each microphone call looks the name up
    // again, so no index is kept here between calls. The index is passed on untested; what an
    // unknown name gives is decided by the manager.
    return manager.GetRecordDeviceIndex(Scripting::ToStdString(name));
}

// Returns the clip that the manager records into, wrapped for the script. The length is in whole
// seconds and, like the frequency, is passed on unchecked.
MonoObject* Microphone_Start(MonoString* deviceName, bool loop, int lengthSec, int frequency)
{
    AudioManager* manager = Manager();
    if (!manager)
        return nullptr;
    return Scripting::ScriptingWrapperFor(manager->StartRecording(DeviceIndex(*manager, deviceName), loop, lengthSec,
                                                                  frequency));
}

void Microphone_End(MonoString* deviceName)
{
    if (AudioManager* manager = Manager())
        manager->EndRecording(DeviceIndex(*manager, deviceName));
}

bool Microphone_IsRecording(MonoString* deviceName)
{
    AudioManager* manager = Manager();
    // The manager test comes first in the && chain, so DeviceIndex never gets a null reference.
    return manager && manager->IsRecording(DeviceIndex(*manager, deviceName));
}

int Microphone_GetPosition(MonoString* deviceName)
{
    AudioManager* manager = Manager();
    // The native position is converted to int for the script. The 0 given without a manager looks
    // the same as a recording that stands at its start, so Microphone_IsRecording is the call that
    // tells them apart.
    return manager ? int(manager->GetRecordPosition(DeviceIndex(*manager, deviceName))) : 0;
}

// The script's two variables are handed to the manager as they are. Without a manager they are not
// written, so they keep their earlier values.
void Microphone_GetDeviceCaps(MonoString* deviceName, int* minFreq, int* maxFreq)
{
    if (AudioManager* manager = Manager())
        manager->GetRecordDriverCaps(DeviceIndex(*manager, deviceName), minFreq, maxFreq);
}

MonoArray* Microphone_get_devices()
{
    AudioManager* manager = Manager();
    // Without a manager an empty list goes through the same conversion, so the script's array is
    // made in one way in both cases. The explicit vector type gives both branches of the
    // conditional a common type.
    return Scripting::StringVectorToArray(manager ? manager->GetRecordDevices() : std::vector<std::string>());
}

// ---- AudioReverbZone --------------------------------------------------------------

#define ZONE_FIELD(type, name, field)                                                                                  \
    type Zone_get_##name(MonoObject* self)                                                                             \
    {                                                                                                                  \
        AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self);                                                    \
        return zone ? type(zone->GetField(AudioReverbZone::field)) : type();                                           \
    }                                                                                                                  \
    void Zone_set_##name(MonoObject* self, type value)                                                                 \
    {                                                                                                                  \
        if (AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self))                                                \
            zone->SetField(AudioReverbZone::field, float(value));                                                      \
    }
// The zone keeps these values as floats behind one GetField and SetField pair, picked by the
// enumerator. The int properties are converted both ways: -1000 goes in as -1000.0f, and a stored
// 3.9 reads back as 3, since the cast cuts toward zero.
ZONE_FIELD(int, room, kRoom)
ZONE_FIELD(int, roomHF, kRoomHF)
ZONE_FIELD(int, roomLF, kRoomLF)
ZONE_FIELD(float, decayTime, kDecayTime)
ZONE_FIELD(float, decayHFRatio, kDecayHFRatio)
ZONE_FIELD(int, reflections, kReflections)
ZONE_FIELD(int, reverb, kReverb)
ZONE_FIELD(float, HFReference, kHFReference)
ZONE_FIELD(float, LFReference, kLFReference)
ZONE_FIELD(float, roomRolloffFactor, kRoomRolloffFactor)
ZONE_FIELD(float, diffusion, kDiffusion)
ZONE_FIELD(float, density, kDensity)
#undef ZONE_FIELD

// The two delays read back truncated toward zero; the reflections delay is
// also stored so, the reverb delay as given.
float Zone_get_reflectionsDelay(MonoObject* self)
{
    // Written out by hand because ZONE_FIELD does not cut a float property to a whole number. A
    // stored 0.04 reads as 0 and a stored 2.9 as 2.
    AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self);
    return zone ? std::trunc(zone->GetField(AudioReverbZone::kReflectionsDelay)) : 0.0f;
}
void Zone_set_reflectionsDelay(MonoObject* self, float value)
{
    // Cut before it is stored, so 1.7 reaches the zone as 1.0 and the fraction is lost for the
    // zone too, not just for the reader.
    if (AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self))
        zone->SetField(AudioReverbZone::kReflectionsDelay, std::trunc(value));
}
float Zone_get_reverbDelay(MonoObject* self)
{
    AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self);
    return zone ? std::trunc(zone->GetField(AudioReverbZone::kReverbDelay)) : 0.0f;
}
void Zone_set_reverbDelay(MonoObject* self, float value)
{
    // The full value reaches the zone: after 1.7 is set and kept, the zone works with 1.7 while
    // the getter above shows 1. Reading the property and writing it back would therefore store 1.
    if (AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self))
        zone->SetField(AudioReverbZone::kReverbDelay, value);
}

// The distances have accessors of their own in the zone and do not go through GetField, so they
// are written out and not made by ZONE_FIELD.
float Zone_get_minDistance(MonoObject* self)
{
    AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self);
    return zone ? zone->GetMinDistance() : 0.0f;
}
void Zone_set_minDistance(MonoObject* self, float value)
{
    if (AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self))
        zone->SetMinDistance(value);
}
float Zone_get_maxDistance(MonoObject* self)
{
    AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self);
    return zone ? zone->GetMaxDistance() : 0.0f;
}
void Zone_set_maxDistance(MonoObject* self, float value)
{
    if (AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self))
        zone->SetMaxDistance(value);
}
int Zone_get_reverbPreset(MonoObject* self)
{
    AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self);
    return zone ? zone->GetReverbPreset() : 0;
}
// The preset is a plain int here and no range is checked. Unlike the single fields it goes through
// its own native call, and any effect on those fields is up to that call.
void Zone_set_reverbPreset(MonoObject* self, int preset)
{
    if (AudioReverbZone* zone = GetReceiver<AudioReverbZone>(self))
        zone->SetReverbPreset(preset);
}

// ---- filters ----------------------------------------------------------------------

#define FILTER_PROPERTY(Class, prefix, name, getter, setter)                                                           \
    float prefix##_get_##name(MonoObject* self)                                                                        \
    {                                                                                                                  \
        Class* filter = GetReceiver<Class>(self);                                                                      \
        return filter ? float(filter->getter) : 0.0f;                                                                  \
    }                                                                                                                  \
    void prefix##_set_##name(MonoObject* self, float value)                                                            \
    {                                                                                                                  \
        if (Class* filter = GetReceiver<Class>(self))                                                                  \
        {                                                                                                              \
            filter->setter;                                                                                            \
            filter->Update();                                                                                          \
        }                                                                                                              \
    }
// The getter and setter arguments are whole call expressions pasted after filter->, which lets
// indexed values and conversions share one macro. The property names are pasted into the function
// names and must match the entries in kEntries, odd spelling included. The echo delay is held
// unsigned: -5 is raised to 0 and 250.7 is cut to 250. The chorus numbers 0 to 6 are its value
// slots, so a getter and its setter must use the same one.
FILTER_PROPERTY(AudioLowPassFilter, LowPass, cutoffFrequency, GetCutoffFrequency(), SetCutoffFrequency(value))
FILTER_PROPERTY(AudioLowPassFilter, LowPass, lowpassResonaceQ, GetLowpassResonanceQ(), SetLowpassResonanceQ(value))
FILTER_PROPERTY(AudioHighPassFilter, HighPass, cutoffFrequency, GetCutoffFrequency(), SetCutoffFrequency(value))
FILTER_PROPERTY(AudioHighPassFilter, HighPass, highpassResonaceQ, GetHighpassResonanceQ(), SetHighpassResonanceQ(value))
FILTER_PROPERTY(AudioDistortionFilter, Distortion, distortionLevel, GetDistortionLevel(), SetDistortionLevel(value))
FILTER_PROPERTY(AudioEchoFilter, Echo, delay, GetDelay(), SetDelay(unsigned(std::max(value, 0.0f))))
FILTER_PROPERTY(AudioEchoFilter, Echo, decayRatio, GetDecayRatio(), SetDecayRatio(value))
FILTER_PROPERTY(AudioEchoFilter, Echo, dryMix, GetDryMix(), SetDryMix(value))
FILTER_PROPERTY(AudioEchoFilter, Echo, wetMix, GetWetMix(), SetWetMix(value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, dryMix, GetValue(0), SetValue(0, value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, wetMix1, GetValue(1), SetValue(1, value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, wetMix2, GetValue(2), SetValue(2, value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, wetMix3, GetValue(3), SetValue(3, value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, delay, GetValue(4), SetValue(4, value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, rate, GetValue(5), SetValue(5, value))
FILTER_PROPERTY(AudioChorusFilter, Chorus, depth, GetValue(6), SetValue(6, value))
#define REVERB_PROPERTY(name, field)                                                                                   \
    FILTER_PROPERTY(AudioReverbFilter, Reverb, name, GetValue(AudioReverbFilter::field),                                \
                    SetValue(AudioReverbFilter::field, value))
REVERB_PROPERTY(dryLevel, kDryLevel)
REVERB_PROPERTY(room, kRoom)
REVERB_PROPERTY(roomHF, kRoomHF)
REVERB_PROPERTY(roomRolloff, kRoomRolloff)
REVERB_PROPERTY(decayTime, kDecayTime)
REVERB_PROPERTY(decayHFRatio, kDecayHFRatio)
REVERB_PROPERTY(reflectionsLevel, kReflectionsLevel)
REVERB_PROPERTY(reflectionsDelay, kReflectionsDelay)
REVERB_PROPERTY(reverbLevel, kReverbLevel)
REVERB_PROPERTY(reverbDelay, kReverbDelay)
REVERB_PROPERTY(diffusion, kDiffusion)
REVERB_PROPERTY(density, kDensity)
REVERB_PROPERTY(hfReference, kHFReference)
REVERB_PROPERTY(roomLF, kRoomLF)
REVERB_PROPERTY(lFReference, kLFReference)
#undef REVERB_PROPERTY
#undef FILTER_PROPERTY

int Reverb_get_reverbPreset(MonoObject* self)
{
    // The preset is an int, while FILTER_PROPERTY makes only float functions, so this pair is
    // written by hand.
    AudioReverbFilter* filter = GetReceiver<AudioReverbFilter>(self);
    return filter ? filter->GetReverbPreset() : 0;
}

void Reverb_set_reverbPreset(MonoObject* self, int preset)
{
    // The call ends with SetReverbPreset; the explicit Update that FILTER_PROPERTY adds to its
    // setters is not part of this one.
    if (AudioReverbFilter* filter = GetReceiver<AudioReverbFilter>(self))
        filter->SetReverbPreset(preset);
}

// ---- the user clips' script calls -------------------------------------------------

// "InvokePCMReaderCallback_Internal" (float[]) and
// "InvokePCMSetPositionCallback_Internal" (int) of the managed AudioClip, on
// the kit's stream thread (or inside createSound on the main thread), with
// the thread attached to the runtime for the call; the samples pass through
// the manager's script buffer A.
class ManagedClipHost : public AudioClipScriptHost
{
public:
    // Must succeed before Read or SetPosition is called, since they use the methods and the domain
    // stored here without testing them. The clip argument has no name because the lookup is by
    // class: the result holds for every clip.
    bool Resolve(AudioClip&) override
    {
        // A class that is not found ends the lookup early and leaves the three fields as they
        // were.
        MonoClass* klass = Scripting::GetEngineClass("AudioClip", true);
        if (!klass)
            return false;
        // The last argument is the number of parameters, and Mono matches on name and count. Both
        // callbacks take one.
        m_Read = KAVIO_RUNTIME.mono_class_get_method_from_name(klass, "InvokePCMReaderCallback_Internal", 1);
        m_SetPosition = KAVIO_RUNTIME.mono_class_get_method_from_name(klass, "InvokePCMSetPositionCallback_Internal", 1);
        // The domain is taken here, on the resolving thread, and kept, because the kit's threads
        // need it to attach before they can make calls into the runtime.
        m_Domain = KAVIO_RUNTIME.mono_domain_get();
        // Both methods are needed: with just one of them found the answer is false, although the
        // fields have been written.
        return m_Read && m_SetPosition;
    }
    // Fills samples with count floats from the clip's script. On every false return the kit's
    // buffer has not been written by this function, so the caller must handle it; the copy comes
    // last, after the script has returned without an exception.
    bool Read(AudioClip& clip, float* samples, int count) override
    {
        // Declared first so that it lives until the function returns: the wrapper, the invoke, the
        // exception log and the copy out of the managed array all happen while the thread is
        // attached.
        Attachment attachment(m_Domain);
        if (!attachment.IsUsable())
            return false;
        AudioManager* manager = GetAudioManagerPtr();
        // Each step needs the one before it, so a missing manager, missing buffers or missing
        // array all fall through to the single test of the wrapper below.
        AudioScriptBuffers* buffers = manager ? manager->GetScriptBuffers() : nullptr;
        MonoArray* array = buffers ? buffers->Present(false, count) : nullptr;
        // The wrapper is the object the callback runs on. It is asked for only when there is an
        // array to fill, and its null stands for any failure in the chain.
        MonoObject* wrapper = array ? Scripting::ScriptingWrapperFor(&clip) : nullptr;
        if (!wrapper)
            return false;
        // An array is a reference type, so the argument slot holds the object pointer itself.
        // SetPosition below passes an int and needs its address instead.
        void* arguments[1] = {array};
        MonoObject* exception = nullptr;
        Scripting::RuntimeInvoke(m_Read, wrapper, arguments, &exception);
        // An exception must not travel into the kit's code, so it is caught by the invoke, logged
        // against the clip's instance ID and turned into false. Values the script had already put
        // into the array are dropped.
        if (exception)
        {
            Scripting::LogException(exception, clip.GetInstanceID());
            return false;
        }
        // The script wrote into the managed array, so the result has to be copied to the kit's
        // memory. The size is in bytes: 512 samples are 512 * 4 = 2048 bytes. The array must hold
        // at least count floats, which is why count was given to Present.
        std::memcpy(samples, Scripting::GetArrayElementAddress(array, sizeof(float), 0), sizeof(float) * size_t(count));
        return true;
    }
    // Tells the script where the stream moved to. It follows the path of Read without the sample
    // buffer: attach, wrap, invoke, and log any exception.
    bool SetPosition(AudioClip& clip, int position) override
    {
        Attachment attachment(m_Domain);
        MonoObject* wrapper = attachment.IsUsable() ? Scripting::ScriptingWrapperFor(&clip) : nullptr;
        if (!wrapper)
            return false;
        // Mono takes a value-type argument by address, so the slot points at the parameter itself,
        // which stays alive until the invoke returns.
        void* arguments[1] = {&position};
        MonoObject* exception = nullptr;
        Scripting::RuntimeInvoke(m_SetPosition, wrapper, arguments, &exception);
        if (exception)
            Scripting::LogException(exception, clip.GetInstanceID());
        // The exception has been logged by now; the caller only learns that the call failed.
        return !exception;
    }

private:
    typedef ScriptCallAttachment Attachment;
    // The three fields are written by Resolve and only read by the two callbacks, which may run on
    // other threads. They depend on the class and not on a clip, so one host serves all clips.
    MonoMethod* m_Read = nullptr;
    MonoMethod* m_SetPosition = nullptr;
    MonoDomain* m_Domain = nullptr;
};
// One static host for the whole unit. RegisterBindingUnit_KavioEngineAudio hands out its address,
// so it has to live as long as clips can call it; it is not const because Resolve stores into it.
ManagedClipHost s_ClipHost;

// Puts a name and its function on one line, so they cannot drift apart as two separate tables
// could. The cast drops the function's signature, so the compiler does not check it against the
// managed declaration.
#define AUDIO_CALL(name, function) {name, reinterpret_cast<const void*>(&function)}
// A pair of the script-side name and the native function behind it, used only to fill Tables.
struct Entry
{
    const char* name;
    const void* function;
};
// The order is free as far as the pairing goes, since each entry carries both halves. A new call
// needs only its function above and one line here; the count and the tables follow from it.
const Entry kEntries[] = {
    AUDIO_CALL("KavioEngine.AudioSettings::get_driverCaps", get_driverCaps),
    AUDIO_CALL("KavioEngine.AudioSettings::get_speakerMode", get_speakerMode),
    AUDIO_CALL("KavioEngine.AudioSettings::set_speakerMode", set_speakerMode),
    AUDIO_CALL("KavioEngine.AudioSettings::get_dspTime", get_dspTime),
    AUDIO_CALL("KavioEngine.AudioSettings::get_outputSampleRate", get_outputSampleRate),
    AUDIO_CALL("KavioEngine.AudioSettings::set_outputSampleRate", set_outputSampleRate),
    AUDIO_CALL("KavioEngine.AudioSettings::GetDSPBufferSize", GetDSPBufferSize),
    AUDIO_CALL("KavioEngine.AudioSettings::SetDSPBufferSize", SetDSPBufferSize),
    AUDIO_CALL("KavioEngine.AudioListener::get_volume", Listener_get_volume),
    AUDIO_CALL("KavioEngine.AudioListener::set_volume", Listener_set_volume),
    AUDIO_CALL("KavioEngine.AudioListener::get_pause", Listener_get_pause),
    AUDIO_CALL("KavioEngine.AudioListener::set_pause", Listener_set_pause),
    AUDIO_CALL("KavioEngine.AudioListener::get_velocityUpdateMode", Listener_get_velocityUpdateMode),
    AUDIO_CALL("KavioEngine.AudioListener::set_velocityUpdateMode", Listener_set_velocityUpdateMode),
    AUDIO_CALL("KavioEngine.AudioListener::GetOutputDataHelper", Listener_GetOutputDataHelper),
    AUDIO_CALL("KavioEngine.AudioListener::GetSpectrumDataHelper", Listener_GetSpectrumDataHelper),
    AUDIO_CALL("KavioEngine.AudioClip::Construct_Internal", Clip_Construct_Internal),
    AUDIO_CALL("KavioEngine.AudioClip::Init_Internal", Clip_Init_Internal),
    AUDIO_CALL("KavioEngine.AudioClip::get_length", Clip_get_length),
    AUDIO_CALL("KavioEngine.AudioClip::get_samples", Clip_get_samples),
    AUDIO_CALL("KavioEngine.AudioClip::get_channels", Clip_get_channels),
    AUDIO_CALL("KavioEngine.AudioClip::get_frequency", Clip_get_frequency),
    AUDIO_CALL("KavioEngine.AudioClip::get_isReadyToPlay", Clip_get_isReadyToPlay),
    AUDIO_CALL("KavioEngine.AudioClip::GetData", Clip_GetData),
    AUDIO_CALL("KavioEngine.AudioClip::SetData", Clip_SetData),
    AUDIO_CALL("KavioEngine.AudioSource::get_volume", Source_get_volume),
    AUDIO_CALL("KavioEngine.AudioSource::set_volume", Source_set_volume),
    AUDIO_CALL("KavioEngine.AudioSource::get_pitch", Source_get_pitch),
    AUDIO_CALL("KavioEngine.AudioSource::set_pitch", Source_set_pitch),
    AUDIO_CALL("KavioEngine.AudioSource::get_time", Source_get_time),
    AUDIO_CALL("KavioEngine.AudioSource::set_time", Source_set_time),
    AUDIO_CALL("KavioEngine.AudioSource::get_timeSamples", Source_get_timeSamples),
    AUDIO_CALL("KavioEngine.AudioSource::set_timeSamples", Source_set_timeSamples),
    AUDIO_CALL("KavioEngine.AudioSource::get_clip", Source_get_clip),
    AUDIO_CALL("KavioEngine.AudioSource::set_clip", Source_set_clip),
    AUDIO_CALL("KavioEngine.AudioSource::Play", Source_Play),
    AUDIO_CALL("KavioEngine.AudioSource::PlayDelayed", Source_PlayDelayed),
    AUDIO_CALL("KavioEngine.AudioSource::PlayScheduled", Source_PlayScheduled),
    AUDIO_CALL("KavioEngine.AudioSource::SetScheduledStartTime", Source_SetScheduledStartTime),
    AUDIO_CALL("KavioEngine.AudioSource::SetScheduledEndTime", Source_SetScheduledEndTime),
    AUDIO_CALL("KavioEngine.AudioSource::Stop", Source_Stop),
    AUDIO_CALL("KavioEngine.AudioSource::INTERNAL_CALL_Pause", Source_INTERNAL_CALL_Pause),
    AUDIO_CALL("KavioEngine.AudioSource::get_isPlaying", Source_get_isPlaying),
    AUDIO_CALL("KavioEngine.AudioSource::PlayOneShot", Source_PlayOneShot),
    AUDIO_CALL("KavioEngine.AudioSource::get_loop", Source_get_loop),
    AUDIO_CALL("KavioEngine.AudioSource::set_loop", Source_set_loop),
    AUDIO_CALL("KavioEngine.AudioSource::get_ignoreListenerVolume", Source_get_ignoreListenerVolume),
    AUDIO_CALL("KavioEngine.AudioSource::set_ignoreListenerVolume", Source_set_ignoreListenerVolume),
    AUDIO_CALL("KavioEngine.AudioSource::get_playOnAwake", Source_get_playOnAwake),
    AUDIO_CALL("KavioEngine.AudioSource::set_playOnAwake", Source_set_playOnAwake),
    AUDIO_CALL("KavioEngine.AudioSource::get_ignoreListenerPause", Source_get_ignoreListenerPause),
    AUDIO_CALL("KavioEngine.AudioSource::set_ignoreListenerPause", Source_set_ignoreListenerPause),
    AUDIO_CALL("KavioEngine.AudioSource::get_velocityUpdateMode", Source_get_velocityUpdateMode),
    AUDIO_CALL("KavioEngine.AudioSource::set_velocityUpdateMode", Source_set_velocityUpdateMode),
    AUDIO_CALL("KavioEngine.AudioSource::get_panLevel", Source_get_panLevel),
    AUDIO_CALL("KavioEngine.AudioSource::set_panLevel", Source_set_panLevel),
    AUDIO_CALL("KavioEngine.AudioSource::get_spread", Source_get_spread),
    AUDIO_CALL("KavioEngine.AudioSource::set_spread", Source_set_spread),
    AUDIO_CALL("KavioEngine.AudioSource::get_bypassEffects", Source_get_bypassEffects),
    AUDIO_CALL("KavioEngine.AudioSource::set_bypassEffects", Source_set_bypassEffects),
    AUDIO_CALL("KavioEngine.AudioSource::get_bypassListenerEffects", Source_get_bypassListenerEffects),
    AUDIO_CALL("KavioEngine.AudioSource::set_bypassListenerEffects", Source_set_bypassListenerEffects),
    AUDIO_CALL("KavioEngine.AudioSource::get_bypassReverbZones", Source_get_bypassReverbZones),
    AUDIO_CALL("KavioEngine.AudioSource::set_bypassReverbZones", Source_set_bypassReverbZones),
    AUDIO_CALL("KavioEngine.AudioSource::get_dopplerLevel", Source_get_dopplerLevel),
    AUDIO_CALL("KavioEngine.AudioSource::set_dopplerLevel", Source_set_dopplerLevel),
    AUDIO_CALL("KavioEngine.AudioSource::get_priority", Source_get_priority),
    AUDIO_CALL("KavioEngine.AudioSource::set_priority", Source_set_priority),
    AUDIO_CALL("KavioEngine.AudioSource::get_mute", Source_get_mute),
    AUDIO_CALL("KavioEngine.AudioSource::set_mute", Source_set_mute),
    AUDIO_CALL("KavioEngine.AudioSource::get_minDistance", Source_get_minDistance),
    AUDIO_CALL("KavioEngine.AudioSource::set_minDistance", Source_set_minDistance),
    AUDIO_CALL("KavioEngine.AudioSource::get_maxDistance", Source_get_maxDistance),
    AUDIO_CALL("KavioEngine.AudioSource::set_maxDistance", Source_set_maxDistance),
    AUDIO_CALL("KavioEngine.AudioSource::get_pan", Source_get_pan),
    AUDIO_CALL("KavioEngine.AudioSource::set_pan", Source_set_pan),
    AUDIO_CALL("KavioEngine.AudioSource::get_rolloffMode", Source_get_rolloffMode),
    AUDIO_CALL("KavioEngine.AudioSource::set_rolloffMode", Source_set_rolloffMode),
    AUDIO_CALL("KavioEngine.AudioSource::GetOutputDataHelper", Source_GetOutputDataHelper),
    AUDIO_CALL("KavioEngine.AudioSource::GetSpectrumDataHelper", Source_GetSpectrumDataHelper),
    AUDIO_CALL("KavioEngine.AudioSource::get_minVolume", Source_get_minVolume),
    AUDIO_CALL("KavioEngine.AudioSource::set_minVolume", Source_set_minVolume),
    AUDIO_CALL("KavioEngine.AudioSource::get_maxVolume", Source_get_maxVolume),
    AUDIO_CALL("KavioEngine.AudioSource::set_maxVolume", Source_set_maxVolume),
    AUDIO_CALL("KavioEngine.AudioSource::get_rolloffFactor", Source_get_rolloffFactor),
    AUDIO_CALL("KavioEngine.AudioSource::set_rolloffFactor", Source_set_rolloffFactor),
    AUDIO_CALL("KavioEngine.Microphone::Start", Microphone_Start),
    AUDIO_CALL("KavioEngine.Microphone::End", Microphone_End),
    AUDIO_CALL("KavioEngine.Microphone::IsRecording", Microphone_IsRecording),
    AUDIO_CALL("KavioEngine.Microphone::GetPosition", Microphone_GetPosition),
    AUDIO_CALL("KavioEngine.Microphone::GetDeviceCaps", Microphone_GetDeviceCaps),
    AUDIO_CALL("KavioEngine.Microphone::get_devices", Microphone_get_devices),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_minDistance", Zone_get_minDistance),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_minDistance", Zone_set_minDistance),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_maxDistance", Zone_get_maxDistance),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_maxDistance", Zone_set_maxDistance),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_reverbPreset", Zone_get_reverbPreset),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_reverbPreset", Zone_set_reverbPreset),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_room", Zone_get_room),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_room", Zone_set_room),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_roomHF", Zone_get_roomHF),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_roomHF", Zone_set_roomHF),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_roomLF", Zone_get_roomLF),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_roomLF", Zone_set_roomLF),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_decayTime", Zone_get_decayTime),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_decayTime", Zone_set_decayTime),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_decayHFRatio", Zone_get_decayHFRatio),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_decayHFRatio", Zone_set_decayHFRatio),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_reflections", Zone_get_reflections),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_reflections", Zone_set_reflections),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_reflectionsDelay", Zone_get_reflectionsDelay),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_reflectionsDelay", Zone_set_reflectionsDelay),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_reverb", Zone_get_reverb),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_reverb", Zone_set_reverb),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_reverbDelay", Zone_get_reverbDelay),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_reverbDelay", Zone_set_reverbDelay),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_HFReference", Zone_get_HFReference),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_HFReference", Zone_set_HFReference),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_LFReference", Zone_get_LFReference),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_LFReference", Zone_set_LFReference),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_roomRolloffFactor", Zone_get_roomRolloffFactor),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_roomRolloffFactor", Zone_set_roomRolloffFactor),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_diffusion", Zone_get_diffusion),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_diffusion", Zone_set_diffusion),
    AUDIO_CALL("KavioEngine.AudioReverbZone::get_density", Zone_get_density),
    AUDIO_CALL("KavioEngine.AudioReverbZone::set_density", Zone_set_density),
    AUDIO_CALL("KavioEngine.AudioLowPassFilter::get_cutoffFrequency", LowPass_get_cutoffFrequency),
    AUDIO_CALL("KavioEngine.AudioLowPassFilter::set_cutoffFrequency", LowPass_set_cutoffFrequency),
    AUDIO_CALL("KavioEngine.AudioLowPassFilter::get_lowpassResonaceQ", LowPass_get_lowpassResonaceQ),
    AUDIO_CALL("KavioEngine.AudioLowPassFilter::set_lowpassResonaceQ", LowPass_set_lowpassResonaceQ),
    AUDIO_CALL("KavioEngine.AudioHighPassFilter::get_cutoffFrequency", HighPass_get_cutoffFrequency),
    AUDIO_CALL("KavioEngine.AudioHighPassFilter::set_cutoffFrequency", HighPass_set_cutoffFrequency),
    AUDIO_CALL("KavioEngine.AudioHighPassFilter::get_highpassResonaceQ", HighPass_get_highpassResonaceQ),
    AUDIO_CALL("KavioEngine.AudioHighPassFilter::set_highpassResonaceQ", HighPass_set_highpassResonaceQ),
    AUDIO_CALL("KavioEngine.AudioDistortionFilter::get_distortionLevel", Distortion_get_distortionLevel),
    AUDIO_CALL("KavioEngine.AudioDistortionFilter::set_distortionLevel", Distortion_set_distortionLevel),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::get_delay", Echo_get_delay),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::set_delay", Echo_set_delay),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::get_decayRatio", Echo_get_decayRatio),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::set_decayRatio", Echo_set_decayRatio),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::get_dryMix", Echo_get_dryMix),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::set_dryMix", Echo_set_dryMix),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::get_wetMix", Echo_get_wetMix),
    AUDIO_CALL("KavioEngine.AudioEchoFilter::set_wetMix", Echo_set_wetMix),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_dryMix", Chorus_get_dryMix),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_dryMix", Chorus_set_dryMix),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_wetMix1", Chorus_get_wetMix1),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_wetMix1", Chorus_set_wetMix1),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_wetMix2", Chorus_get_wetMix2),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_wetMix2", Chorus_set_wetMix2),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_wetMix3", Chorus_get_wetMix3),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_wetMix3", Chorus_set_wetMix3),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_delay", Chorus_get_delay),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_delay", Chorus_set_delay),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_rate", Chorus_get_rate),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_rate", Chorus_set_rate),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_depth", Chorus_get_depth),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_depth", Chorus_set_depth),
    // The chorus has no feedback: the shared bodies read 0 and ignore writes.
    AUDIO_CALL("KavioEngine.AudioChorusFilter::get_feedback", Scripting::ReturnZeroFloat),
    AUDIO_CALL("KavioEngine.AudioChorusFilter::set_feedback", Scripting::EmptyFunction),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_dryLevel", Reverb_get_dryLevel),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_dryLevel", Reverb_set_dryLevel),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_room", Reverb_get_room),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_room", Reverb_set_room),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_roomHF", Reverb_get_roomHF),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_roomHF", Reverb_set_roomHF),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_roomRolloff", Reverb_get_roomRolloff),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_roomRolloff", Reverb_set_roomRolloff),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_decayTime", Reverb_get_decayTime),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_decayTime", Reverb_set_decayTime),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_decayHFRatio", Reverb_get_decayHFRatio),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_decayHFRatio", Reverb_set_decayHFRatio),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_reflectionsLevel", Reverb_get_reflectionsLevel),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_reflectionsLevel", Reverb_set_reflectionsLevel),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_reflectionsDelay", Reverb_get_reflectionsDelay),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_reflectionsDelay", Reverb_set_reflectionsDelay),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_reverbLevel", Reverb_get_reverbLevel),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_reverbLevel", Reverb_set_reverbLevel),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_reverbDelay", Reverb_get_reverbDelay),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_reverbDelay", Reverb_set_reverbDelay),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_diffusion", Reverb_get_diffusion),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_diffusion", Reverb_set_diffusion),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_density", Reverb_get_density),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_density", Reverb_set_density),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_hfReference", Reverb_get_hfReference),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_hfReference", Reverb_set_hfReference),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_roomLF", Reverb_get_roomLF),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_roomLF", Reverb_set_roomLF),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_lFReference", Reverb_get_lFReference),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_lFReference", Reverb_set_lFReference),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::get_reverbPreset", Reverb_get_reverbPreset),
    AUDIO_CALL("KavioEngine.AudioReverbFilter::set_reverbPreset", Reverb_set_reverbPreset),
};
#undef AUDIO_CALL
// Counted by the compiler, so the tables grow with the list. The array holds no closing nullptr,
// which is why Tables adds one slot.
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

// The unit's two tables, filled once from the entries.
struct Tables
{
    // The registration takes two parallel arrays, as the other units declare them by hand. The
    // extra slot is for the nullptr that ends each one: 3 entries would need 4 slots, with the end
    // mark at index 3.
    const char* names[kEntryCount + 1];
    const void* functions[kEntryCount + 1];
    Tables()
    {
        // Splits each pair at the same index i, which keeps name and function together in the two
        // arrays.
        for (size_t i = 0; i < kEntryCount; ++i)
        {
            names[i] = kEntries[i].name;
            functions[i] = kEntries[i].function;
        }
        // The members are not initialized before this body runs, so the end marks have to be
        // written explicitly. Without them a reader that stops at nullptr would run past the last
        // entry.
        names[kEntryCount] = nullptr;
        functions[kEntryCount] = nullptr;
    }
};
// Built during static initialization. Objects of one translation unit are initialized in the order
// of their definitions, so this has to stay below kEntries, from which the constructor reads.
const Tables s_Tables;
} // namespace KavioEngineAudioBindings

// Installs the clip host, registers this unit's calls, and then registers the video texture unit
// as well, so a caller of this function gets both units.
void RegisterBindingUnit_KavioEngineAudio()
{
    // The user clips' samples come from their scripts from now on.
    SetAudioClipScriptHost(&KavioEngineAudioBindings::s_ClipHost);
    // Both arrays are members of a static object, so the pointers passed here stay valid after the
    // call returns.
    RegisterBindingUnit(KavioEngineAudioBindings::s_Tables.names, KavioEngineAudioBindings::s_Tables.functions);
    // This unit is registered from here, so a walk that registers it on its own as well would do
    // so twice.
    RegisterBindingUnit_KavioEngineVideoTexture();
}
