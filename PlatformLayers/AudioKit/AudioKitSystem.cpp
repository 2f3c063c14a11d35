// The system: settings, initialisation and close, the outputs and the stream
// thread, update (device changes, the 3D values, non-real-time mixing),
// playback, channel groups and DSP units.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"

// Implements the public calls of the audio system over one fixed array of voices that init
// allocates and close frees. A play call claims a voice and returns a handle of index and
// generation, so a handle to a reused voice stops resolving. Each update works out the 3D gains,
// pans and reverb blend, then lets the output and the recordings advance, while a separate thread
// keeps streams filled for real-time outputs. mixLock guards the voices, group links and listener.
// Format, speaker mode and buffer sizes must be set before init, because init sizes its memory
// from them.
#define KIT_ENTRY(name)                                                                                             \
    do                                                                                                              \
    {                                                                                                               \
        if (const Result injected = CheckInjectedFailure(name))                                                     \
            return injected;                                                                                        \
    } while (0)

namespace AudioKit
{
namespace
{
// Speed of sound in metres per second. Update3D multiplies it by distanceFactor to get it in world
// units, so a factor of 100 (centimetres) gives 34000 units per second.
const float kSpeedOfSound = 340.0f;
// Upper bound of the pitch ratio. It is also the value used outright when a source closes in at or
// above the speed of sound, where the formula has no usable result.
const float kMaxDopplerFactor = 10.0f;

// Builds an object in memory from the kit's own allocator and yields null, not an exception, when
// that allocator returns null, so callers test the pointer. Pair it with KitDelete, since plain
// delete would hand the block to the wrong heap.
template <class T>
T* KitNew()
{
    void* memory = KitAllocate(sizeof(T), kMemoryNormal);
    return memory ? new (memory) T() : nullptr;
}

// Runs the destructor by hand because the object came from placement new, then frees the block
// under the same memory kind KitNew used. Null is accepted.
template <class T>
void KitDelete(T* object)
{
    if (object)
    {
        object->~T();
        KitFree(object, kMemoryNormal);
    }
}

float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector Sub(const Vector& a, const Vector& b)
{
    return Vector {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vector Cross(const Vector& a, const Vector& b)
{
    return Vector {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Finite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Copies at most length - 1 bytes and always terminates what it writes: "Speakers" into a buffer
// of 5 gives "Spea". A null buffer or a length of 0 or less writes nothing, so callers may pass
// their arguments straight on.
void CopyName(const std::string& name, char* out, int length)
{
    if (!out || length <= 0)
        return;
    const size_t n = std::min(name.size(), size_t(length - 1));
    std::memcpy(out, name.data(), n);
    out[n] = '\0';
}

// Walks up the parent links from the second group. The walk starts at that group itself, so a
// group counts as its own ancestor; addGroup relies on this to refuse adding a group to itself.
bool IsAncestor(const GroupImpl* group, const GroupImpl* of)
{
    for (const GroupImpl* g = of; g; g = g->parent)
        if (g == group)
            return true;
    return false;
}

// Cuts both directions of the link, the parent's child list and the child's parent pointer. The
// child has no parent afterwards, so callers that keep it alive must attach it elsewhere. Call it
// with mixLock held.
void Detach(GroupImpl& child)
{
    if (GroupImpl* parent = child.parent)
        parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), &child),
                               parent->children.end());
    child.parent = nullptr;
}

// Body of the stream thread: it tops up the streams, then sleeps until someone posts streamWake or
// the wait times out. The acquire load pairs with the release store in CloseInternal, which also
// posts the semaphore so that the thread sees the flag without waiting out its sleep.
void* StreamThreadEntry(void* argument)
{
    PlatformSetCurrentThreadName("AudioKit stream");
    SystemImpl& system = *static_cast<SystemImpl*>(argument);
    while (!system.streamQuit.load(std::memory_order_acquire))
    {
        system.FillStreams();
        system.streamWake.WaitFor(10);
    }
    return nullptr;
}
} // namespace

// ---- voices -------------------------------------------------------------------

Voice* SystemImpl::Resolve(uint64_t handle)
{
    // For a zero low half the subtraction wraps to the largest 64-bit value, which fails the range
    // test below, so an empty handle needs no check of its own.
    const uint64_t index = (handle & 0xffffffffu) - 1;
    if (!initialized || index >= uint64_t(voiceCount))
        return nullptr;
    Voice& voice = voices[index];
    return voice.inUse && voice.generation == uint32_t(handle >> 32) ? &voice : nullptr;
}

// Packs generation and index + 1 into one handle. The added 1 keeps the low half from being 0,
// which Resolve treats as no voice.
Channel SystemImpl::MakeChannel(int index) const
{
    return Channel(const_cast<SystemImpl*>(this), uint64_t(voices[index].generation) << 32 | uint64_t(index + 1));
}

// Puts the voice at the head of the group's list in constant time. It unlinks first, so the same
// call also moves a voice between groups without leaving it in two lists or counting it twice.
void SystemImpl::LinkVoice(Voice& voice, GroupImpl* group)
{
    UnlinkVoice(voice);
    voice.group = group;
    voice.groupPrevious = nullptr;
    voice.groupNext = group->voices;
    if (group->voices)
        group->voices->groupPrevious = &voice;
    group->voices = &voice;
    ++group->voiceCount;
}

// Removes the voice from its group's doubly linked list. A voice without a group is left alone,
// which lets LinkVoice and FreeVoice call this without asking.
void SystemImpl::UnlinkVoice(Voice& voice)
{
    GroupImpl* group = voice.group;
    if (!group)
        return;
    // A voice with no predecessor is the head of the list, so the group's own pointer has to move
    // on to the next one instead.
    if (voice.groupPrevious)
        voice.groupPrevious->groupNext = voice.groupNext;
    else
        group->voices = voice.groupNext;
    if (voice.groupNext)
        voice.groupNext->groupPrevious = voice.groupPrevious;
    voice.groupPrevious = voice.groupNext = nullptr;
    voice.group = nullptr;
    --group->voiceCount;
}

// Returns a voice to the pool: it leaves its group, the stream or DSP unit that played on it
// forgets it, and its fields go back to their defaults. Callers hold mixLock. The back references
// must be cleared before the reset, which wipes the pointers needed to reach them.
void SystemImpl::FreeVoice(Voice& voice)
{
    UnlinkVoice(voice);
    // Only a stream records which voice it plays on, because it has a single decoder and ring. A
    // sound that is not a stream may sit on several voices at once and keeps no such index.
    if (voice.sound && voice.sound->isStream)
        voice.sound->voice = -1;
    if (voice.dsp)
        voice.dsp->voice = -1;
    // The generation outlives the reset and goes up by one, which makes every handle issued for
    // the previous use fail in Resolve. When the counter wraps round to 0 it becomes 1 instead.
    const uint32_t generation = voice.generation + 1;
    voice = Voice();
    voice.generation = generation ? generation : 1;
}

// Moves a stream's decoder to a frame and drops what was already decoded. playSound calls it with
// mixLock held, so the lock order is mixLock first, then streamLock; taking them the other way
// round elsewhere could deadlock.
void SystemImpl::SeekStream(SoundImpl& sound, uint64_t frame)
{
    PlatformMutex::AutoLock lock(sound.streamLock);
    // Advancing the read mark to the write mark empties the ring, so no audio from before the seek
    // is heard after it.
    sound.ring.read.store(sound.ring.written.load(std::memory_order_relaxed), std::memory_order_relaxed);
    // decodePosition changes only if the decoder accepts the seek. The voice below takes its
    // position from decodePosition, so after a failed seek it does not claim the requested frame.
    if (sound.decoder && sound.decoder->Seek(frame) == kOK)
        sound.decodePosition = frame;
    sound.decoderEnded.store(false, std::memory_order_relaxed);
    if (sound.voice >= 0)
    {
        voices[sound.voice].streamPosition = sound.decodePosition;
        voices[sound.voice].position = 0;
    }
}

// Works out pan, doppler and distance gain for each 3D voice, then blends the reverbs. It runs in
// three steps: under the lock it computes everything except custom roll-offs, without the lock it
// calls the user's callback, and under the lock again it stores those results.
void SystemImpl::Update3D()
{
    // A voice waiting for the user's roll-off. It is kept as a channel handle, not a pointer,
    // because the callback may stop the channel or cause its voice to be reused before the result
    // is stored.
    struct Pending
    {
        Channel channel;
        float distance;
        float cone;
    };
    std::vector<Pending> pending;
    {
        PlatformMutex::AutoLock lock(mixLock);
        // Up cross forward gives the right axis: up (0,1,0) and forward (0,0,1) give (1,0,0). The
        // listener's vectors need not be unit length, since the pan divides by rightLength; if
        // they are parallel the length is 0 and the pan stays centred.
        const Vector right = Cross(listener.up, listener.forward);
        const float rightLength = std::sqrt(Dot(right, right));
        for (int i = 0; i < voiceCount; ++i)
        {
            Voice& voice = voices[i];
            if (!voice.inUse || !(voice.mode & kMode3D))
                continue;
            const Vector toSource = Sub(voice.position3D, listener.position);
            const float distance = std::sqrt(Dot(toSource, toSource));
            // Pan: where the source lies across the listener's right axis.
            float pan = 0.0f;
            // With right as (1,0,0), a source at (3,0,4) from the listener is 5 away and pans to 3
            // / 5 = 0.6. The distance test avoids dividing by zero when the source sits on the
            // listener.
            if (distance > 1e-6f && rightLength > 1e-6f)
                pan = std::clamp(Dot(toSource, right) / (distance * rightLength), -1.0f, 1.0f);
            // Spread narrows the pan toward the centre: 0.6 with a spread of 180 becomes 0.3, and
            // a spread of 360 leaves the voice centred wherever it is.
            voice.pan3D = pan * (1.0f - std::clamp(voice.spread, 0.0f, 360.0f) / 360.0f);
            // Doppler along the line from the source to the listener.
            float doppler = 1.0f;
            float cone = 1.0f;
            if (distance > 1e-6f)
            {
                // Unit vector from the source to the listener. A positive dot product with the
                // source's velocity means it is approaching, and a positive one with the
                // listener's velocity means the listener is moving away.
                const Vector u {-toSource.x / distance, -toSource.y / distance, -toSource.z / distance};
                const float scale = dopplerScale * voice.dopplerLevel;
                const float c = kSpeedOfSound * distanceFactor;
                const float numerator = c - scale * Dot(listener.velocity, u);
                const float denominator = c - scale * Dot(voice.velocity3D, u);
                // With c at 340 and a scale of 1, a source approaching at 34 gives 340 / 306,
                // about 1.11 times the pitch. A denominator near or below 0 means the source
                // reaches or passes the speed of sound and takes the upper limit. A listener
                // fleeing faster than sound makes the numerator negative, which is held at 0.
                doppler = denominator > 1e-3f ? std::clamp(numerator / denominator, 0.0f, kMaxDopplerFactor)
                                              : kMaxDopplerFactor;
                // Two full 360 degree cones mean the source radiates equally everywhere, so the
                // square root and arc cosine are skipped.
                if (voice.coneInside < 360.0f || voice.coneOutside < 360.0f)
                {
                    const float length = std::sqrt(Dot(voice.coneOrientation, voice.coneOrientation));
                    // An orientation of zero length has no direction, so it counts as facing the
                    // listener directly.
                    const float cosine = length > 1e-6f ? std::clamp(Dot(voice.coneOrientation, u) / length, -1.0f, 1.0f)
                                                        : 1.0f;
                    // The angle off the axis is doubled because the cone settings are full widths:
                    // a listener 45 degrees off the axis is compared as 90.
                    const float angle = std::acos(cosine) * 2.0f * 57.29577951f; // full-cone degrees
                    // The two widths are sorted, so they work in either order. In the blend below,
                    // the angle lies strictly between them, so outside - inside cannot be 0. With
                    // 60 and 120, an outside volume of 0.2 and an angle of 90, the gain is 1 - 0.8
                    // * 30 / 60 = 0.6.
                    const float inside = std::min(voice.coneInside, voice.coneOutside);
                    const float outside = std::max(voice.coneInside, voice.coneOutside);
                    if (angle >= outside)
                        cone = voice.coneOutsideVolume;
                    else if (angle > inside)
                        cone = 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - inside) / (outside - inside);
                }
            }
            voice.doppler = doppler;
            const bool custom = (voice.mode & kMode3DCustomRolloff) && rolloff;
            if (custom)
                pending.push_back(Pending {MakeChannel(i), distance, cone});
            else
            {
                // The logarithmic roll-off, held at its value at the maximum.
                const float d = std::min(distance, voice.maxDistance);
                const float min = voice.minDistance;
                // Full level up to the minimum distance, then falling: with a minimum of 1 and a
                // scale of 1, a distance of 10 gives 1 / (1 + 9) = 0.1, and a scale of 0 gives no
                // fall at all. A minimum of 0 or less would make the formula useless, so such a
                // voice is silent unless it lies exactly on the listener.
                const float gain = d <= min || min <= 0.0f ? (min <= 0.0f && d > 0.0f ? 0.0f : 1.0f)
                                                           : min / (min + rolloffScale * (d - min));
                voice.audibility = std::clamp(gain, 0.0f, 1.0f) * cone;
            }
        }
    }
    // The callback runs outside the mix lock: it may ask the channel.
    for (Pending& p : pending)
        p.distance = rolloff(&p.channel, p.distance);
    {
        PlatformMutex::AutoLock lock(mixLock);
        // Each handle is resolved afresh, so the result for a channel that ended during the
        // callback is dropped instead of landing on the voice's next user. A result that is not
        // finite counts as silence, and the others are held between 0 and 1 before the cone
        // applies.
        for (const Pending& p : pending)
            if (Voice* voice = Resolve(p.channel.m_Handle))
                voice->audibility = std::clamp(std::isfinite(p.distance) ? p.distance : 0.0f, 0.0f, 1.0f) * p.cone;
    }
    UpdateReverbs();
}

// Blends the active reverbs into the single reverb bus. The weights and the blend are worked out
// first, and mixLock is taken just for handing the result to the bus, which keeps the locked
// stretch short.
void SystemImpl::UpdateReverbs()
{
    // Each active reverb's weight at the listener: 1 inside its inner
    // radius, 0 beyond its outer one, linear between. The rooms are blended
    // by weight; their sum (at most 1) is the wet level.
    double total = 0.0;
    double blended[kReverbParameterCount] = {};
    for (ReverbImpl* reverb : reverbs)
    {
        if (!reverb->active)
            continue;
        const Vector d = Sub(listener.position, reverb->position);
        const float distance = std::sqrt(Dot(d, d));
        double weight = 0.0;
        // With radii of 10 and 30, a listener 15 away gets (30 - 15) / 20 = 0.75. Equal radii make
        // a hard edge: one of the two tests then always decides before the division by their
        // difference could be reached.
        if (distance <= reverb->minDistance)
            weight = 1.0;
        else if (distance < reverb->maxDistance)
            weight = (reverb->maxDistance - distance) / (reverb->maxDistance - reverb->minDistance);
        if (weight <= 0.0)
            continue;
        float parameters[kReverbParameterCount];
        ReverbParametersFromProperties(reverb->properties, parameters);
        for (int i = 0; i < kReverbParameterCount; ++i)
            blended[i] += weight * parameters[i];
        total += weight;
    }
    PlatformMutex::AutoLock lock(mixLock);
    // With no bus or no reverb in reach the effect is only switched off. The last parameters stay
    // stored, and the !reverbActive test below sends them all again when a reverb next comes into
    // range.
    if (!reverbBus || total <= 0.0)
    {
        reverbActive = false;
        return;
    }
    for (int i = 0; i < kReverbParameterCount; ++i)
    {
        // Dividing by the total makes this a weighted mean: values of -1000 at weight 0.75 and 0
        // at weight 0.25 give -750. Two rooms at 0.75 each count half and half, while the level
        // below is held at 1, not 1.5.
        const float value = float(blended[i] / total);
        // Unchanged values are not sent again, which spares the effect needless updates while the
        // listener stands still.
        if (value != reverbParameters[i] || !reverbActive)
        {
            reverbParameters[i] = value;
            reverbBus->SetParameter(i, value);
        }
    }
    reverbLevel = float(std::min(total, 1.0));
    // Set after the loop on purpose: the loop reads the old value to know whether the bus was idle
    // and needs each parameter.
    reverbActive = true;
}

// Undoes init in an order that matters: the output and the stream thread stop first, because both
// work with the voices and buffers freed further down. Sounds, DSP units, reverbs and groups
// survive, so init may be called again. It does nothing when not initialised, and it copes with
// the partial state left by a failed init.
Result SystemImpl::CloseInternal()
{
    if (!initialized)
        return kOK;
    if (output)
        output->Stop();
    output.reset();
    if (streamThreadRunning)
    {
        // The flag is raised before the post, so a thread woken by the post finds it set. The join
        // then guarantees that no stream is being filled on that thread once the voices go.
        streamQuit.store(true, std::memory_order_release);
        streamWake.Post();
        PlatformJoinThread(streamThread);
        streamThreadRunning = false;
    }
    for (Recording& recording : recordings)
        if (recording.active)
            StopRecording(recording);
    recordings.clear();
    {
        PlatformMutex::AutoLock lock(mixLock);
        for (int i = 0; i < voiceCount; ++i)
            if (voices[i].inUse)
                FreeVoice(voices[i]);
        // Cleared under the lock, so a Resolve made under it from here on returns null and does
        // not touch the array about to be freed.
        initialized = false;
        reverbActive = false;
    }
    DestroyEffectUnit(reverbBus);
    reverbBus = nullptr;
    KitFree(reverbSend, kMemoryDSPBuffer);
    reverbSend = nullptr;
    if (voiceHistories)
    {
        // The frames of each history are separate blocks and must go before the array that points
        // to them. This loop also needs voiceCount, which is set to 0 only further down.
        for (int i = 0; i < voiceCount; ++i)
            KitFree(voiceHistories[i].frames, kMemoryDSPBuffer);
        KitFree(voiceHistories, kMemoryNormal);
        voiceHistories = nullptr;
    }
    // The array is raw memory filled by placement new in init, so each voice needs its destructor
    // called by hand. When the array could not be allocated, init left voiceCount at 0 and the
    // loop does nothing.
    for (int i = 0; i < voiceCount; ++i)
        voices[i].~Voice();
    KitFree(voices, kMemoryNormal);
    voices = nullptr;
    voiceCount = 0;
    KitFree(mixBuffer, kMemoryDSPBuffer);
    KitFree(voiceBuffer, kMemoryDSPBuffer);
    KitFree(unitBuffer, kMemoryDSPBuffer);
    mixBuffer = voiceBuffer = unitBuffer = nullptr;
    // Group buffers were sized for the current block length, which may change before the next
    // init. The chains stay, and init allocates a buffer again for each group that has one.
    for (GroupImpl* group : groups)
    {
        KitFree(group->buffer, kMemoryDSPBuffer);
        group->buffer = nullptr;
    }
    return kOK;
}

// ---- System -------------------------------------------------------------------

Result System_Create(System** system)
{
    if (const Result injected = CheckInjectedFailure("System_Create"))
        return injected;
    if (!system)
        return kErrInvalidParam;
    SystemImpl* impl = KitNew<SystemImpl>();
    if (!impl)
        return kErrMemory;
    impl->master = KitNew<GroupImpl>();
    if (!impl->master)
    {
        KitDelete(impl);
        return kErrMemory;
    }
    impl->master->system = impl;
    impl->master->name = "ChannelGroup";
    impl->groups.push_back(impl->master);
    *system = impl;
    return kOK;
}

// Destroys the system and everything created from it, so sounds, units, reverbs and groups
// obtained from it are dangling afterwards. CloseInternal has to come first, because freeing the
// voices writes to the sounds, units and groups deleted here.
Result System::release()
{
    KIT_ENTRY("System::release");
    SystemImpl* self = SystemImpl::From(this);
    self->CloseInternal();
    for (SoundImpl* sound : self->sounds)
        KitDelete(sound);
    for (DSPImpl* dsp : self->dsps)
        KitDelete(dsp);
    for (ReverbImpl* reverb : self->reverbs)
        KitDelete(reverb);
    for (GroupImpl* group : self->groups)
        KitDelete(group);
    ReleaseSDLAudio(*self);
    KitDelete(self);
    return kOK;
}

Result System::setOutput(int output)
{
    KIT_ENTRY("System::setOutput");
    SystemImpl* self = SystemImpl::From(this);
    if (self->initialized)
        return kErrInitialized;
    if (output < kOutputAutodetect || output > kOutputSDL || output == kOutputUnknown)
        return kErrInvalidParam;
    self->outputType = output;
    return kOK;
}

// Reports the type of the output actually open, if there is one, and the requested type otherwise.
// The two can differ, for instance after setDriver has fallen back to the no-sound output.
Result System::getOutput(int* output)
{
    KIT_ENTRY("System::getOutput");
    SystemImpl* self = SystemImpl::From(this);
    if (!output)
        return kErrInvalidParam;
    *output = self->output ? self->output->Type() : self->outputType;
    return kOK;
}

Result System::getNumDrivers(int* count)
{
    KIT_ENTRY("System::getNumDrivers");
    if (!count)
        return kErrInvalidParam;
    std::vector<DriverInfo> drivers;
    ListPlaybackDrivers(*SystemImpl::From(this), drivers);
    *count = int(drivers.size());
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int nameLength)
{
    KIT_ENTRY("System::getDriverInfo");
    std::vector<DriverInfo> drivers;
    ListPlaybackDrivers(*SystemImpl::From(this), drivers);
    if (id < 0 || id >= int(drivers.size()))
        return kErrInvalidParam;
    CopyName(drivers[size_t(id)].name, name, nameLength);
    return kOK;
}

// Each output pointer is optional. The formats and the rate of 48000 are the same for every
// driver; the speaker mode comes from the driver, and the multichannel flag is added when that
// mode has more than two channels.
Result System::getDriverCaps(int id, unsigned* caps, int* controlPanelOutputRate, int* speakerMode)
{
    KIT_ENTRY("System::getDriverCaps");
    std::vector<DriverInfo> drivers;
    ListPlaybackDrivers(*SystemImpl::From(this), drivers);
    if (id < 0 || id >= int(drivers.size()))
        return kErrInvalidParam;
    const DriverInfo& driver = drivers[size_t(id)];
    if (caps)
        *caps = kCapsOutputFormatPCM16 | kCapsOutputFormatPCMFloat |
                (SpeakerModeChannels(driver.speakerMode) > 2 ? kCapsOutputMultichannel : 0u);
    if (controlPanelOutputRate)
        *controlPanelOutputRate = 48000;
    if (speakerMode)
        *speakerMode = driver.speakerMode;
    return kOK;
}

// Stores the choice and, if an SDL output is running, reopens it at once; otherwise the choice
// waits for init. The index must be within the driver list as it stands now.
Result System::setDriver(int driver)
{
    KIT_ENTRY("System::setDriver");
    SystemImpl* self = SystemImpl::From(this);
    std::vector<DriverInfo> drivers;
    ListPlaybackDrivers(*self, drivers);
    if (driver < 0 || driver >= int(drivers.size()))
        return kErrInvalidParam;
    self->driver = driver;
    if (!self->initialized || !self->output || self->output->Type() != kOutputSDL)
        return kOK;
    // The device in use changes: the output is opened again on it.
    self->output->Stop();
    Result result = kOK;
    // The new driver number is already stored at this point, since the output is made from the
    // system's settings. On failure the no-sound output takes its place so the system still has
    // one, yet the caller gets the error of the device, not the result of the fallback.
    self->output = MakeOutput(kOutputSDL, *self, self->outputPath, &result);
    if (!self->output)
    {
        Result fallback = kOK;
        self->output = MakeOutput(kOutputNoSound, *self, self->outputPath, &fallback);
    }
    return result;
}

Result System::getDriver(int* driver)
{
    KIT_ENTRY("System::getDriver");
    if (!driver)
        return kErrInvalidParam;
    *driver = SystemImpl::From(this)->driver;
    return kOK;
}

Result System::setSpeakerMode(int speakerMode)
{
    KIT_ENTRY("System::setSpeakerMode");
    SystemImpl* self = SystemImpl::From(this);
    if (self->initialized)
        return kErrInitialized;
    if (speakerMode < 0 || speakerMode >= kSpeakerModeCount)
        return kErrInvalidSpeaker;
    self->speakerMode = speakerMode;
    return kOK;
}

Result System::getSpeakerMode(int* speakerMode)
{
    KIT_ENTRY("System::getSpeakerMode");
    if (!speakerMode)
        return kErrInvalidParam;
    *speakerMode = SystemImpl::From(this)->speakerMode;
    return kOK;
}

// Checks all the values before storing any, so a refused call changes nothing. It is refused after
// init because the reverb bus and the channel count are already built from these values. The
// output channel count matters only in the raw speaker mode, where 0 leaves the choice to
// SpeakerModeChannels.
Result System::setSoftwareFormat(int sampleRate, int format, int outputChannels, int maxInputChannels, int resampler)
{
    KIT_ENTRY("System::setSoftwareFormat");
    SystemImpl* self = SystemImpl::From(this);
    if (self->initialized)
        return kErrInitialized;
    if (sampleRate < 8000 || sampleRate > 192000 || format < kFormatPCM8 || format > kFormatPCMFloat ||
        outputChannels < 0 || outputChannels > kMaxOutputChannels || maxInputChannels < 0 ||
        maxInputChannels > kMaxChannelsPerSound)
        return kErrInvalidParam;
    self->sampleRate = sampleRate;
    self->format = format;
    self->rawOutputChannels = outputChannels;
    self->maxInputChannels = maxInputChannels;
    self->resampler = resampler;
    return kOK;
}

Result System::getSoftwareFormat(int* sampleRate, int* format, int* outputChannels, int* maxInputChannels,
                                 int* resampler, int* bits)
{
    KIT_ENTRY("System::getSoftwareFormat");
    SystemImpl* self = SystemImpl::From(this);
    if (sampleRate)
        *sampleRate = self->sampleRate;
    if (format)
        *format = self->format;
    // After init this is the channel count really being mixed; before it, the number requested for
    // raw mode, which init may not use.
    if (outputChannels)
        *outputChannels = self->initialized ? self->outputChannels : self->rawOutputChannels;
    if (maxInputChannels)
        *maxInputChannels = self->maxInputChannels;
    if (resampler)
        *resampler = self->resampler;
    if (bits)
        *bits = FormatBits(self->format);
    return kOK;
}

// Sets the length of a mix block in frames and the number of blocks. Init multiplies the length
// into the size of each mix buffer, so a change while running would let the mixer write past their
// ends; hence the refusal.
Result System::setDSPBufferSize(unsigned bufferLength, int bufferCount)
{
    KIT_ENTRY("System::setDSPBufferSize");
    SystemImpl* self = SystemImpl::From(this);
    if (self->initialized)
        return kErrInitialized;
    if (bufferLength < 64 || bufferLength > 16384 || bufferCount < 2 || bufferCount > 32)
        return kErrInvalidParam;
    self->bufferLength = bufferLength;
    self->bufferCount = bufferCount;
    return kOK;
}

Result System::getDSPBufferSize(unsigned* bufferLength, int* bufferCount)
{
    KIT_ENTRY("System::getDSPBufferSize");
    SystemImpl* self = SystemImpl::From(this);
    if (bufferLength)
        *bufferLength = self->bufferLength;
    if (bufferCount)
        *bufferCount = self->bufferCount;
    return kOK;
}

// Stores the size as given. The time unit is ignored, so the number is not converted.
Result System::setStreamBufferSize(unsigned size, unsigned timeUnit)
{
    KIT_ENTRY("System::setStreamBufferSize");
    if (size == 0)
        return kErrInvalidParam;
    SystemImpl::From(this)->streamFileBufferSize = size;
    (void)timeUnit;
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    KIT_ENTRY("System::setCallback");
    SystemImpl::From(this)->callback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    KIT_ENTRY("System::set3DRolloffCallback");
    SystemImpl::From(this)->rolloff = callback;
    return kOK;
}

// The distance factor must be above 0 because it scales the speed of sound in Update3D, which
// would otherwise be 0. A doppler or roll-off scale of 0 is allowed and turns that effect off. The
// three change together under the lock, so Update3D does not see a mix of old and new.
Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    KIT_ENTRY("System::set3DSettings");
    if (!std::isfinite(dopplerScale) || !std::isfinite(distanceFactor) || !std::isfinite(rolloffScale))
        return kErrInvalidFloat;
    if (dopplerScale < 0 || distanceFactor <= 0 || rolloffScale < 0)
        return kErrInvalidParam;
    SystemImpl* self = SystemImpl::From(this);
    PlatformMutex::AutoLock lock(self->mixLock);
    self->dopplerScale = dopplerScale;
    self->distanceFactor = distanceFactor;
    self->rolloffScale = rolloffScale;
    return kOK;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    KIT_ENTRY("System::get3DSettings");
    SystemImpl* self = SystemImpl::From(this);
    if (dopplerScale)
        *dopplerScale = self->dopplerScale;
    if (distanceFactor)
        *distanceFactor = self->distanceFactor;
    if (rolloffScale)
        *rolloffScale = self->rolloffScale;
    return kOK;
}

