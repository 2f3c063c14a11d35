// Procedural materials:
// - 1,000 small materials (one 4 x 4 RGBA output each, all linked in one
//   batch) given a new seed and regenerated through the system's queues,
//   worker and integration, against the same kit computations (push the
//   seed, request the output, compute, take the data) called in a loop;
// - reading a 1024 x 1024 RGBA cached output (ReadCachedOutput) against a
//   plain read of the same file into a buffer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Serialize/Bundles/CachingManager.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

namespace
{
// MakeMaterial repeats what is declared here: inputs 10 and 11 with types 4 and 8, and output 20.
// The two must change together. Sizes are powers of two, so "2 2" means 4 x 4 pixels.
const char kPackage[] = "procedural-package 1\n"
                        "input 10 4 $randomseed 0\n"
                        "input 11 8 $outputsize 2 2\n"
                        "output 20 2 2 0.5 + 0.5*x | 0.001*$randomseed | y | 1\n";
const int kMaterials = 1000;

// Runs once, whichever benchmark comes first. Classes are registered before the substance system
// is created, and the system exists before its processor usage is set.
void StartEngine()
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    RecordMainThreadID();
    InitializeMemory();
    struct Startup : LoadingClassStartup
    {
        void RegisterClassOwners() override
        {
            LoadingClassStartup::RegisterClassOwners();
            RegisterTextureClasses();
            RegisterProceduralClasses();
        }
    } startup;
    RunClassStartup(startup);
    CreateSubstanceSystem();
    // The worker at the main thread's priority (processor usage 2), as the
    // loop it is measured against runs: at the lowest priority a busy
    // machine's other work would be measured instead.
    SetSubstanceProcessorUsage(2);
    SetGfxDevice(new NullGfxDevice());
}

SubstanceArchive* MakeArchive()
{
    SubstanceArchive* archive = static_cast<SubstanceArchive*>(
        Object::Produce(ClassID::SubstanceArchive, 0, kMemTexture, kCreateObjectDefault));
    // The - 1 leaves out the literal's terminating zero, so the package holds only its text.
    archive->GetPackageData().assign(kPackage, kPackage + sizeof kPackage - 1);
    return archive;
}

// Builds by hand a material that matches kPackage. The index only makes the name unique;
// everything else is the same for each material.
ProceduralMaterialCore* MakeMaterial(SubstanceArchive* archive, int index)
{
    ProceduralMaterialCore* material = new ProceduralMaterialCore();
    material->m_Package = archive;
    material->m_PrototypeName = "P" + std::to_string(index);
    // Both arrays follow the order of the package's inputs, so m_Inputs[0] is the seed. The direct
    // loop below counts on that.
    const char* names[] = {"$randomseed", "$outputsize"};
    const int types[] = {4, 8};
    for (int i = 0; i < 2; ++i)
    {
        SubstanceInput input;
        input.name = names[i];
        input.internalType = types[i];
        input.internalIdentifier = uint32_t(10 + i);
        // Names the output that depends on this input, as declared in the package.
        input.alteredTexturesUID.insert(20);
        // The conditional is evaluated first and its value goes to both scalars: 0 for the seed, 2
        // and 2 for the output size.
        input.value.scalar[0] = input.value.scalar[1] = i == 1 ? 2.0f : 0.0f;
        material->m_Inputs.push_back(input);
    }
    ProceduralTexture* texture = static_cast<ProceduralTexture*>(
        Object::Produce(ClassID::ProceduralTexture, 0, kMemTexture, kCreateObjectDefault));
    // The package's output number sits in the upper 32 bits, the lower half being 0.
    texture->SetSubstanceTextureUID(uint64_t(20) << 32);
    // Format and mipmap count are set before ComputeDeviceFormat, which works out the device
    // format for the texture.
    texture->SetFormat(kProceduralRAW);
    texture->SetMipmaps(1);
    texture->ComputeDeviceFormat();
    texture->SetSubstanceMaterial(material);
    material->m_Textures.push_back(texture);
    return material;
}

