// Pass set-up's value lookups (LookupFloat, LookupVector, LookupTexEnv) on a
// material sheet of 30 properties (10 floats, 10 vectors, 10 textures, whose
// companions make 30 vectors in all) over a global sheet, against
// std::unordered_map lookups of the same ids in the same order: the material
// map, then the global map, then a default.
//
// Each pass visits 64 ids in a shuffled order: the material's own ten of the
// kind and four only the global sheet holds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Shaders/PropertyLookup.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
// Times property lookups through the engine's sheets and through hash maps filled from those same
// sheets. One static Sheets object, built on first use, sets up the engine globals, fills the
// material and global sheets, copies their contents into the maps and prepares a fixed list of ids
// for each kind of property. Each benchmark fetches that object before its loop and hands
// RunPasses a list and a lookup function. Both sides of a pair walk the same list, so the sheets,
// maps and lists must stay unchanged once built.
const int kLookupsPerPass = 64;

struct Sheets
{
    PropertySheet material;
    std::unordered_map<int, float> floats, globalFloats;
    std::unordered_map<int, Vector4f> vectors, globalVectors;
    // These maps hold pointers to the TexEnv objects the sheets refer to, not copies, so they
    // depend on the sheets' entries staying in place. The float and vector maps hold values of
    // their own.
    std::unordered_map<int, const TexEnv*> texEnvs, globalTexEnvs;
    std::vector<ShaderPropertyName> floatIDs, vectorIDs, texEnvIDs;

    Sheets()
    {
        ResetEngineStateForTests();
        InitializeMemory();
        // Has to come before the global sheet is fetched and filled below.
        InitializeShaderPropertyGlobals();
        PropertySheet& global = GetGlobalProperties();
        // A fixed seed gives the same lookup order on each run, so results can be compared. The
        // three Shuffled calls draw from this one generator in turn, so reordering them changes
        // the lists.
        std::mt19937 random(2024);
        std::vector<ShaderPropertyName> floatPool, vectorPool, texEnvPool;
        for (int i = 0; i < 10; ++i)
        {
            const ShaderPropertyName f(("_Float" + std::to_string(i)).c_str());
            const ShaderPropertyName v(("_Vector" + std::to_string(i)).c_str());
            const ShaderPropertyName t(("_Tex" + std::to_string(i)).c_str());
            material.SetFloat(f, float(i));
            material.SetVector(v, Vector4f(float(i), 0, 0, 1));
            material.SetTextureFromId(t, TextureID(100 + i), 64, 64, 1.0f / 64, 1.0f / 64, 1, 1);
            floatPool.push_back(f);
            vectorPool.push_back(v);
            texEnvPool.push_back(t);
        }
        // All twenty go into the global sheet, but only the first four of each kind are looked up.
        // The rest give the global tables a larger size to search.
        for (int i = 0; i < 20; ++i)
        {
            const ShaderPropertyName f(("_GlobalFloat" + std::to_string(i)).c_str());
            const ShaderPropertyName v(("_GlobalVector" + std::to_string(i)).c_str());
            global.SetFloat(f, float(i));
            global.SetVector(v, Vector4f(float(i), 1, 1, 1));
            if (i < 4)
            {
                floatPool.push_back(f);
                vectorPool.push_back(v);
            }
        }
        for (int i = 0; i < 10; ++i)
        {
            const ShaderPropertyName t(("_GlobalTex" + std::to_string(i)).c_str());
            global.SetTextureFromId(t, TextureID(200 + i), 64, 64, 1.0f / 64, 1.0f / 64, 1, 1);
            if (i < 4)
                texEnvPool.push_back(t);
        }
        // The reference maps hold the same values.
        for (size_t i = 0; i < material.GetFloats().size(); ++i)
            floats[material.GetFloats().IDAt(i)] = material.GetFloats().ValueAt(i);
        for (size_t i = 0; i < global.GetFloats().size(); ++i)
            globalFloats[global.GetFloats().IDAt(i)] = global.GetFloats().ValueAt(i);
        // Copies the sheet's whole vector table, including the entries that came with the
        // textures, so the map searches among as many vectors as the sheet does.
        for (size_t i = 0; i < material.GetVectors().size(); ++i)
            vectors[material.GetVectors().IDAt(i)] = *material.GetVectors().ValueAt(i);
        for (size_t i = 0; i < global.GetVectors().size(); ++i)
            globalVectors[global.GetVectors().IDAt(i)] = *global.GetVectors().ValueAt(i);
        for (size_t i = 0; i < material.GetTexEnvs().size(); ++i)
            texEnvs[material.GetTexEnvs().IDAt(i)] = material.GetTexEnvs().ValueAt(i).texEnv;
        for (size_t i = 0; i < global.GetTexEnvs().size(); ++i)
            globalTexEnvs[global.GetTexEnvs().IDAt(i)] = global.GetTexEnvs().ValueAt(i).texEnv;
        floatIDs = Shuffled(floatPool, random);
        vectorIDs = Shuffled(vectorPool, random);
        texEnvIDs = Shuffled(texEnvPool, random);
    }