// There is one listener, number 0. A null vector keeps the previous value, and all vectors are
// checked before any is stored, so one bad component rejects the whole call. The new values reach
// the voices at the next update.
Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    KIT_ENTRY("System::set3DListenerAttributes");
    if (listener != 0)
        return kErrInvalidParam;
    if ((position && !Finite(*position)) || (velocity && !Finite(*velocity)) || (forward && !Finite(*forward)) ||
        (up && !Finite(*up)))
        return kErrInvalidFloat;
    SystemImpl* self = SystemImpl::From(this);
    PlatformMutex::AutoLock lock(self->mixLock);
    if (position)
        self->listener.position = *position;
    if (velocity)
        self->listener.velocity = *velocity;
    if (forward)
        self->listener.forward = *forward;
    if (up)
        self->listener.up = *up;
    return kOK;
}

Result System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    KIT_ENTRY("System::get3DListenerAttributes");
    if (listener != 0)
        return kErrInvalidParam;
    SystemImpl* self = SystemImpl::From(this);
    PlatformMutex::AutoLock lock(self->mixLock);
    if (position)
        *position = self->listener.position;
    if (velocity)
        *velocity = self->listener.velocity;
    if (forward)
        *forward = self->listener.forward;
    if (up)
        *up = self->listener.up;
    return kOK;
}

