/*
 * Paints each tree prototype into its own strip of one shared texture, so that distant trees can
 * be drawn as flat billboards. LayoutStrips divides the texture, and UpdateImposters compares the
 * viewing camera's angle with that of the last render and, when needed, turns a private
 * orthographic camera the same way and draws the prototypes by hand. The last pitch and the
 * private camera's matrix are kept for the billboard shader, so its factors match the angle the
 * strips were painted from.
 */
#include "Runtime/Terrain/TreeImposters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Textures/RenderTexture.h"

namespace TreeImposters
{
void LayoutStrips(const std::vector<float>& ratios, int& width, std::vector<Rectf>& strips)
{
    // Each strip counts its texels plus one, but its share below leaves that one out, so the
    // shares add up to slightly less than 1 and the last strip ends before the right edge.
    float total = 0.0f;
    for (float ratio : ratios)
        total += float(kStripHeight) * std::min(ratio, 1.0f) + 1.0f;
    const int t = int(total + 0.5f);
    int p2 = 1;
    while (p2 < t)
        p2 *= 2;
    const int p1 = p2 / 2;
    // p2 is the smallest power of two not below t, and p1 is half of it. One ratio of 0.25 gives t
    // = 65, p2 = 128 and p1 = 64; 65 - 64 = 1 is less than 128 - 65 = 63, so the width is 64. With
    // no ratios the width is 0, which the caller must handle.
    width = std::min(t - p1 >= p2 - t ? p2 : p1, int(kMaxWidth));
    const float w = float(width);
    strips.clear();
    float x = 0.0f;
    for (float ratio : ratios)
    {
        const float share = float(kStripHeight) * std::min(ratio, 1.0f) / total;
        strips.push_back(Rectf(x + 1.0f / w, 0.0f, share - 2.0f / w, 1.0f));
        x += share;
    }
}

namespace
{
// A difference of angles brought into (-pi, pi].
float Wrapped(float difference)
{
    const float pi = 3.14159265f;
    // fmod keeps the sign and stays within one turn, so a single correction is enough: 359.98
    // degrees becomes -0.02.
    float d = std::fmod(difference, 2.0f * pi);
    if (d > pi)
        d -= 2.0f * pi;
    else if (d <= -pi)
        d += 2.0f * pi;
    return d;
}
} // namespace

bool NeedsRerender(float lastPitch, float lastYaw, float pitch, float yaw)
{
    if (!std::isfinite(lastPitch) || !std::isfinite(lastYaw))
        return true;
    // Written as a negated "both are close" test, so a NaN angle also asks for a render.
    return !(std::fabs(Wrapped(lastPitch - pitch)) < kRerenderAngle &&
             std::fabs(Wrapped(lastYaw - yaw)) < kRerenderAngle);
}

void BillboardParams(float lastPitch, float& offsetFactor, float& blendFactor)
{
    float a = lastPitch * 0.5f / 3.14159265f * 360.0f;
    // Looking up arrives as an angle just under a full turn; this makes it negative, so the
    // distance from level is right below.
    if (a > 90.0f)
        a -= 360.0f;
    offsetFactor = 1.0f - std::cos(a * 3.14159265f / 180.0f);
    const float b = std::fabs(a);
    float blend = 0.0f;
    if (b >= 40.0f)
    {
        // A smoothstep from 40 to 90 degrees. At 52.5 degrees t is 0.25 and blend 0.15625; at 45
        // it would be 0.028, so the floor of 0.1 applies.
        const float t = std::clamp((b - 40.0f) / 50.0f, 0.0f, 1.0f);
        blend = 3.0f * t * t - 2.0f * t * t * t;
    }
    blendFactor = std::max(blend, 0.1f);
}
} // namespace TreeImposters

// The infinite last angles make the first UpdateImposters render. If the device can't render to
// textures, the pointers stay null and m_Supported stays false, which UpdateImposters tests before
// it uses them.
ImposterRenderTexture::ImposterRenderTexture(TreeDatabase& database)
    : m_Database(&database), m_LastPitch(std::numeric_limits<float>::infinity()),
      m_LastYaw(std::numeric_limits<float>::infinity())
{
    if (!GetGraphicsCaps().hasRenderToTexture)
        return;
    m_Supported = true;
    std::vector<float> ratios;
    for (const TreeDatabase::Prototype& prototype : database.GetPrototypes())
        ratios.push_back(prototype.dimensions.widthToHeightRatio);
    TreeImposters::LayoutStrips(ratios, m_Width, m_Strips);
    if (m_Width <= 0)
        m_Width = 1;

    m_Texture = static_cast<RenderTexture*>(
        Object::Produce(ClassID::RenderTexture, 0, kMemTexture, kCreateObjectDefault));
    if (m_Texture)
    {
        m_Texture->Reset();
        m_Texture->SetHideFlags(4);
        m_Texture->SetWidth(m_Width);
        m_Texture->SetHeight(TreeImposters::kStripHeight);
        m_Texture->SetColorFormat(kRTFormatARGB32);
        m_Texture->SetDepthFormat(1);
        m_Texture->SetName("Tree Imposter Texture");
        m_Texture->SetMipMap(true);
        m_Texture->SetMipMapBias(-1.0f);
        m_Texture->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    }
    m_CameraObject = CreateGameObject("Imposter Camera", "Transform", "Camera", nullptr);
    if (m_CameraObject)
    {
        m_CameraObject->SetHideFlags(13);
        m_Camera = m_CameraObject->QueryComponent<Camera>();
    }
    if (m_Camera)
    {
        m_Camera->SetTargetTexture(m_Texture);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBA(0.2f, 0.2f, 0.2f, 0.0f));
        m_Camera->SetOrthographic(true);
        // The camera culls every scene layer and is disabled: it supplies the clear and the view,
        // while RenderPrototype issues the draws itself.
        m_Camera->SetCullingMask(0);
        m_Camera->SetEnabled(false);
    }
    m_Supported = m_Camera && m_Texture;
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    if (m_CameraObject)
        DestroyObjectChecked(m_CameraObject);
    if (m_Texture)
        Object::Delete(m_Texture);
}

