// Recording: a record driver writes into a sample made for it. A test's
// virtual device makes its signal for the output frames that passed since
// the recording started (converted to the recording's frequency); SDL's
// capture device queues what it captured on its own thread, and update
// moves it into the sample. Either way the sample is written in update, on
// the main thread, in its own format.

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"

// Expands to an early return from the enclosing method, so it has to stand first: an injected
// failure wins over the method's own checks, and the call is counted even when its arguments are
// bad. The if relies on kOK converting to false. The do/while wrapper makes the macro a single
// statement that takes a semicolon.
#define KIT_ENTRY(name)                                                                                             \
    do                                                                                                              \
    {                                                                                                               \
        if (const Result injected = CheckInjectedFailure(name))                                                     \
            return injected;                                                                                        \
    } while (0)

namespace AudioKit
{
// Joins SDL's capture thread to the main thread: Callback appends to queued, TakeCapturedFrames
// removes from its front, both under lock. The object's address is handed to SDL as user data, so
// it must stay in place until the device is closed.
class CaptureDevice
{
public:
    SDL_AudioDeviceID device = 0;
    int channels = 1;
    std::mutex lock;
    std::vector<float> queued; // under lock; bounded to a second of frames
    // Counted in floats, not frames: 48000 Hz in stereo gives 96000. It is set before the device
    // opens, since Callback reads it.
    size_t limit = 0;

    static void Callback(void* user, Uint8* stream, int length)
    {
        CaptureDevice& self = *static_cast<CaptureDevice*>(user);
        const float* samples = reinterpret_cast<const float*>(stream);
        const size_t count = size_t(length) / sizeof(float);
        std::lock_guard<std::mutex> guard(self.lock);
        // A block is taken whole or not at all, and the older samples are the ones kept. With a
        // limit of 96000 and blocks of 2048 floats, 46 blocks fit (94208) and the next is dropped,
        // because it would make 96256.
        if (self.queued.size() + count > self.limit)
            return; // nobody takes them: drop rather than grow
        self.queued.insert(self.queued.end(), samples, samples + count);
    }
};

// On failure this returns null, stores kErrRecord in result and leaves nothing open. On success
// the caller owns the capture and must hand it to CloseCaptureDevice.
CaptureDevice* OpenCaptureDevice(int driver, int frequency, int channels, Result* result)
{
    // SDL counts these initialisations, so each successful one needs one SDL_QuitSubSystem: on the
    // failure path below, or in CloseCaptureDevice.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        *result = kErrRecord;
        return nullptr;
    }
    CaptureDevice* capture = new CaptureDevice();
    capture->channels = channels;
    capture->limit = size_t(frequency) * size_t(channels);
    // The queue never grows past limit, so reserving it here keeps Callback from reallocating on
    // the audio thread.
    capture->queued.reserve(capture->limit);
    SDL_AudioSpec want {};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = Uint8(channels);
    want.samples = 1024;
    want.callback = CaptureDevice::Callback;
    want.userdata = capture;
    const char* name = SDL_GetAudioDeviceName(driver, 1);
    // The 1 selects capture devices, here and in the name lookup. With no obtained spec and no
    // allowed changes, SDL converts to the wanted format, so Callback can read its bytes as floats
    // in the sound's own rate and channel count.
    capture->device = SDL_OpenAudioDevice(name, 1, &want, nullptr, 0);
    if (capture->device == 0)
    {
        delete capture;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        *result = kErrRecord;
        return nullptr;
    }
    // SDL opens a device paused; no block arrives before this call.
    SDL_PauseAudioDevice(capture->device, 0);
    *result = kOK;
    return capture;
}