Result System::setNonRealtimeClock(NonRealtimeClock* clock)
{
    KIT_ENTRY("System::setNonRealtimeClock");
    SystemImpl::From(this)->clock = clock;
    return kOK;
}

// Allocates everything the mixer needs, then opens the output, then starts the stream thread. For
// the two WAV outputs extraDriverData is the path of the file to write and must not be null; for
// other outputs it is not used.
Result System::init(int maxChannels, unsigned flags, void* extraDriverData)
{
    KIT_ENTRY("System::init");
    SystemImpl* self = SystemImpl::From(this);
    if (self->initialized)
        return kErrInitialized;
    if (maxChannels < 1 || maxChannels > kMaxVoices)
        return kErrInvalidParam;
    const bool wav = self->outputType == kOutputWavWriter || self->outputType == kOutputWavWriterNRT;
    if (wav && !extraDriverData)
        return kErrInvalidParam;
    (void)flags; // the profiler flag: this kit has no profiler to start
    self->outputPath = wav ? static_cast<const char*>(extraDriverData) : "";
    self->outputChannels = self->speakerMode == kSpeakerModeRaw && self->rawOutputChannels > 0
                               ? self->rawOutputChannels
                               : SpeakerModeChannels(self->speakerMode);
    self->voices = static_cast<Voice*>(KitAllocate(sizeof(Voice) * size_t(maxChannels), kMemoryNormal));
    const size_t block = size_t(self->bufferLength);
    // The block buffers are sized for the largest channel count, not the current one, so their
    // size depends on the block length alone.
    self->mixBuffer = static_cast<float*>(KitAllocate(sizeof(float) * block * kMaxOutputChannels, kMemoryDSPBuffer));
    self->voiceBuffer = static_cast<float*>(KitAllocate(sizeof(float) * block * kMaxOutputChannels, kMemoryDSPBuffer));
    self->unitBuffer = static_cast<float*>(KitAllocate(sizeof(float) * block * kMaxOutputChannels, kMemoryDSPBuffer));
    self->reverbSend = static_cast<float*>(KitAllocate(sizeof(float) * block * kMaxOutputChannels, kMemoryDSPBuffer));
    self->voiceHistories = static_cast<History*>(KitAllocate(sizeof(History) * size_t(maxChannels), kMemoryNormal));
    // KitAllocate returns raw memory, so each entry is constructed in place before anything reads
    // it.
    if (self->voiceHistories)
        for (int i = 0; i < maxChannels; ++i)
            new (&self->voiceHistories[i]) History();
    Result busResult = kOK;
    self->reverbBus = CreateEffectUnit(kDSPTypeSFXReverb, self->sampleRate, self->outputChannels, &busResult);
    std::fill(std::begin(self->reverbParameters), std::end(self->reverbParameters), 0.0f);
    // The allocations are all tried first and judged together here, which leaves a single failure
    // path instead of one after each step.
    bool ok = self->voices && self->mixBuffer && self->voiceBuffer && self->unitBuffer && self->reverbSend &&
              self->voiceHistories && self->reverbBus;
    // Units added to a group before init got no buffer, because addDSP allocates one only while
    // the system is initialised. Those groups receive theirs here.
    for (GroupImpl* group : self->groups)
        if (!group->chain.empty() && !group->buffer)
        {
            group->buffer = static_cast<float*>(KitAllocate(sizeof(float) * block * kMaxOutputChannels, kMemoryDSPBuffer));
            ok = ok && group->buffer;
        }
    if (self->voices)
        for (int i = 0; i < maxChannels; ++i)
            new (&self->voices[i]) Voice();
    self->voiceCount = self->voices ? maxChannels : 0;
    // Set before the checks on purpose: CloseInternal returns at once when this is false, so
    // without it a failed init would leak whatever had been allocated.
    self->initialized = true;
    self->dspClock.store(0, std::memory_order_relaxed);
    if (!ok)
    {
        self->CloseInternal();
        return kErrMemory;
    }
    Result result = kOK;
    // The output comes after the buffers and voices, since it may begin pulling audio from them as
    // soon as it exists.
    self->output = MakeOutput(self->outputType, *self, self->outputPath, &result);
    if (!self->output)
    {
        self->CloseInternal();
        return result != kOK ? result : kErrOutputInit;
    }
    // Only a real-time output gets the stream thread. With other outputs no thread is started, and
    // update skips the wake-up.
    if (self->output->IsRealtime())
    {
        self->streamQuit.store(false, std::memory_order_relaxed);
        self->streamThreadRunning = PlatformCreateThread(self->streamThread, 0, StreamThreadEntry, self);
    }
    self->deviceSerial = VirtualDeviceListSerial();
    // -1 means not counted yet, so the first count made by update is taken as the starting point
    // and not reported as a device change.
    self->deviceCount = -1;
    self->lastDeviceCheck = 0.0;
    return kOK;
}

