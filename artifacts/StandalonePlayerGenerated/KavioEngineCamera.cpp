// The internal calls of Camera.
//
// Instance calls resolve their receiver (class Camera; a missing one raises
// NullReferenceException and the call returns at once), then read a value or
// call one camera operation. Points, rectangles and matrices cross by
// pointer in the engine's layouts. Main thread.

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"
#include "artifacts/StandalonePlayerGenerated/RenderBindingSupport.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineCameraBindings
{
using RenderBindings::ManagedRenderBuffer;
using Scripting::GetReceiver;

// kSlotSingle is an index for Scripting::CommonClass and gives the element class of the
// layerCullDistances array. The other two are the first argument of StandaloneRender: 10 is 2 + 8,
// so RenderDontRestore passes the same bit as a normal render plus one more.
enum : int
{
    kSlotSingle = 34,
    kStandaloneRenderFlags = 2,
    kRenderDontRestoreFlags = 10
};

// Zero gives 0 rather than 1, and so does NaN, since both comparisons fail for it. The oblique
// projection relies on the zero: a clip plane with no x or y tilt then picks the middle of the far
// plane instead of a corner.
float Sign(float value)
{
    return value > 0.0f ? 1.0f : value < 0.0f ? -1.0f : 0.0f;
}

// The cameras of the registry's two lists, off-screen first, in list order.
std::vector<int> AllCameraIDs()
{
    // The one source for the camera count and for both array calls, so they agree on number and
    // order as long as the registry does not change in between.
    CameraRegistry& registry = GetCameraRegistry();
    // Copied into a local vector, so the append below leaves the registry's own list alone. With
    // off-screen IDs {7} and on-screen IDs {3, 5} the result is {7, 3, 5}.
    std::vector<int> ids = registry.GetOffscreenCameras();
    ids.insert(ids.end(), registry.GetOnscreenCameras().begin(), registry.GetOnscreenCameras().end());
    return ids;
}

// Defines one by-value getter. The expression must use the name camera, which is the macro's own
// local. A missing receiver yields type(), that is 0 or false. Both type(expression) and type()
// need a single-word type, so results that go out through a pointer use the setter macro below
// instead.
#define CAMERA_GETTER(name, type, expression)                                                                          \
    type name(MonoObject* self)                                                                                        \
    {                                                                                                                  \
        Camera* camera = GetReceiver<Camera>(self);                                                                    \
        return camera ? type(expression) : type();                                                                     \
    }
// Defines a call with one argument, which the statement sees as value. It serves true setters and
// also the INTERNAL_get_ calls, where value is an output pointer and the statement writes through
// it. With no camera the statement is skipped and the pointed-to memory keeps what it held.
#define CAMERA_SETTER(name, type, statement)                                                                           \
    void name(MonoObject* self, type value)                                                                            \
    {                                                                                                                  \
        if (Camera* camera = GetReceiver<Camera>(self))                                                                \
            statement;                                                                                                 \
    }

// Some pairs below are not symmetric. get_renderingPath reads the requested path while
// get_actualRenderingPath reads GetRenderingPath. The culling and event masks go in as unsigned,
// so a script's -1 becomes 0xFFFFFFFF with all 32 bits set. pixelWidth and pixelHeight come from
// the same rectangle query as pixelRect, which keeps the three consistent.
CAMERA_GETTER(get_fieldOfView, float, camera->GetFov())
CAMERA_SETTER(set_fieldOfView, float, camera->SetFov(value))
CAMERA_GETTER(get_nearClipPlane, float, camera->GetNear())
CAMERA_SETTER(set_nearClipPlane, float, camera->SetNear(value))
CAMERA_GETTER(get_farClipPlane, float, camera->GetFar())
CAMERA_SETTER(set_farClipPlane, float, camera->SetFar(value))
CAMERA_GETTER(get_renderingPath, int, camera->GetRenderingPathRequested())
CAMERA_SETTER(set_renderingPath, int, camera->SetRenderingPath(value))
CAMERA_GETTER(get_actualRenderingPath, int, camera->GetRenderingPath())
CAMERA_GETTER(get_hdr, bool, camera->UsesHDR())
CAMERA_SETTER(set_hdr, bool, camera->SetHDR(value))
CAMERA_GETTER(get_orthographicSize, float, camera->GetOrthographicSize())
CAMERA_SETTER(set_orthographicSize, float, camera->SetOrthographicSize(value))
CAMERA_GETTER(get_orthographic, bool, camera->GetOrthographic())
CAMERA_SETTER(set_orthographic, bool, camera->SetOrthographic(value))
CAMERA_GETTER(get_transparencySortMode, int, camera->GetTransparencySortMode())
CAMERA_SETTER(set_transparencySortMode, int, camera->SetTransparencySortMode(value))
CAMERA_GETTER(get_depth, float, camera->GetDepth())
CAMERA_SETTER(set_depth, float, camera->SetDepth(value))
CAMERA_GETTER(get_aspect, float, camera->GetAspect())
CAMERA_SETTER(set_aspect, float, camera->SetAspect(value))
CAMERA_GETTER(get_cullingMask, int, camera->GetCullingMask())
CAMERA_SETTER(set_cullingMask, int, camera->SetCullingMask(uint32_t(value)))
CAMERA_GETTER(get_eventMask, int, camera->GetEventMask())
CAMERA_SETTER(set_eventMask, int, camera->SetEventMask(uint32_t(value)))
CAMERA_GETTER(get_pixelWidth, float, camera->GetScreenViewportRect(true).width)
CAMERA_GETTER(get_pixelHeight, float, camera->GetScreenViewportRect(true).height)
CAMERA_GETTER(get_depthTextureMode, int, camera->GetDepthTextureMode())
CAMERA_SETTER(set_depthTextureMode, int, camera->SetDepthTextureMode(value))
CAMERA_GETTER(get_useOcclusionCulling, bool, camera->GetUseOcclusionCulling())
CAMERA_SETTER(set_useOcclusionCulling, bool, camera->SetUseOcclusionCulling(value))
CAMERA_GETTER(get_layerCullSpherical, bool, camera->GetLayerCullSpherical())
CAMERA_SETTER(set_layerCullSpherical, bool, camera->SetLayerCullSpherical(value))
CAMERA_GETTER(get_clearStencilAfterLightingPass, bool, camera->GetClearStencilAfterLightingPass())
CAMERA_SETTER(set_clearStencilAfterLightingPass, bool, camera->SetClearStencilAfterLightingPass(value))
CAMERA_GETTER(get_stereoSeparation, float, camera->GetStereoSeparation())
CAMERA_SETTER(set_stereoSeparation, float, camera->SetStereoSeparation(value))
CAMERA_GETTER(get_stereoConvergence, float, camera->GetStereoConvergence())
CAMERA_SETTER(set_stereoConvergence, float, camera->SetStereoConvergence(value))
CAMERA_GETTER(get_stereoEnabled, bool, camera->GetStereoEnabled())
CAMERA_GETTER(get_clearFlags, int, camera->GetClearFlags())
CAMERA_SETTER(set_clearFlags, int, camera->SetClearFlags(value))
CAMERA_SETTER(INTERNAL_get_backgroundColor, ColorRGBA*, *value = camera->GetBackgroundColor())
CAMERA_SETTER(INTERNAL_set_backgroundColor, const ColorRGBA*, camera->SetBackgroundColor(*value))
CAMERA_SETTER(INTERNAL_get_rect, Rectf*, *value = camera->GetNormalizedViewportRect())
CAMERA_SETTER(INTERNAL_set_rect, const Rectf*, camera->SetNormalizedViewportRect(*value))
CAMERA_SETTER(INTERNAL_get_pixelRect, Rectf*, *value = camera->GetScreenViewportRect(true))
CAMERA_SETTER(INTERNAL_set_pixelRect, const Rectf*, camera->SetScreenViewportRect(*value))
CAMERA_SETTER(INTERNAL_get_cameraToWorldMatrix, Matrix4x4f*, *value = camera->GetCameraToWorldMatrix())
CAMERA_SETTER(INTERNAL_get_worldToCameraMatrix, Matrix4x4f*, *value = camera->GetWorldToCameraMatrix())
CAMERA_SETTER(INTERNAL_set_worldToCameraMatrix, const Matrix4x4f*, camera->SetWorldToCameraMatrix(*value))
CAMERA_SETTER(INTERNAL_get_projectionMatrix, Matrix4x4f*, *value = camera->GetProjectionMatrix())
CAMERA_SETTER(INTERNAL_set_projectionMatrix, const Matrix4x4f*, camera->SetProjectionMatrix(*value))
CAMERA_SETTER(INTERNAL_get_velocity, Vector3f*, *value = camera->GetVelocity())

#undef CAMERA_GETTER
#undef CAMERA_SETTER

void INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->ResetWorldToCameraMatrix();
}

void INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->ResetProjectionMatrix();
}

void INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->ResetAspect();
}

// The null returned for a missing camera comes after the receiver lookup has failed; otherwise the
// result is whatever wrapper belongs to the camera's current target.
MonoObject* get_targetTexture(MonoObject* self)
{
    Camera* camera = GetReceiver<Camera>(self);
    return camera ? Scripting::ScriptingWrapperFor(camera->GetTargetTexture()) : nullptr;
}

// The texture is resolved as an argument and not as a receiver, and the result is passed on
// without a null test, so deciding what a null target means is left to the camera.
void set_targetTexture(MonoObject* self, MonoObject* texture)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->SetTargetTexture(Scripting::GetObjectArgument<RenderTexture>(texture));
}

// ---- Target buffers ------------------------------------------------------------

void SetTargetBuffers(Camera& camera, const ManagedRenderBuffer* colors, int count, const ManagedRenderBuffer& depth)
{
    // Room for four colour buffers, and the loop below does not check count again. The callers
    // keep it in range: the single-buffer call passes 1 and the MRT call rejects anything outside
    // 1 to 4.
    RenderSurfaceHandle colorHandles[4];
    // Zero-filled, so entries past count are null pointers and not leftover stack contents.
    const Texture* colorTextures[4] = {};
    for (int i = 0; i < count; ++i)
    {
        // The surface handle and its texture go in at the same index, since the camera receives
        // them as two parallel arrays.
        colorHandles[i] = RenderSurfaceHandle(colors[i].surface);
        // The managed buffer carries its texture as an instance ID, so the object has to be looked
        // up. The class argument limits the lookup to render textures, which is what makes the
        // static cast to Texture valid.
        colorTextures[i] = static_cast<const Texture*>(
            InstanceIDToObjectOfClass(colors[i].renderTextureInstanceID, ClassID::RenderTexture));
    }
    // Depth is resolved in the same way as a colour buffer, but there is exactly one and it
    // travels outside the arrays.
    const Texture* depthTexture = static_cast<const Texture*>(
        InstanceIDToObjectOfClass(depth.renderTextureInstanceID, ClassID::RenderTexture));
    // Both arrays are locals of this function, so their addresses are good only until this call
    // returns. The count tells the camera how many leading entries are filled.
    camera.SetTargetBuffers(count, colorHandles, colorTextures, RenderSurfaceHandle(depth.surface), depthTexture);
}

