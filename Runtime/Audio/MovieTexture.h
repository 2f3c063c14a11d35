#pragma once

// MovieTexture (class 152, base Texture): a texture whose image is the
// current frame of an Ogg movie (Theora pictures, Vorbis sound) stored in the
// asset or arriving through a web request. The movie's sound plays when an
// audio source plays the movie's audio clip; until then the movie keeps the
// wall clock and decodes no sound.
//
// Stored form (after NamedObject's): "m_Loop" (bool, aligned), "m_AudioClip"
// (PPtr<AudioClip>), "m_MovieData" (the Ogg bytes), "m_ColorSpace" (int).
//
// Main thread only.

#include "Runtime/Audio/BaseVideoTexture.h"
#include "Runtime/Audio/MoviePlayback.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Core/Objects/PPtr.h"

class AudioClip;
class WWW;
class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

class MovieTexture : public BaseVideoTexture
{
public:
    static constexpr ClassID kClassID = ClassID::MovieTexture;
    static const char* GetClassStringStatic() { return "MovieTexture"; }
    static const char* GetTypeString() { return "MovieTexture"; }

    MovieTexture(MemoryLabel label, ObjectCreationMode creationMode);
    ~MovieTexture() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Hands the playback to its clip and parses the movie's headers.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;

    // The headers of the movie (the request's bytes so far, or the stored
    // ones), and the buffer for its picture when a stream was found.
    void InitStream();
    // A movie downloaded by a request, with a new audio clip fed by it.
    void SetMovieFromWWW(WWW* request);
    // Whether the movie can play without waiting for more bytes.
    bool ReadyToPlay();
    // The playback's flag while a decoder runs (the scripted query).
    bool IsMoviePlaying() const;

    // The stored bytes (writers and tests set them before the awake).
    void SetMovieData(const uint8_t* data, size_t size);
    const dynamic_array<uint8_t>& GetMovieData() const { return m_MovieData; }
    void SetMovieAudioClip(PPtr<AudioClip> clip) { m_AudioClip = clip; }
    PPtr<AudioClip> GetMovieAudioClip() const { return m_AudioClip; }
    MoviePlayback& GetPlayback() { return m_Playback; }
    const MoviePlayback& GetPlayback() const { return m_Playback; }

private:
    dynamic_array<uint8_t> m_MovieData;
    MoviePlayback m_Playback;
    PPtr<AudioClip> m_AudioClip;
    WWW* m_WebRequest = nullptr;
};

// Hands MovieTexture's callbacks to the class table.
void RegisterMovieTextureClass();
// A movie texture reading from a web request (the audio interface's).
Object* CreateMovieTextureFromWWW(WWW* request);