void ImposterRenderTexture::UpdateImposters(Camera& camera)
{
    if (!m_Supported)
        return;
    Transform* transform = camera.GetGameObjectPtr() ? camera.GetGameObject().QueryTransform() : nullptr;
    const Vector3f euler = QuaternionToEuler(transform ? transform->GetRotation() : Quaternionf::identity());
    const float pitch = euler.x, yaw = euler.y;
    // A texture that isn't created at the moment is painted again even if the camera hasn't
    // turned.
    if (m_Texture->IsCreated() && !TreeImposters::NeedsRerender(m_LastPitch, m_LastYaw, pitch, yaw))
        return;
    m_LastPitch = pitch;
    m_LastYaw = yaw;
    ++m_RenderCount;
    Transform* own = m_CameraObject->QueryTransform();
    // The Euler angles are in radians and the setter takes degrees. Roll is dropped, so the strips
    // stay upright when the viewing camera tilts sideways.
    own->SetLocalEulerAngles(Vector3f(pitch * 57.295776f, yaw * 57.295776f, 0.0f));
    m_CameraToWorld = m_Camera->GetCameraToWorldMatrix();
    // RenderPrototype leaves its strip's viewport and its own clear flags on the camera, so both
    // are set back before this pass over the whole texture.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(2);
    m_Camera->StandaloneRender(10, nullptr, std::string());
    for (size_t i = 0; i < m_Strips.size() && i < m_Database->GetPrototypes().size(); ++i)
        RenderPrototype(m_Strips[i], int(i));
    camera.SetupAsCurrent();
}

void ImposterRenderTexture::RenderPrototype(const Rectf& strip, int index)
{
    const TreeDatabase::Prototype& prototype = m_Database->GetPrototypes()[size_t(index)];
    Mesh* mesh = prototype.mesh.Resolve();
    if (prototype.imposterMaterials.empty() || !mesh)
        return;
    const TreeDatabase::Dimensions& size = prototype.dimensions;
    Transform* own = m_CameraObject->QueryTransform();
    // The camera is set at the tree's middle height and then moved back along its own view axis,
    // which relies on the rotation UpdateImposters has just set. The distance of twice height plus
    // width keeps the tree in front at any pitch.
    own->SetPosition(Vector3f(0.0f, size.treeTop - size.treeHeight / 2.0f, 0.0f));
    own->SetPosition(own->GetPosition() +
                     own->TransformDirection(Vector3f(0.0f, 0.0f, -2.0f * (size.treeHeight + size.treeWidth))));
    m_Camera->SetClearFlags(4);
    m_Camera->SetNormalizedViewportRect(strip);
    // A tree 10 high and 4 wide gets aspect 0.4 and half-height 5, a view of 10 by 4. One 10 high
    // and 20 wide gets a square view of 20, with empty margins above and below that
    // BuildBillboardMesh allows for.
    m_Camera->SetAspect(std::min(size.widthToHeightRatio, 1.0f));
    m_Camera->SetOrthographicSize(std::max(size.treeHeight, size.treeWidth) / 2.0f);
    m_Camera->StandaloneRender(10, nullptr, std::string());
    for (size_t k = 0; k < prototype.imposterMaterials.size(); ++k)
    {
        Material* material = prototype.imposterMaterials[k];
        if (!material || int(k) >= mesh->GetSubMeshCount())
            continue;
        material->SetColor(ShaderPropertyName("_Color"), prototype.originalMaterialColors[k]);
        material->SetFloat(ShaderPropertyName("_HalfOverCutoff"), prototype.inverseAlphaCutoff[k]);
        // The picture is taken without any bend, since the same strip serves every tree of the
        // prototype.
        material->SetMatrix(ShaderPropertyName("_TerrainEngineBendTree"), Matrix4x4f::identity);
        const int passes = material->GetPassCount();
        for (int p = 0; p < passes; ++p)
        {
            if (!material->CheckPassRequiredOptions(p))
                continue;
            if (const VertexChannelBindings* channels = material->SetPass(p))
                DrawMeshNowPositionRotation(*channels, *mesh, Vector3f::zero, Quaternionf::identity(), int(k));
        }
    }
}

void ImposterRenderTexture::GetBillboardParams(float& offsetFactor, float& blendFactor) const
{
    // Before the first render the pitch is infinite, so a level view stands in for it.
    TreeImposters::BillboardParams(std::isfinite(m_LastPitch) ? m_LastPitch : 0.0f, offsetFactor, blendFactor);
}
