/*
 * Reads the audio lines of a game object's description and puts the resulting settings on the made
 * components. ReadAudioStatement passes a line to the reader for its keyword, which writes values
 * into the object's WrittenAudioSettings and, once the whole line is accepted, appends a class ID
 * to its components. FillWrittenAudio works on a component that already exists and picks the
 * settings by its runtime class. An object has one settings block, so a repeated line writes over
 * the same fields.
 */
#include "Tools/DataFolderWriter/WrittenAudio.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Looks at the class IDs gathered so far, so it sees just the lines before the current one. This
// is what makes the order of lines matter for filters.
bool HasAudioBehaviour(const GameObjectDescription& object)
{
    for (int classID : object.components)
        if (classID == int(ClassID::AudioSource) || classID == int(ClassID::AudioListener))
            return true;
    return false;
}

// Options "name X" of numbers into the fields; false at the first that is
// not one of them or has no number.
bool ReadNumbers(const std::vector<std::string>& w, const std::vector<std::pair<const char*, float*>>& fields)
{
    // Starts at 1 to skip the keyword and steps over a name and its number together. A line with
    // the keyword alone never enters the loop and succeeds, leaving the defaults.
    for (size_t i = 1; i < w.size(); i += 2)
    {
        float* field = nullptr;
        for (const auto& [name, target] : fields)
            if (w[i] == name)
                field = target;
        // The number goes straight into the setting, so pairs before a bad one are already stored
        // when this fails. With 'echo delay 200 wet', the delay becomes 200, then 'wet' is refused
        // because no word follows it.
        if (!field || i + 1 >= w.size() || !ParseFloat(w[i + 1], *field))
            return false;
    }
    return true;
}

// Reads an 'audiosource' line from left to right. Flags take one word and the other options two,
// so i moves on inside the branches as well as in the loop header. A repeated option keeps its
// last value.
std::string SourceStatement(const std::vector<std::string>& w, GameObjectDescription& object,
                            const SceneDescription& scene)
{
    WrittenAudioSettings& audio = object.audio;
    for (size_t i = 1; i < w.size(); ++i)
    {
        const std::string& option = w[i];
        float* number = option == "volume"     ? &audio.volume
                        : option == "pitch"    ? &audio.pitch
                        : option == "min"      ? &audio.minDistance
                        : option == "max"      ? &audio.maxDistance
                        : option == "doppler"  ? &audio.doppler
                        : option == "pan"      ? &audio.pan
                        : option == "panlevel" ? &audio.panLevel
                        : option == "spread"   ? &audio.spread
                                               : nullptr;
        if (number)
        {
            // The length test comes before ++i, which keeps w[++i] within the line. In
            // 'audiosource volume 0.5 loop', i goes from 1 to 2 here and the loop header then
            // takes it to 'loop' at 3.
            if (i + 1 >= w.size() || !ParseFloat(w[++i], *number))
                return "an audio source's '" + option + "' takes a number";
        }
        else if (option == "clip" && i + 1 < w.size())
        {
            // The clip is kept as an index into the scene's shared assets, so the asset must be in
            // the scene by the time this line is read. Since i has moved on, the message below
            // names the asset, not the word 'clip'.
            audio.clip = FindSceneAsset(scene, w[++i]);
            if (audio.clip < 0 || scene.sharedAssets[size_t(audio.clip)].classID != int(ClassID::AudioClip))
                return "an audio source's clip is an AudioClip asset of the scene ('" + w[i] + "' is none)";
        }
        else if (option == "rolloff" && i + 1 < w.size())
        {
            const std::string& mode = w[++i];
            // An unknown word becomes -1, which is refused just below, so an accepted line leaves
            // 0, 1 or 2.
            audio.rolloffMode = mode == "logarithmic" ? 0 : mode == "linear" ? 1 : mode == "custom" ? 2 : -1;
            if (audio.rolloffMode < 0)
                return "an audio source's roll-off is 'logarithmic', 'linear' or 'custom'";
        }
        else if (option == "priority" && i + 1 < w.size())
        {
            if (!ParseInt(w[++i], 0, 255, audio.priority))
                return "an audio source's priority is a whole number from 0 to 255";
        }
        else if (option == "loop")
            audio.loop = true;
        else if (option == "mute")
            audio.mute = true;
        else if (option == "noplayonawake")
            audio.playOnAwake = false;
        else if (option == "bypasseffects")
            audio.bypassEffects = true;
        else if (option == "bypasslistenereffects")
            audio.bypassListenerEffects = true;
        else if (option == "bypassreverbzones")
            audio.bypassReverbZones = true;
        else if (option == "ignorelistenervolume")
            audio.ignoreListenerVolume = true;
        else
            return "an audio source's options are 'clip ASSET', 'volume', 'pitch', 'min', 'max', 'doppler', 'pan', "
                   "'panlevel', 'spread' (each with a number), 'rolloff MODE', 'priority N', 'loop', 'mute', "
                   "'noplayonawake', 'bypasseffects', 'bypasslistenereffects', 'bypassreverbzones' and "
                   "'ignorelistenervolume'";
    }
    // Reached only when the whole line was accepted: a refused line adds no component, although
    // options read before the bad one stay in the settings.
    object.components.push_back(int(ClassID::AudioSource));
    return std::string();
}

