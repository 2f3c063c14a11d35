// Canvas and the canvas manager on the logging device: the stored form, the
// frame hooks, alpha, the screen fit, the manager's order, nested canvases,
// masks, render modes and what flags a rebuild.

#include <cstdio>

#include "Runtime/Camera/SceneNodeRegistry.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/UI/Tests/UITestFixture.h"

using namespace uitest;
using namespace HandTypedBytes;

namespace
{
// Drives canvases through the UI module's frame hooks on a logging device and checks what gets
// drawn, batched and flagged. The tests build a small object tree from canvases and quad
// renderers, then either run a hook or call PrepareBatches directly and inspect the items.
// DrawOverlays reduces one overlay step to its list of index counts. A quad has 4 vertices and 6
// indices, so giving each renderer a different number of quads makes its draw recognisable: 1, 2
// and 3 quads show up as 6, 12 and 18. The device log is cleared before each such step, so a count
// list covers one step.
class CanvasTest : public UITest
{
protected:
    // A root overlay canvas filling the 200 x 100 screen.
    Kavio::GameObject& NewOverlay(const char* name = "Overlay", float z = 0.0f)
    {
        Kavio::GameObject& go = NewObject(name);
        // The z is in place before the canvas is made. Tests with several roots tell them apart by
        // this value alone.
        TransformOf(go).SetLocalPosition(Vector3f(0, 0, z));
        NewCanvas(go, kCanvasScreenOverlay);
        return go;
    }
    static Canvas& CanvasOf(Kavio::GameObject& go)
    {
        return *static_cast<Canvas*>(go.QueryComponentByClassID(ClassID::Canvas));
    }
    // A renderer of `quads` side-by-side 10 x 10 quads from (x, y) drawn
    // with the material.
    UIRenderer& NewQuads(const char* name, Kavio::GameObject& parent, Material* material, int quads, float x = 0,
                         float y = 0)
    {
        Kavio::GameObject& go = NewObject(name, &parent);
        UIRenderer& renderer = NewRenderer(go);
        std::vector<UIVertex> vertices;
        for (int q = 0; q < quads; ++q)
        {
            // Quad q starts 10 units right of the one before and shares its edge: with x = 5 and
            // two quads, the spans are 5 to 15 and 15 to 25. Tests choose x and y so that
            // renderers overlap or stay apart, which decides whether their order matters.
            const std::vector<UIVertex> quad = Quad(x + 10.0f * q, y, x + 10.0f * q + 10.0f, y + 10.0f);
            vertices.insert(vertices.end(), quad.begin(), quad.end());
        }
        renderer.SetVertices(vertices.data(), int(vertices.size()));
        renderer.SetMaterial(material, nullptr);
        return renderer;
    }
    // The frame's overlay step, then the index counts of the draws in order.
    std::vector<int> DrawOverlays()
    {
        // Without this, draws logged by an earlier step would be counted again.
        m_Device->ClearLog();
        CallFrameHook(kFrameHookCanvasOverlay);
        std::vector<int> counts;
        for (const std::string& line : m_Device->GetLog())
        {
            // A line counts as a draw when it holds both the call's name and an index count. The 6
            // added below skips the length of "count=", and atoi stops at the first character that
            // is not a digit.
            const size_t at = line.find("DrawVBO");
            const size_t count = line.find("count=");
            if (at != std::string::npos && count != std::string::npos)
                counts.push_back(std::atoi(line.c_str() + count + 6));
        }
        return counts;
    }
    float GUIZTestMode() const
    {
        const float* value = GetGlobalProperties().GetFloat(ShaderPropertyName("kavio_GUIZTestMode"));
        // -1 stands for a property that was not set, so it cannot be mistaken for the 4 or 8 the
        // hooks write.
        return value ? *value : -1.0f;
    }
};

// The 31 bytes of a stored canvas: 8 + 4 + 4 + 4 + 8 and three single-byte bools with no padding
// after them. Alpha, render mode and the three bools all differ from a new canvas's defaults, so a
// field that was skipped in reading shows up.
Bytes StoredCanvas(bool big)
{
    return Join({
        I32(0, big), I32(0, big),    // m_GameObject
        Bytes {1, 0, 0, 0},          // m_Enabled, aligned
        F32(0.75f, big),             // m_Alpha
        I32(2, big),                 // m_RenderMode: neither overlay nor world
        I32(0, big), I32(0, big),    // m_Camera: none
        Bytes {1, 1, 0},             // m_Normals, m_PositionUVs, m_PixelPerfect
    });
}
} // namespace

