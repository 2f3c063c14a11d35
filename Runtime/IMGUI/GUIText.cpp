/*
 * Draws a string as a screen overlay element and reports the rect it covers. Drawing and measuring
 * share a path: a font is chosen, GetEntry fetches the laid-out text and its origin, and the
 * transform's position, a fraction of the screen, places it. In pixel-correct mode the position is
 * rounded to whole pixels and the transform's scale is ignored; otherwise text is sized in a 0 to
 * 1 space. RenderGUIElement and GetScreenRect repeat the same placement arithmetic, so a change to
 * one must be made in the other. A file-wide cached default font stands in when an element has
 * none.
 */
#include "Runtime/IMGUI/GUIText.h"

#include <cmath>

#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/TransferKinds.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
// The default font, looked up when first needed; 0 until found.
int s_DefaultFont = 0;

Font* DefaultFont()
{
    // The cached id is resolved on every call, so a font that has since gone away is looked up
    // again instead of being returned stale.
    if (s_DefaultFont != 0)
        if (Font* font = PPtr<Font>(s_DefaultFont).Resolve())
            return font;
    Object* found = GetBuiltinResourcesInterface().Find(ClassID::Font, "Arial.ttf");
    Font* font = found && found->IsDerivedFrom(ClassID::Font) ? static_cast<Font*>(found) : nullptr;
    // A failed lookup stores 0, so the next call tries again.
    s_DefaultFont = font ? font->GetInstanceID() : 0;
    return font;
}

Material* MaterialOf(const Font& font)
{
    // The reference resolves to a plain Object, so the class is checked before the cast; an unset
    // or wrongly typed material gives null.
    Object* material = font.GetDefaultMaterial().Resolve();
    return material && material->IsDerivedFrom(ClassID::Material) ? static_cast<Material*>(material) : nullptr;
}

// Without a game object or transform the element sits at the origin with unit scale, so callers
// need no null checks.
void TransformPositionAndScale(const GUIElement& element, Vector3f& position, Vector3f& scale)
{
    const GameObject* go = element.GetGameObjectPtr();
    const Transform* transform = go ? go->QueryTransform() : nullptr;
    position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    scale = transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}
} // namespace

GUIText::GUIText(MemoryLabel label, ObjectCreationMode creationMode) : GUIElement(label, creationMode) {}

GUIText::~GUIText() = default;

template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    // The base class goes first and the fields follow in a fixed order; reordering these calls
    // changes the layout for any transfer that depends on sequence.
    transfer.SetVersion(3);
    GUIElement::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text", TransferMetaFlags(2048));
    transfer.Transfer(m_Anchor, "m_Anchor", TransferMetaFlags(2048));
    transfer.Transfer(m_Alignment, "m_Alignment", TransferMetaFlags(2048));
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
}

KAVIO_INSTANTIATE_TRANSFER(GUIText)
KAVIO_DEFINE_TRANSFER_REDIRECTS(GUIText)

void GUIText::Reset()
{
    // Only layout fields are reset here; text, font, material, colour, font size, font style and
    // the rich text flag are not touched.
    GUIElement::Reset();
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0, 0);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    return DefaultFont();
}

// Picks font and material separately: the element's own material wins, then its font's, then the
// default font's. An element with only a material set therefore draws the default font with that
// material. Returns true only when both are found.
bool GUIText::GetFontAndMaterial(Font*& font, Material*& material) const
{
    font = m_Font.Resolve();
    material = m_Material.Resolve();
    if (!material && font)
        material = MaterialOf(*font);
    if (font && material)
        return true;
    // Must be read before DefaultFont() runs, since that call fills the cache. It limits the
    // messages below to calls that found no usable cached font.
    const bool firstTime = s_DefaultFont == 0 || !PPtr<Font>(s_DefaultFont).Resolve();
    Font* fallback = DefaultFont();
    if (firstTime)
    {
        // On this path both outputs are cleared, even if the element's own font had resolved.
        if (!fallback)
        {
            LogString("Couldn't load default font!");
            font = nullptr;
            material = nullptr;
            return false;
        }
        if (!MaterialOf(*fallback))
        {
            LogString("Couldn't load default font material!");
            font = nullptr;
            material = nullptr;
            return false;
        }
    }
    if (!font)
        font = fallback;
    if (!material && fallback)
        material = MaterialOf(*fallback);
    return font && material;
}

Material* GUIText::GetMaterial() const
{
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    return material;
}

