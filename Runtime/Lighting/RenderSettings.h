#pragma once

// RenderSettings (class 104, base LevelGameManager, manager slot 18): the
// scene's fog, ambient light, skybox material, halo and flare strengths and
// the default halo and spot-cookie textures. After load and from every fog
// or ambient setter it pushes the fog constants to the device; the render
// loops read ambient and skybox each frame.
//
// The class initialisation creates the light registry and its clean-up
// frees it; its post-initialisation makes the built-in textures. Main thread.

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Objects/PPtr.h"

class Camera;
class Material;
class Texture2D;

class RenderSettings : public LevelGameManager
{
public:
    static constexpr ClassID kClassID = ClassID::RenderSettings;
    static const char* GetClassStringStatic() { return "RenderSettings"; }
    static const char* GetTypeString() { return "RenderSettings"; }

    RenderSettings(MemoryLabel label, ObjectCreationMode creationMode);
    ~RenderSettings() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void Reset() override;
    void CheckConsistency() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The global fog mode and the four fog vectors of the device.
    void ApplyFog() const;
    // The device's fixed-function ambient: the ambient in the active colour
    // space (r, g, b), all four channels halved.
    void SetupAmbient() const;
    // 1 - exp(-(density x distance)^2) with fog on, whatever the mode; else 0.
    float CalcFogFactor(float distance) const;
    Texture2D* GetDefaultSpotCookie() const;

    // --- Accessors the render loops use ----------------------------------------
    const ColorRGBA& GetAmbientLight() const { return m_AmbientLight; }
    // The ambient converted to the active colour space (r, g, b).
    ColorRGBA GetAmbientLightInActiveColorSpace() const;
    Material* GetSkyboxMaterial() const;
    bool GetUseFog() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    // m_FogMode with fog on, else 0.
    int GetEffectiveFogMode() const { return m_Fog ? m_FogMode : 0; }
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    Texture2D* GetHaloTexture() const;

    // --- Setters (scripting) ---------------------------------------------------
    void SetUseFog(bool fog);
    void SetFogMode(int mode);
    void SetFogColor(const ColorRGBA& color);
    void SetFogDensity(float density);
    void SetLinearFogStart(float start);
    void SetLinearFogEnd(float end);
    void SetAmbientLight(const ColorRGBA& color);
    void SetHaloStrength(float strength);
    void SetFlareStrength(float strength);
    void SetFlareFadeSpeed(float speed);
    void SetSkyboxMaterial(Material* material);
    void SetSpotCookie(Texture2D* cookie);
    void SetHaloTexture(Texture2D* texture);

private:
    ColorRGBA m_AmbientLight;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    bool m_Fog = false;
    int m_FogMode = 3;
    ColorRGBA m_FogColor;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    float m_FogDensity = 0.01f;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
};

// The manager in slot 18, null when the scene has none.
RenderSettings* GetRenderSettingsPtr();

// Light halos and flares take the new strengths (they are not built yet).
void UpdateAllLightHalosAndFlares();

// Hands class 104 to the class table (its initialisation makes the light
// registry).
void RegisterRenderSettingsClass();
// Light, RenderSettings (which installs the lights' owner of culling) and
// Skybox: the engine's class start-up.
void RegisterLightingClasses();

// The skybox a camera draws: its enabled Skybox component's material when
// set, else the render settings' skybox material; null for none.
Material* GetCameraSkyboxMaterial(const Camera& camera);
