// The outputs: SDL2's audio device (its callback pulls the mixer), a thread
// of our own that mixes in real time into nothing or a WAV file, and the
// non-real-time outputs that mix what update asks for. Also the device lists.

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "PlatformLayers/AudioKit/AudioKitInternal.h"
#include "PlatformLayers/Linux/PlatformLog.h"

namespace AudioKit
{
namespace
{
// A WAV file being written: 16-bit PCM, or 32-bit float for a float
// software format; the sizes are filled in when it is closed.
class WavFile
{
public:
    ~WavFile() { Close(); }
    bool Open(const std::string& path, int channels, int rate, bool floats, uint32_t blockFrames)
    {
        m_File = std::fopen(path.c_str(), "wb");
        if (!m_File)
            return false;
        m_Channels = channels;
        m_Rate = rate;
        m_Float = floats;
        // Holds one block converted to 16 bits, so that Write need not allocate. Allocated after
        // the file is opened; if it fails, Open returns false and Close still shuts the file.
        m_Samples = static_cast<int16_t*>(KitAllocate(sizeof(int16_t) * blockFrames * channels, kMemoryNormal));
        m_BlockFrames = blockFrames;
        // Written now with a size of zero to reserve its 44 bytes; Close goes back and writes it
        // again with the real sizes.
        WriteHeader();
        return m_Samples != nullptr;
    }
    void Write(const float* frames, uint32_t count)
    {
        if (!m_File)
            return;
        if (m_Float)
            std::fwrite(frames, sizeof(float) * m_Channels, count, m_File);
        else
        {
            for (uint32_t done = 0; done < count;)
            {
                // Counts larger than the conversion buffer are written in several pieces.
                const uint32_t n = std::min(count - done, m_BlockFrames);
                for (size_t i = 0; i < size_t(n) * m_Channels; ++i)
                {
                    const float v = std::nearbyint(frames[size_t(done) * m_Channels + i] * 32767.0f);
                    // Clamped before the cast, because converting a float outside the integer's
                    // range is undefined. A sample of 2.0 becomes 32767, and -1.0 becomes -32767.
                    m_Samples[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
                }
                std::fwrite(m_Samples, sizeof(int16_t) * m_Channels, n, m_File);
                done += n;
            }
        }
        m_Frames += count;
    }
    void Close()
    {
        // Makes a second call harmless, as happens when an output is stopped and then destroyed.
        if (!m_File)
            return;
        std::fseek(m_File, 0, SEEK_SET);
        WriteHeader();
        std::fclose(m_File);
        m_File = nullptr;
        KitFree(m_Samples, kMemoryNormal);
        m_Samples = nullptr;
    }

private:
    // Written byte by byte because WAV fields are little-endian whatever the machine: 0x12345678
    // goes out as 78 56 34 12.
    void Put32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, m_File);
    }
    void Put16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, m_File);
    }
    void WriteHeader()
    {
        const uint32_t bytesPerSample = m_Float ? 4 : 2;
        // The format's sizes are 32 bits wide. The cap leaves room for the 36 added below, so a
        // very long recording gets a clipped size rather than one that wraps round to a small
        // number.
        const uint32_t dataBytes = uint32_t(std::min<uint64_t>(m_Frames * m_Channels * bytesPerSample, 0xffffffd0u));
        std::fwrite("RIFF", 1, 4, m_File);
        // The bytes after this field: 4 for WAVE, 8 + 16 for the format chunk and 8 for the data
        // chunk's header make 36, then the samples.
        Put32(36 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, m_File);
        Put32(16);
        // The WAV format tags: 3 is IEEE float, 1 is integer PCM.
        Put16(m_Float ? 3 : 1);
        Put16(uint16_t(m_Channels));
        Put32(uint32_t(m_Rate));
        // Bytes per second, then bytes per frame: 16-bit stereo at 48000 Hz gives 192000 and 4.
        Put32(uint32_t(m_Rate) * m_Channels * bytesPerSample);
        Put16(uint16_t(m_Channels * bytesPerSample));
        Put16(uint16_t(bytesPerSample * 8));
        std::fwrite("data", 1, 4, m_File);
        Put32(dataBytes);
    }

    std::FILE* m_File = nullptr;
    int m_Channels = 2;
    int m_Rate = 48000;
    bool m_Float = false;
    // Counts frames, not samples or bytes, in 64 bits so that it does not overflow before the cap
    // in WriteHeader applies.
    uint64_t m_Frames = 0;
    int16_t* m_Samples = nullptr;
    uint32_t m_BlockFrames = 0;
};