Result System::close()
{
    KIT_ENTRY("System::close");
    return SystemImpl::From(this)->CloseInternal();
}

// Call this regularly: 3D positions, reverb changes, device notices and recordings take effect
// through it. The 3D values are computed before the output's own update, so an output that mixes
// there works with this frame's gains and not the last ones.
Result System::update()
{
    KIT_ENTRY("System::update");
    SystemImpl* self = SystemImpl::From(this);
    if (!self->initialized)
        return kErrInitialization;
    // Device-list changes reach the system callback.
    bool changed = false;
    // Virtual devices are tracked by a serial number, which reveals any change. The second test
    // catches the moment when the last virtual device disappears, as the serial then differs
    // although none are left.
    if (HasVirtualDevices() || self->deviceSerial != VirtualDeviceListSerial())
    {
        const unsigned serial = VirtualDeviceListSerial();
        changed = serial != self->deviceSerial;
        self->deviceSerial = serial;
    }
    else if (self->output && self->output->Type() == kOutputSDL && self->sdlAudioHeld)
    {
        const int count = CountSDLPlaybackDevices();
        // For real SDL devices just the count is compared, and only from the second count on.
        changed = self->deviceCount >= 0 && count != self->deviceCount;
        self->deviceCount = count;
    }
    // The callback runs without mixLock held here, so it may call back into the system, for
    // example to choose another driver.
    if (changed && self->callback)
        self->callback(self, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    self->Update3D();
    if (self->output)
        self->output->Update();
    self->UpdateRecordings();
    if (self->streamThreadRunning)
        self->streamWake.Post();
    return kOK;
}

// The master group exists from creation, but it is handed out only while the system is
// initialised.
Result System::getMasterChannelGroup(ChannelGroup** group)
{
    KIT_ENTRY("System::getMasterChannelGroup");
    SystemImpl* self = SystemImpl::From(this);
    if (!group)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrInitialization;
    *group = self->master;
    return kOK;
}

// The new group starts as a child of the master and gets no mix buffer yet; that comes with its
// first DSP unit, or at init. A null name becomes an empty one.
Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    KIT_ENTRY("System::createChannelGroup");
    SystemImpl* self = SystemImpl::From(this);
    if (!group)
        return kErrInvalidParam;
    GroupImpl* made = KitNew<GroupImpl>();
    if (!made)
        return kErrMemory;
    made->system = self;
    made->name = name ? name : "";
    PlatformMutex::AutoLock lock(self->mixLock);
    made->parent = self->master;
    self->master->children.push_back(made);
    self->groups.push_back(made);
    *group = made;
    return kOK;
}

