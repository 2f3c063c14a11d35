// An audio clip read from arbitrary bytes in every stored form (version 4
// streamed in both byte orders, the old layouts by a version-2 and a
// version-3 type tree) and then decoded by the kit through the audio
// manager, with its samples read back.
//
// The first byte chooses the form; the rest is the stored object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "PlatformLayers/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// The first input byte picks a stored form, and the rest is read into a new AudioClip, either
// directly or against a type tree from OldTree. OldClip never receives input; it only lays out the
// old fields so that BuildTypeTree can record them. LLVMFuzzerInitialize has to run first, as it
// registers the classes and installs the manager that s_Manager points to. The clip lasts for one
// input, while the manager and the two trees are kept for the whole process.
struct OldClip
{
    int version = 2;
    std::string m_Name;
    int m_Format = 0, m_Frequency = 0, m_Size = 0, m_Type = 0;
    bool m_3D = false, m_DecompressOnLoad = true;
    std::vector<UInt8> data;
    static const char* GetTypeString() { return "AudioClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Format, "m_Format");
        // The layouts differ in the middle only: name and format come before the branch and
        // m_DecompressOnLoad after it in both.
        if (version == 3)
        {
            transfer.Transfer(m_Type, "m_Type");
            transfer.Transfer(m_3D, "m_3D");
            transfer.Transfer(data, "m_AudioData");
        }
        else
        {
            transfer.Transfer(m_Frequency, "m_Frequency");
            transfer.Transfer(m_Size, "m_Size");
            UInt32 count = UInt32(data.size());
            transfer.TransferTypeless(&count, "audio data");
            transfer.TransferTypelessData(count, data.data());
        }
        transfer.Transfer(m_DecompressOnLoad, "m_DecompressOnLoad");
    }
};

TypeTree& OldTree(int version)
{
    static TypeTree s_Trees[2];
    // Version 2 maps to slot 0 and version 3 to slot 1; other versions would index outside the
    // array.
    TypeTree& tree = s_Trees[version - 2];
    // A tree without children has not been built yet, so each layout is recorded once, on first
    // use.
    if (tree.m_Children.empty())
    {
        OldClip clip;
        // The version must be set before the build, because Transfer branches on it.
        clip.version = version;
        BuildTypeTree(clip, tree);
    }
    return tree;
}

AudioManager* s_Manager = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    struct Startup : GameObjectClassStartup
    {
        void RegisterClassOwners() override
        {
            GameObjectClassStartup::RegisterClassOwners();
            RegisterAudioClasses();
        }
    } startup;
    // The classes must be registered before Object::Produce is asked for the manager here or for a
    // clip later.
    RunClassStartup(startup);
    GetAudioStartupOptions().output = AudioKit::kOutputNoSoundNRT;
    s_Manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAt(kAudioManagerSlot, s_Manager);
    s_Manager->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A one-byte input gives an empty stored object, which is still read.
    const std::vector<UInt8> bytes(data + 1, data + size);
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(ClassID::AudioClip, 0, kMemBaseObject, kCreateObjectDefault));
    // The low two bits choose the form, and for the old layouts the top bit swaps the byte order:
    // 0x82 is 130, 130 % 4 is 2, so version 2 is read swapped, while 0x03 reads version 3
    // unswapped.
    switch (data[0] % 4)
    {
    case 0: ReadFromBytes<false>(bytes, *clip); break;
    case 1: ReadFromBytes<true>(bytes, *clip); break;
    case 2: SafeReadFromBytes(bytes, OldTree(2), *clip, data[0] & 0x80 ? kTransferSwapEndian : 0); break;
    default: SafeReadFromBytes(bytes, OldTree(3), *clip, data[0] & 0x80 ? kTransferSwapEndian : 0); break;
    }
    // A resource path from the bytes is not opened: only memory data plays.
    if (clip->GetResourcePath().empty() && clip->GetAudioData().size() < (1u << 20))
    {
        clip->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        std::vector<float> samples(2048);
        clip->GetData(samples.data(), 1024, 0);
        // The samples just read from offset 0 go back in at offset 7, so the write does not line
        // up with the read.
        clip->SetData(samples.data(), 1024, 7);
        // The channel is stopped before the manager updates and before the clip is deleted.
        clip->CreateChannel(nullptr).stop();
        s_Manager->Update();
    }
    // Outside the condition, so that a clip too large to play or with a resource path is deleted
    // too.
    Object::Delete(clip);
    return 0;
}
