/*
 * Keeps a mesh of the component's text up to date and hands it to the MeshRenderer on the same
 * game object. UpdateMesh is the centre: it gets generated geometry for the current fields from
 * TextMeshGenerator, copies it scaled and offset into a mesh the component owns, and assigns that
 * mesh. The setters, waking after load and UpdateAllTextMeshes lead there, while
 * ApplyToMeshRenderer only assigns the mesh without rebuilding it. The own mesh is held by
 * instance ID and looked up at each use, so its destruction elsewhere is noticed and GetMesh makes
 * another.
 */
#include "Runtime/Text/TextMesh.h"

#include <algorithm>
#include <vector>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
constexpr int kMeshRendererClassID = 23;
constexpr int kOwnMeshHideFlags = 13;

// The box of the eight corners of `box` moved by `matrix`.
AABB TransformBox(const AABB& box, const Matrix4x4f& matrix)
{
    const Vector3f lo = box.GetMin(), hi = box.GetMax();
    // The limits start inverted so that the first corner replaces both.
    Vector3f min(1e38f, 1e38f, 1e38f), max(-1e38f, -1e38f, -1e38f);
    for (int corner = 0; corner < 8; ++corner)
    {
        // The three bits of corner choose the high or low side per axis: corner 5 is high x, low
        // y, high z. Taking all corners is needed because a negative scale swaps the ends: y from
        // 0 to 10 scaled by -1 runs from -10 to 0.
        const Vector3f p = matrix.MultiplyPoint3(
            Vector3f(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y, corner & 4 ? hi.z : lo.z));
        min = Vector3f(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
        max = Vector3f(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
    }
    AABB out;
    out.SetFromMinMax(min, max);
    return out;
}
} // namespace

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode creationMode) : Component(label, creationMode) {}

TextMesh::~TextMesh() = default;

// The own mesh goes with the component: here, before the destruction, rather
// than from the destructor, so that no object is destroyed from inside the
// destruction of another (the registry may be walking its objects then).
void TextMesh::OnWillBeDestroyed()
{
    Component::OnWillBeDestroyed();
    // The ID may outlive its mesh, so it is looked up before the destruction.
    if (m_MeshInstanceID != 0 && Object::FindByInstanceID(m_MeshInstanceID))
        Object::DestroyByInstanceID(m_MeshInstanceID);
    m_MeshInstanceID = 0;
}

template <class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Component::Transfer(transfer);
    // The ID of the own mesh is not transferred. A newly loaded component has no mesh yet, and
    // AwakeAfterLoad has it built from these fields.
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

KAVIO_INSTANTIATE_TRANSFER(TextMesh)
KAVIO_DEFINE_TRANSFER_REDIRECTS(TextMesh)

void TextMesh::Reset()
{
    Component::Reset();
    // Only the fields are set; the mesh shows them after the next UpdateMesh.
    m_OffsetZ = 0;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_TabSize = 4;
}

void TextMesh::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Component::AwakeAfterLoad(mode);
    if (IsActive())
    {
        // Assigning comes first so that the renderer holds the component's own mesh even if
        // UpdateMesh returns early. UpdateMesh then fills that same object.
        ApplyToMeshRenderer();
        UpdateMesh();
    }
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    // Shared by all text meshes. Keeping the ID instead of a pointer means that a destroyed
    // built-in font simply fails to resolve and is requested again. The result may still be null.
    static int s_BuiltinInstanceID = 0;
    if (s_BuiltinInstanceID != 0)
        if (Font* font = PPtr<Font>(s_BuiltinInstanceID).Resolve())
            return font;
    Font* builtin = GetBuiltinFont();
    s_BuiltinInstanceID = builtin ? builtin->GetInstanceID() : 0;
    return builtin;
}

Mesh* TextMesh::GetMesh()
{
    // The type is checked before the cast, so an ID that names some other kind of object leads to
    // a new mesh instead of a wrong pointer.
    if (Object* found = Object::FindByInstanceID(m_MeshInstanceID))
        if (found->IsDerivedFrom(ClassID::Mesh))
            return static_cast<Mesh*>(found);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    mesh->Reset();
    mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    mesh->SetHideFlags(kOwnMeshHideFlags);
    // From here on the component owns the mesh; OnWillBeDestroyed destroys it through this ID.
    m_MeshInstanceID = mesh->GetInstanceID();
    return mesh;
}

