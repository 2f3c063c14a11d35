#pragma once

// Camera (class 20, base Behaviour): one view of the scene. Where it looks
// from (its transform), how it projects (perspective, orthographic or an
// explicit matrix), which part of the screen or which render texture it
// fills, what it clears, which layers it sees, and with which rendering
// path and HDR it renders.
//
// Matrices follow OpenGL conventions (column-major, the view looking down
// -z, clip z from -1 to 1) and are computed lazily behind dirty flags: a
// transform change dirties the view and the world-to-clip matrix, a
// projection input the projection and the world-to-clip matrix. An explicit
// matrix (set by script) is returned as stored until it is reset.
// Rectangles have a bottom-left origin, in pixels of the game window (the
// camera registry's) or of the target.
//
// While enabled in an active game object the camera is listed by the camera
// registry (CameraRegistryInterface). Main thread only. Misuse of the target
// buffers is reported with the engine's messages and changes nothing.

#include <string>

#include "Runtime/Camera/CullingOutput.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Cubemap;
class Material;
class RenderTexture;
class Shader;
class Texture;

// This header sees the render texture class only by declaration: references
// to it are typed by name and resolved as textures.
template <class T>
struct PPtrClassName;
template <>
struct PPtrClassName<RenderTexture>
{
    static const char* Get() { return "RenderTexture"; }
};

enum CameraClearFlags
{
    kCameraClearSkybox = 1,
    kCameraClearSolidColor = 2,
    kCameraClearDepth = 3,
    kCameraClearNothing = 4
};

// Flags of Camera::Render and Camera::SetupRender.
enum
{
    kRenderFlagStandalone = 0x01,         // image effects, flares and GUI even for a disabled camera
    kRenderFlagSetRenderTarget = 0x02,    // bind the targets and set the viewport
    kRenderFlagPrepareImageFilters = 0x04,
    kRenderFlagDontRestoreRenderState = 0x08,
    kRenderFlagSetRenderTargetFinal = 0x10,
    kRenderFlagExplicitShaderReplace = 0x20, // no render messages and no GUI layer
    kRenderFlagStereoLeft = 0x40,
    kRenderFlagStereoRight = 0x80
};

struct CameraRenderLoop;

enum
{
    kDepthTextureModeDepth = 1,
    kDepthTextureModeDepthNormals = 2
};

