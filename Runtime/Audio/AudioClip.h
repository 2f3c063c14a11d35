#pragma once

// AudioClip (class 83, NamedObject): encoded or raw sound data with its
// format, turned into a kit sound on load. Besides clips read from files it
// covers clips streamed from a web request, clips fed by a movie's decoder,
// clips whose samples a script makes on demand, and the microphone's
// recording clip. It hands paused channels to sources and lets scripts read
// and write samples.
//
// Threads: main thread, except LoadSound on the loading thread
// (AwakeOnLoadingThread), the kit's file and PCM callbacks on its stream
// thread, and AppendStreamData on a movie's decoder; the stream FIFO is
// guarded by the stream lock, web data by the request's own lock.

#include <string>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialize/SerializationTypes.h"

class WWW;
class AudioClip;
class AudioSourceLink;

// The movie playback that feeds a movie clip (the movies' part derives from
// it): its sound's format and length, and its back-pointer to the clip.
class AudioClipMovieSource
{
public:
    virtual ~AudioClipMovieSource() = default;
    virtual int GetAudioChannelCount() const = 0;
    virtual int GetAudioRate() const = 0;
    // Seconds; negative while unknown.
    virtual double GetDuration() const = 0;
    virtual void ClearAudioClip() = 0;
    // A source starts playing the clip on this channel: from then on the
    // movie feeds it and keeps time by it.
    virtual void SetAudioChannel(AudioKit::Channel /*channel*/) {}
};

// How a user clip's samples are asked of its script (the scripting API's
// managed AudioClip: "InvokePCMReaderCallback_Internal" and
// "InvokePCMSetPositionCallback_Internal"), on the kit's threads attached
// to the runtime. Installed by the scripting API of audio; without it a
// user clip is silence.
class AudioClipScriptHost
{
public:
    enum
    {
        // The elements of the script sample buffer one read presents.
        kReadBufferElements = 4096
    };
    virtual ~AudioClipScriptHost() = default;
    // Resolves the two methods and the current domain for the clip; false
    // when they cannot be found.
    virtual bool Resolve(AudioClip& clip) = 0;
    // Asks the script for `count` samples (at most kReadBufferElements);
    // false when it raised (the exception is logged with the clip).
    virtual bool Read(AudioClip& clip, float* samples, int count) = 0;
    virtual bool SetPosition(AudioClip& clip, int position) = 0;
};
void SetAudioClipScriptHost(AudioClipScriptHost* host);

