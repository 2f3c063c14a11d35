// The time side of 3D physics: the fixed step with its write-back in
// hierarchy-depth order, the zero-time step while time stands still,
// interpolation and extrapolation between fixed steps, and the restore of
// simulated poses at the first fixed step of a frame.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/VectorFunctions.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
// The game object's message-mask bit of "OnDidVelocityChange".
const uint32_t kDidVelocityChangeBit = 0x20;

// Gives null both for a body without a game object and for a game object without a transform, so
// callers test one pointer.
Transform* TransformOf(Rigidbody& body)
{
    GameObject* gameObject = body.GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

// Runs a whole step before returning, so the code that follows reads the poses and velocities the
// step produced.
void RunSimulation(PhysicsKit::Scene& scene, float elapsed)
{
    scene.Simulate(elapsed);
    scene.FlushStream();
    scene.FetchResults();
}

// Switches one class's "OnTransformChanged" bit off, or back on when the
// class takes the message.
void SetClassTransformMessages(int classID, bool enabled)
{
    // Without a message handler there are no callbacks to switch.
    if (!HasMessageHandler())
        return;
    MessageHandler& handler = GetMessageHandler();
    const int message = kTransformChanged.messageID;
    // Switching on asks whether the class would handle the message, switching off whether its
    // callback is set now. A class that does not take the message therefore stays off after an off
    // and on pair.
    if (enabled ? handler.WillHandleMessage(nullptr, classID, message) : handler.HasMessageCallback(classID, message))
        handler.SetMessageCallback(classID, message, enabled);
}
} // namespace

// Records where interpolated bodies start, simulates, writes the moved actors back to their
// transforms and then dispatches the reports. The start poses must be taken before the simulation,
// since Interpolate blends from them to the poses the actors have afterwards.
void PhysicsManager::FixedUpdate()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    for (RigidbodyInterpolationNode& node : m_InterpolatedBodies)
    {
        node.skip = 0;
        // Mode 1 blends between two poses and needs the older one. Mode 2 extrapolates from the
        // newest pose, so nothing is stored for it.
        if (node.body->GetInterpolation() == 1)
        {
            node.position = node.body->GetPosition();
            node.rotation = node.body->GetRotation();
        }
    }
    if (PhysicsKit::Scene* inactive = GetInactivePhysicsScene())
        inactive->FlushCaches();
    RunSimulation(*scene, GetTimeInterface().GetFixedDeltaTime());

    // Off during the write-back and on again before ProcessReports, so the script handlers of the
    // reports run with transform messages working. Handlers of the velocity message in the loop
    // below run while they are off.
    SetTransformMessagesEnabled(false);
    // Parents first, so that a nested body's world pose is its own simulated
    // one. A handler of "OnDidVelocityChange" may destroy bodies: the next
    // node is taken before each one is written.
    for (List<RigidbodyListNode>& bucket : m_DepthBuckets)
    {
        for (auto it = bucket.begin(); it != bucket.end();)
        {
            Rigidbody& body = *it->body;
            ++it;
            PhysicsKit::Actor* actor = body.GetActor();
            // These bodies keep the transform they have and get no velocity message either.
            if (!actor || actor->IsSleeping() || body.IsKinematicDriven())
                continue;
            Transform* transform = TransformOf(body);
            if (!transform)
                continue;
            const PhysicsKit::Pose pose = actor->GetGlobalPose();
            transform->SetPositionAndRotation(FromKit(pose.position), FromKit(pose.rotation));
            GameObject* gameObject = body.GetGameObjectPtr();
            // Testing the mask first spares the velocity query and the send for objects without a
            // receiver.
            if (gameObject && (gameObject->GetMessageMask() & kDidVelocityChangeBit))
            {
                Vector3f velocity = FromKit(actor->GetLinearVelocity());
                MessageData data;
                data.kind = kMessageVelocityChange;
                // The message carries the address of a local variable, so it is valid during the
                // send alone; a receiver that needs the velocity later must copy it.
                data.value = reinterpret_cast<intptr_t>(&velocity);
                gameObject->SendMessageToComponents(kDidVelocityChange, data);
            }
        }
    }
    SetTransformMessagesEnabled(true);
    ProcessReports();
}