// Makes a unit driven by the caller's description, which is copied, so the caller may discard its
// own. No built-in effect is attached, and so setParameter and getParameter refuse such a unit.
Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    KIT_ENTRY("System::createDSP");
    SystemImpl* self = SystemImpl::From(this);
    if (!description || !dsp)
        return kErrInvalidParam;
    DSPImpl* made = KitNew<DSPImpl>();
    if (!made)
        return kErrMemory;
    made->system = self;
    made->description = *description;
    made->userData = description->userData;
    made->state.instance = made;
    PlatformMutex::AutoLock lock(self->mixLock);
    self->dsps.push_back(made);
    *dsp = made;
    return kOK;
}

Result System::createDSPByType(int type, DSP** dsp)
{
    KIT_ENTRY("System::createDSPByType");
    SystemImpl* self = SystemImpl::From(this);
    if (!dsp)
        return kErrInvalidParam;
    Result result = kOK;
    // Before init the real channel count is not settled, so the effect is built for the largest
    // one and fits whatever init picks.
    EffectUnit* effect = CreateEffectUnit(type, self->sampleRate,
                                          self->initialized ? self->outputChannels : kMaxOutputChannels, &result);
    if (!effect)
        return result;
    DSPImpl* made = KitNew<DSPImpl>();
    if (!made)
    {
        DestroyEffectUnit(effect);
        return kErrMemory;
    }
    made->system = self;
    made->type = type;
    made->effect = effect;
    made->state.instance = made;
    PlatformMutex::AutoLock lock(self->mixLock);
    self->dsps.push_back(made);
    *dsp = made;
    return kOK;
}

