#pragma once

// Projector (class 119, base Behaviour): projects its material onto the
// renderers inside a camera-like frustum hanging off its transform. Each
// visible renderer of the camera being drawn whose bounds touch the
// frustum, and whose layer the projector does not ignore, is drawn once
// more per pass with the device carrying "_Projector", "_ProjectorDistance"
// and "_ProjectorClip" (world to the projector's texture space, to the
// distance from it, and to depth between its planes, each times the
// renderer's world matrix). Material slots whose shader ignores projectors
// ("IgnoreProjector" "True") are left out.
//
// While enabled in an active game object it is a renderable of the camera
// registry at its material's queue (2501 for queue 2000 or no material),
// taken at registration. Stored form v2; older data read through the
// renamed "m_IsOrthoGraphic" and "m_OrthoGraphicSize". Main thread only.

#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/PPtr.h"

class Material;

class Projector : public Behaviour, public Renderable
{
public:
    static constexpr ClassID kClassID = ClassID::Projector;
    static const char* GetClassStringStatic() { return "Projector"; }
    static const char* GetTypeString() { return "Projector"; }

    Projector(MemoryLabel label, ObjectCreationMode creationMode);
    ~Projector() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Renderable: the projection onto the current camera's visible nodes.
    void RenderRenderable(const CullingOutput& output) override;

    void GetProjectionMatrix(Matrix4x4f& out) const;
    // World to texture space, to distance, to depth between the planes, to
    // the projector's clip space.
    void GetMatrices(Matrix4x4f& projector, Matrix4x4f& distance, Matrix4x4f& clip, Matrix4x4f& frustum) const;
    // The queue it registers at for the material as it is now.
    int GetRegistrationQueue() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float v) { m_NearClipPlane = v; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float v) { m_FarClipPlane = v; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float v) { m_FieldOfView = v; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float v) { m_AspectRatio = v; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool v) { m_Orthographic = v; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float v) { m_OrthographicSize = v; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    Material* GetMaterial() const;
    void SetMaterial(Material* material);

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    BitField m_IgnoreLayers;
    PPtr<Material> m_Material;
};

void RegisterProjectorClass();
