// The system with a kit that counts calls: inputs and rebuilds in one frame,
// inputs dropped without a rebuild, one job for two rebuilds, processor use,
// the budget and its owner, a material destroyed mid-job, flags changed
// during a job, a scene load's shared handle, animation pacing, input
// clamping, texture inputs, and uploaded output data given back.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>

#include "Runtime/Textures/Procedural/Tests/ProceduralTestSupport.h"
#include "Runtime/Core/GameObjects/ObjectDestruction.h"
#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Serialize/Loading/PersistentManager.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
class SubstanceSystemTest : public ProceduralTest
{
protected:
    const float kColor[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    uint8_t LastGreen() { return Device().Calls("upload2d").back().data[1]; }
};

TEST_F(SubstanceSystemTest, AnInputAndARebuildInOneFrameGenerateWithTheNewValue)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    ASSERT_TRUE(material->m_Textures[0]->HasBeenGenerated());
    EXPECT_EQ(LastGreen(), ExpectedColorPixel(kColor, 0, 0, 0, 0, 4, 4).g);
    material->SetProceduralFloat("$randomseed", 200);
    material->RebuildTextures();
    System().WaitForMaterial(material);
    EXPECT_EQ(LastGreen(), ExpectedColorPixel(kColor, 200, 0, 0, 0, 4, 4).g);
}

// A script reads back what it set: an input set without a rebuild is kept
// across the next Update (not dropped there), and the next rebuild generates
// with it.
TEST_F(SubstanceSystemTest, AnInputWithoutARebuildIsKeptForTheNextRebuild)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    size_t uploads = Device().Calls("upload2d").size();
    material->SetProceduralFloat("$randomseed", 200);
    EXPECT_FALSE(System().IsProcessing(material)); // a change alone is no work
    EXPECT_EQ(material->GetProceduralFloat("$randomseed"), 200.0f);
    System().Update(false);
    EXPECT_EQ(material->GetProceduralFloat("$randomseed"), 200.0f);
    material->RebuildTextures();
    System().WaitForMaterial(material);
    EXPECT_GT(Device().Calls("upload2d").size(), uploads);
    EXPECT_EQ(LastGreen(), ExpectedColorPixel(kColor, 200, 0, 0, 0, 4, 4).g);
}

TEST_F(SubstanceSystemTest, TwoRebuildsMakeOneJobWithTheValuesSetBetween)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    int computed = ProceduralKit::ComputedOutputCount();
    material->RebuildTextures();
    material->SetProceduralFloat("$randomseed", 100);
    material->RebuildTextures();
    System().WaitForMaterial(material);
    EXPECT_EQ(ProceduralKit::ComputedOutputCount(), computed + 1);
    EXPECT_EQ(LastGreen(), ExpectedColorPixel(kColor, 100, 0, 0, 0, 4, 4).g);
}

// Holds the worker in the GetOutputData call after s_OutputsBeforeHold more.
std::atomic<int> s_OutputsBeforeHold{-1};
std::latch* s_HeldOutput = nullptr;
std::latch* s_ReleaseOutput = nullptr;
void HoldInALaterOutput(ProceduralKit::Operation operation)
{
    if (operation != ProceduralKit::kOpGetOutputData || s_OutputsBeforeHold.fetch_sub(1) != 0)
        return;
    s_HeldOutput->count_down();
    s_ReleaseOutput->wait();
}

