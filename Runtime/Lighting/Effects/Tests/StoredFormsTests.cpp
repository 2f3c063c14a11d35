// The scene effects' stored forms, typed byte by byte in both byte orders:
// Flare (32-byte elements, no alignment after their bools), LensFlare,
// Halo (the colour word keeps r, g, b, a in memory order), Projector v2 and
// its safe read under the old field names, OcclusionArea v2 and
// OcclusionPortal v1 (alignment after m_Open).

#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Projector.h"
#include "Runtime/Lighting/Effects/Tests/EffectsTestFixture.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace effectstest;
using namespace HandTypedBytes;

namespace
{
// Single bytes have no byte order, so unlike the other builders this one takes no flag.
Bytes U8s(std::initializer_list<uint8_t> values) { return Bytes(values); }

// A component's game object (none) and a behaviour's enabled byte.
Bytes ComponentPart(bool big) { return Join({I32(0, big), I32(0, big)}); }
// Twelve bytes in either order: an eight-byte null reference, then the enabled byte set to 1 and
// three bytes of padding up to the next multiple of four.
Bytes BehaviourPart(bool big) { return Join({ComponentPart(big), U8s({1, 0, 0, 0})}); }

// Looks at direct children only and returns the first match, or null when there is none. The
// pointer refers into the given tree and lasts only as long as that tree does.
const TypeTree* Child(const TypeTree& tree, const char* name)
{
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == name)
            return &child;
    return nullptr;
}

// Makes a fresh object of the class, without calling Reset. Tests of stored data overwrite its
// fields by reading, and tests of defaults call Reset themselves.
template <class T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// Turns the runtime flag into the template argument that selects the byte order. The result is the
// number of bytes consumed; comparing it with the input's size catches both missing and surplus
// padding.
template <class T>
size_t Read(const Bytes& bytes, T& object, bool big)
{
    return big ? ReadFromBytes<true>(bytes, object) : ReadFromBytes<false>(bytes, object);
}

// The counterpart of Read. Writing back what was read and comparing it with the typed bytes checks
// the writer against the same layout, including the zero padding.
template <class T>
Bytes Write(T& object, bool big)
{
    return big ? WriteToBytesInOrder<true>(object) : WriteToBytesInOrder<false>(object);
}

// Adds nothing to its base; it gives these tests a suite name of their own.
class StoredFormsTest : public EffectsTest
{
};
} // namespace

TEST_F(StoredFormsTest, FlareElementsAreThirtyTwoBytesWithNothingAfterTheirBools)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        // Per element 4 + 4 + 4 + 16 + 4 = 32 bytes. The four bools alternate, and in the opposite
        // phase in the second element, so reading one of them from its neighbour's place shows up.
        // The floats are exact in binary, which is why they can be compared for equality.
        const Bytes elements = Join({
            U32(3, big), F32(0.25f, big), F32(1.5f, big), Floats({1.0f, 0.5f, 0.25f, 0.75f}, big),
            U8s({1, 0, 1, 0}), // m_UseLightColor, m_Rotate, m_Zoom, m_Fade
            U32(7, big), F32(-0.5f, big), F32(2.0f, big), Floats({0.0f, 1.0f, 0.0f, 1.0f}, big),
            U8s({0, 1, 0, 1}),
        });
        ASSERT_EQ(elements.size(), 64u);
        const Bytes bytes = Join({
            Text("Sun", big),         // m_Name
            I32(0, big), I32(0, big), // m_FlareTexture
            I32(5, big),              // m_TextureLayout
            U32(2, big), elements,    // m_Elements
            U8s({0}),                 // m_UseFog
        });
        Flare& flare = Produce<Flare>();
        // m_UseFog is the last byte and has no padding after it, so a reader that aligned at the
        // end would not match the size.
        EXPECT_EQ(Read(bytes, flare, big), bytes.size());
        EXPECT_STREQ(flare.GetName(), "Sun");
        EXPECT_EQ(flare.GetTextureLayout(), 5);
        EXPECT_FALSE(flare.GetUseFog());
        ASSERT_EQ(flare.GetElements().size(), 2u);
        const FlareElement& a = flare.GetElements()[0];
        EXPECT_EQ(a.m_ImageIndex, 3u);
        EXPECT_EQ(a.m_Position, 0.25f);
        EXPECT_EQ(a.m_Size, 1.5f);
        EXPECT_EQ(a.m_Color, ColorRGBA(1.0f, 0.5f, 0.25f, 0.75f));
        EXPECT_TRUE(a.m_UseLightColor);
        EXPECT_FALSE(a.m_Rotate);
        EXPECT_TRUE(a.m_Zoom);
        EXPECT_FALSE(a.m_Fade);
        // The second element is where a wrong stride would show: any padding after the first
        // element's bools would shift all of its fields.
        const FlareElement& b = flare.GetElements()[1];
        EXPECT_EQ(b.m_ImageIndex, 7u);
        EXPECT_EQ(b.m_Position, -0.5f);
        EXPECT_FALSE(b.m_UseLightColor);
        EXPECT_TRUE(b.m_Rotate);
        EXPECT_TRUE(b.m_Fade);
        EXPECT_EQ(Write(flare, big), bytes);
    }
}

