/*
 * Builds a cloth whose particles are held near the skinned vertices of a skinned mesh renderer.
 * Create links the renderer and makes the kit cloth. In each frame SetUpSkinnedVertices feeds the
 * skinned vertices in as constraint targets, and WriteBackSimulation later puts the result into
 * the same buffer through the pointers saved there, so that buffer must stay valid in between.
 * LateUpdate turns root motion into acceleration and moves a fade factor that scales how far
 * particles may stray. Simulation arrays are indexed by particle, renderer buffers by mesh vertex,
 * and m_Remap leads from the second to the first.
 */
#include "Runtime/Physics/SkinnedCloth.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"

namespace
{
void RegisterClass_SkinnedCloth()
{
    EnsureClassRegistered(int(ClassID::Cloth));
    Object::RegisterClass(int(ClassID::SkinnedCloth), int(ClassID::Cloth), "SkinnedCloth", int(sizeof(SkinnedCloth)),
                          ProduceObjectOfClass<SkinnedCloth>, false);
}

// Gives 1 instead of a huge or infinite rate when the value is at or below 0.00001: 0.02 gives 50,
// while 0 (a paused frame) gives 1.
float Reciprocal(float value)
{
    return value > 0.00001f ? 1.0f / value : 1.0f;
}

// The stride is in bytes, so with a stride of 40 index 3 starts at byte 120. Copying bytes avoids
// assuming that the address is aligned for a Vector3f.
Vector3f ReadVector(const void* base, int stride, size_t index)
{
    Vector3f v;
    std::memcpy(&v, static_cast<const char*>(base) + index * size_t(stride), sizeof(Vector3f));
    return v;
}

void WriteVector(void* base, int stride, size_t index, const Vector3f& v)
{
    std::memcpy(static_cast<char*>(base) + index * size_t(stride), &v, sizeof(Vector3f));
}
} // namespace

template <class TransferFunction>
void ClothConstrainCoefficients::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(maxDistance, "maxDistance");
    transfer.Transfer(maxDistanceBias, "maxDistanceBias");
    transfer.Transfer(collisionSphereRadius, "collisionSphereRadius");
    transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
}

SkinnedCloth::SkinnedCloth(MemoryLabel label, ObjectCreationMode creationMode)
    : Cloth(label, creationMode), m_InverseRootRotation(Matrix3x3f::identity), m_LastRootPosition(Vector3f::zero),
      m_LastRootVelocity(Vector3f::zero), m_CurrentAcceleration(Vector3f::zero), m_LateUpdateNode(this)
{
}

SkinnedCloth::~SkinnedCloth()
{
    m_LateUpdateNode.RemoveFromList();
    // The game object may be half gone here: the renderer's link was
    // cleared when the component was deactivated.
    Cloth::Release();
}

template <class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Cloth::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", TransferMetaFlags(1));
}

KAVIO_INSTANTIATE_TRANSFER(SkinnedCloth)
KAVIO_DEFINE_TRANSFER_REDIRECTS(SkinnedCloth)

void SkinnedCloth::Reset()
{
    Cloth::Reset();
    m_WorldVelocityScale = 0.5f;
    m_WorldAccelerationScale = 1.0f;
}

void SkinnedCloth::AddToManager()
{
    GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, 0);
}

void SkinnedCloth::RemoveFromManager()
{
    BehaviourManager::RemoveBehaviour(m_LateUpdateNode);
}

SkinnedMeshRenderer* SkinnedCloth::Renderer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Kavio::Component* component =
        gameObject ? gameObject->QueryComponentExactClassID(int(ClassID::SkinnedMeshRenderer)) : nullptr;
    // Where the renderer class is not part of the program its place is held
    // by a stand-in, which is no renderer.
    return dynamic_cast<SkinnedMeshRenderer*>(component);
}