void TextMesh::UpdateMesh()
{
    // Counts the attempts, including those that return early below.
    ++m_UpdateCount;
    Mesh* mesh = GetMesh();
    if (!mesh)
        return;
    Font* font = GetFont();
    const UTF16String text(m_Text);
    TextMeshGenerator* entry = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0, m_TabSize,
                                                      m_LineSpacing, m_RichText, false, m_Color, m_FontSize,
                                                      m_FontStyle);
    // On this return the own mesh keeps the geometry it had before.
    if (!entry || !entry->GetMesh() || !font)
        return;

    const Vector2f size = entry->GetSize();
    Vector2f offset = entry->GetTextOffset(Rectf(0, 0, -size.x, size.y * 2));
    // Centred text lies around x 0 and right-aligned text to the left of it. Adding half or all of
    // the width brings the left edge back to 0, so the anchor's offset works alike for each
    // alignment: a width of 100 centred starts at -50 and gets 50.
    if (m_Alignment == 1)
        offset.x += size.x / 2;
    else if (m_Alignment == 2)
        offset.x += size.x;

    const float s = m_CharacterSize * font->GetPixelScale();
    Matrix4x4f translation, scale;
    // The offset is in the generator's units and so is scaled here, while m_OffsetZ is used as it
    // is.
    translation.SetTranslate(Vector3f(s * offset.x, s * offset.y, m_OffsetZ));
    // The y scale is negative because the layout's y grows downward and the mesh's upward.
    scale.SetScale(Vector3f(s, -s, s));
    Matrix4x4f matrix = translation;
    // The scale acts on a vertex first and the translation second, which is why the translation
    // already contains s. With s 0.1 and offset.x 50, a vertex at x 20 lands at 2 + 5 = 7.
    matrix *= scale;

    const Mesh& source = *entry->GetMesh();
    // The generator's mesh is only read. Size, offset and z go into the copy, so they can change
    // without altering the generated one.
    mesh->CopyTransformed(source, matrix);
    mesh->SetBounds(TransformBox(source.GetBounds(), matrix));

    // Without a game object or a renderer the mesh is still rebuilt and is ready for a later
    // ApplyToMeshRenderer.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (Component* renderer = gameObject->QueryComponentExactClassID(kMeshRendererClassID))
            GetRenderersInterface().SetSharedMesh(*renderer, mesh);
}

void TextMesh::ApplyToMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return;
    // GetMesh creates the mesh if there is none, so a renderer can receive one that has no text in
    // it yet.
    if (Component* renderer = gameObject->QueryComponentExactClassID(kMeshRendererClassID))
        GetRenderersInterface().SetSharedMesh(*renderer, GetMesh());
}

// Each setter rebuilds only on a change.
#define TEXT_MESH_SETTER(Name, Type, field)                                                                            \
    void TextMesh::Set##Name(Type value)                                                                              \
    {                                                                                                                  \
        if (field == value)                                                                                            \
            return;                                                                                                    \
        field = value;                                                                                                 \
        UpdateMesh();                                                                                                  \
    }
// Each change rebuilds at once, whether or not the component is active, so setting three
// properties costs three rebuilds.
TEXT_MESH_SETTER(Text, const std::string&, m_Text)
TEXT_MESH_SETTER(Font, PPtr<Font>, m_Font)
TEXT_MESH_SETTER(FontSize, int, m_FontSize)
TEXT_MESH_SETTER(FontStyle, int, m_FontStyle)
TEXT_MESH_SETTER(OffsetZ, float, m_OffsetZ)
TEXT_MESH_SETTER(CharacterSize, float, m_CharacterSize)
TEXT_MESH_SETTER(LineSpacing, float, m_LineSpacing)
TEXT_MESH_SETTER(TabSize, float, m_TabSize)
TEXT_MESH_SETTER(RichText, bool, m_RichText)
TEXT_MESH_SETTER(Color, ColorRGBA32, m_Color)
#undef TEXT_MESH_SETTER

void TextMesh::SetAlignment(int alignment)
{
    if (m_Alignment == alignment)
        return;
    // Alignment enters UpdateMesh twice, in the request to the generator and in the x offset, so
    // the whole mesh has to be rebuilt.
    m_Alignment = SInt16(alignment);
    UpdateMesh();
}

void TextMesh::SetAnchor(int anchor)
{
    if (m_Anchor == anchor)
        return;
    m_Anchor = SInt16(anchor);
    UpdateMesh();
}

void UpdateAllTextMeshes()
{
    // The objects are collected before any is updated, because UpdateMesh may create a Mesh and so
    // add to the objects being searched.
    std::vector<Object*> meshes;
    Object::FindObjectsOfType(int(ClassID::TextMesh), &meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->UpdateMesh();
}

namespace
{
void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    // Covers a renderer added after the text mesh, which would otherwise have no mesh until the
    // next rebuild. The cast holds because the handler is registered for the TextMesh class.
    static_cast<TextMesh*>(receiver)->ApplyToMeshRenderer();
}

void RegisterClass_TextMesh()
{
    // The base class has to be registered before RegisterClass names it as the parent.
    EnsureClassRegistered(int(ClassID::Component));
    Object::RegisterClass(int(ClassID::TextMesh), int(ClassID::Component), "TextMesh", int(sizeof(TextMesh)),
                          ProduceObjectOfClass<TextMesh>, false);
}

void InitializeClass_TextMesh()
{
    RegisterMessageHandler(int(ClassID::TextMesh), kDidAddComponent, OnDidAddComponent,
                           kDidAddComponent.parameterKind);
    // Other code can rebuild all text meshes through this function without depending on this
    // class. The cleanup below withdraws it.
    SetUpdateAllTextMeshesFunction(UpdateAllTextMeshes);
}

void CleanupClass_TextMesh()
{
    SetUpdateAllTextMeshesFunction(nullptr);
}
} // namespace

void RegisterTextMeshClass()
{
    RegisterClassImplementation(int(ClassID::TextMesh), ClassCallbacks {RegisterClass_TextMesh, InitializeClass_TextMesh,
                                                                        nullptr, CleanupClass_TextMesh});
}
