/*
 * Draws an emitter's particles as camera-facing or stretched quads and keeps the renderer's bounds
 * in step with them. The renderer holds no particles: UpdateRenderer, UpdateTransformInfo and
 * Render each look up the emitter on the same game object and read its array and
 * PrivateParticleInfo. Render gathers the settings, has the quads built in view space in a dynamic
 * buffer, and draws them with identity matrices before restoring the device's own. The UV tiles
 * are derived from the tile counts on waking or when a count changes, unless a script supplies its
 * own.
 */
#include "Runtime/Particles/Legacy/ParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Particles/Legacy/LegacyParticleGeometry.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
constexpr uint32_t kLegacyQuadChannels = kVertexBit | kNormalBit | kColorBit | kTexCoord0Bit;
static_assert(kLegacyQuadChannels == 0xF, "the quads carry position, normal, colour and UV0");

// The transform's world position and rotation, without its scale.
Matrix4x4f PositionAndRotation(const Transform& transform)
{
    // Bounds and drawing both go through this matrix for local-space particles, so the box matches
    // what is drawn; a scaled transform does not scale the particles.
    Matrix4x4f m;
    m.SetTR(transform.GetPosition(), transform.GetRotation());
    return m;
}

// The depths of the back-to-front order: one array for the process that
// only grows.
std::vector<float>& SortScratch()
{
    // Being shared, it holds nothing that lasts from one Render to the next.
    static std::vector<float> s_Depths;
    return s_Depths;
}
} // namespace

template <class TransferFunction>
void ParticleRenderer::UVAnimation::Transfer(TransferFunction& transfer)
{
    const TransferMetaFlags shown = TransferMetaFlags(0x800);
    transfer.Transfer(xTile, "x Tile", shown);
    transfer.Transfer(yTile, "y Tile", shown);
    transfer.Transfer(cycles, "cycles", shown);
}

ParticleRenderer::ParticleRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererParticle, label, creationMode)
{
    // Nothing to draw until the emitter has particles.
    m_Renderable = false;
}

ParticleRenderer::~ParticleRenderer() = default;

template <class TransferFunction>
void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    const TransferMetaFlags shown = TransferMetaFlags(0x800);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles", shown);
    transfer.Transfer(m_LengthScale, "m_LengthScale", shown);
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Older data held a single tile count, which becomes xTile; yTile and cycles keep the values
    // they have.
    if (transfer.IsCurrentVersion())
        transfer.Transfer(m_UVAnimation, "UV Animation");
    else
        transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
}

KAVIO_INSTANTIATE_TRANSFER(ParticleRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ParticleRenderer)

void ParticleRenderer::Reset()
{
    Renderer::Reset();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = 0;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

// The negated comparisons also catch NaN, which ends at the lower limit. At least one tile per
// direction remains, the same limit the setters keep.
void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    if (!(m_UVAnimation.xTile > 1))
        m_UVAnimation.xTile = 1;
    if (!(m_UVAnimation.yTile > 1))
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // The tiles are not part of the stored data, so they are rebuilt from the counts just read.
    // This replaces tiles set through SetUVTiles.
    BuildUVTiles();
}

// --- Tiles ----------------------------------------------------------------------------------------

void ParticleRenderer::BuildUVTiles()
{
    BuildLegacyUVTiles(m_UVAnimation.xTile, m_UVAnimation.yTile, m_UVTiles);
}

void ParticleRenderer::SetUVAnimationXTile(int tiles)
{
    tiles = std::max(tiles, 1);
    // Setting the current value again leaves tiles from SetUVTiles in place, while a real change
    // replaces them with the regular grid.
    if (tiles == m_UVAnimation.xTile)
        return;
    m_UVAnimation.xTile = tiles;
    BuildUVTiles();
}

void ParticleRenderer::SetUVAnimationYTile(int tiles)
{
    tiles = std::max(tiles, 1);
    if (tiles == m_UVAnimation.yTile)
        return;
    m_UVAnimation.yTile = tiles;
    BuildUVTiles();
}

void ParticleRenderer::SetUVAnimationCycles(float cycles)
{
    // Needs no rebuild, since Render passes the cycles on with each draw.
    m_UVAnimation.cycles = cycles < 0.0f ? 0.0f : cycles;
}

void ParticleRenderer::SetUVTiles(const Rectf* tiles, int count)
{
    // Cleared before the test, so a null pointer, a count of 0 or less, or an oversized count
    // leaves no tiles; Render then passes a null tile pointer.
    m_UVTiles.clear();
    // The byte size must fit the allocator's 32-bit sizes.
    if (count <= 0 || !tiles || uint64_t(count) * sizeof(Rectf) > uint64_t(std::numeric_limits<int32_t>::max()))
        return;
    m_UVTiles.assign(tiles, tiles + count);
}

// --- The update list and bounds -------------------------------------------------------------------

ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    Kavio::GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::UpdateRenderer()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        const bool hasParticles = !emitter->GetParticles().empty();
        SetRenderable(hasParticles);
        // Particles move without the transform changing, so the bounds are marked as changed on
        // each update that has any.
        if (hasParticles)
            BoundsChanged();
    }
    else
        SetUpdateListMembership(false);
    UpdateSceneRegistration();
}

