/*
 * Feeds halo sources into one manager's entry list and turns that list into a single triangle
 * strip per draw. A Halo takes a handle when it joins the manager, pushes its state through that
 * handle on load, on setter calls and when its transform moves, and gives it back on removal or
 * destruction. Handle 0 means no entry, so updates made before joining change only the fields. The
 * manager puts itself in the camera registry on awake; its draw call lets BuildVertices cull, fade
 * and place the vertices in view space on the CPU, then draws them under an identity view matrix.
 */
#include "Runtime/Lighting/Effects/Halo.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Lighting/Effects/EffectsCommon.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"

namespace
{
constexpr TransferMetaFlags kHaloFieldOrderFlag = TransferMetaFlags(0x800);
// Cache passed to GetHiddenShaderMaterial; class clean-up sets it back to 0 so that a later start
// does not rely on an old material.
int s_HaloMaterial = 0;

// Falls back to the world origin when the component has no game object or the object has no
// transform.
Vector3f WorldPosition(const Kavio::Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    const Transform* transform = go ? go->QueryTransform() : nullptr;
    return transform ? transform->GetPosition() : Vector3f::zero;
}
} // namespace

Material* GetHaloMaterial()
{
    return GetHiddenShaderMaterial(s_HaloMaterial, "Hidden/Internal-Halo", "Internal-Halo.shader");
}

// The cast gives null for an empty slot as well as for a manager of another type, so callers test
// the result.
HaloManager* GetHaloManager() { return dynamic_cast<HaloManager*>(GetGameManagerAt(kHaloManagerSlot)); }

// --- Halo -------------------------------------------------------------------------------------------

Halo::Halo(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

// Covers a halo destroyed while still registered. After RemoveFromManager the handle is 0 and
// nothing is done.
Halo::~Halo()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
}

// The handle is left out of the stored fields, because it has meaning only inside the running
// manager's list.
template <class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Color, "m_Color", kHaloFieldOrderFlag);
    transfer.Transfer(m_Size, "m_Size", kHaloFieldOrderFlag);
}

KAVIO_INSTANTIATE_TRANSFER(Halo)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Halo)

void Halo::Reset()
{
    // Only the fields change here; the manager's entry takes the new values at the next
    // UpdateHalo.
    Behaviour::Reset();
    m_Color = PackedColorRGBA(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // A halo that already has an entry sends the loaded values to it. One without a handle waits
    // for AddToManager, which pushes the same state.
    if ((int(mode) & 1) == 0 && m_Handle != 0)
        UpdateHalo();
    GetHaloMaterial();
}

// Pair each call with RemoveFromManager: the handle is overwritten, so a second call in a row
// would leave the first entry with no owner to delete it.
void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManager();
    if (!manager)
        return;
    m_Handle = manager->AddHalo();
    // AddHalo fills the entry with placeholder values, so the real state has to follow at once.
    manager->UpdateHalo(m_Handle, WorldPosition(*this), m_Color, m_Size, GameObjectLayerBit(*this));
}

void Halo::RemoveFromManager()
{
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->DeleteHalo(m_Handle);
    // Cleared even when the manager is already gone. Handles can be given out again, so a stale
    // one could later update or delete another source's entry.
    m_Handle = 0;
}

void Halo::UpdateHalo()
{
    if (m_Handle == 0)
        return;
    if (HaloManager* manager = GetHaloManager())
        manager->UpdateHalo(m_Handle, WorldPosition(*this), m_Color, m_Size, GameObjectLayerBit(*this));
}

void Halo::SetColor(const PackedColorRGBA& color)
{
    m_Color = color;
    UpdateHalo();
}

void Halo::SetSize(float size)
{
    m_Size = size;
    UpdateHalo();
}

