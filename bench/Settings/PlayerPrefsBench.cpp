// Player preferences against the cost of one file write.
//
// BM_SetIntsThenSave: 10,000 SetPlayerPrefsInt calls, then SavePlayerPrefs
// (preferences are written through: each set appends its line to the
// registry file under the writers' lock, without a sync, and the save
// compacts the file in one atomic update). BM_GetInts: 10,000 GetPlayerPrefsInt calls answered from
// the values kept in memory. BM_GetIntsCold: the same after the cache was
// dropped (one read of the file, then memory). BM_OneFileWrite: the same
// 10,000 values in the registry file's own text, written to a file with one
// write and synced, as the registry's update does. Goal: set + save no worse
// than 3x the single write.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "PlatformLayers/Windows/RegistryFile.h"
#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassStartup.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Player/Settings/PlayerPrefs.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Player/Settings/SettingsClasses.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"

namespace
{
enum { kValueCount = 10000 };

struct BenchPrefs
{
    std::string folder;
    std::string keys[kValueCount];
    bool ready = false;
};

BenchPrefs& Prefs()
{
    static BenchPrefs s_Prefs = [] {
        BenchPrefs prefs;
        InitializeMemory();
        RecordMainThreadID();
        const char* tmp = getenv("TMPDIR");
        prefs.folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kavio_bench_prefs_XXXXXX";
        if (!mkdtemp(&prefs.folder[0]))
            return prefs;
        setenv("KAVIO_REGISTRY_DIR", prefs.folder.c_str(), 1);
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterSettingsClassOwners();
            }
        } startup;
        RunClassStartup(startup);
        PlayerSettings* settings = static_cast<PlayerSettings*>(
            Object::Produce(ClassID::PlayerSettings, 0, kMemBaseObject, kCreateObjectDefault));
        settings->companyName = "Bench Co";
        settings->productName = "Preferences";
        SetGameManagerAt(kPlayerSettingsSlot, settings);
        for (int i = 0; i < kValueCount; ++i)
            prefs.keys[i] = "Preference number " + std::to_string(i);
        prefs.ready = true;
        return prefs;
    }();
    return s_Prefs;
}

void BM_SetIntsThenSave(benchmark::State& state)
{
    BenchPrefs& prefs = Prefs();
    if (!prefs.ready)
        return state.SkipWithError("no registry folder");
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        for (int i = 0; i < kValueCount; ++i)
            SetPlayerPrefsInt(prefs.keys[i], i + round);
        if (!SavePlayerPrefs())
            return state.SkipWithError("save failed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValueCount);
}
BENCHMARK(BM_SetIntsThenSave)->Unit(benchmark::kMillisecond);

int64_t ReadAll(const BenchPrefs& prefs)
{
    int64_t sum = 0;
    for (int i = 0; i < kValueCount; ++i)
        sum += GetPlayerPrefsInt(prefs.keys[i], -1);
    return sum;
}

// The reads' bench: every value stored and saved first; `cold` drops what is
// kept in memory before each round.
void ReadBench(benchmark::State& state, bool cold)
{
    BenchPrefs& prefs = Prefs();
    if (!prefs.ready)
        return state.SkipWithError("no registry folder");
    for (int i = 0; i < kValueCount; ++i)
        SetPlayerPrefsInt(prefs.keys[i], i);
    SavePlayerPrefs();
    int64_t sum = 0;
    for (auto _ : state)
    {
        if (cold)
            ReloadPlayerPrefs();
        sum += ReadAll(prefs);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kValueCount);
}

void BM_GetInts(benchmark::State& state)
{
    ReadBench(state, false);
}
BENCHMARK(BM_GetInts)->Unit(benchmark::kMillisecond);

void BM_GetIntsCold(benchmark::State& state)
{
    ReadBench(state, true);
}
BENCHMARK(BM_GetIntsCold)->Unit(benchmark::kMillisecond);

void BM_OneFileWrite(benchmark::State& state)
{
    BenchPrefs& prefs = Prefs();
    if (!prefs.ready)
        return state.SkipWithError("no registry folder");
    const std::string path = prefs.folder + "/single-write.txt";
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        // The same values in the registry file's text, made and written once.
        RegistryContents contents;
        RegistryKey& key = contents.keys["software\\bench co\\preferences"];
        key.path = "Software\\Bench Co\\Preferences";
        for (int i = 0; i < kValueCount; ++i)
        {
            RegistryValue value;
            value.name = PlayerPrefsValueName(prefs.keys[i]);
            value.type = REG_DWORD;
            const uint32_t v = uint32_t(i + round);
            value.bytes = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
            key.values[value.name] = std::move(value);
        }
        const std::string text = SerializeRegistryFile(contents);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()) || fsync(fd) != 0)
            state.SkipWithError("write failed");
        if (fd >= 0)
            close(fd);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kValueCount);
}
BENCHMARK(BM_OneFileWrite)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
