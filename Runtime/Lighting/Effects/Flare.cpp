/*
 * Draws lens flares as textured quads along the line from a source through the view centre, fading
 * them per camera as the source is seen or hidden. A LensFlare takes a slot in FlareManager and
 * copies its values there, while a FlareLayer gives its camera a list of fade values. For the
 * current camera, RenderFlares first moves the fades in Update, then lets the Flare named by a
 * slot write its quads into the dynamic vertex buffer. Slots and fade lists are parallel arrays,
 * so they must grow together.
 */
#include "Runtime/Lighting/Effects/Flare.h"

#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Lighting/Effects/EffectsCommon.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Interfaces/RaycastInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace
{
constexpr TransferMetaFlags kFlareFieldOrderFlag = TransferMetaFlags(0x800);
// Made by FlareManager::Get on first use. Code that must not bring the manager into being, such as
// the LensFlare destructor, tests this pointer instead of calling Get.
FlareManager* s_FlareManager = nullptr;

void StoreColor(uint8_t out[4], const ColorRGBA& c)
{
    const uint8_t r = NormalizedFloatToByte(c.r), g = NormalizedFloatToByte(c.g), b = NormalizedFloatToByte(c.b),
                  a = NormalizedFloatToByte(c.a);
    const bool swizzle = GetGraphicsCaps().needsToSwizzleVertexColors;
    out[0] = swizzle ? b : r;
    out[1] = g;
    out[2] = swizzle ? r : b;
    out[3] = a;
}
} // namespace

// --- Flare ------------------------------------------------------------------------------------------

template <class TransferFunction>
void FlareElement::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ImageIndex, "m_ImageIndex", kFlareFieldOrderFlag);
    transfer.Transfer(m_Position, "m_Position", kFlareFieldOrderFlag);
    transfer.Transfer(m_Size, "m_Size", kFlareFieldOrderFlag);
    transfer.Transfer(m_Color, "m_Color", kFlareFieldOrderFlag);
    transfer.Transfer(m_UseLightColor, "m_UseLightColor");
    transfer.Transfer(m_Rotate, "m_Rotate");
    transfer.Transfer(m_Zoom, "m_Zoom");
    transfer.Transfer(m_Fade, "m_Fade");
}

Flare::Flare(MemoryLabel label, ObjectCreationMode creationMode) : NamedObject(label, creationMode) {}

Flare::~Flare() = default;

template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", kFlareFieldOrderFlag);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", kFlareFieldOrderFlag);
    transfer.Transfer(m_Elements, "m_Elements", kFlareFieldOrderFlag);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

KAVIO_INSTANTIATE_TRANSFER(Flare)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Flare)

void Flare::Reset()
{
    NamedObject::Reset();
    // With an empty list Render would draw nothing, so a reset flare starts with one default
    // element.
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
    m_TextureLayout = 0;
}

void Flare::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AwakeAfterLoad(mode);
    // An x of -1 marks the half texel as unknown, and Render works it out at the next draw.
    // Loading may have brought in another texture, so an earlier value cannot be kept.
    m_CachedHalfTexel = Vector2f(-1.0f, -1.0f);
}

Texture* Flare::GetTexture() const { return m_FlareTexture.Resolve(); }

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = PPtr<Texture>(texture);
    m_CachedHalfTexel = Vector2f(-1.0f, -1.0f);
}

