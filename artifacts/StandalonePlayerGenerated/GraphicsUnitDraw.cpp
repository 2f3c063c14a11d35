// The rendering unit's GL, Graphics and GeometryUtility calls: immediate
// drawing and the device's matrices and switches, meshes drawn at once,
// render targets, random-write targets, procedural draws, vertex lights, and
// frustum planes against boxes.
//
// They act on the main thread's current device (which may be the recording
// client of the render thread) and queue nothing of their own. Main thread.

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MatrixStack.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/BatchRenderer.h"
#include "Runtime/Shaders/RenderTargetClear.h"
#include "Runtime/Textures/RenderTexture.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

namespace KavioEngineGraphicsBindings
{
using RenderBindings::ManagedRenderBuffer;

namespace
{
// Managed GL.Begin modes and the device's immediate primitive kinds.
enum : int
{
    // The two numberings disagree, so a managed mode must be translated before it reaches the
    // device: quads arrive as 7 and leave as 2, while 1 means lines on the managed side but a
    // triangle strip on the device's. GL_Begin holds the mapping.
    kManagedLines = 1,
    kManagedTriangles = 4,
    kManagedTriangleStrip = 5,
    kManagedQuads = 7,
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3
};

// The clear values are bit flags joined with OR. Depth and stencil share one value, 6 (binary
// 110), so the calls here clear both or neither.
enum : int
{
    kClearColor = 1,
    kClearDepthAndStencil = 6,
    // Sizes the handle array in SetRenderTargetFromBuffers. Graphics_Internal_SetRTBuffers refuses
    // larger counts before calling it, so the two uses must change together.
    kMaxColorBuffers = 4,
    // TestPlanesAABB chooses its planes with a 32-bit mask, one bit spare.
    kMaxTestedPlanes = 31
};

// The texture is looked up by instance ID on each call, so a buffer value kept by a script holds
// no pointer to the texture itself. A null result is what the caller below takes to mean the
// screen.
RenderTexture* RenderTextureOfBuffer(const ManagedRenderBuffer& buffer)
{
    return static_cast<RenderTexture*>(InstanceIDToObjectOfClass(buffer.renderTextureInstanceID, ClassID::RenderTexture));
}

// Binds colour surfaces of a render texture with a depth surface, both from
// render textures; the screen cannot lend one of the two.
void SetRenderTargetFromBuffers(const ManagedRenderBuffer* colors, int count, const ManagedRenderBuffer& depth)
{
    // Reads the first element without checking the count, so callers must pass at least one colour
    // buffer. That first buffer alone decides whether the colour side counts as a render texture
    // or the screen.
    RenderTexture* colorTexture = RenderTextureOfBuffer(colors[0]);
    RenderTexture* depthTexture = RenderTextureOfBuffer(depth);
    // Four cases follow. Two textures bind the surfaces, two nulls bind the screen, and a mix of
    // one each only logs an error, which leaves the current target bound.
    if (colorTexture && depthTexture)
    {
        // Only the first count slots are filled, and the same count goes to SetActiveSurfaces, so
        // the rest are not meant to be read. The count must not exceed kMaxColorBuffers.
        RenderSurfaceHandle handles[kMaxColorBuffers];
        for (int i = 0; i < count; ++i)
            handles[i] = RenderSurfaceHandle(colors[i].surface);
        RenderTexture::SetActiveSurfaces(count, handles, RenderSurfaceHandle(depth.surface), colorTexture, 0, -1, 0);
    }
    else if (colorTexture)
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set depth "
                    "buffer from the screen.");
    else if (depthTexture)
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set color "
                    "buffer from the screen.");
    else
        RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// The immediate draws of meshes stand on the pass the last Material.SetPass
// applied; the mesh is not even looked at without one.
Mesh* MeshForImmediateDraw(MonoObject* mesh)
{
    // This test comes before the receiver is resolved, so a call with neither a pass nor a mesh
    // logs the SetPass error and raises no exception. Callers draw only when the result is not
    // null.
    if (!RenderBindings::GetImmediatePassShader())
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return nullptr;
    }
    return Scripting::GetReceiver<Mesh>(mesh);
}
} // namespace

// ---- GL: immediate mode ------------------------------------------------------------