// Treats the address of the single colour buffer as an array of one, so both entry points share
// the same conversion.
void SetTargetBuffersImpl(MonoObject* self, const ManagedRenderBuffer* color, const ManagedRenderBuffer* depth)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        SetTargetBuffers(*camera, color, 1, *depth);
}

// The checks run in a fixed order: the buffer count first, then the receiver. A bad count is
// therefore logged even when the camera is missing, and the camera's targets stay as they were.
void SetTargetBuffersMRTImpl(MonoObject* self, MonoArray* colors, const ManagedRenderBuffer* depth)
{
    const int count = Scripting::GetArrayLengthOrZero(colors);
    // Protects the four-element arrays in SetTargetBuffers. A length of 0 or 5 logs the error and
    // returns; 1 and 4 are both accepted.
    if (count < 1 || count > 4)
    {
        ErrorString("Invalid color buffer count for SetTargetBuffers");
        return;
    }
    // The address of element 0 serves as the base of the whole array, and SetTargetBuffers then
    // indexes it as colors[i]. That works because the elements lie back to back, and it requires
    // ManagedRenderBuffer to have the same size as the managed element.
    if (Camera* camera = GetReceiver<Camera>(self))
        SetTargetBuffers(*camera,
                         static_cast<const ManagedRenderBuffer*>(
                             Scripting::GetArrayElementAddress(colors, int(sizeof(ManagedRenderBuffer)), 0)),
                         count, *depth);
}

// ---- Conversions ----------------------------------------------------------------

#define CAMERA_CONVERSION(name, expression)                                                                            \
    void name(MonoObject* self, const Vector3f* point, Vector3f* value)                                                \
    {                                                                                                                  \
        if (Camera* camera = GetReceiver<Camera>(self))                                                                \
            *value = expression;                                                                                       \
    }

// The six conversions share one signature and differ in the camera method alone. The result is
// returned through value, which stays unwritten when the camera does not resolve.
CAMERA_CONVERSION(INTERNAL_CALL_WorldToScreenPoint, camera->WorldToScreenPoint(*point))
CAMERA_CONVERSION(INTERNAL_CALL_WorldToViewportPoint, camera->WorldToViewportPoint(*point))
CAMERA_CONVERSION(INTERNAL_CALL_ViewportToWorldPoint, camera->ViewportToWorldPoint(*point))
CAMERA_CONVERSION(INTERNAL_CALL_ScreenToWorldPoint, camera->ScreenToWorldPoint(*point))
CAMERA_CONVERSION(INTERNAL_CALL_ScreenToViewportPoint, camera->ScreenToViewportPoint(*point))
CAMERA_CONVERSION(INTERNAL_CALL_ViewportToScreenPoint, camera->ViewportToScreenPoint(*point))

