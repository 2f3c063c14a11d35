#pragma once

// WindZone (class 182, base Behaviour): wind for trees and particles. A
// directional zone (mode 0) blows along its game object's forward axis
// everywhere; a spherical one (any other mode) blows outward from its
// position and fades to nothing at its radius, linearly in the squared
// distance. The strength pulses over time. Every zone that is enabled on an
// active game object sits in one global list, in registration order; the
// readers (tree rendering, particle systems) walk it and compute the wind
// on demand. The zone draws nothing and has no per-frame update.
//
// No locks: registration, removal and every reader run on the main thread.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Vector4.h"

class WindZone;

// The list's link; the head's owner is null.
struct WindZoneListNode
{
    WindZoneListNode* previous = nullptr;
    WindZoneListNode* next = nullptr;
    WindZone* owner = nullptr;
    bool IsLinked() const { return next != nullptr; }
};

class WindZone : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::WindZone;
    static const char* GetClassStringStatic() { return "WindZone"; }
    static const char* GetTypeString() { return "WindZone"; }

    WindZone(MemoryLabel label, ObjectCreationMode creationMode);
    ~WindZone() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // RegisterWithManager: (re)appended at the end of the list.
    void AddToManager() override;
    // UnregisterFromManager: unlinked.
    void RemoveFromManager() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The scripting properties: stored as given.
    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    WindZoneListNode& GetListNode() { return m_ListNode; }

private:
    int m_Mode = 0;
    float m_Radius = 20.0f;
    float m_WindMain = 1.0f;
    float m_WindTurbulence = 1.0f;
    float m_WindPulseMagnitude = 0.5f;
    float m_WindPulseFrequency = 0.01f;
    WindZoneListNode m_ListNode;
};

// The head of the global list (circular: the head's next and previous are
// the head itself when empty).
WindZoneListNode& GetWindZoneList();

// The wind of one zone at an object with these world bounds: xyz the wind
// vector, w the turbulence strength.
Vector4f ComputeWindForce(WindZone& zone, const AABB& bounds, float time);
// The sum over the list at the time since the level was loaded.
Vector4f ComputeTotalWind(WindZoneListNode& list, const AABB& bounds);

// Hands class 182 to the class table.
void RegisterWindZoneClass();
