#pragma once

// MoviePlayback: the Ogg demultiplexer and the Theora and Vorbis decoders of
// one movie texture. It reads the Ogg bytes (stored, or a web request's so
// far) in pieces of at most 4096 bytes, decodes Theora pictures into the
// texture's image buffer and Vorbis sound into 16-bit PCM that it appends to
// the movie's audio clip, and keeps both on one clock: the audio position
// while a source plays the clip, else the wall clock (the game time under a
// capture frame rate), whose steps it limits to 0.1 s so that a stall does
// not skip the movie ahead.
//
// Main thread only; the clip's stream FIFO and the request's bytes are
// shared with other threads under their owners' locks.

#include <cstdint>

#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"

class MovieTexture;
class WWW;

class MoviePlayback : public AudioClipMovieSource
{
public:
    enum
    {
        kReadChunk = 4096,
        kAudioBufferBytes = 16384,
        // A web request's movie loads once this much has arrived.
        kWebMinimumBytes = 0x4000
    };

    MoviePlayback();
    ~MoviePlayback() override;
    MoviePlayback(const MoviePlayback&) = delete;
    MoviePlayback& operator=(const MoviePlayback&) = delete;

    // Parses the headers of the bytes (kept by pointer, owned by the caller)
    // and resets the play state. False with the stream's message when they
    // cannot be read; true also when neither stream is found.
    bool LoadMoveData(const uint8_t* data, int size);
    bool LoadMovieFromWWW(WWW* request);
    // One frame's step: true when a new picture was written into the
    // texture's image buffer.
    bool Update();
    void Play();
    void Pause();
    void Stop();
    void Rewind();
    void SetLoop(bool loop);
    bool GetLoop() const { return m_Loop; }
    // The channel of the source that plays the movie's clip (null: none).
    void SetAudioChannel(AudioKit::Channel channel) override;
    void Cleanup();

    bool IsPlaying() const { return m_Playing; }
    bool IsActive() const { return m_TheoraActive || m_VorbisActive; }
    bool IsTheoraActive() const { return m_TheoraActive; }
    bool IsVorbisActive() const { return m_VorbisActive; }
    int GetMovieWidth() const;
    int GetMovieHeight() const;
    int GetMovieAudioRate() const;
    int GetMovieAudioChannels() const;
    // Bits per second of both streams (an unset Theora rate counts 500000).
    int GetMovieBitrate() const;
    float GetDurationSeconds() const { return m_Duration; }
    bool IsEndOfData() const { return m_EndOfData; }
    // Movie seconds now (also stored as the last time): the audio clock when
    // asked and Vorbis runs, else the limited wall clock.
    double GetMovieTime(bool useAudioClock);

    void SetTexture(MovieTexture* texture) { m_Texture = texture; }
    void SetAudioClip(AudioClip* clip) { m_AudioClip = clip; }
    AudioClip* GetMovieAudioClip() const { return m_AudioClip; }
    WWW* GetWebRequest() const { return m_WebRequest; }

    // The clip's view of the movie.
    int GetAudioChannelCount() const override { return GetMovieAudioChannels(); }
    int GetAudioRate() const override { return GetMovieAudioRate(); }
    double GetDuration() const override { return m_Duration; }
    void ClearAudioClip() override { m_AudioClip = nullptr; }

    // The text after "TAG=" of the index-th Vorbis comment that begins with
    // it (case-sensitive), null when there is none.
    static const char* QueryVorbisComment(const vorbis_comment& comment, const char* tag, int index);

private:
    bool FindStreams();
    int BufferData();
    void QueuePage();
    // Every page the demultiplexer holds to the streams; false when none.
    bool QueueBufferedPages();
    bool DecodeStep();
    void PauseAudioChannel();
    bool AudioRunning();
    void ConvertPicture();

    ogg_sync_state m_Sync;
    ogg_page m_Page;
    ogg_stream_state m_TheoraStream;
    th_info m_TheoraInfo;
    th_comment m_TheoraComment;
    th_setup_info* m_TheoraSetup = nullptr;
    th_dec_ctx* m_TheoraDecoder = nullptr;
    ogg_stream_state m_VorbisStream;
    vorbis_info m_VorbisInfo;
    vorbis_comment m_VorbisComment;
    vorbis_dsp_state m_VorbisDSP;
    vorbis_block m_VorbisBlock;

    bool m_Started = false;
    bool m_VideoFrameReady = false;
    double m_VideoFrameTime = 0.0;
    int m_AudioBufferFill = 0;
    bool m_AudioBufferReady = false;
    int16_t* m_AudioBuffer = nullptr;
    int64_t m_AudioGranulePosition = -1;
    double m_LastAudioFillTime = 0.0;
    bool m_EndOfData = false;
    const uint8_t* m_Data = nullptr;
    int m_DataSize = 0;
    int m_ReadPosition = 0;
    double m_TimeOffset = 0.0;
    double m_LastTime = 0.0;
    bool m_Playing = false;
    bool m_Loop = false;
    bool m_Opened = false;
    bool m_VorbisActive = false;
    bool m_VorbisFound = false;
    bool m_TheoraActive = false;
    bool m_TheoraFound = false;
    float m_Duration = -1.0f;
    MovieTexture* m_Texture = nullptr;
    AudioClip* m_AudioClip = nullptr;
    WWW* m_WebRequest = nullptr;
    AudioKit::Channel m_AudioChannel;
};
