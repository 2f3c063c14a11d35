// The archive's and procedural texture's stored forms typed by hand in both
// byte orders, and the linking of batches: renames of a second material of
// one prototype, a batch member that cannot be selected, fixed inputs, the
// packing lock, and the kit's failures.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"

using namespace HandTypedBytes;

namespace
{
class SubstanceArchiveTest : public ProceduralTest
{
};

TEST_F(SubstanceArchiveTest, ArchiveStoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // Name "Pkg", five package bytes, then three zero bytes of alignment.
        const Bytes bytes = Join({Text("Pkg", big), U32(5, big), Bytes {'a', 'b', 'c', 'd', 'e'}, Bytes {0, 0, 0}});
        ASSERT_EQ(bytes.size(), 8u + 4u + 5u + 3u);
        SubstanceArchive* archive = MakeArchive("");
        const size_t end = big ? ReadFromBytes<true>(bytes, *archive) : ReadFromBytes<false>(bytes, *archive);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_STREQ(archive->GetName(), "Pkg");
        EXPECT_EQ(archive->GetPackageData(), (std::vector<uint8_t> {'a', 'b', 'c', 'd', 'e'}));
        if (big)
            EXPECT_EQ(WriteToBytesInOrder<true>(*archive), bytes);
        else
            EXPECT_EQ(WriteToBytes(*archive), bytes);
    }
}

TEST_F(SubstanceArchiveTest, ProceduralTextureStoredFormReadsFormatSevenAsZero)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = Join({
            Text("Out", big),
            I32(0, big), I32(0, big), Number(0x0000001400000000ull, 8, big), // m_SubstanceMaterial, UID
            I32(3, big), I32(2, big),                            // Type, AlphaSource
            Number(0x0000001500000000ull, 8, big), // m_AlphaSourceUID
            Bytes {0, 0, 0, 0},                                  // AlphaSourceIsGrayscale false, alignment
            I32(1, big), I32(7, big),                            // m_Mipmaps, Format 7
            I32(2, big), I32(3, big), F32(0.5f, big), I32(1, big), // m_TextureSettings
            U32(2, big), Bytes {9, 8, 0, 0},                     // m_BakedData and alignment
            I32(1, big), I32(1, big), I32(1, big), I32(5, big),  // m_BakedParameters
            I32(0, big), I32(1, big),                            // m_LightmapFormat, m_ColorSpace
        });
        ProceduralTexture* texture = MakeTexture(0);
        const size_t end = big ? ReadFromBytes<true>(bytes, *texture) : ReadFromBytes<false>(bytes, *texture);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_EQ(texture->GetFormat(), kProceduralCompressed) << big;
        EXPECT_EQ(texture->GetPackageIdentifier(), 0x14u);
        EXPECT_EQ(texture->GetType(), 3);
        EXPECT_EQ(texture->GetAlphaSource(), 2);
        EXPECT_EQ(texture->GetAlphaSourceUID(), 0x0000001500000000ull);
        EXPECT_FALSE(texture->GetAlphaSourceIsGrayscale());
        EXPECT_EQ(texture->GetMipmaps(), 1);
        EXPECT_EQ(texture->GetBakedData(), (std::vector<uint8_t> {9, 8}));
        EXPECT_EQ(texture->GetBakedParameters().textureFormat, 5);
        EXPECT_EQ(texture->GetStoredColorSpace(), 1);
        texture->ComputeDeviceFormat();
        EXPECT_EQ(texture->GetDeviceFormat(), kTexFormatDXT5);
    }
}

