// Driving one camera through a frame: culling into a CullingOutput, the
// render target and viewport, the camera's built-in shader values, the
// render loop between "OnPreRender" and "OnPostRender", the clears, and the
// renders a script asks for, among them the six faces of a cube map, and
// both eyes of a stereo device.
//
// A camera guards both steps against re-entry (a script that culls or
// renders the camera from its own callbacks): culling answers false with an
// error, rendering warns and draws nothing. The loop itself lives above the
// cameras (RenderLoopInterface); with its null owner a camera clears and
// publishes its values but draws nothing.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Interfaces/GUIStateInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Interfaces/RenderLoopInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Interfaces/SceneEffectsInterface.h"
#include "Runtime/Interfaces/TerrainInterface.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/RenderTargetClear.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// The bits add up: 7 is colour, depth and stencil together, and 6 is the pair without colour, used
// where the picture already there must stay or the sky will cover it.
enum
{
    kClearColor = 1,
    kClearDepth = 2,
    kClearStencil = 4,
    kClearAll = 7,
    kClearDepthStencil = 6
};

// Null and a texture of another class both come back as null, so callers need one test only. The
// class check must stay ahead of the static_cast, which verifies nothing at run time.
RenderTexture* AsRenderTexture(Texture* texture)
{
    return texture && texture->IsDerivedFrom(int(ClassID::RenderTexture)) ? static_cast<RenderTexture*>(texture)
                                                                            : nullptr;
}

// The name is looked up on each call, and a name that is no built-in vector is dropped without a
// message, so a misspelt name shows up only as a value that never changes.
void SetBuiltinVector(GfxDevice& device, const char* name, const Vector4f& value)
{
    int index = -1;
    if (IsBuiltinVectorParam(name, &index))
        device.GetBuiltinParamValues().SetVectorParam(index, value);
}

// A camera without a transform gets identity in both directions, so the two matrices remain
// inverses of each other.
Matrix4x4f WithoutScale(const Transform* transform, bool worldToLocal)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (!transform)
        return m;
    return worldToLocal ? transform->GetWorldToLocalMatrixNoScale() : transform->GetLocalToWorldMatrixNoScale();
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Whether the camera of this id still exists. Scripts the render calls (the
// camera's own "OnPreCull", "OnPreRender" and "OnPostRender", a renderer's
// "OnWillRenderObject", "OnRenderObject", an image effect's
// "OnRenderImage") may destroy it, or its game object, and then nothing of
// it may be touched any more: the render ends at once.
bool CameraExists(int instanceID) { return Object::FindByInstanceID(instanceID) != nullptr; }

// Runs a script message while the scene-node registry is busy, so that a
// renderer it disables or destroys is removed only after the frame's
// cameras, then leaves such renderers out of this camera's visible set: no
// record of the output outlives its renderer.
template <class Send>
void SendKeepingTheVisibleSet(CullingOutput& output, Send send)
{
    SceneNodeRegistry& registry = GetSceneNodeRegistry();
    // Read before the script runs: a different count afterwards is the sign that a renderer was
    // removed, and only then is the visible set filtered. An output that has not been culled has
    // no set to filter.
    const size_t pending = registry.GetDeferredRemovalCount();
    registry.EnterCallbacks();
    send();
    registry.LeaveCallbacks();
    if (registry.GetDeferredRemovalCount() != pending && output.isCulled)
        DropRemovedNodes(output);
}
} // namespace

// --- Culling ----------------------------------------------------------------------------------

bool Camera::Cull(Shader* replacementShader, const std::string& replacementTag, CullingOutput& output)
{
    // Culling on request: the force flag lets a disabled camera, or one on an inactive object, be
    // culled all the same, which CullForFrame does not allow.
    CameraCullingParameters parameters;
    parameters.camera = this;
    parameters.flags = kCullFlagForceEvenIfCameraIsNotActive | kCullFlagNeedsLighting |
                       (m_OcclusionCulling ? uint32_t(kCullFlagOcclusionCull) : 0u);
    if (replacementShader)
    {
        parameters.replacementShader = replacementShader;
        parameters.replacementTag = GetShaderTagID(replacementTag.c_str());
        // Whether a tag was given travels as its own flag, so an empty tag is told apart without
        // relying on the ID made from it.
        parameters.hasReplacementTag = !replacementTag.empty();
    }
    return CullWithParameters(parameters, output);
}

// Leaves out the force flag, so a disabled or inactive camera answers false here, though only
// after its "OnPreCull" message has been sent.
bool Camera::CullForFrame(CullingOutput& output)
{
    CameraCullingParameters parameters;
    parameters.camera = this;
    parameters.flags = kCullFlagNeedsLighting | (m_OcclusionCulling ? uint32_t(kCullFlagOcclusionCull) : 0u);
    return CullWithParameters(parameters, output);
}

