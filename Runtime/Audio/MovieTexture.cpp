/*
 * Ties a MoviePlayback to a texture: it supplies the Ogg bytes, from serialized data or a web
 * request, sizes the image buffer to the movie and uploads each picture the playback reports.
 * InitStream does the loading and can be repeated, so Play and ReadyToPlay call it again while no
 * stream is active, as happens when a download has only begun. The texture and its playback each
 * hold their own reference to the web request. Most calls do nothing until a stream is active.
 */
#include "Runtime/Audio/MovieTexture.h"

#include <cmath>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"
#include "Runtime/Serialize/TransferUtility.h"

MovieTexture::MovieTexture(MemoryLabel label, ObjectCreationMode creationMode)
    : BaseVideoTexture(label, creationMode), m_MovieData(kMemTexture)
{
    m_Playback.SetTexture(this);
    m_Playback.SetAudioClip(m_AudioClip.Resolve());
    m_TextureSettings.m_WrapMode = 1;
}

MovieTexture::~MovieTexture()
{
    if (m_WebRequest)
        m_WebRequest->Release();
    m_WebRequest = nullptr;
}

template <class TransferFunction>
void MovieTexture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The playback owns the loop flag, so it passes through a local and is written back only when
    // reading. The order of the fields and the alignment after the bool form the stored layout;
    // changing them would misread existing data.
    bool loop = m_Playback.GetLoop();
    transfer.Transfer(loop, "m_Loop");
    if (transfer.IsReading())
        m_Playback.SetLoop(loop);
    transfer.Align();
    transfer.Transfer(m_AudioClip, "m_AudioClip");
    transfer.Transfer(m_MovieData, "m_MovieData");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
}

KAVIO_INSTANTIATE_TRANSFER(MovieTexture)
KAVIO_DEFINE_TRANSFER_REDIRECTS(MovieTexture)

void MovieTexture::SetMovieData(const uint8_t* data, size_t size)
{
    // The playback reads through a pointer into this array, so after new data is assigned
    // InitStream has to run before decoding goes on.
    m_MovieData.assign(data, data + size);
}

void MovieTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    BaseVideoTexture::AwakeAfterLoad(mode);
    if (AudioClip* clip = m_AudioClip.Resolve())
    {
        // The clip is linked before InitStream because loading sets the clip up and asks whether
        // it is ready.
        clip->SetMovieSource(&m_Playback);
        m_Playback.SetAudioClip(clip);
    }
    InitStream();
}

void MovieTexture::InitStream()
{
    if (m_WebRequest)
        m_Playback.LoadMovieFromWWW(m_WebRequest);
    else
        m_Playback.LoadMoveData(m_MovieData.empty() ? nullptr : m_MovieData.data(), int(m_MovieData.size()));
    // The load's result is not used, since it can be false on account of the clip alone. A movie
    // with only sound reports a size of 0 by 0 here.
    if (m_Playback.IsActive())
    {
        ReleaseVideoMemory();
        InitVideoMemory(m_Playback.GetMovieWidth(), m_Playback.GetMovieHeight());
    }
}

void MovieTexture::SetMovieFromWWW(WWW* request)
{
    // The new reference comes first, so passing the request already held cannot free it in
    // between. Nothing is parsed here; that waits for ReadyToPlay, Play or another call of
    // InitStream.
    if (request)
        request->AddRef();
    if (m_WebRequest)
        m_WebRequest->Release();
    m_WebRequest = request;
    if (!request)
    {
        m_AudioClip = PPtr<AudioClip>();
        m_Playback.SetAudioClip(nullptr);
        return;
    }
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    if (!clip)
        return;
    m_AudioClip = PPtr<AudioClip>(clip);
    clip->Reset();
    clip->InitStream(nullptr, &m_Playback, false, 0);
    m_Playback.SetAudioClip(clip);
}

