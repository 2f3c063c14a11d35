// TextMesh: its stored form typed by hand in both byte orders, the mesh it
// builds (world size and anchoring), rebuilds only on change, and the hand-off
// to the MeshRenderer of its game object.

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/GameObjectUtility.h"
#include "Runtime/Interfaces/RenderersInterface.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/Tests/TextTestFixture.h"

using namespace HandTypedBytes;
using texttest::TextTest;

namespace
{
// A stand-in MeshRenderer (class 23): a plain component.
class MeshRendererProbe : public Kavio::Component
{
public:
    // The test adds this component by number, so this value, GetClassID and the number given to
    // RegisterClass have to stay equal.
    static constexpr ClassID kClassID = ClassID(23);
    MeshRendererProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int GetClassID() const override { return 23; }
    static void Register()
    {
        // The registry needs the base class before a class that names it as parent.
        EnsureClassRegistered(int(ClassID::Component));
        Object::RegisterClass(23, int(ClassID::Component), "MeshRenderer", sizeof(MeshRendererProbe),
                              ProduceObjectOfClass<MeshRendererProbe>, false);
    }
};

// Keeps the hand-offs in call order, so a test can clear the list and then see just the calls of
// its next step. The pointers are not owned.
struct RecordingRenderers : RenderersInterface
{
    std::vector<std::pair<Kavio::Component*, Object*>> meshes;
    void SetSharedMesh(Kavio::Component& renderer, Object* mesh) override { meshes.emplace_back(&renderer, mesh); }
};

class TextMeshTest : public TextTest
{
protected:
    void SetUp() override
    {
        // TextTest::SetUp reads this pointer while it runs the class start-up, so it must be set
        // before that call.
        s_ExtraClasses = []
        { RegisterClassImplementation(23, ClassCallbacks {MeshRendererProbe::Register, nullptr, nullptr, nullptr}); };
        TextTest::SetUp();
        // The pointer is static and shared by the fixtures derived from TextTest, so leaving it
        // set would register class 23 in their tests too.
        s_ExtraClasses = nullptr;
        SetRenderersInterface(&m_Renderers);
    }
    void TearDown() override
    {
        // The engine state is reset while the recorder is still installed. The interface is then
        // cleared before the fixture, and m_Renderers with it, is destroyed.
        TextTest::TearDown();
        SetRenderersInterface(nullptr);
    }
    static TextMesh* NewTextMesh()
    {
        return static_cast<TextMesh*>(Object::Produce(ClassID::TextMesh, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // x and y extents of the mesh's vertices.
    static Rectf VertexSpan(Mesh& mesh)
    {
        // The limits start inside out so that the first vertex sets all four. The mesh must have
        // at least one vertex, or the span comes out with a negative size.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        const StridedData positions = mesh.GetVertexBegin();
        for (uint32_t v = 0; v < mesh.GetVertexCount(); ++v)
        {
            Vector3f p;
            // Copying the bytes out makes no assumption about the alignment of a position within
            // the vertex stride.
            std::memcpy(&p, positions.At(v), sizeof(p));
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        return Rectf(minX, minY, maxX - minX, maxY - minY);
    }
    RecordingRenderers m_Renderers;
};

// Fields stand in stored order. Character size, tab size, rich text and colour differ from a new
// object's values, so a field that is not read shows up as a failed check.
Bytes StoredTextMesh(bool big)
{
    return Join({
        I32(0, big), I32(0, big), // m_GameObject
        Text("Hi", big),          // m_Text, align
        F32(0.5f, big),           // m_OffsetZ
        F32(2, big),              // m_CharacterSize
        F32(1.5f, big),           // m_LineSpacing
        U16(4, big), U16(1, big), // m_Anchor, m_Alignment
        F32(8, big),              // m_TabSize
        I32(14, big), I32(1, big), // m_FontSize, m_FontStyle
        Bytes {0, 0, 0, 0},       // m_RichText, align
        I32(0, big), I32(0, big), // m_Font
        Bytes {10, 20, 30, 40},   // m_Color: r, g, b, a in either order
    });
}

// Reads the typed bytes, checks the fields, then writes the object back. The returned count must
// equal the input's size, which catches a field or padding read too short or too long.
template <bool kSwap>
void CheckStoredTextMesh(TextMesh& mesh)
{
    const Bytes bytes = StoredTextMesh(kSwap);
    EXPECT_EQ(ReadFromBytes<kSwap>(bytes, mesh), bytes.size());
    EXPECT_EQ(mesh.GetText(), "Hi");
    EXPECT_EQ(mesh.GetOffsetZ(), 0.5f);
    EXPECT_EQ(mesh.GetCharacterSize(), 2.0f);
    EXPECT_EQ(mesh.GetLineSpacing(), 1.5f);
    EXPECT_EQ(mesh.GetAnchor(), 4);
    EXPECT_EQ(mesh.GetAlignment(), 1);
    EXPECT_EQ(mesh.GetTabSize(), 8.0f);
    EXPECT_EQ(mesh.GetFontSize(), 14);
    EXPECT_EQ(mesh.GetFontStyle(), 1);
    EXPECT_FALSE(mesh.GetRichText());
    EXPECT_TRUE(mesh.GetColor() == ColorRGBA32(10, 20, 30, 40));
    // The round trip also covers the game object and font references, which have no check of their
    // own above.
    EXPECT_EQ(WriteToBytesInOrder<kSwap>(mesh), bytes);
}
} // namespace

TEST_F(TextMeshTest, StoredVersion3ReadsInBothByteOrders)
{
    // Each byte order gets a new object, so values left by the first read cannot satisfy the
    // second.
    CheckStoredTextMesh<false>(*NewTextMesh());
    CheckStoredTextMesh<true>(*NewTextMesh());
    TypeTree tree;
    TextMesh* mesh = NewTextMesh();
    BuildTypeTree(*mesh, tree);
    EXPECT_EQ(tree.m_Version, 3);
    // A new one is white, rich, 1 and 4.
    EXPECT_TRUE(mesh->GetColor() == ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(mesh->GetRichText());
    EXPECT_EQ(mesh->GetCharacterSize(), 1.0f);
    EXPECT_EQ(mesh->GetTabSize(), 4.0f);
}

TEST_F(TextMeshTest, MeshIsTheLayoutInWorldUnitsAnchoredAtTheOrigin)
{
    Font* font = StaticFont(10);
    // Five characters of width 10 on one line of spacing 12 make 50 x 12 pixels, which this scale
    // turns into 5 x 1.2 units.
    font->SetPixelScale(0.1f);
    TextMesh* text = NewTextMesh();
    text->SetFont(PPtr<Font>(font));
    text->SetText("bbbbb"); // 50 x 12 pixels
    Mesh* mesh = text->GetMesh();
    // Four vertices for each of the five glyphs.
    ASSERT_EQ(mesh->GetVertexCount(), 20u);
    // Bounds follow the advances and the line height, not the glyph quads, so they are larger than
    // the vertex span checked below. With the default anchor the text hangs down from the origin,
    // hence the negative y.
    EXPECT_NEAR(mesh->GetBounds().GetMin().x, 0, 1e-6);
    EXPECT_NEAR(mesh->GetBounds().GetMax().x, 5, 1e-6);
    EXPECT_NEAR(mesh->GetBounds().GetMin().y, -1.2f, 1e-6);
    EXPECT_NEAR(mesh->GetBounds().GetMax().y, 0, 1e-6);
    // The glyphs: 5 wide, 10 down from the line, at pen x 0, 10, ... 40.
    const Rectf span = VertexSpan(*mesh);
    EXPECT_NEAR(span.x, 0, 1e-6);
    // The last glyph starts at pixel 40 and is 5 wide, so the span ends at 45 pixels, or 4.5
    // units, short of the 5 of the bounds.
    EXPECT_NEAR(span.width, 4.5f, 1e-6);
    EXPECT_NEAR(span.y, -1.0f, 1e-6);
    EXPECT_NEAR(span.height, 1.0f, 1e-6);

    // Middle centre: centred on the origin.
    text->SetAnchor(4);
    EXPECT_NEAR(text->GetMesh()->GetBounds().GetCenter().x, 0, 1e-6);
    EXPECT_NEAR(text->GetMesh()->GetBounds().GetCenter().y, 0, 1e-6);
    // The extent is half the size: 5 / 2.
    EXPECT_NEAR(text->GetMesh()->GetBounds().GetExtent().x, 2.5f, 1e-6);
    // Character size 2 and offset z.
    text->SetAnchor(0);
    // Character size multiplies the width and height, 5 to 10 and 1.2 to 2.4, but leaves the z
    // offset at 3.
    text->SetCharacterSize(2);
    text->SetOffsetZ(3);
    EXPECT_NEAR(text->GetMesh()->GetBounds().GetMax().x, 10, 1e-5);
    EXPECT_NEAR(text->GetMesh()->GetBounds().GetMin().y, -2.4f, 1e-5);
    EXPECT_NEAR(text->GetMesh()->GetBounds().GetCenter().z, 3, 1e-6);
}

TEST_F(TextMeshTest, EqualValuesDoNotRebuild)
{
    Font* font = StaticFont();
    TextMesh* text = NewTextMesh();
    text->SetFont(PPtr<Font>(font));
    text->SetText("same");
    // Setting the font and the text may already have built the mesh, so later counts are compared
    // with this one.
    const int builds = text->GetUpdateCount();
    text->SetText("same");
    text->SetFont(PPtr<Font>(font));
    // White, anchor 0 and size 1 are what a new TextMesh already holds, so these calls change
    // nothing.
    text->SetColor(ColorRGBA32(255, 255, 255, 255));
    text->SetAnchor(0);
    text->SetCharacterSize(1);
    EXPECT_EQ(text->GetUpdateCount(), builds);
    text->SetColor(ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(text->GetUpdateCount(), builds + 1);

    // Every TextMesh rebuilds after a font texture rebuild.
    UpdateAllTextMeshesIfInstalled();
    // No property changed here, so this rebuild does not depend on the equality tests of the
    // setters.
    EXPECT_EQ(text->GetUpdateCount(), builds + 2);

    // Static font asked for a size: the cache's warning when it makes an
    // entry (the text's entry of size 0 already served it), the font's size.
    text->SetFontSize(20);
    EXPECT_EQ(Logged("Font size and style overrides are only supported for dynamic fonts."), 0u);
    // A new string finds no entry in the cache, so one is made with size 20 and the warning
    // appears once.
    text->SetText("sized");
    EXPECT_EQ(Logged("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(TextMeshTest, MeshRendererOfTheGameObjectShowsTheMesh)
{
    Font* font = StaticFont();
    Kavio::GameObject* go = CreateGameObject("Label", nullptr);
    Kavio::Component* renderer = AddComponentUnchecked(23, *go, nullptr, nullptr);
    ASSERT_NE(renderer, nullptr);
    TextMesh* text = static_cast<TextMesh*>(AddComponentUnchecked(int(ClassID::TextMesh), *go, nullptr, nullptr));
    ASSERT_NE(text, nullptr);
    text->SetFont(PPtr<Font>(font));
    // Drops hand-offs made while the component was added and given its font, leaving those that
    // SetText causes.
    m_Renderers.meshes.clear();
    text->SetText("shown");
    ASSERT_FALSE(m_Renderers.meshes.empty());
    // SetText may hand the mesh over more than once; the last call decides what is shown.
    EXPECT_EQ(m_Renderers.meshes.back().first, renderer);
    EXPECT_EQ(m_Renderers.meshes.back().second, text->GetMesh());
    m_Renderers.meshes.clear();
    // An explicit call hands the mesh over exactly once, with no change to the text.
    text->ApplyToMeshRenderer();
    ASSERT_EQ(m_Renderers.meshes.size(), 1u);
}