// The worker computes the output data and the main thread uploads it; the
// uploaded blocks are freed by the worker (one before each job) while jobs
// are queued, and by the main thread once none is. The worker is held in its
// 41st job so that the first 40 are integrated with four jobs still queued:
// both ways are taken every round, and a block freed by neither or by both
// changes the worker's heap's count.
TEST_F(SubstanceSystemTest, UploadedOutputDataIsFreedOnceByTheWorkerOrTheMainThread)
{
    SubstanceArchive* archive = MakeArchive();
    std::vector<TestProceduralMaterial*> materials;
    for (int i = 0; i < 45; ++i)
    {
        materials.push_back(MakeMaterial(archive));
        Generate(materials.back());
    }
    size_t uploads = Device().Calls("upload2d").size();
    float seed = 1;
    auto regenerate = [&] {
        std::latch held(1), release(1);
        s_HeldOutput = &held;
        s_ReleaseOutput = &release;
        s_OutputsBeforeHold = 40;
        ProceduralKit::SetCallObserver(&HoldInALaterOutput);
        for (TestProceduralMaterial* material : materials)
        {
            material->SetProceduralFloat("$randomseed", seed);
            material->RebuildTextures();
        }
        while (!held.try_wait())
        {
            System().Update(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        System().Update(false); // the first 40 are integrated
        EXPECT_EQ(Device().Calls("upload2d").size(), uploads + 40);
        release.count_down();
        for (TestProceduralMaterial* material : materials)
            System().WaitForMaterial(material);
        ProceduralKit::SetCallObserver(nullptr);
        uploads += materials.size();
        seed += 1;
    };
    regenerate(); // the job records and caches of the 45 jobs are made
    DynamicHeapAllocator* heap = GetMemoryManager().GetOtherThreadAllocator(0);
    const int allocations = heap->GetNumberOfAllocations();
    for (int round = 0; round < 3; ++round)
    {
        regenerate();
        EXPECT_EQ(heap->GetNumberOfAllocations(), allocations) << "round " << round;
    }
    EXPECT_EQ(Device().Calls("upload2d").size(), uploads);
}

TEST_F(SubstanceSystemTest, ProcessorBytesByUsage)
{
    struct Case
    {
        int usage, count;
        int usable; // processors 0 .. usable-1 are 9, the rest 1
    };
    const Case cases[] = {{1, 8, 1}, {2, 1, 1}, {2, 3, 1}, {2, 8, 4}, {3, 2, 32}, {0, 2, 32}};
    for (const Case& c : cases)
    {
        SubstanceHardResources r = MakeSubstanceHardResources(c.usage, c.count, 5);
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(r.bytes[4 + k], k < c.usable ? 9 : 1) << c.usage << " " << c.count << " " << k;
        EXPECT_EQ(r.bytes[0] | r.bytes[1] | r.bytes[2] | r.bytes[3], 0);
        EXPECT_EQ(r.bytes[68], 5);
    }
    EXPECT_EQ(SubstanceBudgetBytes(0), 134217728u);
    EXPECT_EQ(SubstanceBudgetBytes(3), 0u);
    EXPECT_EQ(SubstanceBudgetBytes(4), 1u);
}

TEST_F(SubstanceSystemTest, UsageTwoOnThreeProcessorsEnablesProcessorZeroOnly)
{
    System().SetProcessorCountForTests(3);
    SetSubstanceProcessorUsage(2);
    EXPECT_EQ(GetSubstanceProcessorUsage(), 2);
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    const ProceduralKit::HardResources* r = ProceduralKit::GetHardResources(material->m_HandleRecord->handle);
    EXPECT_EQ(r->bytes[4], 9);
    EXPECT_EQ(r->bytes[5], 1);
    EXPECT_EQ(r->bytes[6], 1);
}

TEST_F(SubstanceSystemTest, CacheSizeFourComputesWith128MBAndFallsToOneByteForAnotherOwner)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* first = MakeMaterial(archive);
    first->m_PrototypeName = "First";
    Generate(first);
    auto budget = [](TestProceduralMaterial* m) {
        uint32_t bytes = 0;
        std::memcpy(&bytes, ProceduralKit::GetHardResources(m->m_HandleRecord->handle)->bytes + 68, 4);
        return bytes;
    };
    EXPECT_EQ(first->m_CacheSize, 4);
    EXPECT_EQ(budget(first), 134217728u);
    TestProceduralMaterial* second = MakeMaterial(archive);
    second->m_PrototypeName = "Second";
    Generate(second);
    ASSERT_NE(first->m_HandleRecord, second->m_HandleRecord);
    EXPECT_EQ(budget(second), 134217728u);
    EXPECT_EQ(budget(first), 1u);
}

// The worker holds a job open inside the kit while the test destroys the
// material on another thread; the destroy returns only after the job ended.
std::latch* s_Entered = nullptr;
std::latch* s_Release = nullptr;
void HoldInOutputData(ProceduralKit::Operation operation)
{
    if (operation != ProceduralKit::kOpGetOutputData || !s_Entered)
        return;
    std::latch* entered = s_Entered;
    s_Entered = nullptr;
    entered->count_down();
    s_Release->wait();
}

TEST_F(SubstanceSystemTest, DestroyingAMaterialMidJobWaitsForTheJob)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    std::latch entered(1), release(1);
    s_Entered = &entered;
    s_Release = &release;
    ProceduralKit::SetCallObserver(&HoldInOutputData);
    material->SetProceduralFloat("$randomseed", 9);
    material->RebuildTextures();
    System().Update(false); // wakes the worker
    entered.wait();
    EXPECT_EQ(System().GetCurrentJobMaterial(), material);
    EXPECT_TRUE(System().IsProcessing(material)); // current, in no list
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        System().NotifyMaterialDestroyed(material);
        destroyed = true;
    });
    release.count_down();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_NE(System().GetCurrentJobMaterial(), material);
    // Its finished job was dropped, not integrated.
    EXPECT_FALSE(System().IsProcessing(material));
    EXPECT_TRUE(material->m_Flags & kProceduralRemovedFromSystem);
    ProceduralKit::SetCallObserver(nullptr);
}