void GL_Begin(int mode)
{
    // Left unset on purpose of the switch: each accepted case assigns it, and the default case
    // returns before it is read.
    int primitive;
    switch (mode)
    {
    case kManagedLines:
        primitive = kPrimitiveLines;
        break;
    case kManagedTriangles:
        primitive = kPrimitiveTriangles;
        break;
    case kManagedTriangleStrip:
        primitive = kPrimitiveTriangleStrip;
        break;
    case kManagedQuads:
        primitive = kPrimitiveQuads;
        break;
    default:
        // Any mode outside the four, such as 2, ends here. The return keeps the unassigned
        // primitive from reaching ImmediateBegin, so no batch is begun.
        Scripting::RaiseKavioException("Invalid mode for GL.Begin");
        return;
    }
    GetGfxDevice().ImmediateBegin(primitive);
}

void GL_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_INTERNAL_CALL_Vertex(const Vector3f* vertex)
{
    GetGfxDevice().ImmediateVertex(vertex->x, vertex->y, vertex->z);
}

void GL_INTERNAL_CALL_Color(const ColorRGBA* color)
{
    GetGfxDevice().ImmediateColor(color->r, color->g, color->b, color->a);
}

void GL_TexCoord2(float x, float y)
{
    // The two-component form fills the third coordinate with 0, so it shares one device call with
    // the three-component forms. That call takes no unit, unlike the MultiTexCoord functions,
    // which name the one they set.
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_TexCoord3(float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoordAll(x, y, z);
}

void GL_INTERNAL_CALL_TexCoord(const Vector3f* coordinate)
{
    GetGfxDevice().ImmediateTexCoordAll(coordinate->x, coordinate->y, coordinate->z);
}

void GL_MultiTexCoord2(int unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

void GL_MultiTexCoord3(int unit, float x, float y, float z)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, z);
}

void GL_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* coordinate)
{
    GetGfxDevice().ImmediateTexCoord(unit, coordinate->x, coordinate->y, coordinate->z);
}

// ---- GL: matrices ---------------------------------------------------------------------

void GL_LoadOrtho()
{
    LoadUnitOrthoMatrix(-1.0f, 100.0f);
}

void GL_LoadPixelMatrix()
{
    // Without a current camera nothing is loaded and the matrices stay as they were.
    if (Camera* camera = GetCameraRegistry().GetCurrentCamera())
        LoadPixelMatrixForRect(camera->GetScreenViewportRect(true), GetGfxDevice(), true, true);
}

void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns edges into an origin and a size: left 10, right 110, bottom 20, top 70 gives a
    // rectangle at (10, 20) of 100 by 50. Swapped edges are kept as a negative size, so bottom 600
    // and top 0 give a height of -600.
    LoadPixelMatrixForRect(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, true);
}

void GL_INTERNAL_CALL_Viewport(const Rectf* rect)
{
    SetViewportFromRect(*rect);
}

void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetProjectionMatrix(*matrix);
}

void GL_LoadIdentity()
{
    // Identity goes into the view matrix, the same one the modelview setter writes. No projection
    // is set here.
    GetGfxDevice().SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void GL_INTERNAL_get_modelview(Matrix4x4f* value)
{
    // The getter asks for the model-view matrix, while the setter below writes the view matrix, so
    // the two do not go through the same device value.
    GetGfxDevice().GetModelViewMatrix(value->m_Data);
}

void GL_INTERNAL_set_modelview(const Matrix4x4f* value)
{
    GetGfxDevice().SetViewMatrix(value->GetPtr());
}

// Replaces the world matrix; nothing is multiplied.
void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    GetGfxDevice().SetWorldMatrix(matrix->GetPtr());
}

void GL_PushMatrix()
{
    // Pairs with GL_PopMatrix; scripts that change matrices for a short draw should balance the
    // two calls.
    PushDeviceMatrices();
}

void GL_PopMatrix()
{
    PopDeviceMatrices();
}

Matrix4x4f GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, bool renderIntoTexture)
{
    // The device is asked only for its conventions. The converted matrix is returned, and nothing
    // is set on the device.
    GfxDevice& device = GetGfxDevice();
    return GfxDevice::ToDeviceProjectionMatrix(*projection, device.UsesOpenGLConventions(), renderIntoTexture);
}

// ---- GL: state, clears and events -----------------------------------------------------

bool GL_get_wireframe()
{
    return GetGfxDevice().GetWireframe();
}

void GL_set_wireframe(bool wireframe)
{
    GetGfxDevice().SetWireframe(wireframe);
}

bool GL_get_sRGBWrite()
{
    return GetGfxDevice().GetSRGBWrite();
}