// One graph input as a procedural material stores it; read from data it is
// no longer cached (0x4) and must be pushed (0x8).
TEST_F(SubstanceArchiveTest, SubstanceInputStoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        const Bytes bytes = Join({
            Text("color", big), Text("Colour", big), Text("", big),   // name, label, group
            I32(5, big),                                              // type
            Floats({0.25f, 0.5f, 0.75f, 1.0f}, big), I32(0, big), I32(0, big), // value, its texture
            I32(3, big), U32(2, big), U32(10, big),                   // internalType, index, identifier
            U32(2, big), Text("R", big), Text("G", big),              // componentLabels
            F32(-1.0f, big), F32(2.0f, big), F32(0.5f, big),          // minimum, maximum, step
            U32(0x14, big),                                           // flags: range, cached
            U32(2, big), U32(20, big), U32(21, big),                  // alteredTexturesUID
            U32(1, big), I32(3, big), Text("three", big),             // enumValues
        });
        SubstanceInput input;
        const size_t end = big ? ReadFromBytes<true>(bytes, input) : ReadFromBytes<false>(bytes, input);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_EQ(input.name, "color");
        EXPECT_EQ(input.label, "Colour");
        EXPECT_EQ(input.type, 5);
        EXPECT_EQ(input.value.scalar[2], 0.75f);
        EXPECT_EQ(input.internalType, 3);
        EXPECT_EQ(input.internalIndex, 2u);
        EXPECT_EQ(input.internalIdentifier, 10u);
        EXPECT_EQ(input.componentLabels, (std::vector<std::string> {"R", "G"}));
        EXPECT_EQ(input.minimum, -1.0f);
        EXPECT_EQ(input.step, 0.5f);
        EXPECT_EQ(input.flags, 0x18u) << "cached cleared, must-push set";
        EXPECT_EQ(input.alteredTexturesUID, (SubstanceIdentifierSet {20, 21}));
        ASSERT_EQ(input.enumValues.size(), 1u);
        EXPECT_EQ(input.enumValues[0].text, "three");
        input.flags = 0x14;
        if (big)
            EXPECT_EQ(WriteToBytesInOrder<true>(input), bytes);
        else
            EXPECT_EQ(WriteToBytes(input), bytes);
    }
}

// The altered outputs are a set: stored out of order and with a repeat, more
// of them than an input usually has, they read back sorted and once through
// both readers, in both byte orders, are written back in that order, and
// survive the copies and moves of the material's input list.
TEST_F(SubstanceArchiveTest, AlteredOutputsReadAsASetOfAnyLength)
{
    SubstanceInput prototype;
    TypeTree tree;
    BuildTypeTree(prototype, tree);
    const TypeTree* stored = nullptr;
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == "alteredTexturesUID")
            stored = &child;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->m_Type, "set");
    auto storedInput = [](bool big, const std::vector<uint32_t>& altered) {
        Bytes identifiers = U32(uint32_t(altered.size()), big);
        for (uint32_t identifier : altered)
            identifiers = Join({identifiers, U32(identifier, big)});
        return Join({
            Text("n", big), Text("", big), Text("", big), I32(1, big),       // name, label, group, type
            Floats({0, 0, 0, 0}, big), I32(0, big), I32(0, big),             // value, its texture
            I32(0, big), U32(0, big), U32(0, big), U32(0, big),              // internalType, index, identifier, labels
            F32(0, big), F32(1, big), F32(0, big), U32(0, big),              // minimum, maximum, step, flags
            identifiers, U32(0, big),                                        // alteredTexturesUID, enumValues
        });
    };
    const std::vector<uint32_t> sorted = {3, 9, 20, 21, 40, 77};
    for (bool big : {false, true})
        for (bool safe : {false, true})
        {
            const Bytes bytes = storedInput(big, {40, 3, 21, 77, 9, 21, 20});
            SubstanceInput input;
            input.alteredTexturesUID.insert(5);
            const size_t end = safe ? SafeReadFromBytes(bytes, tree, input, big ? UInt32(kTransferSwapEndian) : 0u)
                               : big ? ReadFromBytes<true>(bytes, input)
                                     : ReadFromBytes<false>(bytes, input);
            EXPECT_EQ(end, bytes.size()) << big << safe;
            EXPECT_EQ(std::vector<uint32_t>(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end()), sorted)
                << big << safe;
            EXPECT_EQ(input.alteredTexturesUID.count(21), 1u);
            EXPECT_EQ(input.alteredTexturesUID.count(22), 0u);
            input.flags = 0;
            EXPECT_EQ(big ? WriteToBytesInOrder<true>(input) : WriteToBytes(input), storedInput(big, sorted)) << big << safe;

            std::vector<SubstanceInput> inputs(1, input);
            inputs.resize(9); // moved as the list grows
            inputs.push_back(inputs[0]);
            for (size_t i : {size_t(0), inputs.size() - 1})
                EXPECT_EQ(inputs[i].alteredTexturesUID, input.alteredTexturesUID) << i;
            inputs[1] = inputs[0];
            inputs[0] = inputs[2];
            EXPECT_TRUE(inputs[0].alteredTexturesUID.empty());
            EXPECT_EQ(inputs[1].alteredTexturesUID, input.alteredTexturesUID);
        }
}

