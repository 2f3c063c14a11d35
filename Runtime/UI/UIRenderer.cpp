/*
 * Keeps one renderer's vertices, colour, texture and materials, and copies them into the draw
 * items that a canvas holds for it. The canvas drives linking: AddToCanvas appends an item and
 * records its index, and UnlinkFromCanvas drops the link. From then on the setters and transform
 * messages write through the links with RefreshItems, which does nothing while the renderer is
 * unlinked. Changes that may alter which items exist mark the canvas hierarchy dirty instead, and
 * a mask can hold two items, one for its begin and one for its end.
 */
#include "Runtime/UI/UIRenderer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Intersection.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectQueries.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"

namespace
{
constexpr int kDerivedMaterialHideFlags = 13;
constexpr float kStencilIncrement = 3.0f; // the stencil operations of the mask's begin and end
constexpr float kStencilDecrement = 4.0f;
} // namespace

UIRenderer::UIRenderer(MemoryLabel label, ObjectCreationMode creationMode)
    : Component(label, creationMode), m_Vertices(kMemRenderer)
{
}

UIRenderer::~UIRenderer() = default;

// The links are cut before Clear, so the refreshes that Clear triggers find no canvas and write to
// no item. Clear then also destroys the two mask materials, through SetMaterial with null.
void UIRenderer::OnWillBeDestroyed()
{
    Component::OnWillBeDestroyed();
    for (ItemLink* link : {&m_ItemLink, &m_MaskEndLink})
    {
        if (link->canvas)
            link->canvas->ForgetRenderer(link->index);
        *link = ItemLink();
    }
    Clear();
}

void UIRenderer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    // A renderer that already has an item needs no rebuild, and one loaded from disk does not
    // request it here.
    if (!IsActive() || m_ItemLink.canvas || (int(mode) & int(AwakeFromLoadMode::kDidLoadFromDisk)))
        return;
    if (Canvas* canvas = FindNearestCanvas())
        canvas->SetHierarchyDirty();
}

Canvas* UIRenderer::FindNearestCanvas() const
{
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? static_cast<Canvas*>(GetComponentInParents(*gameObject, ClassID::Canvas)) : nullptr;
}

