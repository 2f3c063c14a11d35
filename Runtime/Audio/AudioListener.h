#pragma once

// AudioListener (class 81, base AudioBehaviour): the ear of the scene. Each
// frame (or fixed step) it hands its position, velocity and orientation to
// the kit as 3D listener 0, and it puts the filters of its game object
// (built-in and script filters) into the manager's FX_IgnoreVol group, so
// that they process every source that does not bypass listener effects. The
// most recently enabled listener is the active one. The manager calls Update
// and FixedUpdate for the listeners in its list. Main thread only.

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"

class AudioListener : public AudioBehaviour, public AudioListenerLink
{
public:
    static constexpr ClassID kClassID = ClassID::AudioListener;
    static const char* GetClassStringStatic() { return "AudioListener"; }
    static const char* GetTypeString() { return "AudioListener"; }

    AudioListener(MemoryLabel label, ObjectCreationMode creationMode);
    ~AudioListener() override;
    int GetClassID() const override { return kClassID; }

    void AddToManager() override;
    void RemoveFromManager() override;
    void Update() override;
    void FixedUpdate() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The game object's filter DSPs into FX_IgnoreVol (also the handler of
    // "OnDidAddComponent" and the manager's after a kit reload).
    void ApplyFilters() override;
    // The built-in filters release theirs; script filters keep theirs.
    void ReleaseFilterDSPs() override;

    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

private:
    void ResolveUpdateMode();
    void UpdateListener();

    Vector3f m_LastPosition;
    Vector3f m_Velocity;
    int m_VelocityUpdateMode = AudioSource::kVelocityUpdateAuto;
};

// The listener whose last position the sources measure from (the manager's
// active one), null without one.
AudioListener* GetActiveAudioListener();

void RegisterAudioListenerClass();