Result System::createReverb(Reverb** reverb)
{
    KIT_ENTRY("System::createReverb");
    SystemImpl* self = SystemImpl::From(this);
    if (!reverb)
        return kErrInvalidParam;
    ReverbImpl* made = KitNew<ReverbImpl>();
    if (!made)
        return kErrMemory;
    made->system = self;
    // The generic room.
    made->properties = ReverbProperties {0, 0, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f,
                                         0.25f, 0.0f, 5000.0f, 250.0f, 100.0f, 100.0f, 0x3f};
    self->reverbs.push_back(made);
    *reverb = made;
    return kOK;
}

// Starts a sound on a voice in the master group. The voice is the one asked for, else the reused
// channel, else the first free one, else one taken by priority. A stream is first stopped, rewound
// and pre-filled.
Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel* channel)
{
    KIT_ENTRY("System::playSound");
    SystemImpl* self = SystemImpl::From(this);
    if (!sound)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrInitialization;
    SoundImpl& s = *SoundImpl::From(sound);
    if (s.isStream)
    {
        // A stream plays on one channel at a time: it starts over.
        {
            PlatformMutex::AutoLock lock(self->mixLock);
            if (s.voice >= 0)
                self->FreeVoice(self->voices[s.voice]);
            // A stream played for the first time skips the seek; the flag makes each later play
            // rewind it.
            if (s.touched)
                self->SeekStream(s, 0);
            s.touched = true;
            s.loop.store((s.mode & (kModeLoopNormal | kModeLoopBidi)) != 0, std::memory_order_relaxed);
        }
        // The filling happens between the two locked stretches, so decoding does not hold mixLock
        // and stall the mixer. It also means the voice finds data in the ring at its first block.
        self->FillStream(s);
    }
    PlatformMutex::AutoLock lock(self->mixLock);
    int index = -1;
    if (channelIndex >= 0)
    {
        if (channelIndex >= self->voiceCount)
            return kErrInvalidParam;
        index = channelIndex;
    }
    else if (channelIndex == kChannelReuse && channel)
    {
        // If the channel's old voice is gone, Resolve gives null and the index stays -1, so the
        // search for a free voice takes over instead of failing.
        if (Voice* reused = self->Resolve(channel->m_Handle))
            index = int(reused - self->voices);
    }
    if (index < 0)
        for (int i = 0; i < self->voiceCount; ++i)
            if (!self->voices[i].inUse)
            {
                index = i;
                break;
            }
    if (index < 0)
    {
        // Every voice plays: the least important (largest priority number,
        // the oldest among equals) gives way unless it matters more.
        for (int i = 0; i < self->voiceCount; ++i)
        {
            // Picks the voice to sacrifice. Among priorities 64, 128 and 200 the one with 200 is
            // chosen; among equals the smallest serial wins, as serials grow with each play.
            const Voice& v = self->voices[i];
            if (index < 0 || v.priority > self->voices[index].priority ||
                (v.priority == self->voices[index].priority && v.serial < self->voices[index].serial))
                index = i;
        }
        // The new sound needs to be at least as important as the victim: a sound of 128 may
        // replace a voice of 128 or 200, but not one of 64. In that case no voice changes and the
        // caller gets an error.
        if (index < 0 || self->voices[index].priority < s.defaultPriority)
            return kErrChannelAlloc;
    }
    Voice& voice = self->voices[index];
    // An occupied voice, named by the caller or taken by priority, is freed first. That unlinks it
    // and raises its generation, so the old channel handle cannot control the new sound. It also
    // resets the fields not set below.
    if (voice.inUse)
        self->FreeVoice(voice);
    voice.inUse = true;
    voice.sound = &s;
    voice.paused = paused;
    voice.volume = s.defaultVolume;
    voice.pan = s.defaultPan;
    voice.frequency = s.defaultFrequency;
    voice.priority = s.defaultPriority;
    // Only the loop and the 2D/3D flags carry over; the other bits of the sound's mode do not
    // describe a playing voice.
    voice.mode = s.mode & (kModeLoopOff | kModeLoopNormal | kModeLoopBidi | kMode2D | kMode3D | kMode3DCustomRolloff);
    // A 3D voice is silent until update works out its distance gain: a
    // real-time mixer would otherwise play its first block at full level.
    voice.audibility = (voice.mode & kMode3D) ? 0.0f : 1.0f;
    voice.serial = ++self->serial;
    if (s.isStream)
    {
        // This back reference lets SeekStream reach the voice's position and lets the next
        // playSound or FreeVoice find the stream's voice.
        s.voice = index;
        s.loop.store((voice.mode & (kModeLoopNormal | kModeLoopBidi)) != 0, std::memory_order_relaxed);
        voice.streamPosition = 0; // a stream always starts from its beginning
    }
    self->LinkVoice(voice, self->master);
    if (channel)
        *channel = self->MakeChannel(index);
    return kOK;
}

// Plays a unit as a sound source on a voice of its own. A unit is either in a group's chain or on
// a voice, not both: this call refuses a chained unit, while addDSP frees the voice. Playing it
// again frees the earlier voice first.
Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel* channel)
{
    KIT_ENTRY("System::playDSP");
    SystemImpl* self = SystemImpl::From(this);
    if (!dsp)
        return kErrInvalidParam;
    if (!self->initialized)
        return kErrInitialization;
    DSPImpl& unit = *DSPImpl::From(dsp);
    PlatformMutex::AutoLock lock(self->mixLock);
    if (unit.group)
        return kErrDSPConnection; // remove it from its chain first
    if (unit.voice >= 0)
        self->FreeVoice(self->voices[unit.voice]);
    // An index out of range is treated as a request for any free voice, unlike in playSound, where
    // one too large is an error. No voice is taken by priority here, so a full pool gives an
    // error.
    int index = channelIndex >= 0 && channelIndex < self->voiceCount ? channelIndex : -1;
    for (int i = 0; index < 0 && i < self->voiceCount; ++i)
        if (!self->voices[i].inUse)
            index = i;
    if (index < 0)
        return kErrChannelAlloc;
    Voice& voice = self->voices[index];
    if (voice.inUse)
        self->FreeVoice(voice);
    voice.inUse = true;
    voice.dsp = &unit;
    voice.paused = paused;
    // Running at the system's own sample rate means the unit's output needs no pitch change.
    voice.frequency = float(self->sampleRate);
    voice.mode = kMode2D;
    voice.serial = ++self->serial;
    unit.voice = index;
    self->LinkVoice(voice, self->master);
    if (channel)
        *channel = self->MakeChannel(index);
    return kOK;
}

