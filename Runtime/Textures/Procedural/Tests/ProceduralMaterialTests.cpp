// The material object (class 185): its stored form typed by hand in both
// byte orders (the legacy generate-at-load bit, the tolerant reads of older
// layouts), the awake paths, instance copies, the texture reload and the
// script properties that reach the system.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

using namespace HandTypedBytes;

namespace
{
class ProceduralMaterialTest : public ProceduralTest
{
protected:
    // The Material part of a stored material without shader, keywords or
    // saved properties.
    static Bytes MaterialPart(const std::string& name, bool big)
    {
        return Join({Text(name, big), I32(0, big), I32(0, big), // m_Name, m_Shader
                     U32(0, big), I32(-1, big),                // m_ShaderKeywords, m_CustomRenderQueue
                     U32(0, big), U32(0, big), U32(0, big)});  // m_TexEnvs, m_Floats, m_Colors
    }
    // One stored input: "seed", integer, range [0, 10], cached.
    static Bytes StoredInput(bool big)
    {
        return Join({
            Text("seed", big), Text("Seed", big), Text("", big), I32(1, big), // name, label, group, type
            Floats({3, 0, 0, 0}, big), I32(0, big), I32(0, big),             // value and its texture
            I32(4, big), U32(0, big), U32(11, big),                          // internal type, index, identifier
            U32(0, big), F32(0, big), F32(10, big), F32(1, big),             // labels, minimum, maximum, step
            U32(0x14, big), U32(1, big), U32(20, big), U32(0, big),          // flags, altered, enum values
        });
    }
    static Bytes Hash(bool big)
    {
        (void)big;
        Bytes hash;
        for (uint8_t i = 0; i < 16; ++i)
            hash.push_back(uint8_t(0xA0 + i));
        return hash;
    }
    // Everything after m_Textures up to the inputs, for a stored layout with
    // or without m_LoadingBehavior.
    static Bytes StoredMaterial(bool big, uint32_t flags, bool withBehaviour, int behaviour)
    {
        return Join({
            MaterialPart("Mat", big),
            I32(512, big), I32(256, big), Bytes {1, 0, 0, 0},      // m_Width, m_Height, m_GenerateMipmaps
            U32(1, big), I32(0, big), I32(0, big),                 // m_Textures: one null reference
            U32(flags, big),                                       // m_Flags
            withBehaviour ? I32(behaviour, big) : Bytes {},        // m_LoadingBehavior
            I32(0, big), I32(0, big),                              // m_SubstancePackage
            U32(1, big), StoredInput(big),                         // m_Inputs
            Text("", big),                                         // m_PrototypeName
            I32(84, big), Hash(big),                               // m_AnimationUpdateRate, m_Hash
        });
    }
    static void RemoveField(TypeTree& tree, const char* name)
    {
        tree.m_Children.remove_if([name](const TypeTree& child) { return child.m_Name == name; });
    }
};

TEST_F(ProceduralMaterialTest, StoredFormInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // The legacy bit 0x1 moves into the behaviour and is cleared; the
        // stored behaviour then overwrites it.
        const Bytes bytes = StoredMaterial(big, 0x1001, true, 4);
        ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive());
        const size_t end = big ? ReadFromBytes<true>(bytes, *material) : ReadFromBytes<false>(bytes, *material);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_STREQ(material->GetName(), "Mat");
        EXPECT_EQ(material->m_Width, 512);
        EXPECT_EQ(material->m_Height, 256);
        EXPECT_TRUE(material->m_GenerateMipmaps);
        ASSERT_EQ(material->m_TextureRefs.size(), 1u);
        EXPECT_EQ(material->m_Flags, 0x1000u) << big;
        EXPECT_EQ(material->m_LoadingBehavior, 4) << big;
        ASSERT_EQ(material->m_Inputs.size(), 1u);
        EXPECT_EQ(material->m_Inputs[0].name, "seed");
        EXPECT_EQ(material->m_Inputs[0].maximum, 10.0f);
        EXPECT_EQ(material->m_Inputs[0].flags, 0x18u) << "read inputs are not cached and must be pushed";
        EXPECT_EQ(material->m_PrototypeName, "Mat") << "an empty prototype name stands for the object's";
        EXPECT_EQ(material->m_AnimationUpdateRate, 84);
        EXPECT_EQ(material->m_Hash[0], 0xA0);
        EXPECT_EQ(material->m_Hash[15], 0xAF);

