#pragma once

// Halos: soft glowing discs drawn around points of the scene.
//
// Halo (class 122) puts a halo of its own colour and size on its game
// object; a Light with m_DrawHalo feeds the same manager. HaloLayer (125)
// is a marker with no behaviour in the player. HaloManager (127, manager
// slot 19, one per level) keeps one entry per source in insertion order,
// handles ascending (a new handle is the last entry's plus one), and draws
// all of them as one triangle strip at render queue 3000 of the camera
// registry, with "Hidden/Internal-Halo" (pass 0; the falloff texture is the
// render settings' global "_HaloFalloff"). A halo fades in over the second
// size-length in front of the camera; nothing nearer than one size is
// drawn. At most 3,120 halos (65,520 vertices) are drawn a frame. Main
// thread only.

#include <vector>

#include "Runtime/Camera/RenderLoops/CameraRegistry.h"
#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class Material;

class Halo : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Halo;
    static const char* GetClassStringStatic() { return "Halo"; }
    static const char* GetTypeString() { return "Halo"; }

    Halo(MemoryLabel label, ObjectCreationMode creationMode);
    ~Halo() override;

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

    // Pushes position, colour, size and layer to the entry
    // ("OnTransformChanged" too).
    void UpdateHalo();
    const PackedColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const PackedColorRGBA& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size);
    int GetHandle() const { return m_Handle; }

private:
    PackedColorRGBA m_Color = PackedColorRGBA(128, 128, 128, 255);
    float m_Size = 5.0f;
    int m_Handle = 0;
};

class HaloLayer : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::HaloLayer;
    static const char* GetClassStringStatic() { return "HaloLayer"; }
    static const char* GetTypeString() { return "HaloLayer"; }

    HaloLayer(MemoryLabel label, ObjectCreationMode creationMode);
    ~HaloLayer() override;

    int GetClassID() const override { return kClassID; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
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
};

class HaloManager : public LevelGameManager, public Renderable
{
public:
    static constexpr ClassID kClassID = ClassID::HaloManager;
    static const char* GetClassStringStatic() { return "HaloManager"; }
    static const char* GetTypeString() { return "HaloManager"; }
    static constexpr int kRenderQueue = 3000;
    static constexpr int kMaxHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;

    struct Entry
    {
        Vector3f position;
        PackedColorRGBA color;
        float size;
        int handle;
        int layers;
    };

    HaloManager(MemoryLabel label, ObjectCreationMode creationMode);
    ~HaloManager() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LevelGameManager::Transfer(transfer);
    }

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const PackedColorRGBA& color, float size, int layers);
    void DeleteHalo(int handle);
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

    // Renderable: every halo for the current camera.
    void RenderRenderable(const CullingOutput& output) override;

    // The strip of the first `count` entries seen through the world-to-
    // camera matrix by a camera with the culling mask, 21 vertices a drawn
    // halo, into `out` (room for count x 21); the vertices written.
    int BuildVertices(const Matrix4x4f& worldToCamera, uint32_t cullingMask, int count, void* out) const;

private:
    std::vector<Entry> m_Entries;
    bool m_Registered = false;
};

// The manager of slot 19, or null.
HaloManager* GetHaloManager();
// The process-wide halo material (made once from "Hidden/Internal-Halo",
// looked for again while the shader is missing).
Material* GetHaloMaterial();

void RegisterHaloClasses();
