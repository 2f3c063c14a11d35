/*
 * Draws the particles of a system, together with those of child systems that have no renderer of
 * their own, as view-space quads or as copies of meshes, and keeps the box that encloses them.
 * Particle systems reach the renderer through s_Link, which reports its settings and stores fresh
 * bounds. Drawing enters through Render or RenderMultiple, which count particles first and hand
 * that count on; RenderSystem then merges, sorts and evaluates them and writes quads or passes the
 * work to DrawMeshes. Mesh drawing relies on a per-slot cache that UpdateCachedMesh fills and a
 * mesh deletion empties. Both draw entries call SyncJobs before they touch particle data.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/VertexFormatConversion.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

namespace
{
// The mask sizes the buffer chunks that are then cast to ParticleQuadVertex, so the mask and that
// struct have to describe the same layout.
constexpr uint32_t kQuadChannels = kVertexBit | kNormalBit | kColorBit | kTexCoord0Bit | kTangentBit;
static_assert(kQuadChannels == 47, "quads lock position, normal, colour, UV0 and tangent");

ParticleSystem* SystemOf(const Kavio::GameObject* gameObject)
{
    return gameObject ? gameObject->QueryComponent<ParticleSystem>() : nullptr;
}

ParticleSystemRenderer* RendererOf(const Kavio::GameObject* gameObject)
{
    return gameObject ? gameObject->QueryComponent<ParticleSystemRenderer>() : nullptr;
}

// The lookup is by exact class ID, which is what makes the unchecked static_cast valid.
Transform* TransformOf(const Kavio::GameObject& gameObject)
{
    return static_cast<Transform*>(gameObject.QueryComponentExactClassID(int(ClassID::Transform)));
}

// The system and every renderer-less system below it, root first.
void CollectHierarchy(ParticleSystem& system, bool root, std::vector<ParticleSystem*>& out)
{
    // A child that has a renderer ends the walk there, so its whole subtree is left to that
    // renderer. The root is exempt from the test because it normally carries the renderer being
    // drawn.
    Kavio::GameObject* gameObject = system.GetGameObjectPtr();
    if (!root && RendererOf(gameObject))
        return;
    out.push_back(&system);
    Transform* transform = gameObject ? TransformOf(*gameObject) : nullptr;
    if (!transform)
        return;
    // The descent goes only through objects that have a particle system: for a root, a plain child
    // and a system under that child, the grandchild is not reached. Counting, bounds and merging
    // all use this walk, so they agree on which systems belong together.
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        if (ParticleSystem* childSystem = child ? SystemOf(child->GetGameObjectPtr()) : nullptr)
            CollectHierarchy(*childSystem, false, out);
    }
}

// The eight corners of the box through `m` (a point transform).
void EncapsulateTransformed(MinMaxBounds& bounds, const Vector3f& low, const Vector3f& high, const Matrix4x4f& m)
{
    // The three low bits of k pick the high or low end per axis: k = 5 (binary 101) gives high x,
    // low y, high z. All eight corners are needed because under a rotation any of them can become
    // an extreme.
    for (int k = 0; k < 8; ++k)
    {
        const Vector3f corner((k & 1) ? high.x : low.x, (k & 2) ? high.y : low.y, (k & 4) ? high.z : low.z);
        bounds.Encapsulate(m.MultiplyPoint3(corner));
    }
}

Camera* CurrentCamera()
{
    return GetCurrentStripCamera();
}

// The particle link: what the systems ask of the renderer on their object.
class RendererLink : public ParticleSystemRendererLink
{
public:
    ParticleSystemRendererInfo GetRendererInfo(Kavio::GameObject& gameObject) override
    {
        ParticleSystemRendererInfo info;
        ParticleSystemRenderer* renderer = RendererOf(&gameObject);
        // Without a renderer the default-constructed info goes back; `present` is set only past
        // this point.
        if (!renderer)
            return info;
        info.present = true;
        info.registeredInScene = renderer->GetSceneHandle() != kInvalidSceneHandle;
        info.renderMode = renderer->GetRenderMode();
        info.velocityScale = renderer->GetVelocityScale();
        info.lengthScale = renderer->GetLengthScale();
        return info;
    }
    void UpdateRendererBounds(ParticleSystem& system) override
    {
        ParticleSystemRenderer* renderer = RendererOf(system.GetGameObjectPtr());
        if (!renderer)
            return;
        MinMaxBounds bounds;
        ParticleSystemRenderer::ComputeBounds(system, bounds);
        // Bounds that come out invalid are replaced by a zero-size box at the origin of the
        // renderer's frame, so SetBounds never receives an inverted box.
        AABB box;
        if (bounds.IsValid())
            box.SetFromMinMax(bounds);
        else
            box = AABB(Vector3f::zero, Vector3f::zero);
        renderer->SetBounds(box);
    }
};
// Its address is handed out when the class is initialized, so the object has static lifetime.
RendererLink s_Link;
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Renderer(kRendererParticleSystem, label, creationMode), m_LocalBounds(Vector3f::zero, Vector3f::zero)
{
    // One user per mesh slot, each pointing back at this renderer. UpdateCachedMesh links them to
    // meshes and ForgetMesh unlinks them.
    for (MeshObjectUser& user : m_MeshUsers)
        user.SetUser(this);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // Unlinked here so that no mesh's user list still refers to a destroyed renderer.
    for (MeshObjectUser& user : m_MeshUsers)
        user.RemoveFromList();
}

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    transfer.Transfer(m_SortMode, "m_SortMode");
    // The strings are the serialized field names. Slot 0 is stored as plain "m_Mesh" and the
    // numbering starts with slot 1, so the names can't be built from the slot index alone.
    transfer.Transfer(m_Mesh[0], "m_Mesh");
    transfer.Transfer(m_Mesh[1], "m_Mesh1");
    transfer.Transfer(m_Mesh[2], "m_Mesh2");
    transfer.Transfer(m_Mesh[3], "m_Mesh3");
}

KAVIO_INSTANTIATE_TRANSFER(ParticleSystemRenderer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(ParticleSystemRenderer)

void ParticleSystemRenderer::Reset()
{
    Renderer::Reset();
    m_RenderMode = 0;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    m_SortMode = 0;
    // The reference and the cache are cleared together; otherwise DrawMeshes would go on drawing a
    // mesh the renderer no longer refers to.
    for (int slot = 0; slot < kMeshSlots; ++slot)
    {
        m_Mesh[slot] = PPtr<Mesh>();
        ForgetMesh(slot);
    }
    m_LocalBounds = AABB(Vector3f::zero, Vector3f::zero);
}

void ParticleSystemRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // Written as a negated comparison so that NaN, for which every comparison is false, also
    // becomes 0. The clamp below has the same effect: NaN falls through to 0, and 1.5 becomes 1.
    if (!(m_MaxParticleSize >= 0.0f))
        m_MaxParticleSize = 0.0f;
    m_NormalDirection = m_NormalDirection >= 0.0f ? (m_NormalDirection <= 1.0f ? m_NormalDirection : 1.0f) : 0.0f;
}

void ParticleSystemRenderer::AwakeAfterLoad(AwakeFromLoadMode awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // The mesh references may have changed with the loaded data, so the cache is rebuilt from
    // them.
    UpdateCachedMesh();
}

// --- Meshes ---------------------------------------------------------------------------------------

void ParticleSystemRenderer::ForgetMesh(int slot)
{
    // Pointer, indices and user link go together, so a slot is either fully cached or empty. The
    // reference in m_Mesh stays, which lets a later UpdateCachedMesh resolve it again.
    m_CachedMesh[slot] = nullptr;
    m_CachedIndices[slot].clear();
    m_MeshUsers[slot].RemoveFromList();
}

void ParticleSystemRenderer::UpdateCachedMesh()
{
    for (int slot = 0; slot < kMeshSlots; ++slot)
    {
        // Emptied before the reference is resolved, so a slot whose mesh is gone or unsuitable
        // ends up empty instead of keeping its former mesh.
        ForgetMesh(slot);
        Object* object = ResolveInstanceID(m_Mesh[slot].GetInstanceID());
        Mesh* mesh = object && object->IsDerivedFrom(ClassID::Mesh) ? static_cast<Mesh*>(object) : nullptr;
        // Only meshes with exactly one submesh are cached. A rejected slot also hides the ones
        // after it, because DrawMeshes stops at the first empty slot.
        if (!mesh || mesh->GetSubMeshCount() != 1)
            continue;
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles, 0);
        // A triangle naming a vertex the mesh lacks would reach into the
        // neighbouring particle's copy (or past the chunk): it goes.
        const uint32_t vertexCount = mesh->GetVertexCount();
        dynamic_array<uint16_t>& indices = m_CachedIndices[slot];
        // The bound t + 3 drops an incomplete triangle at the end: 7 indices yield two triangles
        // and the last index is ignored.
        for (size_t t = 0; t + 3 <= triangles.size(); t += 3)
        {
            if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount || triangles[t + 2] >= vertexCount)
                continue;
            for (int k = 0; k < 3; ++k)
                indices.push_back(uint16_t(triangles[t + size_t(k)]));
        }
        // The indices are a copy taken now, while DrawMeshes reads the vertices from the mesh at
        // each draw. A change to the mesh's triangles therefore needs another call of this method.
        m_CachedMesh[slot] = mesh;
        mesh->AddObjectUser(m_MeshUsers[slot]);
    }
}

void ParticleSystemRenderer::OnMeshDeleted(int meshInstanceID)
{
    // The loop does not stop at the first match, since the same mesh may sit in several slots. It
    // reads the ID through the cached pointer, so it has to run while the mesh object still
    // exists.
    for (int slot = 0; slot < kMeshSlots; ++slot)
        if (m_CachedMesh[slot] && m_CachedMesh[slot]->GetInstanceID() == meshInstanceID)
            ForgetMesh(slot);
}

// --- Bounds, the update list and visibility ---------------------------------------------------------

void ParticleSystemRenderer::SetBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    // New bounds put the renderer on the update list, where UpdateRenderer announces them through
    // BoundsChanged.
    SetUpdateListMembership(true);
}

void ParticleSystemRenderer::UpdateRenderer()
{
    // With a system on the object the renderer stays on the update list; without one it takes
    // itself off, until SetBounds puts it back.
    if (SystemOf(GetGameObjectPtr()))
        BoundsChanged();
    else
        SetUpdateListMembership(false);
    UpdateSceneRegistration();
}

AABB ParticleSystemRenderer::GetWorldAABB() const
{
    const Transform& transform = GetTransformForRendering();
    Matrix4x4f m;
    // Position and rotation only. ComputeBounds builds the local box in this same scale-free
    // frame, so adding scale here without changing it there would stretch the world box.
    m.SetTR(transform.GetPosition(), transform.GetRotation());
    return TransformAABB(m_LocalBounds, m);
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    const Transform& transform = GetTransformForRendering();
    m_TransformInfo.transformType = int(transform.GetWorldMatrix(m_TransformInfo.worldMatrix));
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.localAABB = m_LocalBounds;
    m_TransformInfo.worldAABB = GetWorldAABB();
}

void ParticleSystemRenderer::SendBecameVisible()
{
    // The base class is told first, then the event is passed to the particle system, if the object
    // still has one. SendBecameInvisible mirrors this.
    Renderer::SendBecameVisible();
    if (ParticleSystem* system = SystemOf(GetGameObjectPtr()))
        system->OnBecameVisible();
}

void ParticleSystemRenderer::SendBecameInvisible()
{
    Renderer::SendBecameInvisible();
    if (ParticleSystem* system = SystemOf(GetGameObjectPtr()))
        system->OnBecameInvisible();
}

// Sums over the same hierarchy that RenderSystem merges. The result becomes that method's `n`,
// which sizes its colour, size and frame arrays, so the particles must not change between the
// count and the draw.
int ParticleSystemRenderer::CountParticles(ParticleSystem& system)
{
    std::vector<ParticleSystem*> systems;
    CollectHierarchy(system, true, systems);
    int count = 0;
    for (ParticleSystem* s : systems)
        count += s->GetParticleCount();
    return count;
}

// Builds one box around the root system and the children drawn with it, expressed in the
// renderer's frame that GetWorldAABB later turns back into world space. With an unrotated root at
// x = 10, a world-space box from 9 to 11 is stored as -1 to 1.
void ParticleSystemRenderer::ComputeBounds(ParticleSystem& system, MinMaxBounds& bounds)
{
    bounds.Init();
    std::vector<ParticleSystem*> systems;
    CollectHierarchy(system, true, systems);
    // The renderer's frame: the root's transform without scale.
    Matrix4x4f rootToWorld = system.GetState().localToWorld;
    // The Transform gives the frame when there is one; the system's last localToWorld is only the
    // fallback.
    if (Kavio::GameObject* gameObject = system.GetGameObjectPtr())
        if (Transform* transform = TransformOf(*gameObject))
            rootToWorld.SetTR(transform->GetPosition(), transform->GetRotation());
    Matrix4x4f worldToRoot;
    InvertMatrix3x4(rootToWorld.GetPtr(), worldToRoot.GetPtr());
    for (ParticleSystem* s : systems)
    {
        const ParticleSystemState& state = s->GetState();
        const bool local = s->GetReadOnlyState().moveWithTransform;
        // The root's own local box is taken as already being in the renderer's frame, so its two
        // corners go in unchanged.
        if (s == &system && local)
        {
            bounds.Encapsulate(state.minBounds);
            bounds.Encapsulate(state.maxBounds);
            continue;
        }
        // A world-space box, or a child's local box through its own matrix,
        // into the renderer's frame.
        Matrix4x4f toRoot = worldToRoot;
        // The product applies the system's localToWorld first and worldToRoot second. A
        // world-space system needs only worldToRoot.
        if (local)
            MultiplyMatrices4x4Fast(&worldToRoot, &state.localToWorld, &toRoot);
        EncapsulateTransformed(bounds, state.minBounds, state.maxBounds, toRoot);
    }
}

// --- Sorting --------------------------------------------------------------------------------------

void ParticleSystemRenderer::SortParticles(const Matrix4x4f& m, ParticleSystemParticles& ps, int sortMode,
                                           PackedColorRGBA* colors, float* sizes, float* frames)
{
    // Fewer than two particles or a mode outside 1 to 3 leaves the order as it is. `colors`,
    // `sizes` and `frames` may be null; those given are permuted along with the particles and must
    // hold at least n entries.
    const size_t n = ps.array_size();
    if (n < 2 || sortMode < 1 || sortMode > 3)
        return;
    struct Key
    {
        int index;
        int key;
    };
    static_assert(sizeof(Key) == 8, "sort keys are 8 bytes");
    // Small key buffers on the stack.
    Key stackKeys[2000 / sizeof(Key)];
    std::vector<Key> heapKeys;
    Key* keys = stackKeys;
    // With 8-byte keys the stack array holds 250, so up to 249 particles are sorted without a heap
    // key buffer and 250 or more use the vector.
    if (n * sizeof(Key) >= 2000)
    {
        heapKeys.resize(n);
        keys = heapKeys.data();
    }
    // The third row of the matrix, which yields the z a position has after the transform. The
    // translation is left out because it would shift every key by the same amount and not alter
    // the order.
    const Vector3f axis(m.m_Data[2], m.m_Data[6], m.m_Data[10]);
    for (size_t i = 0; i < n; ++i)
    {
        // Mode 1 sorts by z along the axis, mode 2 by age with the youngest first, mode 3 by age
        // with the oldest first. The factor keeps fractions alive in the integer key: a start
        // lifetime of 5 with 3 left is age 2, giving 80000 in mode 2 and -80000 in mode 3.
        float value;
        if (sortMode == 1)
            value = Dot(ps.position[i], axis) * 40000.0f;
        else if (sortMode == 2)
            value = (ps.startLifetime[i] - ps.lifetime[i]) * 40000.0f;
        else
            value = -(ps.startLifetime[i] - ps.lifetime[i]) * 40000.0f;
        // Truncated toward zero; values beyond an int are held at its ends.
        const float held = value > 2147483520.0f ? 2147483520.0f : (value < -2147483520.0f ? -2147483520.0f : value);
        // 2147483520 is the largest float below 2^31; converting anything larger to int would be
        // undefined. The limit is reached at a depth or age of about 53687. NaN passes through
        // both comparisons unchanged and gets key 0, which also keeps the sort's ordering
        // consistent.
        keys[i] = Key{int(i), std::isnan(held) ? 0 : int(held)};
    }
    // std::sort is not stable, so particles with equal keys may end up in any order.
    std::sort(keys, keys + n, [](const Key& a, const Key& b) { return a.key < b.key; });
    // Apply the permutation in place: slot i takes particle keys[i].index,
    // following each cycle with swaps.
    std::vector<int> where(n), at(n);
    for (size_t i = 0; i < n; ++i)
        where[i] = at[i] = int(i); // where[p]: slot now holding original p; at[s]: original in slot s
    // Example with originals A, B, C and wanted order 2, 0, 1. Slot 0 wants C and swaps with slot
    // 2, giving C, B, A. Slot 1 wants A, which `where` now finds in slot 2, giving C, A, B. Slot 2
    // already holds B. Without the two tables the second step would look for A in its old slot 0.
    for (size_t i = 0; i < n; ++i)
    {
        const int wanted = keys[i].index;
        const size_t from = size_t(where[size_t(wanted)]);
        if (from == i)
            continue;
        ps.SwapParticles(i, from);
        if (colors)
            std::swap(colors[i], colors[from]);
        if (sizes)
            std::swap(sizes[i], sizes[from]);
        if (frames)
            std::swap(frames[i], frames[from]);
        const int displaced = at[i];
        at[from] = displaced;
        where[size_t(displaced)] = int(from);
        at[i] = wanted;
        where[size_t(wanted)] = int(i);
    }
}

// --- Drawing --------------------------------------------------------------------------------------

void ParticleSystemRenderer::Render(int /*subsetIndex*/, const VertexChannelBindings& channels)
{
    // Has to come before the count, so that no job is still changing the particle arrays while
    // they are counted and drawn.
    ParticleSystem::SyncJobs();
    ParticleSystem* system = SystemOf(GetGameObjectPtr());
    Camera* camera = CurrentCamera();
    if (!system || !camera)
        return;
    const int n = CountParticles(*system);
    if (n > 0)
        RenderSystem(*system, *camera, channels, nullptr, n);
}