// Turns an element's image index into a rectangle of the flare texture. The layout picks the
// scheme: one large image above small ones, a mix of three sizes, or an even grid. The edges are
// pulled in by half a texel so that filtering does not pick up the neighbouring cell.
void Flare::ComputeTexCoords(uint32_t cell, const Vector2f& halfTexel, int layout, Vector2f& outMin, Vector2f& outMax)
{
    // 64-bit arithmetic: stored cells and layouts of any value continue the
    // formulas without overflow. A negative layout reads as layout 0.
    const int64_t i = int64_t(cell);
    float u0, v0, u1, v1;
    bool insetMinimum = true;
    if (layout <= 0)
    {
        if (i == 0)
        {
            u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 0.5f;
        }
        else
        {
            // Cells from 1 on fill two columns, each cell half the width and a quarter of the
            // height. Cell 4 has a = 1 and covers u 0.5 to 1, v 0.75 to 1.
            const int64_t a = (i - 1) / 2;
            u0 = (i % 2) ? 0.0f : 0.5f;
            u1 = u0 + 0.5f;
            v0 = 0.5f + 0.25f * float(a);
            v1 = v0 + 0.25f;
        }
    }
    else if (layout == 1)
    {
        if (i <= 2)
        {
            // These three cells keep their minimum corner exactly on the table's value; only the
            // maximum corner is inset below.
            insetMinimum = false;
            const float lower[3][4] = {{0.0f, 0.0f, 1.0f, 0.5f}, {0.0f, 0.5f, 0.5f, 0.75f}, {0.0f, 0.75f, 0.5f, 1.0f}};
            u0 = lower[i][0], v0 = lower[i][1], u1 = lower[i][2], v1 = lower[i][3];
        }
        else
        {
            // The small cells fill two columns in the right half. Cell 6 has a = 1 and covers u
            // 0.75 to 1, v 0.625 to 0.75.
            const int64_t a = (i - 3) / 2;
            u0 = (i % 2) ? 0.5f : 0.75f;
            u1 = u0 + 0.25f;
            v0 = 0.5f + 0.125f * float(a);
            v1 = v0 + 0.125f;
        }
    }
    else
    {
        // A grid of k by k cells, numbered row by row. The layout is at least 2 here, so k is at
        // least 1 and the divisions are defined. Layout 5 gives k = 4, and its cell 6 starts at u
        // 0.5, v 0.25.
        const int64_t k = int64_t(layout) - 1;
        const float size = 1.0f / float(k);
        u0 = float(i % k) * size;
        v0 = float(i / k) * size;
        u1 = u0 + size;
        v1 = v0 + size;
    }
    outMin = insetMinimum ? Vector2f(u0 + halfTexel.x, v0 + halfTexel.y) : Vector2f(u0, v0);
    outMax = Vector2f(u1 - halfTexel.x, v1 - halfTexel.y);
}

