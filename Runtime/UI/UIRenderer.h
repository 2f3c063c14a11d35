#pragma once

// UIRenderer (class 222, base Component): the geometry of one piece of
// canvas UI (quads of UIVertex, a tint colour, a material and a texture) and
// whether it is a stencil mask for its descendants. It draws nothing by
// itself: it owns up to two draw items in the item array of its nearest
// Canvas (the normal or mask-begin item, and a mask's end item), keeps them
// current and flags the canvas for re-batching at every change.
//
// A mask draws its begin item with a copy of its material whose "_StencilOp"
// is 3, and its end item with a copy whose "_StencilOp" is 4, "_ColorMask"
// 0 and "_Stencil" one higher than the material's (when it has one); both
// copies are hidden objects owned by the renderer.
//
// No stored fields of its own: the geometry comes through the setters. Main
// thread only.

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/UI/UIDrawItem.h"

class Canvas;
class Material;
class Texture;

class UIRenderer : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID::UIRenderer;
    static const char* GetClassStringStatic() { return "UIRenderer"; }
    static const char* GetTypeString() { return "UIRenderer"; }

    // The two item slots a canvas gives a renderer.
    enum Slot
    {
        kNormalSlot = 0, // the normal item, or a mask's begin item
        kMaskEndSlot = 1
    };
    // {canvas, item index}; {null, -1} when not linked.
    struct ItemLink
    {
        Canvas* canvas = nullptr;
        int index = -1;
    };

    UIRenderer(MemoryLabel label, ObjectCreationMode creationMode);
    ~UIRenderer() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Drops both links (the canvas slot empties, the canvas rebuilds) and
    // the derived materials, before the renderer goes.
    void OnWillBeDestroyed() override;

    // Copies `count` vertices (none for 0 or null) and refreshes the items.
    void SetVertices(const UIVertex* vertices, int count);
    // The material (null: none) and texture (null: none); the mask's
    // materials are made again when the material changes.
    void SetMaterial(Material* material, Texture* texture);
    // The tint colour every vertex colour is multiplied by.
    void SetColor(ColorRGBA32 color);
    // Marks the renderer as a stencil mask for its descendants (the canvas
    // rebuilds its items).
    void SetIsMask(bool isMask);
    // No vertices, white, no material.
    void Clear();

    const UIVertex* GetVertices() const { return m_Vertices.data(); }
    int GetVertexCount() const { return m_VertexCount; }
    ColorRGBA32 GetColor() const { return m_Color; }
    int GetMaterialID() const { return m_Material; }
    int GetMaskBeginMaterialID() const { return m_MaskBeginMaterial; }
    int GetMaskEndMaterialID() const { return m_MaskEndMaterial; }
    int GetTextureID() const { return m_Texture; }
    bool IsMask() const { return m_IsMask; }
    const ItemLink& GetItemLink() const { return m_ItemLink; }
    const ItemLink& GetMaskEndLink() const { return m_MaskEndLink; }

    // The nearest Canvas on the game object or its ancestors, null when none.
    Canvas* FindNearestCanvas() const;
    // While `canvas` rebuilds: when it is this renderer's nearest canvas,
    // the slot's link becomes a new item appended there (the renderer
    // appended to its renderer array). Returns the nearest canvas.
    Canvas* AddToCanvas(Canvas& canvas, Slot slot);
    // The canvas forgets the renderer: both links to it become none.
    void UnlinkFromCanvas(const Canvas& canvas);
    // "OnTransformChanged": a new parent flags the canvases for rebuilding;
    // the items' matrix and rect are refreshed.
    void OnTransformChanged(int flags);
    // Every field of both items again (the canvas's matrix moved).
    void RefreshItems();

private:
    void RefreshItem(const ItemLink& link, int mode);
    void DestroyMaskMaterials();

    ColorRGBA32 m_Color = ColorRGBA32(255, 255, 255, 255);
    dynamic_array<UIVertex> m_Vertices;
    int m_VertexCount = 0;
    int m_Material = 0;
    int m_MaskBeginMaterial = 0;
    int m_MaskEndMaterial = 0;
    int m_Texture = 0;
    bool m_IsMask = false;
    ItemLink m_ItemLink;
    ItemLink m_MaskEndLink;
};

void RegisterUIRendererClass();