TEST_F(SubstanceArchiveTest, TwoMaterialsOfOnePrototypeShareOneHandleAndTheSecondIsRenamed)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* first = MakeMaterial(archive);
    TestProceduralMaterial* second = MakeMaterial(archive);
    SubstanceArchive::PackSubstances({first, second});
    ASSERT_FALSE(first->IsBroken());
    ASSERT_FALSE(second->IsBroken());
    ASSERT_TRUE(first->HasHandle());
    EXPECT_EQ(first->m_HandleRecord, second->m_HandleRecord);
    EXPECT_EQ(first->m_HandleRecord->referenceCount, 2);
    EXPECT_EQ(ProceduralKit::CallCount(ProceduralKit::kOpLinkerPushAssembly), 2);
    // The second copy's inputs carry the linker's new identifiers (above the
    // package's largest, 21), the first's the package's own.
    EXPECT_EQ(first->m_Inputs[0].workingIdentifier, 10u);
    EXPECT_GT(second->m_Inputs[0].workingIdentifier, 21u);
    EXPECT_NE(first->m_Textures[0]->GetWorkingIdentifier(), second->m_Textures[0]->GetWorkingIdentifier());
    // Every input found its index on the shared handle (7 inputs each).
    EXPECT_EQ(second->m_Inputs[0].internalIndex, 7u);
    first->ReleaseHandle();
    EXPECT_EQ(second->m_HandleRecord->referenceCount, 1);
}

TEST_F(SubstanceArchiveTest, AMaterialWhoseTextureCannotBeSelectedBreaksAlone)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* a = MakeMaterial(archive);
    TestProceduralMaterial* b = MakeMaterial(archive);
    TestProceduralMaterial* c = MakeMaterial(archive);
    // Selection runs from the last material: clear, then c's, then b's fails.
    ProceduralKit::InjectFailure(ProceduralKit::kOpLinkerSelectOutputs, 9, 2);
    SubstanceArchive::PackSubstances({a, b, c});
    EXPECT_FALSE(a->IsBroken());
    EXPECT_TRUE(b->IsBroken());
    EXPECT_FALSE(c->IsBroken());
    EXPECT_FALSE(b->HasHandle());
    EXPECT_EQ(a->m_HandleRecord, c->m_HandleRecord);
    EXPECT_EQ(m_Log.Count("Failed to pack substance (Substance_Linker_Select_Select, 9)"), 1);
}

TEST_F(SubstanceArchiveTest, KitFailuresBreakWithTheirMessages)
{
    struct Case
    {
        ProceduralKit::Operation operation;
        const char* message;
    };
    const Case cases[] = {
        {ProceduralKit::kOpLinkerCreateContext, "Failed to initialize substance linker"},
        {ProceduralKit::kOpLinkerPushAssembly, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"},
        {ProceduralKit::kOpLinkerShuffleOutput, "Failed to pack substance (ShuffleOutputs, 4)"},
        {ProceduralKit::kOpLinkerLink, "Failed to pack substances (substanceLinkerHandleLink)"},
        {ProceduralKit::kOpHandleInit, "Failed to pack substances (substanceHandleInit)"},
    };
    SubstanceArchive* archive = MakeArchive();
    for (const Case& c : cases)
    {
        TextureTestLog::Clear();
        ProceduralKit::ClearFailures();
        ProceduralKit::InjectFailure(c.operation, 4);
        TestProceduralMaterial* material = MakeMaterial(archive);
        SubstanceArchive::PackSubstances({material});
        EXPECT_TRUE(material->IsBroken()) << c.message;
        EXPECT_FALSE(material->HasHandle()) << c.message;
        EXPECT_EQ(m_Log.Count(c.message), 1) << c.message;
    }
}

TEST_F(SubstanceArchiveTest, FixedSeedIsLinkedInAndSettingItRelinksTheMaterialAlone)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* material = MakeMaterial(archive);
    material->m_Flags |= kProceduralFixedOutputSizeAndSeed;
    material->FindInput("$randomseed")->value.scalar[0] = 100;
    Generate(material);
    ASSERT_TRUE(material->HasHandle());
    // Fixed inputs are not on the handle, and that is no error.
    EXPECT_EQ(material->FindInput("$randomseed")->internalIndex, 0xFFFFFFFFu);
    EXPECT_EQ(ProceduralKit::CallCount(ProceduralKit::kOpLinkerFixInput), 2);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    ASSERT_FALSE(Device().Calls("upload2d").empty());
    EXPECT_EQ(Device().Calls("upload2d").back().data[1], ExpectedColorPixel(color, 100, 0, 0, 0, 4, 4).g);
    int links = ProceduralKit::CallCount(ProceduralKit::kOpLinkerLink);
    material->SetProceduralFloat("$randomseed", 7);
    material->RebuildTextures();
    System().WaitForMaterial(material);
    // Re-linked alone, without the fix, before the value was computed with.
    EXPECT_EQ(ProceduralKit::CallCount(ProceduralKit::kOpLinkerLink), links + 1);
    EXPECT_FALSE(material->m_Flags & kProceduralFixedOutputSizeAndSeed);
    ASSERT_TRUE(material->HasHandle());
    EXPECT_NE(material->FindInput("$randomseed")->internalIndex, 0xFFFFFFFFu);
    EXPECT_EQ(Device().Calls("upload2d").back().data[1], ExpectedColorPixel(color, 7, 0, 0, 0, 4, 4).g);
}