std::vector<ProceduralMaterialCore*>& LinkedMaterials()
{
    // Built once and shared by both thousand-material benchmarks. All materials use one archive
    // and are linked in one batch, then generated once, so that linking and first generation stay
    // outside the timing.
    static std::vector<ProceduralMaterialCore*> s_Materials = [] {
        StartEngine();
        SubstanceArchive* archive = MakeArchive();
        std::vector<ProceduralMaterialCore*> materials;
        for (int i = 0; i < kMaterials; ++i)
            materials.push_back(MakeMaterial(archive, i));
        // Has to come before any rebuild: generation works on the linked data, which the direct
        // loop also takes from the first material's handle record.
        SubstanceArchive::PackSubstances(materials);
        for (ProceduralMaterialCore* material : materials)
            material->RebuildTextures();
        for (ProceduralMaterialCore* material : materials)
            GetSubstanceSystem()->WaitForMaterial(material);
        return materials;
    }();
    return s_Materials;
}

void BM_ThousandMaterialsThroughTheSystem(benchmark::State& state)
{
    std::vector<ProceduralMaterialCore*>& materials = LinkedMaterials();
    // Raised after each iteration, so successive iterations ask for different values. A float
    // counts exactly up to 16,777,216, far more steps than a run takes.
    float seed = 1;
    for (auto _ : state)
    {
        for (ProceduralMaterialCore* material : materials)
        {
            material->SetProceduralFloat("$randomseed", seed);
            material->RebuildTextures();
        }
        // A loop of its own, so that all materials are queued before the first wait. Waiting right
        // after each request would process them one at a time.
        for (ProceduralMaterialCore* material : materials)
            GetSubstanceSystem()->WaitForMaterial(material);
        seed += 1;
    }
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
// Real time, because the worker thread does much of the work and the main thread's CPU time would
// leave it out.
BENCHMARK(BM_ThousandMaterialsThroughTheSystem)->Unit(benchmark::kMillisecond)->UseRealTime();

// aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100 bytes
// at 16 become 115 / 16 * 16 = 112.
void* BenchMalloc(size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void BM_ThousandKitComputationsInALoop(benchmark::State& state)
{
    std::vector<ProceduralMaterialCore*>& materials = LinkedMaterials();
    // A context of the bench's own, so that no system callback runs.
    ProceduralKit::Context* context = nullptr;
    ProceduralKit::CreateContext(&context, nullptr, 0x10003, 0);
    // Makes the kit allocate through BenchMalloc, so the outputs taken in the loop can be released
    // with std::free.
    ProceduralKit::SetCallback(context, ProceduralKit::kSlotMalloc, reinterpret_cast<ProceduralKit::AnyRoutine>(&BenchMalloc));
    // The first material's record is enough, since all of them were linked in one batch.
    SubstanceHandleRecord* record = materials[0]->m_HandleRecord;
    ProceduralKit::Handle* handle = nullptr;
    ProceduralKit::HandleInit(&handle, context, record->linkedData, record->linkedSize, 0);
    std::vector<uint32_t> outputs;
    // Every material has the package's output 20, so the outputs are requested by their working
    // identifiers. They are collected here to keep the lookup out of the timed loop.
    for (ProceduralMaterialCore* material : materials)
        outputs.push_back(material->m_Textures[0]->GetWorkingIdentifier());
    int32_t seed[4] = {1, 0, 0, 0};
    for (auto _ : state)
    {
        for (size_t i = 0; i < materials.size(); ++i)
        {
            // Push the seed, request the output, compute, take the data: each step depends on the
            // one before. One material is finished before the next begins.
            ProceduralKit::PushInput(handle, 0, materials[i]->m_Inputs[0].internalIndex, 4, seed, 0);
            ProceduralKit::PushOutputs(handle, 2, &outputs[i], 1, 0);
            ProceduralKit::Compute(handle, 0);
            ProceduralKit::OutputRecord output{};
            ProceduralKit::GetOutputData(handle, 2, outputs[i], 1, &output);
            // The loop owns the data it took; without this each iteration would leave a thousand
            // pictures behind.
            std::free(output.data);
        }
        ++seed[0];
    }
    // The handle was made in the context, so it is released first.
    ProceduralKit::ReleaseHandle(handle);
    ProceduralKit::ReleaseContext(context);
    state.SetItemsProcessed(state.iterations() * kMaterials);
}
BENCHMARK(BM_ThousandKitComputationsInALoop)->Unit(benchmark::kMillisecond)->UseRealTime();

void Names(std::string& company, std::string& product)
{
    company = "Bench";
    product = "Procedural";
}

struct CachedOutput
{
    ProceduralMaterialCore* material = nullptr;
    ProceduralTexture* texture = nullptr;
    // Full path of the cache file, for the plain read to open.
    std::string path;
};

// The cache folder the large output is written to, removed when the run ends.
std::string s_CacheRoot;

// Writes one 1024 x 1024 output to a fresh cache on the first call, so both read benchmarks work
// on the same file.
CachedOutput& LargeCachedOutput()
{
    static CachedOutput s_Cached = [] {
        StartEngine();
        // A writable array, since mkdtemp puts the actual name over the X characters.
        char pattern[] = "/tmp/procedural-benchXXXXXX";
        if (mkdtemp(pattern))
        {
            s_CacheRoot = pattern;
            // The folder name is a global, because a function given to atexit cannot capture. The
            // string was constructed before this registration, so it is destroyed only after the
            // handler has run.
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(s_CacheRoot, ignored);
            });
        }
        // Root and names are set before the current cache is first asked for, and its scan has
        // finished before anything is written.
        SetCachingRootForTests(pattern);
        SetCachingPlayerNamesSource(Names);
        GetCachingManager().GetCurrentCache()->WaitForScan();
        CachedOutput cached;
        cached.material = MakeMaterial(MakeArchive(), 0);
        cached.texture = cached.material->m_Textures[0];
        std::vector<uint8_t> pixels(size_t(1024) * 1024 * 4, 0x5A);
        SubstanceOutputRecord output{pixels.data(), 1024, 1024, 0, 0, 1, 0};
        cached.material->WriteCachedOutput(cached.texture, output);
        // The file is named after the output number, the upper half of the texture's UID.
        cached.path = cached.material->GetSubstanceCacheFolder() + "/20.cache";
        return cached;
    }();
    return s_Cached;
}