// One full block of interleaved floats, or null when memory runs out. The caller owns it and frees
// it with kMemoryDSPBuffer.
float* AllocateBlock(const SystemImpl& system)
{
    return static_cast<float*>(
        KitAllocate(sizeof(float) * system.bufferLength * system.outputChannels, kMemoryDSPBuffer));
}

// Real time on a thread of our own: blocks are mixed as the clock passes
// their end, into nothing or a WAV file.
class ThreadOutput : public Output
{
public:
    ThreadOutput(SystemImpl& system, int type, const std::string& path) : m_System(system), m_Type(type), m_Path(path) {}
    ~ThreadOutput() override { Stop(); }
    Result Start() override
    {
        // An early return leaves what was already acquired in place; Stop, which the destructor
        // calls, gives it back.
        m_Block = AllocateBlock(m_System);
        if (!m_Block)
            return kErrMemory;
        if (m_Type == kOutputWavWriter &&
            !m_Wav.Open(m_Path, m_System.outputChannels, m_System.sampleRate, m_System.format == kFormatPCMFloat,
                        m_System.bufferLength))
            return kErrOutputInit;
        // Cleared before the thread exists, since the thread reads it straight away.
        m_Quit.store(false);
        if (!PlatformCreateThread(m_Thread, 0, Entry, this))
            return kErrOutputInit;
        // Set only once there is a thread, so Stop does not try to join one that failed to start.
        m_Running = true;
        return kOK;
    }
    void Stop() override
    {
        if (m_Running)
        {
            // The flag goes up before the wake-up, so a thread roused by the post finds it set and
            // leaves.
            m_Quit.store(true);
            m_Wake.Post();
            PlatformJoinThread(m_Thread);
            m_Running = false;
        }
        // The thread writes both the file and the block, so they can be released only after the
        // join.
        m_Wav.Close();
        KitFree(m_Block, kMemoryDSPBuffer);
        m_Block = nullptr;
    }
    int Type() const override { return m_Type; }

private:
    static void* Entry(void* argument)
    {
        PlatformSetCurrentThreadName("AudioKit mixer");
        static_cast<ThreadOutput*>(argument)->Run();
        return nullptr;
    }
    void Run()
    {
        typedef std::chrono::steady_clock Clock;
        // Time is measured from one fixed start on a clock that does not jump, not added up from
        // the waits, so late wake-ups do not accumulate into drift.
        const Clock::time_point start = Clock::now();
        const uint32_t block = m_System.bufferLength;
        const double rate = m_System.sampleRate;
        uint64_t mixed = 0;
        // A quarter of a block, at least 1 ms: 1024 frames at 48000 Hz last 21.3 ms, which gives a
        // wait of 5 ms.
        const int waitMilliseconds = std::max(1, int(block * 1000.0 / rate / 4));
        while (!m_Quit.load())
        {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const uint64_t due = uint64_t(elapsed * rate);
            // Mixes whole blocks that are already due. After 50 ms at 48000 Hz, 2400 frames are
            // due, so two blocks of 1024 are mixed and the third waits until 64 ms. A thread that
            // was held up catches up here, and the quit test keeps that from delaying Stop.
            while (mixed + block <= due && !m_Quit.load())
            {
                m_System.Mix(m_Block, block);
                m_Wav.Write(m_Block, block);
                mixed += block;
            }
            m_Wake.WaitFor(waitMilliseconds);
        }
    }

