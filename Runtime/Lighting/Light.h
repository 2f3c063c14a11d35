#pragma once

// Light (class 108, base Behaviour): a spot, directional, point or area light
// on a game object. It owns its serialized description, keeps the values the
// render loops read derived from it (final colour, spot-cone terms, the
// texture that shapes it and the keyword it selects) and a cached copy of its
// transform, and is listed by the light registry while enabled and active.
//
// Derived values follow every setter at once (Precalc). The fixed-function
// light record is built on demand and cached until a change that affects it.
// Its halo and lens flare go to the scene effects' managers
// (SceneEffectsInterface), which issue the handles the light keeps. Main
// thread only.

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class Texture;
class Flare;
class Light;

template <class T>
struct PPtrClassName;
template <>
struct PPtrClassName<Flare>
{
    static const char* Get() { return "Flare"; }
};

enum LightType
{
    kLightTypeSpot = 0,
    kLightTypeDirectional = 1,
    kLightTypePoint = 2,
    kLightTypeArea = 3
};

enum LightRenderMode
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2
};

enum LightmappingMode
{
    kLightmappingRealtimeOnly = 0,
    kLightmappingAuto = 1,
    kLightmappingBakedOnly = 2
};

enum LightTextureMode
{
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureDirectional = 3
};

// Bit indices of the built-in light keywords in the global keyword set.
enum LightKeyword
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordCount = 5
};

struct ShadowSettings
{
    int m_Type = 0; // 0 none, 1 hard, 2 soft
    int m_Resolution = -1; // -1: the quality level's
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_Softness = 4.0f;
    float m_SoftnessFade = 1.0f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The light registry's link: both null while not listed.
struct LightListNode
{
    LightListNode* previous = nullptr;
    LightListNode* next = nullptr;
    Light* owner = nullptr; // set once by the light
    bool IsLinked() const { return next != nullptr; }
};

class Light : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Light;
    static const char* GetClassStringStatic() { return "Light"; }
    static const char* GetTypeString() { return "Light"; }

    Light(MemoryLabel label, ObjectCreationMode creationMode);
    ~Light() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void Reset() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    // RegisterWithManager and UnregisterFromManager.
    void AddToManager() override;
    void RemoveFromManager() override;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // "OnTransformChanged".
    void OnTransformChanged();

    // --- Setters (scripting); each takes effect at once ----------------------
    void SetType(int type);
    void SetColor(const ColorRGBA& color);
    void SetIntensity(float intensity); // clamped to [0, 8]
    void SetRange(float range);         // below 0 stores 0
    void SetSpotAngle(float degrees);
    void SetCookieSize(float size);
    void SetCookie(Texture* cookie);
    // The flare by instance id (0 for none).
    void SetFlare(int flareInstanceID);
    // False (and nothing changes) outside 0-2.
    bool SetRenderMode(int mode);
    void SetActuallyLightmapped(bool lightmapped);
    void SetShadowType(int type) { m_Shadows.m_Type = type; }
    void SetShadowStrength(float strength) { m_Shadows.m_Strength = strength; }
    void SetShadowBias(float bias) { m_Shadows.m_Bias = bias; }
    void SetShadowSoftness(float softness) { m_Shadows.m_Softness = softness; }
    void SetShadowSoftnessFade(float fade) { m_Shadows.m_SoftnessFade = fade; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    void SetLightmappingMode(int mode) { m_Lightmapping = mode; }
    void SetDrawHalo(bool drawHalo);

    // --- Getters ---------------------------------------------------------------
    int GetType() const { return m_Type; }
    const ColorRGBA& GetColor() const { return m_Color; }
    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    float GetIntensity() const { return m_Intensity; }
    float GetRange() const { return m_Range; }
    float GetSpotAngle() const { return m_SpotAngle; }
    float GetCookieSize() const { return m_CookieSize; }
    float GetCotanHalfSpotAngle() const { return m_CotanHalfSpotAngle; }
    float GetInvCosHalfSpotAngle() const { return m_InvCosHalfSpotAngle; }
    Texture* GetCookie() const;
    bool HasCookie() const { return m_Cookie.GetInstanceID() != 0; }
    int GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }
    int GetRenderMode() const { return m_RenderMode; }
    int GetLightmappingMode() const { return m_Lightmapping; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    const ShadowSettings& GetShadowSettings() const { return m_Shadows; }
    int GetShadowType() const { return m_Shadows.m_Type; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    int GetAttenuationTextureID() const { return m_AttenuationTexture; }
    int GetLightTextureMode() const { return m_LightTextureMode; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_CachedWorldToLocal; }
    const Vector3f& GetWorldPosition() const { return m_CachedPosition; }
    // The world direction of local (0, 0, 1): the way the light shines.
    Vector3f GetWorldDirection() const;
    int GetShadowResolution() const;

    // --- Rendering side ------------------------------------------------------------
    bool IsValidToRender() const;
    // Clears bits 0-4 of the global keyword set and sets the light's own.
    void SetLightKeyword() const;
    // "_LightColor0" = final colour x multiplier; "_LightTexture0" = the
    // light texture when there is one.
    void SetupLightColorAndTexture(float multiplier) const;
    // out = M x worldToLight by the light-texture mode; mode 3 leaves out.
    void GetLightTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    void ComputeVertexLight(GfxVertexLight& out) const;
    void SetupVertexLight(int index, float multiplier);
    // 1 / (1 + 25 / range^2 x squared distance).
    float AttenuateApprox(float squaredDistance) const;

    // The light registry's link.
    LightListNode& GetListNode() { return m_ListNode; }
    static Light* FromListNode(LightListNode* node) { return node->owner; }

    void CacheTransform();
    void Precalc();
    // The halo and flare entries as the settings ask: made, updated or
    // deleted.
    void UpdateHalo();
    void UpdateFlare();

private:
    void ClearVertexLightCache() { m_VertexLightCached = false; }

    LightListNode m_ListNode;
    Matrix4x4f m_CachedWorldToLocal;
    Vector3f m_CachedPosition;
    ShadowSettings m_Shadows;
    ColorRGBA m_Color;
    ColorRGBA m_FinalColor;
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    BitField m_CullingMask;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 0.0f;
    float m_InvCosHalfSpotAngle = 0.0f;
    int m_RenderMode = 0;
    int m_Lightmapping = 1;
    int m_Type = kLightTypePoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    int m_AttenuationTexture = 0;
    int m_LightTextureMode = 0;
    int m_KeywordIndex = kLightKeywordDirectional;
    int m_HaloHandle = 0;
    int m_FlareHandle = -1;
    GfxVertexLight m_CachedVertexLight;
    bool m_VertexLightCached = false;
};

// Hands class 108 to the class table; its initialisation registers the
// "OnTransformChanged" handler.
void RegisterLightClass();

// The device's fixed-function ambient from the render settings (r, g, b
// halved), then each non-null light into consecutive slots from 0 with
// multiplier 1, then the slots from the count on disabled.
void SetupVertexLights(Light* const* lights, int count);

void SetOrDisableScissor(bool enable, const int rect[4], GfxDevice& device);