// Reads the hand-typed bytes into a fresh canvas and writes them back, once for each byte order.
TEST_F(CanvasTest, StoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const Bytes bytes = StoredCanvas(big);
        Canvas& canvas = *static_cast<Canvas*>(Object::Produce(ClassID::Canvas, 0, kMemBaseObject, kCreateObjectDefault));
        // The read has to consume exactly the whole array; a missing or extra field, or wrong
        // alignment after m_Enabled, would change the count.
        EXPECT_EQ(big ? ReadFromBytes<true>(bytes, canvas) : ReadFromBytes<false>(bytes, canvas), bytes.size());
        EXPECT_TRUE(canvas.GetEnabled());
        EXPECT_EQ(canvas.GetAlpha(), 0.75f);
        // Mode 2 comes back unchanged: reading does not force the value into the two modes that
        // draw.
        EXPECT_EQ(canvas.GetRenderMode(), 2);
        EXPECT_TRUE(canvas.GetNormals());
        EXPECT_TRUE(canvas.GetPositionUVs());
        EXPECT_FALSE(canvas.GetPixelPerfect());
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(canvas) : WriteToBytesInOrder<false>(canvas), bytes);
        Object::Delete(&canvas);
    }
}

TEST_F(CanvasTest, DefaultsAndConsistency)
{
    Kavio::GameObject& go = NewObject("World");
    Canvas& canvas = *static_cast<Canvas*>(AddComponent(go, int(ClassID::Canvas)));
    EXPECT_EQ(canvas.GetRenderMode(), kCanvasWorldSpace);
    EXPECT_EQ(canvas.GetAlpha(), 1.0f);
    EXPECT_TRUE(canvas.GetPixelPerfect());
    EXPECT_FALSE(canvas.GetNormals());
    // The probe sits on the canvas's own object, where a broadcast over the hierarchy reaches it.
    // The counters are reset after it is added, so messages sent while the object was being put
    // together do not count.
    AddComponent(go, kProbeClassID);
    Counts() = MessageCounts();
    // The setter stores the 0 as given; CheckConsistency is what raises it to 0.001 and then sends
    // the dimensions message once.
    canvas.SetScaleFactor(0.0f);
    canvas.CheckConsistency();
    EXPECT_EQ(canvas.GetScaleFactor(), 0.001f);
    EXPECT_EQ(Counts().dimensionsChanged, 1);
}

TEST_F(CanvasTest, TheModuleFillsTheThreeFrameHooks)
{
    ASSERT_NE(GetCanvasManagerIfExists(), nullptr);
    const GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int slot : {kFrameHookCanvasFrameStart, kFrameHookCanvasOverlay, kFrameHookCanvasPreRender})
        EXPECT_NE(callbacks.GetFrameHook(slot), nullptr) << slot;
    // The test makes no canvas, so the global is written even when there is nothing to submit or
    // draw. Reading it after each hook matters, as the second write replaces the first.
    CallFrameHook(kFrameHookCanvasPreRender);
    EXPECT_EQ(GUIZTestMode(), 4.0f);
    CallFrameHook(kFrameHookCanvasOverlay);
    EXPECT_EQ(GUIZTestMode(), 8.0f);
}

TEST_F(CanvasTest, AnOverlayFollowsTheScreenAndItsScaleFactor)
{
    Kavio::GameObject& go = NewOverlay();
    RectTransform& rect = RectOf(go);
    CallFrameHook(kFrameHookCanvasFrameStart);
    // With both anchors at (0, 0) the size delta is the whole size, and the default pivot (0.5,
    // 0.5) puts the local position at the middle: 200 x 100 gives (100, 50).
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(200, 100));
    EXPECT_EQ(TransformOf(go).GetLocalPosition(), Vector3f(100, 50, 0));

    m_Screen.width = 320;
    m_Screen.height = 240;
    CallFrameHook(kFrameHookCanvasFrameStart);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(320, 240));
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));
    EXPECT_EQ(TransformOf(go).GetLocalPosition(), Vector3f(160, 120, 0));

    // The factor takes effect at the next frame start. The size is divided by it and the scale
    // multiplied: 320 x 240 at factor 2 becomes 160 x 120 with scale 2, which still covers the
    // screen.
    CanvasOf(go).SetScaleFactor(2.0f);
    CallFrameHook(kFrameHookCanvasFrameStart);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(160, 120));
    EXPECT_EQ(TransformOf(go).GetLocalScale(), Vector3f(2, 2, 2));

    // A world-space canvas is left as it is.
    Kavio::GameObject& world = NewObject("World");
    NewCanvas(world, kCanvasWorldSpace);
    CallFrameHook(kFrameHookCanvasFrameStart);
    // 100 x 100 is the size a new rect transform starts with.
    EXPECT_EQ(RectOf(world).GetSizeDelta(), Vector2f(100, 100));
}

