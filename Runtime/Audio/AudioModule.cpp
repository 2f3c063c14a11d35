/*
 * Connects the rest of the engine to the audio code through one stateless interface object and
 * registers the audio classes. RegisterAudioClasses hands the class callbacks to the registry; the
 * AudioManager's initialise callback installs the interface and its cleanup callback removes it.
 * Calls through the interface then go to the current AudioManager, to the video textures' static
 * functions, or to clips and script filters. The manager is looked up on each call, so none is
 * cached here.
 */
#include "Runtime/Audio/AudioModule.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScriptFilter.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/BaseVideoTexture.h"
#include "Runtime/Audio/MovieTexture.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Interfaces/AudioInterface.h"
#include "Runtime/Serialize/Bundles/WebRequest.h"

namespace
{
// An audio clip made by code, with its instance id.
AudioClip* NewAudioClip()
{
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemAudio, kCreateObjectDefault));
    // A failed Produce passes through as null, so both callers test the result before using the
    // clip.
    if (clip)
        clip->Reset();
    return clip;
}

class AudioModuleInterface : public AudioInterface
{
public:
    // Slots 0-2.
    void SetPause(bool paused) override
    {
        // Without a manager in its slot the call does nothing; FixedUpdate, Update and
        // AwakeFromLoad follow the same rule.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(paused);
    }
    void FixedUpdate() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    }
    void Update() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->Update();
    }
    // Slots 3-5, also under the names the player shell's callers use.
    void StopVideoTextures() override { BaseVideoTexture::StopVideoTextures(); }
    void UpdateVideoTextures() override { BaseVideoTexture::UpdateVideoTextures(); }
    void PauseVideoTextures() override { BaseVideoTexture::PauseVideoTextures(); }
    // This and the next two forward to the slots above, so a change to one of those reaches both
    // names. Unloading a level pauses the video textures, while quitting stops them.
    void OnApplicationQuit() override { StopVideoTextures(); }
    void UpdateMovieTextures() override { UpdateVideoTextures(); }
    void LevelUnload() override { PauseVideoTextures(); }
    // Slot 6.
    Object* CreateMovieTextureFromWWW(WWW* request) override { return ::CreateMovieTextureFromWWW(request); }
    // Slot 7: null, and the clip destroyed, when it cannot be initialised.
    Object* CreateAudioClipFromWWW(WWW* request, bool threeD, bool stream, int audioType) override
    {
        AudioClip* clip = NewAudioClip();
        if (!clip)
            return nullptr;
        clip->Set3D(threeD);
        if (!clip->InitStream(request, nullptr, stream, audioType))
        {
            // The clip has not been handed out yet, so it must be deleted here or nobody would
            // hold it.
            Object::Delete(clip);
            return nullptr;
        }
        return clip;
    }
    // Slot 8: a 2D Ogg Vorbis clip of the downloaded bytes, kept compressed,
    // named after the URL's part behind its last '/'.
    Object* CreateAudioClipOGGFromWWW(WWW* request) override
    {
        if (!request)
            return nullptr;
        AudioClip* clip = NewAudioClip();
        if (!clip)
            return nullptr;
        const std::string url = request->GetUrl();
        const size_t slash = url.find_last_of('/');
        // "music/theme.ogg" gives "theme.ogg", and a URL without a slash is used whole. One that
        // ends in a slash gives an empty name, and a query behind the file name stays in it.
        clip->SetName((slash == std::string::npos ? url : url.substr(slash + 1)).c_str());
        const UInt8* data = request->GetData();
        const size_t size = request->GetSize();
        // The tests run left to right, so InitFromMemory never sees a null pointer or an empty
        // download. All three failures share the same clean-up.
        if (!data || size == 0 ||
            !clip->InitFromMemory(data, size, false, false, AudioClip::kStreamCompressedInMemory, false,
                                  AudioKit::kTypeOggVorbis, 0))
        {
            Object::Delete(clip);
            return nullptr;
        }
        return clip;
    }
    // Slot 9.
    bool IsFormatSupported(const char* name) override { return name && AudioClip::IsFormatSupported(name); }
    // Slots 10-12: script filters.
    void* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override
    {
        // The cast is unchecked: the filter must be an AudioScriptFilter, the type
        // CreateAudioCustomFilter makes. GetDSPFromAudioCustomFilter relies on the same.
        return filter ? static_cast<AudioScriptFilter*>(filter)->GetOrCreateDSP() : nullptr;
    }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
    {
        // Each call makes a new filter, and this class keeps no pointer to it.
        return behaviour ? new AudioScriptFilter(behaviour) : nullptr;
    }
    void* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override
    {
        return filter ? static_cast<AudioScriptFilter*>(filter)->GetDSP() : nullptr;
    }
    // Slot 13: a script filter also keeps the flag its callback reads.
    void SetBypassOnDSP(void* dsp, bool bypass) override
    {
        if (!dsp)
            return;
        // The untyped pointer must be a kit DSP. FromDSP tells the two cases apart: a script
        // filter takes the bypass itself, any other DSP gets it directly from the kit.
        if (AudioScriptFilter* filter = AudioScriptFilter::FromDSP(static_cast<AudioKit::DSP*>(dsp)))
            filter->SetBypass(bypass);
        else
            static_cast<AudioKit::DSP*>(dsp)->setBypass(bypass);
    }
    // Slot 14.
    void AwakeFromLoad(int mode) override
    {
        // The mode crosses the interface as a plain int and is cast back without a range check, so
        // callers must pass an AwakeFromLoadMode value.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->AwakeAfterLoad(AwakeFromLoadMode(mode));
    }
};
AudioModuleInterface s_Interface;

void RegisterClass_AudioManager()
{
    // The base class goes first, since the registration below names it as the parent; AudioClip
    // does the same with NamedObject.
    EnsureClassRegistered(ClassID::GlobalGameManager);
    Object::RegisterClass(int(ClassID::AudioManager), int(ClassID::GlobalGameManager), "AudioManager",
                          sizeof(AudioManager), ProduceObjectOfClass<AudioManager>, false);
}

void RegisterClass_AudioClip()
{
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(int(ClassID::AudioClip), int(ClassID::NamedObject), "AudioClip", sizeof(AudioClip),
                          ProduceObjectOfClass<AudioClip>, false);
}

void InitializeClass_AudioManager()
{
    SetAudioInterface(&s_Interface);
}

void CleanupClass_AudioManager()
{
    // Clears the pointer only while it still names this object, so an interface installed by other
    // code in the meantime stays in place.
    if (GetAudioInterface() == &s_Interface)
        SetAudioInterface(nullptr);
}
} // namespace

void RegisterAudioClasses()
{
    // Only the AudioManager brings initialise and cleanup callbacks, because the interface is
    // installed and removed with that class. AudioClip needs just its registration.
    RegisterClassImplementation(int(ClassID::AudioManager),
                                ClassCallbacks {RegisterClass_AudioManager, InitializeClass_AudioManager, nullptr,
                                                CleanupClass_AudioManager});
    RegisterAudioListenerClass();
    RegisterAudioSourceClasses();
    RegisterClassImplementation(int(ClassID::AudioClip), ClassCallbacks {RegisterClass_AudioClip, nullptr, nullptr, nullptr});
    RegisterAudioFilterClasses();
    RegisterAudioReverbZoneClass();
    RegisterMovieTextureClass();
}

// Gives the same object that InitializeClass_AudioManager installs, whether or not that has run
// yet.
AudioInterface& GetAudioModuleInterface()
{
    return s_Interface;
}
