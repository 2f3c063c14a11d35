#pragma once

// ClothRenderer (class 161, a Renderer of type 3): draws the interactive
// cloth of its game object. The cloth's render vertices are in world space,
// so it draws with an identity world matrix from a dynamic vertex buffer it
// packs with the channels the material asks for and the cloth has (position,
// normal and colour always; texture coordinates and tangents when the mesh
// had them), with the cloth's 16-bit triangles. While unseen it may suspend
// the cloth's simulation. Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Meshes/Renderers/Renderer.h"

class VBO;
class InteractiveCloth;

class ClothRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::ClothRenderer;
    static const char* GetClassStringStatic() { return "ClothRenderer"; }
    static const char* GetTypeString() { return "ClothRenderer"; }

    ClothRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~ClothRenderer() override;
    int GetClassID() const override { return kClassID; }
    void Reset() override;
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override;
    void SendBecameVisible() override;
    void SendBecameInvisible() override;

    void RefreshFromCloth();
    void UpdateBounds();
    void UpdateVertexBuffer(uint32_t requested, uint32_t& missing);

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool pause) { m_PauseWhenNotVisible = pause; }
    bool IsSuspended() const { return m_Suspended; }
    const AABB& GetClothBounds() const { return m_Bounds; }
    uint32_t GetBufferChannels() const { return m_BufferChannels; }
    uint32_t GetMissingChannels() const { return m_MissingChannels; }

private:
    InteractiveCloth* Cloth() const;

    VBO* m_VBO = nullptr;
    uint32_t m_BufferChannels = 0;
    uint32_t m_MissingChannels = 0;
    AABB m_Bounds = AABB(Vector3f::zero, Vector3f::zero);
    bool m_PauseWhenNotVisible = true;
    bool m_Suspended = false;
    bool m_ClothBoundsDirty = true;
};

void RegisterClothRendererClass();