HaloLayer::HaloLayer(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

HaloLayer::~HaloLayer() = default;

KAVIO_INSTANTIATE_TRANSFER(HaloLayer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(HaloLayer)

// --- HaloManager --------------------------------------------------------------------------------------

HaloManager::HaloManager(MemoryLabel label, ObjectCreationMode creationMode) : LevelGameManager(label, creationMode)
{
}

HaloManager::~HaloManager()
{
    // The registry was given a raw pointer to this manager, which must be taken out before the
    // object dies. The registry itself may already be gone, hence the pointer form of the getter.
    if (CameraRegistry* registry = m_Registered ? GetCameraRegistryPtr() : nullptr)
        registry->RemoveRenderable(this);
}

KAVIO_INSTANTIATE_TRANSFER(HaloManager)
KAVIO_DEFINE_TRANSFER_REDIRECTS(HaloManager)

void HaloManager::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    LevelGameManager::AwakeAfterLoad(mode);
    GetCameraRegistry().AddRenderable(this, kRenderQueue);
    m_Registered = true;
}

int HaloManager::AddHalo()
{
    Entry entry;
    entry.position = Vector3f::zero;
    entry.color = PackedColorRGBA(0, 0, 0, 255);
    entry.size = 1.0f;
    // Handles stay unique because the list is ascending: after 1, 2, 5 comes 6, but if 5 is
    // deleted first the next is 3. An empty list starts at 1, which keeps 0 free to mean no entry.
    entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
    entry.layers = 1;
    m_Entries.push_back(entry);
    return entry.handle;
}

// Linear search by handle; an unknown handle changes nothing.
void HaloManager::UpdateHalo(int handle, const Vector3f& position, const PackedColorRGBA& color, float size,
                             int layers)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.handle != handle)
            continue;
        entry.position = position;
        entry.color = color;
        entry.size = size;
        entry.layers = layers;
        return;
    }
}

void HaloManager::DeleteHalo(int handle)
{
    for (auto it = m_Entries.begin(); it != m_Entries.end(); ++it)
        if (it->handle == handle)
        {
            // Erasing in place keeps the handles ascending, which AddHalo relies on. Swapping with
            // the last entry would allow duplicates.
            m_Entries.erase(it);
            return;
        }
}

// The count is not checked against the list, so it must not exceed the number of entries. Culled
// entries write nothing, so the result may be less than count x 21.
int HaloManager::BuildVertices(const Matrix4x4f& worldToCamera, uint32_t cullingMask, int count, void* out) const
{
    const bool swizzle = GetGraphicsCaps().needsToSwizzleVertexColors;
    EffectVertex* v = static_cast<EffectVertex*>(out);
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Entry& entry = m_Entries[size_t(i)];
        const Vector3f p = worldToCamera.MultiplyPoint3(entry.position);
        const float s = entry.size;
        // View space looks down negative z, so this keeps centres at least one size in front: with
        // size 5, z = -5 passes and -4 does not. The negated comparison also rejects NaN. The
        // layers value is a bit mask, not a layer index.
        if (!(p.z <= -s) || (cullingMask & uint32_t(entry.layers)) == 0)
            continue;
        PackedColorRGBA c = entry.color;
        // Between one and two sizes away, k rises from 0 to 255 and scales all four channels. With
        // size 5 and z = -7.5, u is 127.5 and k is 128, so a channel of 128 becomes 128 * 129 /
        // 256 = 64. Size 0 never reaches the division, since the test above already ensured z <=
        // 0.
        if (!(p.z <= -2.0f * s))
        {
            const float u = -p.z * 255.0f / s - 255.0f;
            const int k = int(std::floor(u + 0.5f));
            for (int b = 0; b < 4; ++b)
                c[b] = uint8_t(int(c[b]) * (k + 1) / 256);
        }
        const uint8_t bytes[4] = {swizzle ? c.b : c.r, c.g, swizzle ? c.r : c.b, c.a};
        // The centre sits a third of the size nearer the camera than the rim, making a shallow
        // cone. It stays in front of the camera, because the rim is at least one size away.
        const float centre[5] = {p.x, p.y, p.z + 0.333f * s, 0.5f, 0.5f};
        // Corners and edge midpoints of a square, in order around the centre. Neighbours must stay
        // adjacent, since each pair forms one triangle with the centre.
        const float ring[8][5] = {{p.x - s, p.y, p.z, 0.0f, 0.5f}, {p.x - s, p.y - s, p.z, 0.0f, 0.0f},
                                  {p.x, p.y - s, p.z, 0.5f, 0.0f}, {p.x + s, p.y - s, p.z, 1.0f, 0.0f},
                                  {p.x + s, p.y, p.z, 1.0f, 0.5f}, {p.x + s, p.y + s, p.z, 1.0f, 1.0f},
                                  {p.x, p.y + s, p.z, 0.5f, 1.0f}, {p.x - s, p.y + s, p.z, 0.0f, 1.0f}};
        auto put = [&](const float* q) {
            v->position = Vector3f(q[0], q[1], q[2]);
            for (int b = 0; b < 4; ++b)
                v->color[b] = bytes[b];
            v->u = q[3];
            v->v = q[4];
            ++v;
        };
        // C, C, P1, C, P2, ..., C, P8, C, P1, C, C: the fan (Pi, C, Pi+1)
        // as one strip, joined to the next halo by the doubled centres.
        put(centre);
        // Nine rounds over eight points: the modulo returns to the first point and closes the fan.
        // With one centre before and two after, that makes 1 + 9 * 2 + 2 = 21 vertices, which must
        // match kVerticesPerHalo.
        for (int r = 0; r <= 8; ++r)
        {
            put(centre);
            put(ring[r % 8]);
        }
        put(centre);
        put(centre);
        written += kVerticesPerHalo;
    }
    return written;
}

