#pragma once

// Skybox (class 45, base Behaviour): a camera's own skybox material, used in
// place of the scene's when the component is enabled and has one; and the
// drawing of a skybox material around a camera. Main thread.
//
// RenderSkybox centres a cube on the camera and pushes it beyond all scene
// geometry (the far plane moved to infinity). A shader with six passes
// draws six faces through the device's dynamic buffer, pass i on face i;
// any other pass count draws the whole 24-vertex cube per pass in immediate
// mode. The device's matrices are restored afterwards.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Objects/PPtr.h"

class Camera;
class Material;
class GfxDevice;
class Matrix4x4f;

class Skybox : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Skybox;
    static const char* GetClassStringStatic() { return "Skybox"; }
    static const char* GetTypeString() { return "Skybox"; }

    Skybox(MemoryLabel label, ObjectCreationMode creationMode);
    ~Skybox() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void AddToManager() override {}
    void RemoveFromManager() override {}

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    PPtr<Material> m_CustomSkybox;
};

// The material of the camera's enabled Skybox component; null when there is
// none, it is disabled, or it has no material.
Material* GetCameraOwnSkyboxMaterial(const Camera& camera);

// Draws the material around the camera on the current device; nothing for
// a null material.
void RenderSkybox(Material* material, const Camera& camera);

// The skybox matrices: the projection with the far plane at infinity and
// the world matrix centring a 10 x far cube on the camera (stereo: a cube
// within the far plane, the projection left as it is).
void CalculateSkyboxMatrices(const Camera& camera, bool stereo, Matrix4x4f& world, Matrix4x4f& projection);

// The six faces' vertices, four each: x, y, z, u, v.
extern const float kSkyboxFaceVertices[6][4][5];

void RegisterSkyboxClass();