        // Written back: the flags without the legacy bit; an empty prototype
        // name is written empty and stands for the name in memory afterwards.
        material->m_Inputs[0].flags = 0x14;
        material->m_PrototypeName.clear();
        const Bytes expected = StoredMaterial(big, 0x1000, true, 4);
        EXPECT_EQ(big ? WriteToBytesInOrder<true>(*material) : WriteToBytes(*material), expected) << big;
        EXPECT_EQ(material->m_PrototypeName, "Mat");
    }
}

// A tolerant read of data stored without m_LoadingBehavior: the legacy bit
// alone decides (behaviour 1) and is cleared; without it the behaviour is 0.
TEST_F(ProceduralMaterialTest, LegacyBitWithoutAStoredBehaviourGivesBehaviourOne)
{
    ProceduralMaterial* prototype = MakeProceduralMaterial(MakeArchive());
    TypeTree tree;
    BuildTypeTree(*prototype, tree);
    RemoveField(tree, "m_LoadingBehavior");
    for (bool big : {false, true})
        for (uint32_t flags : {0x1001u, 0x1000u})
        {
            ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive());
            material->m_LoadingBehavior = 3;
            const Bytes bytes = StoredMaterial(big, flags, false, 0);
            SafeReadFromBytes(bytes, tree, *material, big ? UInt32(kTransferSwapEndian) : 0u);
            EXPECT_EQ(material->m_Flags, 0x1000u) << big;
            EXPECT_EQ(material->m_LoadingBehavior, flags & 1 ? 1 : 0) << big << " " << flags;
            EXPECT_EQ(material->m_Width, 512);
            EXPECT_EQ(material->m_AnimationUpdateRate, 84) << "the fields after it still read";
        }
}

// Layout version 2 stored one m_MaximumSize for both sides and no
// m_GenerateMipmaps (read as true).
TEST_F(ProceduralMaterialTest, VersionTwoReadsTheMaximumSizeIntoBothSides)
{
    ProceduralMaterial* prototype = MakeProceduralMaterial(MakeArchive());
    TypeTree tree;
    BuildTypeTree(*prototype, tree);
    tree.m_Version = 2;
    RemoveField(tree, "m_Height");
    RemoveField(tree, "m_GenerateMipmaps");
    for (TypeTree& child : tree.m_Children)
        if (child.m_Name == "m_Width")
            child.m_Name = "m_MaximumSize";
    const Bytes bytes = Join({
        MaterialPart("Old", false), I32(128, false),          // m_MaximumSize
        U32(0, false), U32(0x1, false), I32(2, false),        // m_Textures, m_Flags, m_LoadingBehavior
        I32(0, false), I32(0, false), U32(0, false),          // m_SubstancePackage, m_Inputs
        Text("Proto", false), I32(42, false), Hash(false),
    });
    ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive());
    material->m_GenerateMipmaps = false;
    SafeReadFromBytes(bytes, tree, *material);
    EXPECT_EQ(material->m_Width, 128);
    EXPECT_EQ(material->m_Height, 128);
    EXPECT_TRUE(material->m_GenerateMipmaps);
    EXPECT_EQ(material->m_LoadingBehavior, 2);
    EXPECT_EQ(material->m_PrototypeName, "Proto");
}

