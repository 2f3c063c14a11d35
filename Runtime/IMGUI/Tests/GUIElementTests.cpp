// GUI elements: stored forms typed by hand in both byte orders, draw order
// and hit tests through a camera's GUILayer, the screen rectangles of
// GUITexture and GUIText, the nine-slice grid and the padded texture's
// sampling scale, and the default font.

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/IMGUI/GUIElement.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/IMGUI/Tests/IMGUITestFixture.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Interfaces/CameraRegistryInterface.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"

using namespace HandTypedBytes;
using namespace imguitest;

namespace
{
// The game window: 640 x 480.
struct Window : CameraRegistryInterface
{
    // GUIText is placed by this rectangle, whatever camera rectangle its caller passes.
    void GetWindowRect(float& x, float& y, float& width, float& height) override
    {
        x = y = 0;
        width = 640;
        height = 480;
    }
};

// The fixture registers its window with the engine after the base set-up and takes it away before
// the base tear-down, so elements and cameras made by a test can ask for the window size
// throughout their life.
class GUIElementTest : public IMGUITest
{
protected:
    void SetUp() override
    {
        IMGUITest::SetUp();
        SetCameraRegistryInterface(&m_Window);
    }
    void TearDown() override
    {
        SetCameraRegistryInterface(nullptr);
        // One test registers a BuiltinFont that is a local of its body. That object is gone by
        // now, so the pointer must be dropped before the base class tears down.
        SetBuiltinResourcesInterface(nullptr);
        IMGUITest::TearDown();
    }
    // The component names end with a null pointer, which closes the variable argument list. The
    // returned layer belongs to the new game object.
    GUILayer& MakeCamera()
    {
        Kavio::GameObject* go = CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
        return *static_cast<GUILayer*>(go->QueryComponentExactClassID(int(ClassID::GUILayer)));
    }
    // The component is created by the name in kind but looked up by T's class ID, so the two must
    // mean the same class. Position and scale are fractions of the viewport for x and y, while z
    // sets the draw order; the defaults make a GUITexture at (0.5, 0.5) cover the whole camera.
    template <class T>
    T& MakeElement(const char* kind, Vector3f position, Vector3f scale = Vector3f(1, 1, 1), int layer = 0)
    {
        Kavio::GameObject* go = CreateGameObject("Element", "Transform", kind, nullptr);
        go->QueryTransform()->SetLocalPosition(position);
        go->QueryTransform()->SetLocalScale(scale);
        go->SetLayer(layer);
        return *static_cast<T*>(go->QueryComponentExactClassID(int(T::kClassID)));
    }