void GL_set_sRGBWrite(bool enable)
{
    GetGfxDevice().SetSRGBWrite(enable);
}

void GL_SetRevertBackfacing(bool revert)
{
    GetGfxDevice().SetRevertBackfacing(revert);
}

void GL_INTERNAL_CALL_Internal_Clear(bool clearDepth, bool clearColor, const ColorRGBA* color, float depth)
{
    // Colour and depth together give 1 | 6 = 7, depth alone gives 6. With neither, the flags are 0
    // and the call is still made.
    const int flags = (clearColor ? kClearColor : 0) | (clearDepth ? kClearDepthAndStencil : 0);
    const float rgba[4] = {color->r, color->g, color->b, color->a};
    ClearRenderTarget(flags, rgba, depth, 0);
}

void GL_ClearWithSkybox(bool clearDepth, MonoObject* cameraWrapper)
{
    Camera* camera = Scripting::GetObjectArgument<Camera>(cameraWrapper);
    // Both early returns come before any device call, so a missing camera or skybox leaves the
    // matrices and the depth buffer untouched.
    if (!camera)
        return;
    Material* skybox = camera->GetSkyboxMaterial();
    if (!skybox)
        return;
    GfxDevice& device = GetGfxDevice();
    // The sky is drawn under the camera's own matrices, so they must be set before RenderSkybox.
    // This function does not put the earlier ones back.
    device.SetProjectionMatrix(camera->GetProjectionMatrix());
    device.SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    if (clearDepth)
    {
        // Only fills the colour parameter: the colour flag is not passed, so the colour buffer is
        // left for the skybox to draw over. The clear has to precede that draw.
        const float black[4] = {0, 0, 0, 0};
        ClearRenderTarget(kClearDepthAndStencil, black, 1.0f, 0);
    }
    RenderSkybox(skybox, *camera);
}

void GL_InvalidateState()
{
    InvalidateDeviceStateKeepingMatrices();
}

void GL_IssuePluginEvent(int eventID)
{
    GetGfxDevice().IssuePluginEvent(eventID);
}

// ---- Graphics ---------------------------------------------------------------------------

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* meshWrapper, const Vector3f* position,
                                                  const Quaternionf* rotation)
{
    // The channels come from the same immediate pass that MeshForImmediateDraw has just checked.
    // This form has no submesh argument and passes -1, where the matrix form passes the script's
    // index.
    if (Mesh* mesh = MeshForImmediateDraw(meshWrapper))
        DrawMeshNowPositionRotation(RenderBindings::GetImmediatePass().channels, *mesh, *position, *rotation, -1);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* meshWrapper, const Matrix4x4f* matrix, int subMesh)
{
    if (Mesh* mesh = MeshForImmediateDraw(meshWrapper))
        DrawMeshNowMatrix(RenderBindings::GetImmediatePass().channels, *mesh, *matrix, subMesh);
}

void Graphics_Internal_SetRT(MonoObject* texture, int mipLevel, int face)
{
    // A texture that resolves to null selects the screen, through the same SetActive call that
    // SetRenderTargetFromBuffers uses when neither buffer has a texture.
    RenderTexture::SetActive(Scripting::GetObjectArgument<RenderTexture>(texture), mipLevel, face, 0);
}

void Graphics_Internal_SetRTBuffer(const ManagedRenderBuffer* color, const ManagedRenderBuffer* depth)
{
    // The single colour buffer is passed as an array of one element.
    SetRenderTargetFromBuffers(color, 1, *depth);
}

void Graphics_Internal_SetRTBuffers(MonoArray* colors, const ManagedRenderBuffer* depth)
{
    const int count = Scripting::GetArrayLengthOrZero(colors);
    // Keeps the count within 1 to 4. Zero would leave no first element to read in
    // SetRenderTargetFromBuffers, and 5 would run past its handle array.
    if (count < 1 || count > kMaxColorBuffers)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    // The elements are read in place as consecutive structs, so the managed struct must have the
    // same size and layout as ManagedRenderBuffer. Taking the address of element 0 relies on the
    // count check above.
    SetRenderTargetFromBuffers(static_cast<const ManagedRenderBuffer*>(
                                   Scripting::GetArrayElementAddress(colors, int(sizeof(ManagedRenderBuffer)), 0)),
                               count, *depth);
}