// Shared by both kinds of culling. The steps depend on their order: script message, activity test,
// terrains and bounds, choice of replacement shader, shadow casters, then the scene.
// output.isCulled is set only after the last of them, and Render draws nothing without it.
bool Camera::CullWithParameters(const CameraCullingParameters& parameters, CullingOutput& output)
{
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", GetInstanceID());
        return false;
    }
    if (!IsValid())
        return false;

    // The flag is raised around the message too: a pre-cull script that
    // culls this camera again gets the recursion error instead of recursing
    // without end.
    const int selfID = GetInstanceID();
    m_IsCulling = true;
    MessageData data;
    SendMessage(kPreCull, data);
    // The flag is not lowered on this path, because it is a member of an object that no longer
    // exists.
    if (!CameraExists(selfID))
        return false;
    // Lowered ahead of the activity test, so that its early return cannot leave the flag up; a
    // flag left up would refuse each later cull of this camera.
    m_IsCulling = false;

    // Looked up after the message, so a pre-cull script that disables the camera or deactivates
    // its object takes effect in this same cull.
    GameObject* gameObject = GetGameObjectPtr();
    if ((!gameObject || !gameObject->IsActive() || !GetEnabled()) &&
        (parameters.flags & kCullFlagForceEvenIfCameraIsNotActive) == 0)
        return false;

    // Raised a second time for the callbacks that run inside the scene culling further down.
    m_IsCulling = true;
    // Terrains queue their patches on this camera before its lists are read.
    if (TerrainInterface* terrain = GetTerrainInterface())
        terrain->CullAllTerrains(int(GetCullingMask()), this);
    GetSceneNodeRegistry().UpdatePendingBounds();
    PrepareCullingOutput(parameters, GetRenderingPath(), output);
    // A shader handed in by the caller wins over the camera's own replacement shader, and its tag
    // comes with it; the two sources are never mixed.
    if (parameters.replacementShader)
    {
        output.replacementShader = parameters.replacementShader;
        output.replacementTag = parameters.replacementTag;
        output.hasReplacementTag = parameters.hasReplacementTag;
    }
    else if (Shader* own = m_ReplacementShader)
    {
        output.replacementShader = own;
        output.replacementTag = GetShaderTagID(m_ReplacementTag.c_str());
        output.hasReplacementTag = !m_ReplacementTag.empty();
    }
    if (parameters.flags & kCullFlagNeedsLighting)
    {
        // Created on the first lit cull of this output and used again if the same output is culled
        // once more.
        if (!output.shadowCullData)
            output.shadowCullData = KAVIO_NEW(ShadowCasterCullingData, kMemCulling);
        // Takes the replacement shader and tag from the output, so it has to follow the choice
        // made above.
        PrepareShadowCasterCulling(*this, GetPosition(), *output.shadowCullData, output.parameters,
                                   output.replacementShader, output.replacementTag, output.hasReplacementTag);
    }
    // "OnWillRenderObject" runs in there.
    CullScene(output.parameters, output);
    if (!CameraExists(selfID))
    {
        // Cleared explicitly, since the caller may pass an output that an earlier cull had marked
        // as usable.
        output.isCulled = false;
        return false;
    }
    output.isCulled = true;
    m_IsCulling = false;
    return true;
}

// --- Rendering --------------------------------------------------------------------------------

bool Camera::Render(CullingOutput& output, int renderFlags)
{
    // The result says only whether the camera still exists: it is true as well when nothing was
    // drawn, as for an output that was not culled. After false the caller must not touch the
    // camera.
    if (!IsValid() || !output.isCulled)
        return true;
    if (m_IsRendering)
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the "
                            "camera (Camear.CopyFrom) if you wish to do this.",
                            GetInstanceID());
        return true;
    }
    const int selfID = GetInstanceID();
    // From here on a return either lowers the flag first or follows the destruction of the camera.
    // A new early return for a living camera has to lower it too, or the camera would refuse to
    // render from then on.
    m_IsRendering = true;

    const Vector3f position = GetPosition();
    // The time manager's inverse frame delta is not reachable from here;
    // velocity is the move since the last render.
    m_Velocity = position - m_LastPosition;
    // Stored only once the difference is taken; the other way round the velocity would be zero on
    // each render. A camera that went from x = 2 to x = 5 gets 3 here.
    m_LastPosition = position;

    GetCameraRegistryInterface().SetCurrentCamera(this);
    // Comes before the main set-up because each depth pass calls SetupRender for itself and draws
    // into a target of its own; the set-up that follows publishes the camera's values again and
    // prepares the image filters.
    RenderDepthTextures(output);
    SetupRender(renderFlags | kRenderFlagPrepareImageFilters);
    if (!DoRender(output, nullptr, renderFlags))
        return false;

    // GetEnabled is asked after the render loop, so a script that disabled the camera in the
    // meantime suppresses this part, unless the render is standalone.
    if ((renderFlags & kRenderFlagStandalone) || GetEnabled())
    {
        // Flares and "OnRenderObject" are left out under a replacement shader, whether it came
        // from the caller or from the camera; the image filters below still run.
        if (!output.replacementShader)
        {
            GetSceneEffectsInterface().RenderFlares(*this);
            GetCameraRegistryInterface().InvokeOnRenderObject();
            if (!CameraExists(selfID))
                return false;
        }
        RenderImageFilters(false);
        if (!CameraExists(selfID))
            return false;
    }
    // While rendering, this may have pointed at a temporary of the image filters. Those are
    // released a few lines further down, so the pointer goes back to the camera's own target
    // first.
    m_CurrentTarget = GetTargetTexture();
    // Lowered before the GUI layer is drawn: from this point a nested render of this camera is no
    // longer refused.
    m_IsRendering = false;

    // The GUI elements over the scene, unless a replacement shader draws it.
    if (((renderFlags & kRenderFlagStandalone) || GetEnabled()) && !(renderFlags & kRenderFlagExplicitShaderReplace))
        GetGUIStateInterface().RenderGUILayer(*this);

    // The temporaries last for one render. They are given back only here, after the filters and
    // the GUI layer, so nothing drawn above can lose a texture it still reads.
    m_ImageFilters.ReleaseTemporaries();
    m_IntermediateRenderers.Clear(0);
    if (m_RenderLoop)
        GetRenderLoopInterface().ReleaseTempTargets(*m_RenderLoop);
    ReleaseDepthTextures();
    return true;
}

// --- Depth textures ------------------------------------------------------------------------------

namespace
{
// Whether the light pre-pass makes the depth texture itself: by a pass of
// its own or by resolving the depth buffer (the OpenGL kinds, Direct3D 11,
// and Direct3D 9 with a depth resolve).
bool PrePassMakesDepthTexture()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (GetGfxDevice().GetRenderer())
    {
    case kGfxRendererD3D9:
        return caps.d3d9.hasDepthResolveRESZ;
    case kGfxRendererNull:
        return false;
    default:
        return true;
    }
}
} // namespace

