#pragma once

// The imposter texture's layout and view rules (one strip per tree
// prototype across a texture 256 texels high, the view change that makes
// the strips re-render, the billboard factors of the last pitch) and the
// imposter render texture itself.

#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

namespace TreeImposters
{
enum { kStripHeight = 256, kMaxWidth = 2048 };
// Pitch and yaw closer than this to the last render's keep the strips.
constexpr float kRerenderAngle = 0.0017453292f;

// Strips for prototypes of these width-to-height ratios, each proportional
// to its aspect (at most 1) and inset a texel on both sides; `width` is the
// texture's, the nearest power of two (ties up), at most 2048.
void LayoutStrips(const std::vector<float>& ratios, int& width, std::vector<Rectf>& strips);
// Whether a view of pitch and yaw (radians) needs the strips rendered again
// after a render for the last ones (+infinity before the first).
bool NeedsRerender(float lastPitch, float lastYaw, float pitch, float yaw);
// The billboard shader's offset and blend factors for the last pitch.
void BillboardParams(float lastPitch, float& offsetFactor, float& blendFactor);
} // namespace TreeImposters


class Camera;
class RenderTexture;
class TreeDatabase;
namespace Kavio
{
class GameObject;
}

// The shared picture of distant trees: one strip per tree prototype of a
// render texture, each the prototype's mesh drawn with its billboard
// materials by a private orthographic camera from the viewing camera's
// angle, re-rendered when that angle turns by 0.1 degree or more. Without
// render textures on the device there is no texture and no camera.
class ImposterRenderTexture
{
public:
    explicit ImposterRenderTexture(TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    void UpdateImposters(Camera& camera);
    void GetBillboardParams(float& offsetFactor, float& blendFactor) const;
    bool IsSupported() const { return m_Supported; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetStrips() const { return m_Strips; }
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    int GetTextureWidth() const { return m_Width; }
    // How many times the strips were rendered.
    int GetRenderCount() const { return m_RenderCount; }

private:
    void RenderPrototype(const Rectf& strip, int prototype);

    TreeDatabase* m_Database;
    std::vector<Rectf> m_Strips;
    Camera* m_Camera = nullptr;
    Kavio::GameObject* m_CameraObject = nullptr;
    RenderTexture* m_Texture = nullptr;
    bool m_Supported = false;
    float m_LastPitch;
    float m_LastYaw;
    int m_Width = 0;
    int m_RenderCount = 0;
    Matrix4x4f m_CameraToWorld = Matrix4x4f::identity;
};