TEST_F(CanvasTest, AlphaZeroDrawsNothingAndKeepsTheBatches)
{
    Material* material = NewUIMaterial();
    Kavio::GameObject& root = NewOverlay();
    NewQuads("A", root, material, 1);
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6}));
    Canvas& canvas = CanvasOf(root);
    // Kept for comparison: the same pointer after the alpha change shows that the mesh was not
    // replaced.
    const Mesh* mesh = canvas.GetBatches().GetMesh();
    ASSERT_NE(mesh, nullptr);

    canvas.SetAlpha(0.0f);
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {}));
    EXPECT_EQ(canvas.GetBatches().GetMesh(), mesh);
    EXPECT_EQ(canvas.GetBatches().GetBatchCount(), 1);
    // The batches still carry the alpha they were built with. An effective alpha of 0 stops the
    // work before a rebuild, so the new value does not reach them.
    EXPECT_EQ(canvas.GetBatches().GetAlpha(), 1.0f);

    // A nested canvas whose parent chain multiplies to 0.
    canvas.SetAlpha(1.0f);
    Kavio::GameObject& middle = NewObject("Middle", &root);
    NewCanvas(middle, kCanvasScreenOverlay);
    NewQuads("B", middle, material, 2, 0, 50);
    // The nested canvas's two quads follow the root's one, drawn from the root's placeholder.
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6, 12}));
    Canvas& nested = CanvasOf(middle);
    EXPECT_EQ(nested.GetParentCanvas(), &canvas);
    canvas.SetAlpha(0.5f);
    nested.SetAlpha(0.0f);
    // The root is rebuilt at 0.5 and draws, while the nested canvas ends at 0.5 * 0 = 0 and is
    // skipped, its batches staying at the alpha 1 of the last build.
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6}));
    EXPECT_EQ(nested.GetBatches().GetBatchCount(), 1);
    EXPECT_EQ(nested.GetBatches().GetAlpha(), 1.0f);
    EXPECT_EQ(canvas.GetBatches().GetAlpha(), 0.5f);
    EXPECT_EQ(nested.GetEffectiveAlpha(), 0.0f);
}

TEST_F(CanvasTest, RootsDrawTheFarthestFirst)
{
    Material* material = NewUIMaterial();
    // The near canvas is made first, so creation order alone would give the opposite result from
    // the one expected below.
    Kavio::GameObject& near = NewOverlay("Near", 1.0f);
    Kavio::GameObject& far = NewOverlay("Far", 5.0f);
    NewQuads("One", near, material, 1);
    NewQuads("Two", far, material, 2);
    const std::vector<Canvas*>& roots = GetCanvasManagerIfExists()->GetCanvases();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], &CanvasOf(far));
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {12, 6}));
}

