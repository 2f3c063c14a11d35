// Text meshes, fonts, the text generator, lines and trails, light probes,
// gizmos, sprites and procedural materials as scripts meet them, over the
// started player on the null device.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Tests/ProbeCloud.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/Tests/BindingTestHost.h"
#include "artifacts/StandalonePlayerGenerated/Tests/Render/RenderTestSupport.h"

using namespace BindingTestHost;
using RenderTestSupport::Checked;
using RenderTestSupport::CountLogged;

namespace
{
// Script classes whose static methods the tests call by name. A method renamed in the scripts must
// be renamed in the calls here as well, since the compiler cannot check these strings.
const char kText[] = "SceneTests.TextChecks";
const char kLines[] = "SceneTests.LineChecks";
const char kProbes[] = "SceneTests.ProbeChecks";
const char kSprites[] = "SceneTests.SpriteChecks";
const char kProcedural[] = "SceneTests.ProceduralChecks";

// Turns the instance ID returned by a script into the native object. The result is null when no
// object has that ID or when it is of another class, so callers assert on it before use.
template <class T>
T* ObjectOf(const CallResult& result)
{
    Object* object = Object::FindByInstanceID(result.Int());
    // The class is checked at run time before the cast, because static_cast itself would accept an
    // object of the wrong type.
    return object && object->IsDerivedFrom(int(T::kClassID)) ? static_cast<T*>(object) : nullptr;
}

// Gives the managed object that stands for a native one, so that objects made in C++ can be handed
// to script methods as arguments.
MonoObject* WrapperOf(Object* object)
{
    return Scripting::ScriptingWrapperFor(object);
}
} // namespace

// Eleven properties set twice each: eleven rebuilds, the colour kept as the
// bytes of the clamped and rounded channels.
TEST(TextMeshBindings, EachChangeRebuildsOnceAndColoursAreStoredAsRoundedBytes)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    TextMesh* mesh = ObjectOf<TextMesh>(CallStatic(kText, "MakeTextMesh"));
    ASSERT_NE(mesh, nullptr);
    // Taken after the mesh is made, so updates caused by its creation are not counted. Only the
    // difference is compared: 22 assignments must add 11, so the second, equal value of each
    // property must not rebuild.
    const int before = mesh->GetUpdateCount();
    EXPECT_EQ(Checked(kText, "SetEveryPropertyTwice"), "");
    EXPECT_EQ(mesh->GetUpdateCount() - before, 11);
    const ColorRGBA32 color = mesh->GetColor();
    EXPECT_EQ(int(color.r), 255);
    EXPECT_EQ(int(color.g), 0);
    // Tells rounding from truncation: a channel of 0.5 scales to 127.5, which is stored as 128
    // when rounded and would be 127 when cut off.
    EXPECT_EQ(int(color.b), 128);
    EXPECT_EQ(int(color.a), 255);
    EXPECT_EQ(Checked(kText, "Fonts"), "");
    CallStatic(kText, "DestroyTextMesh");
}

TEST(FontBindings, CharactersNamesTablesAndAMissingCharacterLeavesTheRecord)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    CallStatic(kText, "MakeTextMesh");
    // Starts recording only after the mesh is made, so messages from the setup stay out of the
    // count below.
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kText, "Characters"), "");
    EXPECT_EQ(CountLogged(log, "Font.names can only be set for dynamic fonts."), 1);
    CallStatic(kText, "DestroyTextMesh");
}

TEST(TextGeneratorBindings, VerticesCopyIntoShorterAndLongerArraysAndADisposedGeneratorRaises)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    CallStatic(kText, "MakeTextMesh");
    EXPECT_EQ(Checked(kText, "Generator"), "");
    CallStatic(kText, "DestroyTextMesh");
}

