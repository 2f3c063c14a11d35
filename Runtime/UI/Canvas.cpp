/*
 * Turns the UI renderers below each enabled canvas into draw items, batches the items by way of
 * m_Batches, and either draws the batches at once as a screen overlay or submits them as mesh
 * renderers for a world space canvas. CanvasManager lists the root canvases, and three frame hooks
 * start its work from there: layout, world submission and overlay drawing, with nested canvases
 * reached through their parents. Changes only set dirty flags; PrepareBatches does the rebuilding
 * when a canvas is next drawn, items first and batches second, because batches are built from the
 * items. The file-level manager pointer is null before class initialization and after cleanup, so
 * its users test it first.
 */
#include "Runtime/UI/Canvas.h"

// Notes on the canvas tree.
//
// A canvas's parent is the nearest enabled canvas above it. Enabling a
// canvas re-links the enabled canvases below it (they may have been roots
// until now); disabling one re-links its children to the next enabled
// canvas above, or makes them roots. So no canvas ever points at a disabled
// or destroyed parent.
//
// A nested canvas is drawn at the place of the first renderer below it: the
// parent's item walk puts a placeholder item there, and batching keeps the
// placeholder's place in the overlap order. A placeholder stands for the
// child below this canvas that holds the renderer, however deep the
// renderer's own canvas lies. Each batch of a placeholder remembers its
// item, and the item its child, so children draw at their own placeholder
// whatever order batching gave the placeholders.
//
// Masks: each mask's begin item is matched by its own end item after the
// items of its descendants. A renderer (mask or not) first closes the open
// masks it lies outside, innermost first; the walk's end closes every mask
// still open, innermost first.

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/ModuleRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/ScreenManagerInterface.h"
#include "Runtime/Lighting/Effects/IntermediateRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIRenderer.h"

namespace
{
CanvasManager* s_CanvasManager = nullptr;

// A root whose z moved by no more than this keeps its old depth and causes no new sort.
constexpr float kDepthEpsilon = 0.0001f;
// Keeps the scale factor above zero, since UpdateLayout divides the screen size by it.
constexpr float kMinimumScaleFactor = 0.001f;
// Depth range of the overlay projection. It is symmetric around zero, so canvas geometry may lie
// on either side of the z = 0 plane.
constexpr float kOverlayNear = -1000.0f;
constexpr float kOverlayFar = 1000.0f;
// "kavio_GUIZTestMode": the UI shaders' depth comparison, less-or-equal in
// the world, always for overlays.
constexpr float kWorldCanvasZTest = 4.0f;
constexpr float kOverlayCanvasZTest = 8.0f;

// Null when the component has no game object or the object has no transform; callers test for both
// with one check.
Transform* TransformOf(const Kavio::Component& component)
{
    Kavio::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject ? gameObject->QueryTransform() : nullptr;
}

// The nearest enabled canvas on the ancestors of the transform, starting at
// its parent's game object.
Canvas* FindEnabledCanvasAbove(const Transform& transform)
{
    for (const Transform* walk = transform.GetParent(); walk; walk = walk->GetParent())
    {
        Kavio::GameObject* gameObject = walk->GetGameObjectPtr();
        if (!gameObject)
            continue;
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            if (!Object::IsClassDerivedFrom(gameObject->GetComponentClassIDAtIndex(i), ClassID::Canvas))
                continue;
            Canvas* canvas = static_cast<Canvas*>(gameObject->GetComponentPtrAtIndex(i));
            // A disabled canvas does not end the search: the walk goes on to the other components
            // and then further up.
            if (canvas && canvas->IsAddedToManager())
                return canvas;
        }
    }
    return nullptr;
}

// True when `ancestor` is on the parent chain of `transform` (not itself).
bool IsAncestorOf(const Transform& ancestor, const Transform& transform)
{
    for (const Transform* walk = transform.GetParent(); walk; walk = walk->GetParent())
        if (walk == &ancestor)
            return true;
    return false;
}

// The value is a global shader property shared by both kinds of canvas, so each manager pass sets
// it again before it handles its canvases.
void SetGUIZTestMode(float value)
{
    GetGlobalProperties().SetFloat(ShaderPropertyName("kavio_GUIZTestMode"), value);
}
} // namespace

Canvas::Canvas(MemoryLabel label, ObjectCreationMode creationMode) : Behaviour(label, creationMode) {}