class Camera : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Camera;
    static const char* GetClassStringStatic() { return "Camera"; }
    static const char* GetTypeString() { return "Camera"; }
    static constexpr int kMaxColorBuffers = 4;

    Camera(MemoryLabel label, ObjectCreationMode creationMode);
    ~Camera() override;

    // Object and behaviour slots.
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // "OnTransformChanged".
    void TransformChanged();

    // --- Properties ---------------------------------------------------------
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float distance);
    float GetFar() const { return m_FarClip; }
    void SetFar(float distance);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    // Turns the implicit aspect off.
    void SetAspect(float aspect);
    // From the pixel rectangle (1 for a zero height); implicit again.
    void ResetAspect();
    bool IsImplicitAspect() const { return m_ImplicitAspect; }
    const ColorRGBA& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBA& color) { m_BackGroundColor = color; }
    int GetClearFlags() const { return int(m_ClearFlags); }
    void SetClearFlags(int flags) { m_ClearFlags = uint32_t(flags); }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask.m_Bits; }
    void SetEventMask(uint32_t mask) { m_EventMask.m_Bits = mask; }
    float GetDepth() const { return m_Depth; }
    // A listed camera is listed again, so the registry's order follows.
    void SetDepth(float depth);
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The pixel rectangle, converted against the target rectangle.
    void SetScreenViewportRect(const Rectf& pixelRect);
    int GetRenderingPathRequested() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    bool GetClearStencilAfterLightingPass() const { return m_ClearStencilAfterLightingPass; }
    void SetClearStencilAfterLightingPass(bool clear) { m_ClearStencilAfterLightingPass = clear; }
    float GetStereoSeparation() const { return m_StereoSeparation; }
    void SetStereoSeparation(float separation) { m_StereoSeparation = separation; }
    float GetStereoConvergence() const { return m_StereoConvergence; }
    void SetStereoConvergence(float convergence) { m_StereoConvergence = convergence; }
    uint32_t GetTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(uint32_t display) { m_TargetDisplay = display; }
    void SetReplacementShader(PPtr<Shader> shader, const std::string& tag);
    void ResetReplacementShader();
    PPtr<Shader> GetReplacementShader() const { return m_ReplacementShader; }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    // --- Image filters (the script effects of this camera's game object) ----
    void AddImageFilter(const CameraImageFilter& filter) { m_ImageFilters.AddFilter(filter); }
    void RemoveImageFilter(const CameraImageFilter& filter) { m_ImageFilters.RemoveFilter(filter); }
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    // One chain of the camera's filters into its target texture: the opaque
    // one after the opaque queues (its output becomes the current target),
    // the final one at the end of the render.
    void RenderImageFilters(bool opaqueOnly);

    // --- Matrices -----------------------------------------------------------
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    // An explicit view; the implicit one again with Reset.
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    // An explicit projection; without an oblique near plane it is the
    // culling projection too.
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    bool IsImplicitWorldToCameraMatrix() const { return m_ImplicitWorldToCameraMatrix; }
    bool IsImplicitProjectionMatrix() const { return m_ImplicitProjectionMatrix; }
    bool IsImplicitCullingMatrix() const { return m_ImplicitCullingMatrix; }
    const Matrix4x4f& GetCullingProjection() const { return m_CullingProjection; }
    Matrix4x4f GetProjectionMatrixWithNear(float nearPlane) const;
    Matrix4x4f GetProjectionMatrixWithPlanes(float nearPlane, float farPlane) const;
    float GetProjectionNear() const;
    float GetProjectionFar() const;

    // --- Rectangles ---------------------------------------------------------
    Rectf GetRenderTargetRect(bool ignoreWindowOffset) const;
    // The pixel rectangle, clipped to the target rectangle.
    Rectf GetScreenViewportRect(bool ignoreWindowOffset = false) const;
    Rectf GetCameraTargetRect() const;
    int GetPixelWidth() const { return int(GetScreenViewportRect().width); }
    int GetPixelHeight() const { return int(GetScreenViewportRect().height); }

    // --- Conversions (screen: window pixels; viewport: 0-1 over the pixel
    // rectangle; z: the distance along the view direction) -------------------
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f WorldToScreenPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& point) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, bool* ok = nullptr) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point) const;
    Ray ScreenPointToRay(const Vector2f& point) const;
    Ray ViewportPointToRay(const Vector2f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point) const;
    float GetFarPlaneWidth() const;
    Vector3f GetPosition() const;

    // --- Targets --------------------------------------------------------------
    Texture* GetTargetTexture() const;
    // The texture's size drives the target rectangle (the render texture's
    // surfaces are made by the render-texture class); null returns to the
    // back buffer.
    void SetTargetTexture(Texture* texture);
    // Colour buffers 1-4 and the depth buffer (an invalid handle stands for
    // the back buffer), all of one kind and one size, each with its texture
    // (null for the screen).
    void SetTargetBuffers(int count, const RenderSurfaceHandle* colorBuffers, const Texture* const* colorTextures,
                          RenderSurfaceHandle depthBuffer, const Texture* depthTexture);
    void SetTargetBuffersInternal(Texture* targetTexture, int count, const RenderSurfaceHandle* colorBuffers,
                                  RenderSurfaceHandle depthBuffer, Texture* buffersTexture);
    int GetColorBufferCount() const { return m_ColorBufferCount; }
    RenderSurfaceHandle GetColorBuffer(int index) const { return m_ColorBuffers[index]; }
    RenderSurfaceHandle GetDepthBuffer() const { return m_DepthBuffer; }
    bool GetStereoEnabled() const;

    // --- Rendering path and HDR -----------------------------------------------
    int GetRenderingPath() const;
    bool UsesHDR() const;
    // Culling and rendering skip an invalid camera silently.
    bool IsValid() const;

    // --- Culling ----------------------------------------------------------------
    void CalculateSceneCullingParameters(SceneCullingParameters& parameters) const;

    // Everything a copy takes but HDR and the culling projection.
    void CopyFrom(const Camera& other);

    // --- Rendering (CameraRender.cpp) ------------------------------------------
    // Script renders: flags 5 (7 with occlusion culling), with a replacement
    // shader and tag name.
    bool Cull(Shader* replacementShader, const std::string& replacementTag, CullingOutput& output);
    // The frame's culling: flags 4 (6 with occlusion culling).
    bool CullForFrame(CullingOutput& output);
    // False when culling would recurse ("Recursive culling with the same
    // camera is not possible.") or the camera is invalid.
    bool CullWithParameters(const CameraCullingParameters& parameters, CullingOutput& output);
    // Draws a culled output; a camera that is rendering already warns and
    // draws nothing. False when a script the render called destroyed the
    // camera: the render ended there, and the caller touches it no more
    // (the culling operations answer false then too).
    bool Render(CullingOutput& output, int renderFlags);
    // The scripted renders: update, cull and render now, saving and
    // restoring the device's view state unless kRenderFlagDontRestoreRenderState.
    void StandaloneRender(int renderFlags, Shader* replacementShader, const std::string& replacementTag);
    void SetupAsCurrent();
    // The faces of a cube map seen from the camera's position, those whose
    // bit is set in faceMask (bit 0 +X, then -X, +Y, -Y, +Z, -Z), each with
    // a 90-degree square view: into a cube render texture, or through a
    // temporary render texture read back into a Cubemap's faces. The
    // camera's target, path, field of view, aspect and view come back as
    // they were. A texture of the wrong kind or format is reported and
    // answers false; a device that cannot render them answers false
    // Both eyes of a stereo device, each from the camera shifted by half
    // the separation along its x axis with the projection skewed to meet at
    // the convergence distance, into an eye texture of the pool that the
    // device composes at the end of the frame. Stereo modes: 2 side by
    // side, 4 top-bottom, 8 frame packing. The camera's matrices, aspect
    // and target come back as they were.
    void RenderStereo(int renderFlags, int stereoMode);
    void RenderStereoDefault(int renderFlags);
    // silently.
    bool RenderToCubemapTarget(RenderTexture* target, int faceMask);
    bool RenderToCubemap(Cubemap* cubemap, int faceMask);
    void SetupRender(int renderFlags);
    // The render messages around the loop (or `custom` with the loop);
    // false, as Render, when a message's script destroyed the camera.
    // Renderers the messages disable or destroy leave the output.
    typedef void (*CustomRenderFunction)(Camera& camera, CameraRenderLoop* loop, CullingOutput& output);
    bool DoRender(CullingOutput& output, CustomRenderFunction custom, int renderFlags);
    void SetCameraShaderProps();
    // The depth and depth-normals textures the depth texture mode asks for
    // (the deferred path makes its own), drawn with the hidden
    // "Hidden/Camera-DepthTexture" and "Hidden/Camera-DepthNormalTexture"
    // by tag "RenderType"; they live until the render ends.
    void RenderDepthTextures(const CullingOutput& output);
    Texture* GetDepthTexture() const { return m_DepthTexture; }
    Texture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // Back to the pool (the end of a render).
    void ReleaseDepthTextures();
    // The pixel rectangle cleared by the clear flags; the skybox after it
    // for clear flags 1 (Clear only).
    void Clear();
    void ClearNoSkybox(bool colorOnly);
    Material* GetSkyboxMaterial();
    bool UsesIntermediateTarget() const;
    bool RendersDirectlyToBackBuffer(bool intermediate) const;
    Texture* GetCurrentTargetTexture() const { return m_CurrentTarget; }
    void SetCurrentTargetTexture(Texture* texture) { m_CurrentTarget = texture; }
    CameraRenderLoop* GetRenderLoop() const { return m_RenderLoop; }
    bool IsCulling() const { return m_IsCulling; }
    bool IsRendering() const { return m_IsRendering; }

