/*
 * Keeps a kit reverb in step with a zone's serialized fields. The manager drives creation,
 * per-frame moves and release, while loading and the setters change fields and then push through
 * UpdateReverb. GetProperties picks the table row for a built-in preset and the zone's fields
 * otherwise, so edited room values reach the kit only under the user preset. The methods that push
 * state return early without a reverb, so a zone can be loaded and edited before it has one;
 * CreateReverb then sends the current state.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include <algorithm>

#include "Runtime/Audio/AudioClamp.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"

using namespace AudioKit;

namespace
{
// Instance, Environment, EnvDiffusion, Room, RoomHF, RoomLF, DecayTime,
// DecayHFRatio, DecayLFRatio, Reflections, ReflectionsDelay, Reverb,
// ReverbDelay, ModulationTime, ModulationDepth, HFReference, LFReference,
// Diffusion, Density, Flags.
const ReverbProperties kPresets[AudioReverbZone::kPresetCount] = {
    {0, -1, 1.0f, -10000, -10000, 0, 1.0f, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000, 250, 0, 0, 0x33f},
    {0, 0, 1.0f, -1000, -100, 0, 1.49f, 0.83f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 1, 1.0f, -1000, -6000, 0, 0.17f, 0.1f, 1.0f, -1204, 0.001f, 207, 0.002f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 2, 1.0f, -1000, -454, 0, 0.4f, 0.83f, 1.0f, -1646, 0.002f, 53, 0.003f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 3, 1.0f, -1000, -1200, 0, 1.49f, 0.54f, 1.0f, -370, 0.007f, 1030, 0.011f, 0.25f, 0.0f, 5000, 250, 100, 60, 0x3f},
    {0, 4, 1.0f, -1000, -6000, 0, 0.5f, 0.1f, 1.0f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 5, 1.0f, -1000, -300, 0, 2.31f, 0.64f, 1.0f, -711, 0.012f, 83, 0.017f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 6, 1.0f, -1000, -476, 0, 4.32f, 0.59f, 1.0f, -789, 0.02f, -289, 0.03f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 7, 1.0f, -1000, -500, 0, 3.92f, 0.7f, 1.0f, -1230, 0.02f, -2, 0.029f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 8, 1.0f, -1000, 0, 0, 2.91f, 1.3f, 1.0f, -602, 0.015f, -302, 0.022f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x1f},
    {0, 9, 1.0f, -1000, -698, 0, 7.24f, 0.33f, 1.0f, -1166, 0.02f, 16, 0.03f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 10, 1.0f, -1000, -1000, 0, 10.05f, 0.23f, 1.0f, -602, 0.02f, 198, 0.03f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 11, 1.0f, -1000, -4000, 0, 0.3f, 0.1f, 1.0f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 12, 1.0f, -1000, -300, 0, 1.49f, 0.59f, 1.0f, -1219, 0.007f, 441, 0.011f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 13, 1.0f, -1000, -237, 0, 2.7f, 0.79f, 1.0f, -1214, 0.013f, 395, 0.02f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 14, 0.3f, -1000, -270, 0, 1.49f, 0.86f, 1.0f, -1204, 0.007f, -4, 0.011f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 15, 0.3f, -1000, -3300, 0, 1.49f, 0.54f, 1.0f, -2560, 0.162f, -229, 0.088f, 0.25f, 0.0f, 5000, 250, 79, 100, 0x3f},
    {0, 16, 0.5f, -1000, -800, 0, 1.49f, 0.67f, 1.0f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0.0f, 5000, 250, 50, 100, 0x3f},
    {0, 17, 0.27f, -1000, -2500, 0, 1.49f, 0.21f, 1.0f, -2780, 0.3f, -1434, 0.1f, 0.25f, 0.0f, 5000, 250, 27, 100, 0x1f},
    {0, 18, 1.0f, -1000, -1000, 0, 1.49f, 0.83f, 1.0f, -10000, 0.061f, 500, 0.025f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x3f},
    {0, 19, 0.21f, -1000, -2000, 0, 1.49f, 0.5f, 1.0f, -2466, 0.179f, -1926, 0.1f, 0.25f, 0.0f, 5000, 250, 21, 100, 0x3f},
    {0, 20, 1.0f, -1000, 0, 0, 1.65f, 1.5f, 1.0f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x1f},
    {0, 21, 0.8f, -1000, -1000, 0, 2.81f, 0.14f, 1.0f, 429, 0.014f, 1023, 0.021f, 0.25f, 0.0f, 5000, 250, 80, 60, 0x3f},
    {0, 22, 1.0f, -1000, -4000, 0, 1.49f, 0.1f, 1.0f, -449, 0.007f, 1700, 0.011f, 1.18f, 0.348f, 5000, 250, 100, 100, 0x3f},
    {0, 23, 0.5f, -1000, 0, 0, 8.39f, 1.39f, 1.0f, -115, 0.002f, 985, 0.03f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x1f},
    {0, 24, 0.6f, -1000, -400, 0, 17.23f, 0.56f, 1.0f, -1713, 0.02f, -613, 0.03f, 0.25f, 0.31f, 5000, 250, 100, 100, 0x1f},
    {0, 25, 0.5f, -1000, -151, 0, 7.56f, 0.91f, 1.0f, -626, 0.02f, 774, 0.03f, 0.25f, 0.0f, 5000, 250, 100, 100, 0x1f},
};


// Logs a kit failure under the given text and carries on; kOK passes silently, so callers can wrap
// a kit call directly.
void Report(const char* what, Result result)
{
    if (result != kOK)
        AudioManager::ReportFMODError(what, result);
}
} // namespace

// Clamps instead of rejecting, so the caller gets a real row for any number: 27, the user preset,
// gives row 26 and -1 gives row 0. A zone's own fields are reached through GetProperties instead.
ReverbProperties GetReverbPresetProperties(int preset)
{
    // A row's Environment is its index less one: row 1 carries 0 and row 26 carries 25.
    return kPresets[AudioClamp(preset, 0, AudioReverbZone::kPresetCount - 1)];
}

// Fills the room fields from the default preset 1, replacing the zeros of the member initialisers:
// m_Room starts at -1000 and m_DecayTime at 1.49. The kit reverb has to wait for CreateReverb.
AudioReverbZone::AudioReverbZone(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode)
{
    ApplyPreset();
}

// Gives the kit object back and leaves the manager's list, so that the manager's walk over its
// zones cannot reach a destroyed one.
AudioReverbZone::~AudioReverbZone()
{
    ReleaseReverb();
    m_ZoneNode.RemoveFromList();
}

// One field list serves reading and writing, so both keep the same order and names. The preset
// travels with the room fields, but under a built-in preset the loaded room values last only until
// AwakeAfterLoad copies the table row over them.
template <class TransferFunction>
void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

KAVIO_INSTANTIATE_TRANSFER(AudioReverbZone)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioReverbZone)

ReverbProperties AudioReverbZone::GetProperties(int preset) const
{
    if (preset >= 0 && preset < kPresetCount)
        return kPresets[preset];
    // The values are positional and must follow the struct's member order. Columns without a field
    // get constants, such as 1.0 for EnvDiffusion and DecayLFRatio, 0.25 for ModulationTime, and
    // the same Flags as row 0.
    return ReverbProperties {0,           -1,          1.0f,          m_Room,        m_RoomHF,          m_RoomLF,
                             m_DecayTime, m_DecayHFRatio, 1.0f,       m_Reflections, m_ReflectionsDelay, m_Reverb,
                             m_ReverbDelay, 0.25f,     0.0f,          m_HFReference, m_LFReference,     m_Diffusion,
                             m_Density,   0x33f};
}

// Copies the selected properties into the fields, so that GetField and a later switch to the user
// preset start from that preset's values. Going from preset 1 to 27 thus keeps a decay time of
// 1.49, because the properties for 27 are built from the fields themselves.
void AudioReverbZone::ApplyPreset()
{
    const ReverbProperties p = GetProperties(m_ReverbPreset);
    m_Room = p.Room;
    m_RoomHF = p.RoomHF;
    m_RoomLF = p.RoomLF;
    m_DecayTime = p.DecayTime;
    m_DecayHFRatio = p.DecayHFRatio;
    m_Reflections = p.Reflections;
    m_ReflectionsDelay = p.ReflectionsDelay;
    m_Reverb = p.Reverb;
    m_ReverbDelay = p.ReverbDelay;
    m_HFReference = p.HFReference;
    m_LFReference = p.LFReference;
    m_Diffusion = p.Diffusion;
    m_Density = p.Density;
    m_RoomRolloffFactor = 0.0f;
}

// Pushes place, distances and room in one go. Without a kit reverb it does nothing, which lets the
// setters and AwakeAfterLoad call it unconditionally.
void AudioReverbZone::UpdateReverb()
{
    if (!m_KitReverb)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    // A zone without a game object or transform is placed at the origin.
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f p = transform ? transform->GetPosition() : Vector3f::zero;
    const Vector position {p.x, p.y, p.z};
    Report("Setting a reverb zone's place failed", m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance));
    // Picked by preset again, not read from the fields: with preset 1 and m_DecayTime edited to 5,
    // the kit still gets 1.49.
    const ReverbProperties properties = GetProperties(m_ReverbPreset);
    Report("Setting a reverb zone's room failed", m_KitReverb->setProperties(&properties));
}

// Makes the reverb, or reuses the one kept from an earlier enable, then activates it and pushes
// the current state. While the kit isn't running it changes nothing and can be called again later.
void AudioReverbZone::CreateReverb()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->IsRunning())
        return;
    if (!m_KitReverb)
    {
        const Result result = manager->GetSystem()->createReverb(&m_KitReverb);
        if (result != kOK)
        {
            Report("Creating a reverb zone's reverb failed", result);
            // A null pointer after a failure keeps the early returns elsewhere valid and lets the
            // next call try again.
            m_KitReverb = nullptr;
            return;
        }
    }
    m_KitReverb->setActive(true);
    UpdateReverb();
    // Comes after the activation and the push, so this kit update already sees both.
    manager->GetSystem()->update();
}

// Clears the pointer too, so a second call does nothing and CreateReverb makes a new reverb
// instead of using a released one.
void AudioReverbZone::ReleaseReverb()
{
    if (m_KitReverb)
        m_KitReverb->release();
    m_KitReverb = nullptr;
}

// Joins the list even when no reverb could be made, so the zone stays within the manager's reach
// when the kit starts again.
void AudioReverbZone::AddToManager()
{
    CreateReverb();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddReverbZone(*this);
}

// Deactivates the reverb but keeps it, so the next enable needs no new kit object. Leaving the
// list ends the manager's Update calls.
void AudioReverbZone::RemoveFromManager()
{
    if (m_KitReverb)
        m_KitReverb->setActive(false);
    m_ZoneNode.RemoveFromList();
}

// Follows the game object by sending place and distances only; room changes are pushed by the
// setters when they happen. The kit's result is not logged here, unlike in UpdateReverb.
void AudioReverbZone::Update()
{
    if (!m_KitReverb)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f p = transform ? transform->GetPosition() : Vector3f::zero;
    const Vector position {p.x, p.y, p.z};
    m_KitReverb->set3DAttributes(&position, m_MinDistance, m_MaxDistance);
}

// Lets the base class finish first, then replaces the loaded room fields with the row of a
// built-in preset and brings an existing kit reverb up to date.
void AudioReverbZone::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    ApplyPreset();
    UpdateReverb();
}

// Forces the fields into the ranges below. The preset rows all lie within them, so a freshly
// applied preset passes unchanged. SetField and the distance setters run this before they push.
void AudioReverbZone::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Relies on the minimum clamped just above, so the order matters: -5 and -8 become 0 and 0,
    // and 20 and 15 become 20 and 20.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = AudioClamp(m_Room, -10000, 0);
    m_RoomHF = AudioClamp(m_RoomHF, -10000, 0);
    m_RoomLF = AudioClamp(m_RoomLF, -10000, 0);
    m_DecayTime = AudioClamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = AudioClamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = AudioClamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = AudioClamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = AudioClamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = AudioClamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = AudioClamp(m_HFReference, 1000.0f, 20000.0f);
    m_LFReference = AudioClamp(m_LFReference, 20.0f, 1000.0f);
    m_RoomRolloffFactor = AudioClamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = AudioClamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = AudioClamp(m_Density, 0.0f, 100.0f);
}

// Raising the minimum past the maximum takes the maximum along: from 10 and 15, a minimum of 20
// gives 20 and 20.
void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    CheckConsistency();
    UpdateReverb();
}

// The minimum wins here: with a minimum of 10, asking for 5 stores 10.
void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    CheckConsistency();
    UpdateReverb();
}

// Stores the number unchecked; a value outside 0 to 26 makes GetProperties use the fields, as 27
// does. Choosing the current preset again returns early, so it does not bring edited fields back
// to the table's values.
void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ApplyPreset();
    UpdateReverb();
}

// Integer fields are converted to float so that one accessor serves them all; a value outside the
// enum gives 0.
float AudioReverbZone::GetField(Field field) const
{
    switch (field)
    {
    case kRoom: return float(m_Room);
    case kRoomHF: return float(m_RoomHF);
    case kRoomLF: return float(m_RoomLF);
    case kDecayTime: return m_DecayTime;
    case kDecayHFRatio: return m_DecayHFRatio;
    case kReflections: return float(m_Reflections);
    case kReflectionsDelay: return m_ReflectionsDelay;
    case kReverb: return float(m_Reverb);
    case kReverbDelay: return m_ReverbDelay;
    case kHFReference: return m_HFReference;
    case kLFReference: return m_LFReference;
    case kRoomRolloffFactor: return m_RoomRolloffFactor;
    case kDiffusion: return m_Diffusion;
    case kDensity: return m_Density;
    }
    return 0.0f;
}

// Stores first and clamps afterwards, so kRoom with 500 ends at 0. Under a built-in preset the
// edit stays in the field while the kit keeps the table's value; switching to 27 sends it, and
// choosing another built-in preset overwrites it.
void AudioReverbZone::SetField(Field field, float value)
{
    switch (field)
    {
    // The cast drops the fraction toward zero: -1000.7 is stored as -1000.
    case kRoom: m_Room = int(value); break;
    case kRoomHF: m_RoomHF = int(value); break;
    case kRoomLF: m_RoomLF = int(value); break;
    case kDecayTime: m_DecayTime = value; break;
    case kDecayHFRatio: m_DecayHFRatio = value; break;
    case kReflections: m_Reflections = int(value); break;
    case kReflectionsDelay: m_ReflectionsDelay = value; break;
    case kReverb: m_Reverb = int(value); break;
    case kReverbDelay: m_ReverbDelay = value; break;
    case kHFReference: m_HFReference = value; break;
    case kLFReference: m_LFReference = value; break;
    case kRoomRolloffFactor: m_RoomRolloffFactor = value; break;
    case kDiffusion: m_Diffusion = value; break;
    case kDensity: m_Density = value; break;
    }
    CheckConsistency();
    UpdateReverb();
}

namespace
{
void RegisterClass_AudioReverbZone()
{
    // The base class must be known first, since the registration below names it as the parent.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::AudioReverbZone), int(ClassID::Behaviour), "AudioReverbZone",
                          int(sizeof(AudioReverbZone)), ProduceObjectOfClass<AudioReverbZone>, false);
}
} // namespace

// Only hands over the callback; the class itself is registered when the registry calls
// RegisterClass_AudioReverbZone.
void RegisterAudioReverbZoneClass()
{
    RegisterClassImplementation(int(ClassID::AudioReverbZone),
                                ClassCallbacks {RegisterClass_AudioReverbZone, nullptr, nullptr, nullptr});
}