// Rewrites the whole item from the renderer's current state. The item borrows the vertex array, so
// any change to that array's storage must be followed by a refresh, or the item keeps a dangling
// pointer.
void UIRenderer::RefreshItem(const ItemLink& link, int mode)
{
    if (!link.canvas || link.index < 0 || link.index >= link.canvas->GetItemCount())
        return;
    UIDrawItem& item = link.canvas->GetItem(link.index);
    item.material = mode == kUIDrawItemMaskBegin ? m_MaskBeginMaterial
                    : mode == kUIDrawItemMaskEnd ? m_MaskEndMaterial
                                                 : m_Material;
    item.texture = m_Texture;
    item.mode = mode;
    item.color = m_Color;
    item.vertices = m_VertexCount > 0 ? m_Vertices.data() : nullptr;
    item.vertexCount = m_VertexCount;
    item.isCanvas = 0;

    Matrix4x4f world = Matrix4x4f::identity;
    if (Kavio::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->QueryTransform())
            transform->GetWorldMatrix(world);
    // Renderer space goes to world and then to canvas space. With no rotation or scale, a canvas
    // at x 100 and a renderer at x 130 give an offset of 30, so vertices from x 0 to 10 get a rect
    // at x 30 of width 10.
    item.matrix = link.canvas->GetWorldToLocal();
    item.matrix *= world;

    const float infinity = std::numeric_limits<float>::infinity();
    Vector3f minimum(infinity, infinity, infinity), maximum(-infinity, -infinity, -infinity);
    for (int v = 0; v < m_VertexCount; ++v)
    {
        const Vector3f& p = m_Vertices[size_t(v)].position;
        minimum = Vector3f(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
        maximum = Vector3f(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
    }
    item.boundsMin = minimum;
    item.boundsMax = maximum;
    // Without vertices the bounds are still (+inf, -inf), which matrix arithmetic would turn into
    // NaN, so they are not transformed.
    if (m_VertexCount > 0)
    {
        AABB box;
        box.SetFromMinMax(minimum, maximum);
        const AABB moved = TransformAABBSlow(box, item.matrix);
        const Vector3f low = moved.GetMin(), high = moved.GetMax();
        item.rect = Rectf(low.x, low.y, high.x - low.x, high.y - low.y);
    }
    else
    {
        // No geometry: a rect past every other one, so that an empty item
        // holds no other item back in the overlap order.
        item.rect = Rectf(infinity, infinity, 0.0f, 0.0f);
    }
    link.canvas->SetBatchesDirty();
}

void UIRenderer::RefreshItems()
{
    RefreshItem(m_ItemLink, m_IsMask ? kUIDrawItemMaskBegin : kUIDrawItemNormal);
    RefreshItem(m_MaskEndLink, kUIDrawItemMaskEnd);
}

// Copies the caller's vertices. A null pointer or a count of zero or less empties the renderer.
void UIRenderer::SetVertices(const UIVertex* vertices, int count)
{
    if (!vertices || count <= 0)
    {
        m_Vertices.free_and_clear();
        m_VertexCount = 0;
    }
    else
    {
        // An equal count reuses the storage. Otherwise it is resized without initialising, which
        // is fine because the copy below fills every element.
        if (count != m_VertexCount)
        {
            m_Vertices.free_and_clear();
            m_Vertices.resize_uninitialized(size_t(count));
        }
        std::memcpy(m_Vertices.data(), vertices, size_t(count) * sizeof(UIVertex));
        m_VertexCount = count;
    }
    RefreshItems();
}

// The materials are held by instance id and looked up, so one that is already gone is skipped. The
// ids are zeroed so that a second call does nothing.
void UIRenderer::DestroyMaskMaterials()
{
    for (int* id : {&m_MaskBeginMaterial, &m_MaskEndMaterial})
    {
        if (*id != 0)
            if (Object* material = Object::FindByInstanceID(*id))
                DestroyObjectChecked(material);
        *id = 0;
    }
}

// Compares instance ids, so setting the same pair again does nothing, and a new texture alone
// keeps the mask copies. The copies are made for any non-null material, mask or not, so SetIsMask
// can switch without creating materials.
void UIRenderer::SetMaterial(Material* material, Texture* texture)
{
    bool changed = false;
    const int materialID = material ? material->GetInstanceID() : 0;
    if (materialID != m_Material)
    {
        DestroyMaskMaterials();
        if (material)
        {
            const ShaderPropertyName stencilOp("_StencilOp");
            Material* begin = Material::CreateMaterialCopy(*material, kDerivedMaterialHideFlags);
            Material* end = Material::CreateMaterialCopy(*material, kDerivedMaterialHideFlags);
            if (begin)
            {
                begin->SetFloat(stencilOp, kStencilIncrement);
                m_MaskBeginMaterial = begin->GetInstanceID();
            }
            if (end)
            {
                end->SetFloat(stencilOp, kStencilDecrement);
                // With no colour channels written, the end draw changes only the stencil.
                end->SetFloat(ShaderPropertyName("_ColorMask"), 0.0f);
                const ShaderPropertyName stencil("_Stencil");
                // The reference is read from the source material when the copy is made: a _Stencil
                // of 2 gives the end copy 3. A shader without the property is left alone.
                if (material->HasProperty(stencil))
                    end->SetFloat(stencil, material->GetFloat(stencil) + 1.0f);
                m_MaskEndMaterial = end->GetInstanceID();
            }
        }
        m_Material = materialID;
        changed = true;
    }
    const int textureID = texture ? texture->GetInstanceID() : 0;
    if (textureID != m_Texture)
    {
        m_Texture = textureID;
        changed = true;
    }
    if (changed)
        RefreshItems();
}

void UIRenderer::SetColor(ColorRGBA32 color)
{
    if (color.GetUInt32() == m_Color.GetUInt32())
        return;
    m_Color = color;
    RefreshItems();
}

// The end item exists only if AddToCanvas is called for its slot, which a refresh cannot do, so
// the canvas is asked to rebuild. The refresh meanwhile switches the existing item between the
// normal and mask begin materials.
void UIRenderer::SetIsMask(bool isMask)
{
    if (isMask == m_IsMask)
        return;
    m_IsMask = isMask;
    if (m_ItemLink.canvas)
        m_ItemLink.canvas->SetHierarchyDirty();
    else if (Canvas* canvas = FindNearestCanvas())
        canvas->SetHierarchyDirty();
    RefreshItems();
}

void UIRenderer::Clear()
{
    SetVertices(nullptr, 0);
    SetColor(ColorRGBA32(255, 255, 255, 255));
    SetMaterial(nullptr, nullptr);
}

// Returns the nearest canvas whether or not an item was added. A result other than the given
// canvas, null included, means the renderer belongs elsewhere and its links are unchanged.
Canvas* UIRenderer::AddToCanvas(Canvas& canvas, Slot slot)
{
    Canvas* nearest = FindNearestCanvas();
    if (nearest != &canvas)
        return nearest;
    ItemLink& link = slot == kMaskEndSlot ? m_MaskEndLink : m_ItemLink;
    link.canvas = &canvas;
    // The canvas is rebuilding: its own flags only (the rebuild ends with its
    // hierarchy clean; its parent places it by renderers it already has).
    link.index = canvas.AppendRendererItem(*this);
    canvas.SetOwnDirtyFlags();
    // Fills the new item, and must come after the index is stored because RefreshItem finds the
    // item through it.
    RefreshItems();
    return nearest;
}

// Does not call back into the canvas, unlike destruction, which reports each index through
// ForgetRenderer. Links to a different canvas are kept.
void UIRenderer::UnlinkFromCanvas(const Canvas& canvas)
{
    if (m_ItemLink.canvas == &canvas)
        m_ItemLink = ItemLink();
    if (m_MaskEndLink.canvas == &canvas)
        m_MaskEndLink = ItemLink();
}

void UIRenderer::OnTransformChanged(int flags)
{
    if (flags & kParentingChanged)
    {
        Canvas* nearest = FindNearestCanvas();
        if (nearest)
            nearest->SetHierarchyDirty();
        // The search above already sees the new parent, so the old canvas is known only from the
        // link. It must rebuild too, to drop the item; a move within one canvas marks it once.
        if (m_ItemLink.canvas && m_ItemLink.canvas != nearest)
            m_ItemLink.canvas->SetHierarchyDirty();
    }
    // Runs for every transform change, since the item's matrix and rect depend on the world
    // matrix.
    RefreshItems();
}

namespace
{
void OnUIRendererTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<UIRenderer*>(receiver)->OnTransformChanged(data.GetInt());
}

void RegisterClass_UIRenderer()
{
    // The base class must be registered before a class that names it as its parent.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::UIRenderer), int(ClassID::Component), "UIRenderer", int(sizeof(UIRenderer)),
                          ProduceObjectOfClass<UIRenderer>, false);
}

void InitializeClass_UIRenderer()
{
    RegisterMessageHandler(int(ClassID::UIRenderer), kTransformChanged, OnUIRendererTransformChanged, kMessageInt);
}
} // namespace

void RegisterUIRendererClass()
{
    RegisterClassImplementation(int(ClassID::UIRenderer),
                                ClassCallbacks {RegisterClass_UIRenderer, InitializeClass_UIRenderer, nullptr, nullptr});
}