Canvas::~Canvas()
{
    // The tree is undone by RemoveFromManager, which every destruction of an
    // enabled canvas runs first (its deactivation). Nothing else is touched
    // here: other canvases may already be gone when objects are freed at
    // once; only the manager's entry, which holds no object, is dropped.
    if (s_CanvasManager)
        s_CanvasManager->RemoveCanvas(*this);
}

// Only these fields are transferred. The scale factor, the parent link, the children, the items
// and the batches are not among them; the links and the draw data are worked out again at run
// time.
template <class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_PositionUVs, "m_PositionUVs");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
}

KAVIO_INSTANTIATE_TRANSFER(Canvas)
KAVIO_DEFINE_TRANSFER_REDIRECTS(Canvas)

void Canvas::SetAlpha(float alpha)
{
    // No dirty flag is needed: PrepareBatches compares the effective alpha with the one the
    // batches were built with, so this canvas and those nested in it notice the change by
    // themselves.
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
}

// Loaded values may differ from the ones the items and batches were built from, so both are marked
// for rebuilding and the root order is restored.
void Canvas::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeAfterLoad(mode);
    m_HierarchyDirty = true;
    m_BatchesDirty = true;
    if (s_CanvasManager)
        s_CanvasManager->Sort();
}

// Brings loaded or edited values back into range, then tells the transform and those below it that
// dimensions may have changed, as the scale factor feeds into the layout.
void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
    m_ScaleFactor = std::max(m_ScaleFactor, kMinimumScaleFactor);
    if (Transform* transform = TransformOf(*this))
    {
        MessageData data;
        transform->BroadcastMessage(kRectTransformDimensionsChange, data);
    }
}

void Canvas::OnWillBeDestroyed()
{
    Behaviour::OnWillBeDestroyed();
    m_Batches.Clear();
}

// Follows parent links to the top; a canvas without a parent is its own root. The root decides the
// render mode and the vertex options for the whole tree.
const Canvas& Canvas::GetRoot() const
{
    const Canvas* root = this;
    while (root->m_ParentCanvas)
        root = root->m_ParentCanvas;
    return *root;
}

// Multiplies the alphas up to the root: 0.5 inside a parent of 0.5 gives 0.25, and a single zero
// on the way hides everything nested below it.
float Canvas::GetEffectiveAlpha() const
{
    return m_Alpha * (m_ParentCanvas ? m_ParentCanvas->GetEffectiveAlpha() : 1.0f);
}

int Canvas::GetEffectiveRenderMode() const
{
    return GetRoot().m_RenderMode;
}

void Canvas::SetHierarchyDirty()
{
    // A parent places its children by their renderers: it rebuilds too.
    for (Canvas* canvas = this; canvas; canvas = canvas->m_ParentCanvas)
        canvas->m_HierarchyDirty = true;
}

// The parent's batches contain this canvas's placeholder, so they are rebuilt as well. Canvases
// further up get the hierarchy mark through SetHierarchyDirty, and their rebuild marks their
// batches in turn.
void Canvas::SetDirtyWithParent()
{
    m_HierarchyDirty = true;
    m_BatchesDirty = true;
    if (m_ParentCanvas)
        m_ParentCanvas->SetHierarchyDirty();
    if (m_ParentCanvas)
        m_ParentCanvas->m_BatchesDirty = true;
}

void Canvas::AddToManager()
{
    // Every canvas starts out as a root. UpdateParentLink takes it off the list again if it finds
    // an enabled canvas above.
    if (s_CanvasManager)
        s_CanvasManager->AddCanvas(*this);
    // The link must be settled before the layout, because UpdateLayout fits only a canvas without
    // a parent to the screen.
    UpdateParentLink();
    UpdateLayout();
    if (Transform* transform = TransformOf(*this))
    {
        m_WorldToLocal = transform->GetWorldToLocalMatrix();
        // Enabled canvases below may have been roots (or children of a
        // canvas above this one) until now.
        if (Kavio::GameObject* gameObject = GetGameObjectPtr())
        {
            std::vector<Kavio::Component*> below;
            GetComponentsInChildren(*gameObject, ClassID::Canvas, below);
            for (Kavio::Component* component : below)
            {
                Canvas* canvas = static_cast<Canvas*>(component);
                // The search can return this canvas too, and disabled ones, which stay out of the
                // tree until they are enabled.
                if (canvas != this && canvas->IsAddedToManager())
                    canvas->UpdateParentLink();
            }
        }
    }
    SetDirtyWithParent();
}