// A script's flag change while the worker computes the same material: the
// worker reads and clears flags during its job, the main thread sets them,
// and neither may lose the other's bits (TSan checks the accesses).
TEST_F(SubstanceSystemTest, FlagsChangedDuringAJobKeepBothThreadsBits)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    std::latch entered(1), release(1);
    s_Entered = &entered;
    s_Release = &release;
    ProceduralKit::SetCallObserver(&HoldInOutputData);
    material->SetProceduralFloat("$randomseed", 5);
    material->RebuildTextures();
    System().Update(false);
    entered.wait();
    release.count_down();
    System().QueueClearCache(material);
    material->m_Flags |= kProceduralReadable;
    System().WaitForMaterial(material);
    ProceduralKit::SetCallObserver(nullptr);
    EXPECT_FALSE(material->m_Flags & kProceduralClearCache) << "the clearing was done by a job";
    EXPECT_TRUE(material->m_Flags & kProceduralReadable);
}

TEST_F(SubstanceSystemTest, ASceneLoadsMaterialsShareOneHandle)
{
    SubstanceArchive* archive = MakeArchive();
    System().BeginLoadingGeneration();
    std::vector<TestProceduralMaterial*> loaded;
    for (const char* name : {"A", "B", "C"})
    {
        TestProceduralMaterial* material = MakeMaterial(archive);
        material->m_PrototypeName = name;
        System().QueueLoading(material);
        loaded.push_back(material);
    }
    EXPECT_FALSE(System().IsLoadingGenerationDone());
    LoadProgress progress;
    float output = 0;
    progress.target = &output;
    System().WaitForLoadingGeneration(&progress);
    EXPECT_TRUE(System().IsLoadingGenerationDone());
    ASSERT_TRUE(loaded[0]->HasHandle());
    EXPECT_EQ(loaded[1]->m_HandleRecord, loaded[0]->m_HandleRecord);
    EXPECT_EQ(loaded[2]->m_HandleRecord, loaded[0]->m_HandleRecord);
    EXPECT_EQ(loaded[0]->m_HandleRecord->referenceCount, 3);
    EXPECT_EQ(progress.total, 3.0f);
    EXPECT_EQ(output, 1.0f);
    for (TestProceduralMaterial* material : loaded)
        EXPECT_TRUE(material->m_Textures[0]->HasBeenGenerated());
}

