#pragma once

// SpriteRenderer (class 212, a Renderer of type 4): draws one Sprite with a
// tint colour that the material multiplies in through the vertex colour. A
// single sprite is written straight into the device's dynamic buffer; runs
// of sprites the batch renderer collects for one pass are transformed on the
// CPU into vertex batches of at most 2048 indices, one draw each. The
// sprite's texture reaches the shader through the renderer's property
// block ("_MainTex", "_MainTex_TexelSize"); a new component draws with the
// built-in "Sprites-Default.mat".
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/Renderer.h"
#include "Runtime/Meshes/Sprites/Sprite.h"

// The most indices one batched draw of sprites holds.
constexpr int kSpriteBatchMaxIndices = 2048;

class SpriteRenderer : public Renderer
{
public:
    static constexpr ClassID kClassID = ClassID::SpriteRenderer;
    static const char* GetClassStringStatic() { return "SpriteRenderer"; }
    static const char* GetTypeString() { return "SpriteRenderer"; }

    SpriteRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~SpriteRenderer() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void ResetWithContext() override;
    void UpdateLocalAABB() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // BaseRenderer: the whole sprite, whatever the subset.
    void Render(int subsetIndex, const VertexChannelBindings& channels) override;
    void UpdateTransformInfo() override;

    // The batch renderer's draw of two or more sprite instances of one pass.
    static void RenderBatch(const BatchInstance* instances, size_t count, const VertexChannelBindings& channels);

    PPtr<Sprite> GetSprite() const { return m_Sprite; }
    void SetSprite(PPtr<Sprite> sprite);
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }

    // The sprite's index and vertex counts; a sprite without indices counts
    // as empty.
    void GetGeometrySize(int& indexCount, int& vertexCount) const;
    void GetGeometry(const SpriteVertex*& vertices, const uint16_t*& indices) const;

    static void LoadDefaultMaterial();
    static PPtr<Material> GetDefaultSpriteMaterial();

private:
    void ApplySpriteTexture();
    static void DrawBatchChunk(const BatchInstance* instances, size_t count, int indexTotal, int vertexTotal,
                               const VertexChannelBindings& channels);

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};

// VERTEX, COLOR and TEXCOORD always; NORMAL and TANGENT when the pass reads them.
uint32_t SpriteChannelMask(const VertexChannelBindings& channels);
// The tint as vertex bytes: gamma to linear in linear colour space, r, g, b,
// a (b, g, r, a on devices that swizzle vertex colours).
ColorRGBA32 PackVertexColor(const ColorRGBA& color);

// Hands Sprite and SpriteRenderer to the class table (call from a
// ClassStartup's RegisterClassOwners, after the renderer classes).
void RegisterSpriteClasses();