// Undoes whichever of the two memberships holds: a canvas is either in its parent's m_Children or
// in the manager's list. The parent is marked dirty so that its next rebuild drops the
// placeholder.
void Canvas::LeaveParentOrManager()
{
    if (m_ParentCanvas)
    {
        std::vector<Canvas*>& siblings = m_ParentCanvas->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_ParentCanvas->SetHierarchyDirty();
        m_ParentCanvas->m_BatchesDirty = true;
        m_ParentCanvas = nullptr;
    }
    else if (s_CanvasManager)
        s_CanvasManager->RemoveCanvas(*this);
}

void Canvas::RemoveFromManager()
{
    LeaveParentOrManager();
    m_Batches.Clear();
    ClearItems();
    m_Items.shrink_to_fit();
    m_Renderers.shrink_to_fit();
    // The children find the next enabled canvas above (this one no longer
    // counts) or become roots.
    const std::vector<Canvas*> children = m_Children;
    // Works on a copy, since each UpdateParentLink call erases the child from m_Children through
    // LeaveParentOrManager.
    for (Canvas* child : children)
        child->UpdateParentLink();
    m_Children.clear();
}

// Unlinks the renderers before dropping the arrays, so that none keeps an index into items that
// are gone. Null entries are placeholders or renderers that were forgotten, and are skipped.
void Canvas::ClearItems()
{
    for (UIRenderer* renderer : m_Renderers)
        if (renderer)
            renderer->UnlinkFromCanvas(*this);
    m_Renderers.clear();
    m_Items.clear();
    m_PlaceholderChildren.clear();
}

// Looks up the parent afresh and moves the canvas between the parent's children and the manager's
// list if the answer changed. It can be called at any time: when nothing changed it only marks the
// parent dirty or refreshes a root's depth.
void Canvas::UpdateParentLink()
{
    Transform* transform = TransformOf(*this);
    Canvas* newParent = transform ? FindEnabledCanvasAbove(*transform) : nullptr;
    const bool inManager = s_CanvasManager && s_CanvasManager->Contains(*this);
    // The second half covers a canvas that has no parent and is not listed either; without it such
    // a canvas would stay unreachable for the manager.
    if (newParent != m_ParentCanvas || (!newParent && !inManager))
    {
        LeaveParentOrManager();
        if (newParent)
        {
            newParent->m_Children.push_back(this);
            // For a child, m_Depth is not a z value but its placeholder number within the parent;
            // -1 means it has no placeholder yet.
            m_Depth = -1.0f;
        }
        else if (s_CanvasManager && !s_CanvasManager->Contains(*this))
            s_CanvasManager->AddCanvas(*this);
        m_ParentCanvas = newParent;
    }
    if (m_ParentCanvas)
    {
        m_ParentCanvas->SetHierarchyDirty();
        m_ParentCanvas->m_BatchesDirty = true;
    }
    else if (transform)
    {
        // For a root, m_Depth is the world z of its transform, by which the manager orders its
        // list.
        const float z = transform->GetPosition().z;
        if (std::fabs(m_Depth - z) > kDepthEpsilon)
        {
            m_Depth = z;
            if (m_RenderMode == kCanvasScreenOverlay && s_CanvasManager)
                s_CanvasManager->Sort();
        }
    }
}

void Canvas::OnTransformChanged(int flags)
{
    // Other transform changes leave the ancestors as they were, so only the cached matrix below
    // needs refreshing.
    if (flags & kParentingChanged)
        UpdateParentLink();
    if (Transform* transform = TransformOf(*this))
        m_WorldToLocal = transform->GetWorldToLocalMatrix();
}

