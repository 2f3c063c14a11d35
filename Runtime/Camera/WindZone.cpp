/*
 * Keeps the wind zones that were added in one circular, intrusive list and computes the wind they
 * exert on a bounding box. AddToManager and RemoveFromManager link and unlink the node embedded in
 * each zone. ComputeTotalWind walks such a list and sums ComputeWindForce over its zones, all
 * sampled at the same time. In the resulting vector, xyz is directed wind and w is turbulence.
 */
#include "Runtime/Camera/WindZone.h"

#include <cmath>

#include "Runtime/Camera/Intersection.h"

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"

namespace
{
WindZoneListNode& ListHead()
{
    static WindZoneListNode s_Head;
    // The sentinel points at itself when empty, so linking and unlinking need no special case for
    // the first or last node.
    if (!s_Head.next)
        s_Head.next = s_Head.previous = &s_Head;
    return s_Head;
}

void Unlink(WindZoneListNode& node)
{
    if (!node.IsLinked())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Cleared pointers mark the node as unlinked, so removal followed by destruction does not
    // unlink twice.
    node.previous = node.next = nullptr;
}

void RegisterClass_WindZone()
{
    Object::RegisterClass(int(ClassID::WindZone), int(ClassID::Behaviour), "WindZone", int(sizeof(WindZone)),
                          ProduceObjectOfClass<WindZone>, false);
}
} // namespace

WindZone::WindZone(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode)
{
    m_ListNode.owner = this;
}

WindZone::~WindZone()
{
    // The node lives inside the zone, so it must leave the list before its memory goes.
    Unlink(m_ListNode);
}

template <class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

KAVIO_INSTANTIATE_TRANSFER(WindZone)
KAVIO_DEFINE_TRANSFER_REDIRECTS(WindZone)

void WindZone::AddToManager()
{
    // Adding a zone twice moves it to the tail instead of corrupting the list.
    Unlink(m_ListNode);
    WindZoneListNode& head = ListHead();
    m_ListNode.previous = head.previous;
    m_ListNode.next = &head;
    // Must precede the next line, which overwrites the old tail in head.previous.
    head.previous->next = &m_ListNode;
    head.previous = &m_ListNode;
}

void WindZone::RemoveFromManager()
{
    Unlink(m_ListNode);
}

WindZoneListNode& GetWindZoneList()
{
    return ListHead();
}

Vector4f ComputeWindForce(WindZone& zone, const AABB& bounds, float time)
{
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    const float top = c.y + e.y, bottom = c.y - e.y;
    // Three quarters up the box: for y from 0 to 8, 4 + 0.25 * 8 = 6.
    const Vector3f sample(c.x, c.y + 0.25f * (top - bottom), c.z);
    // The x and z terms shift the phase, so separate boxes do not pulse in unison.
    const float theta = zone.GetWindPulseFrequency() * (time * 3.1415927f) + 0.1f * sample.x + 0.1f * sample.z;
    const float pulse = 1.0f + zone.GetWindPulseMagnitude() * 0.333f *
                                   (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta));

    Kavio::GameObject* gameObject = zone.GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : Vector3f::zero;
    // Mode 0 blows along the zone's forward axis with no distance falloff; other modes blow
    // outwards from its position.
    if (zone.GetMode() == 0)
    {
        const Vector3f forward =
            transform ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : Vector3f(0.0f, 0.0f, 1.0f);
        const Vector3f d = Normalize(forward);
        const float main = zone.GetWindMain();
        return Vector4f(main * d.x * pulse, main * d.y * pulse, main * d.z * pulse, pulse * zone.GetWindTurbulence());
    }
    float s;
    CalculateClosestPoint(position, bounds, s);
    const double radius = zone.GetRadius();
    // Falloff uses s as a squared distance: radius 10 and s 25 give 0.75.
    float a = float(1.0 - double(s) / (radius * radius));
    // The negated test also catches the NaN from 0 / 0 when radius and s are both zero.
    if (!(a > 0.0f))
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    a *= pulse;
    // At the zone's own position there is no outward direction: the wind
    // there has no direction, only turbulence.
    const Vector3f towards = sample - position;
    const Vector3f d = SqrMagnitude(towards) > 0.0f ? towards / Magnitude(towards) : Vector3f::zero;
    const float main = zone.GetWindMain();
    return Vector4f(main * d.x * a, main * d.y * a, main * d.z * a, a * zone.GetWindTurbulence());
}

Vector4f ComputeTotalWind(WindZoneListNode& list, const AABB& bounds)
{
    const float time = GetTimeInterface().GetTimeSinceLevelLoad();
    Vector4f total(0.0f, 0.0f, 0.0f, 0.0f);
    // Stops at the sentinel, before its owner is read; opposing directions cancel, while
    // turbulence adds up.
    for (WindZoneListNode* node = list.next; node && node != &list; node = node->next)
    {
        const Vector4f force = ComputeWindForce(*node->owner, bounds, time);
        total.x += force.x;
        total.y += force.y;
        total.z += force.z;
        total.w += force.w;
    }
    return total;
}

void RegisterWindZoneClass()
{
    RegisterClassImplementation(int(ClassID::WindZone), ClassCallbacks {RegisterClass_WindZone, nullptr, nullptr, nullptr});
}
