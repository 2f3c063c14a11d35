// Microphone recording: a record driver of the kit writes into a sound made
// for it, which a new AudioClip adopts. Every operation needs a running
// system; starting also needs the user's microphone permission.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/Loading/UserAuthorization.h"

using namespace AudioKit;

// Returns a sound the caller must hand on or release; null means the failure has already been
// reported. The driver's capability mask picks the sample format, which sets the bytes per sample
// and so the buffer length. The test order decides when a device offers several formats: one with
// 8-bit and float records in 8-bit.
Sound* AudioManager::CreateRecordSound(int device, int lengthSeconds, int frequency)
{
    unsigned caps = 0;
    Result result = m_System->getRecordDriverCaps(device, &caps, nullptr, nullptr);
    if (result != kOK)
    {
        ReportFMODError("Failed to get record driver caps", result);
        return nullptr;
    }
    // The first format the device offers, in this order; 16-bit otherwise.
    int format = kFormatPCM16, bytes = 2;
    if (caps & kCapsOutputFormatPCM16)
        format = kFormatPCM16, bytes = 2;
    else if (caps & kCapsOutputFormatPCM8)
        format = kFormatPCM8, bytes = 1;
    else if (caps & kCapsOutputFormatPCM24)
        format = kFormatPCM24, bytes = 3;
    else if (caps & kCapsOutputFormatPCM32)
        format = kFormatPCM32, bytes = 4;
    else if (caps & kCapsOutputFormatPCMFloat)
        format = kFormatPCMFloat, bytes = 4;
    // Worked out in double, so a long recording cannot overflow before the check. In 16-bit at
    // 44100 Hz a second takes 88200 bytes: 48695 seconds still fit the kit's unsigned length,
    // 48696 do not.
    const double length = double(bytes) * lengthSeconds * frequency;
    if (length > 4294967295.0)
    {
        ReportFMODError("Failed to create sound clip for recording", kErrMemory);
        return nullptr;
    }
    CreateSoundExInfo info {};
    info.cbsize = sizeof(info);
    info.numChannels = 1;
    info.format = format;
    info.defaultFrequency = frequency;
    info.length = unsigned(length);
    Sound* sound = nullptr;
    result = m_System->createSound(nullptr, kModeOpenUser | kModeSoftware | kMode2D, &info, &sound);
    if (result != kOK)
    {
        ReportFMODError("Failed to create sound clip for recording", result);
        return nullptr;
    }
    return sound;
}

// Arguments are checked before anything is made, so a bad length or frequency leaves nothing to
// undo. After that, each failing step deletes the clip made so far.
AudioClip* AudioManager::StartRecording(int device, bool loop, int lengthSeconds, int frequency)
{
    if (!IsRunning() || !GetUserAuthorizationManager().HasUserAuthorization(kUserAuthorizationMicrophone))
        return nullptr;
    if (lengthSeconds <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return nullptr;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return nullptr;
    }
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemAudio, kCreateObjectDefault));
    if (!clip)
        return nullptr;
    Sound* sound = CreateRecordSound(device, lengthSeconds, frequency);
    if (!sound)
    {
        Object::Delete(clip);
        return nullptr;
    }
    // The clip gets the sound only once recording has started, so until then this function must
    // release it itself.
    const Result result = m_System->recordStart(device, sound, loop);
    if (result != kOK)
    {
        // The sound was never the clip's: it goes with the failed start.
        sound->release();
        Object::Delete(clip);
        ReportFMODError("Starting Microphone failed", result);
        return nullptr;
    }
    clip->Reset();
    clip->InitWithSound(sound);
    clip->SetName("Microphone");
    return clip;
}

// True means that a system exists, not that the device was recording, as the kit's result is not
// looked at.
bool AudioManager::EndRecording(int device)
{
    if (!m_System)
        return false;
    m_System->recordStop(device);
    return true;
}

bool AudioManager::IsRecording(int device)
{
    bool recording = false;
    if (m_System)
        m_System->isRecording(device, &recording);
    return recording;
}

// Without a system the position is 0, so 0 alone does not tell that a recording is under way;
// IsRecording does.
unsigned AudioManager::GetRecordPosition(int device)
{
    unsigned position = 0;
    if (m_System)
        m_System->getRecordPosition(device, &position);
    return position;
}

// Without a system neither output is written, so callers should set both beforehand. The mask is
// not asked for here, while CreateRecordSound asks for nothing else.
void AudioManager::GetRecordDriverCaps(int device, int* minimumFrequency, int* maximumFrequency)
{
    if (!m_System)
        return;
    const Result result = m_System->getRecordDriverCaps(device, nullptr, minimumFrequency, maximumFrequency);
    if (result != kOK)
        ReportFMODError("Failed to get record driver caps", result);
}