Result System::getDSPClock(unsigned* high, unsigned* low)
{
    KIT_ENTRY("System::getDSPClock");
    // A single atomic load feeds both halves, so they belong to the same moment: 0x100000005 gives
    // high 1 and low 5. Reading twice could mix halves from either side of a carry.
    const uint64_t clock = SystemImpl::From(this)->dspClock.load(std::memory_order_acquire);
    if (high)
        *high = unsigned(clock >> 32);
    if (low)
        *low = unsigned(clock);
    return kOK;
}

// Counts the voices in use, and that includes paused ones.
Result System::getChannelsPlaying(int* count)
{
    KIT_ENTRY("System::getChannelsPlaying");
    SystemImpl* self = SystemImpl::From(this);
    if (!count)
        return kErrInvalidParam;
    PlatformMutex::AutoLock lock(self->mixLock);
    int playing = 0;
    for (int i = 0; i < self->voiceCount; ++i)
        playing += self->voices[i].inUse ? 1 : 0;
    *count = playing;
    return kOK;
}

Result System::getRecordNumDrivers(int* count)
{
    KIT_ENTRY("System::getRecordNumDrivers");
    if (!count)
        return kErrInvalidParam;
    std::vector<std::string> drivers;
    ListRecordDrivers(*SystemImpl::From(this), drivers);
    *count = int(drivers.size());
    return kOK;
}

Result System::getRecordDriverInfo(int id, char* name, int nameLength)
{
    KIT_ENTRY("System::getRecordDriverInfo");
    std::vector<std::string> drivers;
    ListRecordDrivers(*SystemImpl::From(this), drivers);
    if (id < 0 || id >= int(drivers.size()))
        return kErrInvalidParam;
    CopyName(drivers[size_t(id)], name, nameLength);
    return kOK;
}

Result System::setUserData(void* userData)
{
    SystemImpl::From(this)->userData = userData;
    return kOK;
}

Result System::getUserData(void** userData)
{
    if (!userData)
        return kErrInvalidParam;
    *userData = SystemImpl::From(this)->userData;
    return kOK;
}

// ---- ChannelGroup ---------------------------------------------------------------

Result ChannelGroup::release()
{
    KIT_ENTRY("ChannelGroup::release");
    GroupImpl* self = GroupImpl::From(this);
    SystemImpl* system = self->system;
    if (self == system->master)
        return kErrBadCommand;
    {
        // Its channels and children go to the master group; its units leave.
        PlatformMutex::AutoLock lock(system->mixLock);
        // LinkVoice removes the voice from this group, so the head moves on each time and the loop
        // ends when the list is empty.
        while (Voice* voice = self->voices)
            system->LinkVoice(*voice, system->master);
        // The loop runs over a copy because Detach erases from the very child list being walked,
        // which would invalidate its iterators.
        for (GroupImpl* child : std::vector<GroupImpl*>(self->children))
        {
            Detach(*child);
            child->parent = system->master;
            system->master->children.push_back(child);
        }
        // The units stay alive in the system's list and may be added to another group or played.
        // Their pointer is cleared so that they do not refer to the deleted group.
        for (DSPImpl* unit : self->chain)
            unit->group = nullptr;
        self->chain.clear();
        Detach(*self);
        system->groups.erase(std::remove(system->groups.begin(), system->groups.end(), self), system->groups.end());
    }
    // By now nothing in the tree, the group list or the voices points to the group, so it can be
    // deleted outside the lock.
    KitDelete(self);
    return kOK;
}

Result ChannelGroup::addGroup(ChannelGroup* group)
{
    KIT_ENTRY("ChannelGroup::addGroup");
    GroupImpl* self = GroupImpl::From(this);
    GroupImpl* child = GroupImpl::From(group);
    // Refusing an ancestor keeps the groups a tree: if A contains B, then adding A to B would
    // close a loop, and the walk in IsAncestor would never end.
    if (!child || child == self->system->master || IsAncestor(child, self))
        return kErrInvalidParam;
    PlatformMutex::AutoLock lock(self->system->mixLock);
    Detach(*child);
    child->parent = self;
    self->children.push_back(child);
    return kOK;
}

Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    KIT_ENTRY("ChannelGroup::getParentGroup");
    if (!group)
        return kErrInvalidParam;
    *group = GroupImpl::From(this)->parent;
    return kOK;
}

Result ChannelGroup::getNumGroups(int* count)
{
    KIT_ENTRY("ChannelGroup::getNumGroups");
    if (!count)
        return kErrInvalidParam;
    *count = int(GroupImpl::From(this)->children.size());
    return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    KIT_ENTRY("ChannelGroup::getGroup");
    GroupImpl* self = GroupImpl::From(this);
    if (!group || index < 0 || index >= int(self->children.size()))
        return kErrInvalidParam;
    *group = self->children[size_t(index)];
    return kOK;
}

// Negative volumes become 0, while values above 1 are accepted as amplification. A value that is
// not finite is refused, because it would spread through everything multiplied by it.
Result ChannelGroup::setVolume(float volume)
{
    KIT_ENTRY("ChannelGroup::setVolume");
    if (!std::isfinite(volume))
        return kErrInvalidFloat;
    GroupImpl* self = GroupImpl::From(this);
    PlatformMutex::AutoLock lock(self->system->mixLock);
    self->volume = std::max(volume, 0.0f);
    return kOK;
}

Result ChannelGroup::getVolume(float* volume)
{
    KIT_ENTRY("ChannelGroup::getVolume");
    if (!volume)
        return kErrInvalidParam;
    *volume = GroupImpl::From(this)->volume;
    return kOK;
}

Result ChannelGroup::setPaused(bool paused)
{
    KIT_ENTRY("ChannelGroup::setPaused");
    GroupImpl* self = GroupImpl::From(this);
    PlatformMutex::AutoLock lock(self->system->mixLock);
    self->paused = paused;
    return kOK;
}

Result ChannelGroup::getPaused(bool* paused)
{
    KIT_ENTRY("ChannelGroup::getPaused");
    if (!paused)
        return kErrInvalidParam;
    *paused = GroupImpl::From(this)->paused;
    return kOK;
}

Result ChannelGroup::setMute(bool mute)
{
    KIT_ENTRY("ChannelGroup::setMute");
    GroupImpl* self = GroupImpl::From(this);
    PlatformMutex::AutoLock lock(self->system->mixLock);
    self->mute = mute;
    return kOK;
}

Result ChannelGroup::getMute(bool* mute)
{
    KIT_ENTRY("ChannelGroup::getMute");
    if (!mute)
        return kErrInvalidParam;
    *mute = GroupImpl::From(this)->mute;
    return kOK;
}

// Moves the unit to the end of this group's chain from wherever it was, another chain or a voice.
// Adding it again to the same group therefore shifts it to the end and does not duplicate it.
Result ChannelGroup::addDSP(DSP* dsp, void* connection)
{
    KIT_ENTRY("ChannelGroup::addDSP");
    GroupImpl* self = GroupImpl::From(this);
    DSPImpl* unit = DSPImpl::From(dsp);
    if (!unit)
        return kErrInvalidParam;
    (void)connection;
    SystemImpl* system = self->system;
    float* buffer = nullptr;
    // The group's buffer is allocated before taking mixLock, so the mixer does not wait for the
    // allocator. Before init there is nothing to allocate, as the block length may still change
    // and init does it then. If memory runs out, the unit stays where it was.
    if (!self->buffer && system->initialized)
    {
        buffer = static_cast<float*>(
            KitAllocate(sizeof(float) * system->bufferLength * kMaxOutputChannels, kMemoryDSPBuffer));
        if (!buffer)
            return kErrMemory;
    }
    PlatformMutex::AutoLock lock(system->mixLock);
    if (buffer)
        self->buffer = buffer;
    if (unit->group)
        unit->group->chain.erase(std::remove(unit->group->chain.begin(), unit->group->chain.end(), unit),
                                 unit->group->chain.end());
    if (unit->voice >= 0)
        system->FreeVoice(system->voices[unit->voice]);
    unit->group = self;
    self->chain.push_back(unit);
    return kOK;
}