// Makes the rect of a root overlay canvas cover the screen, then passes on to the children, which
// skip that part because they have a parent. On a 1920 x 1080 screen with scale factor 2 the size
// becomes 960 x 540, the position (960, 540) and the local scale 2, which again covers 1920 x 1080
// pixels.
void Canvas::UpdateLayout()
{
    if (m_RenderMode == kCanvasScreenOverlay && !m_ParentCanvas)
    {
        Kavio::GameObject* gameObject = GetGameObjectPtr();
        RectTransform* rect = gameObject ? static_cast<RectTransform*>(
                                               gameObject->QueryComponentByClassID(ClassID::RectTransform))
                                         : nullptr;
        if (rect)
        {
            const ScreenManagerInterface& screen = GetScreenManagerInterface();
            const float width = float(screen.GetWidth()), height = float(screen.GetHeight());
            rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
            rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
            rect->SetPivot(Vector2f(0.5f, 0.5f));
            rect->SetSizeDelta(Vector2f(width / m_ScaleFactor, height / m_ScaleFactor));
            rect->SetPosition(Vector2f(width * 0.5f, height * 0.5f));
            // Written only when it differs: a scale notification re-times
            // every item below.
            const Vector3f scale(m_ScaleFactor, m_ScaleFactor, m_ScaleFactor);
            Transform* transform = gameObject->QueryTransform();
            if (transform && transform->GetLocalScale() != scale)
                transform->SetLocalScale(scale);
        }
    }
    // A copy keeps the loop valid if a layout change alters m_Children on the way.
    const std::vector<Canvas*> children = m_Children;
    for (Canvas* child : children)
        child->UpdateLayout();
}

// Adds one entry to each of the three parallel arrays and returns their common index. m_Items,
// m_Renderers and m_PlaceholderChildren must stay equally long, as ForgetRenderer and
// GetBatchChild look entries up by item index.
int Canvas::AppendRendererItem(UIRenderer& renderer)
{
    m_Items.push_back(UIDrawItem());
    m_Renderers.push_back(&renderer);
    m_PlaceholderChildren.push_back(nullptr);
    return int(m_Items.size()) - 1;
}

// Empties the entry instead of erasing it, so the indices held by the other renderers stay right
// until the next rebuild. An index out of range only sets the dirty flags.
void Canvas::ForgetRenderer(int itemIndex)
{
    if (itemIndex >= 0 && itemIndex < int(m_Renderers.size()))
        m_Renderers[size_t(itemIndex)] = nullptr;
    m_HierarchyDirty = true;
    m_BatchesDirty = true;
}

void Canvas::AddChildPlaceholder(Canvas& child)
{
    UIDrawItem item;
    item.isCanvas = 1;
    // Together with the child's world matrix this maps the child's local space into this canvas's
    // local space.
    item.matrix = m_WorldToLocal;
    if (Transform* transform = TransformOf(child))
    {
        Matrix4x4f world;
        transform->GetWorldMatrix(world);
        item.matrix *= world;
    }
    Kavio::GameObject* gameObject = child.GetGameObjectPtr();
    RectTransform* rect = gameObject ? static_cast<RectTransform*>(
                                           gameObject->QueryComponentByClassID(ClassID::RectTransform))
                                     : nullptr;
    if (rect)
    {
        // The child's own rect, in its own space (relative to its pivot):
        // its position fields are in its parent's space and would place the
        // box off by the child's offset.
        const Rectf area = rect->GetRect();
        const Vector2f low(area.x, area.y), high(area.x + area.width, area.y + area.height);
        // Taking the smaller and larger corner keeps the bounds in order even when the rect has a
        // negative width or height.
        item.boundsMin = Vector3f(std::min(low.x, high.x), std::min(low.y, high.y), 0.0f);
        item.boundsMax = Vector3f(std::max(low.x, high.x), std::max(low.y, high.y), 0.0f);
        AABB box;
        box.SetFromMinMax(item.boundsMin, item.boundsMax);
        const AABB moved = TransformAABBSlow(box, item.matrix);
        const Vector3f a = moved.GetMin(), b = moved.GetMax();
        // Unlike the bounds, which stay in the child's space, this rectangle is in this canvas's
        // space. A child without a RectTransform keeps the default bounds and rectangle.
        item.rect = Rectf(a.x, a.y, b.x - a.x, b.y - a.y);
    }
    m_Items.push_back(item);
    m_Renderers.push_back(nullptr);
    m_PlaceholderChildren.push_back(&child);
}

