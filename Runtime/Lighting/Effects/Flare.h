#pragma once

// Lens flares: screen-space sprites drawn over the scene for bright light
// sources.
//
// Flare (class 121) is the asset: an atlas texture, its layout of cells and
// a list of elements, each a sprite placed along the line from the source's
// screen position through the screen centre. LensFlare (123) puts a flare
// on its game object; a Light with a flare does the same. FlareLayer (124)
// on a camera's game object makes that camera draw flares.
//
// FlareManager (process-wide) keeps one entry per source, addressed by a
// handle that stays valid for the run (entries are freed and reused, never
// removed), and one fade value per entry for every flare-drawing camera.
// Once per camera and frame it tests each source's visibility (on screen,
// before the far plane, not hidden from the camera by the physics raycast
// when a physics module is installed), fades it in at dt x fade speed and
// out at half that, and draws every visible flare in one dynamic-buffer
// chunk per flare with "Hidden/Internal-Flare" (pass 0, the atlas as the
// global "_FlareTexture"). Without that shader nothing is drawn. Main
// thread only.

#include <map>
#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/BitField.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/NamedObject.h"
#include "Runtime/Core/Objects/PPtr.h"

class Camera;
class Flare;
class Material;
class Texture;
class VertexChannelBindings;

// One sprite of a flare: 32 bytes stored, no alignment after the bools.
struct FlareElement
{
    static const char* GetTypeString() { return "FlareElement"; }

    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBA m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
static_assert(sizeof(FlareElement) == 32, "a flare element is 32 bytes, as stored");

class Flare : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Flare;
    static const char* GetClassStringStatic() { return "Flare"; }
    static const char* GetTypeString() { return "Flare"; }

    Flare(MemoryLabel label, ObjectCreationMode creationMode);
    ~Flare() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The cell's minimum and maximum texture coordinates, each inset by the
    // half texel (layout 1's cells 0-2 on their maximum corner only).
    static void ComputeTexCoords(uint32_t cell, const Vector2f& halfTexel, int layout, Vector2f& outMin,
                                 Vector2f& outMax);
    // Every element in one quads chunk, at the view-space position, with
    // the brightness and the source's colour; nothing when the chunk fails.
    void Render(const Vector3f& viewPosition, float brightness, const ColorRGBA& sourceColor,
                const VertexChannelBindings& channels);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool useFog) { m_UseFog = useFog; }

private:
    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout = 0;
    bool m_UseFog = true;
    Vector2f m_CachedHalfTexel = Vector2f(-1.0f, -1.0f);
};

class LensFlare : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::LensFlare;
    static const char* GetClassStringStatic() { return "LensFlare"; }
    static const char* GetTypeString() { return "LensFlare"; }

    LensFlare(MemoryLabel label, ObjectCreationMode creationMode);
    ~LensFlare() override;

    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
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

    // Pushes the source's state to its entry ("OnTransformChanged" too).
    void UpdateFlare();
    void SetBrightness(float brightness);
    void SetFadeSpeed(float speed);
    void SetColor(const ColorRGBA& color);
    void SetFlare(Flare* flare);
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers.m_Bits = layers; }
    void SetDirectional(bool directional) { m_Directional = directional; }
    float GetBrightness() const { return m_Brightness; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    const ColorRGBA& GetColor() const { return m_Color; }
    Flare* GetFlare() const;
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    bool GetDirectional() const { return m_Directional; }
    int GetHandle() const { return m_FlareHandle; }

private:
    PPtr<Flare> m_Flare;
    ColorRGBA m_Color = ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f);
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    BitField m_IgnoreLayers = BitField(6);
    int m_FlareHandle = -1;
    bool m_Directional = false;
};

class FlareLayer : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::FlareLayer;
    static const char* GetClassStringStatic() { return "FlareLayer"; }
    static const char* GetTypeString() { return "FlareLayer"; }

    FlareLayer(MemoryLabel label, ObjectCreationMode creationMode);
    ~FlareLayer() override;

    int GetClassID() const override { return kClassID; }
    void AddToManager() override;
    void RemoveFromManager() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

private:
    Camera* GetCamera() const;
};

class FlareManager
{
public:
    struct Entry
    {
        ColorRGBA color;
        Vector3f position; // the world direction for a directional source
        int flare = 0;     // instance id
        int layers = -1;
        int ignoredLayers = -1;
        float brightness = 0.0f;
        float fadeSpeed = 3.0f;
        bool directional = false;
        bool used = true;
    };

    // The singleton, made on first use; the flare material is made here
    // when it does not exist yet (and looked for again while the shader is
    // missing).
    static FlareManager& Get();

    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBA& color, float fadeSpeed, int layers, int ignoredLayers);
    void DeleteFlare(int handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // Visibility and fades for the camera registry's current camera.
    void Update();
    // Update, then every visible flare for the current camera.
    void RenderFlares();

    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    // The camera's fade values (null: the camera draws no flares).
    const std::vector<float>* GetFades(const Camera& camera) const;
    Material* GetMaterial();

private:
    std::vector<Entry> m_Entries;
    std::map<int, std::vector<float>> m_Fades; // camera instance id -> fades
    int m_Material = 0;
};

// Drops the singleton (tests; the engine's reset).
void DestroyFlareManager();

void RegisterFlareClasses();