// Writes one quad per element in view space and draws them all as one chunk. The brightness passed
// in already contains the camera's fade, and the caller must have set the material pass that the
// channels came from.
void Flare::Render(const Vector3f& viewPosition, float brightness, const ColorRGBA& sourceColor,
                   const VertexChannelBindings& channels)
{
    // Worked out once and kept until the texture is set or the object is loaded again. A texture
    // 256 texels wide gives an x of 1/512.
    if (m_CachedHalfTexel.x == -1.0f)
    {
        const Texture* texture = m_FlareTexture.Resolve();
        m_CachedHalfTexel = texture ? Vector2f(texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f)
                                    : Vector2f(0.0f, 0.0f);
    }
    const float x = viewPosition.x, y = viewPosition.y, z = viewPosition.z;
    // Unit direction from the view centre to the source, for elements that rotate. Very near the
    // centre the length is too small to divide by, so the direction stays (1, 0).
    Vector2f d(1.0f, 0.0f);
    if (x * x + y * y > 0.00001f)
    {
        const float length = std::sqrt(x * x + y * y);
        d = Vector2f(x / length, y / length);
    }
    // One factor gathers fade, brightness and fog: a brightness of 0.8 under a fog factor of 0.25
    // becomes 0.6.
    float b = brightness;
    if (m_UseFog)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0f - settings->CalcFogFactor(z);

    const int count = int(m_Elements.size());
    if (count == 0)
        return;
    DynamicVBO& vbo = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Quads take four vertices per element and no indices. If no chunk is available, this flare is
    // left out of the draw.
    if (!vbo.GetChunk(kEffectVertexChannels, 4 * count, 0, DynamicVBO::kDrawQuads, &vertices, &indices) || !vertices)
        return;
    EffectVertex* out = static_cast<EffectVertex*>(vertices);
    for (const FlareElement& element : m_Elements)
    {
        Vector2f tmin, tmax;
        ComputeTexCoords(element.m_ImageIndex, m_CachedHalfTexel, m_TextureLayout, tmin, tmax);
        // Flips v: cell 0 of layout 0, which spans 0 to 0.5, is read from 1 down to 0.5, before
        // the inset.
        const float vMin = 1.0f - tmin.y;
        const float vMax = 1.0f - tmax.y;
        // Half the quad's side. It scales with depth so that perspective leaves the size on screen
        // unchanged: size 10 at depth 5 gives 0.5, a quad one unit wide.
        float s = element.m_Size * z * 0.01f;
        if (element.m_Zoom)
            s *= b;
        float dx, dy;
        if (element.m_Rotate)
        {
            // A rotating quad has its diagonal, not its side, along d. The factor is close to the
            // square root of 2, the ratio of half diagonal to half side, so it comes out about as
            // large as an unrotated one.
            s *= 1.4f;
            dx = d.x * s;
            dy = d.y * s;
        }
        else
            dx = dy = s;
        // Position 0 sits on the source, 1 on the view centre, and larger values beyond it: with x
        // = 0.4, position 1.5 gives -0.2.
        const float cx = (1.0f - element.m_Position) * x;
        const float cy = (1.0f - element.m_Position) * y;
        ColorRGBA c;
        if (element.m_UseLightColor)
        {
            // Tinted by the source's colour. Without m_Fade such an element ignores fade,
            // brightness and fog in its colour, whereas an element that does not use the light
            // colour is scaled by them regardless of m_Fade.
            c = ColorRGBA(element.m_Color.r * sourceColor.r, element.m_Color.g * sourceColor.g,
                          element.m_Color.b * sourceColor.b, element.m_Color.a * sourceColor.a);
            if (element.m_Fade)
                c = c * b;
        }
        else
            c = element.m_Color * b;
        uint8_t bytes[4];
        StoreColor(bytes, c);
        // The corners run around the quad in order, as quad drawing needs. With dx = dy = s this
        // is an upright square; otherwise the first and third corners lie along d.
        const float corners[4][4] = {{cx - dx, cy - dy, tmax.x, vMin},
                                     {cx + dy, cy - dx, tmin.x, vMin},
                                     {cx + dx, cy + dy, tmin.x, vMax},
                                     {cx - dy, cy + dx, tmax.x, vMax}};
        for (const float* corner : corners)
        {
            out->position = Vector3f(corner[0], corner[1], z);
            for (int i = 0; i < 4; ++i)
                out->color[i] = bytes[i];
            out->u = corner[2];
            out->v = corner[3];
            ++out;
        }
    }
    // The count must match what the loop wrote, and the chunk has to be released before it is
    // drawn.
    vbo.ReleaseChunk(4 * count, 0);
    vbo.DrawChunk(channels);
}

// --- LensFlare --------------------------------------------------------------------------------------

LensFlare::LensFlare(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

LensFlare::~LensFlare()
{
    // Goes through the pointer because the manager may already be destroyed, and Get would create
    // a new one.
    if (m_FlareHandle != -1 && s_FlareManager)
        s_FlareManager->DeleteFlare(m_FlareHandle);
}

template <class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", kFlareFieldOrderFlag);
    transfer.Transfer(m_Color, "m_Color", kFlareFieldOrderFlag);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

KAVIO_INSTANTIATE_TRANSFER(LensFlare)
KAVIO_DEFINE_TRANSFER_REDIRECTS(LensFlare)

void LensFlare::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_Directional = false;
    // Bits 1 and 2: a source on layer 1 has layer bit 2, which the mask covers, so Update skips
    // it. A source on layer 0 has bit 1 and is handled.
    m_IgnoreLayers.m_Bits = 6;
}

void LensFlare::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    // A component already holding a slot must copy its freshly loaded values there. Without a slot
    // there is nothing to do, as AddToManager makes the copy later.
    if ((int(mode) & 1) == 0 && m_FlareHandle != -1)
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    m_FlareHandle = FlareManager::Get().AddFlare();
    // Needs the handle stored first. A reused slot still holds its former owner's values until
    // this call overwrites them.
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    if (m_FlareHandle != -1)
        FlareManager::Get().DeleteFlare(m_FlareHandle);
    // The slot may soon go to another flare, so later setters and the destructor must no longer
    // reach it.
    m_FlareHandle = -1;
}

