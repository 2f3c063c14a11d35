// Grab passes: a pass that copies what the current camera has drawn so far
// into a temporary render texture and binds it as a global texture property,
// so that the passes after it can read the screen.
//
// A named grab texture is copied once per frame: later grab passes naming
// the same property reuse this frame's copy. The unnamed one ("_GrabTexture")
// is copied anew by every grab pass that uses it. The textures come from the
// render-texture pool and go back to it after the camera has rendered
// (ReleaseGrabTextures); without render textures (the null owner) nothing is
// grabbed, and the support check refuses grab passes.

#include <vector>

#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/CameraInterface.h"
#include "Runtime/Interfaces/RenderTextureInterface.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPass.h"

void ApplyGrabPass(int grabTextureName);

namespace
{
struct GrabTextures
{
    std::vector<std::pair<int, Texture*>> named; // this frame's, by property id
    Texture* unnamed = nullptr;
};
GrabTextures s_Grab;

void ForgetGrabTextures()
{
    s_Grab.named.clear();
    s_Grab.unnamed = nullptr;
}
const bool s_GrabTexturesResetRegistered = RegisterStateReset(ForgetGrabTextures, kStateResetSubsystems);

// The pool's request for a grab texture: no depth buffer of the pool's own
// choosing (format 2 as the pool reads it), no flags, the default
// read/write mode, no anti-aliasing.
Texture* TakeGrabTexture(const CurrentCameraView& camera)
{
    RenderTextureInterface& pool = GetRenderTextureInterface();
    int width = 0;
    int height = 0;
    if (!pool.GetActiveRenderTextureSize(width, height))
    {
        width = int(camera.screenViewportRect.width + 0.5f);
        height = int(camera.screenViewportRect.height + 0.5f);
    }
    return pool.GetTempBuffer(width, height, 2, camera.hdr ? kRTFormatDefaultHDR : kRTFormatDefault, 0, 0, 1);
}

void CopyScreenInto(Texture* texture, const CurrentCameraView& camera)
{
    RenderTextureInterface& pool = GetRenderTextureInterface();
    const RectInt rect = RoundRectToInt(camera.pixelRect);
    pool.GrabFromCurrentTarget(texture, rect.x, rect.y, rect.width, rect.height);
    pool.CorrectVerticalTexelSize(texture, false);
}

Texture* GetGrabTexture(const CurrentCameraView& camera, int name)
{
    RenderTextureInterface& pool = GetRenderTextureInterface();
    Texture* texture = nullptr;
    if (name != -1)
    {
        for (const auto& grabbed : s_Grab.named)
        {
            if (grabbed.first == name)
                return grabbed.second;
        }
        texture = TakeGrabTexture(camera);
        if (texture)
            s_Grab.named.push_back({name, texture});
    }
    else
    {
        if (s_Grab.unnamed)
            pool.ReleaseTempBuffer(s_Grab.unnamed);
        s_Grab.unnamed = texture = TakeGrabTexture(camera);
    }
    if (texture)
        CopyScreenInto(texture, camera);
    return texture;
}

// The texture as a global property, its coordinates projected from the eye
// (eye-linear generation through the camera's projection into 0..1).
void BindGrabTexture(Texture* texture, int name, const CurrentCameraView& camera)
{
    PropertySheet& global = GetGlobalProperties();
    const ShaderPropertyName id(name);
    global.SetTexture(id, texture);
    TexEnv& env = global.GetOrCreateTexEnv(id);
    env.SetTexGen(kTexGenEyeLinear);
    const GfxDevice& device = GetGfxDevice();
    const float flipY = device.IsProjectionFlipped() || device.UsesOpenGLConventions() ? 0.5f : -0.5f;
    Matrix4x4f toTexture = Matrix4x4f::identity;
    toTexture.m_Data[0] = 0.5f;
    toTexture.m_Data[5] = flipY;
    toTexture.m_Data[10] = 0.5f;
    toTexture.m_Data[12] = 0.5f;
    toTexture.m_Data[13] = 0.5f;
    toTexture.m_Data[14] = 0.5f;
    env.SetTextureMatrix(toTexture * camera.projection);
}
} // namespace

void ApplyGrabPass(int grabTextureName)
{
    CurrentCameraView camera;
    if (!GetCameraInterface().GetCurrentCameraView(camera))
        return;
    Texture* texture = GetGrabTexture(camera, grabTextureName);
    if (!texture)
        return;
    BindGrabTexture(texture, grabTextureName == -1 ? ShaderPropertyName("_GrabTexture").m_ID : grabTextureName,
                    camera);
}

void ResetGrabTextures()
{
    ForgetGrabTextures();
}

void ReleaseGrabTextures()
{
    RenderTextureInterface& pool = GetRenderTextureInterface();
    if (s_Grab.unnamed)
        pool.ReleaseTempBuffer(s_Grab.unnamed);
    for (const auto& grabbed : s_Grab.named)
        pool.ReleaseTempBuffer(grabbed.second);
    ForgetGrabTextures();
}
