/*
 * Draws a material over already visible renderers by repeating their geometry with projection
 * matrices set on the device. The camera registry holds the projector as a renderable from
 * AddToManager to RemoveFromManager or destruction, and calls RenderRenderable with a camera's
 * culling output. That method takes its matrices from GetMatrices, filters the visible nodes by
 * layer and frustum, and draws what is left once per pass. CheckConsistency keeps the clip planes
 * and sizes in ranges the matrix arithmetic can use.
 */
#include "Runtime/Lighting/Effects/Projector.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr TransferMetaFlags kProjectorFieldOrderFlag = TransferMetaFlags(0x800);
constexpr int kProjectorDefaultQueue = 2501;

// Values nearer 0 than 1e-8 become 1e-8 of their sign (0 is positive).
float AwayFromZero(float v)
{
    // A negative zero compares as not below 0 and so becomes +1e-8; a NaN fails the first test and
    // passes through unchanged.
    if (std::fabs(v) < 1e-8f)
        return v < 0.0f ? -1e-8f : 1e-8f;
    return v;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Identity with its first row (0, 0, 1, 0): the result's x is the input's z.
Matrix4x4f ZToX()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}

// A null material, shader or parsed form counts as not ignoring, so such slots are still projected
// on.
bool IgnoresProjector(Material* material)
{
    Shader* shader = material ? material->GetShader() : nullptr;
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    return parsed && parsed->IgnoresProjector();
}
} // namespace

Projector::Projector(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

Projector::~Projector()
{
    // The registry holds a plain pointer to this object, so it must be dropped before the memory
    // goes. The pointer accessor allows for a registry that no longer exists.
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveRenderable(this);
}

template <class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    // The order of these calls is the stored order, and the names are what the renames registered
    // at the end lead to.
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kProjectorFieldOrderFlag);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kProjectorFieldOrderFlag);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kProjectorFieldOrderFlag);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", kProjectorFieldOrderFlag);
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

KAVIO_INSTANTIATE_TRANSFER(Projector)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Projector)

void Projector::Reset()
{
    Behaviour::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic far plane may lie behind the near one; only the gap is kept at 0.01 or
        // more. Near 5 and far 5 give far 5.01, while near 5 and far 4.995 give far 4.99.
        const float d = m_FarClipPlane - m_NearClipPlane;
        if (std::fabs(d) < 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f * (d < 0.0f ? -1.0f : 1.0f);
    }
    else
    {
        // Near is raised before far is compared with it: near 0 and far 0 become 0.01 and 0.02.
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_NearClipPlane + 0.01f > m_FarClipPlane)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    // A zero here would give the projection an empty width or height; the sign is kept, so
    // mirrored values stay mirrored.
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

Material* Projector::GetMaterial() const { return m_Material.Resolve(); }

// Does not move a registered projector to the new material's queue; that takes another
// AddToManager.
void Projector::SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }

int Projector::GetRegistrationQueue() const
{
    Material* material = m_Material.Resolve();
    if (!material)
        return kProjectorDefaultQueue;
    const int queue = material->GetActualRenderQueue();
    // Only exactly 2000 is moved, to 2501; a material at 2450, for example, keeps 2450.
    return queue == 2000 ? kProjectorDefaultQueue : queue;
}

void Projector::AddToManager()
{
    CameraRegistry& registry = GetCameraRegistry();
    // Removing first makes a repeated call a re-registration at the current queue instead of a
    // second entry.
    registry.RemoveRenderable(this);
    registry.AddRenderable(this, GetRegistrationQueue());
}

void Projector::RemoveFromManager()
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->RemoveRenderable(this);
}

void Projector::GetProjectionMatrix(Matrix4x4f& out) const
{
    if (m_Orthographic)
    {
        // The size is half the height: size 10 with aspect 1.5 spans -15..15 by -10..10.
        const float size = m_OrthographicSize;
        out.SetOrtho(-m_AspectRatio * size, m_AspectRatio * size, -size, size, m_NearClipPlane, m_FarClipPlane);
    }
    else
        out.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
}