// The manager works on its own copy, so a changed value or a moved transform has no effect on
// drawing until this runs.
void LensFlare::UpdateFlare()
{
    if (m_FlareHandle == -1)
        return;
    const GameObject* go = GetGameObjectPtr();
    const Transform* transform = go ? go->QueryTransform() : nullptr;
    // Holds a world position, or for a directional source the world direction of the transform's
    // forward axis. It stays zero without a transform.
    Vector3f position = Vector3f::zero;
    if (transform)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    FlareManager::Get().UpdateFlare(m_FlareHandle, m_Flare.Resolve(), position, m_Directional, m_Brightness, m_Color,
                                    m_FadeSpeed, GameObjectLayerBit(*this), int(m_IgnoreLayers.m_Bits));
}

Flare* LensFlare::GetFlare() const { return m_Flare.Resolve(); }

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    UpdateFlare();
}

void LensFlare::SetFadeSpeed(float speed)
{
    m_FadeSpeed = speed;
    UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    UpdateFlare();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = PPtr<Flare>(flare);
    UpdateFlare();
}

// --- FlareLayer -------------------------------------------------------------------------------------

FlareLayer::FlareLayer(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

FlareLayer::~FlareLayer() = default;

KAVIO_INSTANTIATE_TRANSFER(FlareLayer)
KAVIO_DEFINE_TRANSFER_REDIRECTS(FlareLayer)

Camera* FlareLayer::GetCamera() const
{
    GameObject* go = GetGameObjectPtr();
    return go ? go->QueryComponent<Camera>() : nullptr;
}

void FlareLayer::AddToManager()
{
    // A layer without a camera on its game object registers nothing, and RenderFlares draws only
    // for registered cameras.
    if (Camera* camera = GetCamera())
        FlareManager::Get().AddCamera(*camera);
}

void FlareLayer::RemoveFromManager()
{
    if (Camera* camera = GetCamera())
        FlareManager::Get().RemoveCamera(*camera);
}

// --- FlareManager -----------------------------------------------------------------------------------

FlareManager& FlareManager::Get()
{
    if (!s_FlareManager)
        s_FlareManager = KAVIO_NEW(FlareManager, kMemRenderer);
    s_FlareManager->GetMaterial();
    return *s_FlareManager;
}

void DestroyFlareManager()
{
    if (s_FlareManager)
        KAVIO_DELETE(s_FlareManager, kMemRenderer);
    // Cleared so that the next Get builds a new manager instead of using the deleted one.
    s_FlareManager = nullptr;
}

Material* FlareManager::GetMaterial()
{
    return GetHiddenShaderMaterial(m_Material, "Hidden/Internal-Flare", "Internal-Flare.shader");
}

// Returns the index of the first free slot, or appends one. The index is the handle, and it also
// selects the slot's value in the fade lists.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (m_Entries[i].used)
            continue;
        m_Entries[i].used = true;
        // The new owner must fade in from nothing for each camera, not continue from the fade the
        // old one left.
        for (auto& fades : m_Fades)
            fades.second[i] = 0.0f;
        return int(i);
    }
    Entry entry;
    entry.color = ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f);
    entry.position = Vector3f::zero;
    m_Entries.push_back(entry);
    // Keeps each list as long as m_Entries; the reuse path above indexes the lists without a
    // check.
    for (auto& fades : m_Fades)
        fades.second.push_back(0.0f);
    return int(m_Entries.size()) - 1;
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                               const ColorRGBA& color, float fadeSpeed, int layers, int ignoredLayers)
{
    if (handle < 0 || handle >= int(m_Entries.size()))
        return;
    Entry& entry = m_Entries[size_t(handle)];
    // Kept as an instance id, not a pointer: RenderFlares looks the object up at each draw and
    // skips the slot if it is gone.
    entry.flare = flare ? flare->GetInstanceID() : 0;
    entry.position = position;
    entry.directional = directional;
    entry.brightness = brightness;
    entry.color = color;
    entry.fadeSpeed = fadeSpeed;
    entry.layers = layers;
    entry.ignoredLayers = ignoredLayers;
}

