// The light pre-pass loop.
//
// Targets: the normals buffer shares the camera target's depth when the
// camera draws into a render texture with depth; a window's depth buffer
// cannot be attached to another target, so with the back buffer the normals
// buffer has a depth-stencil surface of its own and the final pass clears
// and fills the window's depth again. The lights are drawn over the normals
// buffer's depth-stencil: a volume's back faces pass where the surface lies
// in front of them (the lighting shader's volume pass), and the stencil
// test skips the pixels of layers the light does not light. Outside a
// light's reach its term is zero, which leaves the light buffer as it was,
// so no pixel outside a volume changes.
//
// The depth texture is made by a pass of its own on the OpenGL kinds (their
// devices do not resolve depth into textures here) and on device kind 10,
// by a resolve of the depth buffer elsewhere.

#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Meshes/LightVolumeGeometry.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/RenderLoops/ReplacementRendering.h"
#include "Runtime/Camera/RenderLoops/ScreenSpaceShadows.h"
#include "Runtime/Camera/RenderLoops/ShadowMaps.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/VisibleLights.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ColorSpace.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Interfaces/LightsInterface.h"
#include "Runtime/Interfaces/QualitySettingsInterface.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightFunctions.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
enum
{
    kShaderVecLightShadowDataIndex = 46, // "_LightShadowData"
    kPrePassPathSlot = 3,
    kPrePassHideFlags = 13,
    kLightingVolumePass = 0,
    kLightingQuadPass = 1,
    kLightingHDRPassOffset = 2, // the HDR forms of the two passes
    kClearColorOnly = 1,
    kClearAllBuffers = 7
};

// The loop's own materials and meshes, by instance id so that a test's or
// a scene's teardown leaves no dangling pointer; made or found on first use.
struct PrePassResources
{
    int lightingMaterial = 0;
    int collectMaterial = 0;
    int combineMaterial = 0;
    int volumeMeshes[3] = {}; // made here when the built-in ones hold no geometry
};
PrePassResources s_Resources;

// The built-in volume mesh; the built-in resources file stores its meshes
// by name only, so a mesh without vertices is replaced by one made from
// the volume's geometry (kept, hidden).
Mesh* BuiltinMesh(const char* name)
{
    // The cast gives null both when nothing is found and when the object is not a mesh; both cases
    // go on to the made meshes below, just as a mesh without vertices does.
    Mesh* mesh = dynamic_cast<Mesh*>(GetBuiltinResourcesInterface().Find(int(ClassID::Mesh), name));
    if (mesh && mesh->GetVertexCount() > 0)
        return mesh;
    static const char* const kNames[3] = {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"};
    // The position in kNames is also the slot in s_Resources.volumeMeshes, so the two arrays must
    // keep the same length and order. A name outside the list falls out of the loop and yields
    // null, on which DrawLightVolume skips the light.
    for (int i = 0; i < 3; ++i)
    {
        if (std::strcmp(name, kNames[i]))
            continue;
        if (Mesh* made = dynamic_cast<Mesh*>(Object::FindByInstanceID(s_Resources.volumeMeshes[i])))
            return made;
        LightVolumeGeometry geometry;
        MakeLightVolumeByName(name, geometry);
        Mesh* made = CreateMeshFromCode();
        if (!made)
            return nullptr;
        made->SetHideFlags(kPrePassHideFlags);
        made->SetVertices(geometry.vertices.data(), int(geometry.vertices.size()));
        made->SetIndices32(geometry.indices.data(), int(geometry.indices.size()), 0, kTopologyTriangles);
        // The id is stored only once the mesh exists and is filled, so a failed creation leaves
        // the slot as it was and the next call tries again.
        s_Resources.volumeMeshes[i] = made->GetInstanceID();
        return made;
    }
    return nullptr;
}

void SetGlobalVector(const char* name, const Vector4f& value)
{
    GetGlobalProperties().SetVector(ShaderPropertyName(name), value);
}

void SetGlobalTexture(const char* name, Texture* texture)
{
    GetGlobalProperties().SetTexture(ShaderPropertyName(name), texture);
}

// Takes a linear texture from the pool, or returns null. With registerWithLoop the texture is put
// on the loop's list of temporary targets; without it the caller holds the texture and must either
// release it or register it later, as is done with the collected shadows.
RenderTexture* TakeTemporary(CameraRenderLoop& loop, int width, int height, int depth, int format,
                             bool registerWithLoop = true)
{
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, depth, RenderTextureFormat(format),
                                                                    0, RenderBufferManager::kReadWriteLinear, 1);
    // A texture the pool handed out but the device could not create still counts as taken, so it
    // goes back before the failure is reported.
    if (!texture || !RenderTexture::EnsureCreated(texture))
    {
        if (texture)
            GetRenderBufferManager().ReleaseTempBuffer(texture);
        return nullptr;
    }
    // The filter mode is set on each take, not just when a texture is new, so the result does not
    // depend on how a pooled texture was used before.
    texture->GetSettings().m_FilterMode = 0;
    texture->ApplySettings();
    if (registerWithLoop)
        loop.AddTempTarget(texture);
    return texture;
}

// Null covers two cases, no current target and a target that is not a render texture. Callers read
// null as having no depth surface to share.
RenderTexture* CameraTargetTexture(const Camera& camera)
{
    Texture* current = camera.GetCurrentTargetTexture();
    return current && current->IsDerivedFrom(int(ClassID::RenderTexture)) ? static_cast<RenderTexture*>(current)
                                                                            : nullptr;
}

// Binds a colour texture with the given depth surface (or its own).
void BindWithDepth(RenderTexture* colour, RenderSurfaceHandle depth)
{
    RenderSurfaceHandle surface = colour->GetColorSurfaceHandle();
    RenderTexture::SetActiveSurfaces(1, &surface, depth.IsValid() ? depth : colour->GetDepthSurfaceHandle(), colour,
                                     0, -1, 0);
    GetGfxDevice().SetViewport(0, 0, colour->GetDataWidth(), colour->GetDataHeight());
}

// Builds one state for front and back faces alike; operations not set here keep the defaults of
// GfxStencilState. The reference value is not part of the state but is given to SetStencilState,
// so the base pass can use a single state for all its objects and change just the value.
const DeviceStencilState* CreateStencil(bool enable, uint8_t readMask, uint8_t writeMask, int func, int passOp)
{
    GfxStencilState state;
    state.stencilEnable = enable ? 1 : 0;
    state.readMask = readMask;
    state.writeMask = writeMask;
    state.stencilFuncFront = state.stencilFuncBack = func;
    state.stencilPassOpFront = state.stencilPassOpBack = passOp;
    return GetGfxDevice().CreateStencilState(state);
}