// The keyword picks the class ID and the allowed field names. The last branch takes whatever was
// not tested above it as the reverb filter, so a new filter keyword needs its own branch here as
// well as an entry in IsAudioStatement.
std::string FilterStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenAudioSettings& audio = object.audio;
    if (!HasAudioBehaviour(object))
        return "an audio filter needs an 'audiosource' or 'audiolistener' line before it in its object";
    const std::string& kind = w[0];
    int classID = 0;
    bool ok = true;
    if (kind == "lowpass")
    {
        classID = int(ClassID::AudioLowPassFilter);
        ok = ReadNumbers(w, {{"cutoff", &audio.lowPassCutoff}, {"resonance", &audio.lowPassResonance}});
    }
    else if (kind == "highpass")
    {
        classID = int(ClassID::AudioHighPassFilter);
        ok = ReadNumbers(w, {{"cutoff", &audio.highPassCutoff}, {"resonance", &audio.highPassResonance}});
    }
    else if (kind == "echo")
    {
        classID = int(ClassID::AudioEchoFilter);
        ok = ReadNumbers(w, {{"delay", &audio.echoDelay}, {"decay", &audio.echoDecay}, {"wet", &audio.echoWet},
                             {"dry", &audio.echoDry}});
    }
    else if (kind == "chorus")
    {
        classID = int(ClassID::AudioChorusFilter);
        // The slot numbers are also the indices FillWrittenAudio passes to SetValue, so the order
        // here and there must stay the same.
        ok = ReadNumbers(w, {{"dry", &audio.chorus[0]}, {"wet1", &audio.chorus[1]}, {"wet2", &audio.chorus[2]},
                             {"wet3", &audio.chorus[3]}, {"delay", &audio.chorus[4]}, {"rate", &audio.chorus[5]},
                             {"depth", &audio.chorus[6]}});
    }
    else if (kind == "distortion")
    {
        classID = int(ClassID::AudioDistortionFilter);
        ok = ReadNumbers(w, {{"level", &audio.distortion}});
    }
    else
    {
        classID = int(ClassID::AudioReverbFilter);
        // Accepts the bare keyword or exactly 'reverbfilter preset N'. ReadNumbers fills floats
        // and so can't read this whole number. The size tests come first and keep w[1] and w[2] in
        // range.
        ok = w.size() == 1 || (w.size() == 3 && w[1] == "preset" && ParseInt(w[2], 0, 27, audio.reverbFilterPreset));
        if (!ok)
            return "a reverb filter's option is 'preset N' (0 to 27)";
    }
    if (!ok)
        return "the options of '" + kind + "' are its field names, each with a number";
    object.components.push_back(classID);
    return std::string();
}

std::string ZoneStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenAudioSettings& audio = object.audio;
    for (size_t i = 1; i < w.size(); i += 2)
    {
        // False for a name at the end of the line: 'reverbzone min 5 max' stores 5, then gets the
        // reason below at 'max'.
        const bool given = i + 1 < w.size();
        if (w[i] == "min" && given && ParseFloat(w[i + 1], audio.zoneMin))
            continue;
        if (w[i] == "max" && given && ParseFloat(w[i + 1], audio.zoneMax))
            continue;
        if (w[i] == "preset" && given && ParseInt(w[i + 1], 0, 27, audio.zonePreset))
            continue;
        return "a reverb zone's options are 'min X', 'max X' and 'preset N' (0 to 27)";
    }
    object.components.push_back(int(ClassID::AudioReverbZone));
    return std::string();
}
} // namespace

bool IsAudioStatement(const std::string& keyword)
{
    return keyword == "audiosource" || keyword == "audiolistener" || keyword == "lowpass" || keyword == "highpass" ||
           keyword == "echo" || keyword == "chorus" || keyword == "distortion" || keyword == "reverbfilter" ||
           keyword == "reverbzone";
}