// Splits the items into runs that fit one quad chunk and draws each run with a single call.
// Mesh-mode renderers and those with more particles than a chunk holds are drawn alone through
// Render.
void ParticleSystemRenderer::RenderMultiple(const BatchInstance* items, size_t count,
                                            const VertexChannelBindings& channels)
{
    ParticleSystem::SyncJobs();
    size_t i = 0;
    while (i < count)
    {
        ParticleSystemRenderer* first = static_cast<ParticleSystemRenderer*>(items[i].renderer);
        ParticleSystem* system = SystemOf(first->GetGameObjectPtr());
        const int n = system ? CountParticles(*system) : 0;
        if (n > kMaxParticlesPerChunk || first->m_RenderMode == kParticleRenderMesh)
        {
            // Render works from the matrices the device currently holds, so the item's own world
            // matrix is set first. RenderBatch needs no such step because its quads are already in
            // view space.
            SetDeviceWorldMatrix(items[i].xform, items[i].xformType);
            first->Render(items[i].subsetIndex, channels);
            ++i;
            continue;
        }
        size_t end = i + 1;
        int total = n;
        // The run grows while the next item draws quads and still fits. If a chunk held 100
        // particles, counts of 60, 30 and 20 would give a run of the first two (90) and start a
        // new one at the third. A renderer without a system counts 0 and does not end the run.
        while (end < count)
        {
            ParticleSystemRenderer* next = static_cast<ParticleSystemRenderer*>(items[end].renderer);
            ParticleSystem* nextSystem = SystemOf(next->GetGameObjectPtr());
            const int m = nextSystem ? CountParticles(*nextSystem) : 0;
            if (next->m_RenderMode == kParticleRenderMesh || total + m > kMaxParticlesPerChunk)
                break;
            total += m;
            ++end;
        }
        // A run without particles is skipped, so no empty chunk is requested.
        if (total > 0)
            RenderBatch(items + i, end - i, total, channels);
        i = end;
    }
}