#undef CAMERA_CONVERSION

void INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* point, Ray* value)
{
    // The ray depends on x and y alone. The point's z is dropped, so (0.5, 0.5, 0) and (0.5, 0.5,
    // 9) give the same ray.
    if (Camera* camera = GetReceiver<Camera>(self))
        *value = camera->ViewportPointToRay(Vector2f(point->x, point->y));
}

void INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* point, Ray* value)
{
    // Drops z just like the viewport variant; here x and y are handed to the screen-space method.
    if (Camera* camera = GetReceiver<Camera>(self))
        *value = camera->ScreenPointToRay(Vector2f(point->x, point->y));
}

// The projection with its near plane replaced by the clip plane (camera
// space), keeping the far plane's place.
void INTERNAL_CALL_CalculateObliqueMatrix(MonoObject* self, const Vector4f* clipPlane, Matrix4x4f* value)
{
    // Computes a new matrix for the caller and leaves the camera's own projection as it is; a
    // script has to assign the result to projectionMatrix for it to take effect.
    Camera* camera = GetReceiver<Camera>(self);
    if (!camera)
        return;
    const Matrix4x4f& projection = camera->GetProjectionMatrix();
    // Starts as a full copy because just row 2, the depth row, is replaced. Rows 0, 1 and 3 keep
    // the field of view and the perspective divide intact.
    Matrix4x4f result = projection;
    Matrix4x4f inverse;
    InvertMatrix4x4Full(projection.GetPtr(), inverse.m_Data);
    // A clip-space corner of the far plane, where z = w = 1, on the side the plane leans towards.
    // A plane with x = 0.3 and y = -0.2 picks (1, -1, 1, 1).
    const float corner[4] = {Sign(clipPlane->x), Sign(clipPlane->y), 1.0f, 1.0f};
    // Will hold the corner carried back to camera space by the inverse projection, still
    // homogeneous: multiplying it by the projection gives the corner again, w = 1 included.
    float q[4];
    for (int row = 0; row < 4; ++row)
    {
        q[row] = 0.0f;
        // Each component is a row of the inverse times the corner, summed in place, which is why
        // q[row] is cleared before the inner loop.
        for (int column = 0; column < 4; ++column)
            q[row] += inverse.Get(row, column) * corner[column];
    }
    const float plane[4] = {clipPlane->x, clipPlane->y, clipPlane->z, clipPlane->w};
    // Chosen so that scale times the dot product of plane and q equals 2. It needs a plane that
    // does not pass through q, as the dot product is the divisor.
    const float scale = 2.0f / (plane[0] * q[0] + plane[1] * q[1] + plane[2] * q[2] + plane[3] * q[3]);
    // With this row, depth plus w equals scale times the plane, so points on the clip plane land
    // at depth -1, while q keeps depth 2 - 1 = 1. Example: depth row (0, 0, -2, -3), w row (0, 0,
    // -1, 0) and plane (0, 0, -1, -2) give q = (0, 0, -1, 1/3), scale 6 and the new row (0, 0, -5,
    // -12). At z = -2 that is -2 / 2 = -1, and at z = -3 it is 3 / 3 = 1.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = plane[column] * scale - result.Get(3, column);
    *value = result;
}

// ---- The registry -----------------------------------------------------------------

MonoObject* get_main()
{
    // The search runs again on every read, as nothing is cached here; a script that reads the
    // property in a loop pays for it each time.
    return Scripting::ScriptingWrapperFor(FindMainCamera());
}

MonoObject* get_current()
{
    // Reports the registry's current camera, the entry that SetupCurrent clears when it is given
    // no camera.
    return Scripting::ScriptingWrapperFor(GetCameraRegistry().GetCurrentCamera());
}

// Builds the complete ID list just to take its size, which keeps the number equal to the length of
// the array from get_allCameras.
int get_allCamerasCount()
{
    return int(AllCameraIDs().size());
}

MonoArray* get_allCameras()
{
    // The IDs are gathered once, and the same list sets the array's length and fills it, so the
    // two cannot disagree.
    const std::vector<int> ids = AllCameraIDs();
    MonoArray* array = Scripting::NewArray(Scripting::ClassForClassID(int(ClassID::Camera)), int(ids.size()));
    // When the array could not be created, the fill is skipped and null goes back to the caller.
    if (array)
        Scripting::FillArrayFromInstanceIDs(array, ids);
    return array;
}

