// The audio components read from arbitrary bytes in every stored form: an
// AudioSource of version 3 streamed in both byte orders and its older forms
// by a version-2 and a version-1 type tree, an AudioLowPassFilter streamed
// and by a version-2 tree, an AudioReverbZone streamed; each is then made
// consistent and asked what the mixer asks of it (roll-off curves, the
// zone's room, the filter's level curve).
//
// The first byte chooses the form; the rest is the stored object.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// The version-1 source by name.
struct OldSource
{
    UInt8 m_Enabled = 1;
    bool m_PlayOnAwake = true;
    float m_Volume = 1, m_Pitch = 1, m_MinVolume = 0, m_MaxVolume = 1, m_RolloffFactor = 1;
    bool Loop = false;
    static const char* GetTypeString() { return "AudioSource"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(m_Volume, "m_Volume");
        transfer.Transfer(m_Pitch, "m_Pitch");
        transfer.Transfer(m_MinVolume, "m_MinVolume");
        transfer.Transfer(m_MaxVolume, "m_MaxVolume");
        transfer.Transfer(m_RolloffFactor, "m_RolloffFactor");
        transfer.Transfer(Loop, "Loop");
    }
};

template <class T>
T& Make()
{
    return *static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The current tree of a class, with its version set to `version`.
template <class T>
TypeTree& TreeOf(int version)
{
    static TypeTree s_Trees[4];
    TypeTree& tree = s_Trees[version];
    if (tree.m_Children.empty())
    {
        T& prototype = Make<T>();
        BuildTypeTree(prototype, tree);
        Object::Delete(&prototype);
        tree.m_Version = version;
    }
    return tree;
}

TypeTree& OldSourceTree()
{
    static TypeTree s_Tree;
    if (s_Tree.m_Children.empty())
    {
        OldSource old;
        BuildTypeTree(old, s_Tree);
    }
    return s_Tree;
}

void Exercise(AudioSource& source)
{
    source.CheckConsistency();
    for (AnimationCurve* curve :
         {&source.GetRolloffCustomCurve(), &source.GetPanLevelCustomCurve(), &source.GetSpreadCustomCurve()})
        for (float t : {-1.0f, 0.0f, 0.25f, 1.0f, 2.0f})
            (void)curve->Evaluate(t);
    (void)source.GetPanLevel();
    (void)source.GetSpread();
}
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
    RunClassStartup(startup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::vector<UInt8> bytes(data + 1, data + size);
    const UInt32 swap = data[0] & 0x80 ? kTransferSwapEndian : 0;
    switch (data[0] % 8)
    {
    case 0:
    case 1:
    {
        AudioSource& source = Make<AudioSource>();
        if (data[0] % 8 == 0)
            ReadFromBytes<false>(bytes, source);
        else
            ReadFromBytes<true>(bytes, source);
        Exercise(source);
        Object::Delete(&source);
        break;
    }
    case 2:
    case 3:
    {
        AudioSource& source = Make<AudioSource>();
        if (data[0] % 8 == 2)
            SafeReadFromBytes(bytes, TreeOf<AudioSource>(2), source, swap);
        else
            SafeReadFromBytes(bytes, OldSourceTree(), source, swap);
        Exercise(source);
        Object::Delete(&source);
        break;
    }
    case 4:
    case 5:
    {
        AudioLowPassFilter& filter = Make<AudioLowPassFilter>();
        if (data[0] % 8 == 4)
            swap ? ReadFromBytes<true>(bytes, filter) : ReadFromBytes<false>(bytes, filter);
        else
            SafeReadFromBytes(bytes, TreeOf<AudioLowPassFilter>(2), filter, swap);
        filter.CheckConsistency();
        for (float t : {0.0f, 0.5f, 1.0f})
            (void)filter.GetLevelCurve().Evaluate(t);
        Object::Delete(&filter);
        break;
    }
    default:
    {
        AudioReverbZone& zone = Make<AudioReverbZone>();
        swap ? ReadFromBytes<true>(bytes, zone) : ReadFromBytes<false>(bytes, zone);
        zone.CheckConsistency();
        (void)zone.GetProperties(zone.GetReverbPreset());
        Object::Delete(&zone);
        break;
    }
    }
    return 0;
}
