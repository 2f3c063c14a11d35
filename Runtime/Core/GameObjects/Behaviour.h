#pragma once

// Behaviour (class 8, abstract): a component that can be switched on and off
// and that takes part in the per-frame update walks. It is registered with
// its manager(s) exactly while it has a game object that is active in the
// hierarchy and m_Enabled is set; each concrete behaviour says which lists it
// joins (AddToManager / RemoveFromManager). Main thread only.

#include "Runtime/Core/GameObjects/Component.h"

class Behaviour : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::Behaviour;
    static const char* GetClassStringStatic() { return "Behaviour"; }
    static const char* GetTypeString() { return "Behaviour"; }

    Behaviour(MemoryLabel label, int creationMode);
    ~Behaviour() override;

    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Deactivate(int deactivateMode) override;
    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    // Slots after Component's.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void SetEnabled(bool enabled);
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool GetEnabled() const { return m_Enabled != 0; }
    bool IsAddedToManager() const { return m_IsAdded != 0; }

protected:
    // The registration rule shared by SetEnabled and AwakeAfterLoad.
    void UpdateEnabledState();

private:
    uint8_t m_Enabled;
    uint8_t m_IsAdded;
};

void RegisterClass_Behaviour();