TEST_F(SubstanceSystemTest, UpdateWithCancelEmptiesTheGenerationQueue)
{
    SubstanceArchive* archive = MakeArchive();
    TestProceduralMaterial* busy = MakeMaterial(archive);
    busy->m_PrototypeName = "Busy";
    TestProceduralMaterial* queued = MakeMaterial(archive);
    queued->m_PrototypeName = "Queued";
    Generate(busy);
    Generate(queued);
    // The worker is held inside the busy material's job, so the other's
    // record stays in the generation queue until Update (true) drops it.
    std::latch entered(1), release(1);
    s_Entered = &entered;
    s_Release = &release;
    ProceduralKit::SetCallObserver(&HoldInOutputData);
    busy->SetProceduralFloat("$randomseed", 3);
    busy->RebuildTextures();
    System().Update(false);
    entered.wait();
    queued->SetProceduralFloat("$randomseed", 4);
    queued->RebuildTextures();
    EXPECT_TRUE(System().IsProcessing(queued));
    System().Update(true);
    EXPECT_FALSE(System().IsProcessing(queued));
    release.count_down();
    System().WaitForMaterial(busy);
    ProceduralKit::SetCallObserver(nullptr);
    // Only the generation is dropped: the value the script set stays.
    EXPECT_EQ(queued->GetProceduralFloat("$randomseed"), 4.0f);
}

TEST_F(SubstanceSystemTest, AnimationAtRate42UpdatesAtMost24TimesASecondAndAtOnceBackwards)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    material->m_LoadingBehavior = kProceduralBakeAndDiscard; // no rebuilds
    int updates = 0;
    float last = material->m_LastAnimationTime;
    for (int frame = 1; frame <= 240; ++frame) // one second at 240 frames a second
    {
        material->UpdateAnimation(float(frame) / 240.0f);
        if (material->m_LastAnimationTime != last)
        {
            ++updates;
            last = material->m_LastAnimationTime;
        }
    }
    EXPECT_LE(updates, 24);
    EXPECT_GE(updates, 20);
    EXPECT_EQ(material->GetProceduralFloat("$time"), last);
    material->UpdateAnimation(0.5f);
    EXPECT_EQ(material->m_LastAnimationTime, 0.5f);
    EXPECT_EQ(material->GetProceduralFloat("$time"), 0.5f);
}

TEST_F(SubstanceSystemTest, InputsAreClampedByTypeAndRange)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    struct Case
    {
        const char* name;
        float set, stored;
    };
    const Case cases[] = {
        {"count", 12.7f, 10.0f}, {"count", -0.7f, 0.0f}, {"count", 4.5f, 5.0f},
        {"mode", 3.0f, 3.0f},    {"mode", 2.0f, 1.0f},   {"$time", 1.25f, 1.25f},
        {"$randomseed", 2.4f, 2.0f},
        // Beyond the integers: the truncation saturates instead of being undefined.
        {"mode", 3e9f, 1.0f},    {"count", 1e30f, 10.0f},
    };
    for (const Case& c : cases)
    {
        material->SetProceduralFloat(c.name, c.set);
        EXPECT_EQ(material->GetProceduralFloat(c.name), c.stored) << c.name << " " << c.set;
    }
}

TEST_F(SubstanceSystemTest, ATextureDestroyedAfterItsMaterialDoesNotReachIt)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    ProceduralTexture* texture = material->m_Textures[0];
    m_Materials.clear();
    delete material;
    EXPECT_EQ(texture->GetSubstanceMaterial(), nullptr);
    // Destroyed with the system alive: ASan sees any use of the material.
    DestroyObjectChecked(texture);
}

TEST_F(SubstanceSystemTest, AnUnresolvableTextureBreaksTheMaterialAndItNeverProcesses)
{
    for (bool threaded : {false, true})
    {
        TestProceduralMaterial* material = MakeMaterial(MakeArchive());
        material->m_TextureRefs.push_back(PPtr<ProceduralTexture>(-12345)); // no such object
        material->ResolveTextures(threaded);
        EXPECT_TRUE(material->IsBroken()) << threaded;
        EXPECT_TRUE(material->m_TextureRefs.back().IsNull());
        material->RebuildTextures();
        EXPECT_FALSE(System().IsProcessing(material));
        // A resolvable material is not broken and keeps its package.
        TestProceduralMaterial* sound = MakeMaterial(MakeArchive());
        sound->m_Package = nullptr;
        sound->ResolveTextures(threaded);
        EXPECT_FALSE(sound->IsBroken()) << threaded;
        EXPECT_NE(sound->m_Package, nullptr);
    }
}