// Awakened after a load on the main thread: behaviour 1 generates, 0 and 5
// wait for a rebuild request; every material joins the animated list.
TEST_F(ProceduralMaterialTest, AwakeAfterLoadQueuesByBehaviour)
{
    for (int behaviour : {1, 0, 5})
    {
        ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive());
        material->m_Textures.clear(); // resolved again by the awakening
        material->m_LoadingBehavior = behaviour;
        material->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        ASSERT_EQ(material->m_Textures.size(), 1u);
        EXPECT_FALSE(material->IsBroken());
        System().WaitForMaterial(material);
        EXPECT_EQ(material->m_Textures[0]->HasBeenGenerated(), behaviour == 1) << behaviour;
        if (behaviour != 1)
        {
            // A rebuild request links first (0x40) and then generates.
            material->RebuildTexturesImmediately();
            EXPECT_TRUE(material->m_Textures[0]->HasBeenGenerated()) << behaviour;
        }
        DestroyObjectChecked(material);
    }
}

// Awakened on the loading thread: behaviours 1 and 4 go to packing at once;
// the main thread's awakening after a threaded load does not resolve again.
TEST_F(ProceduralMaterialTest, AwakeOnTheLoadingThreadQueuesLoadingForOneAndFour)
{
    for (int behaviour : {1, 4, 2})
    {
        // Made by the load, in its loading generation.
        System().BeginLoadingGeneration();
        ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive());
        material->m_LoadingBehavior = behaviour;
        material->AwakeOnLoadingThread();
        System().WaitForLoadingGeneration(nullptr);
        EXPECT_EQ(material->HasHandle(), behaviour != 2) << behaviour;
        material->AwakeAfterLoad(AwakeFromLoadMode::kFromLoadOperation);
        System().WaitForMaterial(material);
        EXPECT_EQ(material->m_Textures[0]->HasBeenGenerated(), behaviour != 2) << behaviour;
        DestroyObjectChecked(material);
    }
}

TEST_F(ProceduralMaterialTest, AMaterialWithoutTexturesOrPackageIsBroken)
{
    ProceduralMaterial* none = MakeProceduralMaterial(MakeArchive());
    none->m_TextureRefs.clear();
    none->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_TRUE(none->IsBroken());
    EXPECT_FALSE(none->IsProcessing());

    for (int behaviour : {1, 3})
    {
        ProceduralMaterial* orphan = MakeProceduralMaterial(MakeArchive());
        orphan->m_SubstancePackage = PPtr<SubstanceArchive>();
        orphan->m_LoadingBehavior = behaviour;
        orphan->ResolveTextures(false);
        EXPECT_EQ(orphan->IsBroken(), behaviour != 3) << "behaviour 3 does not need its package";
    }
}

// An instance copy (a renderer's own material) is a procedural material with
// the package, prototype, sizes, textures, rate, inputs and behaviour of the
// shared one, flags 0x8 and 0x80 without 0x20, and defaults elsewhere; its
// first rebuild makes it textures of its own.
TEST_F(ProceduralMaterialTest, InstanceCopyIsAProceduralMaterialThatMakesItsOwnTextures)
{
    SubstanceArchive* archive = MakeArchive();
    ProceduralMaterial* shared = MakeProceduralMaterial(archive);
    shared->m_Width = 64;
    shared->m_Height = 32;
    shared->m_AnimationUpdateRate = 100;
    shared->m_LoadingBehavior = kProceduralGenerate;
    shared->m_Flags |= kProceduralFixedOutputSizeAndSeed | kProceduralReadable;
    shared->m_Hash[0] = 7;
    shared->m_GenerateMipmaps = false;
    shared->SetCacheSize(0);
    shared->SetCustomRenderQueue(2100);
    Generate(shared);
    ASSERT_TRUE(shared->m_Textures[0]->HasBeenGenerated());

    Texture2D* owner = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    Material* copy = Material::CreateInstanceCopy(shared, owner);
    ProceduralMaterial* instance = dynamic_cast<ProceduralMaterial*>(copy);
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->GetName(), "Substance (Instance)");
    EXPECT_EQ(instance->GetCustomRenderQueue(), 2100) << "the Material part is copied";
    EXPECT_EQ(instance->m_SubstancePackage, shared->m_SubstancePackage);
    EXPECT_EQ(instance->m_Package, archive);
    EXPECT_EQ(instance->m_PrototypeName, "Test");
    EXPECT_EQ(instance->m_Width, 64);
    EXPECT_EQ(instance->m_Height, 32);
    EXPECT_EQ(instance->m_AnimationUpdateRate, 100);
    EXPECT_EQ(instance->m_Inputs.size(), shared->m_Inputs.size());
    EXPECT_EQ(instance->m_TextureRefs, shared->m_TextureRefs);
    EXPECT_EQ(instance->m_Flags, uint32_t(kProceduralReadable | kProceduralRecreateTextures | kProceduralSharedLinkedData));
    EXPECT_EQ(instance->m_Hash[0], 0);
    EXPECT_TRUE(instance->m_GenerateMipmaps);
    EXPECT_EQ(instance->GetCacheSize(), 0) << "budget level default";
    EXPECT_EQ(instance->m_CacheSize, 4);

    instance->RebuildTexturesImmediately();
    ASSERT_EQ(instance->m_Textures.size(), 1u);
    EXPECT_NE(instance->m_Textures[0], shared->m_Textures[0]);
    EXPECT_EQ(instance->m_Textures[0]->GetSubstanceMaterial(), instance);
    EXPECT_TRUE(instance->m_Textures[0]->HasBeenGenerated());
    EXPECT_EQ(instance->m_Flags & kProceduralRecreateTextures, 0u);
    EXPECT_EQ(shared->m_Textures[0]->GetSubstanceMaterial(), shared) << "the shared material keeps its textures";
    DestroyObjectChecked(instance);
}