// The working data of one run. The entries pointer looks into the opaque list, and subShaders is
// indexed the same way, so that list must not be sorted, grown or shrunk while the context is in
// use. For the same reason the list of remaining objects must be a different one, since the base
// pass appends to it while reading entries.
struct PrePassContext
{
    CameraRenderLoop& loop;
    Camera& camera;
    const RenderQueueEntry* entries;
    dynamic_array<int> subShaders; // per entry: the pre-pass sub-shader, -1 without
    dynamic_array<int> order;      // entry indices in pre-pass order
    // Layer to stencil bit, -1 for a layer without one. The base pass writes by this map and the
    // lights test by it, so it must not change between the two.
    int layerMap[32];
    // Grows in the base pass around the shadow receivers within shadow range, is padded once
    // before the lights, and then bounds what the shadow maps must cover. While it is invalid no
    // light gets shadows.
    MinMaxBounds receiverBounds;
    // Picks the light buffer's format and clear value, the lighting shader's passes and the
    // keyword of the final pass; these have to agree, so they all read this one flag.
    bool hdr = false;

    explicit PrePassContext(CameraRenderLoop& l)
        : loop(l), camera(*l.camera), entries(nullptr), subShaders(kMemTempAlloc), order(kMemTempAlloc)
    {
    }
};

// Decides the 64 bit of the object's stencil value. Probes count only if the scene has some and
// dual lightmaps are off; then an intermediate renderer counts at once, and other renderers when
// they use probes. With dual lightmaps, an object that has probes but no lightmap therefore
// returns false.
bool ObjectIsLightmappedOrProbeLit(const BaseRenderer& renderer)
{
    LightsInterface& lights = GetLightsInterface();
    return renderer.IsLightmapped() || (lights.HasLightProbes() && !lights.UsesDualLightmaps() &&
                                        (renderer.GetRendererType() == kRendererIntermediate ||
                                         renderer.GetUseLightProbes()));
}

// Tests the near side of the box, not its middle: the half-size projected on the view direction is
// taken off the depth. With a shadow distance of 100, a view direction of (0, 0, 1) and a
// half-size of 5, depth 120 gives 115 and is beyond, while depth 104 gives 99 and is not. Without
// culling data nothing is beyond.
bool BeyondShadowRange(const CameraRenderLoop& loop, const RenderQueueEntry& entry)
{
    const ShadowCasterCullingData* data = loop.shadowCullData;
    if (!data)
        return false;
    const AABB& bounds = entry.node->transform.worldAABB;
    const Vector3f& e = bounds.GetExtent();
    const Vector3f& v = data->viewDirection;
    const float extentAlongView = std::fabs(v.x) * e.x + std::fabs(v.y) * e.y + std::fabs(v.z) * e.z;
    return entry.viewDepth - extentAlongView > data->shadowDistance;
}

// The base pass: normals (and stencil) of every pre-pass object.
RenderTexture* RenderPrePassBase(PrePassContext& context, RenderQueueList& remaining)
{
    CameraRenderLoop& loop = context.loop;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* target = CameraTargetTexture(context.camera);
    const bool sharesDepth = target && target->GetDepthSurfaceHandle().IsValid();
    // A depth surface is made only if the camera's own cannot be used; the same test picks the
    // surface to bind and the buffers to clear.
    RenderTexture* normals =
        TakeTemporary(loop, -1, -1, sharesDepth ? kDepthFormatNone : kDepthFormat24, 0);
    if (!normals)
        return nullptr;
    BindWithDepth(normals, sharesDepth ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle());
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A camera that clears nothing still needs the depth already in its target, so there just the
    // colour is cleared. A depth surface of the buffer's own holds nothing worth keeping and is
    // cleared in full.
    const bool colourOnly = sharesDepth && context.camera.GetClearFlags() == kCameraClearNothing;
    device.Clear(colourOnly ? kClearColorOnly : kClearAllBuffers, zero, 1.0f, 0);
    device.SetViewMatrix(loop.worldToCamera.GetPtr());

    // The test always passes and the reference value replaces what is there, so the stencil ends
    // up describing the front-most object at each pixel. The write mask 0xEF leaves the bit of
    // value 16 untouched.
    const DeviceStencilState* stencil = CreateStencil(true, 0xFF, 0xEF, kFuncAlways, kStencilOpReplace);
    const ShadowCasterCullingData* shadowData = loop.shadowCullData;
    BatchRenderer batch;
    const VertexChannelBindings* channels = nullptr;
    const Material* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    // No pass has index -1, so the first object can never match the previous state and always sets
    // up its own.
    int previousSub = -1, previousPass = -1, previousStencil = -1, previousType = -1;
    float previousScale = 0.0f, previousFade = 0.0f;
    for (int index : context.order)
    {
        const RenderQueueEntry& entry = context.entries[index];
        const VisibleRendererNode& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        const int sub = context.subShaders[size_t(index)];
        const bool inRange = !shadowData || IsInShadowRange(*shadowData, node.transform.worldAABB);
        if (sub < 0)
        {
            // Objects without a pre-pass sub-shader are not drawn here, but they can still receive
            // shadows, so they widen the receiver bounds before they are handed on.
            if (inRange && renderer.GetReceiveShadows())
                context.receiverBounds.EncapsulateAABB(node.transform.worldAABB);
            remaining.push_back(entry);
            continue;
        }
        const SubShader& subShader = entry.shader->GetParsedForm()->GetSubShader(size_t(sub));
        SetupObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
        const int stencilValue = PrePassObjectStencil(context.layerMap, renderer.GetLayer(),
                                                      ObjectIsLightmappedOrProbeLit(renderer),
                                                      BeyondShadowRange(loop, entry));
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            // The upper 16 bits of the word hold the light mode; the lower half plays no part in
            // the choice.
            if ((subShader.GetPass(size_t(p))->GetLightModeWord() >> 16) != kLightModePrePassBase)
                continue;
            // The stencil value is part of the comparison because one batch is drawn with one
            // reference value. The previous scale and fade are stored only when a batch starts, so
            // members are compared with its first object and small differences cannot add up:
            // after a fade of 0.50, 0.55 joins the batch and 0.57 starts a new one.
            const bool sameState = entry.material == previousMaterial && entry.shader == previousShader &&
                                   sub == previousSub && p == previousPass && stencilValue == previousStencil &&
                                   node.transform.transformType == previousType &&
                                   std::fabs(node.transform.invScale - previousScale) < 0.000001f &&
                                   std::fabs(node.lodFade - previousFade) < 0.0625f;
            if (!sameState)
            {
                // Objects already queued belong to the old state, so they must be drawn before the
                // stencil and the pass change.
                batch.Flush();
                device.SetStencilState(stencil, stencilValue);
                // If the pass cannot be set, channels is null and stays so for the following
                // objects of the same state, which are then skipped without another try.
                channels = entry.material->SetPassWithShader(p, entry.shader, sub);
                previousMaterial = entry.material;
                previousShader = entry.shader;
                previousSub = sub;
                previousPass = p;
                previousStencil = stencilValue;
                previousType = node.transform.transformType;
                previousScale = node.transform.invScale;
                previousFade = node.lodFade;
            }
            if (inRange && renderer.GetReceiveShadows())
                context.receiverBounds.EncapsulateAABB(node.transform.worldAABB);
            if (channels)
                batch.Add(renderer, entry.subsetIndex, channels, node.transform.worldMatrix,
                          node.transform.transformType);
        }
    }
    // The loop flushes only on a change of state, so the last batch would never be drawn without
    // this call.
    batch.Flush();
    return normals;
}