void ParticleSystemRenderer::RenderBatch(const BatchInstance* items, size_t count, int particles,
                                         const VertexChannelBindings& channels)
{
    Camera* camera = CurrentCamera();
    if (!camera)
        return;
    GfxDevice& device = GetGfxDevice();
    // The whole run is one draw call, so the first item's property block is the one applied.
    if (MaterialPropertyBlock* block = items[0].renderer->GetCustomProperties())
        device.SetMaterialProperties(*block);
    Matrix4x4f savedView, savedWorld;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.m_Data);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.m_Data);
    DynamicVBO& buffer = device.GetDynamicVBO();
    void* vertices = nullptr;
    // Returning here needs no cleanup, since the device matrices have only been copied so far, not
    // changed.
    if (!buffer.GetChunk(kQuadChannels, 4 * particles, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
        return;
    ParticleQuadVertex* out = static_cast<ParticleQuadVertex*>(vertices);
    int written = 0;
    for (size_t k = 0; k < count; ++k)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(items[k].renderer);
        ParticleSystem* system = SystemOf(renderer->GetGameObjectPtr());
        const int n = system ? CountParticles(*system) : 0;
        // The chunk was sized from the caller's count, so a renderer whose particles would no
        // longer fit is left out instead of writing past the end.
        if (n <= 0 || written + n > particles)
            continue;
        // Every quad takes four vertices: after a renderer with 100 particles the next one starts
        // at vertex 400. A non-null output pointer makes RenderSystem write there without drawing.
        renderer->RenderSystem(*system, *camera, channels, out + 4 * written, n);
        written += n;
    }
    // Only the quads written are drawn: nothing of the buffer is left to
    // chance when a renderer had none to give.
    buffer.ReleaseChunk(4 * written, 0);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    buffer.DrawChunk(channels);
    // Two triangles and four vertices per quad; a run of one renderer is not counted as a batch.
    if (count > 1)
        device.AddBatchStats(2 * written, 4 * written, int(count));
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// Prepares the particles of the hierarchy and draws them, or, given `batchOut`, only writes 4 * n
// vertices there and leaves the draw to the caller. `n` must be the value of CountParticles for
// this system and greater than zero.
void ParticleSystemRenderer::RenderSystem(ParticleSystem& system, Camera& camera, const VertexChannelBindings& channels,
                                          ParticleQuadVertex* batchOut, int n)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, view.m_Data);
    const Matrix4x4f savedView = view;
    // The camera's view, whatever the device held before.
    view = camera.GetWorldToCameraMatrix();

    // Done before any merging, so that the systems own an axis array that can be copied. Only mesh
    // drawing asks for it.
    if (m_RenderMode == kParticleRenderMesh)
    {
        std::vector<ParticleSystem*> systems;
        CollectHierarchy(system, true, systems);
        for (ParticleSystem* s : systems)
            if (!s->GetParticles().usesAxisOfRotation)
                s->GetParticles().EnsureAxisOfRotation();
    }

    ParticleSystemParticles gathered;
    ParticleSystemParticles* source = &system.GetParticles();
    // A total above the root's own count means that some child contributes particles. Otherwise
    // the root's arrays are used in place and the copy is avoided.
    const bool gather = n > system.GetParticleCount();
    dynamic_array<PackedColorRGBA> colors(kMemTempAlloc);
    dynamic_array<float> sizes(kMemTempAlloc);
    dynamic_array<float> frames(kMemTempAlloc);
    colors.resize_uninitialized(size_t(n));
    sizes.resize_uninitialized(size_t(n));
    // The root alone decides whether frames are used, and its tile counts apply to the merged
    // children as well.
    const bool hasFrames = system.GetUVModule().GetEnabled();
    if (hasFrames)
        frames.resize_uninitialized(size_t(n));
    // Merged particles are converted to world space, so identity is right for them. It also suits
    // an unmerged system that already simulates in world space; a local one replaces it with its
    // localToWorld.
    Matrix4x4f drawMatrix = Matrix4x4f::identity;
    if (gather)
    {
        std::vector<ParticleSystem*> systems;
        CollectHierarchy(system, true, systems);
        if (m_RenderMode == kParticleRenderMesh)
            gathered.EnsureAxisOfRotation();
        size_t at = 0;
        for (ParticleSystem* s : systems)
        {
            ParticleSystemParticles& own = s->GetParticles();
            // Limited to the room left, because the colour, size and frame arrays were sized for n
            // entries.
            const size_t count = std::min(own.array_size(), size_t(n) - at);
            if (count == 0)
                continue;
            gathered.Resize(at + count);
            gathered.AppendFrom(own, at, gathered.usesAxisOfRotation && own.usesAxisOfRotation, false);
            // Particles whose system has no axis array get the y axis.
            if (gathered.usesAxisOfRotation && !own.usesAxisOfRotation)
                std::fill(gathered.axisOfRotation.begin() + at, gathered.axisOfRotation.begin() + at + count,
                          Vector3f(0.0f, 1.0f, 0.0f));
            // Likewise, particles from a system without rotational speed get 0, so the merged
            // array has a value in every slot.
            if (gathered.usesRotationalSpeed && !own.usesRotationalSpeed)
                std::fill(gathered.rotationalSpeed.begin() + at, gathered.rotationalSpeed.begin() + at + count, 0.0f);
            // Systems in one hierarchy may simulate in different spaces, so local ones are brought
            // to world space before they are mixed. Positions take the full matrix; velocities and
            // axes are directions and must not pick up the translation.
            if (s->GetReadOnlyState().moveWithTransform)
            {
                const Matrix4x4f& m = s->GetState().localToWorld;
                for (size_t i = at; i < at + count; ++i)
                {
                    gathered.position[i] = m.MultiplyPoint3(gathered.position[i]);
                    gathered.velocity[i] = m.MultiplyVector3(gathered.velocity[i]);
                    gathered.animatedVelocity[i] = m.MultiplyVector3(gathered.animatedVelocity[i]);
                    if (gathered.usesAxisOfRotation)
                        gathered.axisOfRotation[i] = m.MultiplyVector3(gathered.axisOfRotation[i]);
                }
            }
            // Evaluated per system on its own range, with that system's settings. This has to
            // precede the sort, which mixes particles of different systems and would make the
            // ranges meaningless.
            s->EvaluateRenderData(gathered, colors.data(), sizes.data(), hasFrames ? frames.data() : nullptr, at,
                                  at + count);
            at += count;
        }
        gathered.Resize(at);
        source = &gathered;
        n = int(at);
    }
    else if (system.GetReadOnlyState().moveWithTransform)
        drawMatrix = system.GetState().localToWorld;

    Matrix4x4f toView;
    MultiplyMatrices4x4Fast(&view, &drawMatrix, &toView);
    if (m_SortMode != 0)
    {
        // Merged particles already have their colours, sizes and frames, so these are permuted
        // too. The unmerged case sorts the system's own arrays in place, so the new order persists
        // in the system after the draw.
        if (gather)
            SortParticles(view, *source, m_SortMode, colors.data(), sizes.data(), hasFrames ? frames.data() : nullptr);
        else
            SortParticles(toView, *source, m_SortMode, nullptr, nullptr, nullptr);
    }
    // Evaluated after the sort, so entry i belongs to the particle now in slot i. Doing it earlier
    // would require passing these arrays to the sort, as the merged case does.
    if (!gather)
        system.EvaluateRenderData(*source, colors.data(), sizes.data(), hasFrames ? frames.data() : nullptr, 0,
                                  size_t(n));

    if (m_RenderMode == kParticleRenderMesh)
    {
        DrawMeshes(*source, colors.data(), sizes.data(), drawMatrix, channels);
        return;
    }

    ParticleQuadParams params;
    params.renderMode = m_RenderMode;
    params.view = view;
    params.toView = toView;
    const float width = camera.GetFarPlaneWidth();
    // The size limit is a line over view-space z. An orthographic view is equally wide at every
    // depth, so the limit is constant: width 20 and maximum 0.5 give 10. In perspective the
    // visible width grows with depth: far width 200, far distance 100 and maximum 0.5 give slope
    // -1, hence 10 at z = -10.
    if (camera.GetOrthographic())
    {
        params.sizeSlope = 0.0f;
        params.sizeOffset = width * m_MaxParticleSize;
    }
    else
    {
        params.sizeSlope = -width * m_MaxParticleSize / camera.GetFar();
        params.sizeOffset = 0.0f;
    }
    // Turned into view space, the space the quads are built in, as a direction without
    // translation.
    params.cameraVelocity = view.MultiplyVector3(camera.GetVelocity());
    // Both counts must be non-zero for the divisions below. A 4 by 2 sheet gives 8 tiles and steps
    // of 0.25 and 0.5.
    int tilesX = 1, tilesY = 1;
    system.GetUVTiles(tilesX, tilesY);
    params.tilesX = tilesX;
    params.totalTiles = float(tilesX) * float(tilesY);
    params.invTilesX = 1.0f / float(tilesX);
    params.invTilesY = 1.0f / float(tilesY);
    params.velocityScale = m_VelocityScale;
    params.lengthScale = m_LengthScale;
    params.cameraVelocityScale = m_CameraVelocityScale;
    params.normalDirection = m_NormalDirection;
    const float* frameData = hasFrames ? frames.data() : nullptr;

    // The caller owns the chunk and changes the matrices around its own draw, so none of the
    // device state is touched on this path.
    if (batchOut)
    {
        WriteParticleQuads(params, *source, colors.data(), sizes.data(), frameData, 0, size_t(n), batchOut);
        return;
    }
    DynamicVBO& buffer = device.GetDynamicVBO();
    Matrix4x4f savedWorld;
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.m_Data);
    // Particles beyond one chunk are drawn in several calls, in order, so the sorted sequence
    // holds across chunks.
    for (size_t from = 0; from < size_t(n); from += size_t(kMaxParticlesPerChunk))
    {
        const size_t to = std::min(size_t(n), from + size_t(kMaxParticlesPerChunk));
        const int vertexCount = int(4 * (to - from));
        void* vertices = nullptr;
        // Stopping here leaves the device as it was, because the matrices are put back after every
        // chunk.
        if (!buffer.GetChunk(kQuadChannels, vertexCount, 0, DynamicVBO::kDrawQuads, &vertices, nullptr))
            break;
        WriteParticleQuads(params, *source, colors.data(), sizes.data(), frameData, from, to,
                           static_cast<ParticleQuadVertex*>(vertices));
        buffer.ReleaseChunk(vertexCount, 0);
        // The quads are in view space.
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        buffer.DrawChunk(channels);
        device.SetViewMatrix(savedView.GetPtr());
        device.SetWorldMatrix(savedWorld.GetPtr());
    }
}