// After a device reset the textures are reloaded and every procedural
// material generates again (a fresh device texture: the last upload is
// forgotten); behaviour 3 is only unloaded and uploaded again.
TEST_F(ProceduralMaterialTest, ReloadingTexturesGeneratesProceduralMaterialsAgain)
{
    ProceduralMaterial* generated = MakeProceduralMaterial(MakeArchive());
    generated->m_LoadingBehavior = kProceduralGenerate;
    Generate(generated);
    ProceduralMaterial* baked = MakeProceduralMaterial(MakeArchive());
    baked->m_LoadingBehavior = kProceduralBakeAndDiscard;
    ProceduralTexture* bakedTexture = baked->m_Textures[0];
    const int computedBefore = ProceduralKit::ComputedOutputCount();

    Texture::ReloadAllTextures(true, true, false);
    System().WaitForMaterial(generated);
    EXPECT_GT(ProceduralKit::ComputedOutputCount(), computedBefore) << "generated again";
    EXPECT_TRUE(generated->m_Textures[0]->HasBeenGenerated());
    EXPECT_FALSE(bakedTexture->HasBeenGenerated()) << "behaviour 3 is never generated";
    EXPECT_FALSE(baked->HasHandle());
}

TEST_F(ProceduralMaterialTest, ScriptPropertiesReadAndQueueInputs)
{
    ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive());
    material->m_LoadingBehavior = kProceduralGenerate;
    Generate(material);

    float color[4];
    material->GetProceduralVector("color", color);
    EXPECT_EQ(color[2], 0.75f);
    material->GetProceduralVector("absent", color);
    EXPECT_EQ(color[0], 0.0f);
    EXPECT_EQ(material->GetProceduralEnum("mode"), 0);
    EXPECT_EQ(material->GetProceduralEnum("absent"), -1);
    EXPECT_FALSE(material->GetProceduralBoolean("count"));

    // Enum index 1 is the item of value 3; an index past the items changes nothing.
    material->SetProceduralEnum("mode", 1);
    material->SetProceduralEnum("mode", 2);
    material->SetProceduralBoolean("count", true);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(material->GetProceduralEnum("mode"), 1);
    EXPECT_TRUE(material->GetProceduralBoolean("count"));

    material->CacheProceduralProperty("color", true);
    EXPECT_TRUE(material->IsProceduralPropertyCached("color"));
    material->ClearCache();
    EXPECT_FALSE(material->IsProceduralPropertyCached("color"));
    // The clearing job has the flags next; the test's own writes wait for it.
    GetSubstanceSystem()->WaitForMaterial(material);

    material->m_LoadingBehavior = kProceduralDoNothingAndCache;
    EXPECT_FALSE(material->IsLoadTimeGenerated());
    material->m_Flags |= kProceduralAnimated;
    EXPECT_TRUE(material->IsLoadTimeGenerated());
    material->SetLoadTimeGenerated(true);
    EXPECT_EQ(material->m_LoadingBehavior, kProceduralGenerate);

    material->m_Textures[0]->SetName("Substance_Diffuse");
    EXPECT_EQ(material->GetGeneratedTexture("Substance_Diffuse"), material->m_Textures[0]);
    EXPECT_EQ(material->GetGeneratedTexture("Substance"), nullptr) << "exact names only";

    const std::vector<ProceduralPropertyDescription> descriptions = material->GetProceduralPropertyDescriptions();
    ASSERT_EQ(descriptions.size(), material->m_Inputs.size());
    const auto count = std::find_if(descriptions.begin(), descriptions.end(),
                                    [](const ProceduralPropertyDescription& d) { return d.name == "count"; });
    ASSERT_NE(count, descriptions.end());
    EXPECT_TRUE(count->hasRange);
    EXPECT_EQ(count->maximum, 10.0f);
    EXPECT_EQ(descriptions.back().enumOptions, (std::vector<std::string> {"one", "three"}));
}