TEST(LineRendererBindings, ANegativeCountAndAnIndexPastTheEndAreLoggedNotRaised)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    LineRenderer* line = ObjectOf<LineRenderer>(CallStatic(kLines, "MakeLine"));
    ASSERT_NE(line, nullptr);
    ScopedLogRecorder log;
    CallStatic(kLines, "SetVertexCount", {3});
    EXPECT_EQ(line->GetVertexCount(), 3);
    // A negative count does more than log: the line ends up with 0 vertices and does not keep the
    // 3 it had.
    CallStatic(kLines, "SetVertexCount", {-1});
    EXPECT_EQ(CountLogged(log, "LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"), 1);
    EXPECT_EQ(line->GetVertexCount(), 0);
    // With two vertices the valid indices are 0 and 1. Of the three calls that follow, index 1 is
    // stored, while 2, which equals the count, and -1 are refused, giving the two messages.
    CallStatic(kLines, "SetVertexCount", {2});
    CallStatic(kLines, "SetPosition", {1, 7.0f});
    CallStatic(kLines, "SetPosition", {2, 9.0f});
    CallStatic(kLines, "SetPosition", {-1, 9.0f});
    EXPECT_EQ(CountLogged(log, "LineRenderer.SetPosition index out of bounds!"), 2);
    // Still 7, so neither refused call wrote its 9 to a neighbouring vertex. The calls pass only
    // x; the 3 in z is supplied by the script method.
    EXPECT_EQ(line->GetPositions()[1].x, 7.0f);
    EXPECT_EQ(line->GetPositions()[1].z, 3.0f);
    EXPECT_EQ(Checked(kLines, "Values"), "");
    // Reads the native parameters to show that what the script set in Values arrived: widths as
    // given, colours as bytes.
    EXPECT_EQ(line->GetParameters().startWidth, 0.5f);
    EXPECT_EQ(line->GetParameters().endWidth, 2.0f);
    EXPECT_EQ(int(line->GetParameters().m_StartColor.g), 128);
    EXPECT_EQ(int(line->GetParameters().m_EndColor.b), 255);
    EXPECT_EQ(int(line->GetParameters().m_EndColor.a), 0);
    CallStatic(kLines, "DestroyLine");
}

// One tetrahedron of probes whose coefficients are all 1, 2, 3 and 4.
TEST(LightProbesBindings, LookupsCoefficientsAndLengthsCheckedBeforeTheReceiver)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    const std::vector<Vector3f> corners = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    // The lambda ignores its second argument, so all coefficients of a probe are equal: probe 0
    // holds 1 and probe 3 holds 4. The single cell joins the four corners by index.
    probecloud::Cloud cloud = probecloud::BuildCloud(corners, {{0, 1, 2, 3}}, [](int probe, int) { return float(probe + 1); });
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(ClassID::LightProbes, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(probes, nullptr);
    // Defaults are set before the data, so that it is the cloud's data that stands when the script
    // reads the probes.
    probes->Reset();
    ASSERT_TRUE(probes->SetData(cloud.positions, cloud.coefficients, cloud.cells, cloud.rays));
    MonoObject* wrapper = WrapperOf(probes);
    EXPECT_EQ(Checked(kProbes, "Values", {wrapper}), "");
    // The wrapper was fetched while the probes were alive and outlives them here. DeadProbes needs
    // exactly that: a managed object whose native one is gone.
    Object::Delete(probes);
    EXPECT_EQ(Checked(kProbes, "DeadProbes", {wrapper}), "");
    EXPECT_EQ(Checked(kProbes, "Gizmo"), "");
}

TEST(SpriteBindings, PackingRaisesOnAnUnpackedSpriteAndBordersGiveTheMinimumSize)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked(kSprites, "Values"), "");
}

TEST(SpriteBindings, SettingTheSameSpriteAgainChangesNothing)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    SpriteRenderer* renderer = ObjectOf<SpriteRenderer>(CallStatic(kSprites, "MakeRenderer"));
    ASSERT_NE(renderer, nullptr);
    CallStatic(kSprites, "SetSprite");
    const int sprite = renderer->GetSprite().GetInstanceID();
    // Without this the comparison below would prove little, since a sprite that was never set
    // would give 0 both times.
    EXPECT_NE(sprite, 0);
    renderer->SetColor(ColorRGBA(0.25f, 0.25f, 0.25f, 1));
    CallStatic(kSprites, "SetSprite");
    EXPECT_EQ(renderer->GetSprite().GetInstanceID(), sprite);
    CallStatic(kSprites, "DestroyRenderer");
}