// The depth texture by a pass of its own: the pre-pass objects' base passes
// into a depth render texture.
RenderTexture* RenderPrePassDepth(PrePassContext& context)
{
    // Draws the geometry a second time, one object after another without batching, using the same
    // sub-shader choice and the same passes as the base pass so that both cover the same surfaces.
    // Objects without a pre-pass sub-shader are left out here; DoPrePassRenderLoop may add them
    // afterwards through a replacement shader.
    GfxDevice& device = GetGfxDevice();
    RenderTexture* depth = TakeTemporary(context.loop, -1, -1, kDepthFormat24, kRTFormatDepth);
    if (!depth)
        return nullptr;
    RenderTexture::SetActive(depth, 0, -1, 0);
    device.SetViewport(0, 0, depth->GetDataWidth(), depth->GetDataHeight());
    const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    device.Clear(kClearAllBuffers, zero, 1.0f, 0);
    device.SetViewMatrix(context.loop.worldToCamera.GetPtr());
    for (int index : context.order)
    {
        const int sub = context.subShaders[size_t(index)];
        if (sub < 0)
            continue;
        const RenderQueueEntry& entry = context.entries[index];
        const VisibleRendererNode& node = *entry.node;
        SetupObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
        const SubShader& subShader = entry.shader->GetParsedForm()->GetSubShader(size_t(sub));
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            if ((subShader.GetPass(size_t(p))->GetLightModeWord() >> 16) != kLightModePrePassBase)
                continue;
            if (const VertexChannelBindings* channels = entry.material->SetPassWithShader(p, entry.shader, sub))
            {
                SetDeviceWorldMatrix(node.transform.worldMatrix, node.transform.transformType);
                node.renderer->Render(entry.subsetIndex, *channels);
            }
        }
    }
    return depth;
}

RenderTexture* ResolvePrePassDepth(PrePassContext& context, RenderSurfaceHandle depthSurface)
{
    // The destination is addressed by its colour surface handle although its format is depth. If
    // no texture can be taken, null is returned and nothing is resolved.
    RenderTexture* depth = TakeTemporary(context.loop, -1, -1, kDepthFormat24, kRTFormatDepth);
    if (depth)
        GetGfxDevice().ResolveDepthToTexture(depth->GetColorSurfaceHandle(), depthSurface);
    return depth;
}

// The view-space corners of the camera's far plane, bottom-left first
// counter-clockwise (the rays the quad lights and the shadow collection
// reconstruct positions along).
void FarPlaneCorners(const Camera& camera, Vector3f out[4])
{
    const float farPlane = camera.GetProjectionFar();
    const Matrix4x4f& projection = camera.GetProjectionMatrix();
    // Dividing by the two diagonal terms turns the projection back into half extents. With a far
    // plane of 100 and diagonal terms of 0.5 and 1, x is 200 and y is 100. The off-centre terms
    // are not read, so this holds for a symmetric perspective projection. View space looks along
    // negative z, hence the minus sign on the distance.
    const float x = farPlane / projection.Get(0, 0), y = farPlane / projection.Get(1, 1);
    out[0] = Vector3f(-x, -y, -farPlane);
    out[1] = Vector3f(x, -y, -farPlane);
    out[2] = Vector3f(x, y, -farPlane);
    out[3] = Vector3f(-x, y, -farPlane);
}

// A quad over the rectangle (0-1 of the viewport) at depth z of an
// orthographic unit projection, its normals the far-plane rays.
void DrawScreenQuad(const Camera& camera, const Rectf& rect, float z)
{
    GfxDevice& device = GetGfxDevice();
    // The quad needs its own projection and view, while callers go on drawing with the camera's,
    // so both are saved here and put back at the end.
    DeviceViewProjection saved;
    SaveDeviceViewProjection(saved);
    Matrix4x4f ortho;
    // Makes a viewport position from 0 to 1 directly usable as a vertex position. The planes at -1
    // and 100 leave room for the small negative z values the callers pass.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    Vector3f corners[4];
    FarPlaneCorners(camera, corners);
    const float xs[4] = {rect.x, rect.x + rect.width, rect.x + rect.width, rect.x};
    const float ys[4] = {rect.y, rect.y, rect.y + rect.height, rect.y + rect.height};
    device.ImmediateBegin(2);
    for (int i = 0; i < 4; ++i)
    {
        // The ray through this point of the screen.
        const float u = xs[i], v = ys[i];
        // Interpolates between the corners along the lower and upper edges by u, then between
        // those two points by v. With a left x of -200 and a right x of 200, u of 0.25 gives a ray
        // x of -100. A quad smaller than the screen thus carries the same rays as a full one at
        // the same pixels.
        const Vector3f bottom = corners[0] + (corners[1] - corners[0]) * u;
        const Vector3f top = corners[3] + (corners[2] - corners[3]) * u;
        const Vector3f ray = bottom + (top - bottom) * v;
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateTexCoordAll(u, v, 0.0f);
        device.ImmediateVertex(u, v, z);
    }
    device.ImmediateEnd();
    RestoreDeviceViewProjection(saved);
}

// Whether a light is drawn as a screen quad.
bool LightAsQuad(const VisibleLight& light)
{
    // A local light that reaches just one of the two planes is still drawn as a volume. The answer
    // goes both to the shader, as _LightAsQuad, and to the choice of geometry, so the two places
    // must use this same test.
    return light.light->GetType() == kLightTypeDirectional || (light.reachesNearPlane && light.reachesFarPlane);
}