class AudioClip : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::AudioClip;
    static const char* GetClassStringStatic() { return "AudioClip"; }
    static const char* GetTypeString() { return "AudioClip"; }
    enum
    {
        kTransferVersion = 4,
        kLoadStateLoaded = 0,
        kLoadStateNotLoaded = 3,
        kStreamDecompressOnLoad = 0,
        kStreamCompressedInMemory = 1,
        kStreamFromResource = 2,
    };

    AudioClip(MemoryLabel label, ObjectCreationMode creationMode);
    ~AudioClip() override;
    int GetClassID() const override { return kClassID; }

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool LoadSound();
    bool ReadyToPlay();
    // After the manager reloaded the kit.
    void ReloadSound();
    void ReleaseSound();
    // A paused kit channel for a source (none on failure).
    AudioKit::Channel CreateChannel(AudioSourceLink* source);

    float GetLength();
    unsigned GetSampleCount();
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetStreamMode() const { return m_Stream; }
    bool Is3D() const { return m_3D; }
    void Set3D(bool threeD);
    int GetLoadState() const { return m_LoadState; }
    bool IsWebOrMovieStream() const { return m_WebOrMovieStream; }
    bool IsMovieAudio() const { return m_Movie != nullptr; }
    AudioClipMovieSource* GetMovieSource() const { return m_Movie; }
    bool IsUserClip() const { return m_UserClip; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    unsigned GetResourceOffset() const { return m_ResourceOffset; }
    unsigned GetResourceSize() const { return m_ResourceSize; }
    const dynamic_array<UInt8>& GetAudioData() const { return m_AudioData; }
    AudioKit::Sound* GetSound() const { return m_Sound; }
    size_t GetStreamSoundCount() const { return m_StreamSounds.size(); }

    // Samples as floats -1..1, interleaved; count and offset in frames.
    void SetData(const float* data, unsigned frames, unsigned offset);
    void GetData(float* data, unsigned frames, unsigned offset);

    bool InitStream(WWW* request, AudioClipMovieSource* movie, bool realtime, int type);
    void SetMovieSource(AudioClipMovieSource* movie);
    bool InitFromMemory(const UInt8* data, size_t size, bool threeD, bool hardware, int stream, bool webStream, int type,
                        int format);
    bool Init_Internal(const std::string& name, int lengthSamples, int channels, int frequency, bool threeD,
                       bool stream);
    bool InitWithSound(AudioKit::Sound* sound);
    // The stored form's fields without loading (writers).
    void SetEncodedData(const UInt8* data, size_t size, int type, int format, bool threeD, int stream);

    // Movie clips: the decoder's PCM bytes; refused beyond 65535 queued.
    bool AppendStreamData(const UInt8* data, size_t size);
    void ClearStreamData();
    size_t GetQueuedStreamBytes();

    static int GetFormatFromExtension(const std::string& extension);
    static bool IsFormatSupported(const std::string& name);

    // The kit's callbacks (any thread).
    static AudioKit::Result WebOpen(const char* name, int unicode, unsigned* size, void** handle, void** userData);
    static AudioKit::Result WebClose(void* handle, void* userData);
    static AudioKit::Result WebRead(void* handle, void* buffer, unsigned size, unsigned* read, void* userData);
    static AudioKit::Result WebSeek(void* handle, unsigned position, void* userData);
    static AudioKit::Result MovieRead(AudioKit::Sound* sound, void* data, unsigned length);
    static AudioKit::Result UserRead(AudioKit::Sound* sound, void* data, unsigned length);
    static AudioKit::Result UserSetPosition(AudioKit::Sound* sound, int subsound, unsigned position, unsigned unit);

    WWW* GetWebRequest() const { return m_WebRequest; }
    bool IsRealtimeStream() const { return m_RealtimeStream; }

private:
    template <class TransferFunction>
    void TransferOldLayout(TransferFunction& transfer);
    unsigned CalculateFMODMode() const;
    AudioKit::Sound* CreateFMODSound();
    void FillCreationInfo(AudioKit::CreateSoundExInfo& info) const;
    void ReadBackFormat();

    int m_Frequency = 0;
    int m_Type = 0;
    int m_Format = 0;
    int m_Channels = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_BitsPerSample = 0;
    dynamic_array<UInt8> m_AudioData;
    std::vector<UInt8> m_StreamFIFO; // under m_StreamLock
    Mutex m_StreamLock;
    int m_Stream = kStreamDecompressOnLoad;
    unsigned m_ResourceOffset = 0;
    unsigned m_ResourceSize = 0;
    std::string m_ResourcePath;
    bool m_UserClip = false;
    int m_UserLength = 0;
    bool m_UserStream = false;
    WWW* m_WebRequest = nullptr;
    bool m_WebOrMovieStream = false;
    AudioClipMovieSource* m_Movie = nullptr;
    AudioKit::Sound* m_Sound = nullptr;
    int m_LoadState = kLoadStateNotLoaded;
    bool m_ScriptsResolved = false;
    struct StreamSound
    {
        AudioKit::Sound* sound;
        AudioKit::Channel channel;
    };
    std::vector<StreamSound> m_StreamSounds;
    bool m_RealtimeStream = false;
};

// The kit sound type of a URL's extension (text after its last '.', empty
// when a '/' comes after it), 0 when none.
int GetAudioTypeFromURL(const std::string& url);