// Rebuilds the item arrays by walking the renderers below the game object, nested canvases
// included. The mask matching needs the list to hold a parent before its descendants and each
// subtree in one piece.
void Canvas::RebuildHierarchy()
{
    if (!m_HierarchyDirty)
        return;
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    std::vector<Kavio::Component*> found;
    if (gameObject)
        GetComponentsInChildren(*gameObject, ClassID::UIRenderer, found);

    ClearItems();
    // Clears the placeholder numbers of the last rebuild; the walk below takes a negative depth as
    // the sign that a child still needs its placeholder.
    for (Canvas* child : m_Children)
        child->m_Depth = -1.0f;
    // Stack of the masks still open, innermost last. With mask M1 holding mask M2 holding A,
    // followed by a sibling B, the calls run M1, M2, A, M2 end, M1 end, B.
    std::vector<UIRenderer*> masks;
    int nextChildOrder = 0;
    auto closeMask = [&]() {
        masks.back()->AddToCanvas(*this, UIRenderer::kMaskEndSlot);
        masks.pop_back();
    };
    for (Kavio::Component* component : found)
    {
        UIRenderer& renderer = *static_cast<UIRenderer*>(component);
        const Transform* transform = TransformOf(renderer);
        while (!masks.empty())
        {
            const Transform* maskTransform = TransformOf(*masks.back());
            if (transform && maskTransform && IsAncestorOf(*maskTransform, *transform))
                break;
            closeMask();
        }
        // Pushed only after the masks it lies outside are closed, so a mask next to another one is
        // not treated as nested in it.
        if (renderer.IsMask())
            masks.push_back(&renderer);
        // The returned canvas may lie several levels down. If the renderer sits in canvas G, G in
        // C and C in this one, the walk passes G, whose parent is C, and stops at C.
        Canvas* nearest = renderer.AddToCanvas(*this, UIRenderer::kNormalSlot);
        // The child of this canvas that holds the renderer's canvas.
        for (Canvas* walk = nearest; walk && walk != this; walk = walk->m_ParentCanvas)
        {
            if (walk->m_ParentCanvas != this)
                continue;
            // Only the first renderer found below a child adds a placeholder; later ones see a
            // depth of 0 or more.
            if (walk->m_Depth < 0.0f)
            {
                AddChildPlaceholder(*walk);
                walk->m_Depth = float(nextChildOrder++);
            }
            break;
        }
    }
    while (!masks.empty())
        closeMask();

    // Puts the children in placeholder order. Those with no renderer below them keep -1 and come
    // first: if C got 0, A got 1 and B none, the order is B, C, A.
    std::stable_sort(m_Children.begin(), m_Children.end(),
                     [](const Canvas* a, const Canvas* b) { return a->m_Depth < b->m_Depth; });
    m_BatchesDirty = true;
    // Cleared last, so marks set by calls during the walk do not force another rebuild.
    m_HierarchyDirty = false;
}

// Brings items and batches up to date and tells whether there is anything to draw. Both drawing
// paths call it first, once for each canvas, nested ones included.
bool Canvas::PrepareBatches()
{
    const float alpha = GetEffectiveAlpha();
    // Written as a negated comparison so that NaN counts as invisible too. The dirty flags stay
    // set, and the rebuild happens once the canvas is visible again.
    if (!(alpha > 0.0f))
        return false;
    RebuildHierarchy();
    const Canvas& root = GetRoot();
    // The vertex options come from the root, which does not notify nested canvases, so each
    // compares them with those of its last build.
    if (root.m_Normals != m_BuiltNormals || root.m_PositionUVs != m_BuiltPositionUVs)
    {
        m_BuiltNormals = root.m_Normals;
        m_BuiltPositionUVs = root.m_PositionUVs;
        m_BatchesDirty = true;
    }
    if (m_BatchesDirty || m_Batches.GetAlpha() != alpha)
    {
        m_Batches.Build(m_Items.data(), int(m_Items.size()), alpha, m_BuiltNormals, m_BuiltPositionUVs);
        m_BatchesDirty = false;
    }
    return m_Batches.GetBatchCount() > 0;
}

// Goes from a batch to its first item and from there to the child. The result is null for an item
// that belongs to a renderer or for a child that has left; the stored pointer is only compared
// here, not dereferenced.
Canvas* Canvas::GetBatchChild(int batch) const
{
    const int item = m_Batches.GetBatchFirstItem(batch);
    if (item < 0 || item >= int(m_PlaceholderChildren.size()))
        return nullptr;
    Canvas* child = m_PlaceholderChildren[size_t(item)];
    // Still one of this canvas's children (a child that left since the
    // rebuild is not drawn here).
    return child && std::find(m_Children.begin(), m_Children.end(), child) != m_Children.end() ? child : nullptr;
}