    SystemImpl& m_System;
    int m_Type;
    std::string m_Path;
    WavFile m_Wav;
    float* m_Block = nullptr;
    PlatformThreadHandle m_Thread {};
    bool m_Running = false;
    std::atomic<bool> m_Quit {false};
    PlatformSemaphore m_Wake;
};

// Mixed by update: the frames the clock says have passed since the last
// update, or one block per update without a clock.
class NonRealtimeOutput : public Output
{
public:
    NonRealtimeOutput(SystemImpl& system, int type, const std::string& path)
        : m_System(system), m_Type(type), m_Path(path)
    {
    }
    ~NonRealtimeOutput() override { Stop(); }
    Result Start() override
    {
        m_Block = AllocateBlock(m_System);
        if (!m_Block)
            return kErrMemory;
        if (m_Type == kOutputWavWriterNRT &&
            !m_Wav.Open(m_Path, m_System.outputChannels, m_System.sampleRate, m_System.format == kFormatPCMFloat,
                        m_System.bufferLength))
            return kErrOutputInit;
        // The clock's reading at the start is DSP clock 0.
        if (NonRealtimeClock* clock = m_System.clock)
        {
            m_ClockStarted = true;
            m_ClockStart = clock->GetSeconds();
        }
        return kOK;
    }
    void Stop() override
    {
        m_Wav.Close();
        KitFree(m_Block, kMemoryDSPBuffer);
        m_Block = nullptr;
    }
    bool IsRealtime() const override { return false; }
    // Mixes on the calling thread, so the caller's update does not return until all due frames are
    // made and written.
    void Update() override
    {
        uint64_t due = m_System.bufferLength;
        if (NonRealtimeClock* clock = m_System.clock)
        {
            const double seconds = clock->GetSeconds();
            // A clock that was given only after Start counts from its first reading, so this
            // update mixes nothing.
            if (!m_ClockStarted)
            {
                m_ClockStarted = true;
                m_ClockStart = seconds;
            }
            // A clock that reads earlier than its start counts as no time passed; frames already
            // mixed are not taken back.
            const double elapsed = std::max(0.0, seconds - m_ClockStart);
            // The small addition keeps a product that lands a hair below a whole number, such as
            // 799.9999999999, from losing a frame to the floor.
            const uint64_t target = uint64_t(std::floor(elapsed * m_System.sampleRate + 1e-9));
            // Taken from the running total, so fractions are not lost. Updates 1/144 s apart at
            // 48000 Hz have targets 333, 666 and 1000 and mix 333, 333 and 334 frames.
            due = target > m_Mixed ? target - m_Mixed : 0;
        }
        while (due > 0)
        {
            const uint32_t n = uint32_t(std::min<uint64_t>(due, m_System.bufferLength));
            // Refilled before each block, not once per update, so an update that covers a long
            // time does not drain the streams' rings halfway.
            m_System.FillStreams();
            m_System.Mix(m_Block, n);
            m_Wav.Write(m_Block, n);
            m_Mixed += n;
            due -= n;
        }
    }
    int Type() const override { return m_Type; }

private:
    SystemImpl& m_System;
    int m_Type;
    std::string m_Path;
    WavFile m_Wav;
    float* m_Block = nullptr;
    uint64_t m_Mixed = 0;
    bool m_ClockStarted = false;
    double m_ClockStart = 0.0;
};