AABB ParticleRenderer::ComputeParticleBounds() const
{
    ParticleEmitter* emitter = GetEmitter();
    if (!emitter || emitter->GetPrivateInfo().aabb.IsEmpty())
        return AABB(Vector3f::zero, Vector3f::zero);
    const PrivateParticleInfo& info = emitter->GetPrivateInfo();
    // A copy, so that the tails added below do not widen the emitter's own box.
    LegacyParticleBounds box = info.aabb;
    if (m_StretchParticles == 3)
        for (const LegacyParticle& p : emitter->GetParticles())
        {
            const float speed2 = SqrMagnitude(p.velocity);
            if (speed2 > 0.00001f)
            {
                const float speed = std::sqrt(speed2);
                // Adds the far end of the stretched quad, which trails behind the particle. With
                // speed 4, size 0.5, length scale 2 and velocity scale 0.1 the factor is 2 * 0.5 /
                // 4 + 0.1 = 0.35, so the tail lies 1.4 behind. The speed test above avoids
                // dividing by almost zero.
                box.Encapsulate(p.position - p.velocity * (m_LengthScale * p.size / speed + m_VelocityScale));
            }
        }
    // Half the diagonal of a square with side 1 is 0.7071, so the margin holds a quad of the
    // largest size at any rotation.
    const float grow = info.maxParticleSize * 0.70710677f;
    const Vector3f margin(grow, grow, grow);
    return AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f + margin);
}

// Fills the matrix and the boxes separately, each only when its dirty flag is set. The particle
// box is already in the space of the simulation, so only the other one has to be computed, with
// position and rotation but no scale.
void ParticleRenderer::UpdateTransformInfo()
{
    const Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = int(transform.GetWorldMatrix(m_TransformInfo.worldMatrix));
    }
    if (!m_BoundsDirty)
        return;
    ParticleEmitter* emitter = GetEmitter();
    if (!emitter)
    {
        // An emitter can be missing, and a point at the origin then stands in for both boxes.
        m_TransformInfo.worldAABB = m_TransformInfo.localAABB = AABB(Vector3f::zero, Vector3f::zero);
        return;
    }
    const AABB box = ComputeParticleBounds();
    if (emitter->GetPrivateInfo().useWorldSpace)
    {
        Matrix4x4f toLocal;
        toLocal.SetTRInverse(transform.GetPosition(), transform.GetRotation());
        m_TransformInfo.worldAABB = box;
        m_TransformInfo.localAABB = TransformAABB(box, toLocal);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        m_TransformInfo.worldAABB = TransformAABB(box, PositionAndRotation(transform));
    }
}

// --- Drawing --------------------------------------------------------------------------------------

void ParticleRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    ParticleEmitter* emitter = GetEmitter();
    Camera* camera = GetCurrentStripCamera();
    if (!emitter || !camera || emitter->GetParticles().empty())
        return;
    LegacyParticleArray& particles = emitter->GetParticles();
    GfxDevice& device = GetGfxDevice();
    const Transform& transform = GetTransformForRendering();

    Matrix4x4f view;
    // Copied because the device's view matrix is replaced for the draw; the copy also serves to
    // restore it.
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view.m_Data);
    LegacyQuadSettings settings;
    settings.mode = m_StretchParticles;
    settings.lengthScale = m_LengthScale;
    settings.velocityScale = m_VelocityScale;
    settings.cameraVelocityScale = m_CameraVelocityScale;
    if (emitter->GetPrivateInfo().useWorldSpace)
    {
        settings.modelView = view;
        settings.cameraVelocity = camera->GetVelocity();
    }
    else
    {
        const Matrix4x4f model = PositionAndRotation(transform);
        // Local-space particles pass through the model matrix and then the view. The camera
        // velocity is turned the opposite way, into local space, so it can be compared with the
        // particles' velocities.
        MultiplyMatrices4x4Fast(&view, &model, &settings.modelView);
        settings.cameraVelocity = RotateVectorByQuaternion(Inverse(transform.GetRotation()), camera->GetVelocity());
    }
    if (const Transform* cameraTransform = camera->GetGameObject().QueryTransform())
        settings.cameraForward = RotateVectorByQuaternion(cameraTransform->GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
    const float width = camera->GetFarPlaneWidth();
    settings.perspective = !camera->GetOrthographic();
    // In perspective, far plane width over far distance is the visible width per unit of depth.
    // With width 1200, far 1000 and a maximum of 0.25 the scale is 0.3: at depth 10 the view is 12
    // wide and the limit 3, a quarter of it. An orthographic view has the same width at any depth.
    settings.limitScale = settings.perspective ? width * m_MaxParticleSize / camera->GetFar() : width * m_MaxParticleSize;

    // Has to happen before the quads are built, because they are written in array order. It works
    // on the emitter's own array, whose order carries no meaning elsewhere.
    if (m_StretchParticles == 2)
        SortLegacyParticlesBackToFront(particles, settings.modelView, SortScratch());

    settings.tiles = m_UVTiles.empty() ? nullptr : m_UVTiles.data();
    settings.tileCount = int(m_UVTiles.size());
    settings.cycles = m_UVAnimation.cycles;
    settings.swapRedBlue = GetGraphicsCaps().needsToSwizzleVertexColors;

    // Four corners per particle, so at most 4 * 16250 = 65000 vertices.
    const int vertexCount = 4 * int(particles.size());
    DynamicVBO& buffer = device.GetDynamicVBO();
    void* vertices = nullptr;
    // A failed request leaves before any device state has been changed, so there is nothing to
    // restore.
    if (!buffer.GetChunk(kLegacyQuadChannels, vertexCount, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
        return;
    BuildLegacyParticleQuads(particles, settings, static_cast<LegacyParticleVertex*>(vertices));
    // The chunk is handed back filled before DrawChunk uses it.
    buffer.ReleaseChunk(vertexCount, 0);

    // The corners are in view space: identity view (and world) for the draw.
    Matrix4x4f savedWorld;
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.m_Data);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    if (MaterialPropertyBlock* block = GetCustomProperties())
        device.SetMaterialProperties(*block);
    buffer.DrawChunk(channels);
    // Put back so that whatever is drawn next does not inherit the identity matrices.
    device.SetViewMatrix(view.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}