void Camera::RenderDepthTextures(const CullingOutput& output)
{
    if (!IsGfxDevice())
        return;
    const int softParticles = kKeywordSoftParticlesOn;
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    // The keyword is global and may still be on from another camera. Switching it off first means
    // that the early returns below do not leave that camera's choice behind.
    keywords.Disable(softParticles);
    const bool soft = GetQualitySettingsInterface().GetRenderValues().softParticles;
    int flags = m_DepthTextureMode;
    // In the pre-pass path the camera's own depth mode does not decide: the depth flag is forced
    // on or off depending on whether the path produces the texture itself, and the depth-normals
    // flag is dropped.
    if (GetRenderingPath() == kRenderPathPrePass)
    {
        if (soft)
            keywords.Enable(softParticles);
        if (!PrePassMakesDepthTexture())
            flags |= kDepthTextureModeDepth;
        else
            flags &= ~kDepthTextureModeDepth;
        flags &= ~kDepthTextureModeDepthNormals;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (flags == 0 || caps.shaderCaps < 20 || !caps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    // Outside the pre-pass path, soft particles are enabled only past the capability test and only
    // if a depth texture will be made, because they fade against that texture.
    if (soft && (flags & kDepthTextureModeDepth))
        keywords.Enable(softParticles);
    if (!IsValid())
        return;
    // Pixels that no geometry covers keep the clear colour. White holds the value 1.0, the same
    // farthest value the depth buffer is cleared to.
    if (flags & kDepthTextureModeDepth)
        RenderDepthTexture(output, m_DepthTexture, kRTFormatDepth, "Hidden/Camera-DepthTexture",
                           "Camera-DepthTexture.shader", ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), "_CameraDepthTexture");
    if (flags & kDepthTextureModeDepthNormals)
        RenderDepthTexture(output, m_DepthNormalsTexture, 0, "Hidden/Camera-DepthNormalTexture",
                           "Camera-DepthNormalTexture.shader", ColorRGBA(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
    // The OpenGL ES devices bind the camera's target again; a cube face
    // being rendered stays the bound face.
    const int kind = int(GetGfxDevice().GetRenderer());
    if (kind == 8 || kind == 10 || kind == 11)
    {
        RenderTexture* target = AsRenderTexture(m_CurrentTarget);
        // The face index means something only for a cube target; a target of another kind, or
        // none, gets -1.
        const int face = target && target->GetDimension() == kTexDimCube ? m_CubeFace : -1;
        RenderTexture::SetActive(target, 0, face, 0);
    }
}

// Fills one temporary texture by drawing the visible set with a hidden replacement shader, then
// publishes it under a global name. If the shader is not supported, or no texture is handed out,
// nothing is drawn or published.
void Camera::RenderDepthTexture(const CullingOutput& output, Texture*& slot, int format, const char* shaderName,
                                const char* resourceName, const ColorRGBA& clearColor, const char* globalName)
{
    Shader* shader = FindHiddenShader(shaderName, resourceName);
    if (!shader || !shader->IsSupported())
        return;
    RenderTextureInterface& pool = GetRenderTextureInterface();
    // A texture left in the slot goes back to the pool first, since the next line overwrites this
    // pointer to it.
    if (slot)
        pool.ReleaseTempBuffer(slot);
    slot = pool.GetTempBuffer(-1, -1, kDepthFormat16, format, 0, 1, 1);
    RenderTexture* texture = AsRenderTexture(slot);
    if (!texture)
        return;
    RenderTexture::SetActive(texture, 0, -1, 0);
    GfxDevice& device = GetGfxDevice();
    // Taken from the texture actually handed out, because the request passed -1 for both sides and
    // so says nothing usable about the size.
    device.SetViewport(0, 0, texture->GetDataWidth(), texture->GetDataHeight());
    const float color[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    device.Clear(kClearAll, color, 1.0f, 0);
    // With flags of 0 the set-up changes neither the bound target nor the viewport, so the depth
    // texture stays bound while the camera's matrices and shader values are set.
    SetupRender(0);
    GetRenderLoopInterface().RenderNodesWithReplacementShader(output, shader, "RenderType");
    device.SetNormalizationAndFlip(0, false);
    GetGlobalProperties().SetTexture(ShaderPropertyName(globalName), texture);
}

// Both slots end up null, so a second call, or the release at the start of the next depth pass,
// cannot give the same texture back twice.
void Camera::ReleaseDepthTextures()
{
    RenderTextureInterface& pool = GetRenderTextureInterface();
    for (Texture** slot : {&m_DepthTexture, &m_DepthNormalsTexture})
    {
        if (*slot)
            pool.ReleaseTempBuffer(*slot);
        *slot = nullptr;
    }
}

// Chooses m_CurrentTarget and publishes the matrices and shader values on a graphics device, but
// binds the target and sets the viewport only if kRenderFlagSetRenderTarget is given. The depth
// passes depend on this difference.
void Camera::SetupRender(int renderFlags)
{
    const bool intermediate = UsesIntermediateTarget();
    if (renderFlags & kRenderFlagPrepareImageFilters)
    {
        // The sample count follows the target texture only where the hardware supports it and the
        // path is not the pre-pass; otherwise it stays at 1.
        int samples = 1;
        const RenderTexture* target = AsRenderTexture(GetTargetTexture());
        if (target && GetGraphicsCaps().hasMultiSample && GetRenderingPath() != kRenderPathPrePass)
            samples = target->GetAntiAliasing();
        // Has to run before the filters are asked for their temporaries below.
        m_ImageFilters.Prepare(intermediate, UsesHDR(), samples);
    }
    // Null means that no render texture is involved; BindTargets then falls back to the camera's
    // own colour and depth buffers.
    m_CurrentTarget = nullptr;
    if (!RendersDirectlyToBackBuffer(intermediate))
    {
        RenderTexture* stage = (renderFlags & kRenderFlagSetRenderTargetFinal) ? m_ImageFilters.GetTempB()
                                                                                : m_ImageFilters.GetTempA();
        // A filter temporary comes first, then the camera's target texture; if there is neither,
        // the pointer stays null.
        m_CurrentTarget = stage ? stage : GetTargetTexture();
    }

    CameraRegistryInterface& registry = GetCameraRegistryInterface();
    const RectInt pixel = RoundRectToInt(GetScreenViewportRect(false));
    // The registry receives the rectangle before it is flipped to the device's origin; the flip
    // below works on a separate copy.
    const int registryRect[4] = {pixel.x, pixel.y, pixel.width, pixel.height};
    registry.SetCurrentViewport(registryRect);

    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    if (renderFlags & kRenderFlagSetRenderTarget)
    {
        if (RenderTexture* rt = AsRenderTexture(m_CurrentTarget))
            RenderTexture::EnsureCreated(rt);
        BindTargets();
        RectInt viewport = pixel;
        // Asked after BindTargets, since binding is what changes the active texture. With a render
        // texture active, the viewport is the camera's rectangle within that target instead of the
        // one on the screen.
        if (RenderTexture::GetActive())
            viewport = RoundRectToInt(GetCameraTargetRect());
        FlipRectToDeviceOrigin(device, viewport);
        device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    }
    device.SetProjectionMatrix(GetProjectionMatrix());
    device.SetViewMatrix(GetWorldToCameraMatrix().GetPtr());
    SetCameraShaderProps();
}

// m_CurrentTarget has priority. Without it the camera's own surfaces are bound, of which there may
// be several colour buffers.
void Camera::BindTargets()
{
    if (RenderTexture* rt = AsRenderTexture(m_CurrentTarget))
    {
        const int face = rt->GetDimension() == kTexDimCube ? m_CubeFace : -1;
        RenderTexture::SetActive(rt, 0, face, 0);
        return;
    }
    RenderSurfaceHandle colors[kMaxColorBuffers];
    // Only the first m_ColorBufferCount handles are filled and passed on; the count must not
    // exceed kMaxColorBuffers, the size of the local array.
    for (int i = 0; i < m_ColorBufferCount; ++i)
        colors[i] = m_ColorBuffers[i];
    RenderTexture::SetActiveSurfaces(m_ColorBufferCount, colors, m_DepthBuffer, AsRenderTexture(m_BuffersTexture), 0,
                                     -1, 0);
}

// Runs at the end of each set-up on a graphics device, the depth passes included, so these values
// describe the camera set up last.
void Camera::SetCameraShaderProps()
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject ? gameObject->QueryTransform() : nullptr;
    const Vector3f position = GetPosition();
    values.SetVectorParam(kShaderVecWorldSpaceCameraPos, Vector4f(position.x, position.y, position.z, 0.0f));
    // Both matrices come from the transform and not from GetWorldToCameraMatrix, so a view matrix
    // set on the camera, such as that of a cube face, does not show in them.
    const Matrix4x4f worldToCamera = WithoutScale(transform, true);
    const Matrix4x4f cameraToWorld = WithoutScale(transform, false);
    values.SetMatrixParam(kShaderMatWorldToCamera, worldToCamera);
    values.SetMatrixParam(kShaderMatCameraToWorld, cameraToWorld);

    Matrix4x4f reflection = cameraToWorld;
    // Removing the translation leaves only directions. Multiplying by the flip on the right then
    // negates the second column, the camera's up axis: an up of (0, 1, 0) becomes (0, -1, 0).
    reflection.Get(0, 3) = reflection.Get(1, 3) = reflection.Get(2, 3) = 0.0f;
    Matrix4x4f flipY;
    flipY.SetScale(Vector3f(1.0f, -1.0f, 1.0f));
    reflection = reflection * flipY;
    GetGlobalProperties().SetMatrix(ShaderPropertyName("_Reflection"), 1, reflection.GetPtr());

    const float t = float(GetTimeInterface().GetActiveTime());
    const float pi = 3.14159265358979f;
    // At t = 10 this is (0.5, 10, 20, 30).
    SetBuiltinVector(device, "_Time", Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    SetBuiltinVector(device, "_SinTime",
                     Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetBuiltinVector(device, "_CosTime",
                     Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Wrapped to stay below pi, so the values do not grow with running time: at t = 4 the first
    // component is 4 - 3.1416, about 0.858.
    SetBuiltinVector(device, "_PiTime",
                     Vector4f(std::fmod(t, pi), std::fmod(2.0f * t, pi), std::fmod(3.0f * t, pi),
                              std::fmod(4.0f * t, pi)));
    // The frame clocks' deltas are not published to the cameras: both read
    // as the smallest allowed delta.
    const float dt = Clamp(0.0f, 0.005f, 0.2f);
    // The lower limit makes this (0.005, 200, 0.005, 200) and keeps the reciprocals from dividing
    // by zero.
    SetBuiltinVector(device, "kavio_DeltaTime", Vector4f(dt, 1.0f / dt, dt, 1.0f / dt));

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    // The sign in x tells shaders whether the projection is flipped on this device; w is the
    // reciprocal of the far distance, so a view depth can be scaled to the range up to 1 by a
    // multiplication.
    values.SetVectorParam(kShaderVecProjectionParams, Vector4f(device.IsProjectionFlipped() ? -1.0f : 1.0f,
                                                               nearPlane, farPlane, 1.0f / farPlane));
    const Rectf pixel = GetScreenViewportRect(false);
    // The last two components are one plus the size of a pixel: a width of 800 gives 1.00125, from
    // which a shader gets the pixel size by subtracting 1.
    values.SetVectorParam(kShaderVecScreenParams,
                          Vector4f(pixel.width, pixel.height, 1.0f + 1.0f / pixel.width, 1.0f + 1.0f / pixel.height));
    // Factors that turn a depth-buffer value z into linear depth as 1 / (x * z + y). With near 1
    // and far 100 the vector is (-99, 100, -0.99, 1): z = 0 gives 0.01, the near plane's share of
    // the far distance, and z = 1 gives 1.
    const float farOverNear = farPlane / nearPlane;
    values.SetVectorParam(kShaderVecZBufferParams, Vector4f(1.0f - farOverNear, farOverNear,
                                                            (1.0f - farOverNear) / farPlane, farOverNear / farPlane));
    float grey = 0.5f;
    // The same middle grey in the active colour space: 0.5 in gamma space is about 0.214 in
    // linear. The alpha component stays at 0.5 in both.
    if (GetActiveColorSpace() == kLinearColorSpace)
        grey = GammaToLinearSpace(grey);
    SetBuiltinVector(device, "kavio_ColorSpaceGrey", Vector4f(grey, grey, grey, 0.5f));
    SetCameraWorldClipPlanes();
}

// Runs either the custom function or the camera's render loop between the two script messages.
// False means that the camera was destroyed; an invalid camera draws nothing and answers true.
bool Camera::DoRender(CullingOutput& output, CustomRenderFunction custom, int renderFlags)
{
    if (!IsValid())
        return true;
    const int selfID = GetInstanceID();
    // A render with an explicitly passed replacement shader sends neither message, so scripts do
    // not see such an extra pass.
    const bool messages = (renderFlags & kRenderFlagExplicitShaderReplace) == 0;
    if (messages)
    {
        SendKeepingTheVisibleSet(output, [this] {
            MessageData data;
            SendMessage(kPreRender, data);
        });
        if (!CameraExists(selfID))
            return false;
    }
    RenderLoopInterface& loops = GetRenderLoopInterface();
    // Created on the first render that gets this far and kept in the camera for the later ones.
    if (!m_RenderLoop)
        m_RenderLoop = loops.CreateCameraRenderLoop(*this);
    if (custom)
        custom(*this, m_RenderLoop, output);
    else if (m_RenderLoop)
        loops.DoRenderLoop(*m_RenderLoop, output.parameters.renderingPath, output, false);
    // Held in a variable instead of returning at once: the device reset and the shader release
    // below touch nothing of the camera and have to happen even if it is gone.
    bool exists = true;
    if (messages)
    {
        SendKeepingTheVisibleSet(output, [this] {
            MessageData data;
            SendMessage(kPostRender, data);
        });
        exists = CameraExists(selfID);
    }
    if (IsGfxDevice())
        GetGfxDevice().SetNormalizationAndFlip(0, false);
    Shader::ReleasePendingParsedShaders();
    return exists;
}

// --- Clears -------------------------------------------------------------------------------------

Material* Camera::GetSkyboxMaterial() { return GetRenderLoopInterface().GetSkyboxMaterial(*this); }

// The skybox mode leaves colour out only if a sky will really be drawn over it. Without a skybox
// material it clears everything, so the background colour takes the place of the sky.
int Camera::ClearFlagsToDeviceFlags(bool withSkybox) const
{
    switch (m_ClearFlags)
    {
    case kCameraClearSkybox:
        return withSkybox ? kClearDepthStencil : kClearAll;
    case kCameraClearSolidColor:
        return kClearAll;
    case kCameraClearDepth:
        return kClearDepthStencil;
    default:
        return 0;
    }
}

// Clears the camera's rectangle and nothing outside it, so cameras that share a target do not
// erase each other's part.
void Camera::ClearRect(int deviceFlags)
{
    if (deviceFlags == 0 || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    RectInt rect = RoundRectToInt(GetCameraTargetRect());
    FlipRectToDeviceOrigin(device, rect);
    // The clear is confined by the scissor rectangle, which has to be switched off again below or
    // it would cut off later drawing as well.
    device.SetScissorRect(rect.x, rect.y, rect.width, rect.height);
    const ColorRGBA color = GammaToActiveColorSpace(m_BackGroundColor);
    const float values[4] = {color.r, color.g, color.b, color.a};
    ClearRenderTarget(deviceFlags, values, 1.0f, 0);
    device.DisableScissor();
}

void Camera::Clear()
{
    if (m_ClearFlags == kCameraClearNothing)
        return;
    // Looked up only in skybox mode. The one pointer decides both whether colour is cleared and
    // whether the sky is drawn, so the two cannot disagree.
    Material* skybox = m_ClearFlags == kCameraClearSkybox ? GetSkyboxMaterial() : nullptr;
    ClearRect(ClearFlagsToDeviceFlags(skybox != nullptr));
    if (skybox)
        GetRenderLoopInterface().RenderSkybox(skybox, *this);
}

void Camera::ClearNoSkybox(bool colorOnly)
{
    int flags = ClearFlagsToDeviceFlags(false);
    // Only the colour bit can remain: 7 becomes 1, while 6 becomes 0, and ClearRect then returns
    // without clearing.
    if (colorOnly)
        flags &= ~kClearDepthStencil;
    ClearRect(flags);
}

// The pre-pass path needs a temporary in any case. Elsewhere, anti-aliasing in the quality
// settings keeps the scene on its real target even with filters present, and RenderImageFilters
// then works on a copy.
bool Camera::UsesIntermediateTarget() const
{
    if (GetRenderingPath() == kRenderPathPrePass)
        return true;
    if (GetGraphicsCaps().hasMultiSample && GetQualitySettingsInterface().GetAntiAliasing() > 1)
        return false;
    return m_ImageFilters.HasFilters();
}

void Camera::RenderImageFilters(bool opaqueOnly)
{
    // Without filters there is still work if the scene was drawn into a temporary, because that
    // picture has yet to reach the target.
    if (!m_ImageFilters.HasFilters() && !m_ImageFilters.GetTempA())
        return;
    const bool intermediate = UsesIntermediateTarget();
    // Without an intermediate target the scene went straight to the target:
    // the filters read a copy of it.
    const bool copy = m_ImageFilters.HasFilters() && !intermediate;
    if (copy && IsGfxDevice())
    {
        RenderTexture* source =
            opaqueOnly ? m_ImageFilters.GetTempA() : m_ImageFilters.GetSourceTexture(intermediate, true);
        if (source)
        {
            const RectInt rect = RoundRectToInt(GetScreenViewportRect(false));
            // Limited to what the source can hold: a rectangle of 1024 by 768 and a source of 1000
            // by 800 give a copy of 1000 by 768.
            const int width = std::min(rect.width, source->GetDataWidth());
            const int height = std::min(rect.height, source->GetDataHeight());
            source->GrabFromCurrentTarget(rect.x, rect.y, width, height);
            source->CorrectVerticalTexelSize(!GetGfxDevice().IsProjectionFlipped());
        }
    }
    RenderTexture* destination = AsRenderTexture(GetTargetTexture());
    m_ImageFilters.DoRender(destination, intermediate, opaqueOnly, copy, UsesHDR());
    if (opaqueOnly && !copy)
    {
        // The later queues draw into what the opaque chain produced, over
        // the scene's depth.
        RenderTexture* result = m_ImageFilters.GetResultTarget();
        if (result && result != m_CurrentTarget)
        {
            // Updated along with the binding, so that a later BindTargets returns to this result
            // and not to the scene's temporary.
            m_CurrentTarget = result;
            RenderSurfaceHandle color = result->GetColorSurfaceHandle();
            RenderTexture* scene = m_ImageFilters.GetTempA();
            // Colour and depth surfaces bound together should match in size, so the scene's depth
            // is used only if both dimensions are equal; otherwise the result's own depth surface
            // is taken.
            RenderSurfaceHandle depth = scene && scene->GetDataWidth() == result->GetDataWidth() &&
                                                scene->GetDataHeight() == result->GetDataHeight()
                                            ? scene->GetDepthSurfaceHandle()
                                            : result->GetDepthSurfaceHandle();
            RenderTexture::SetActiveSurfaces(1, &color, depth, result, 0, -1, 0);
        }
    }
}

// Possible only with no intermediate target, no target texture and a first colour buffer that is
// either unset or a back buffer.
bool Camera::RendersDirectlyToBackBuffer(bool intermediate) const
{
    const RenderSurfaceHandle color = m_ColorBuffers[0];
    const bool backBuffer = !color.IsValid() || (color.object->flags & kSurfaceBackBuffer) != 0;
    if (intermediate || GetTargetTexture() || !backBuffer)
        return false;
    const bool antiAliased =
        GetGraphicsCaps().hasMultiSample && GetQualitySettingsInterface().GetAntiAliasing() > 1;
    // Of the clear modes, only those that keep the existing colour qualify without anti-aliasing:
    // they build on the picture already in the back buffer.
    return antiAliased || (m_ClearFlags != kCameraClearSkybox && m_ClearFlags != kCameraClearSolidColor);
}

// --- Script renders -----------------------------------------------------------------------------

void Camera::SetupAsCurrent()
{
    // Leaves the camera current and its target bound; nothing is saved or put back, unlike in
    // StandaloneRender.
    GetCameraRegistryInterface().SetCurrentCamera(this);
    SetupRender(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
}

// Renders the camera once, outside its regular turn and even if it is disabled. Renderers are
// updated before culling, which reads them, and the device state is saved before this camera
// becomes the current one.
void Camera::StandaloneRender(int renderFlags, Shader* replacementShader, const std::string& replacementTag)
{
    GetRenderersInterface().UpdateAllRenderers();
    CameraRenderState saved;
    const bool restore = (renderFlags & kRenderFlagDontRestoreRenderState) == 0;
    if (restore && IsGfxDevice())
        SaveCameraRenderState(saved);

    GetCameraRegistryInterface().SetCurrentCamera(this);
    if (m_ImplicitAspect)
        ResetAspect();

    CullingOutput output;
    const int selfID = GetInstanceID();
    // The result is not needed here: Render looks at output.isCulled itself, and the destruction
    // of the camera is tested separately on the next line.
    Cull(replacementShader, replacementTag, output);
    if (!CameraExists(selfID))
        return;

    // Only a frame begun here is ended here. If a script calls this in the middle of a frame,
    // ending it would cut off the render around it.
    bool begunHere = false;
    if (IsGfxDevice())
    {
        GfxDevice& device = GetGfxDevice();
        if (!device.IsInsideFrame())
        {
            device.BeginFrame();
            begunHere = true;
        }
        if (!device.IsValidState())
        {
            if (begunHere)
                device.EndFrame();
            return;
        }
    }
    renderFlags |= kRenderFlagStandalone;
    // This flag is what keeps the script messages in DoRender and the GUI layer in Render from
    // running.
    if (replacementShader)
        renderFlags |= kRenderFlagExplicitShaderReplace;
    Render(output, renderFlags);

    // The device's state comes back also when a script destroyed the camera
    // (nothing here touches the camera).
    if (restore && IsGfxDevice())
        RestoreCameraRenderState(saved);
    if (begunHere)
        GetGfxDevice().EndFrame();
}

// --- Cube-map renders ---------------------------------------------------------------------------

namespace
{
// The view rotation of each face, +X, -X, +Y, -Y, +Z, -Z, row by row: the
// face's right, up and backward directions. Each is a proper rotation where
// the camera's own view mirrors z, so the faces are drawn with the winding
// reversed.
const float kCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

// The face's rotation after the translation to the camera's position.
Matrix4x4f CubeFaceWorldToCamera(int face, const Vector3f& position)
{
    Matrix4x4f m;
    m.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        const float* r = kCubeFaceRows[face][row];
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = r[column];
        // Minus the row's dot product with the position, which moves the camera to the origin. For
        // +X and a camera at (5, 2, 3) the last column is (3, 2, 5), and the point (6, 2, 3), one
        // unit ahead, lands at (0, 0, -1).
        m.Get(row, 3) = -(r[0] * position.x + r[1] * position.y + r[2] * position.z);
    }
    return m;
}
} // namespace

// Draws straight into the faces of the render texture, so nothing is read back and the device must
// be able to render to a cube map.
bool Camera::RenderToCubemapTarget(RenderTexture* target, int faceMask)
{
    if (!target || target->GetDimension() != kTexDimCube)
    {
        ErrorStringObject("Render texture must be a cubemap", GetInstanceID());
        return false;
    }
    if (!IsGfxDevice() || !RenderTexture::IsEnabled() || !GetGraphicsCaps().hasRenderToCubemap)
        return false;
    return RenderCubeFaces(target, faceMask, nullptr);
}

// Needs no cube-map rendering on the device: each face is drawn into one flat temporary and read
// back from there into the cube map.
bool Camera::RenderToCubemap(Cubemap* cubemap, int faceMask)
{
    if (!cubemap)
    {
        ErrorStringObject("Cubemap is null", GetInstanceID());
        return false;
    }
    const TextureFormat format = cubemap->GetTextureFormat();
    if (format != kTexFormatARGB32 && format != kTexFormatRGB24)
    {
        ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", GetInstanceID());
        return false;
    }
    if (!IsGfxDevice() || !RenderTexture::IsEnabled())
        return false;
    GetRenderersInterface().UpdateAllRenderers();
    const int size = cubemap->GetDataWidth();
    RenderTextureInterface& pool = GetRenderTextureInterface();
    Texture* temporary = pool.GetTempBuffer(size, size, kDepthFormat16, kRTFormatARGB32, 0, 0, 1);
    RenderTexture* target = AsRenderTexture(temporary);
    if (!target)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture",
                          GetInstanceID());
        return false;
    }
    const bool rendered = RenderCubeFaces(target, faceMask, cubemap);
    // Given back whether or not the faces were rendered. Neither the pool nor the texture belongs
    // to the camera, so this holds even if a script destroyed it.
    pool.ReleaseTempBuffer(temporary);
    // Mip maps are built once, after all the requested faces have been read, and not at all if the
    // render failed.
    if (rendered)
        cubemap->RebuildMipMapsAndUpload();
    return rendered;
}

// Borrows the camera for up to six renders: the fields it overrides are kept in locals and written
// back at the end. An exit that leaves the camera alive has to pass through that restoring part.
// With readBack the target is a flat texture, otherwise it is the cube itself.
bool Camera::RenderCubeFaces(RenderTexture* target, int faceMask, Cubemap* readBack)
{
    CameraRenderState saved;
    SaveCameraRenderState(saved);
    GetCameraRegistryInterface().SetCurrentCamera(this);

    // The cube is the target only for these renders: the registry keeps
    // the camera where its own target lists it.
    const PPtr<RenderTexture> savedTarget = m_TargetTexture;
    const int savedPath = m_RenderingPath;
    const float savedFov = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    const int savedFace = m_CubeFace;
    m_TargetTexture = PPtr<RenderTexture>(target->GetInstanceID());
    // Current before the first face's render too: what binds the target
    // again ahead of the set-up (after the depth textures) finds the cube.
    m_CurrentTarget = target;
    // Ninety degrees at an aspect of 1 makes each frustum exactly as wide and high as a cube face,
    // so six of them meet edge to edge. The implicit aspect is off so that 1.0 counts as set
    // explicitly.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    SetProjectionDirty();
    // Forward rendering replaces the pre-pass here, which also avoids the intermediate target that
    // UsesIntermediateTarget demands for that path.
    if (GetRenderingPath() == kRenderPathPrePass)
        m_RenderingPath = kRenderPathForward;

    GfxDevice& device = GetGfxDevice();
    bool begunHere = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        begunHere = true;
    }
    const bool valid = device.IsValidState();
    if (valid)
    {
        const Vector3f position = GetPosition();
        const int size = target->GetDataWidth();
        if (readBack)
            RenderTexture::SetActive(target, 0, -1, 0);
        for (int face = 0; face < 6; ++face)
        {
            // Bit n selects face n: a mask of 5 has bits 0 and 2 set and renders +X and +Y.
            if ((faceMask & (1 << face)) == 0)
                continue;
            m_CubeFace = face;
            if (!readBack)
                RenderTexture::SetActive(target, 0, face, 0);
            device.SetRevertBackfacing(true);
            SetWorldToCameraMatrix(CubeFaceWorldToCamera(face, position));
            // A new output for each face, because every face looks in another direction and sees
            // other objects.
            CullingOutput output;
            const int selfID = GetInstanceID();
            // A failed cull alone does not end the loop, since Cull also answers false for a
            // camera that still exists; only its destruction does. When Cull fails, Render is not
            // called.
            if ((!Cull(nullptr, std::string(), output) || !Render(output, kRenderFlagStandalone)) &&
                !CameraExists(selfID))
            {
                // A script destroyed the camera: nothing of it is restored.
                RestoreCameraRenderState(saved);
                device.SetRevertBackfacing(false);
                if (begunHere)
                    device.EndFrame();
                return false;
            }
            // Has to happen before the next face, which is drawn into the same temporary texture.
            if (readBack)
                readBack->ReadPixels(face, 0, 0, size, size, 0, 0, device.IsProjectionFlipped(), false);
        }
    }

    // Restored also when the device could not render: a camera left with
    // the cube's view and target would draw the next frames wrongly.
    m_FieldOfView = savedFov;
    m_RenderingPath = savedPath;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    m_CubeFace = savedFace;
    ResetWorldToCameraMatrix();
    SetProjectionDirty();
    m_TargetTexture = savedTarget;
    // Follows the restored m_TargetTexture, from which it is read; in the other order it would
    // keep pointing at the cube.
    m_CurrentTarget = GetTargetTexture();
    RestoreCameraRenderState(saved);
    device.SetRevertBackfacing(false);
    if (begunHere)
        device.EndFrame();
    return valid;
}

// --- Stereo renders -----------------------------------------------------------------------------

namespace
{
// What each eye's view is made from, taken before either eye changes the
// camera.
struct StereoParams
{
    Vector3f position;
    Vector3f viewRow0;
    float separation;
    float convergence;
    float nearClip;
    float farClip;
    float fieldOfView;
    float aspect;
};

// A temporary eye texture from the pool: the part of the composed frame
// one eye fills (half the width side by side, half the height top-bottom),
// in half floats for HDR and with sRGB writes in linear colour space.
Texture* GetStereoEyeTexture(int width, int height, bool hdr, bool linear, bool sideBySide, bool topBottom)
{
    // A frame of 1920 by 1080 gives 960 by 1080 side by side and 1920 by 540 top-bottom. The
    // division drops an odd pixel, and the minimum of 1 further down keeps a tiny view from ending
    // up with a side of 0.
    if (sideBySide)
        width /= 2;
    if (topBottom)
        height /= 2;
    return GetRenderTextureInterface().GetTempBuffer(std::max(width, 1), std::max(height, 1), kDepthFormat24,
                                                     hdr ? kRTFormatARGBHalf : kRTFormatARGB32, 0, linear ? 2 : 0, 1);
}

// If the pool gave no texture for an eye, the device receives a default handle instead of one from
// a null pointer.
RenderSurfaceHandle EyeSurface(Texture* eye)
{
    RenderTexture* target = AsRenderTexture(eye);
    return target ? target->GetColorSurfaceHandle() : RenderSurfaceHandle();
}
} // namespace

void Camera::RenderStereoDefault(int renderFlags)
{
    RenderStereo(renderFlags, GetGfxDevice().GetStereoMode());
}

// Renders the camera twice into temporary textures, with the view and projection shifted for each
// eye, then hands both colour surfaces to the device and restores the camera.
void Camera::RenderStereo(int renderFlags, int stereoMode)
{
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    const StereoParams params = {GetPosition(),      Vector3f(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2)),
                                 m_StereoSeparation, m_StereoConvergence,
                                 m_NearClip,         m_FarClip,
                                 m_FieldOfView,      m_Aspect};
    const float savedAspect = m_Aspect;
    if (stereoMode == 8 && GetPixelHeight() != 0)
    {
        // In this mode the eye textures have half the height, and the aspect is taken from that:
        // 1920 by 1080 gives 1920 / 540, about 3.56. The test for a height of zero guards this
        // division.
        m_Aspect = float(GetPixelWidth()) / (float(GetPixelHeight()) * 0.5f);
        SetProjectionDirty();
    }
    const float aspect = m_Aspect;

    // Copies, not references: the setters in the loop overwrite the camera's matrices, and the
    // second eye must start from the same values as the first.
    const Matrix4x4f savedView = GetWorldToCameraMatrix();
    const Matrix4x4f savedProjection = GetProjectionMatrix();
    const bool implicitView = m_ImplicitWorldToCameraMatrix;
    const bool implicitProjection = m_ImplicitProjectionMatrix;
    const bool implicitCulling = m_ImplicitCullingMatrix;
    const Matrix4x4f savedCulling = m_CullingProjection;
    const bool linear = GetActiveColorSpace() == kLinearColorSpace;
    Texture* eyes[2];
    for (Texture*& eye : eyes)
        eye = GetStereoEyeTexture(GetPixelWidth(), GetPixelHeight(), UsesHDR(), linear, stereoMode == 2,
                                  stereoMode == 4 || stereoMode == 8);

    GfxDevice& device = GetGfxDevice();
    const PPtr<RenderTexture> savedTarget = m_TargetTexture;
    const float halfSeparation = params.separation / 2.0f;
    // Half the height of the near plane: a field of view of 60 degrees and a near distance of 0.3
    // give tan(30 degrees) * 0.3, about 0.173. Multiplied by the aspect it becomes half the width.
    const float halfHeight = std::tan(params.fieldOfView * 0.5f * 3.1415927f / 180.0f) * params.nearClip;
    for (int i = 0; i < 2; ++i)
    {
        const float eye = i == 0 ? -1.0f : 1.0f;
        Matrix4x4f eyeView = savedView;
        eyeView.Get(0, 3) += eye * halfSeparation;
        Matrix4x4f eyeProjection = savedProjection;
        eyeProjection.Get(0, 2) +=
            eye * -(halfSeparation * params.nearClip / params.convergence) / (halfHeight * aspect);
        SetWorldToCameraMatrix(eyeView);
        SetProjectionMatrix(eyeProjection);
        CullingOutput output;
        const int selfID = GetInstanceID();
        const bool culled = CullForFrame(output);
        // A failed cull may only mean an inactive camera, so existence is asked separately before
        // any member is read again.
        bool exists = culled || CameraExists(selfID);
        // Skips only this eye; the restoring part after the loop still runs for a camera that a
        // script has disabled.
        if (exists && !GetEnabled())
            continue;
        if (exists)
        {
            RenderTexture* target = AsRenderTexture(eyes[i]);
            // Render reads the target through this member, so each eye has to be in place before
            // the call. An ID of 0 stands for no target texture.
            m_TargetTexture = PPtr<RenderTexture>(target ? target->GetInstanceID() : 0);
            m_CurrentTarget = target;
            if (linear)
                device.SetSRGBWrite(true);
            exists = Render(output, renderFlags | (i == 0 ? kRenderFlagStereoLeft : kRenderFlagStereoRight));
        }
        if (!exists)
        {
            // A script destroyed the camera: the eyes go back to the pool.
            for (Texture* texture : eyes)
                if (texture)
                    GetRenderTextureInterface().ReleaseTempBuffer(texture);
            return;
        }
        GetGUIStateInterface().Repaint();
    }

    m_TargetTexture = savedTarget;
    m_CurrentTarget = GetTargetTexture();
    // The second eye's texture may still be bound and is about to return to the pool, so the
    // camera's own target is bound again first.
    BindTargets();
    m_Aspect = savedAspect;
    // A view or projection that was computed is reset and not set to its saved value; setting it
    // would turn it into a fixed matrix that no longer follows the camera.
    if (implicitView)
        ResetWorldToCameraMatrix();
    else
        SetWorldToCameraMatrix(savedView);
    if (implicitProjection)
        ResetProjectionMatrix();
    else
        SetProjectionMatrix(savedProjection);
    // Written after the setters and resets above, so that whatever those do to the culling state
    // does not last.
    m_ImplicitCullingMatrix = implicitCulling;
    m_CullingProjection = savedCulling;
    SetProjectionDirty();
    // The surfaces are handed over while the textures are still held here; the pool gets them back
    // only afterwards.
    device.SetStereoEyeSurfaces(EyeSurface(eyes[0]), EyeSurface(eyes[1]));
    for (Texture* eye : eyes)
        if (eye)
            GetRenderTextureInterface().ReleaseTempBuffer(eye);
}
