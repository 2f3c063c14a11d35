#pragma once

// What the data-folder writer stores of audio components, given by the
// description statements (GameDescription.h), each applied through the
// component's own setters:
//
//   audiosource [clip ASSET] [volume X] [pitch X] [loop] [mute] [noplayonawake]
//               [min X] [max X] [rolloff logarithmic|linear|custom] [priority N]
//               [doppler X] [pan X] [panlevel X] [spread X] [bypasseffects]
//               [bypasslistenereffects] [bypassreverbzones] [ignorelistenervolume]
//                   in an object: an AudioSource playing an AudioClip asset of the
//                   scene's shared file (the class's defaults for the rest: volume 1,
//                   pitch 1, plays on awake, min 1, max 500, logarithmic)
//   audiolistener   in an object: an AudioListener
//   lowpass [cutoff HZ] [resonance Q]
//   highpass [cutoff HZ] [resonance Q]
//   echo [delay MS] [decay X] [wet X] [dry X]
//   chorus [dry X] [wet1 X] [wet2 X] [wet3 X] [delay MS] [rate HZ] [depth X]
//   distortion [level X]
//   reverbfilter [preset N]
//                   in an object after its audiosource or audiolistener line: the
//                   filter of that kind (its defaults for what is not given)
//   reverbzone [min X] [max X] [preset N]
//                   in an object: an AudioReverbZone (min 10, max 15, preset 1)

#include <string>
#include <vector>

class Object;
struct GameObjectDescription;
struct SceneDescription;

struct WrittenAudioSettings
{
    // The source.
    int clip = -1; // an asset of the scene
    float volume = 1.0f, pitch = 1.0f;
    bool loop = false, mute = false, playOnAwake = true;
    float minDistance = 1.0f, maxDistance = 500.0f;
    int rolloffMode = 0, priority = 128;
    float doppler = 1.0f, pan = 0.0f, panLevel = 1.0f, spread = 0.0f;
    bool bypassEffects = false, bypassListenerEffects = false, bypassReverbZones = false, ignoreListenerVolume = false;
    // The filters.
    float lowPassCutoff = 5000.0f, lowPassResonance = 1.0f;
    float highPassCutoff = 5000.0f, highPassResonance = 1.0f;
    float echoDelay = 500.0f, echoDecay = 0.5f, echoWet = 1.0f, echoDry = 1.0f;
    float chorus[7] = {0.5f, 0.5f, 0.5f, 0.5f, 40.0f, 0.8f, 0.03f};
    float distortion = 0.5f;
    int reverbFilterPreset = 27;
    // The zone.
    float zoneMin = 10.0f, zoneMax = 15.0f;
    int zonePreset = 1;
};

bool IsAudioStatement(const std::string& keyword);
// The statement into the game object (null: none is open). Empty when used,
// else the reason.
std::string ReadAudioStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                               const SceneDescription& scene);
// A made component: the settings of its kind (nothing for other classes).
void FillWrittenAudio(Object& component, const WrittenAudioSettings& settings, const std::vector<Object*>& assets);