void FlareManager::DeleteFlare(int handle)
{
    // The slot is only marked free. Erasing it would shift the later entries, so other flares'
    // handles and the fade lists would no longer match.
    if (handle >= 0 && handle < int(m_Entries.size()))
        m_Entries[size_t(handle)].used = false;
}

void FlareManager::AddCamera(Camera& camera)
{
    std::vector<float>& fades = m_Fades[camera.GetInstanceID()];
    // One value per existing slot, free ones included. Adding a camera again restarts its fades
    // from 0.
    fades.assign(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera) { m_Fades.erase(camera.GetInstanceID()); }

const std::vector<float>* FlareManager::GetFades(const Camera& camera) const
{
    auto it = m_Fades.find(camera.GetInstanceID());
    return it == m_Fades.end() ? nullptr : &it->second;
}

// Moves the current camera's fades toward 1 for sources it sees and toward 0 for the others. A
// camera without a fade list is left alone.
void FlareManager::Update()
{
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (!camera)
        return;
    auto found = m_Fades.find(camera->GetInstanceID());
    if (found == m_Fades.end())
        return;
    std::vector<float>& fades = found->second;
    // Outside play the step is the whole fade speed, so at the default speed of 3 a fade reaches
    // its target in one update.
    const float dt = IsApplicationPlaying() ? GetTimeInterface().GetDeltaTime() : 1.0f;
    const float farPlane = camera->GetFar();
    const Vector3f cameraPosition = camera->GetPosition();
    RaycastInterface* raycast = GetRaycastInterface();
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        // A source whose layer is in its own ignore mask is passed over, and its fade stays at its
        // present value.
        if (!entry.used || (entry.layers & ~entry.ignoredLayers) == 0)
            continue;
        const float step = dt * entry.fadeSpeed;
        float target = 0.0f;
        Vector3f v;
        bool reachable = true;
        if (entry.directional)
            v = camera->WorldToViewportPoint(cameraPosition + entry.position);
        else
        {
            v = camera->WorldToViewportPoint(entry.position);
            reachable = v.z < farPlane;
        }
        if (reachable && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f)
        {
            target = 1.0f;
            // Without a raycast owner nothing can block the source, and being inside the viewport
            // is enough.
            if (raycast)
            {
                Ray ray;
                ray.m_Origin = cameraPosition;
                float length;
                if (entry.directional)
                {
                    // The stored direction is the one the light travels in, so the ray goes the
                    // opposite way, toward the source.
                    ray.m_Direction = -entry.position;
                    length = 10000.0f;
                }
                else
                {
                    const Vector3f toSource = entry.position - cameraPosition;
                    length = Magnitude(toSource);
                    // A source exactly at the camera has no direction to normalize, so a fixed one
                    // avoids dividing by zero.
                    ray.m_Direction = length > 0.0f ? toSource / length : Vector3f(0.0f, 0.0f, 1.0f);
                }
                RaycastHitRecord hit;
                if (raycast->Raycast(ray, length, ~entry.ignoredLayers, hit))
                    target = 0.0f;
            }
        }
        // Fading out runs at half the speed of fading in, and both stop at the target. With speed
        // 3 and a delta of 0.02, a fade gains 0.06 or loses 0.03 per update.
        float& f = fades[i];
        if (f < target)
            f = std::min(1.0f, f + step);
        else if (f > target)
            f = std::max(0.0f, f - step * 0.5f);
    }
}