// Expects a keyword that IsAudioStatement accepts: whatever is not a source, listener or zone goes
// on to FilterStatement, which does not look for unknown keywords.
std::string ReadAudioStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                               const SceneDescription& scene)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    if (w[0] == "audiosource")
        return SourceStatement(w, *object, scene);
    if (w[0] == "audiolistener")
    {
        if (w.size() != 1)
            return "an audio listener has no options";
        object->components.push_back(int(ClassID::AudioListener));
        return std::string();
    }
    if (w[0] == "reverbzone")
        return ZoneStatement(w, *object);
    return FilterStatement(w, *object);
}

void FillWrittenAudio(Object& component, const WrittenAudioSettings& s, const std::vector<Object*>& assets)
{
    // The classes as the audio module registers them (placeholders of their
    // ids store nothing).
    if (AudioSource* source = dynamic_cast<AudioSource*>(&component))
    {
        // A clip of -1 means none was given, and the source is left as it is. The index was taken
        // from the scene's shared assets, so `assets` must have the same order. The static_cast
        // relies on SourceStatement having accepted only an AudioClip.
        if (s.clip >= 0)
            source->SetAudioClip(static_cast<AudioClip*>(assets[size_t(s.clip)]));
        source->SetVolume(s.volume);
        source->SetPitch(s.pitch);
        source->SetLoop(s.loop);
        source->SetMute(s.mute);
        source->SetPlayOnAwake(s.playOnAwake);
        source->SetMinDistance(s.minDistance);
        source->SetMaxDistance(s.maxDistance);
        source->SetRolloffMode(s.rolloffMode);
        source->SetPriority(s.priority);
        source->SetDopplerLevel(s.doppler);
        source->SetPan(s.pan);
        source->SetPanLevel(s.panLevel);
        source->SetSpread(s.spread);
        source->SetBypassEffects(s.bypassEffects);
        source->SetBypassListenerEffects(s.bypassListenerEffects);
        source->SetBypassReverbZones(s.bypassReverbZones);
        source->SetIgnoreListenerVolume(s.ignoreListenerVolume);
        // Comes after the setters so that the check sees the complete set of values.
        source->CheckConsistency();
    }
    else if (AudioLowPassFilter* lowPass = dynamic_cast<AudioLowPassFilter*>(&component))
    {
        lowPass->SetCutoffFrequency(s.lowPassCutoff);
        lowPass->SetLowpassResonanceQ(s.lowPassResonance);
        lowPass->GetLevelCurve() = AnimationCurve(); // made again from the cutoff
        lowPass->CheckConsistency();
    }
    else if (AudioHighPassFilter* highPass = dynamic_cast<AudioHighPassFilter*>(&component))
    {
        highPass->SetCutoffFrequency(s.highPassCutoff);
        highPass->SetHighpassResonanceQ(s.highPassResonance);
        highPass->CheckConsistency();
    }
    else if (AudioEchoFilter* echo = dynamic_cast<AudioEchoFilter*>(&component))
    {
        // Converting a negative float to unsigned is undefined in C++, so the delay is raised to 0
        // first: -20 gives 0, and 250.7 is cut to 250.
        echo->SetDelay(unsigned(std::max(s.echoDelay, 0.0f)));
        echo->SetDecayRatio(s.echoDecay);
        echo->SetWetMix(s.echoWet);
        echo->SetDryMix(s.echoDry);
        echo->CheckConsistency();
    }
    else if (AudioChorusFilter* chorus = dynamic_cast<AudioChorusFilter*>(&component))
    {
        for (int i = 0; i < 7; ++i)
            chorus->SetValue(i, s.chorus[i]);
        chorus->CheckConsistency();
    }
    else if (AudioDistortionFilter* distortion = dynamic_cast<AudioDistortionFilter*>(&component))
    {
        distortion->SetDistortionLevel(s.distortion);
        distortion->CheckConsistency();
    }
    else if (AudioReverbFilter* reverb = dynamic_cast<AudioReverbFilter*>(&component))
        reverb->SetReverbPreset(s.reverbFilterPreset);
    else if (AudioReverbZone* zone = dynamic_cast<AudioReverbZone*>(&component))
    {
        zone->SetReverbPreset(s.zonePreset);
        zone->SetMinDistance(s.zoneMin);
        zone->SetMaxDistance(s.zoneMax);
    }
}