bool MovieTexture::ReadyToPlay()
{
    if (!m_Playback.IsActive())
    {
        InitStream();
        if (!m_Playback.IsActive())
            return false;
    }
    if (!m_WebRequest)
        return true;
    // Ready when the rest should arrive before playback gets there, with a tenth to spare: a 60 s
    // movie may start while under about 66 s of download remain.
    double duration = m_Playback.GetDurationSeconds();
    if (duration <= 0.0)
    {
        m_WebRequest->LockPartialData();
        const double progress = m_WebRequest->GetProgress();
        const double bytes = double(m_WebRequest->GetPartialSize());
        m_WebRequest->UnlockPartialData();
        const double bytesPerSecond = double(m_Playback.GetMovieBitrate()) * 0.125;
        // Without a stored duration the length is estimated from the total size. 1000000 bytes at
        // progress 0.25 make 4000000 in all; at 800000 bits per second, or 100000 bytes, that is
        // 40 s. Size and progress are read under one lock so that they belong together.
        duration = progress > 0.0 && bytesPerSecond > 0.0 ? std::trunc(bytes / progress) / bytesPerSecond : 0.0;
    }
    const double remaining = m_WebRequest->IsDone() ? 0.0 : double(m_WebRequest->GetETA());
    return remaining < duration * double(1.1f);
}

bool MovieTexture::IsMoviePlaying() const
{
    return m_Playback.IsActive() && m_Playback.IsPlaying();
}

void MovieTexture::Play()
{
    if (!m_Playback.IsActive())
    {
        InitStream();
        if (!m_Playback.IsActive())
            return;
    }
    m_Playback.Play();
    m_IsPlaying = true;
}

void MovieTexture::Pause()
{
    if (!m_Playback.IsActive())
        return;
    m_Playback.Pause();
    m_IsPlaying = false;
}

void MovieTexture::Stop()
{
    if (!m_Playback.IsActive())
        return;
    m_Playback.Stop();
    m_IsPlaying = false;
}

void MovieTexture::Update()
{
    if (m_Playback.IsActive() && m_Playback.Update())
        UploadTextureData();
}

void MovieTexture::UnloadFromGfxDevice(bool)
{
    if (m_Playback.IsActive())
        DeleteDeviceTexture();
}

void MovieTexture::UploadToGfxDevice()
{
    if (!m_Playback.IsActive())
        return;
    // An image buffer of the right size still holds the last picture and is uploaded again;
    // otherwise the video memory is made anew at the movie's size.
    if (m_ImageBuffer && m_Playback.GetMovieWidth() == m_VideoWidth && m_Playback.GetMovieHeight() == m_VideoHeight)
    {
        CreateGfxTextureAndUploadData(false);
        UploadTextureData();
    }
    else
    {
        ReleaseVideoMemory();
        InitVideoMemory(m_Playback.GetMovieWidth(), m_Playback.GetMovieHeight());
        UploadTextureData();
    }
}

namespace
{
void RegisterClass_MovieTexture()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(ClassID::Texture);
    Object::RegisterClass(int(ClassID::MovieTexture), int(ClassID::Texture), "MovieTexture", sizeof(MovieTexture),
                          ProduceObjectOfClass<MovieTexture>, false);
}
} // namespace

void RegisterMovieTextureClass()
{
    RegisterClassImplementation(int(ClassID::MovieTexture), ClassCallbacks {RegisterClass_MovieTexture, nullptr, nullptr, nullptr});
}

Object* CreateMovieTextureFromWWW(WWW* request)
{
    MovieTexture* texture =
        static_cast<MovieTexture*>(Object::Produce(ClassID::MovieTexture, 0, kMemBaseObject, kCreateObjectDefault));
    if (!texture)
        return nullptr;
    texture->Reset();
    // The texture takes its own reference to the request and is returned before any header is
    // parsed, so its size is not yet known to the caller.
    texture->SetMovieFromWWW(request);
    return texture;
}