// Accepts null, which lets StopRecording call it for a virtual recording too. The device is closed
// before the delete because Callback uses the lock and the queue inside the object.
void CloseCaptureDevice(CaptureDevice* capture)
{
    if (!capture)
        return;
    SDL_CloseAudioDevice(capture->device); // waits for the callback to return
    delete capture;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Moves the oldest whole frames out and returns how many, 0 when nothing waits. The capacity is in
// frames, so out needs room for capacity times channels floats. Copy and erase share one lock, so
// a block arriving in between cannot be lost or taken twice.
uint32_t TakeCapturedFrames(CaptureDevice* capture, float* out, uint32_t capacity)
{
    std::lock_guard<std::mutex> guard(capture->lock);
    const uint32_t frames = std::min<uint32_t>(uint32_t(capture->queued.size() / size_t(capture->channels)), capacity);
    const size_t count = size_t(frames) * size_t(capture->channels);
    std::copy(capture->queued.begin(), capture->queued.begin() + long(count), out);
    capture->queued.erase(capture->queued.begin(), capture->queued.begin() + long(count));
    return frames;
}

namespace
{
// One float sample into the sample's format at `at` (bytes).
void Store(uint8_t* at, int format, float value)
{
    // Clamping first keeps loud input at full scale instead of letting it wrap round in the
    // integer formats.
    const double v = std::clamp(double(value), -1.0, 1.0);
    switch (format)
    {
    case kFormatPCM8:
    {
        // Scaling is symmetric: -1.0 gives -127, so -128 is never produced. A value of 0.5 gives
        // 63.5, which lround takes away from zero to 64.
        const int8_t s = int8_t(std::clamp(std::lround(v * 127.0), -128L, 127L));
        std::memcpy(at, &s, 1);
        break;
    }
    case kFormatPCM16:
    {
        // memcpy writes the host's byte order and needs no alignment of the target address.
        const int16_t s = int16_t(std::clamp(std::lround(v * 32767.0), -32768L, 32767L));
        std::memcpy(at, &s, 2);
        break;
    }
    case kFormatPCM24:
    {
        // No three-byte integer type exists, so the low 24 bits are written by hand, lowest byte
        // first. A value of -1 becomes three 0xff bytes.
        const int32_t s = int32_t(std::clamp(std::lround(v * 8388607.0), -8388608L, 8388607L));
        at[0] = uint8_t(s);
        at[1] = uint8_t(s >> 8);
        at[2] = uint8_t(s >> 16);
        break;
    }
    case kFormatPCM32:
    {
        // The product is a double because a float cannot hold 2147483647 exactly, and llround is
        // used because long may have only 32 bits.
        const int32_t s = int32_t(std::clamp<long long>(std::llround(v * 2147483647.0), -2147483648LL, 2147483647LL));
        std::memcpy(at, &s, 4);
        break;
    }
    default:
    {
        const float f = float(v);
        std::memcpy(at, &f, 4);
        break;
    }
    }
}

// Frames (interleaved floats of the sound's channels) into the recording's
// sample from its position on; false when a recording that does not loop
// reached the sample's end.
bool WriteFrames(Recording& recording, const float* frames, uint32_t count)
{
    SoundImpl& sound = *recording.sound;
    const int channels = sound.format.channels;
    const size_t bytes = size_t(FormatBytes(sound.format.format));
    const uint64_t length = sound.lengthFrames;
    if (length == 0 || !sound.data)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The wrap waits until another frame needs writing, so between calls a looping recording
        // can rest at position == length. getRecordPosition allows for that.
        if (recording.position >= length)
        {
            if (!recording.loop)
                return false;
            recording.position = 0;
        }
        uint8_t* at = sound.data + size_t(recording.position) * bytes * size_t(channels);
        for (int c = 0; c < channels; ++c)
            Store(at + size_t(c) * bytes, sound.format.format, frames[size_t(i) * size_t(channels) + size_t(c)]);
        ++recording.position;
    }
    // Reports a full sample at once. With 1000 frames and position 900, a block of exactly 100
    // ends here, while a block of 200 writes 100 and ends inside the loop.
    if (recording.position >= length && !recording.loop)
        return false;
    return true;
}
} // namespace

// Keeps sound, position and loop, so getRecordPosition still tells how far a stopped recording
// came.
void SystemImpl::StopRecording(Recording& recording)
{
    CloseCaptureDevice(recording.device);
    recording.device = nullptr;
    recording.active = false;
}

void SystemImpl::UpdateRecordings()
{
    // Sized for blockFrames frames at the largest channel count, whatever the sound has.
    float block[1024 * kMaxChannelsPerSound];
    for (Recording& recording : recordings)
    {
        if (!recording.active)
            continue;
        SoundImpl& sound = *recording.sound;
        const int channels = sound.format.channels;
        const uint32_t blockFrames = 1024;
        bool going = true;
        if (recording.isVirtual)
        {
            // The frames of the recording's rate that the output's clock
            // says have passed.
            const uint64_t clock = dspClock.load(std::memory_order_acquire);
            const int frequency = sound.format.frequency;
            // Going through long double avoids overflow in the multiplication. With 4800 output
            // frames passed at 48000 Hz and a sound of 24000 Hz, 2400 frames are due, written as
            // blocks of 1024, 1024 and 352. Working from the total each time keeps rounding from
            // adding up over updates.
            const uint64_t due = uint64_t((long double)(clock - recording.startClock) * frequency / sampleRate);
            while (going && recording.produced < due)
            {
                const uint32_t n = uint32_t(std::min<uint64_t>(due - recording.produced, blockFrames));
                for (uint32_t i = 0; i < n; ++i)
                {
                    // The signal gets the frame's index since the start of the recording, which
                    // goes on counting when the sample loops. The same value goes to each channel;
                    // without a signal the recording is silent.
                    const float v = recording.virtualDriver.signal
                                        ? recording.virtualDriver.signal(recording.produced + i, frequency)
                                        : 0.0f;
                    for (int c = 0; c < channels; ++c)
                        block[size_t(i) * size_t(channels) + size_t(c)] = v;
                }
                recording.produced += n;
                going = WriteFrames(recording, block, n);
            }
        }
        else if (recording.device)
        {
            // Drains the queue in blocks until it is empty or the sample is full. Frames still
            // queued when the sample is full are discarded with the device.
            for (uint32_t n; going && (n = TakeCapturedFrames(recording.device, block, blockFrames)) > 0;)
                going = WriteFrames(recording, block, n);
        }
        if (!going)
            StopRecording(recording);
    }
}