void Projector::GetMatrices(Matrix4x4f& projector, Matrix4x4f& distance, Matrix4x4f& clip, Matrix4x4f& frustum) const
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* transform = go ? go->QueryTransform() : nullptr;
    Matrix4x4f w;
    // Scale is left out, so scaling the game object does not change the projected area or the
    // distances.
    if (transform)
        w = transform->GetWorldToLocalMatrixNoScale();
    else
        w.SetIdentity();
    Matrix4x4f p;
    GetProjectionMatrix(p);
    // Turns the transform's forward +z into the -z that the projection looks along.
    const Matrix4x4f f = Scale(1.0f, 1.0f, -1.0f);
    frustum = p * f * w;
    // Read right to left. Halving x and y before p and adding 0.5 after it maps -1..1 to 0..1; the
    // translation is multiplied by w, so this holds after a perspective divide too. Orthographic
    // with size 1 and aspect 1, local x 0.5 becomes 0.25, then u = 0.75.
    projector = Translate(0.5f, 0.5f, 0.0f) * p * f * Scale(0.5f, 0.5f, 1.0f) * w;
    const float invFar = 1.0f / m_FarClipPlane;
    // The x result is local z / far: z 50 with far 100 gives 0.5.
    distance = ZToX() * Scale(invFar, invFar, invFar) * w;
    const float invRange = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // The x result is (z - near) / (far - near), so the translation must apply before the scale.
    // Near 0.1, far 10 and z 5 give 4.9 / 9.9, about 0.49. The planes must differ.
    clip = ZToX() * Scale(invRange, invRange, invRange) *
           Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * w;
}

void Projector::RenderRenderable(const CullingOutput& output)
{
    Material* material = m_Material.Resolve();
    if (!material || output.replacementShader)
        return;
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    const GameObject* go = GetGameObjectPtr();
    // This tests the projector's own layer against the camera; m_IgnoreLayers below tests the
    // receivers' layers.
    if (!camera || !go || (camera->GetCullingMask() & go->GetLayerMask()) == 0)
        return;
    Shader* shader = material->GetShader();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    // Only the first sub-shader is used. Without a parsed form the count is 0 and nothing is
    // drawn.
    const int passCount = parsed && parsed->GetSubShaderCount() > 0 ? parsed->GetSubShader(0).GetPassCount() : 0;

    GfxDevice& device = GetGfxDevice();
    // Copies, because the loop overwrites the device's world matrix for each renderer drawn; both
    // are put back at the end.
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());

    Matrix4x4f projectorMatrix, distanceMatrix, clipMatrix, frustumMatrix;
    GetMatrices(projectorMatrix, distanceMatrix, clipMatrix, frustumMatrix);
    Plane planes[6];
    ExtractProjectionPlanes(frustumMatrix, planes);
    const uint32_t accepted = ~m_IgnoreLayers.m_Bits;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    for (const VisibleRendererNode& node : output.nodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (!renderer)
            continue;
        const int layer = renderer->GetLayer();
        // The range check comes first because shifting a 32-bit value by 32 or more, or by a
        // negative count, is undefined.
        if (layer < 0 || layer > 31 || (accepted & (1u << layer)) == 0)
            continue;
        if (!IntersectAABBFrustumFull(node.transform.worldAABB, planes))
            continue;
        // Must precede the read of the cached info, or a moved renderer could be drawn with an old
        // matrix.
        renderer->RefreshTransformInfoIfDirty();
        const TransformInfo& info = renderer->GetCachedTransformInfo();
        // Multiplied by the world matrix so a shader can apply them straight to object-space
        // positions.
        values.SetMatrixParam(kShaderMatProjector, projectorMatrix * info.worldMatrix);
        values.SetMatrixParam(kShaderMatProjectorDistance, distanceMatrix * info.worldMatrix);
        values.SetMatrixParam(kShaderMatProjectorClip, clipMatrix * info.worldMatrix);
        SetDeviceWorldMatrix(info.worldMatrix, info.transformType);
        for (int pass = 0; pass < passCount; ++pass)
        {
            // Set once per pass and shared by all slots: the slot's own material decides only
            // whether it is skipped, never how it is drawn.
            const VertexChannelBindings* channels = material->SetPassWithShader(pass, shader, 0);
            if (!channels)
                continue;
            for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
            {
                Material* slotMaterial = renderer->GetMaterial(slot).Resolve();
                if (IgnoresProjector(slotMaterial))
                    continue;
                renderer->Render(renderer->GetSubsetIndex(slot), *channels);
            }
        }
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

namespace
{
void RegisterClass_Projector()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Projector), int(ClassID::Behaviour), "Projector", int(sizeof(Projector)),
                          ProduceObjectOfClass<Projector>, false);
}

void InitializeClass_Projector()
{
    // The new names must match those Transfer uses, or older data no longer finds its field.
    SafeBinaryRead::RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    SafeBinaryRead::RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}
} // namespace

void RegisterProjectorClass()
{
    RegisterClassImplementation(int(ClassID::Projector),
                                ClassCallbacks {RegisterClass_Projector, InitializeClass_Projector, nullptr, nullptr});
}