    // Runs at process exit, as the one Sheets is the static in GetSheets, so the global sheet
    // stays available to all the benchmarks.
    ~Sheets() { CleanupShaderPropertyGlobals(); }

    static std::vector<ShaderPropertyName> Shuffled(const std::vector<ShaderPropertyName>& pool, std::mt19937& random)
    {
        std::vector<ShaderPropertyName> ids;
        // Repeats the pool in order until the list is full, so the pool must not be empty. With 14
        // ids, 64 slots make four full rounds plus eight: the first eight ids appear five times
        // and the other six four times. The material's ten ids come first in the pool, so they
        // take 48 lookups and the global ones 16.
        while (ids.size() < size_t(kLookupsPerPass))
            ids.push_back(pool[ids.size() % pool.size()]);
        std::shuffle(ids.begin(), ids.end(), random);
        return ids;
    }
};

Sheets& GetSheets()
{
    static Sheets s_Sheets;
    return s_Sheets;
}

// A material id costs one hash search and a global id two: _GlobalFloat2 misses the first map and
// yields 2 from the second. The result points into a map or at the fallback, so the fallback must
// outlive the call. Each id in the lists is in one of the two maps, so these benchmarks don't
// reach the fallback.
template <class Map, class T>
const T* FindInMaps(const Map& material, const Map& global, int id, const T* fallback)
{
    auto found = material.find(id);
    if (found != material.end())
        return &found->second;
    found = global.find(id);
    return found != global.end() ? &found->second : fallback;
}

// One pass over the ids per iteration; items are lookups.
template <class Lookup>
void RunPasses(benchmark::State& state, const std::vector<ShaderPropertyName>& ids, Lookup lookup)
{
    // The lookup's type is a template parameter, so the compiler can inline it and no indirect
    // call is added to either side of a pair.
    for (auto _ : state)
        for (ShaderPropertyName id : ids)
            benchmark::DoNotOptimize(lookup(id));
    // Counts on the list holding exactly kLookupsPerPass ids, which Shuffled ensures. A list of
    // another length would skew the reported rate.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookupsPerPass);
}

void BM_LookupFloat(benchmark::State& state)
{
    Sheets& s = GetSheets();
    RunPasses(state, s.floatIDs, [&](ShaderPropertyName id) { return LookupFloat(&s.material, id); });
}
BENCHMARK(BM_LookupFloat);

void BM_LookupFloat_UnorderedMap(benchmark::State& state)
{
    Sheets& s = GetSheets();
    // Static because FindInMaps may return its address.
    static const float kZero = 0.0f;
    RunPasses(state, s.floatIDs,
              [&](ShaderPropertyName id) { return FindInMaps(s.floats, s.globalFloats, id.m_ID, &kZero); });
}
BENCHMARK(BM_LookupFloat_UnorderedMap);

void BM_LookupVector(benchmark::State& state)
{
    Sheets& s = GetSheets();
    RunPasses(state, s.vectorIDs, [&](ShaderPropertyName id) { return LookupVector(&s.material, id); });
}
BENCHMARK(BM_LookupVector);

void BM_LookupVector_UnorderedMap(benchmark::State& state)
{
    Sheets& s = GetSheets();
    static const Vector4f kZero;
    RunPasses(state, s.vectorIDs,
              [&](ShaderPropertyName id) { return FindInMaps(s.vectors, s.globalVectors, id.m_ID, &kZero); });
}
BENCHMARK(BM_LookupVector_UnorderedMap);

void BM_LookupTexEnv(benchmark::State& state)
{
    Sheets& s = GetSheets();
    RunPasses(state, s.texEnvIDs, [&](ShaderPropertyName id) { return LookupTexEnv(&s.material, id, kTexDim2D); });
}
BENCHMARK(BM_LookupTexEnv);

// The same qualification as the engine's (a bound texture of the wanted
// dimension), then the per-dimension default.
void BM_LookupTexEnv_UnorderedMap(benchmark::State& state)
{
    Sheets& s = GetSheets();
    // Fetched once before the loop, so finding the default is not part of the timed lookups.
    const TexEnv* fallback = &GetDefaultTexEnv(kTexDim2D);
    // The return type is spelled out because the nullptr and pointer returns would otherwise
    // deduce different types.
    auto qualifying = [](const std::unordered_map<int, const TexEnv*>& map, int id) -> const TexEnv* {
        auto found = map.find(id);
        if (found == map.end() || !found->second->m_TextureID.IsValid() ||
            found->second->m_TextureDimension != kTexDim2D)
            return nullptr;
        return found->second;
    };
    RunPasses(state, s.texEnvIDs, [&](ShaderPropertyName id) {
        // A material entry that is present but does not qualify falls through to the global map,
        // just like a missing one. FindInMaps can't be used here, as it stops at the first entry
        // found.
        if (const TexEnv* env = qualifying(s.texEnvs, id.m_ID))
            return env;
        const TexEnv* env = qualifying(s.globalTexEnvs, id.m_ID);
        return env ? env : fallback;
    });
}
BENCHMARK(BM_LookupTexEnv_UnorderedMap);
} // namespace

BENCHMARK_MAIN();