private:
    void SetProjectionDirty()
    {
        m_DirtyProjectionMatrix = true;
        m_DirtyWorldToClipMatrix = true;
    }
    void ReaddToRegistry();
    void BindTargets();
    // The masked faces into `target` (its faces, or the whole texture read
    // back into `readBack`'s faces after each render).
    bool RenderCubeFaces(RenderTexture* target, int faceMask, Cubemap* readBack);
    int ClearFlagsToDeviceFlags(bool withSkybox) const;
    void ClearRect(int deviceFlags);
    void WarnAboutHDR() const;
    float ComputeImplicitAspect() const;
    // The hidden shader by name, else the built-in resource of that file name.
    void RenderDepthTexture(const CullingOutput& output, Texture*& slot, int format, const char* shaderName,
                            const char* resourceName, const ColorRGBA& clearColor, const char* globalName);

    mutable Matrix4x4f m_WorldToCameraMatrix;
    mutable Matrix4x4f m_ProjectionMatrix;
    mutable Matrix4x4f m_WorldToClipMatrix;
    Matrix4x4f m_CullingProjection;
    PPtr<RenderTexture> m_TargetTexture;
    RenderSurfaceHandle m_ColorBuffers[kMaxColorBuffers];
    int m_ColorBufferCount = 1;
    RenderSurfaceHandle m_DepthBuffer;
    Texture* m_BuffersTexture = nullptr;
    Texture* m_CurrentTarget = nullptr;
    Texture* m_DepthTexture = nullptr;        // temporary, during a render
    Texture* m_DepthNormalsTexture = nullptr; // temporary, during a render
    uint32_t m_TargetDisplay = 0;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    IntermediateRenderers m_IntermediateRenderers;
    ImageFilters m_ImageFilters;
    uint32_t m_ClearFlags = kCameraClearSkybox;
    ColorRGBA m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    BitField m_CullingMask;
    BitField m_EventMask;
    float m_Depth = 0.0f;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize = 5.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int m_RenderingPath = -1;
    float m_LayerCullDistances[32] = {};
    float m_Aspect = 1.0f;
    int m_TransparencySortMode = 0;
    int m_CubeFace = -1;
    int m_DepthTextureMode = 0;
    mutable bool m_DirtyWorldToCameraMatrix = true;
    mutable bool m_DirtyProjectionMatrix = true;
    mutable bool m_DirtyWorldToClipMatrix = true;
    bool m_ImplicitWorldToCameraMatrix = true;
    bool m_ImplicitProjectionMatrix = true;
    bool m_ImplicitCullingMatrix = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_OcclusionCulling = true;
    bool m_LayerCullSpherical = false;
    bool m_HDR = false;
    bool m_ClearStencilAfterLightingPass = false;
    float m_StereoSeparation = 0.022f;
    float m_StereoConvergence = 10.0f;
    CameraRenderLoop* m_RenderLoop = nullptr;
    bool m_IsCulling = false;
    bool m_IsRendering = false;
};

// A GUI element's camera rectangle: the camera's pixel rectangle without the
// window offset, or the game window's size without a camera.
Rectf GetCameraRect(const Camera* camera);

// Hands the class to the class table (replacing its placeholder): the field
// rename, the "OnTransformChanged" handler.
void RegisterCameraClass();