void DrawLightVolume(const Camera& camera, const VisibleLight& light, Material& material, bool hdr)
{
    const Light& l = *light.light;
    // Slightly farther than the near plane: with a near distance of 0.3 the quad lies at z -0.3003
    // in the projection of DrawScreenQuad.
    const float nearZ = camera.GetProjectionNear() * 1.001f;
    // Both forms keep the same order of passes, so in HDR the volume pass becomes 0 + 2 = 2 and
    // the quad pass 1 + 2 = 3.
    const int passOffset = hdr ? kLightingHDRPassOffset : 0;
    if (LightAsQuad(light))
    {
        // A directional light has no bounds on the screen and covers it all; a local light is
        // limited to its screen rectangle. If the pass cannot be set, the light is left out.
        if (material.SetPass(kLightingQuadPass + passOffset))
            DrawScreenQuad(camera, l.GetType() == kLightTypeDirectional ? Rectf(0, 0, 1, 1) : light.screenRect,
                           -nearZ);
        return;
    }
    Mesh* mesh = nullptr;
    Matrix4x4f world;
    if (l.GetType() == kLightTypePoint)
    {
        mesh = BuiltinMesh(PointLightVolumeMeshName(light.screenRect.height));
        // The range is the scale on all three axes, so a mesh of unit radius grows to exactly the
        // light's reach. A sphere needs no rotation.
        const float r = l.GetRange();
        world.SetTRS(l.GetWorldPosition(), Quaternionf::identity(), Vector3f(r, r, r));
    }
    else
    {
        mesh = BuiltinMesh("pyramid.fbx");
        // Range divided by the cotangent is range times the tangent of the half angle, the half
        // width of the cone at its far end. With a range of 10, a half angle of 45 degrees gives
        // 10 and one of 30 degrees about 5.8.
        const float side = l.GetRange() / l.GetCotanHalfSpotAngle();
        Matrix4x4f lightToWorld = l.GetWorldToLocalMatrix();
        lightToWorld.Invert_Full();
        Matrix4x4f scale;
        scale.SetScale(Vector3f(side, side, l.GetRange()));
        // The scale acts first, in the light's own space, and only then is the pyramid turned and
        // moved into the world. The other order would stretch it along the world axes.
        world = lightToWorld * scale;
    }
    if (!mesh)
        return;
    if (const VertexChannelBindings* channels = material.SetPass(kLightingVolumePass + passOffset))
        DrawMeshNowMatrix(*channels, *mesh, world, -1);
}

// "_LightMatrix0" of a light: point cookies the world-to-light matrix,
// directional cookies its scale and offset by the cookie size, spot lights
// the perspective of the cone into (0.5, 0.5).
void SetLightMatrix(const Light& light)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const Matrix4x4f& worldToLight = light.GetWorldToLocalMatrix();
    switch (light.GetType())
    {
    case kLightTypePoint:
        matrix = worldToLight;
        break;
    case kLightTypeDirectional:
    {
        // A cookie size of 10 gives a scale of 0.1, so the light's axis lands on 0.5, the middle
        // of the cookie, and a point 5 units to the side on 1, its edge. The z scale of 0 flattens
        // the depth, since the cookie is the same all along the light.
        const float s = 1.0f / light.GetCookieSize();
        Matrix4x4f scaleOffset;
        scaleOffset.SetScale(Vector3f(s, s, 0.0f));
        scaleOffset.Get(0, 3) = scaleOffset.Get(1, 3) = 0.5f;
        matrix = scaleOffset * worldToLight;
        break;
    }
    case kLightTypeSpot:
    {
        Matrix4x4f projection;
        projection.SetPerspective(light.GetSpotAngle(), 1.0f, 0.0f, light.GetRange());
        Matrix4x4f scaleOffset;
        // The offset sits in the column multiplied by w, so it becomes 0.5 after the division. The
        // negative scale turns the axes round: a projected x of -1 ends at 1, 0 at 0.5 and 1 at 0.
        scaleOffset.SetScale(Vector3f(-0.5f, -0.5f, 1.0f));
        scaleOffset.Get(0, 3) = scaleOffset.Get(1, 3) = 0.5f;
        matrix = scaleOffset * projection * worldToLight;
        break;
    }
    default:
        break;
    }
    GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatLight, matrix);
}