TEST_F(CanvasTest, ANestedCanvasDrawsAtThePlaceOfItsFirstRenderer)
{
    Material* material = NewUIMaterial();
    Material* other = NewUIMaterial();
    Kavio::GameObject& root = NewOverlay();
    // Every quad overlaps the one before it, so nothing is reordered: 1, then
    // the nested canvas's 2 and 3, then 4.
    NewQuads("First", root, material, 1, 0, 0);
    // Neighbours in drawing order use different materials, so no two of them merge and the four
    // draws stay separate: 6, 12, 18, 24.
    Kavio::GameObject& nestedObject = NewObject("Nested", &root);
    NewCanvas(nestedObject, kCanvasScreenOverlay);
    NewQuads("Second", nestedObject, other, 2, 5, 5);
    UIRenderer& third = NewQuads("Third", nestedObject, material, 3, 10, 10);
    NewQuads("Fourth", root, other, 4, 15, 15);
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6, 12, 18, 24}));

    Canvas& canvas = CanvasOf(root);
    Canvas& nested = CanvasOf(nestedObject);
    ASSERT_EQ(canvas.GetChildren().size(), 1u);
    EXPECT_EQ(canvas.GetChildren()[0], &nested);
    EXPECT_EQ(nested.GetDepth(), 0.0f);
    // The parent holds a placeholder, not the nested canvas's renderers.
    ASSERT_EQ(canvas.GetItemCount(), 3);
    EXPECT_EQ(canvas.GetItems()[1].isCanvas, 1);
    // A renderer is linked to its nearest canvas, even though its draw is issued during the
    // root's.
    EXPECT_EQ(third.GetItemLink().canvas, &nested);
    // The root's three items are First, the placeholder and Fourth; Second and Third belong to the
    // nested canvas.
    EXPECT_EQ(nested.GetItemCount(), 2);
    // One frame rebuilt both; nothing is left for the next one.
    EXPECT_FALSE(canvas.IsHierarchyDirty() || canvas.IsBatchesDirty());
    EXPECT_FALSE(nested.IsHierarchyDirty() || nested.IsBatchesDirty());
}

TEST_F(CanvasTest, RenderModesOtherThanOverlayAndWorldDrawNothing)
{
    Material* material = NewUIMaterial();
    Kavio::GameObject& go = NewObject("Odd");
    NewCanvas(go, 2);
    NewQuads("A", go, material, 1);
    CallFrameHook(kFrameHookCanvasPreRender);
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {}));
    // A batch count of 0 after both hooks shows that the canvas was not even built, unlike one
    // hidden by alpha 0, which keeps its batches.
    EXPECT_EQ(CanvasOf(go).GetBatches().GetBatchCount(), 0);
}