// Gives back the pair that SetRenderTargetFromBuffers accepts, so a script can save the target and
// restore it later. The screen is instance ID 0 with a null surface, and only colour surface 0 is
// reported.
void Graphics_GetActiveColorBuffer(ManagedRenderBuffer* result)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = device.GetActiveRenderTexture();
    *result = active ? ManagedRenderBuffer{active->GetInstanceID(), device.GetBoundColorSurface(0).object}
                     : ManagedRenderBuffer{0, nullptr};
}

// Carries the instance ID of the same active texture as the colour query, so restoring both
// buffers finds a texture on each side, or the screen on each side, and never the refused mix.
void Graphics_GetActiveDepthBuffer(ManagedRenderBuffer* result)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* active = device.GetActiveRenderTexture();
    *result = active ? ManagedRenderBuffer{active->GetInstanceID(), device.GetBoundDepthSurface().object}
                     : ManagedRenderBuffer{0, nullptr};
}

void Graphics_Internal_SetRandomWriteTargetRT(int index, MonoObject* texture)
{
    RenderTexture* target = Scripting::GetObjectArgument<RenderTexture>(texture);
    // A missing texture still writes the slot, with a default TextureID, instead of leaving the
    // earlier target in place.
    GetGfxDevice().SetRandomWriteTargetTexture(index, target ? target->GetTextureID() : TextureID());
}

void Graphics_Internal_SetRandomWriteTargetBuffer(int index, MonoObject* buffer)
{
    // Unlike the texture form, a missing buffer raises and leaves the slot as it was.
    if (!Scripting::GetWrapperPointerOrRaise(buffer))
        return;
    GetGfxDevice().SetRandomWriteTargetBuffer(index, RenderBindings::GetComputeBufferDeviceID(buffer));
}

void Graphics_ClearRandomWriteTargets()
{
    GetGfxDevice().ClearRandomWriteTargets();
}

void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawProcedural(topology, vertexCount, instanceCount);
}

void Graphics_DrawProceduralIndirect(int topology, MonoObject* buffer, int argumentOffset)
{
    // The device ID is fetched whether or not a buffer was found; the flag tells
    // DrawProceduralIndirect which case it has.
    const bool hasBuffer = RenderBindings::GetComputeBuffer(buffer) != nullptr;
    DrawProceduralIndirect(topology, hasBuffer, RenderBindings::GetComputeBufferDeviceID(buffer), uint32_t(argumentOffset));
}

void Graphics_SetupVertexLights(MonoArray* lights)
{
    // Entries that resolve to no light are dropped and the rest keep their order, so three entries
    // with an empty middle one give two lights. An empty array still reaches SetupVertexLights,
    // with a count of 0.
    std::vector<Light*> resolved;
    const int count = Scripting::GetArrayLengthOrZero(lights);
    for (int i = 0; i < count; ++i)
        if (Light* light = Scripting::GetObjectArgument<Light>(Scripting::GetArrayElementRef(lights, i)))
            resolved.push_back(light);
    SetupVertexLights(resolved.data(), int(resolved.size()));
}

// ---- GeometryUtility --------------------------------------------------------------------

// Mended: the six planes are written only into an array that holds six;
// a shorter one raises instead of being written past its end.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(MonoArray* planes, const Matrix4x4f* worldToProjection)
{
    if (Scripting::GetArrayLengthOrZero(planes) < 6)
    {
        Scripting::RaiseArgumentException("Planes array must have at least 6 elements");
        return;
    }
    // The planes are extracted into a local array and then copied over the first six elements; any
    // further elements keep their values.
    Plane extracted[6];
    ExtractProjectionPlanes(*worldToProjection, extracted);
    std::copy(extracted, extracted + 6, static_cast<Plane*>(Scripting::GetArrayElementAddress(planes, int(sizeof(Plane)), 0)));
}

// Mended: the plane mask has room for 31 planes; more raise instead of
// shifting past its width.
bool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(MonoArray* planes, const AABB* bounds)
{
    const int count = Scripting::GetArrayLengthOrZero(planes);
    if (count > kMaxTestedPlanes)
    {
        Scripting::RaiseArgumentException("Planes array must have at most 31 elements");
        return false;
    }
    // With no planes nothing can exclude the box, so the answer is true. Returning here also
    // avoids taking the address of element 0 in an array that has none.
    if (count == 0)
        return true;
    return TestPlanesAABB(static_cast<const Plane*>(Scripting::GetArrayElementAddress(planes, int(sizeof(Plane)), 0)),
                          count, *bounds);
}
} // namespace KavioEngineGraphicsBindings