// The main directional light's shadows in screen space: each pixel's
// position from the depth texture, its shadow term from the map (then the
// map goes back to the pool); soft shadows blurred.
RenderTexture* CollectPrePassShadows(PrePassContext& context, RenderTexture* map, const Light& light, bool soft)
{
    RenderBufferManager& pool = GetRenderBufferManager();
    Material* material = GetHiddenShaderMaterial(s_Resources.collectMaterial, "Hidden/Internal-PrePassCollectShadows",
                                        "Internal-PrePassCollectShadows.shader");
    RenderTexture* screen = material ? TakeTemporary(context.loop, -1, -1, kDepthFormatNone, 0, false) : nullptr;
    if (!screen)
    {
        // This function takes over the map, so it has to be released on the failing path too; the
        // caller replaces its own pointer with the result and could no longer do it.
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    // The screen-space argument is still false, because this pass reads the real shadow map. The
    // caller switches it to true once the collected texture stands in for the map.
    SetShadowKeywords(kLightTypeDirectional, light.GetShadowType(), false, soft);
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(screen, 0, -1, 0);
    device.SetViewport(0, 0, screen->GetDataWidth(), screen->GetDataHeight());
    // If the collecting pass cannot be set, the texture simply stays white.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device.Clear(kClearColorOnly, white, 1.0f, 0);
    SetGlobalTexture("_ShadowMapTexture", map);
    if (material->SetPass(0))
        DrawScreenQuad(context.camera, Rectf(0, 0, 1, 1), -0.1f);
    // The draw above samples the map, so it may go back to the pool only now. The global
    // _ShadowMapTexture still names it until the caller sets the collected texture in its place.
    pool.ReleaseTempBuffer(map);
    const ShadowSettings& shadows = light.GetShadowSettings();
    if (shadows.m_Type == 2 && soft)
        return BlurScreenShadows(screen, context.camera.GetFar(), shadows.m_Softness, shadows.m_SoftnessFade);
    return screen;
}

// The light's shadow map (for a directional light its collected
// screen-space texture) with the shadow keywords and parameters the
// lighting shader reads; null without shadows.
RenderTexture* RenderPrePassLightShadows(PrePassContext& context, const VisibleLight& visible,
                                         RenderTexture* lightBuffer, RenderTexture* normals, bool& screenSpace)
{
    // Set before the first return, so the caller can read it whatever happens.
    screenSpace = false;
    ShadowCasterCullingData* data = context.loop.shadowCullData;
    const Light& light = *visible.light;
    const QualityRenderValues quality = GetQualitySettingsInterface().GetRenderValues();
    if (!data || !visible.shadowEntry || light.GetShadowType() == 0 || !context.receiverBounds.IsValid() ||
        quality.shadows == 0 || !ShadowsSupported())
        return nullptr;
    const int type = light.GetType();
    // A quality level of 1 forces shadow type 1 whatever the light asks for; other non-zero levels
    // keep the light's own type. Level 0 has already returned above.
    const int shadowType = quality.shadows == 1 ? 1 : light.GetShadowType();
    const bool soft = SoftShadowsEnabled();
    GfxDevice& device = GetGfxDevice();
    // The previous light may have left its layer test on, which must not cut pixels out of the
    // shadow map or the collection. The caller sets this light's own test afterwards.
    device.SetStencilState(CreateStencil(false, 0xFF, 0xFF, kFuncAlways, kStencilOpKeep), 0);
    SetShadowKeywords(type, shadowType, false, soft);
    device.SetViewMatrix(context.loop.worldToCamera.GetPtr());
    Matrix4x4f matrices[4];
    RenderTexture* map = RenderLightShadowMap(*data, visible, context.receiverBounds, matrices);
    if (!map)
    {
        // The caller resets the shadow keywords only when it receives a texture, so the failing
        // paths after the keywords were set must reset them here.
        ResetShadowKeywords();
        return nullptr;
    }
    SetupShadowParams(light, *data, map, matrices[0], false);
    if (type == kLightTypeDirectional)
    {
        SetupCascadeSplitParams(matrices, data->splitDistances, data->splitSpheres);
        // From here on map means the collected screen texture; the original has been released by
        // the call, even if it returned null.
        map = CollectPrePassShadows(context, map, light, soft);
        if (!map)
        {
            ResetShadowKeywords();
            return nullptr;
        }
        screenSpace = true;
        SetShadowKeywords(type, shadowType, true, soft);
        SetGlobalTexture("_ShadowMapTexture", map);
    }
    // The shader gets the light that remains in full shadow: a strength of 0.8 is passed as 0.2
    // and a strength of 1 as 0.
    device.GetBuiltinParamValues().SetVectorParam(
        kShaderVecLightShadowDataIndex, Vector4f(1.0f - light.GetShadowSettings().m_Strength, 0.0f, 0.0f, 0.0f));
    // Drawing the map and collecting it changed the render target and the matrices. The light's
    // own draw comes next and needs the light buffer with the camera's projection and view again.
    BindWithDepth(lightBuffer, normals->GetDepthSurfaceHandle());
    device.SetProjectionMatrix(context.camera.GetProjectionMatrix());
    device.SetViewMatrix(context.loop.worldToCamera.GetPtr());
    return map;
}

void RenderPrePassLight(PrePassContext& context, const VisibleLight& visible, RenderTexture*& lightBuffer,
                        RenderTexture* normals, RenderTexture** screenShadows)
{
    Material* material = GetHiddenShaderMaterial(s_Resources.lightingMaterial, "Hidden/Internal-PrePassLighting",
                                        "Internal-PrePassLighting.shader");
    if (!material)
        return;
    GfxDevice& device = GetGfxDevice();
    const Light& light = *visible.light;
    // The buffer is made by the first light that gets this far and then shared through the
    // reference. Without any light it stays null, which RenderPrePassLighting handles.
    if (!lightBuffer)
    {
        const int format = context.hdr ? device.GetDefaultHDRRenderTextureFormat() : 0;
        lightBuffer = TakeTemporary(context.loop, -1, -1, kDepthFormatNone, format);
        if (!lightBuffer)
            return;
        BindWithDepth(lightBuffer, normals->GetDepthSurfaceHandle());
        // The starting value means no light: 0 in HDR and 1 otherwise. The small substitute buffer
        // and the black or white texture of the final pass follow the same rule and must change
        // together with it.
        const float clear[4] = {context.hdr ? 0.0f : 1.0f, context.hdr ? 0.0f : 1.0f, context.hdr ? 0.0f : 1.0f,
                                context.hdr ? 0.0f : 1.0f};
        device.Clear(kClearColorOnly, clear, 1.0f, 0);
    }
    const Vector3f position = light.GetWorldPosition();
    const float range = light.GetRange();
    // With a range of 10, w is 0.01, so the squared distance times w is 1 exactly at the light's
    // reach and no square root is needed. The range must not be zero.
    SetGlobalVector("_LightPos", Vector4f(position.x, position.y, position.z, 1.0f / (range * range)));
    const Vector3f direction = light.GetWorldDirection();
    SetGlobalVector("_LightDir", Vector4f(direction.x, direction.y, direction.z, 0.0f));
    const ColorRGBA color = light.GetFinalColor();
    SetGlobalVector("_LightColor", Vector4f(2.0f * color.r, 2.0f * color.g, 2.0f * color.b, 2.0f * color.a));
    SetGlobalTexture("_LightTextureB0", GetBuiltinAttenuationTexture());
    Texture* cookie = light.HasCookie() ? light.GetCookie() : nullptr;
    if (!cookie && light.GetType() == kLightTypeSpot)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            cookie = settings->GetDefaultSpotCookie();
    // The lighting shader multiplies a spot light by its cookie: one without
    // a cookie, or whose cookie holds no pixels (the built-in resources'
    // name-only one), is lit through white.
    if (light.GetType() == kLightTypeSpot && (!cookie || cookie->GetDataWidth() <= 0))
        cookie = GetBuiltinWhiteTexture();
    if (cookie)
        SetGlobalTexture("_LightTexture0", cookie);
    const bool quad = LightAsQuad(visible);
    GetGlobalProperties().SetFloat(ShaderPropertyName("_LightAsQuad"), quad ? 1.0f : 0.0f);
    SetLightMatrix(light);
    light.SetLightKeyword();
    bool screenSpace = false;
    // This call may change the target, matrices and stencil, so the stencil test and the view
    // matrix for the light's draw are set after it.
    RenderTexture* shadows = RenderPrePassLightShadows(context, visible, lightBuffer, normals, screenSpace);

    // Pixels of layers the light does not light are skipped; with the
    // light's lightmapping mode 1, only pixels of objects that are not
    // lightmapped are lit.
    const uint32_t layerMask = LightLayerStencilMask(context.layerMap, light.GetCullingMask());
    // A light's lightmapping mode counts only if the light really has been lightmapped; otherwise
    // it is treated as mode 0 and lights all objects. Area lights always count as mode 2.
    const int mode = light.GetType() == kLightTypeArea ? 2 : (light.GetActuallyLightmapped() ? light.GetLightmappingMode() : 0);
    // Example with mode 1 and an excluded layer on bit 2: the mask is 64 + 4 = 68 and the
    // reference 64. A plain object holds 192, and 192 & 68 is 64, so it is lit. On the excluded
    // layer it holds 196, which gives 68, and a lightmapped object holds 128, which gives 0; both
    // are skipped. Any mode other than 0 takes this path.
    const uint32_t testMask = (mode == 0 ? 0u : 64u) | layerMask;
    // The write mask is 0 because the lights that follow test the same values. With nothing to
    // test the stencil is switched off altogether.
    const DeviceStencilState* stencil =
        CreateStencil(testMask != 0, uint8_t(testMask), 0, testMask != 0 ? kFuncEqual : kFuncAlways, kStencilOpKeep);
    device.SetStencilState(stencil, mode == 0 ? 0 : 64);
    device.SetViewMatrix(context.loop.worldToCamera.GetPtr());
    DrawLightVolume(context.camera, visible, *material, context.hdr);
    if (shadows)
    {
        ResetShadowKeywords();
        // The main light's collected texture is the loop's output; a local
        // light's map served its one draw.
        if (screenSpace && screenShadows)
        {
            *screenShadows = shadows;
            // The collected texture was taken without registering it, so it is put on the loop's
            // list now that it outlives this call. A further directional light passes no output
            // pointer, and its texture goes straight back to the pool.
            context.loop.AddTempTarget(shadows);
        }
        else
            GetRenderBufferManager().ReleaseTempBuffer(shadows);
    }
}

RenderTexture* RenderPrePassLighting(PrePassContext& context, RenderTexture* normals, RenderTexture* depth,
                                     const VisibleLightSet& lights, RenderTexture*& screenShadows)
{
    GfxDevice& device = GetGfxDevice();
    // Gives flat receivers some thickness: a ground plane with y from 0 to 0 becomes -0.01 to
    // 0.01.
    context.receiverBounds.m_Min = context.receiverBounds.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
    context.receiverBounds.m_Max = context.receiverBounds.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    if (depth)
        SetGlobalTexture("_CameraDepthTexture", depth);
    SetGlobalTexture("_CameraNormalsTexture", normals);
    // In wireframe the volumes and quads would light just the pixels along their edges, so it is
    // switched off for the lights and put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    DeviceViewProjection saved;
    SaveDeviceViewProjection(saved);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());

    RenderTexture* lightBuffer = nullptr;
    // The main light, if there is one, is by agreement the first in the list; the check for an
    // empty list guards the access.
    const VisibleLight* main = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
    for (const VisibleLight& visible : lights.lights)
        if (&visible != main && visible.hasScreenRect && visible.light)
            RenderPrePassLight(context, visible, lightBuffer, normals, nullptr);
    // Drawn after the others, so if it casts shadows its collected texture is the one left in
    // _ShadowMapTexture. Unlike the other lights it needs no screen rectangle.
    if (main && main->light)
        RenderPrePassLight(context, *main, lightBuffer, normals, &screenShadows);

    ResetShadowKeywords();
    const DeviceStencilState* off = CreateStencil(false, 0xFF, 0xFF, kFuncAlways, kStencilOpKeep);
    device.SetStencilState(off, 0);
    // No light made a buffer. As the content is one uniform value, 16 by 16 pixels are enough. If
    // even this fails, null is returned and the final pass uses a built-in texture.
    if (!lightBuffer)
    {
        lightBuffer = TakeTemporary(context.loop, 16, 16, kDepthFormatNone, 0);
        if (lightBuffer)
        {
            RenderTexture::SetActive(lightBuffer, 0, -1, 0);
            const float v = context.hdr ? 0.0f : 1.0f;
            const float clear[4] = {v, v, v, v};
            device.Clear(kClearColorOnly, clear, 1.0f, 0);
        }
    }
    RestoreDeviceViewProjection(saved);
    device.SetWireframe(wireframe);
    return lightBuffer;
}