void Canvas::RenderOverlay()
{
    if (!IsGfxDevice() || !PrepareBatches())
        return;
    GfxDevice& device = GetGfxDevice();
    const ScreenManagerInterface& screen = GetScreenManagerInterface();
    Matrix4x4f world = Matrix4x4f::identity;
    if (Transform* transform = TransformOf(*this))
        transform->GetWorldMatrix(world);
    m_OverlayProjection.SetOrtho(0.0f, float(screen.GetWidth()), 0.0f, float(screen.GetHeight()), kOverlayNear,
                                 kOverlayFar);
    // The canvas's world matrix is folded into the projection, which is why view and world are set
    // to identity below. World units are therefore screen pixels, with (0, 0) at one corner.
    m_OverlayProjection *= world;
    for (int batch = 0; batch < m_Batches.GetBatchCount(); ++batch)
    {
        if (m_Batches.IsCanvasBatch(batch))
        {
            if (Canvas* child = GetBatchChild(batch))
                child->RenderOverlay();
            continue;
        }
        // Set again for each batch, since a nested canvas drawn in between leaves its own
        // projection on the device.
        device.SetProjectionMatrix(m_OverlayProjection);
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
        device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
        DrawBatch(batch);
    }
}

// Draws one batch with each suitable pass of the active subshader. A batch whose material, mesh or
// parsed shader can't be had is skipped without an error.
void Canvas::DrawBatch(int batch)
{
    Material* material = PPtr<Material>(m_Batches.GetMaterial(batch)).Resolve();
    int subMesh = 0;
    Mesh* mesh = m_Batches.GetBatchMesh(batch, subMesh);
    if (!material || !mesh)
        return;
    const Shader* shader = material->GetShader();
    const ParsedShader* parsed = shader ? shader->GetParsedForm() : nullptr;
    if (!parsed || parsed->GetSubShaderCount() == 0)
        return;
    const int subShader = parsed->GetActiveSubShaderIndex();
    const SubShader& passes = parsed->GetActiveSubShader();
    const MaterialPropertyBlock* properties = m_Batches.GetPropertyBlock(batch);
    for (int pass = 0; pass < passes.GetPassCount(); ++pass)
    {
        // The upper 16 bits of the word hold the light mode; passes meant for another mode are
        // left out.
        if ((passes.GetPass(size_t(pass))->GetLightModeWord() >> 16) != kLightModeAlways)
            continue;
        const VertexChannelBindings* channels = material->SetPass(pass, subShader);
        if (!channels)
            continue;
        // Applied after SetPass, for each pass anew, so the batch's own values go on top of the
        // material's.
        if (properties)
            GetGfxDevice().SetMaterialProperties(*properties);
        DrawMeshSubMesh(*channels, *mesh, subMesh);
    }
}

// Follows the same batch walk as RenderOverlay, but hands each mesh over as an intermediate
// renderer instead of drawing it. Each nested canvas uses its own world matrix and layer.
void Canvas::SubmitToCameras(Camera* camera)
{
    if (!PrepareBatches())
        return;
    Matrix4x4f world = Matrix4x4f::identity;
    if (Transform* transform = TransformOf(*this))
        transform->GetWorldMatrix(world);
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    const int layer = gameObject ? gameObject->GetLayer() : 0;
    for (int batch = 0; batch < m_Batches.GetBatchCount(); ++batch)
    {
        if (m_Batches.IsCanvasBatch(batch))
        {
            if (Canvas* child = GetBatchChild(batch))
                child->SubmitToCameras(camera);
            continue;
        }
        int subMesh = 0;
        Mesh* mesh = m_Batches.GetBatchMesh(batch, subMesh);
        Material* material = PPtr<Material>(m_Batches.GetMaterial(batch)).Resolve();
        if (!mesh || !material)
            continue;
        MeshIntermediateRenderer* renderer =
            AddMeshIntermediateRenderer(world, mesh, material, layer, false, false, subMesh, camera);
        if (!renderer)
            continue;
        // The copy of the block, and the hash of its values, go with it.
        renderer->SetPropertyBlock(m_Batches.GetPropertyBlock(batch));
        // Later batches after earlier ones where the sort looks at layering.
        renderer->SetSortingKey(uint32_t(batch) << 16);
    }
}

// --- CanvasManager ------------------------------------------------------------

void CanvasManager::AddCanvas(Canvas& canvas)
{
    // The list runs from the largest depth to the smallest, and a newcomer goes behind its equals:
    // adding depth 2 to 5, 2, 0 gives 5, 2, 2, 0.
    auto place = std::find_if(m_Canvases.begin(), m_Canvases.end(),
                              [&](const Canvas* other) { return other->m_Depth < canvas.m_Depth; });
    m_Canvases.insert(place, &canvas);
}

