#pragma once

// Canvas (class 223, base Behaviour): collects the UIRenderers of its game
// object's hierarchy into ordered draw items (stencil masks around their
// descendants, one placeholder item for each nested canvas), has them
// batched into one mesh (UIBatchSet.h) and draws that mesh either as a
// screen overlay after all cameras (render mode 0) or through the cameras as
// one-frame renderers (render mode 1, world space). Other render modes draw
// nothing.
//
// Enabled canvases are in the canvas manager (roots: no enabled canvas
// above them, kept by depth, the farthest first) or in their parent
// canvas's children, which the parent draws at its placeholders' places.
// A nested canvas takes its render mode, normals and position UVs from its
// root; its alpha multiplies its parent's. Nothing is rebuilt while nothing
// changed: the hierarchy on renderers coming or going, the batches on any
// item change or a new alpha. A disabled canvas holds no renderers and no
// batches.
//
// Stored form: Behaviour's, then m_Alpha ("float"), m_RenderMode ("int"),
// m_Camera ("PPtr<Camera>", not used when drawing), m_Normals,
// m_PositionUVs, m_PixelPerfect ("bool" each).
//
// Main thread only. Draws on the main-thread device.

#include <vector>

#include "Runtime/Core/GameObjects/Behaviour.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/UI/UIBatchSet.h"
#include "Runtime/UI/UIDrawItem.h"

class Camera;
class UIRenderer;

enum CanvasRenderMode
{
    kCanvasScreenOverlay = 0,
    kCanvasWorldSpace = 1
};

class Canvas : public Behaviour
{
public:
    static constexpr ClassID kClassID = ClassID::Canvas;
    static const char* GetClassStringStatic() { return "Canvas"; }
    static const char* GetTypeString() { return "Canvas"; }

    Canvas(MemoryLabel label, ObjectCreationMode creationMode);
    ~Canvas() override;

    int GetClassID() const override { return kClassID; }
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Alpha into [0, 1], the scale factor at least 0.001, then
    // "OnRectTransformDimensionsChange" over the hierarchy.
    void CheckConsistency() override;
    // The batched meshes go before the canvas (never from its destructor).
    void OnWillBeDestroyed() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // "OnTransformChanged": a new parent re-links the canvas; the
    // world-to-local matrix follows the transform.
    void OnTransformChanged(int flags);
    // The per-frame layout: a root overlay canvas is fitted to the screen;
    // then the children.
    void UpdateLayout();
    // Draws a screen-overlay canvas now.
    void RenderOverlay();
    // Queues the batches as one-frame renderers of the camera (null: every
    // camera).
    void SubmitToCameras(Camera* camera);
    // Rebuilds what is dirty; false when there is nothing to draw.
    bool PrepareBatches();
    float GetEffectiveAlpha() const;
    int GetEffectiveRenderMode() const;

    // --- fields ------------------------------------------------------------
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    float GetAlpha() const { return m_Alpha; }
    void SetAlpha(float alpha);
    bool GetNormals() const { return m_Normals; }
    void SetNormals(bool normals) { m_Normals = normals; }
    bool GetPositionUVs() const { return m_PositionUVs; }
    void SetPositionUVs(bool positionUVs) { m_PositionUVs = positionUVs; }
    bool GetPixelPerfect() const { return m_PixelPerfect; }
    void SetPixelPerfect(bool pixelPerfect) { m_PixelPerfect = pixelPerfect; }
    PPtr<Camera> GetCameraReference() const { return m_Camera; }
    void SetCameraReference(PPtr<Camera> camera) { m_Camera = camera; }
    float GetScaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float factor) { m_ScaleFactor = factor; }

    // --- run-time state ------------------------------------------------------
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const std::vector<Canvas*>& GetChildren() const { return m_Children; }
    float GetDepth() const { return m_Depth; }
    const Matrix4x4f& GetWorldToLocal() const { return m_WorldToLocal; }
    const Matrix4x4f& GetOverlayProjection() const { return m_OverlayProjection; }
    const std::vector<UIDrawItem>& GetItems() const { return m_Items; }
    UIDrawItem& GetItem(int index) { return m_Items[size_t(index)]; }
    int GetItemCount() const { return int(m_Items.size()); }
    const UIBatchSet& GetBatches() const { return m_Batches; }
    // Also the parent chain's: a parent places its children by their renderers.
    void SetHierarchyDirty();
    void SetBatchesDirty() { m_BatchesDirty = true; }
    // Both flags of this canvas alone.
    void SetOwnDirtyFlags() { m_HierarchyDirty = m_BatchesDirty = true; }
    bool IsHierarchyDirty() const { return m_HierarchyDirty; }
    bool IsBatchesDirty() const { return m_BatchesDirty; }

    // The renderer's new item (isCanvas 0) at the end; its index.
    int AppendRendererItem(UIRenderer& renderer);
    // A destroyed renderer leaves its slot empty (both dirty flags set).
    void ForgetRenderer(int itemIndex);

private:
    friend class CanvasManager;
    void UpdateParentLink();
    void RebuildHierarchy();
    void AddChildPlaceholder(Canvas& child);
    void DrawBatch(int batch);
    void LeaveParentOrManager();
    void ClearItems();
    void SetDirtyWithParent();
    const Canvas& GetRoot() const;
    // The child a nested-canvas batch stands for, null when it left.
    Canvas* GetBatchChild(int batch) const;

    // Stored.
    int m_RenderMode = kCanvasWorldSpace;
    PPtr<Camera> m_Camera;
    float m_Alpha = 1.0f;
    bool m_Normals = false;
    bool m_PositionUVs = false;
    bool m_PixelPerfect = true;

    // Run time.
    Matrix4x4f m_OverlayProjection = Matrix4x4f::identity;
    Matrix4x4f m_WorldToLocal = Matrix4x4f::identity;
    std::vector<UIRenderer*> m_Renderers; // slot i owns item i (null: a placeholder or gone)
    std::vector<UIDrawItem> m_Items;
    std::vector<Canvas*> m_PlaceholderChildren; // by item: the child a placeholder stands for
    bool m_BatchesDirty = true;
    bool m_HierarchyDirty = true;
    bool m_BuiltNormals = false;
    bool m_BuiltPositionUVs = false;
    UIBatchSet m_Batches;
    Canvas* m_ParentCanvas = nullptr;
    float m_Depth = 0.0f;
    float m_ScaleFactor = 1.0f;
    std::vector<Canvas*> m_Children; // by depth, ascending
};

// The enabled root canvases by depth, the farthest (greatest) first, and the
// three frame entry points the UI module's hooks call.
class CanvasManager
{
public:
    // In front of the first canvas whose depth is smaller (after all of
    // equal depth); appended otherwise.
    void AddCanvas(Canvas& canvas);
    // The first occurrence.
    void RemoveCanvas(Canvas& canvas);
    // By depth, descending (equal depths keep their order).
    void Sort();
    const std::vector<Canvas*>& GetCanvases() const { return m_Canvases; }
    bool Contains(const Canvas& canvas) const;

    // Canvas::UpdateLayout on every root, in order.
    void UpdateLayouts();
    // "kavio_GUIZTestMode" 4, then every world-space root to every camera.
    void SubmitWorldCanvases();
    // "kavio_GUIZTestMode" 8, then every overlay root, the farthest first.
    void RenderOverlayCanvases();

private:
    std::vector<Canvas*> m_Canvases;
};

// The manager from the Canvas class's initialisation to its clean-up; null
// outside.
CanvasManager* GetCanvasManagerIfExists();

void RegisterCanvasClass();