TEST_F(CanvasTest, AMaskEnclosesItsDescendantsWithItsBeginAndEndItems)
{
    Material* material = NewUIMaterial();
    material->SetFloat(ShaderPropertyName("_Stencil"), 2.0f);
    Kavio::GameObject& root = NewOverlay();
    UIRenderer& mask = NewQuads("Mask", root, material, 1);
    mask.SetIsMask(true);
    Kavio::GameObject& maskObject = mask.GetGameObject();
    UIRenderer& inside = NewQuads("Inside", maskObject, material, 2);
    UIRenderer& after = NewQuads("After", root, material, 3);
    Canvas& canvas = CanvasOf(root);
    ASSERT_TRUE(canvas.PrepareBatches());

    // Three renderers give four items because the mask contributes two: its begin item before its
    // descendants and its end item after them.
    ASSERT_EQ(canvas.GetItemCount(), 4);
    const std::vector<UIDrawItem>& items = canvas.GetItems();
    EXPECT_EQ(items[0].mode, kUIDrawItemMaskBegin);
    EXPECT_EQ(items[0].material, mask.GetMaskBeginMaterialID());
    // 2 quads of 4 vertices each; After's 3 quads give 12 below.
    EXPECT_EQ(items[1].vertexCount, 8);
    EXPECT_EQ(items[2].mode, kUIDrawItemMaskEnd);
    EXPECT_EQ(items[2].material, mask.GetMaskEndMaterialID());
    EXPECT_EQ(items[3].vertexCount, 12);
    EXPECT_EQ(mask.GetMaskEndLink().index, 2);
    EXPECT_EQ(inside.GetItemLink().index, 1);
    // After is the third renderer but has index 3, since the mask's end item takes slot 2. An
    // index therefore cannot be worked out by counting renderers.
    EXPECT_EQ(after.GetItemLink().index, 3);

    // Items refer to materials by instance ID, so the ID is resolved to an object before its
    // properties can be read.
    Material* begin = PPtr<Material>(mask.GetMaskBeginMaterialID()).Resolve();
    Material* end = PPtr<Material>(mask.GetMaskEndMaterialID()).Resolve();
    ASSERT_NE(begin, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(begin->GetHideFlags(), 13);
    EXPECT_EQ(begin->GetFloat(ShaderPropertyName("_StencilOp")), 3.0f);
    EXPECT_EQ(end->GetFloat(ShaderPropertyName("_StencilOp")), 4.0f);
    EXPECT_EQ(end->GetFloat(ShaderPropertyName("_ColorMask")), 0.0f);
    EXPECT_EQ(end->GetFloat(ShaderPropertyName("_Stencil")), 3.0f);
    // The renderer's own material keeps its value: the mask settings live in separate materials,
    // so other renderers sharing this one are unaffected.
    EXPECT_EQ(material->GetFloat(ShaderPropertyName("_StencilOp")), 0.0f);
}

// Five renderers, three of them masks, give 5 + 3 = 8 items. Reaching Beside closes both open
// masks, the inner at index 3 and the outer at 4, before Beside begins at 5; the end of the walk
// closes Beside at 7.
TEST_F(CanvasTest, MasksMeetingMasksAreClosedInnermostFirst)
{
    Material* material = NewUIMaterial();
    Kavio::GameObject& root = NewOverlay();
    // Outer mask > inner mask > leaf; then a mask beside the outer one with
    // a child, open when the walk ends.
    UIRenderer& outer = NewQuads("Outer", root, material, 1);
    outer.SetIsMask(true);
    UIRenderer& inner = NewQuads("Inner", outer.GetGameObject(), material, 1);
    inner.SetIsMask(true);
    NewQuads("Leaf", inner.GetGameObject(), material, 1);
    UIRenderer& beside = NewQuads("Beside", root, material, 1);
    beside.SetIsMask(true);
    NewQuads("BesideChild", beside.GetGameObject(), material, 1);
    Canvas& canvas = CanvasOf(root);
    ASSERT_TRUE(canvas.PrepareBatches());
    std::string modes;
    // Each mode becomes one digit: 1 for a mask's begin, 2 for its end, 0 for an ordinary item.
    // The whole nesting can then be compared as one string.
    for (const UIDrawItem& item : canvas.GetItems())
        modes += char('0' + item.mode);
    // begin outer, begin inner, leaf, end inner, end outer, begin beside,
    // its child, end beside.
    EXPECT_EQ(modes, "11022102");
    EXPECT_EQ(inner.GetMaskEndLink().index, 3);
    EXPECT_EQ(outer.GetMaskEndLink().index, 4);
    EXPECT_EQ(beside.GetMaskEndLink().index, 7);
}

TEST_F(CanvasTest, WhatFlagsARebuild)
{
    Material* material = NewUIMaterial();
    Kavio::GameObject& first = NewOverlay("First");
    Kavio::GameObject& second = NewOverlay("Second");
    UIRenderer& renderer = NewQuads("Moving", first, material, 1);
    Canvas& a = CanvasOf(first);
    Canvas& b = CanvasOf(second);
    ASSERT_TRUE(a.PrepareBatches());
    // Clears the second canvas's flags, so that finding them set later can be put down to the
    // re-parenting. The result is not checked, as this canvas has no renderers yet.
    b.PrepareBatches();
    const Mesh* mesh = a.GetBatches().GetMesh();

    // The same material and texture again changes nothing.
    renderer.SetMaterial(material, nullptr);
    EXPECT_FALSE(a.IsBatchesDirty());
    EXPECT_FALSE(a.IsHierarchyDirty());
    ASSERT_TRUE(a.PrepareBatches());
    EXPECT_EQ(a.GetBatches().GetMesh(), mesh);

    // A new colour is an item change.
    renderer.SetColor(ColorRGBA32(1, 2, 3, 4));
    EXPECT_TRUE(a.IsBatchesDirty());
    // The colour is already in the item before any rebuild; the flag only says that the batches
    // have yet to take it up.
    EXPECT_EQ(a.GetItems()[0].color.GetUInt32(), ColorRGBA32(1, 2, 3, 4).GetUInt32());
    a.PrepareBatches();

    // Re-parented under the other canvas: both rebuild.
    ASSERT_TRUE(TransformOf(renderer.GetGameObject()).SetParent(&TransformOf(second)));
    EXPECT_TRUE(a.IsHierarchyDirty());
    EXPECT_TRUE(b.IsHierarchyDirty());
    // False because the canvas has lost its one renderer; the rebuild still happened, as its item
    // count of 0 shows.
    EXPECT_FALSE(a.PrepareBatches());
    ASSERT_TRUE(b.PrepareBatches());
    EXPECT_EQ(renderer.GetItemLink().canvas, &b);
    EXPECT_EQ(a.GetItemCount(), 0);

    // A destroyed renderer leaves its canvas rebuilding without it.
    DestroyObjectChecked(&renderer.GetGameObject());
    // The flags were clear after the build above, so it is the destruction that set this one.
    EXPECT_TRUE(b.IsHierarchyDirty());
    b.PrepareBatches();
    EXPECT_EQ(b.GetItemCount(), 0);
}

TEST_F(CanvasTest, DisablingAParentMakesItsChildrenRootsAndEnablingTakesThemBack)
{
    Material* material = NewUIMaterial();
    Kavio::GameObject& root = NewOverlay();
    Kavio::GameObject& childObject = NewObject("Child", &root);
    NewCanvas(childObject, kCanvasScreenOverlay);
    NewQuads("Quad", childObject, material, 1);
    Canvas& parent = CanvasOf(root);
    Canvas& child = CanvasOf(childObject);
    ASSERT_EQ(child.GetParentCanvas(), &parent);

    parent.SetEnabled(false);
    EXPECT_EQ(child.GetParentCanvas(), nullptr);
    EXPECT_TRUE(GetCanvasManagerIfExists()->Contains(child));
    EXPECT_FALSE(GetCanvasManagerIfExists()->Contains(parent));
    // The child is drawn from the manager's list, although its parent object is still in the
    // hierarchy with a disabled canvas.
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6}));

    parent.SetEnabled(true);
    EXPECT_EQ(child.GetParentCanvas(), &parent);
    EXPECT_FALSE(GetCanvasManagerIfExists()->Contains(child));
    // A single 6: the child is drawn through its parent's placeholder. Had it also stayed in the
    // manager, it would be drawn twice.
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6}));

    // Destroying the parent leaves no child pointing at it.
    DestroyObjectChecked(&parent);
    EXPECT_EQ(child.GetParentCanvas(), nullptr);
    EXPECT_EQ(DrawOverlays(), (std::vector<int> {6}));
}