void RenderPrePassFinal(PrePassContext& context, RenderTexture* lightBuffer, bool linear, bool depthShared)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = context.camera;
    camera.SetupRender(kRenderFlagSetRenderTarget);
    // The conversion on write applies only to a linear-space camera with a non-HDR target. It is
    // device state, so it is switched off again after the last batch.
    device.SetSRGBWrite(linear && !context.hdr);
    camera.ClearNoSkybox(depthShared);
    SetGlobalTexture("_LightBuffer", lightBuffer ? static_cast<Texture*>(lightBuffer)
                                                 : (context.hdr ? static_cast<Texture*>(GetBuiltinBlackTexture())
                                                                : static_cast<Texture*>(GetBuiltinWhiteTexture())));
    // The keyword set is global and may hold the choice of another camera, so it is set either
    // way.
    ShaderKeywordSet& keywords = GetGlobalShaderKeywordSet();
    if (context.hdr)
        keywords.Enable(kKeywordHDRLightPrepassOn);
    else
        keywords.Disable(kKeywordHDRLightPrepassOn);
    // The ambient light as the constant spherical-harmonics term.
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBA ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBA(0, 0, 0, 0);
    // The array holds 27 values, nine coefficients for three colours, with the constant ones
    // first. The factor is twice the square root of pi and cancels the constant basis function,
    // about 0.2821: an ambient of 0.2 is stored as 0.709 and evaluates to 0.2 again in every
    // direction.
    float sh[27] = {};
    sh[0] = ambient.r * 3.5449078f;
    sh[1] = ambient.g * 3.5449078f;
    sh[2] = ambient.b * 3.5449078f;
    SHSetShaderConstants(sh, device);
    device.SetViewMatrix(context.loop.worldToCamera.GetPtr());

    const LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    BatchRenderer batch;
    const VertexChannelBindings* channels = nullptr;
    const Material* previousMaterial = nullptr;
    int previousSub = -1, previousPass = -1, previousType = -1;
    Vector4f previousST;
    for (int index : context.order)
    {
        const int sub = context.subShaders[size_t(index)];
        if (sub < 0)
            continue;
        const RenderQueueEntry& entry = context.entries[index];
        const VisibleRendererNode& node = *entry.node;
        BaseRenderer& renderer = *node.renderer;
        SetupObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
        // Entries from a static batch use the neutral scale and offset, so differing values on
        // their renderers do not split them into separate batches.
        const Vector4f st = entry.staticBatchIndex != 0 ? Vector4f(1, 1, 0, 0) : renderer.GetLightmapST();
        const SubShader& subShader = entry.shader->GetParsedForm()->GetSubShader(size_t(sub));
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            if ((subShader.GetPass(size_t(p))->GetLightModeWord() >> 16) != kLightModePrePassFinal)
                continue;
            const bool same = entry.material == previousMaterial && sub == previousSub && p == previousPass &&
                              node.transform.transformType == previousType && st.x == previousST.x &&
                              st.y == previousST.y && st.z == previousST.z && st.w == previousST.w;
            if (!same)
            {
                // The queued objects need the lightmaps and pass that are still set, so they are
                // drawn before either changes.
                batch.Flush();
                SetupObjectLightmaps(lightmaps, entry.lightmapIndex, st, false);
                channels = entry.material->SetPassWithShader(p, entry.shader, sub);
                previousMaterial = entry.material;
                previousSub = sub;
                previousPass = p;
                previousType = node.transform.transformType;
                previousST = st;
            }
            if (channels)
                batch.Add(renderer, entry.subsetIndex, channels, node.transform.worldMatrix,
                          node.transform.transformType);
        }
    }
    // Has to come before the sRGB write is switched off, or the last batch would be written
    // without the conversion.
    batch.Flush();
    device.SetSRGBWrite(false);
}

