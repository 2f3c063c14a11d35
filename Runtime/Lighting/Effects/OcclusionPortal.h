#pragma once

// The components baked occlusion data refers to. OcclusionArea (class 192)
// is a box that delimited a region (a view volume when flagged) when the
// data was baked: data only in the player. OcclusionPortal (class 41) is a
// door of the data: while closed, what lies behind it is hidden. It sends
// its effective open state (m_Open while its game object is active, open
// otherwise) to the scene-node registry whenever the state or its activity
// changes, once the registry has given it its index (-1 before: setting
// then only stores). Main thread only.

#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Math/Vector3.h"

class OcclusionArea : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::OcclusionArea;
    static const char* GetClassStringStatic() { return "OcclusionArea"; }
    static const char* GetTypeString() { return "OcclusionArea"; }

    OcclusionArea(MemoryLabel label, ObjectCreationMode creationMode);
    ~OcclusionArea() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    bool IsViewVolume() const { return m_IsViewVolume; }
    void SetViewVolume(bool viewVolume) { m_IsViewVolume = viewVolume; }

private:
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_IsViewVolume = true;
};

class OcclusionPortal : public Kavio::Component, public OcclusionPortalBinding
{
public:
    static constexpr ClassID kClassID = ClassID::OcclusionPortal;
    static const char* GetClassStringStatic() { return "OcclusionPortal"; }
    static const char* GetTypeString() { return "OcclusionPortal"; }

    OcclusionPortal(MemoryLabel label, ObjectCreationMode creationMode);
    ~OcclusionPortal() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The effective state: m_Open while the game object is there and
    // active, open otherwise.
    bool GetOpen() const;
    // Stores m_Open and, once indexed, sends the effective state.
    void SetOpen(bool open);
    bool GetStoredOpen() const { return m_Open; }
    int GetPortalIndex() const { return m_PortalIndex; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    const Vector3f& GetSize() const { return m_Size; }
    void SetSize(const Vector3f& size) { m_Size = size; }

    // OcclusionPortalBinding (the registry's rebuild).
    void SetPortalIndex(int index) override { m_PortalIndex = index; }
    bool IsPortalOpen() const override { return GetOpen(); }

private:
    void SendState(bool open) const;

    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    int m_PortalIndex = -1;
    bool m_Open = true;
};

// Where portals send their state: the scene-node registry's
// SetOcclusionPortalState unless a test records the calls.
typedef void (*OcclusionPortalStateSink)(int portalIndex, bool open);
void SetOcclusionPortalStateSinkForTests(OcclusionPortalStateSink sink);

void RegisterOcclusionPortalClasses();