// SDL's device: 48 kHz (the software format's rate), float samples, else
// 16-bit; its callback mixes straight into the device's buffer.
class SDLOutput : public Output
{
public:
    explicit SDLOutput(SystemImpl& system) : m_System(system) {}
    ~SDLOutput() override { Stop(); }
    Result Start() override
    {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            // Copied at once, because SDL keeps one message that later calls may replace.
            m_Error = SDL_GetError();
            return kErrOutputInit;
        }
        // SDL counts the holders of a subsystem. This remembers that one count is ours, so Stop
        // gives back exactly one.
        m_SubsystemHeld = true;
        m_Block = AllocateBlock(m_System);
        if (!m_Block)
            return kErrMemory;
        SDL_AudioSpec want {};
        want.freq = m_System.sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(m_System.outputChannels);
        // SDL's field has 16 bits: without the limit a bufferLength of 65536 would turn into 0.
        want.samples = Uint16(std::min<unsigned>(m_System.bufferLength, 32768));
        want.callback = Callback;
        want.userdata = this;
        const int count = SDL_GetNumAudioDevices(0);
        // Driver 0, or a number outside the list, passes a null name, which asks SDL for the
        // default device.
        const char* name = m_System.driver > 0 && m_System.driver < count ? SDL_GetAudioDeviceName(m_System.driver, 0)
                                                                           : nullptr;
        SDL_AudioSpec have {};
        // The 0 for allowed changes makes SDL convert to the wanted format itself, so the callback
        // can rely on our rate, channel count and sample type whatever the hardware runs at.
        m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_Device == 0)
        {
            want.format = AUDIO_S16SYS;
            m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        }
        if (m_Device == 0)
        {
            m_Error = SDL_GetError();
            return kErrOutputInit;
        }
        m_Floats = want.format == AUDIO_F32SYS;
        // SDL opens devices paused. The callback may run from here on, so m_Floats and m_Block
        // must be set before this line.
        SDL_PauseAudioDevice(m_Device, 0);
        return kOK;
    }
    void Stop() override
    {
        if (m_Device)
        {
            SDL_CloseAudioDevice(m_Device); // waits for the callback to return
            m_Device = 0;
        }
        if (m_SubsystemHeld)
        {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_SubsystemHeld = false;
        }
        // Freed after the device is closed, since the 16-bit callback mixes into this block.
        KitFree(m_Block, kMemoryDSPBuffer);
        m_Block = nullptr;
    }
    int Type() const override { return kOutputSDL; }
    const std::string& Error() const { return m_Error; }

private:
    // Runs on SDL's audio thread. length is in bytes: 8192 bytes of stereo float are 1024 frames.
    static void Callback(void* user, Uint8* stream, int length)
    {
        SDLOutput& self = *static_cast<SDLOutput*>(user);
        const int channels = self.m_System.outputChannels;
        if (self.m_Floats)
        {
            self.m_System.Mix(reinterpret_cast<float*>(stream), uint32_t(length) / (sizeof(float) * channels));
            return;
        }
        int16_t* out = reinterpret_cast<int16_t*>(stream);
        uint32_t frames = uint32_t(length) / (sizeof(int16_t) * channels);
        while (frames > 0)
        {
            // m_Block holds no more than bufferLength frames, so a larger device buffer is filled
            // in several passes.
            const uint32_t n = std::min(frames, self.m_System.bufferLength);
            self.m_System.Mix(self.m_Block, n);
            for (size_t i = 0; i < size_t(n) * channels; ++i)
            {
                const float v = std::nearbyint(self.m_Block[i] * 32767.0f);
                out[i] = int16_t(std::clamp(v, -32768.0f, 32767.0f));
            }
            out += size_t(n) * channels;
            frames -= n;
        }
    }

    SystemImpl& m_System;
    SDL_AudioDeviceID m_Device = 0;
    bool m_SubsystemHeld = false;
    bool m_Floats = true;
    float* m_Block = nullptr;
    std::string m_Error;
};

int SpeakerModeOfChannels(int channels)
{
    switch (channels)
    {
    case 1: return kSpeakerModeMono;
    case 4: return kSpeakerModeQuad;
    case 5: return kSpeakerModeSurround;
    case 6: return kSpeakerMode5Point1;
    case 8: return kSpeakerMode7Point1;
    // Also takes 0, which ListPlaybackDrivers passes when SDL cannot describe the device.
    default: return kSpeakerModeStereo;
    }
}

bool UsesSDL(int outputType)
{
    return outputType == kOutputAutodetect || outputType == kOutputSDL;
}

} // namespace