// A texture input takes its source through the script setter: the record of
// the inputs of type 8 counted before it.
TEST_F(ProceduralMaterialTest, SetProceduralTextureSetsTheSourceAndQueuesIt)
{
    ProceduralMaterial* material = MakeProceduralMaterial(MakeArchive(), true);
    material->m_LoadingBehavior = kProceduralGenerate;
    Texture2D* source = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    material->SetProceduralTexture("picture", source);
    EXPECT_EQ(material->m_TextureInputs[0].source, source);
    material->SetProceduralTexture("color", source); // not a texture input: nothing
    Generate(material);
    EXPECT_EQ(material->GetProceduralTexture("picture"), source);
    EXPECT_EQ(material->GetProceduralTexture("color"), nullptr);
}
} // namespace

namespace
{
// An instance copy's properties show the shared material's textures until
// its own are made (flag 0x8) and generated: then each takes the place of the
// texture it was cloned from; the shared material keeps its own.
TEST_F(ProceduralMaterialTest, AnInstanceCopysOwnTexturesTakeTheirPredecessorsPlaceInItsProperties)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
    shader->Reset();
    shader->SetScript(R"(Shader "Tests/Procedural" {
        Properties { _MainTex ("Base", 2D) = "white" {} _Detail ("Detail", 2D) = "white" {} }
        SubShader { Pass { } }
    })");
    ProceduralMaterial* shared = MakeProceduralMaterial(MakeArchive());
    shared->SetShader(shader);
    ProceduralTexture* previous = shared->m_Textures[0];
    Texture2D* other = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    shared->SetTexture(ShaderPropertyName("_MainTex"), previous);
    shared->SetTexture(ShaderPropertyName("_Detail"), other);
    Generate(shared);

    ProceduralMaterial* instance = dynamic_cast<ProceduralMaterial*>(Material::CreateInstanceCopy(shared, other));
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->GetTexture(ShaderPropertyName("_MainTex")), previous);
    instance->RebuildTexturesImmediately();
    ProceduralTexture* fresh = instance->m_Textures[0];
    ASSERT_NE(fresh, previous);
    EXPECT_TRUE(fresh->HasBeenGenerated());
    EXPECT_FALSE(fresh->MustRepointMaterial());
    EXPECT_EQ(instance->GetTexture(ShaderPropertyName("_MainTex")), fresh);
    EXPECT_EQ(instance->GetTexture(ShaderPropertyName("_Detail")), other) << "other textures stay";
    EXPECT_EQ(shared->GetTexture(ShaderPropertyName("_MainTex")), previous);
    DestroyObjectChecked(instance);
}
} // namespace