TextMeshGenerator* GUIText::GetEntry(Font& font, Vector2f& origin) const
{
    // On a null return origin is left unwritten, so callers must test the entry before using it.
    if (m_Text.empty())
        return nullptr;
    TextMeshGenerator* entry =
        TextMeshGenerator::Get(UTF16String(m_Text), &font, m_Anchor, m_Alignment, 0, m_TabSize, m_LineSpacing,
                               m_RichText, m_PixelCorrect, m_Color, m_FontSize, m_FontStyle);
    if (!entry)
        return nullptr;
    const Vector2f size = entry->GetSize();
    origin = entry->GetTextOffset(Rectf(0, 0, -size.x, 2 * size.y));
    // Moves the origin right to match the alignment: for text 80 wide, 1 adds 40, 2 adds 80 and
    // other values add nothing. Half widths are rounded in pixel-correct mode to keep glyphs on
    // whole pixels.
    if (m_Alignment == 1)
        origin.x += m_PixelCorrect ? GUIRound(size.x / 2) : size.x / 2;
    else if (m_Alignment == 2)
        origin.x += size.x;
    return entry;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    Font* font = nullptr;
    Material* material = nullptr;
    // Empty text is tested first, so an element with nothing to show never triggers the font
    // lookup or its log messages.
    if (m_Text.empty() || !GetFontAndMaterial(font, material) || !IsGfxDevice())
        return;
    Vector2f o;
    TextMeshGenerator* entry = GetEntry(*font, o);
    Mesh* mesh = entry ? entry->GetMesh() : nullptr;
    if (!mesh || mesh->GetVertexCount() == 0)
        return;

    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    // All early returns come before this save, so every path that changes the matrices reaches the
    // restore at the end.
    SaveDeviceMatrices(saved);
    device.SetWorldMatrix(Matrix4x4f::identity.GetPtr());
    Vector3f position, scale;
    TransformPositionAndScale(*this, position, scale);
    Matrix4x4f view, step;
    if (m_PixelCorrect)
    {
        LoadPixelMatrixForRect(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true, false);
        // With a camera rect 800 wide, position 0.5 and pixel offset 10, X is 410.
        const float X = GUIRound(cameraRect.width * position.x + m_PixelOffset.x);
        const float Y = GUIRound(cameraRect.height * position.y + m_PixelOffset.y);
        view.SetTranslate(Vector3f(X, Y, 0));
        // Text runs downwards while screen y runs upwards, so y is flipped; a vertex at height v
        // lands at Y + o.y - v.
        view *= step.SetScale(Vector3f(1, -1, 1));
        view *= step.SetTranslate(Vector3f(o.x, -o.y, 0));
    }
    else
    {
        Matrix4x4f projection;
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device.SetProjectionMatrix(projection);
        // The projection spans 0 to 1, so sizes are screen fractions: with pixel scale 1 and
        // transform scale 1, text 2 units wide covers 0.1 of the width. The pixel offset plays no
        // part here.
        const float k = font->GetPixelScale() * 0.05f;
        const float sx = k * scale.x, sy = -k * scale.y;
        view.SetTranslate(Vector3f(position.x + sx * o.x, position.y - o.y * sy, 0));
        view *= step.SetScale(Vector3f(sx, sy, 1));
    }
    device.SetViewMatrix(view.GetPtr());
    const int passes = material->GetPassCount();
    // A pass for which SetPass returns no channels is skipped.
    for (int pass = 0; pass < passes; ++pass)
        if (const VertexChannelBindings* channels = material->SetPass(pass))
            entry->RenderRaw(*channels);
    RestoreDeviceMatrices(saved);
}

// Ignores the rect passed in and uses the window's size, giving pixels without the window's own
// position added. Needs only a font, not a material; with no text entry the result is a default
// Rectf.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = GetFont();
    Vector2f o;
    TextMeshGenerator* entry = font ? GetEntry(*font, o) : nullptr;
    if (!entry)
        return Rectf();
    const Vector2f size = entry->GetSize();
    float windowX, windowY, W, H;
    GetCameraRegistryInterface().GetWindowRect(windowX, windowY, W, H);
    Vector3f position, scale;
    TransformPositionAndScale(*this, position, scale);
    Rectf r;
    if (m_PixelCorrect)
    {
        const float X = GUIRound(W * position.x + m_PixelOffset.x);
        const float Y = GUIRound(H * position.y + m_PixelOffset.y);
        r = Rectf(X + o.x, Y + o.y, size.x, -size.y);
    }
    else
    {
        const float k = font->GetPixelScale() * 0.05f;
        const float sx = k * scale.x, sy = -k * scale.y;
        r = Rectf(o.x * sx + position.x, -o.y * sy + position.y, sx * size.x, sy * size.y);
        // Scales the 0 to 1 result up to window pixels.
        r.x *= W;
        r.width *= W;
        r.y *= H;
        r.height *= H;
    }
    // Text hangs down from its origin, so the height is normally negative here. A rect with y 100
    // and height -20 becomes y 80 and height 20, covering the same area.
    if (r.height < 0)
    {
        r.height = -r.height;
        r.y -= r.height;
    }
    return r;
}

void ResetGUITextDefaultFont()
{
    // Forces a fresh lookup on next use, and lets GetFontAndMaterial log a failure again.
    s_DefaultFont = 0;
}

namespace
{
void RegisterClass_GUIText()
{
    // The base class must be registered before a class that names it as parent.
    EnsureClassRegistered(int(ClassID::GUIElement));
    Object::RegisterClass(int(ClassID::GUIText), int(ClassID::GUIElement), "GUIText", int(sizeof(GUIText)),
                          ProduceObjectOfClass<GUIText>, false);
}
} // namespace

void RegisterGUITextClass()
{
    RegisterClassImplementation(int(ClassID::GUIText),
                                ClassCallbacks{RegisterClass_GUIText, nullptr, nullptr, ResetGUITextDefaultFont});
}