void BM_ReadCachedOutput1024(benchmark::State& state)
{
    CachedOutput& cached = LargeCachedOutput();
    for (auto _ : state)
    {
        SubstanceOutputs outputs;
        bool read = cached.material->ReadCachedOutput(cached.texture, outputs, false);
        benchmark::DoNotOptimize(read);
        // The blocks read belong to the caller. Freeing them falls inside the timing, as the free
        // in the plain read does.
        for (auto& entry : outputs)
            FreeSubstanceBlock(entry.second.data);
    }
    // Counts the 4,194,304 pixel bytes, not the file's length; the plain read reports the same
    // figure, so the rates compare directly.
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_ReadCachedOutput1024)->Unit(benchmark::kMicrosecond);

void BM_PlainReadOfTheSameFile(benchmark::State& state)
{
    CachedOutput& cached = LargeCachedOutput();
    for (auto _ : state)
    {
        // An uninitialised buffer, as the cache's own read allocates.
        uint64_t length = 0;
        // Asked for in each iteration, so the size lookup is part of the measured cost.
        GetRegularFileSize(cached.path, length);
        void* buffer = std::malloc(size_t(length));
        bool read = ReadFileRange(cached.path, buffer, 0, int(length));
        benchmark::DoNotOptimize(read);
        benchmark::DoNotOptimize(buffer);
        std::free(buffer);
    }
    state.SetBytesProcessed(state.iterations() * 1024 * 1024 * 4);
}
BENCHMARK(BM_PlainReadOfTheSameFile)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