// Does nothing for a canvas that is not listed. Entries are compared by address only, so the
// destructor can call this too.
void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (found != m_Canvases.end())
        m_Canvases.erase(found);
}

bool CanvasManager::Contains(const Canvas& canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end();
}

// Needed after depths change in place, as AddCanvas relies on the descending order. The stable
// sort keeps roots of equal depth in their present order.
void CanvasManager::Sort()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->m_Depth > b->m_Depth; });
}

void CanvasManager::UpdateLayouts()
{
    // Layout changes can add or remove roots, so the loop runs over a copy and asks Contains
    // before using each pointer. The two passes below do the same.
    const std::vector<Canvas*> roots = m_Canvases;
    for (Canvas* canvas : roots)
        if (Contains(*canvas))
            canvas->UpdateLayout();
}

void CanvasManager::SubmitWorldCanvases()
{
    SetGUIZTestMode(kWorldCanvasZTest);
    const std::vector<Canvas*> roots = m_Canvases;
    // Only roots are in the list, so their own render mode is the one that counts; nested canvases
    // follow their root whatever mode they hold themselves.
    for (Canvas* canvas : roots)
        if (Contains(*canvas) && canvas->GetRenderMode() == kCanvasWorldSpace)
            canvas->SubmitToCameras(nullptr);
}

void CanvasManager::RenderOverlayCanvases()
{
    SetGUIZTestMode(kOverlayCanvasZTest);
    const std::vector<Canvas*> roots = m_Canvases;
    for (Canvas* canvas : roots)
        if (Contains(*canvas) && canvas->GetRenderMode() == kCanvasScreenOverlay)
            canvas->RenderOverlay();
}

CanvasManager* GetCanvasManagerIfExists()
{
    return s_CanvasManager;
}

namespace
{
void UpdateCanvasLayouts()
{
    if (s_CanvasManager)
        s_CanvasManager->UpdateLayouts();
}

void SubmitWorldSpaceCanvases()
{
    if (s_CanvasManager)
        s_CanvasManager->SubmitWorldCanvases();
}

void RenderOverlayCanvases()
{
    if (s_CanvasManager)
        s_CanvasManager->RenderOverlayCanvases();
}

// Passes the message's integer on as the change flags, among which OnTransformChanged looks for a
// new parent.
void OnCanvasTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(data.GetInt());
}

void RegisterClass_Canvas()
{
    // The base class must be registered before a class that names it as its base.
    EnsureClassRegistered(int(ClassID::Behaviour));
    Object::RegisterClass(int(ClassID::Canvas), int(ClassID::Behaviour), "Canvas", int(sizeof(Canvas)),
                          ProduceObjectOfClass<Canvas>, false);
}

void InitializeClass_Canvas()
{
    RegisterMessageHandler(int(ClassID::Canvas), kTransformChanged, OnCanvasTransformChanged, kMessageInt);
    // Created once; a second initialization would keep the existing manager and its list of roots.
    if (!s_CanvasManager)
        s_CanvasManager = KAVIO_NEW(CanvasManager, kMemRenderer);
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.SetFrameHook(kFrameHookCanvasPreRender, SubmitWorldSpaceCanvases);
    callbacks.SetFrameHook(kFrameHookCanvasOverlay, RenderOverlayCanvases);
    callbacks.SetFrameHook(kFrameHookCanvasFrameStart, UpdateCanvasLayouts);
}

void CleanupClass_Canvas()
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    // The hooks are removed before the manager they lead to is deleted.
    for (int slot : {kFrameHookCanvasPreRender, kFrameHookCanvasOverlay, kFrameHookCanvasFrameStart})
        callbacks.SetFrameHook(slot, nullptr);
    if (s_CanvasManager)
        KAVIO_DELETE(s_CanvasManager, kMemRenderer);
    // Canvases destroyed after this point find null and skip the manager in their destructor.
    s_CanvasManager = nullptr;
}
} // namespace

void RegisterCanvasClass()
{
    RegisterClassImplementation(int(ClassID::Canvas),
                                ClassCallbacks {RegisterClass_Canvas, InitializeClass_Canvas, nullptr, CleanupClass_Canvas});
}