TEST_F(StoredFormsTest, FlareTypeTreeAndDefaults)
{
    Flare& flare = Produce<Flare>();
    TypeTree tree;
    // Built while the flare has no elements, so the checks on the element type below show that it
    // comes from the declaration and not from stored data.
    BuildTypeTree(flare, tree);
    EXPECT_EQ(tree.m_Type, "Flare");
    for (const char* name : {"m_FlareTexture", "m_TextureLayout", "m_Elements"})
    {
        ASSERT_NE(Child(tree, name), nullptr) << name;
        EXPECT_TRUE(Child(tree, name)->m_MetaFlag & 0x800) << name;
    }
    EXPECT_EQ(Child(tree, "m_FlareTexture")->m_Type, "PPtr<Texture>");
    EXPECT_EQ(Child(tree, "m_UseFog")->m_Type, "bool");
    // The vector's node holds an "Array" node, whose last child describes one element.
    const TypeTree& array = Child(tree, "m_Elements")->m_Children.front();
    EXPECT_EQ(array.m_Type, "Array");
    EXPECT_EQ(array.m_Children.back().m_Type, "FlareElement");

    // A new flare and a reset one differ: only Reset adds the single starting element.
    EXPECT_TRUE(flare.GetElements().empty()) << "a new flare has no elements";
    flare.Reset();
    ASSERT_EQ(flare.GetElements().size(), 1u);
    const FlareElement& e = flare.GetElements()[0];
    EXPECT_EQ(e.m_Size, 0.5f);
    EXPECT_EQ(e.m_Color, ColorRGBA(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(e.m_UseLightColor && e.m_Zoom && e.m_Fade && !e.m_Rotate);
    EXPECT_TRUE(flare.GetUseFog());
}

TEST_F(StoredFormsTest, LensFlareInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        // The parts add up to 12 + 8 + 16 + 8 + 4 + 1 = 49 bytes. The total is no multiple of four
        // because nothing follows m_Directional.
        const Bytes bytes = Join({
            BehaviourPart(big),
            I32(0, big), I32(0, big),               // m_Flare
            Floats({0.5f, 0.25f, 1.0f, 0.0f}, big), // m_Color
            F32(2.0f, big), F32(4.0f, big),         // m_Brightness, m_FadeSpeed
            U32(0x12u, big),                        // m_IgnoreLayers.m_Bits
            U8s({1}),                               // m_Directional
        });
        LensFlare& flare = Produce<LensFlare>();
        EXPECT_EQ(Read(bytes, flare, big), bytes.size());
        EXPECT_EQ(flare.GetColor(), ColorRGBA(0.5f, 0.25f, 1.0f, 0.0f));
        EXPECT_EQ(flare.GetBrightness(), 2.0f);
        EXPECT_EQ(flare.GetFadeSpeed(), 4.0f);
        EXPECT_EQ(flare.GetIgnoreLayers(), 0x12u);
        EXPECT_TRUE(flare.GetDirectional());
        EXPECT_EQ(Write(flare, big), bytes);
    }
    LensFlare& fresh = Produce<LensFlare>();
    // Checked before Reset, so -1 is the value a flare has from its construction.
    EXPECT_EQ(fresh.GetHandle(), -1);
    fresh.Reset();
    // 6 is the mask with bits 1 and 2 set.
    EXPECT_EQ(fresh.GetIgnoreLayers(), 6u);
    EXPECT_EQ(fresh.GetFadeSpeed(), 3.0f);
}

TEST_F(StoredFormsTest, HaloColourWordKeepsItsByteOrder)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        // The colour is typed as single bytes and is therefore the same in both rounds, while the
        // size after it follows the byte order. A reader that swapped the colour as a 32-bit word
        // would return 0x44, 0x33, 0x22, 0x11.
        const Bytes bytes = Join({BehaviourPart(big), U8s({0x11, 0x22, 0x33, 0x44}), F32(2.5f, big)});
        Halo& halo = Produce<Halo>();
        EXPECT_EQ(Read(bytes, halo, big), bytes.size());
        EXPECT_EQ(halo.GetColor(), PackedColorRGBA(0x11, 0x22, 0x33, 0x44));
        EXPECT_EQ(halo.GetSize(), 2.5f);
        EXPECT_EQ(Write(halo, big), bytes);
    }
    Halo& halo = Produce<Halo>();
    TypeTree tree;
    BuildTypeTree(halo, tree);
    ASSERT_NE(Child(tree, "m_Color"), nullptr);
    EXPECT_EQ(Child(tree, "m_Color")->m_Type, "ColorRGBA");
    // The stored colour is one "rgba" word under a "ColorRGBA" node, not four separate channels,
    // which is why its byte order needs care.
    EXPECT_EQ(Child(tree, "m_Color")->m_Children.front().m_Name, "rgba");
    halo.Reset();
    EXPECT_EQ(halo.GetColor(), PackedColorRGBA(128, 128, 128, 255));
    EXPECT_EQ(halo.GetSize(), 5.0f);
}

