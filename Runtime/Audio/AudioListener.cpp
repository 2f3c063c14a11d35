/*
 * Once per frame or fixed step, turns the transform of the listener's game object into the kit's
 * 3D listener attributes, and feeds the object's filter DSPs into the manager's effects group.
 * AddToManager records a starting position, joins the manager's list and inserts the filters; from
 * then on the manager drives Update and FixedUpdate, and the resolved velocity mode lets one of
 * the two do the work. The last position is shared state: each step derives the velocity from it
 * and then overwrites it. ApplyFilters runs again whenever a component is added or the kit is
 * reloaded, so it has to cope with DSPs that are already inserted.
 */
#include "Runtime/Audio/AudioListener.h"

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Mono/MonoBehaviour.h"

using namespace AudioKit;

namespace
{
// Falls back when the vector is too short to divide by, as a transform scaled to zero can produce:
// (0, 0, 2) gives (0, 0, 1), while (0, 0, 0) gives the fallback.
Vector3f NormalizedOr(const Vector3f& v, const Vector3f& fallback)
{
    const float length = Magnitude(v);
    return length > 0.00001f ? v / length : fallback;
}
} // namespace

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode creationMode)
    : AudioBehaviour(label, creationMode), m_LastPosition(Vector3f::zero), m_Velocity(Vector3f::zero)
{
}

AudioListener::~AudioListener()
{
    // The node is part of this object, so it must leave the manager's list before the memory goes.
    m_ListenerNode.RemoveFromList();
}

template <class TransferFunction>
void AudioListener::Transfer(TransferFunction& transfer)
{
    // Adds no field of its own: the velocity mode, last position and velocity are runtime state
    // and are not serialized.
    AudioBehaviour::Transfer(transfer);
}

KAVIO_INSTANTIATE_TRANSFER(AudioListener)
KAVIO_DEFINE_TRANSFER_REDIRECTS(AudioListener)

void AudioListener::AddToManager()
{
    // Start from the current position; otherwise the first step would report the jump from the old
    // position as velocity.
    if (Transform* transform = GetGameObject().QueryTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(*this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    m_ListenerNode.RemoveFromList();
}

void AudioListener::ResolveUpdateMode()
{
    // Auto is replaced by the mode found, so the hierarchy is searched once; a later change of
    // parents or components has no effect until the mode is set back to auto.
    if (m_VelocityUpdateMode == AudioSource::kVelocityUpdateAuto && GetGameObjectPtr())
        m_VelocityUpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObject());
}

void AudioListener::Update()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == AudioSource::kVelocityUpdateDynamic)
        UpdateListener();
}

void AudioListener::FixedUpdate()
{
    ResolveUpdateMode();
    if (m_VelocityUpdateMode == AudioSource::kVelocityUpdateFixed)
        UpdateListener();
}

void AudioListener::UpdateListener()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    if (!transform)
        return;
    const Vector3f position = transform->GetPosition();
    // Displacement times the inverse time step: 0.5 units in a step of 0.02 s is 0.5 * 50 = 25
    // units per second.
    m_Velocity = (position - m_LastPosition) * GetTimeInterface().GetInverseDeltaTime();
    const Vector3f forward = NormalizedOr(transform->TransformDirection(Vector3f::zAxis), Vector3f::zAxis);
    const Vector3f up = NormalizedOr(transform->TransformDirection(Vector3f::yAxis), Vector3f::yAxis);
    AudioManager* manager = GetAudioManagerPtr();
    if (manager && manager->GetSystem())
    {
        const Vector p {position.x, position.y, position.z}, v {m_Velocity.x, m_Velocity.y, m_Velocity.z};
        const Vector f {forward.x, forward.y, forward.z}, u {up.x, up.y, up.z};
        manager->GetSystem()->set3DListenerAttributes(0, &p, &v, &f, &u);
    }
    // Stored even without a kit, so the next velocity covers one step and the sources can still
    // measure from here.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    // The group exists only while the kit runs; ReloadFMOD calls this again after opening it.
    if (!manager || !manager->IsRunning() || !gameObject)
        return;
    ChannelGroup* group = manager->GetChannelGroupFXIgnoreVolume();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(i);
        DSP* dsp = nullptr;
        if (AudioFilter* filter = dynamic_cast<AudioFilter*>(component))
            dsp = filter->GetDSP();
        else if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(component))
            dsp = static_cast<DSP*>(behaviour->GetOrCreateAudioFilter());
        if (!dsp)
            continue;
        // Taken out of its present chain first, because this method runs repeatedly and the DSP
        // may already be in the group.
        Result result = dsp->remove();
        if (result == kOK)
            result = group->addDSP(dsp, nullptr);
        // A failure is reported and the loop goes on, so one bad filter does not keep the others
        // out.
        if (result != kOK)
            AudioManager::ReportFMODError("Adding a listener's filter failed", result);
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    if (GameObject* gameObject = GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (AudioFilter* filter = dynamic_cast<AudioFilter*>(gameObject->GetComponentPtrAtIndex(i)))
                filter->ReleaseDSP();
}

AudioListener* GetActiveAudioListener()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? dynamic_cast<AudioListener*>(manager->GetActiveListener()) : nullptr;
}

namespace
{
void OnListenerDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void RegisterClass_AudioListener()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::AudioBehaviour));
    Object::RegisterClass(int(ClassID::AudioListener), int(ClassID::AudioBehaviour), "AudioListener",
                          int(sizeof(AudioListener)), ProduceObjectOfClass<AudioListener>, false);
}

void InitializeClass_AudioListener()
{
    RegisterMessageHandler(int(ClassID::AudioListener), kDidAddComponent, OnListenerDidAddComponent,
                           kDidAddComponent.parameterKind);
}
} // namespace

void RegisterAudioListenerClass()
{
    RegisterClassImplementation(int(ClassID::AudioListener),
                                ClassCallbacks {RegisterClass_AudioListener, InitializeClass_AudioListener, nullptr, nullptr});
}