TEST_F(CanvasTest, WorldCanvasesAreQueuedForEveryCameraAtEachPreRender)
{
    Material* material = NewUIMaterial();
    Material* other = NewUIMaterial();
    Kavio::GameObject& world = NewObject("World");
    TransformOf(world).SetLocalPosition(Vector3f(1, 2, 5));
    world.SetLayer(3);
    NewCanvas(world, kCanvasWorldSpace);
    NewQuads("A", world, material, 1, 0, 0);
    NewQuads("B", world, other, 1, 5, 5); // overlaps A: a second batch
    Kavio::GameObject& odd = NewObject("Odd");
    NewCanvas(odd, 2);
    NewQuads("C", odd, material, 1);
    Kavio::GameObject& overlay = NewOverlay();
    NewQuads("D", overlay, material, 1);

    IntermediateRenderers& queued = GetSceneNodeRegistry().GetIntermediateRenderers();
    // Starts from an empty queue, so the sizes below count this test's batches alone.
    queued.Clear(0);
    CallFrameHook(kFrameHookCanvasPreRender);
    // The world canvas's two batches, for every camera (the scene's list);
    // neither the overlay nor render mode 2.
    ASSERT_EQ(queued.Size(), 2u);
    const CullingNodeList nodes = queued.GetNodeList();
    for (size_t i = 0; i < 2; ++i)
    {
        MeshIntermediateRenderer& renderer = *static_cast<MeshIntermediateRenderer*>(nodes.nodes[i].renderer);
        // The key holds the batch index above the low 16 bits, 0 and then 65536, so the batches
        // keep their order when sorted.
        EXPECT_EQ(renderer.GetSortingKey(), uint32_t(i) << 16);
        EXPECT_EQ(renderer.GetLayer(), 3);
        EXPECT_FALSE(renderer.GetCastShadows());
        EXPECT_FALSE(renderer.GetReceiveShadows());
        EXPECT_EQ(renderer.GetMesh(), CanvasOf(world).GetBatches().GetMesh());
        // Both batches share one mesh, each drawing its own submesh.
        EXPECT_EQ(renderer.GetSubMeshIndex(), int(i));
        EXPECT_EQ(renderer.GetTransformInfo().worldMatrix.GetPosition(), Vector3f(1, 2, 5));
    }
    EXPECT_EQ(CanvasOf(odd).GetBatches().GetBatchCount(), 0);
    // Again at the next frame's step.
    CallFrameHook(kFrameHookCanvasPreRender);
    // 2 + 2: the hook adds its renderers without removing the earlier ones, so emptying the queue
    // between frames is not its job. The test clears the registry's list itself afterwards.
    EXPECT_EQ(queued.Size(), 4u);
    queued.Clear(0);
}