// Fills an array that the script owns, so a repeated query need not allocate a new managed array.
// The return value is the result of the fill, or 0 when an exception was raised.
int GetAllCameras(MonoArray* cameras)
{
    if (Scripting::RaiseIfNull(cameras))
        return 0;
    const std::vector<int> ids = AllCameraIDs();
    // The array may be larger than needed but not smaller. With 3 cameras an array of 5 passes,
    // while one of 2 raises before anything is written to it.
    if (Scripting::GetArrayLength(cameras) < int(ids.size()))
    {
        Scripting::RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of "
                                          "cameras. Use Camera.allCamerasCount to get the needed size.");
        return 0;
    }
    return Scripting::FillArrayFromInstanceIDs(cameras, ids);
}

// A static call with no camera behind it: the size comes from the screen manager, and without one
// both dimensions read as 0. The integer pixel size is widened to float for the managed signature.
float GetScreenWidth()
{
    ScreenManager* screen = RenderBindings::GetScreenManagerIfAny();
    return screen ? float(screen->GetWidth()) : 0.0f;
}

float GetScreenHeight()
{
    ScreenManager* screen = RenderBindings::GetScreenManagerIfAny();
    return screen ? float(screen->GetHeight()) : 0.0f;
}

// ---- Rendering ---------------------------------------------------------------------

void DoClear(MonoObject* self)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->Clear();
}

void Render(MonoObject* self)
{
    // The null shader and the empty tag stand for a render without replacement; RenderWithShader
    // makes the same call with both filled in.
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->StandaloneRender(kStandaloneRenderFlags, nullptr, std::string());
}

void RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    // Resolved ahead of the receiver and passed on without a null test. A null here makes the call
    // differ from Render in nothing but the tag.
    Shader* replacement = Scripting::GetObjectArgument<Shader>(shader);
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->StandaloneRender(kStandaloneRenderFlags, replacement, Scripting::ToStdString(tag));
}

void RenderDontRestore(MonoObject* self)
{
    // Matches Render except for the flags, which carry the additional bit.
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->StandaloneRender(kRenderDontRestoreFlags, nullptr, std::string());
}

// Hands the shader to the camera instead of starting a render, which is the difference from
// RenderWithShader; INTERNAL_CALL_ResetReplacementShader is the counterpart that undoes it.
void SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    Shader* replacement = Scripting::GetObjectArgument<Shader>(shader);
    // The camera gets a PPtr built from the shader's instance ID and not the raw pointer. With no
    // shader the ID is 0, the null reference.
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->SetReplacementShader(PPtr<Shader>(replacement ? replacement->GetInstanceID() : 0),
                                     Scripting::ToStdString(tag));
}

void INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->ResetReplacementShader();
}

// Takes the camera as an ordinary argument, because null is a meaningful input here: it means that
// no camera should be current.
void SetupCurrent(MonoObject* current)
{
    // A camera that resolves does its own setup, and the early return keeps the clearing below
    // from undoing it.
    if (Camera* camera = Scripting::GetObjectArgument<Camera>(current))
    {
        camera->SetupAsCurrent();
        return;
    }
    // Reached with no camera: first the registry forgets the current one, then the active render
    // texture is cleared too, so that later drawing is not left tied to the previous camera's
    // target.
    GetCameraRegistry().SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr, 0, -1, 0);
}

// Renders the faces picked by faceMask into a render texture. False covers three cases that the
// caller cannot tell apart by the result: no target, no camera, or a failed render. The missing
// target is the one logged here.
bool Internal_RenderToCubemapRT(MonoObject* self, MonoObject* target, int faceMask)
{
    RenderTexture* texture = Scripting::GetObjectArgument<RenderTexture>(target);
    // The target is checked before the receiver is looked up, so a null target is reported even
    // when the camera is missing too.
    if (!texture)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = GetReceiver<Camera>(self);
    return camera && camera->RenderToCubemapTarget(texture, faceMask);
}

// The counterpart for a Cubemap asset. It follows the same order and logs the same message, but
// ends in a different camera method.
bool Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* target, int faceMask)
{
    Cubemap* cubemap = Scripting::GetObjectArgument<Cubemap>(target);
    if (!cubemap)
    {
        ErrorString("Cubemap must not be null");
        return false;
    }
    Camera* camera = GetReceiver<Camera>(self);
    return camera && camera->RenderToCubemap(cubemap, faceMask);
}