RenderTexture* CombineDepthNormals(PrePassContext& context, RenderTexture* normals)
{
    Material* material = GetHiddenShaderMaterial(s_Resources.combineMaterial, "Hidden/Internal-CombineDepthNormals",
                                        "Internal-CombineDepthNormals.shader");
    if (!material)
        return nullptr;
    RenderTexture* combined = TakeTemporary(context.loop, -1, -1, kDepthFormatNone, 0);
    if (!combined)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(combined, 0, -1, 0);
    device.SetViewport(0, 0, combined->GetDataWidth(), combined->GetDataHeight());
    const float clear[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    device.Clear(kClearAllBuffers, clear, 1.0f, 0);
    // The texture is set on the material before SetPass, which is what applies the material's
    // properties for the draw.
    material->SetTexture(ShaderPropertyName("_MainTex"), normals);
    if (material->SetPass(0))
        DrawScreenQuad(context.camera, Rectf(0, 0, 1, 1), -0.5f);
    // Published only after it has been drawn. The combined texture is still the active target on
    // return, so the caller binds the camera's target again.
    SetGlobalTexture("_CameraDepthNormalsTexture", combined);
    return combined;
}
} // namespace

// Gives a stencil bit to each layer that at least one light excludes, from the highest bit
// downwards and in layer order. Lights that are null or have an empty mask are not counted. If
// just one light leaves out layer 8, layer 8 gets the top bit and the others stay at -1. Once the
// bits run out, further layers stay at -1 as well and can no longer be excluded.
void BuildLayerStencilMap(const VisibleLightSet& lights, int outMap[32])
{
    uint32_t lit = ~0u;
    for (const VisibleLight& light : lights.lights)
    {
        const uint32_t mask = light.light ? light.light->GetCullingMask() : 0u;
        if (mask != 0)
            lit &= mask;
    }
    int next = kMaxLayerStencilBits - 1;
    for (int layer = 0; layer < 32; ++layer)
    {
        outMap[layer] = -1;
        if ((lit & (1u << layer)) == 0 && next >= 0)
            outMap[layer] = next--;
    }
}

// Collects the bits a pixel must not have to be lit by this light. If layer 8 is excluded and
// mapped to bit 3, the result is 8. An excluded layer without a bit adds nothing, so the light
// still reaches it.
uint32_t LightLayerStencilMask(const int map[32], uint32_t cullingMask)
{
    uint32_t mask = 0;
    for (int layer = 0; layer < 32; ++layer)
        if ((cullingMask & (1u << layer)) == 0 && map[layer] >= 0)
            mask |= 1u << map[layer];
    return mask;
}

// Adds separate bits: 128 for a pixel drawn by the pre-pass, 64 if neither lightmapped nor lit by
// probes, 32 beyond the shadow range, and the bit of the layer. An unlightmapped object within
// range on a layer with bit 3 gets 128 + 64 + 8 = 200. The sums work as bits only while the layer
// bits stay below 32.
int PrePassObjectStencil(const int map[32], int layer, bool lightmappedOrProbeLit, bool beyondShadowRange)
{
    int value = 128;
    if (!lightmappedOrProbeLit)
        value += 64;
    if (beyondShadowRange)
        value += 32;
    const int bit = map[layer & 31];
    if (bit >= 0)
        value += 1 << bit;
    return value;
}

const char* PointLightVolumeMeshName(float screenRectHeight)
{
    // A light taller than a quarter of the viewport gets the other mesh; exactly 0.25 still uses
    // the icosahedron. BuiltinMesh must know both names.
    return screenRectHeight > 0.25f ? "icosphere.fbx" : "icosahedron.fbx";
}