namespace
{
// Shared by the direct read and by the read under the old names, since renaming fields leaves the
// bytes as they are. The total is 12 + 16 + 4 + 4 + 8 + 4 = 48 bytes.
Bytes StoredProjector(bool big)
{
    return Join({
        BehaviourPart(big),
        Floats({0.5f, 40.0f, 30.0f, 1.5f}, big), // near, far, field of view, aspect
        U8s({1, 0, 0, 0}),                       // m_Orthographic, aligned
        F32(3.0f, big),                          // m_OrthographicSize
        I32(0, big), I32(0, big),                // m_Material
        U32(0x100u, big),                        // m_IgnoreLayers.m_Bits
    });
}

// Holds the values typed in StoredProjector, so the two functions have to change together. The
// material is left out here; its null reference is covered by the comparison of written bytes.
void ExpectStoredProjector(const Projector& projector)
{
    EXPECT_EQ(projector.GetNearClipPlane(), 0.5f);
    EXPECT_EQ(projector.GetFarClipPlane(), 40.0f);
    EXPECT_EQ(projector.GetFieldOfView(), 30.0f);
    EXPECT_EQ(projector.GetAspectRatio(), 1.5f);
    EXPECT_TRUE(projector.GetOrthographic());
    EXPECT_EQ(projector.GetOrthographicSize(), 3.0f);
    EXPECT_EQ(projector.GetIgnoreLayers(), 0x100u);
}
} // namespace