void FlareManager::RenderFlares()
{
    Material* material = GetMaterial();
    Shader* shader = material ? material->GetShader() : nullptr;
    Camera* camera = GetCameraRegistry().GetCurrentCamera();
    if (!shader || !camera)
        return;
    // Directional sources have no distance, so they are placed at twice the near plane's. The
    // quads scale with depth, so this does not alter their size on screen.
    const float depth = 2.0f * camera->GetNear();
    // Must come before the drawing loop, which uses the fades it has just moved.
    Update();
    auto found = m_Fades.find(camera->GetInstanceID());
    if (found == m_Fades.end())
        return;
    const std::vector<float>& fades = found->second;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView(device.GetViewMatrix());
    const Matrix4x4f savedWorld(device.GetWorldMatrix());
    Matrix4x4f identity;
    identity.SetIdentity();
    // Render writes vertices already in view space, so the view transform must not be applied a
    // second time. The saved matrices are put back after the loop.
    device.SetViewMatrix(identity.GetPtr());
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();

    const ShaderPropertyName flareTexture("_FlareTexture");
    const Texture* lastTexture = nullptr;
    const VertexChannelBindings* channels = nullptr;
    for (size_t i = 0; i < m_Entries.size() && i < fades.size(); ++i)
    {
        const Entry& entry = m_Entries[i];
        if (!entry.used || fades[i] <= 0.0f)
            continue;
        Flare* flare = dynamic_cast<Flare*>(Object::FindByInstanceID(entry.flare));
        if (!flare)
            continue;
        // A direction is turned without the camera's translation, while a position needs the full
        // transform.
        const Vector3f view = entry.directional ? worldToCamera.MultiplyVector3(-entry.position * depth)
                                                : worldToCamera.MultiplyPoint3(entry.position);
        Texture* texture = flare->GetTexture();
        if (!texture)
            continue;
        // The texture is set before the pass so that the pass picks it up. Consecutive flares with
        // the same texture share one pass setup.
        if (texture != lastTexture)
        {
            GetGlobalProperties().SetTexture(flareTexture, texture);
            channels = material->SetPassWithShader(0, shader, 0);
            lastTexture = texture;
        }
        // If the pass could not be set, its flares are skipped, including later ones that share
        // the texture.
        if (channels)
            flare->Render(view, fades[i] * entry.brightness, entry.color, *channels);
    }
    device.SetViewMatrix(savedView.GetPtr());
    device.SetWorldMatrix(savedWorld.GetPtr());
}

// --- Classes ----------------------------------------------------------------------------------------

namespace
{
void OnLensFlareTransformChanged(Object* receiver, int, MessageData&)
{
    // Keeps the slot's position or direction in step with the transform; without a slot the call
    // does nothing.
    static_cast<LensFlare*>(receiver)->UpdateFlare();
}

void RegisterClass_Flare()
{
    // The base class has to be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::NamedObject));
    Object::RegisterClass(int(ClassID::Flare), int(ClassID::NamedObject), "Flare", int(sizeof(Flare)),
                          ProduceObjectOfClass<Flare>, false);
}

void RegisterClass_LensFlare()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::LensFlare), int(ClassID::Behaviour), "LensFlare", int(sizeof(LensFlare)),
                          ProduceObjectOfClass<LensFlare>, false);
}

void InitializeClass_LensFlare()
{
    RegisterMessageHandler(int(ClassID::LensFlare), kTransformChanged, OnLensFlareTransformChanged, kMessageInt);
}

void RegisterClass_FlareLayer()
{
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::FlareLayer), int(ClassID::Behaviour), "FlareLayer", int(sizeof(FlareLayer)),
                          ProduceObjectOfClass<FlareLayer>, false);
}

// The scene effects owner is tied to this class: installed when the class is initialized and
// removed at its clean-up.
void InitializeClass_FlareLayer() { InstallSceneEffectsOwner(); }
void CleanupClass_FlareLayer() { UninstallSceneEffectsOwner(); }

// The constant exists for its initializer, which registers the manager's destruction during static
// initialization.
const bool s_FlareManagerResetRegistered = RegisterStateReset(DestroyFlareManager, kStateResetObjects + 2);
} // namespace

void RegisterFlareClasses()
{
    RegisterClassImplementation(int(ClassID::Flare), ClassCallbacks {RegisterClass_Flare, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::LensFlare),
                                ClassCallbacks {RegisterClass_LensFlare, InitializeClass_LensFlare, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::FlareLayer),
                                ClassCallbacks {RegisterClass_FlareLayer, InitializeClass_FlareLayer, nullptr,
                                                CleanupClass_FlareLayer});
}