void DoPrePassRenderLoop(CameraRenderLoop& loop, RenderQueueList& opaque, RenderQueueList& remaining, bool linear,
                         PrePassResult& result)
{
    // Reset first, so an early return leaves the caller with no textures from an earlier run.
    result = PrePassResult();
    CullingOutput& output = *loop.cullingOutput;
    GfxDevice& device = GetGfxDevice();
    PrePassContext context(loop);
    // Sorting comes before the pointer and the per-entry arrays are set up, because these depend
    // on the positions in the list. Being stable, it keeps entries that compare equal in the order
    // they came in.
    std::stable_sort(opaque.begin(), opaque.end(), PrePassOrder());
    context.entries = opaque.data();
    context.hdr = loop.camera->UsesHDR();
    context.subShaders.resize_initialized(opaque.size(), -1);
    context.order.resize_uninitialized(opaque.size());
    for (size_t i = 0; i < opaque.size(); ++i)
    {
        context.order[i] = int(i);
        const RenderQueueEntry& entry = opaque[i];
        const ParsedShader* parsed = entry.shader ? entry.shader->GetParsedForm() : nullptr;
        if (!parsed)
            continue;
        // A sub-shader chosen for the entry beforehand wins over the shader's own pre-pass one. An
        // index outside the shader's range leaves the entry at -1, as does an entry without a
        // parsed shader, and such objects go to the remaining list.
        const int sub = entry.subShaderIndex != -1 ? entry.subShaderIndex : parsed->GetPathSubShader(kPrePassPathSlot);
        if (sub >= 0 && size_t(sub) < parsed->GetSubShaderCount())
            context.subShaders[i] = sub;
    }

    // The fade terms and the ambient.
    if (loop.shadowCullData)
    {
        Vector4f fade, sphere;
        CalculateShadowFadeParams(*loop.shadowCullData, 1.0f, fade, sphere);
        device.GetBuiltinParamValues().SetVectorParam(41, fade);
        device.GetBuiltinParamValues().SetVectorParam(55, sphere);
    }
    const RenderSettings* settings = GetRenderSettingsPtr();
    const ColorRGBA ambient = settings ? settings->GetAmbientLightInActiveColorSpace() : ColorRGBA(0, 0, 0, 0);
    device.GetBuiltinParamValues().SetVectorParam(kShaderVecAmbient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));

    // The target is created before its depth surface handle is looked at, since that handle
    // decides whether the normals buffer shares the depth.
    if (RenderTexture* target = CameraTargetTexture(*loop.camera))
        RenderTexture::EnsureCreated(target);
    BuildLayerStencilMap(output.lights, context.layerMap);
    // The base pass and the lights set the stencil themselves, so this global switch is off until
    // the lighting is done. It must be restored on the early return as well.
    const bool stencilWasEnabled = gShaderStencilEnabled;
    gShaderStencilEnabled = false;

    RenderTexture* normals = RenderPrePassBase(context, remaining);
    if (!normals)
    {
        gShaderStencilEnabled = stencilWasEnabled;
        return;
    }
    RenderTexture* target = CameraTargetTexture(*loop.camera);
    const bool depthShared = target && target->GetDepthSurfaceHandle().IsValid();

    // The depth texture.
    const int kind = int(device.GetRenderer());
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Three routes are possible: a separate pass, a resolve, or no depth texture at all. A D3D9
    // device without the depth resolve takes the last one, and the lights are then drawn without
    // setting _CameraDepthTexture.
    const bool ownPass = kind == kGfxRendererOpenGLES20 || kind == 10 || kind == kGfxRendererOpenGL ||
                         kind == kGfxRendererOpenGLES30;
    if (ownPass)
        result.depthTexture = RenderPrePassDepth(context);
    else if (kind == kGfxRendererD3D11 || kind == 14 || (kind == kGfxRendererD3D9 && caps.d3d9.hasDepthResolveRESZ))
        result.depthTexture = ResolvePrePassDepth(context, normals->GetDepthSurfaceHandle());
    // True after either route, the separate pass or the resolve; it tells just whether the texture
    // exists.
    result.depthFromOwnPass = result.depthTexture != nullptr;

    // Objects drawn forward later still reach the depth texture the camera
    // asked for.
    if (result.depthTexture && (loop.camera->GetDepthTextureMode() & kDepthTextureModeDepth) && !remaining.empty())
    {
        if (Shader* depthShader = FindHiddenShader("Hidden/Camera-DepthTexture", "Camera-DepthTexture.shader"))
        {
            // Nothing is cleared, so these objects are added to the depth already there.
            RenderTexture::SetActive(result.depthTexture, 0, -1, 0);
            RenderWithReplacementShader(remaining, depthShader, "RenderType");
        }
    }

    // The depth steps above may have changed the target, so the normals buffer is bound again with
    // the same choice of depth surface as in the base pass.
    BindWithDepth(normals, depthShared ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle());
    result.lightBuffer =
        RenderPrePassLighting(context, normals, result.depthTexture, output.lights, result.screenShadows);
    gShaderStencilEnabled = stencilWasEnabled;

    // Must stay after the lighting, which tests the values written by the base pass, and before
    // the final pass, which would otherwise still meet them.
    if (loop.camera->GetClearStencilAfterLightingPass())
    {
        const float zero[4] = {0, 0, 0, 0};
        device.Clear(4, zero, 1.0f, 0);
    }
    RenderPrePassFinal(context, result.lightBuffer, linear, depthShared);
    if (result.lightBuffer)
    {
        if (result.lightBuffer->GetColorSurfaceHandle().IsValid())
            device.SetSurfaceFlags(result.lightBuffer->GetColorSurfaceHandle(), 0, uint32_t(-4));
        if (result.lightBuffer->GetDepthSurfaceHandle().IsValid())
            device.SetSurfaceFlags(result.lightBuffer->GetDepthSurfaceHandle(), 0, uint32_t(-4));
    }
    if (loop.camera->GetDepthTextureMode() & kDepthTextureModeDepthNormals)
    {
        result.depthNormalsTexture = CombineDepthNormals(context, normals);
        // Combining left its own texture bound, so the camera's target is set again for whatever
        // draws next.
        loop.camera->SetupRender(kRenderFlagSetRenderTarget);
    }
    device.SetViewMatrix(loop.worldToCamera.GetPtr());
}

// Adds transparent objects to the textures made by DoPrePassRenderLoop and so must run after it
// with its result. Without a depth texture it does nothing, not even for the depth-normals
// texture.
void RenderTransparentIntoDepthTextures(CameraRenderLoop& loop, const RenderQueueList& transparent,
                                        const PrePassResult& result)
{
    if (transparent.empty() || !result.depthTexture)
        return;
    Camera& camera = *loop.camera;
    if (camera.GetDepthTextureMode() & kDepthTextureModeDepth)
        if (Shader* shader = FindHiddenShader("Hidden/Camera-DepthTexture", "Camera-DepthTexture.shader"))
        {
            RenderTexture::SetActive(result.depthTexture, 0, -1, 0);
            RenderWithReplacementShader(transparent, shader, "RenderType");
            // Each branch binds the camera's target again itself, because either one can run
            // without the other and both leave a depth texture bound.
            camera.SetupRender(kRenderFlagSetRenderTarget | kRenderFlagSetRenderTargetFinal);
        }
    if (result.depthNormalsTexture && (camera.GetDepthTextureMode() & kDepthTextureModeDepthNormals))
        if (Shader* shader = FindHiddenShader("Hidden/Camera-DepthNormalTexture", "Camera-DepthNormalTexture.shader"))
        {
            RenderTexture::SetActive(result.depthNormalsTexture, 0, -1, 0);
            RenderWithReplacementShader(transparent, shader, "RenderType");
            camera.SetupRender(kRenderFlagSetRenderTarget | kRenderFlagSetRenderTargetFinal);
        }
}