// Unlike FixedUpdate it writes no poses back and records no interpolation start. The zero-length
// step still goes through the report queues.
void PhysicsManager::SkipFixedStep()
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (!scene)
        return;
    scene->Simulate(0.0f);
    scene->FlushCaches();
    scene->FlushStream();
    scene->FetchResults();
    ProcessReports();
}

// Changes transforms but not actors, so the simulation keeps its own poses while the transforms
// show in-between ones.
void PhysicsManager::Interpolate()
{
    if (!GetPhysicsScene())
        return;
    SetTransformMessagesEnabled(false);
    SetClassTransformMessages(int(ClassID::Rigidbody), false);
    TimeInterface& time = GetTimeInterface();
    // Both times in single precision first, as the clocks' readers see them.
    const float now = float(time.GetActiveTime());
    const float fixed = float(time.GetFixedTime());
    const float diff = now - fixed;
    const float fixedDelta = time.GetFixedDeltaTime();
    // With a fixed time of 1.00, a current time of 1.01 and a step of 0.02, t is 0.5. A step of
    // zero gives 1, the newest simulated pose, and avoids the division.
    const float t = fixedDelta > 0.0f ? std::clamp(diff / fixedDelta, 0.0f, 1.0f) : 1.0f;
    for (RigidbodyInterpolationNode& node : m_InterpolatedBodies)
    {
        Rigidbody& body = *node.body;
        PhysicsKit::Actor* actor = body.GetActor();
        // FixedUpdate clears the skip mark, so a marked body is left alone here until the next
        // fixed step.
        if (node.skip || !actor || actor->IsSleeping())
            continue;
        Transform* transform = TransformOf(body);
        if (!transform)
            continue;
        const PhysicsKit::Pose pose = actor->GetGlobalPose();
        const Vector3f position = FromKit(pose.position);
        const Quaternionf rotation = FromKit(pose.rotation);
        if (body.GetInterpolation() == 1)
        {
            transform->SetPositionAndRotation(LerpVector3f(node.position, position, t), Slerp(node.rotation, rotation, t));
        }
        else if (body.GetInterpolation() == 2)
        {
            const Vector3f w = FromKit(actor->GetAngularVelocity());
            const float length = Magnitude(w);
            Quaternionf turn(0.0f, 0.0f, 0.0f, 1.0f);
            // The axis is the angular velocity divided by its length, so a body that hardly turns
            // keeps the identity turn instead of dividing by about zero.
            if (length > 0.00001f)
            {
                const Vector3f axis = w / length;
                // A quaternion holds half the angle: 2 radians per second over 0.01 seconds turn
                // by 0.02, so half is 0.01.
                const float half = length * diff * 0.5f;
                const float s = std::sin(half);
                turn = Normalize(Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(half)));
            }
            // The turn stands on the left because its axis is in world space. The time difference
            // is used unclamped here, unlike t.
            transform->SetPositionAndRotation(position + FromKit(actor->GetLinearVelocity()) * diff, turn * rotation);
        }
    }
    SetTransformMessagesEnabled(true);
    SetClassTransformMessages(int(ClassID::Rigidbody), true);
}

// Overwrites what Interpolate left in the transforms with the actors' own poses. It ignores the
// skip mark and the interpolation mode.
void PhysicsManager::ResetInterpolatedTransforms()
{
    for (RigidbodyInterpolationNode& node : m_InterpolatedBodies)
    {
        PhysicsKit::Actor* actor = node.body->GetActor();
        Transform* transform = TransformOf(*node.body);
        if (!actor || actor->IsSleeping() || !transform)
            continue;
        const PhysicsKit::Pose pose = actor->GetGlobalPose();
        transform->SetPositionAndRotationSilently(FromKit(pose.position), FromKit(pose.rotation));
    }
}

void PhysicsManager::SetRigidbodyDepth(int depth, RigidbodyListNode& node)
{
    if (depth > kDepthBuckets - 2)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    // Depths past the end share the last bucket, where nodes stand in order of insertion and no
    // longer by depth. The warning above starts with that bucket's own depth, not just beyond it.
    depth = std::clamp(depth, 0, kDepthBuckets - 1);
    // The node is unlinked from its former bucket first, so a body whose depth changes is written
    // back once per step.
    node.RemoveFromList();
    m_DepthBuckets[depth].push_back(node);
}