void HaloManager::RenderRenderable(const CullingOutput& output)
{
    if (m_Entries.empty() || output.replacementShader)
        return;
    Material* material = GetHaloMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (!shader || !camera)
        return;
    // The cap applies before culling, so entries hidden by layer or distance still use up places,
    // and the newest sources are the ones dropped.
    const int count = std::min(int(m_Entries.size()), kMaxHalos);
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Space is reserved for the case where no entry is culled; the release below reports how many
    // vertices were really written.
    if (!vbo.GetChunk(kEffectVertexChannels, count * kVerticesPerHalo, 0, DynamicVBO::kDrawTriangleStrip, &vertices,
                      &indices) ||
        !vertices)
        return;
    const int written = BuildVertices(camera->GetWorldToCameraMatrix(), camera->GetCullingMask(), count, vertices);
    vbo.ReleaseChunk(written, 0);

    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    Matrix4x4f identity;
    identity.SetIdentity();
    // The vertices are already in view space, so the camera's view matrix would transform them a
    // second time.
    device.SetViewMatrix(identity.GetPtr());
    // Without bindings the draw is skipped, but both saved matrices are still put back.
    if (const VertexChannelBindings* channels = material->SetPassWithShader(0, shader, 0))
        vbo.DrawChunk(*channels);
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// --- Classes ----------------------------------------------------------------------------------------

namespace
{
// Moving the transform refreshes the entry through this message, so the manager never has to ask
// its sources for their positions.
void OnHaloTransformChanged(Object* receiver, int, MessageData&) { static_cast<Halo*>(receiver)->UpdateHalo(); }

void RegisterClass_Halo()
{
    // The base class has to be registered before a class that names it as parent.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Halo), int(ClassID::Behaviour), "Halo", int(sizeof(Halo)),
                          ProduceObjectOfClass<Halo>, false);
}

void InitializeClass_Halo()
{
    RegisterMessageHandler(int(ClassID::Halo), kTransformChanged, OnHaloTransformChanged, kMessageInt);
}

void RegisterClass_HaloLayer()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::HaloLayer), int(ClassID::Behaviour), "HaloLayer", int(sizeof(HaloLayer)),
                          ProduceObjectOfClass<HaloLayer>, false);
}

void RegisterClass_HaloManager()
{
    EnsureClassRegistered(int(ClassID::LevelGameManager));
    Object::RegisterClass(int(ClassID::HaloManager), int(ClassID::LevelGameManager), "HaloManager",
                          int(sizeof(HaloManager)), ProduceObjectOfClass<HaloManager>, false);
}

void CleanupClass_Halo() { s_HaloMaterial = 0; }
} // namespace

// Only hands over the callbacks. Halo alone has an initialise step, for its transform message, and
// a clean-up step, for the shared material cache.
void RegisterHaloClasses()
{
    RegisterClassImplementation(int(ClassID::Halo),
                                ClassCallbacks {RegisterClass_Halo, InitializeClass_Halo, nullptr, CleanupClass_Halo});
    RegisterClassImplementation(int(ClassID::HaloLayer),
                                ClassCallbacks {RegisterClass_HaloLayer, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::HaloManager),
                                ClassCallbacks {RegisterClass_HaloManager, nullptr, nullptr, nullptr});
}
