/*
 * Reads and writes two box components in their stored form and turns a portal's open flag into
 * calls to one replaceable sink. SetOpen, AwakeAfterLoad and Deactivate all end in SendState,
 * which drops the call until SetPortalIndex has given the portal an index. The binding's
 * IsPortalOpen answers with the same effective state, so a value stored before indexing can still
 * be read.
 */
#include "Runtime/Lighting/Effects/OcclusionPortal.h"

#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Objects/ClassRegistry.h"

namespace
{
void SendToSceneRegistry(int portalIndex, bool open) { GetSceneNodeRegistry().SetOcclusionPortalState(portalIndex, open); }

// Never null: the setter below puts the default back for a null argument, so SendState calls it
// unchecked.
OcclusionPortalStateSink s_StateSink = SendToSceneRegistry;
} // namespace

void SetOcclusionPortalStateSinkForTests(OcclusionPortalStateSink sink)
{
    s_StateSink = sink ? sink : SendToSceneRegistry;
}

// --- OcclusionArea ----------------------------------------------------------------------------------

OcclusionArea::OcclusionArea(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode) {}

OcclusionArea::~OcclusionArea() = default;

template <class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    // Pads after the bool so that whatever is stored next starts aligned.
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(OcclusionArea)
KAVIO_DEFINE_TRANSFER_REDIRECTS(OcclusionArea)

void OcclusionArea::Reset()
{
    Component::Reset();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_IsViewVolume = true;
}

// --- OcclusionPortal --------------------------------------------------------------------------------

OcclusionPortal::OcclusionPortal(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode)
{
}

OcclusionPortal::~OcclusionPortal() = default;

template <class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.SetVersion(1);
    // The bool is stored ahead of the two vectors, unlike the member order, and padded before
    // m_Center. Moving these lines changes the stored layout.
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

KAVIO_INSTANTIATE_TRANSFER(OcclusionPortal)
KAVIO_DEFINE_TRANSFER_REDIRECTS(OcclusionPortal)

bool OcclusionPortal::GetOpen() const
{
    const GameObject* go = GetGameObjectPtr();
    // Groups as (go && active) ? m_Open : true, so a missing game object reads open too.
    return go && go->IsActive() ? m_Open : true;
}

void OcclusionPortal::SendState(bool open) const
{
    if (m_PortalIndex != -1)
        s_StateSink(m_PortalIndex, open);
}

void OcclusionPortal::SetOpen(bool open)
{
    // Stored first because GetOpen() reads it. On an inactive object SetOpen(false) keeps false
    // but sends true; the false goes out at an AwakeAfterLoad that finds the object active.
    m_Open = open;
    SendState(GetOpen());
}

void OcclusionPortal::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    SendState(GetOpen());
}

void OcclusionPortal::Deactivate(DeactivateMode mode)
{
    Component::Deactivate(mode);
    // Sends open outright instead of asking GetOpen(), so the result does not depend on whether
    // the game object still reads active here. m_Open is kept.
    SendState(true);
}

namespace
{
void RegisterClass_OcclusionArea()
{
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::OcclusionArea), int(ClassID::Component), "OcclusionArea",
                          int(sizeof(OcclusionArea)), ProduceObjectOfClass<OcclusionArea>, false);
}

void RegisterClass_OcclusionPortal()
{
    // The base must be in the class table before the next call names it.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::OcclusionPortal), int(ClassID::Component), "OcclusionPortal",
                          int(sizeof(OcclusionPortal)), ProduceObjectOfClass<OcclusionPortal>, false);
}
} // namespace

void RegisterOcclusionPortalClasses()
{
    RegisterClassImplementation(int(ClassID::OcclusionArea),
                                ClassCallbacks {RegisterClass_OcclusionArea, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::OcclusionPortal),
                                ClassCallbacks {RegisterClass_OcclusionPortal, nullptr, nullptr, nullptr});
}