Result ChannelGroup::getNumChannels(int* count)
{
    KIT_ENTRY("ChannelGroup::getNumChannels");
    if (!count)
        return kErrInvalidParam;
    GroupImpl* self = GroupImpl::From(this);
    PlatformMutex::AutoLock lock(self->system->mixLock);
    *count = self->voiceCount;
    return kOK;
}

Result ChannelGroup::getName(char* name, int length)
{
    KIT_ENTRY("ChannelGroup::getName");
    CopyName(GroupImpl::From(this)->name, name, length);
    return kOK;
}

// ---- DSP ------------------------------------------------------------------------

Result DSP::release()
{
    KIT_ENTRY("DSP::release");
    DSPImpl* self = DSPImpl::From(this);
    SystemImpl* system = self->system;
    {
        PlatformMutex::AutoLock lock(system->mixLock);
        if (self->group)
            self->group->chain.erase(std::remove(self->group->chain.begin(), self->group->chain.end(), self),
                                     self->group->chain.end());
        // The array is null once the system is closed, so it is checked before being indexed.
        if (self->voice >= 0 && system->voices)
            system->FreeVoice(system->voices[self->voice]);
        system->dsps.erase(std::remove(system->dsps.begin(), system->dsps.end(), self), system->dsps.end());
    }
    KitDelete(self);
    return kOK;
}

// Takes the unit off its chain or voice but keeps it alive, ready for addDSP or playDSP, which
// refuses a unit still in a chain. Removing a unit that is in use nowhere succeeds and changes
// nothing.
Result DSP::remove()
{
    KIT_ENTRY("DSP::remove");
    DSPImpl* self = DSPImpl::From(this);
    SystemImpl* system = self->system;
    PlatformMutex::AutoLock lock(system->mixLock);
    if (self->group)
        self->group->chain.erase(std::remove(self->group->chain.begin(), self->group->chain.end(), self),
                                 self->group->chain.end());
    self->group = nullptr;
    if (self->voice >= 0 && system->voices)
        system->FreeVoice(system->voices[self->voice]);
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    KIT_ENTRY("DSP::setBypass");
    DSPImpl* self = DSPImpl::From(this);
    PlatformMutex::AutoLock lock(self->system->mixLock);
    self->bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    KIT_ENTRY("DSP::getBypass");
    if (!bypass)
        return kErrInvalidParam;
    *bypass = DSPImpl::From(this)->bypass;
    return kOK;
}

Result DSP::setActive(bool active)
{
    KIT_ENTRY("DSP::setActive");
    DSPImpl* self = DSPImpl::From(this);
    PlatformMutex::AutoLock lock(self->system->mixLock);
    self->active = active;
    return kOK;
}

Result DSP::getActive(bool* active)
{
    KIT_ENTRY("DSP::getActive");
    if (!active)
        return kErrInvalidParam;
    *active = DSPImpl::From(this)->active;
    return kOK;
}

Result DSP::setUserData(void* userData)
{
    DSPImpl::From(this)->userData = userData;
    return kOK;
}

Result DSP::getUserData(void** userData)
{
    if (!userData)
        return kErrInvalidParam;
    *userData = DSPImpl::From(this)->userData;
    return kOK;
}

// Works only for units with a built-in effect. The effect itself judges the index, and its refusal
// becomes an invalid-parameter error. The lock keeps the change from falling in the middle of a
// mix.
Result DSP::setParameter(int index, float value)
{
    KIT_ENTRY("DSP::setParameter");
    DSPImpl* self = DSPImpl::From(this);
    if (!self->effect)
        return kErrInvalidParam;
    if (!std::isfinite(value))
        return kErrInvalidFloat;
    PlatformMutex::AutoLock lock(self->system->mixLock);
    return self->effect->SetParameter(index, value) ? kOK : kErrInvalidParam;
}

Result DSP::getParameter(int index, float* value)
{
    KIT_ENTRY("DSP::getParameter");
    DSPImpl* self = DSPImpl::From(this);
    if (!value || !self->effect || index < 0 || index >= self->effect->GetParameterCount())
        return kErrInvalidParam;
    PlatformMutex::AutoLock lock(self->system->mixLock);
    *value = self->effect->GetParameter(index);
    return kOK;
}

Result DSP::getType(int* type)
{
    if (!type)
        return kErrInvalidParam;
    *type = DSPImpl::From(this)->type;
    return kOK;
}

// ---- Reverb ---------------------------------------------------------------------

Result Reverb::release()
{
    KIT_ENTRY("Reverb::release");
    ReverbImpl* self = ReverbImpl::From(this);
    SystemImpl* system = self->system;
    system->reverbs.erase(std::remove(system->reverbs.begin(), system->reverbs.end(), self), system->reverbs.end());
    KitDelete(self);
    return kOK;
}

// Sets the centre and the two radii between which the weight falls from 1 to 0. A null position
// keeps the old one. Equal radii are allowed and give a reverb that switches on and off at the
// edge. The change is heard after the next update.
Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    KIT_ENTRY("Reverb::set3DAttributes");
    if ((position && !Finite(*position)) || !std::isfinite(minDistance) || !std::isfinite(maxDistance))
        return kErrInvalidFloat;
    if (minDistance < 0.0f || maxDistance < minDistance)
        return kErrInvalidParam;
    ReverbImpl* self = ReverbImpl::From(this);
    if (position)
        self->position = *position;
    self->minDistance = minDistance;
    self->maxDistance = maxDistance;
    return kOK;
}

Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    KIT_ENTRY("Reverb::get3DAttributes");
    ReverbImpl* self = ReverbImpl::From(this);
    if (position)
        *position = self->position;
    if (minDistance)
        *minDistance = self->minDistance;
    if (maxDistance)
        *maxDistance = self->maxDistance;
    return kOK;
}

// Copies the room settings. They are converted to effect parameters at each update while the
// listener is within reach, so nothing has to be told to the bus here.
Result Reverb::setProperties(const ReverbProperties* properties)
{
    KIT_ENTRY("Reverb::setProperties");
    if (!properties)
        return kErrInvalidParam;
    ReverbImpl::From(this)->properties = *properties;
    return kOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    KIT_ENTRY("Reverb::getProperties");
    if (!properties)
        return kErrInvalidParam;
    *properties = ReverbImpl::From(this)->properties;
    return kOK;
}

// An inactive reverb keeps its place and settings but is skipped in the blend from the next update
// on.
Result Reverb::setActive(bool active)
{
    KIT_ENTRY("Reverb::setActive");
    ReverbImpl::From(this)->active = active;
    return kOK;
}

Result Reverb::getActive(bool* active)
{
    KIT_ENTRY("Reverb::getActive");
    if (!active)
        return kErrInvalidParam;
    *active = ReverbImpl::From(this)->active;
    return kOK;
}

Result Reverb::setUserData(void* userData)
{
    ReverbImpl::From(this)->userData = userData;
    return kOK;
}

Result Reverb::getUserData(void** userData)
{
    if (!userData)
        return kErrInvalidParam;
    *userData = ReverbImpl::From(this)->userData;
    return kOK;
}
} // namespace AudioKit