// Returns a fresh copy of the 32 distances. Changing an element of the returned array does not
// reach the camera; the script has to assign the array back through the setter.
MonoArray* get_layerCullDistances(MonoObject* self)
{
    Camera* camera = GetReceiver<Camera>(self);
    if (!camera)
        return nullptr;
    // The element class taken from the slot has to be a 4-byte float, since the copy below treats
    // the array as raw floats.
    MonoArray* array = Scripting::NewArray(Scripting::CommonClass(kSlotSingle), 32);
    // Copies 32 * 4 = 128 bytes in one block, starting at element 0. The literal 4 is the element
    // size and must stay equal to sizeof(float).
    if (array)
        std::memcpy(Scripting::GetArrayElementAddress(array, 4, 0), camera->GetLayerCullDistances(), 32 * sizeof(float));
    return array;
}

void set_layerCullDistances(MonoObject* self, MonoArray* distances)
{
    // Null and wrong-length arrays are turned down before the camera is looked up, so a bad
    // argument leaves its distances unchanged.
    if (Scripting::RaiseIfNull(distances))
        return;
    // The length must match exactly, as the setter below gets a bare pointer with no count. Both
    // 31 and 33 raise; the first would otherwise be read past its end.
    if (Scripting::GetArrayLength(distances) != 32)
    {
        Scripting::RaiseKavioException(" Array needs to contain exactly 32 floats for layerCullDistances.");
        return;
    }
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->SetLayerCullDistances(static_cast<const float*>(Scripting::GetArrayElementAddress(distances, 4, 0)));
}

// Copies from other into self. The source is checked first, and a null one is logged without
// touching the receiver.
void CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera* source = Scripting::GetObjectArgument<Camera>(other);
    if (!source)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    if (Camera* camera = GetReceiver<Camera>(self))
        camera->CopyFrom(*source);
}

// Paired by index with kFunctions: entry n here is served by entry n there. The two lists are
// written out separately, so a new call has to go into both at the same position, ahead of the
// closing nullptr. The order need not follow the definitions above; get_allCameras, for one, comes
// before get_allCamerasCount here.
const char* const kNames[] = {
    "KavioEngine.Camera::get_fieldOfView",
    "KavioEngine.Camera::set_fieldOfView",
    "KavioEngine.Camera::get_nearClipPlane",
    "KavioEngine.Camera::set_nearClipPlane",
    "KavioEngine.Camera::get_farClipPlane",
    "KavioEngine.Camera::set_farClipPlane",
    "KavioEngine.Camera::get_renderingPath",
    "KavioEngine.Camera::set_renderingPath",
    "KavioEngine.Camera::get_actualRenderingPath",
    "KavioEngine.Camera::get_hdr",
    "KavioEngine.Camera::set_hdr",
    "KavioEngine.Camera::get_orthographicSize",
    "KavioEngine.Camera::set_orthographicSize",
    "KavioEngine.Camera::get_orthographic",
    "KavioEngine.Camera::set_orthographic",
    "KavioEngine.Camera::get_transparencySortMode",
    "KavioEngine.Camera::set_transparencySortMode",
    "KavioEngine.Camera::get_depth",
    "KavioEngine.Camera::set_depth",
    "KavioEngine.Camera::get_aspect",
    "KavioEngine.Camera::set_aspect",
    "KavioEngine.Camera::get_cullingMask",
    "KavioEngine.Camera::set_cullingMask",
    "KavioEngine.Camera::get_eventMask",
    "KavioEngine.Camera::set_eventMask",
    "KavioEngine.Camera::INTERNAL_get_backgroundColor",
    "KavioEngine.Camera::INTERNAL_set_backgroundColor",
    "KavioEngine.Camera::INTERNAL_get_rect",
    "KavioEngine.Camera::INTERNAL_set_rect",
    "KavioEngine.Camera::INTERNAL_get_pixelRect",
    "KavioEngine.Camera::INTERNAL_set_pixelRect",
    "KavioEngine.Camera::get_targetTexture",
    "KavioEngine.Camera::set_targetTexture",
    "KavioEngine.Camera::SetTargetBuffersImpl",
    "KavioEngine.Camera::SetTargetBuffersMRTImpl",
    "KavioEngine.Camera::get_pixelWidth",
    "KavioEngine.Camera::get_pixelHeight",
    "KavioEngine.Camera::INTERNAL_get_cameraToWorldMatrix",
    "KavioEngine.Camera::INTERNAL_get_worldToCameraMatrix",
    "KavioEngine.Camera::INTERNAL_set_worldToCameraMatrix",
    "KavioEngine.Camera::INTERNAL_CALL_ResetWorldToCameraMatrix",
    "KavioEngine.Camera::INTERNAL_get_projectionMatrix",
    "KavioEngine.Camera::INTERNAL_set_projectionMatrix",
    "KavioEngine.Camera::INTERNAL_CALL_ResetProjectionMatrix",
    "KavioEngine.Camera::INTERNAL_CALL_ResetAspect",
    "KavioEngine.Camera::INTERNAL_get_velocity",
    "KavioEngine.Camera::get_depthTextureMode",
    "KavioEngine.Camera::set_depthTextureMode",
    "KavioEngine.Camera::get_useOcclusionCulling",
    "KavioEngine.Camera::set_useOcclusionCulling",
    "KavioEngine.Camera::get_layerCullSpherical",
    "KavioEngine.Camera::set_layerCullSpherical",
    "KavioEngine.Camera::get_clearStencilAfterLightingPass",
    "KavioEngine.Camera::set_clearStencilAfterLightingPass",
    "KavioEngine.Camera::get_stereoSeparation",
    "KavioEngine.Camera::set_stereoSeparation",
    "KavioEngine.Camera::get_stereoConvergence",
    "KavioEngine.Camera::set_stereoConvergence",
    "KavioEngine.Camera::get_stereoEnabled",
    "KavioEngine.Camera::get_clearFlags",
    "KavioEngine.Camera::set_clearFlags",
    "KavioEngine.Camera::get_layerCullDistances",
    "KavioEngine.Camera::set_layerCullDistances",
    "KavioEngine.Camera::INTERNAL_CALL_WorldToScreenPoint",
    "KavioEngine.Camera::INTERNAL_CALL_WorldToViewportPoint",
    "KavioEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint",
    "KavioEngine.Camera::INTERNAL_CALL_ScreenToWorldPoint",
    "KavioEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint",
    "KavioEngine.Camera::INTERNAL_CALL_ViewportToScreenPoint",
    "KavioEngine.Camera::INTERNAL_CALL_ViewportPointToRay",
    "KavioEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
    "KavioEngine.Camera::get_main",
    "KavioEngine.Camera::get_current",
    "KavioEngine.Camera::get_allCameras",
    "KavioEngine.Camera::get_allCamerasCount",
    "KavioEngine.Camera::GetAllCameras",
    "KavioEngine.Camera::GetScreenWidth",
    "KavioEngine.Camera::GetScreenHeight",
    "KavioEngine.Camera::IsFiltered",
    "KavioEngine.Camera::DoClear",
    "KavioEngine.Camera::Render",
    "KavioEngine.Camera::RenderWithShader",
    "KavioEngine.Camera::SetReplacementShader",
    "KavioEngine.Camera::INTERNAL_CALL_ResetReplacementShader",
    "KavioEngine.Camera::RenderDontRestore",
    "KavioEngine.Camera::SetupCurrent",
    "KavioEngine.Camera::Internal_RenderToCubemapRT",
    "KavioEngine.Camera::Internal_RenderToCubemapTexture",
    "KavioEngine.Camera::INTERNAL_CALL_CalculateObliqueMatrix",
    "KavioEngine.Camera::CopyFrom",
    nullptr,
};