    Window m_Window;
};

// The bytes follow the stored field order, and big selects the byte order of the multi-byte
// values. Single bytes, such as the flags and the colour, are the same in both forms. The bools
// are stored as one byte each and padded to four: m_Enabled takes one byte and three of padding,
// the last two flags share a group.
Bytes StoredGUIText(bool big)
{
    return Join({
        I32(0, big), I32(0, big),  // m_GameObject
        Bytes{1, 0, 0, 0},         // m_Enabled, align
        Text("Score", big),        // m_Text, align
        U16(4, big), U16(2, big),  // m_Anchor, m_Alignment
        Floats({0.5f, -2}, big),   // m_PixelOffset
        F32(1.5f, big),            // m_LineSpacing
        F32(8, big),               // m_TabSize
        I32(0, big), I32(0, big),  // m_Font
        I32(0, big), I32(0, big),  // m_Material
        I32(20, big), I32(3, big), // m_FontSize, m_FontStyle
        Bytes{10, 20, 30, 40},     // m_Color: r, g, b, a in either order
        Bytes{0, 1, 0, 0},         // m_PixelCorrect, m_RichText, align
    });
}

// The four borders have different values, so a mix-up of left, right, top and bottom in the reader
// cannot go unnoticed.
Bytes StoredGUITexture(bool big)
{
    return Join({
        I32(0, big), I32(0, big),                           // m_GameObject
        Bytes{1, 0, 0, 0},                                  // m_Enabled, align
        I32(0, big), I32(0, big),                           // m_Texture
        Floats({0.1f, 0.2f, 0.3f, 0.4f}, big),              // m_Color
        Floats({1, 2, 3, 4}, big),                          // m_PixelInset
        I32(5, big), I32(6, big), I32(7, big), I32(8, big), // borders
    });
}

// The swapped form is the big-endian one, because the Windows host is little-endian; that is why
// kSwap can be passed straight on as big.
template <bool kSwap> void CheckStoredGUIText(GUIText& text)
{
    const Bytes bytes = StoredGUIText(kSwap);
    // The count read must equal the size: a field skipped or read twice would shift it even if the
    // values happened to match.
    EXPECT_EQ(ReadFromBytes<kSwap>(bytes, text), bytes.size());
    EXPECT_EQ(text.GetText(), "Score");
    EXPECT_EQ(text.GetAnchor(), 4);
    EXPECT_EQ(text.GetAlignment(), 2);
    EXPECT_EQ(text.GetPixelOffset().x, 0.5f);
    EXPECT_EQ(text.GetPixelOffset().y, -2.0f);
    EXPECT_EQ(text.GetLineSpacing(), 1.5f);
    EXPECT_EQ(text.GetTabSize(), 8.0f);
    EXPECT_EQ(text.GetFontSize(), 20);
    EXPECT_EQ(text.GetFontStyle(), 3);
    EXPECT_TRUE(text.GetColor() == ColorRGBA32(10, 20, 30, 40));
    EXPECT_FALSE(text.GetPixelCorrect());
    EXPECT_TRUE(text.GetRichText());
    // Writing back must give the same bytes, padding included, which also covers fields without a
    // check above, such as the font and material references.
    EXPECT_EQ(WriteToBytesInOrder<kSwap>(text), bytes);
}

template <bool kSwap> void CheckStoredGUITexture(GUITexture& texture)
{
    const Bytes bytes = StoredGUITexture(kSwap);
    EXPECT_EQ(ReadFromBytes<kSwap>(bytes, texture), bytes.size());
    // Exact comparison is right for values like 0.1f, since their bits are only moved and never
    // computed with.
    EXPECT_EQ(texture.GetColor(), ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(texture.GetPixelInset(), Rectf(1, 2, 3, 4));
    EXPECT_EQ(texture.GetLeftBorder(), 5);
    EXPECT_EQ(texture.GetRightBorder(), 6);
    EXPECT_EQ(texture.GetTopBorder(), 7);
    EXPECT_EQ(texture.GetBottomBorder(), 8);
    EXPECT_EQ(WriteToBytesInOrder<kSwap>(texture), bytes);
}

// Makes an object by class alone, with no game object around it. That suits the stored forms,
// whose m_GameObject reference is zero.
template <class T> T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// A static font whose one character 'a' is `width` pixels wide, 10 high.
Font* OneCharacterFont(float width)
{
    Font* font = Produce<Font>();
    font->SetFontSize(10);
    font->SetRawLineSpacing(12);
    CharacterInfo entry;
    entry.index = 'a';
    // The height is negative because the glyph's rectangle is measured from its top edge
    // downwards.
    entry.vert = Rectf(0, 0, width, -10);
    entry.width = width;
    font->GetCharacterRects().push_back(entry);
    // The cache is built from the list of rectangles, so this follows the last change to it.
    font->CacheRects();
    return font;
}

struct BuiltinFont : BuiltinResourcesInterface
{
    Object* font = nullptr;
    Object* Find(int classID, const char* name) override
    {
        // Any other class or name gives null, as does the right request while font is unset.
        return classID == int(ClassID::Font) && std::string(name) == "Arial.ttf" ? font : nullptr;
    }
};
} // namespace

TEST_F(GUIElementTest, StoredFormsReadInBothByteOrders)
{
    // Each check gets a new object, so values left by one byte order cannot make the other pass.
    CheckStoredGUIText<false>(*Produce<GUIText>());
    CheckStoredGUIText<true>(*Produce<GUIText>());
    CheckStoredGUITexture<false>(*Produce<GUITexture>());
    CheckStoredGUITexture<true>(*Produce<GUITexture>());
    TypeTree tree;
    BuildTypeTree(*Produce<GUIText>(), tree);
    EXPECT_EQ(tree.m_Version, 3);
    // A new GUIText is white, pixel correct and rich; a new GUITexture is
    // tinted half grey.
    GUIText* text = Produce<GUIText>();
    EXPECT_TRUE(text->GetColor() == ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(text->GetPixelCorrect());
    EXPECT_TRUE(text->GetRichText());
    EXPECT_EQ(Produce<GUITexture>()->GetColor(), ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST_F(GUIElementTest, TheHigherZIsDrawnLastAndHitAndLayerTwoIsDrawnButNeverHit)
{
    GUILayer& layer = MakeCamera();
    // Both textures are centred with scale 1 and cover all 640 x 480 pixels, so only their z of 1
    // and 3 can decide between them.
    GUITexture& low = MakeElement<GUITexture>("GUITexture", Vector3f(0.5f, 0.5f, 1));
    GUITexture& high = MakeElement<GUITexture>("GUITexture", Vector3f(0.5f, 0.5f, 3));
    GUITexture& ignored = MakeElement<GUITexture>("GUITexture", Vector3f(0.9f, 0.9f, 9), Vector3f(0.1f, 0.1f, 1), 2);
    EXPECT_EQ(layer.GetElementsInDrawOrder(), (std::vector<GUIElement*>{&low, &high, &ignored}));
    EXPECT_EQ(layer.HitTest(Vector2f(320, 240)), &high);
    // At (620, 470), once the high one shrinks, the low one is hit, not
    // the layer-2 one above it.
    high.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(0.1f, 0.1f, 1));
    // With scale 0.1 the high texture measures 64 x 48 around the centre, x from 288 to 352 and y
    // from 216 to 264, and no longer reaches this point.
    EXPECT_EQ(layer.HitTest(Vector2f(620, 470)), &low);
    // Disabled, it is still hit until the next draw applies the change.
    low.SetEnabled(false);
    EXPECT_EQ(layer.HitTest(Vector2f(620, 470)), &low);
    // Enabling and disabling are queued; this call applies them to the layer's list, as a draw
    // would.
    ApplyPendingGUIElementChanges();
    EXPECT_EQ(layer.HitTest(Vector2f(620, 470)), nullptr);
    EXPECT_EQ(layer.GetElementsInDrawOrder(), (std::vector<GUIElement*>{&high, &ignored}));
    // Outside the viewport nothing is hit, whatever the rectangles.
    EXPECT_EQ(layer.HitTest(Vector2f(700, 240)), nullptr);
}

TEST_F(GUIElementTest, GUITextureRectanglesCoverTheCameraAndInsetsShrinkThem)
{
    GUITexture& texture = MakeElement<GUITexture>("GUITexture", Vector3f(0.5f, 0.5f, 0));
    const Rectf camera(0, 0, 640, 480);
    // The left edge is 0.5 * 640 - 640 / 2 = 0, and the bottom edge works out the same way with
    // 480.
    EXPECT_EQ(texture.GetScreenRect(camera), Rectf(0, 0, 640, 480));
    // The inset's position is added to the rectangle's corner and its size to the rectangle's
    // size: 640 - 20 = 620 and 480 - 20 = 460, which leaves a margin of 10 on each side.
    texture.SetPixelInset(Rectf(10, 10, -20, -20));
    EXPECT_EQ(texture.GetScreenRect(camera), Rectf(10, 10, 620, 460));
}

TEST_F(GUIElementTest, BordersKeepTheirPixelsAndTexelsAtAnySize)
{
    // The grid has 4 x 4 vertices and 3 x 3 cells of two triangles: 9 * 6 = 54 indices. Callers
    // must provide room for the full grid.
    GUITextureVertex vertices[16];
    uint16_t indices[54];
    for (const Rectf& screen : {Rectf(0, 0, 100, 50), Rectf(20, 30, 300, 200)})
    {
        ASSERT_EQ(
            BuildGUITextureGrid(screen, Rectf(0, 0, 1, 1), 8, 8, 8, 8, Vector2f(32, 32), 0, false, vertices, indices),
            16);
        // A border of 8 texels in a texture of 32 ends at 8 / 32 = 0.25, and the opposite one
        // begins at 1 - 0.25 = 0.75, whatever the size on screen.
        EXPECT_EQ(vertices[1].u, 0.25f);
        EXPECT_EQ(vertices[2].u, 0.75f);
        EXPECT_EQ(vertices[4].v, 0.25f);
        EXPECT_EQ(vertices[1].x - vertices[0].x, 8.0f);
        EXPECT_EQ(vertices[3].x - vertices[2].x, 8.0f);
        EXPECT_EQ(vertices[4].y - vertices[0].y, 8.0f); // rows bottom-up
    }
    // Cell (row 1, column 1) of the 54 indices: i = 5.
    EXPECT_EQ(indices[24], 5);
    // Rows hold four vertices, so i + 4 = 9 is the neighbour in the next row and i + 1 = 6 the one
    // in the next column. The cell is number 1 * 3 + 1 = 4, hence its start at index 4 * 6 = 24.
    EXPECT_EQ(indices[25], 9);
    EXPECT_EQ(indices[26], 6);
    // The function form: one quad without borders, the grid with one.
    EXPECT_EQ(BuildGUITextureGrid(Rectf(0, 0, 10, 10), Rectf(0, 0, 1, 1), 0, 0, 0, 0, Vector2f(32, 32), 0, true,
                                  vertices, indices),
              4);
    EXPECT_EQ(vertices[0].y, 10.0f); // the texture's bottom row at the rect's bottom edge
    EXPECT_EQ(vertices[0].v, 0.0f);
    // One non-zero border is enough for the full grid; cells of zero width are not left out of the
    // count.
    EXPECT_EQ(BuildGUITextureGrid(Rectf(0, 0, 10, 10), Rectf(0, 0, 1, 1), 0, 0, 1, 0, Vector2f(32, 32), 0, true,
                                  vertices, indices),
              16);
}

TEST_F(GUIElementTest, APaddedTextureIsSampledWithTheDataToStoredScale)
{
    // Without support for other sizes, a texture is padded up to powers of two: 100 becomes 128
    // and 60 becomes 64. The setting has to be made before InitTexture, which picks the stored
    // size.
    GetGraphicsCaps().npot = 0;
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    ASSERT_TRUE(texture->InitTexture(100, 60, kTexFormatRGBA32, 0, 1));
    ASSERT_EQ(texture->GetGLWidth(), 128);
    ASSERT_EQ(texture->GetGLHeight(), 64);
    bool padded = false;
    const Vector2f scale = GetGUITextureScale(*texture, padded);
    EXPECT_TRUE(padded);
    EXPECT_FLOAT_EQ(scale.x, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(scale.y, 60.0f / 64.0f);
    GUITexture& element = MakeElement<GUITexture>("GUITexture", Vector3f(0.5f, 0.5f, 0));
    element.SetTexture(texture);
    // The element reports the same scale for its texture, 100 / 128 = 0.78125, so drawing stops
    // where the real data ends.
    EXPECT_FLOAT_EQ(element.GetTextureScale().x, 100.0f / 128.0f);
}

TEST_F(GUIElementTest, CentredPixelCorrectTextMovesByHalfItsWidthRoundedUp)
{
    // The odd width makes the rounding visible: half of 101 is 50.5, which becomes 51.
    Font* font = OneCharacterFont(101);
    GUIText& text = MakeElement<GUIText>("GUIText", Vector3f(0, 0, 0));
    text.SetFont(PPtr<Font>(font));
    text.SetText("a");
    EXPECT_EQ(text.GetScreenRect(Rectf()).x, 0.0f);
    text.SetAlignment(1);
    EXPECT_EQ(text.GetScreenRect(Rectf()).x, 51.0f);
    // The window, not the camera, places it: pixel offsets snap to pixels.
    text.SetPixelOffset(Vector2f(0.4f, 0));
    // The 0.4 is lost in the snap, so x stays 51, and the different camera rectangle changes
    // nothing either.
    EXPECT_EQ(text.GetScreenRect(Rectf(0, 0, 10, 10)).x, 51.0f);
}

TEST_F(GUIElementTest, WithoutAFontTheTextDrawsWithArialAndItsMaterial)
{
    GUIText& text = MakeElement<GUIText>("GUIText", Vector3f(0, 0, 0));
    Font* font = nullptr;
    Material* material = nullptr;
    // No built-in resources are registered yet, so the lookup fails and logs its message once.
    EXPECT_FALSE(text.GetFontAndMaterial(font, material));
    EXPECT_EQ(Logged("Couldn't load default font!"), 1u);

    BuiltinFont builtin;
    Font* arial = OneCharacterFont(5);
    arial->SetName("Arial.ttf");
    builtin.font = arial;
    SetBuiltinResourcesInterface(&builtin);
    // The default font is remembered between calls, so it is reset to make the next call look it
    // up again with the resources now registered.
    ResetGUITextDefaultFont();
    // Without its material it is refused, with the message.
    EXPECT_FALSE(text.GetFontAndMaterial(font, material));
    EXPECT_EQ(Logged("Couldn't load default font material!"), 1u);
    Material* arialMaterial = Material::Create();
    arial->SetDefaultMaterial(PPtr<Object>(arialMaterial));
    // Another reset, so that the outcome without a material does not carry over.
    ResetGUITextDefaultFont();
    EXPECT_TRUE(text.GetFontAndMaterial(font, material));
    EXPECT_EQ(font, arial);
    EXPECT_EQ(material, arialMaterial);
    // The text was never given a font, yet GetFont reports the default one too.
    EXPECT_EQ(text.GetFont(), arial);
}
