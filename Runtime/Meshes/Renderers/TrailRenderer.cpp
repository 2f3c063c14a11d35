/*
 * Records where a moving object has been and draws the recorded points as a camera-facing strip.
 * Transform messages only set a flag; UpdateRenderer later drops expired points from the back of
 * two parallel deques, adds a new one at the front and enlarges the world-space bounds. Render
 * builds the strip from a copy of the points and replaces those bounds with the box of what it
 * built. UpdateTransformInfo derives the world and local boxes from the same bounds.
 */
#include "Runtime/Meshes/Renderers/TrailRenderer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Mono/ScriptingObjectUtilities.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererTrail, label, creationMode)
{
    m_Parameters.colorTable = m_Colors.m_Color;
}

TrailRenderer::~TrailRenderer() = default;

template <class TransferFunction> void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", TransferMetaFlags(0x800));
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", TransferMetaFlags(0x800));
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", TransferMetaFlags(0x800));
    transfer.Transfer(m_Colors, "m_Colors", TransferMetaFlags(0x800));
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    // With autodestruct off, a load forgets any earlier trail, so turning it on later destroys
    // nothing until a new trail has formed and run out.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HasTrail = false;
}

KAVIO_INSTANTIATE_TRANSFER(TrailRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TrailRenderer)

void TrailRenderer::Reset()
{
    Renderer::Reset();
    // Four opaque white entries and a transparent fifth make the default trail fade out towards
    // its oldest point.
    for (int i = 0; i < 4; ++i)
        m_Colors.m_Color[i] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    // Lets the next update record a first point even if no transform message arrives.
    m_Moved = true;
    m_MinVertexDistance = 0.1f;
    m_Points.clear();
    m_Times.clear();
}

void TrailRenderer::OnTransformChanged()
{
    TransformChanged();
    // The position is read in UpdateRenderer, so several moves between two updates add at most one
    // point.
    m_Moved = true;
}

void TrailRenderer::UpdateRenderer()
{
    UpdateSceneRegistration();
    const float now = float(GetTimeInterface().GetActiveTime());
    // A point recorded at time s lives while s + lifetime is not behind now.
    while (!m_Times.empty() && m_Times.back() + m_Time < now)
    {
        // Both deques must be popped together, since entry i of one belongs to entry i of the
        // other. With a lifetime of 5 at time 12, a point from 6.5 goes (11.5 < 12) and one from 7
        // stays.
        m_Times.pop_back();
        m_Points.pop_back();
    }
    if (m_Moved)
    {
        const Vector3f p =
            static_cast<Transform*>(GetGameObject().QueryComponentExactClassID(int(ClassID::Transform)))->GetPosition();
        // The empty test must come first, as front() needs an element; it also guarantees one for
        // the bounds below. Squared distances avoid a square root: a minimum of 0.1 compares
        // against 0.01, and a move of exactly the minimum adds nothing.
        if (m_Points.empty() || SqrMagnitude(p - m_Points.front()) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(p);
            m_Times.push_front(now);
        }
        // Half the wider end covers the band on either side of a point. The box only grows here;
        // Render is what shrinks it again.
        const float h = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
        m_Bounds.Encapsulate(m_Points.front() - Vector3f(h, h, h));
        m_Bounds.Encapsulate(m_Points.front() + Vector3f(h, h, h));
        BoundsChanged();
    }
    // The flag latches once two points exist, so an object that has never had a trail is not
    // destroyed for lacking one.
    if (m_Points.size() > 1)
        m_HasTrail = true;
    else if (m_Autodestruct && m_HasTrail && IsApplicationPlaying())
        Scripting::DestroyObjectDelayed(GetGameObjectPtr(), -100.0f);
    // Points must go on ageing while the object stands still.
    SetUpdateListMembership(true);
    m_Moved = false;
}

void TrailRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    const int count = int(m_Points.size());
    Camera* camera = GetCurrentStripCamera();
    if (count < 2 || !camera)
        return;
    StripPoints points(count);
    std::copy(m_Points.begin(), m_Points.end(), points.Get());
    // Only the copy's newest point is moved to the current position, which keeps the band attached
    // to the object between recorded points.
    points.Get()[0] =
        static_cast<Transform*>(GetGameObject().QueryComponentExactClassID(int(ClassID::Transform)))->GetPosition();

    MinMaxBounds box;
    m_Parameters.outBounds = &box;
    m_Parameters.colorTable = m_Colors.m_Color;
    const bool built = BuildStripChunk(m_Parameters, *camera, points.Get(), count);
    // The box is a local, so the pointer to it is cleared before either way out.
    m_Parameters.outBounds = nullptr;
    if (!built)
        return;

    const float r =
        (m_Parameters.startWidth > m_Parameters.endWidth ? m_Parameters.startWidth : m_Parameters.endWidth) * 0.5f;
    box.m_Min -= Vector3f(r, r, r);
    box.m_Max += Vector3f(r, r, r);
    // Bounds are reported only when they differ, so a still trail causes no repeated
    // notifications.
    if (box.m_Min != m_Bounds.m_Min || box.m_Max != m_Bounds.m_Max)
    {
        m_Bounds = box;
        BoundsChanged();
    }
    DrawStripChunk(*this, *camera, channels);
}

void TrailRenderer::UpdateTransformInfo()
{
    const Transform& transform = GetTransformForRendering();
    m_TransformInfo.transformType = int(transform.GetWorldMatrix(m_TransformInfo.worldMatrix));
    m_TransformInfo.invScale = 1.0f;
    AABB world;
    world.SetFromMinMax(m_Bounds);
    m_TransformInfo.worldAABB = world;
    // Into the transform's rotated frame, scale ignored.
    const Quaternionf inverse = Inverse(transform.GetRotation());
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(inverse, rotation);
    // An unrotated object at (10, 0, 0) with a world centre of (8, 0, 0) gets the local centre
    // (-2, 0, 0).
    m_TransformInfo.localAABB.m_Center = RotateVectorByQuaternion(inverse, world.m_Center - transform.GetPosition());
    m_TransformInfo.localAABB.m_Extent = RotateExtents(rotation, world.m_Extent);
}

namespace
{
void OnTrailTransformChanged(Object* receiver, int, MessageData&)
{
    // The cast holds because this handler is registered for the TrailRenderer class ID.
    static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

void RegisterClass_TrailRenderer()
{
    // The base class must be registered before the next call names it as parent.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::TrailRenderer), int(ClassID::Renderer), "TrailRenderer",
                          int(sizeof(TrailRenderer)), ProduceObjectOfClass<TrailRenderer>, false);
}

void InitializeClass_TrailRenderer()
{
    RegisterMessageHandler(int(ClassID::TrailRenderer), kTransformChanged, OnTrailTransformChanged, kMessageInt);
}
} // namespace

void RegisterTrailRendererClass()
{
    RegisterClassImplementation(
        int(ClassID::TrailRenderer),
        ClassCallbacks{RegisterClass_TrailRenderer, InitializeClass_TrailRenderer, nullptr, nullptr});
}