TEST_F(StoredFormsTest, ProjectorVersionTwoAndItsOldFieldNames)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        const Bytes bytes = StoredProjector(big);
        Projector& projector = Produce<Projector>();
        EXPECT_EQ(Read(bytes, projector, big), bytes.size());
        ExpectStoredProjector(projector);
        EXPECT_EQ(Write(projector, big), bytes);
    }

    Projector& projector = Produce<Projector>();
    TypeTree tree;
    BuildTypeTree(projector, tree);
    EXPECT_EQ(tree.m_Version, 2);
    for (const char* name : {"m_NearClipPlane", "m_FarClipPlane", "m_FieldOfView", "m_Material"})
        EXPECT_TRUE(Child(tree, name)->m_MetaFlag & 0x800) << name;
    // The aspect ratio is the one field checked here for not carrying the flag that its neighbours
    // have.
    EXPECT_EQ(Child(tree, "m_AspectRatio")->m_MetaFlag & 0x800, 0);
    EXPECT_TRUE(Child(tree, "m_Orthographic")->m_MetaFlag & 0x4000) << "aligned after the bool";

    // Data stored under the former names reads into the current fields.
    TypeTree old = tree;
    // Only names change: types, order, alignment flags and version 2 are those of the current
    // tree. The test therefore rests on the names alone, with no version difference involved.
    for (TypeTree& child : old.m_Children)
    {
        if (child.m_Name == "m_Orthographic")
            child.m_Name = "m_IsOrthoGraphic";
        if (child.m_Name == "m_OrthographicSize")
            child.m_Name = "m_OrthoGraphicSize";
    }
    const Bytes bytes = StoredProjector(false);
    // A new object, so the values expected below cannot be left over from the earlier reads.
    Projector& loaded = Produce<Projector>();
    EXPECT_EQ(SafeReadFromBytes(bytes, old, loaded), bytes.size());
    ExpectStoredProjector(loaded);
}

TEST_F(StoredFormsTest, OcclusionAreaAndPortalInBothByteOrders)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        // Size comes before centre, and the bool closes the record with three bytes of padding: 8
        // + 12 + 12 + 4 = 36 bytes. The view volume flag is stored as 0 because Reset gives true,
        // so a skipped read cannot pass for a default.
        const Bytes area = Join({ComponentPart(big), Floats({2.0f, 3.0f, 4.0f}, big), Floats({0.5f, 0.0f, -1.0f}, big),
                                 U8s({0, 0, 0, 0})});
        OcclusionArea& a = Produce<OcclusionArea>();
        EXPECT_EQ(Read(area, a, big), area.size());
        EXPECT_EQ(a.GetSize(), Vector3f(2.0f, 3.0f, 4.0f));
        EXPECT_EQ(a.GetCenter(), Vector3f(0.5f, 0.0f, -1.0f));
        EXPECT_FALSE(a.IsViewVolume());
        EXPECT_EQ(Write(a, big), area);

        // Here the bool comes first and centre precedes size, the reverse of the area. With its
        // padding the bool takes four bytes, so the centre starts at offset 12; without alignment
        // it would start at 9.
        const Bytes portal = Join({ComponentPart(big), U8s({0, 0, 0, 0}), Floats({1.0f, 2.0f, 3.0f}, big),
                                   Floats({4.0f, 5.0f, 6.0f}, big)});
        OcclusionPortal& p = Produce<OcclusionPortal>();
        EXPECT_EQ(Read(portal, p, big), portal.size());
        EXPECT_FALSE(p.GetStoredOpen());
        EXPECT_EQ(p.GetCenter(), Vector3f(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(p.GetSize(), Vector3f(4.0f, 5.0f, 6.0f));
        // The 36 typed bytes are used up by the other fields, so reading leaves the index at -1.
        EXPECT_EQ(p.GetPortalIndex(), -1) << "the index is not stored";
        EXPECT_EQ(Write(p, big), portal);
    }
    OcclusionArea& fresh = Produce<OcclusionArea>();
    fresh.Reset();
    EXPECT_EQ(fresh.GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(fresh.GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(fresh.IsViewVolume());
    TypeTree tree;
    BuildTypeTree(fresh, tree);
    EXPECT_EQ(tree.m_Version, 2);
    TypeTree portalTree;
    BuildTypeTree(Produce<OcclusionPortal>(), portalTree);
    EXPECT_EQ(portalTree.m_Version, 1);
}