// Each output pointer may be null when the caller does not want that value. A virtual driver
// reports its own caps and range; otherwise the fixed values below are used.
Result System::getRecordDriverCaps(int id, unsigned* caps, int* minFrequency, int* maxFrequency)
{
    KIT_ENTRY("System::getRecordDriverCaps");
    SystemImpl* self = SystemImpl::From(this);
    std::vector<std::string> drivers;
    ListRecordDrivers(*self, drivers);
    if (id < 0 || id >= int(drivers.size()))
        return kErrInvalidParam;
    VirtualRecordDriver driver;
    if (!GetVirtualRecordDriver(id, driver))
    {
        // SDL converts whatever the device captures to what is asked.
        driver.caps = kCapsOutputFormatPCM16 | kCapsOutputFormatPCMFloat;
        driver.minFrequency = 8000;
        driver.maxFrequency = 48000;
    }
    if (caps)
        *caps = driver.caps;
    if (minFrequency)
        *minFrequency = driver.minFrequency;
    if (maxFrequency)
        *maxFrequency = driver.maxFrequency;
    return kOK;
}

Result System::recordStart(int id, Sound* sound, bool loop)
{
    KIT_ENTRY("System::recordStart");
    SystemImpl* self = SystemImpl::From(this);
    if (!self->initialized)
        return kErrInitialization;
    std::vector<std::string> drivers;
    ListRecordDrivers(*self, drivers);
    if (id < 0 || id >= int(drivers.size()) || !sound)
        return kErrInvalidParam;
    SoundImpl* s = SoundImpl::From(sound);
    if (s->isStream || !s->data || s->lengthFrames == 0)
        return kErrInvalidParam;
    // The slot index is the driver id. The reference below is taken after the resize, because
    // growing the vector can move its elements.
    if (int(self->recordings.size()) <= id)
        self->recordings.resize(size_t(id) + 1);
    Recording& recording = self->recordings[size_t(id)];
    // Starting again on a busy driver replaces its recording. The old device must be closed first,
    // as the reset below overwrites the only pointer to it.
    if (recording.active)
        self->StopRecording(recording);
    recording = Recording();
    recording.sound = s;
    recording.loop = loop;
    recording.isVirtual = GetVirtualRecordDriver(id, recording.virtualDriver);
    recording.startClock = self->dspClock.load(std::memory_order_acquire);
    if (!recording.isVirtual)
    {
        Result result = kOK;
        recording.device = OpenCaptureDevice(id, s->format.frequency, s->format.channels, &result);
        if (!recording.device)
            return result;
    }
    // Set last, so a device that failed to open returns before update would take up the slot.
    recording.active = true;
    return kOK;
}

// Stopping a driver that is idle or was never started is not an error; only a negative id is
// refused.
Result System::recordStop(int id)
{
    KIT_ENTRY("System::recordStop");
    SystemImpl* self = SystemImpl::From(this);
    if (id < 0)
        return kErrInvalidParam;
    if (id < int(self->recordings.size()) && self->recordings[size_t(id)].active)
        self->StopRecording(self->recordings[size_t(id)]);
    return kOK;
}

Result System::getRecordPosition(int id, unsigned* position)
{
    KIT_ENTRY("System::getRecordPosition");
    SystemImpl* self = SystemImpl::From(this);
    if (!position || id < 0)
        return kErrInvalidParam;
    *position = 0;
    // An id that never recorded reports 0. At the end of a 1000-frame sample, a looping recording
    // reports 0 and one that does not loop reports 1000.
    if (id < int(self->recordings.size()) && self->recordings[size_t(id)].sound)
    {
        const Recording& r = self->recordings[size_t(id)];
        const uint64_t length = r.sound->lengthFrames;
        *position = unsigned(length && r.position >= length ? (r.loop ? 0 : length) : r.position);
    }
    return kOK;
}

// Turns false without recordStop once an update fills a sample that does not loop.
Result System::isRecording(int id, bool* recording)
{
    KIT_ENTRY("System::isRecording");
    SystemImpl* self = SystemImpl::From(this);
    if (!recording || id < 0)
        return kErrInvalidParam;
    *recording = id < int(self->recordings.size()) && self->recordings[size_t(id)].active;
    return kOK;
}
} // namespace AudioKit