// Draws a mesh copy per particle, in as many indexed chunks as needed. The positions in `ps` are
// in the space that `drawMatrix` maps to world: world space itself for merged particles, local
// space for a single local system.
void ParticleSystemRenderer::DrawMeshes(const ParticleSystemParticles& ps, const PackedColorRGBA* colors,
                                        const float* sizes, const Matrix4x4f& drawMatrix,
                                        const VertexChannelBindings& channels)
{
    // The meshes of the slots in order, up to the first empty one.
    ParticleMeshSource meshes[kMeshSlots];
    // Declared outside the loop because the entries in `meshes` hold raw pointers into these
    // vectors and are read until the last chunk is written.
    std::vector<Vector3f> positions[kMeshSlots], normals[kMeshSlots];
    std::vector<Vector4f> tangents[kMeshSlots];
    std::vector<PackedColorRGBA> meshColors[kMeshSlots];
    std::vector<Vector2f> uvs[kMeshSlots];
    int meshCount = 0;
    for (; meshCount < kMeshSlots && m_CachedMesh[meshCount]; ++meshCount)
    {
        const Mesh& mesh = *m_CachedMesh[meshCount];
        const int count = int(mesh.GetVertexCount());
        // Copies one vertex channel out of the mesh's strided storage into a packed array. It
        // returns false for a channel the mesh lacks, and the matching source pointer is then
        // null.
        const auto gather = [count](StridedData begin, auto& out) {
            using Element = typename std::remove_reference_t<decltype(out)>::value_type;
            if (!begin.pointer)
                return false;
            out.resize(size_t(count));
            for (int v = 0; v < count; ++v)
                std::memcpy(&out[size_t(v)], begin.At(size_t(v)), sizeof(Element));
            return true;
        };
        ParticleMeshSource& source = meshes[meshCount];
        source.vertexCount = count;
        // Positions are the one channel that may not be null, so a mesh without them gets zeros.
        if (!gather(mesh.GetVertexBegin(), positions[meshCount]))
        {
            positions[meshCount].assign(size_t(count), Vector3f::zero);
        }
        source.positions = positions[meshCount].data();
        source.normals = gather(mesh.GetNormalBegin(), normals[meshCount]) ? normals[meshCount].data() : nullptr;
        source.tangents = gather(mesh.GetTangentBegin(), tangents[meshCount]) ? tangents[meshCount].data() : nullptr;
        source.colors = gather(mesh.GetColorBegin(), meshColors[meshCount]) ? meshColors[meshCount].data() : nullptr;
        source.uvs = gather(mesh.GetUvBegin(0), uvs[meshCount]) ? uvs[meshCount].data() : nullptr;
        source.indices = m_CachedIndices[meshCount].data();
        source.indexCount = int(m_CachedIndices[meshCount].size());
    }
    if (meshCount == 0)
        return;

    // The channels the draw wants decide the vertex layout. Tangents bring normals with them even
    // if only tangents were asked for. `mask` and `normalTangent` must be changed together, since
    // one sizes the chunk and the other tells the writer what to put in it.
    const uint32_t wanted = channels.GetSourceMap();
    int normalTangent = kParticleMeshNoNormals;
    uint32_t mask = kVertexBit | kColorBit | kTexCoord0Bit;
    if (wanted & kTangentBit)
    {
        normalTangent = kParticleMeshNormalsAndTangents;
        mask |= kNormalBit | kTangentBit;
    }
    else if (wanted & kNormalBit)
    {
        normalTangent = kParticleMeshNormals;
        mask |= kNormalBit;
    }

    GfxDevice& device = GetGfxDevice();
    Matrix4x4f savedView, savedWorld;
    std::copy(device.GetViewMatrix(), device.GetViewMatrix() + 16, savedView.m_Data);
    std::copy(device.GetWorldMatrix(), device.GetWorldMatrix() + 16, savedWorld.m_Data);
    DynamicVBO& buffer = device.GetDynamicVBO();
    const size_t n = ps.array_size();
    size_t from = 0;
    while (from < n)
    {
        int vertexTotal = 0, indexTotal = 0;
        // Takes as many particles from `from` on as go into one chunk and reports the vertices and
        // indices they need. The loop advances only through the returned end, so it has to lie
        // beyond `from`.
        const size_t end = PlanParticleMeshChunk(ps, meshes, meshCount, from, n, vertexTotal, indexTotal);
        if (vertexTotal > 0 && indexTotal > 0)
        {
            void* vertices = nullptr;
            void* indices = nullptr;
            // Leaves the loop, not the method, so the world matrix of earlier chunks is still
            // restored below.
            if (!buffer.GetChunk(mask, vertexTotal, indexTotal, DynamicVBO::kDrawIndexedTriangles, &vertices,
                                 &indices))
                break;
            WriteParticleMeshes(ps, colors, sizes, meshes, meshCount, normalTangent, from, end, vertices,
                                static_cast<uint16_t*>(indices));
            buffer.ReleaseChunk(vertexTotal, indexTotal);
            // WriteParticleMeshes gets no matrix, so its vertices stay in particle space and the
            // device has to apply the draw matrix and the view. The quads differ: they are written
            // in view space and drawn with identity.
            device.SetViewMatrix(savedView.GetPtr());
            device.SetWorldMatrix(drawMatrix.GetPtr());
            buffer.DrawChunk(channels);
        }
        from = end;
    }
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// --- Class ----------------------------------------------------------------------------------------

namespace
{
// The message value carries the mesh as an object pointer; a null one is passed on as ID 0.
void OnParticleRendererMeshDeleted(Object* receiver, int, MessageData& data)
{
    Object* mesh = reinterpret_cast<Object*>(data.value);
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(mesh ? mesh->GetInstanceID() : 0);
}

void DrawParticleBatch(const BatchInstance* instances, size_t count, const VertexChannelBindings& channels)
{
    ParticleSystemRenderer::RenderMultiple(instances, count, channels);
}

void RegisterClass_ParticleSystemRenderer()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Renderer));
    Object::RegisterClass(int(ClassID::ParticleSystemRenderer), int(ClassID::Renderer), "ParticleSystemRenderer",
                          int(sizeof(ParticleSystemRenderer)), ProduceObjectOfClass<ParticleSystemRenderer>, false);
}

void InitializeClass_ParticleSystemRenderer()
{
    RegisterMessageHandler(int(ClassID::ParticleSystemRenderer), kDidDeleteMesh, OnParticleRendererMeshDeleted,
                           kDidDeleteMesh.parameterKind);
    // From here on, batches of this renderer type go to RenderMultiple, and particle systems can
    // query the renderer through the link.
    SetRendererTypeBatchDraw(kRendererParticleSystem, DrawParticleBatch);
    SetParticleSystemRendererLink(&s_Link);
}

void CleanupClass_ParticleSystemRenderer()
{
    // Both hooks are cleared so that neither the renderer code nor the particle systems call into
    // this class after its cleanup.
    SetRendererTypeBatchDraw(kRendererParticleSystem, nullptr);
    SetParticleSystemRendererLink(nullptr);
}
} // namespace

void RegisterParticleSystemRendererClass()
{
    // Only hands over the callbacks. The null entry is the one stage for which this class has
    // nothing to do.
    RegisterClassImplementation(int(ClassID::ParticleSystemRenderer),
                                ClassCallbacks{RegisterClass_ParticleSystemRenderer,
                                               InitializeClass_ParticleSystemRenderer, nullptr,
                                               CleanupClass_ParticleSystemRenderer});
}