// The colour texture takes its alpha from the picture output (type 2): the
// alpha source is filled from the picture's package identifier, and the
// shuffle reads the colour texture's alpha from the picture's channel 3.
TEST_F(SubstanceArchiveTest, AlphaSourcesComeFromTheFirstTextureOfTheirType)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* material = MakeMaterial(archive, true);
    material->m_Textures[1]->SetType(2);
    material->m_Textures[0]->SetAlphaSource(2);
    material->UpdateAlphaSources();
    EXPECT_EQ(material->m_Textures[0]->GetAlphaSourceUID(), uint64_t(21) << 32);
    EXPECT_EQ(material->m_Textures[1]->GetAlphaSourceUID(), 0u);
    SubstanceArchive::PackSubstances({material});
    ASSERT_TRUE(material->HasHandle());
    // The inputs that alter the picture now alter the colour texture too.
    EXPECT_TRUE(material->FindInput("picture")->alteredTexturesUID.count(20));
}

TEST_F(SubstanceArchiveTest, AnInstanceCopyReusesTheStoredLinkedData)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* first = MakeMaterial(archive);
    first->m_Flags |= kProceduralSharedLinkedData;
    SubstanceArchive::PackSubstances({first});
    ASSERT_TRUE(first->HasHandle());
    EXPECT_TRUE(archive->HasLinkedData("Test"));
    TestProceduralMaterial* copy = MakeMaterial(archive);
    copy->m_Flags |= kProceduralSharedLinkedData;
    int links = ProceduralKit::CallCount(ProceduralKit::kOpLinkerLink);
    SubstanceArchive::PackSubstances({copy});
    ASSERT_TRUE(copy->HasHandle());
    EXPECT_EQ(ProceduralKit::CallCount(ProceduralKit::kOpLinkerLink), links);
    EXPECT_EQ(copy->m_HandleRecord->linkedData, archive->GetLinkedData("Test"));
}

// Both packings hold the packing lock: a fixed input's re-link on a script
// thread creates its linker only with the lock held, as the worker's pass does.
std::atomic<int> s_LinkersOutsideLock{0};
std::atomic<int> s_Linkers{0};
void CheckPackingLock(ProceduralKit::Operation operation)
{
    if (operation != ProceduralKit::kOpLinkerCreateContext)
        return;
    ++s_Linkers;
    if (!SubstancePackingLock().IsLockedByCurrentThread())
        ++s_LinkersOutsideLock;
}

TEST_F(SubstanceArchiveTest, EveryPackingHoldsThePackingLock)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* fixed = MakeMaterial(archive);
    fixed->m_Flags |= kProceduralFixedOutputSizeAndSeed;
    TestProceduralMaterial* loaded = MakeMaterial(archive);
    s_Linkers = 0;
    s_LinkersOutsideLock = 0;
    ProceduralKit::SetCallObserver(&CheckPackingLock);
    SubstanceArchive::PackSubstances({fixed});
    std::thread script([&] { fixed->ApplyInput("$randomseed", SubstanceValue()); });
    script.join();
    // The worker's pass.
    loaded->RebuildTextures();
    System().WaitForMaterial(loaded);
    ProceduralKit::SetCallObserver(nullptr);
    EXPECT_EQ(s_Linkers.load(), 3);
    EXPECT_EQ(s_LinkersOutsideLock.load(), 0);
}
} // namespace