// Falls back to the game object's own transform when there is no renderer, and is null without a
// game object, so callers must test it.
Transform* SkinnedCloth::RootTransform() const
{
    if (SkinnedMeshRenderer* renderer = Renderer())
        return &renderer->GetRootBoneTransform();
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

void SkinnedCloth::Create()
{
    SkinnedCloth::Release();
    SkinnedMeshRenderer* renderer = Renderer();
    if (!renderer || !renderer->GetMesh())
        return;
    Transform* root = RootTransform();
    // The history starts at the present position with no velocity; otherwise the first LateUpdate
    // would take the distance from an old position as one frame's motion.
    m_LastRootPosition = root ? root->GetPosition() : Vector3f::zero;
    m_LastRootVelocity = Vector3f::zero;
    renderer->SetCloth(this);
    // Remembered so that SetUpSkinnedVertices can notice when the renderer has been given another
    // mesh and build again.
    m_Mesh = renderer->GetMeshPPtr();
    if (!SetupMeshData(false, true, 1))
        return;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    PhysicsKit::Scene* scene = manager ? manager->ChooseClothScene() : nullptr;
    if (!scene)
        return;
    PhysicsKit::ClothDesc desc;
    desc.flags = kClothFlagGravity;
    SetupClothDescription(desc, false);
    // Its collision spheres come from the coefficients: no shape collisions.
    desc.flags |= kClothFlagDisableCollision;
    if (!desc.clothMesh)
        return;
    m_KitCloth = PhysicsKit::CreateCloth(*scene, desc);
    if (!m_KitCloth)
    {
        // No cloth took over the cloth mesh made for the description, so it has to be released
        // here or it would leak.
        if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
            PhysicsKit::ReleaseClothMesh(*sdk, *desc.clothMesh);
        return;
    }
    m_KitScene = scene;
    ApplyCoefficients();
    m_SkinnedPositions = m_SkinnedNormals = m_SkinnedTangents = nullptr;
    m_SkinnedStride = 0;
}

void SkinnedCloth::Release()
{
    Cloth::Release();
    if (SkinnedMeshRenderer* renderer = Renderer())
        renderer->SetCloth(nullptr);
    m_SkinnedPositions = m_SkinnedNormals = m_SkinnedTangents = nullptr;
}

void SkinnedCloth::ApplyCoefficients()
{
    // Runs even without a kit cloth, so the list has one entry per particle once the mesh data is
    // set up. Added entries get the struct's defaults (maximum distance 0.05) and surplus ones are
    // cut off.
    m_Coefficients.resize(size_t(std::max(m_ProcessedVertexCount, 0)));
    if (!m_KitCloth)
        return;
    static_assert(sizeof(PhysicsKit::ClothConstrainCoefficients) == sizeof(ClothConstrainCoefficients),
                  "the kit takes the coefficients as they are stored");
    // The fade is applied to a copy, because scaling the stored values would shrink them further
    // on each call and change what is saved. At fade 0.5 a maximum distance of 0.05 reaches the
    // kit as 0.025; at 0 the particles are held to the skinned pose.
    std::vector<ClothConstrainCoefficients> faded(m_Coefficients);
    if (m_Fade != 1.0f)
        for (ClothConstrainCoefficients& c : faded)
            c.maxDistance *= m_Fade;
    if (!faded.empty())
        m_KitCloth->SetConstrainCoefficients(
            reinterpret_cast<const PhysicsKit::ClothConstrainCoefficients*>(faded.data()),
            sizeof(ClothConstrainCoefficients));
}

// The caller must pass at least as many entries as GetCoefficients() holds, as no count is given
// to check against.
void SkinnedCloth::SetCoefficients(const ClothConstrainCoefficients* coefficients)
{
    std::copy(coefficients, coefficients + m_Coefficients.size(), m_Coefficients.begin());
    ApplyCoefficients();
}

void SkinnedCloth::SetUpSkinnedVertices(void* positions, void* normals, void* tangents, int stride)
{
    SkinnedMeshRenderer* renderer = Renderer();
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    if (!positions || !mesh)
        return;
    // A changed mesh or vertex count makes m_Remap useless for this buffer. Create may also fail,
    // which is why the kit cloth is tested only afterwards.
    if (renderer->GetMeshPPtr() != m_Mesh || mesh->GetVertexCount() != m_Remap.size())
        Create();
    if (!m_KitCloth)
        return;
    Transform* root = RootTransform();
    const Quaternionf q = root ? root->GetRotation() : Quaternionf::identity();
    // Negating x, y and z of a unit quaternion gives its inverse. The matrix is kept for
    // WriteBackSimulation, which therefore uses the rotation the vertices were skinned with, even
    // if the root turns in the meantime.
    QuaternionToMatrix3x3(Quaternionf(-q.x, -q.y, -q.z, q.w), m_InverseRootRotation);
    const size_t vertexCount = std::min<size_t>(m_Remap.size(), mesh->GetVertexCount());
    for (size_t i = 0; i < vertexCount; ++i)
    {
        // When several mesh vertices share a particle, the last one written supplies its target.
        m_SimulationVertices[m_Remap[i]] = ReadVector(positions, stride, i);
        if (normals)
            m_SimulationNormals[m_Remap[i]] = ReadVector(normals, stride, i);
    }
    // After a start or a re-enable the particles are put right on the skinned pose; otherwise they
    // would be pulled there from wherever they were left. The stride of 12 is three packed floats.
    if (m_Teleport)
    {
        m_Teleport = false;
        m_KitCloth->SetPositions(m_SimulationVertices.data(), 12);
    }
    m_KitCloth->SetConstrainPositions(m_SimulationVertices.data(), 12);
    if (normals)
        m_KitCloth->SetConstrainNormals(m_SimulationNormals.data(), 12);
    m_SkinnedPositions = positions;
    m_SkinnedNormals = normals;
    m_SkinnedTangents = tangents;
    m_SkinnedStride = stride;
}

void SkinnedCloth::WriteBackSimulation()
{
    if (!m_SkinnedPositions)
        return;
    const size_t processed = size_t(std::max(m_ProcessedVertexCount, 0));
    // Rotated per particle and before the copy, since a particle shared by several mesh vertices
    // must be turned only once. The arrays change in place, so a second call before they are
    // refilled would turn them again.
    for (size_t i = 0; i < processed && i < m_SimulationVertices.size(); ++i)
    {
        m_SimulationVertices[i] = m_InverseRootRotation.MultiplyVector3(m_SimulationVertices[i]);
        m_SimulationNormals[i] = m_InverseRootRotation.MultiplyVector3(m_SimulationNormals[i]);
    }
    for (size_t i = 0; i < m_Remap.size(); ++i)
    {
        WriteVector(m_SkinnedPositions, m_SkinnedStride, i, m_SimulationVertices[m_Remap[i]]);
        if (m_SkinnedNormals)
            WriteVector(m_SkinnedNormals, m_SkinnedStride, i, m_SimulationNormals[m_Remap[i]]);
    }
    // Tangents are not simulated: the skinned ones are only turned into the root's frame. Just the
    // first three floats are touched, so a fourth component keeps its value.
    if (m_SkinnedTangents)
        for (size_t i = 0; i < m_Remap.size(); ++i)
            WriteVector(m_SkinnedTangents, m_SkinnedStride, i,
                        m_InverseRootRotation.MultiplyVector3(ReadVector(m_SkinnedTangents, m_SkinnedStride, i)));
}

void SkinnedCloth::LateUpdate()
{
    const float delta = GetTimeInterface().GetDeltaTime();
    if (m_KitCloth)
    {
        ApplyAcceleration();
        Vector3f a = FromKit(m_KitCloth->GetExternalAcceleration());
        Transform* root = RootTransform();
        const Vector3f p = root ? root->GetPosition() : Vector3f::zero;
        const float r = Reciprocal(delta);
        // This is the root's velocity reversed, the wind the cloth feels. Moving +0.1 along x in
        // 0.02 s gives -5; with a velocity scale of 0.5 the drag below adds -5 * (0.5 * 5) =
        // -12.5.
        const Vector3f v = (m_LastRootPosition - p) * r;
        a += v * (m_WorldVelocityScale * Magnitude(v));
        // Inertia pushes against a change of speed. Starting from rest in the same example, with
        // an acceleration scale of 1, it adds -(0 + 5) * 50 = -250 along x.
        a -= (m_LastRootVelocity - v) * (m_WorldAccelerationScale * r);
        m_LastRootPosition = p;
        m_LastRootVelocity = v;
        m_CurrentAcceleration = a;
        m_KitCloth->SetExternalAcceleration(ToKit(a));
    }
    if (m_Fade == m_FadeTarget)
        return;
    // A zero fade time jumps to the target and avoids dividing by zero. Otherwise the step is
    // delta / m_FadeTime, so 0.02 s of a 0.1 s fade moves it by 0.2, and min or max stops it at
    // the target.
    if (m_FadeTime == 0.0f)
        m_Fade = m_FadeTarget;
    else if (m_Fade < m_FadeTarget)
        m_Fade = std::min(m_FadeTarget, m_Fade + delta / m_FadeTime);
    else
        m_Fade = std::max(m_FadeTarget, m_Fade - delta / m_FadeTime);
    ApplyCoefficients();
    // A fade-out ends here: the component is switched off only once the cloth has fully returned
    // to the skinned pose.
    if (m_Fade == 0.0f && m_FadeTarget == 0.0f)
        SetEnabled(false);
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = Renderer();
    if (enabled)
    {
        // Enabling starts afresh: particles snap to the skinned pose, the fade runs up from 0, and
        // the root history is reset so that movement made while disabled does not hit the cloth as
        // one burst.
        m_Teleport = true;
        m_Fade = 0.0f;
        m_FadeTarget = 1.0f;
        m_FadeTime = 0.1f;
        if (renderer)
            renderer->SetCloth(this);
        Transform* root = RootTransform();
        m_LastRootPosition = root ? root->GetPosition() : Vector3f::zero;
        m_LastRootVelocity = Vector3f::zero;
    }
    else if (renderer)
        renderer->SetCloth(nullptr);
}

// Disabling only sets the target; LateUpdate does the switching off when the fade arrives. An
// already enabled cloth fades back in from its present value instead of restarting at 0.
void SkinnedCloth::SetEnabledFading(bool enabled, float fadeTime)
{
    if (enabled)
    {
        if (!GetEnabled())
            SetEnabled(true);
        m_FadeTarget = 1.0f;
    }
    else
        m_FadeTarget = 0.0f;
    // Set last because SetEnabled(true) puts its own 0.1 s here.
    m_FadeTime = fadeTime;
}

void RegisterSkinnedClothClass()
{
    RegisterClassImplementation(int(ClassID::SkinnedCloth),
                                ClassCallbacks {RegisterClass_SkinnedCloth, nullptr, nullptr, nullptr});
}