// The casts erase the signatures, so a function placed at the wrong index still compiles and would
// be called with the wrong arguments. IsFiltered has no function of its own in this unit: its slot
// points to the shared Scripting::ReturnTrue, so the call answers true for any camera.
const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&get_fieldOfView),
    reinterpret_cast<const void*>(&set_fieldOfView),
    reinterpret_cast<const void*>(&get_nearClipPlane),
    reinterpret_cast<const void*>(&set_nearClipPlane),
    reinterpret_cast<const void*>(&get_farClipPlane),
    reinterpret_cast<const void*>(&set_farClipPlane),
    reinterpret_cast<const void*>(&get_renderingPath),
    reinterpret_cast<const void*>(&set_renderingPath),
    reinterpret_cast<const void*>(&get_actualRenderingPath),
    reinterpret_cast<const void*>(&get_hdr),
    reinterpret_cast<const void*>(&set_hdr),
    reinterpret_cast<const void*>(&get_orthographicSize),
    reinterpret_cast<const void*>(&set_orthographicSize),
    reinterpret_cast<const void*>(&get_orthographic),
    reinterpret_cast<const void*>(&set_orthographic),
    reinterpret_cast<const void*>(&get_transparencySortMode),
    reinterpret_cast<const void*>(&set_transparencySortMode),
    reinterpret_cast<const void*>(&get_depth),
    reinterpret_cast<const void*>(&set_depth),
    reinterpret_cast<const void*>(&get_aspect),
    reinterpret_cast<const void*>(&set_aspect),
    reinterpret_cast<const void*>(&get_cullingMask),
    reinterpret_cast<const void*>(&set_cullingMask),
    reinterpret_cast<const void*>(&get_eventMask),
    reinterpret_cast<const void*>(&set_eventMask),
    reinterpret_cast<const void*>(&INTERNAL_get_backgroundColor),
    reinterpret_cast<const void*>(&INTERNAL_set_backgroundColor),
    reinterpret_cast<const void*>(&INTERNAL_get_rect),
    reinterpret_cast<const void*>(&INTERNAL_set_rect),
    reinterpret_cast<const void*>(&INTERNAL_get_pixelRect),
    reinterpret_cast<const void*>(&INTERNAL_set_pixelRect),
    reinterpret_cast<const void*>(&get_targetTexture),
    reinterpret_cast<const void*>(&set_targetTexture),
    reinterpret_cast<const void*>(&SetTargetBuffersImpl),
    reinterpret_cast<const void*>(&SetTargetBuffersMRTImpl),
    reinterpret_cast<const void*>(&get_pixelWidth),
    reinterpret_cast<const void*>(&get_pixelHeight),
    reinterpret_cast<const void*>(&INTERNAL_get_cameraToWorldMatrix),
    reinterpret_cast<const void*>(&INTERNAL_get_worldToCameraMatrix),
    reinterpret_cast<const void*>(&INTERNAL_set_worldToCameraMatrix),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ResetWorldToCameraMatrix),
    reinterpret_cast<const void*>(&INTERNAL_get_projectionMatrix),
    reinterpret_cast<const void*>(&INTERNAL_set_projectionMatrix),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ResetProjectionMatrix),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ResetAspect),
    reinterpret_cast<const void*>(&INTERNAL_get_velocity),
    reinterpret_cast<const void*>(&get_depthTextureMode),
    reinterpret_cast<const void*>(&set_depthTextureMode),
    reinterpret_cast<const void*>(&get_useOcclusionCulling),
    reinterpret_cast<const void*>(&set_useOcclusionCulling),
    reinterpret_cast<const void*>(&get_layerCullSpherical),
    reinterpret_cast<const void*>(&set_layerCullSpherical),
    reinterpret_cast<const void*>(&get_clearStencilAfterLightingPass),
    reinterpret_cast<const void*>(&set_clearStencilAfterLightingPass),
    reinterpret_cast<const void*>(&get_stereoSeparation),
    reinterpret_cast<const void*>(&set_stereoSeparation),
    reinterpret_cast<const void*>(&get_stereoConvergence),
    reinterpret_cast<const void*>(&set_stereoConvergence),
    reinterpret_cast<const void*>(&get_stereoEnabled),
    reinterpret_cast<const void*>(&get_clearFlags),
    reinterpret_cast<const void*>(&set_clearFlags),
    reinterpret_cast<const void*>(&get_layerCullDistances),
    reinterpret_cast<const void*>(&set_layerCullDistances),
    reinterpret_cast<const void*>(&INTERNAL_CALL_WorldToScreenPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_WorldToViewportPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ViewportToWorldPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ScreenToWorldPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ScreenToViewportPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ViewportToScreenPoint),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ViewportPointToRay),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ScreenPointToRay),
    reinterpret_cast<const void*>(&get_main),
    reinterpret_cast<const void*>(&get_current),
    reinterpret_cast<const void*>(&get_allCameras),
    reinterpret_cast<const void*>(&get_allCamerasCount),
    reinterpret_cast<const void*>(&GetAllCameras),
    reinterpret_cast<const void*>(&GetScreenWidth),
    reinterpret_cast<const void*>(&GetScreenHeight),
    reinterpret_cast<const void*>(&Scripting::ReturnTrue),
    reinterpret_cast<const void*>(&DoClear),
    reinterpret_cast<const void*>(&Render),
    reinterpret_cast<const void*>(&RenderWithShader),
    reinterpret_cast<const void*>(&SetReplacementShader),
    reinterpret_cast<const void*>(&INTERNAL_CALL_ResetReplacementShader),
    reinterpret_cast<const void*>(&RenderDontRestore),
    reinterpret_cast<const void*>(&SetupCurrent),
    reinterpret_cast<const void*>(&Internal_RenderToCubemapRT),
    reinterpret_cast<const void*>(&Internal_RenderToCubemapTexture),
    reinterpret_cast<const void*>(&INTERNAL_CALL_CalculateObliqueMatrix),
    reinterpret_cast<const void*>(&CopyFrom),
    nullptr,
};

// Compares the lengths, terminators included. It catches an entry added to one table and forgotten
// in the other, but not two entries swapped within one: exchanging get_depth and set_depth in
// kNames alone would still pass.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineCameraBindings

// Makes the camera calls known under their managed names. The tables have static storage, so
// passing bare pointers is enough, and their nullptr entries mark where they end.
void RegisterBindingUnit_KavioEngineCamera()
{
    RegisterBindingUnit(KavioEngineCameraBindings::kNames, KavioEngineCameraBindings::kFunctions);
}