TEST_F(SubstanceSystemTest, AMissingTextureInputIsOpaqueWhite)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive(), true);
    Generate(material);
    ASSERT_TRUE(material->m_Textures[1]->HasBeenGenerated());
    std::vector<TextureCall> uploads = Device().Calls("upload2d");
    bool found = false;
    for (const TextureCall& call : uploads)
        if (call.id == material->m_Textures[1]->GetTextureID().m_ID && call.width == 4)
        {
            found = true;
            for (uint8_t byte : call.data)
                EXPECT_EQ(byte, 255);
        }
    EXPECT_TRUE(found);
}

TEST_F(SubstanceSystemTest, ACompressedSourceLogsAndIsOpaqueRed)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive(), true);
    Texture2D* source = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    ASSERT_TRUE(source->InitTexture(4, 4, kTexFormatETC_RGB4, 0));
    material->m_TextureInputs[0].source = source;
    Generate(material);
    EXPECT_EQ(m_Log.Count("Incorrect ProceduralMaterial input"), 1);
    EXPECT_EQ(m_Log.Count("ProceduralMaterial: Texture input is compressed in undecompressable format"), 1);
    const TextureCall call = Device().Calls("upload2d").back();
    ASSERT_EQ(call.id, material->m_Textures[1]->GetTextureID().m_ID);
    for (size_t i = 0; i < call.data.size(); i += 4)
    {
        EXPECT_EQ(call.data[i + 0], 255);
        EXPECT_EQ(call.data[i + 1], 0);
        EXPECT_EQ(call.data[i + 2], 0);
        EXPECT_EQ(call.data[i + 3], 255);
    }
}

TEST_F(SubstanceSystemTest, SixteenBitRgbRequestsConvertEveryValueTimes257)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive(), true);
    material->FindInput("picture")->internalIndex = 5;
    ProceduralKit::ImageRequest request{};
    request.requestedWidth = 3;
    request.requestedHeight = 2;
    request.requestedPixelFormat = 24;
    request.requestedMipCount = 1;
    material->ApplyTextureInput(5, &request);
    ASSERT_NE(request.data, nullptr);
    EXPECT_EQ(request.width, 3);
    EXPECT_EQ(request.height, 2);
    EXPECT_EQ(request.pixelFormat, 24);
    const uint16_t* wide = static_cast<const uint16_t*>(request.data);
    for (int i = 0; i < 3 * 2 * 3; ++i)
        EXPECT_EQ(wide[i], 255 * 257) << i;
    // An unknown format is refused.
    request.requestedPixelFormat = 2;
    material->ApplyTextureInput(5, &request);
    EXPECT_EQ(m_Log.Count("Failed to push Substance texture input : unsupported format"), 1);
}

TEST_F(SubstanceSystemTest, PlaceholderAndGetPixels32StayInsideTheDestination)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    material->m_Flags |= kProceduralReadable;
    ProceduralTexture* texture = material->m_Textures[0];
    texture->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    const TextureCall placeholder = Device().Calls("upload2d").back();
    EXPECT_EQ(placeholder.format, kTexFormatARGB32);
    EXPECT_EQ(placeholder.data, (std::vector<uint8_t> {0xff, 0x00, 0x00, 0xff}));
    ColorRGBA32 none[1];
    EXPECT_FALSE(texture->GetPixels32(0, 0, 1, 1, none, 1)); // nothing generated yet
    Generate(material);
    // A 4 x 4 output into a 2 x 2 destination: four colours, then the guard.
    ColorRGBA32 destination[5];
    destination[4] = ColorRGBA32(1, 2, 3, 4);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 2, 2, destination, 4));
    ColorPixel expected = ExpectedColorPixel(kColor, 0, 0, 3, 0, 4, 4);
    EXPECT_EQ(destination[3].r, expected.r);
    EXPECT_EQ(destination[4].r, 1);
    EXPECT_EQ(destination[4].a, 4);
    texture->SetFormat(kProceduralCompressed);
    EXPECT_FALSE(texture->GetPixels32(0, 0, 2, 2, destination, 4));
    EXPECT_EQ(m_Log.Count("Substance TestSubstance should be set to RAW in order to use GetPixels32"), 1);
}