// SDL's audio subsystem for the device lists, held by the system from its
// first list to its release (its enumeration is cheap once it is up).
bool HoldSDLAudio(SystemImpl& system)
{
    // Takes SDL's count once however many lists are asked for; a failed start is tried again at
    // the next one.
    if (!system.sdlAudioHeld)
        system.sdlAudioHeld = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return system.sdlAudioHeld;
}

void ReleaseSDLAudio(SystemImpl& system)
{
    if (system.sdlAudioHeld)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    system.sdlAudioHeld = false;
}

int CountSDLPlaybackDevices()
{
    return SDL_GetNumAudioDevices(0);
}

void KitLog(const char* format, ...)
{
    // Longer messages are cut to 511 characters and a terminator; vsnprintf does not write past
    // the size given.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    GetPlatformLogInterface().Error(text, __LINE__);
}

// Returns an output that is already started, or null with the reason in result.
std::unique_ptr<Output> MakeOutput(int type, SystemImpl& system, const std::string& path, Result* result)
{
    std::unique_ptr<Output> output;
    *result = kOK;
    switch (type)
    {
    case kOutputNoSound:
    case kOutputWavWriter: output.reset(new ThreadOutput(system, type, path)); break;
    case kOutputNoSoundNRT:
    case kOutputWavWriterNRT: output.reset(new NonRealtimeOutput(system, type, path)); break;
    case kOutputAutodetect:
    case kOutputSDL:
    {
        // Kept as its own type for now, because the log message below needs Error, which the base
        // pointer does not offer here.
        std::unique_ptr<SDLOutput> device(new SDLOutput(system));
        const Result r = device->Start();
        if (r == kOK)
            return device;
        if (type == kOutputSDL)
        {
            *result = r;
            return nullptr;
        }
        // No device after all: the game goes on without sound.
        KitLog("The audio device could not be opened (%s): sound is off.", device->Error().c_str());
        // This output still mixes in real time, so the DSP clock advances and sounds come to their
        // end as they would with a device.
        output.reset(new ThreadOutput(system, kOutputNoSound, path));
        break;
    }
    default: *result = kErrInvalidParam; return nullptr;
    }
    *result = output->Start();
    // Destroying the output runs its Stop, which gives back whatever a half-finished Start had
    // taken.
    if (*result != kOK)
        output.reset();
    return output;
}

void ListPlaybackDrivers(SystemImpl& system, std::vector<DriverInfo>& drivers)
{
    const int outputType = system.outputType;
    drivers.clear();
    // Virtual devices, when there are any, replace the whole list, and SDL is not started for
    // them.
    if (GetVirtualPlayback(drivers))
        return;
    if (!UsesSDL(outputType))
    {
        drivers.push_back(DriverInfo {outputType == kOutputWavWriter || outputType == kOutputWavWriterNRT ? "WAV file"
                                                                                                            : "No sound",
                                      kSpeakerModeStereo});
        return;
    }
    if (!HoldSDLAudio(system))
        return;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 0);
        SDL_AudioSpec spec {};
        const int channels = SDL_GetAudioDeviceSpec(i, 0, &spec) == 0 ? spec.channels : 0;
        // A device without a name keeps its place with an empty one, so positions in the list stay
        // SDL's device indexes, the numbering SDLOutput uses to open one.
        drivers.push_back(DriverInfo {name ? name : "", SpeakerModeOfChannels(channels)});
    }
}

void ListRecordDrivers(SystemImpl& system, std::vector<std::string>& drivers)
{
    const int outputType = system.outputType;
    drivers.clear();
    // The order matters: SDL's audio is started only if there are no virtual devices and the
    // output type uses SDL. In the other cases the list stays as it is here.
    if (GetVirtualRecord(drivers) || !UsesSDL(outputType) || !HoldSDLAudio(system))
        return;
    // The argument 1 asks for capture devices. SDL may answer -1 when it cannot tell, and the loop
    // then adds nothing.
    const int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
    {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        drivers.push_back(name ? name : "");
    }
}
} // namespace AudioKit