namespace
{
// Fills what the inputs have in common. Flags start at 0, so a range takes effect only if the
// caller adds kSubstanceInputHasRange, as Tint does.
SubstanceInput Input(const char* name, int type)
{
    SubstanceInput input;
    input.name = name;
    input.type = type;
    input.flags = 0;
    return input;
}

// Three inputs: an enumeration of 10, 20, 30 standing at 20, a flag, and a
// colour with a range and component labels.
ProceduralMaterial* MakeProceduralMaterial()
{
    ProceduralMaterial* material = static_cast<ProceduralMaterial*>(
        Object::Produce(ClassID::ProceduralMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    material->Reset();
    SubstanceInput mode = Input("Mode", 7);
    mode.label = "The mode";
    mode.enumValues = {{10, "ten"}, {20, "twenty"}, {30, "thirty"}};
    mode.internalType = 4;
    // An enumeration input stores the value of the chosen item and not its position: 20 here is
    // the second item, index 1.
    mode.value.scalar[0] = 20;
    SubstanceInput tint = Input("Tint", 6);
    tint.internalType = 3;
    tint.flags = kSubstanceInputHasRange;
    tint.minimum = 0;
    tint.maximum = 10;
    tint.componentLabels = {"R", "G", "B", "A"};
    SubstanceInput flag = Input("Flag", 0);
    flag.internalType = 4;
    // The order matters: the test below changes Mode through m_Inputs[0].
    material->m_Inputs = {mode, flag, tint};
    return material;
}
} // namespace

TEST(ProceduralMaterialBindings, EnumIndicesOutsideTheItemsChangeNothingAndValuesReadBack)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ProceduralMaterial* material = MakeProceduralMaterial();
    MonoObject* wrapper = WrapperOf(material);
    EXPECT_EQ(Checked(kProcedural, "Inputs", {wrapper}), "");
    EXPECT_EQ(Checked(kProcedural, "Settings", {wrapper}), "");
    // Written past the bindings to reach a state with no matching item: 25 equals none of 10, 20
    // and 30, so reading the enumeration gives -1 and not the nearest item.
    material->m_Inputs[0].value.scalar[0] = 25;
    EXPECT_EQ(CallStatic(kProcedural, "Enum", {wrapper, "Mode"}).Int(), -1) << "no item of value 25";
    EXPECT_EQ(material->m_BudgetLevel, 0) << "7 is no cache mode";
    Object::Delete(material);
}

// Mended: whether a texture has alpha is its output format's (compressed or
// raw with alpha), not its alpha source's value.
TEST(ProceduralTextureBindings, AlphaFollowsTheOutputFormatAndPixelsAreAtLeastOne)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(
        Object::Produce(ClassID::ProceduralTexture, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->SetType(2);
    // The alpha source is set against the format in both halves of the test: a nonzero source with
    // a format that has alpha, then 0 with one that has none.
    texture->SetFormat(kProceduralCompressed);
    texture->SetAlphaSource(7);
    MonoObject* wrapper = WrapperOf(texture);
    ScopedLogRecorder log;
    EXPECT_EQ(Checked(kProcedural, "Texture", {wrapper}), "");
    // The format is still a compressed one here, so pixel reads are refused with a message; the
    // script run must cause exactly two.
    EXPECT_EQ(CountLogged(log, "Substance  should be set to RAW in order to use GetPixels32 on its texture outputs."), 2);
    texture->SetFormat(kProceduralCompressedNoAlpha);
    texture->SetAlphaSource(0);
    EXPECT_FALSE(CallStatic(kProcedural, "HasAlpha", {wrapper}).Bool());
    Object::Delete(texture);
}

TEST(EffectComponentBindings, ProjectorsStoreValuesUncheckedAndFlaresAndAreasReadBack)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    EXPECT_EQ(Checked("SceneTests.EffectChecks", "Values"), "");
}

namespace
{
// Kept at file level because the sink is a plain function without a user argument, so it has no
// other place to put what it receives.
std::vector<std::pair<int, bool>> s_PortalStates;
void RecordPortalState(int index, bool open)
{
    s_PortalStates.push_back({index, open});
}
} // namespace

// The portal stores what it is told; the occlusion data gets the state in
// effect, which is open while the portal's game object is inactive.
TEST(EffectComponentBindings, ClosingAPortalOnAnInactiveObjectLeavesItOpen)
{
    ASSERT_TRUE(IsStarted()) << StartError();
    SetOcclusionPortalStateSinkForTests(&RecordPortalState);
    // Runs the same steps on an inactive and then on an active object, so the only difference
    // between the passes is the object's state.
    for (bool active : {false, true})
    {
        OcclusionPortal* portal = ObjectOf<OcclusionPortal>(CallStatic("SceneTests.EffectChecks", "MakePortal", {active}));
        ASSERT_NE(portal, nullptr);
        portal->SetPortalIndex(3);
        // Drops whatever was reported while the portal was made and given its index, so the single
        // entry expected below comes from SetOpen.
        s_PortalStates.clear();
        EXPECT_FALSE(CallStatic("SceneTests.EffectChecks", "SetOpen", {false}).Bool()) << "stored as set";
        ASSERT_EQ(s_PortalStates.size(), 1u);
        EXPECT_EQ(s_PortalStates[0].first, 3);
        // For the inactive object active is false, so the reported state must be true, open,
        // although false was stored. For the active object stored and reported state agree:
        // closed.
        EXPECT_EQ(s_PortalStates[0].second, !active) << (active ? "active: closed" : "inactive: open");
        // Takes index 3 away before the portal is destroyed, so its teardown no longer concerns
        // that index.
        portal->SetPortalIndex(-1);
        CallStatic("SceneTests.EffectChecks", "DestroyPortal");
    }
    // Removes the recorder, so that portals in later tests do not report into this list.
    SetOcclusionPortalStateSinkForTests(nullptr);
}