// A texture enters the texture map at its first upload and is found there
// by its id after every regeneration.
TEST_F(SubstanceSystemTest, ARegeneratedTextureIsFoundByItsID)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    ProceduralTexture* texture = material->m_Textures[0];
    Generate(material);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    for (float seed : {5.0f, 6.0f})
    {
        material->SetProceduralFloat("$randomseed", seed);
        material->RebuildTextures();
        System().WaitForMaterial(material);
        EXPECT_EQ(LastGreen(), ExpectedColorPixel(kColor, seed, 0, 0, 0, 4, 4).g);
        EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    }
}

// A job follows its material's textures as they are now: a texture that
// stops being uploaded is computed again with nothing else changed, and a
// texture put in another's place is the one generated, also when the one it
// replaces is destroyed first (its address may be the new one's).
TEST_F(SubstanceSystemTest, AJobSeesItsTexturesChangeBetweenJobs)
{
    TestProceduralMaterial* material = MakeMaterial(MakeArchive());
    Generate(material);
    int computed = ProceduralKit::ComputedOutputCount();
    material->RebuildTextures();
    System().WaitForMaterial(material);
    EXPECT_EQ(ProceduralKit::ComputedOutputCount(), computed); // nothing changed

    material->m_Textures[0]->ForgetLastUpload();
    material->RebuildTextures();
    System().WaitForMaterial(material);
    EXPECT_EQ(ProceduralKit::ComputedOutputCount(), computed + 1);
    EXPECT_TRUE(material->m_Textures[0]->GetLastUploadWidth() != 0);

    for (int round = 0; round < 2; ++round)
    {
        ProceduralTexture* previous = material->m_Textures[0];
        ProceduralTexture* replacement = MakeTexture(previous->GetPackageIdentifier());
        replacement->SetSubstanceUID(previous->GetWorkingIdentifier());
        replacement->SetSubstanceMaterial(material);
        material->m_Textures[0] = replacement;
        material->m_TextureRefs[0] = PPtr<ProceduralTexture>(replacement);
        if (round == 1)
            DestroyObjectChecked(previous);
        size_t uploads = Device().Calls("upload2d").size();
        material->SetProceduralFloat("$randomseed", float(30 + round));
        material->RebuildTextures();
        System().WaitForMaterial(material);
        EXPECT_TRUE(replacement->HasBeenGenerated());
        ASSERT_GT(Device().Calls("upload2d").size(), uploads);
        EXPECT_EQ(LastGreen(), ExpectedColorPixel(kColor, float(30 + round), 0, 0, 0, 4, 4).g);
    }
}

// A job's inputs are applied in name order and a name set twice keeps its
// last value, as with an ordered map; clearing a reused record leaves none.
TEST(SubstanceFlatMapTest, KeepsKeyOrderOverwritesAndClears)
{
    SubstanceFlatMap<std::string, SubstanceValue> values;
    const char* names[] = {"$time", "$randomseed", "Color", "$outputsize", "$randomseed"};
    for (int i = 0; i < 5; ++i)
        values[names[i]].scalar[0] = float(i);
    std::vector<std::string> order;
    for (const auto& entry : values)
        order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::string>{"$outputsize", "$randomseed", "$time", "Color"}));
    EXPECT_EQ(values.find("$randomseed")->second.scalar[0], 4.0f);
    EXPECT_EQ(values.count("$seed"), 0u);
    EXPECT_TRUE(values.find("Colour") == values.end());
    values.clear();
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(values.count("Color"), 0u);
}
} // namespace
