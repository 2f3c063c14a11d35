#pragma once

// The memory labels around a whole run of the player's main routine in a
// test process: a start-up pair of the lowest priority takes the counters
// when its start-up runs (first, once the memory manager exists) and again
// when its clean-up runs (last, after every engine clean-up and before the
// allocators are released). Include this header in one source file of the
// test binary.
//
// The allocator that serves allocations made before the memory manager is
// set up (static initialisation) also serves the static-string label: what
// static initialisers took there and the shut-down frees leaves its labels
// below the baseline, never above.

#include <array>
#include <climits>
#include <string>

#include "Runtime/Core/Memory/Tests/LabelCounters.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"

struct PlayerRunLabels
{
    LabelCounters baseline;
    LabelCounters afterCleanup;
    std::array<bool, kMemLabelCount> servedByFallback = {};
    bool taken = false;
};

inline PlayerRunLabels& GetPlayerRunLabels()
{
    static PlayerRunLabels s_Labels;
    return s_Labels;
}

inline const bool g_PlayerRunLabelsRegistered = RegisterStartupCallback(
    []
    {
        PlayerRunLabels& labels = GetPlayerRunLabels();
        labels.baseline = LabelCounters::Take();
        BaseAllocator* fallback = GetMemoryManager().GetAllocator(kMemStaticString);
        for (int label = 0; label < kMemLabelCount; ++label)
            labels.servedByFallback[size_t(label)] = GetMemoryManager().GetAllocator(label) == fallback;
    },
    []
    {
        GetPlayerRunLabels().afterCleanup = LabelCounters::Take();
        GetPlayerRunLabels().taken = true;
    },
    INT_MIN);

// A line for each label not back at its baseline (nothing when all are), or
// one line saying the counters were not taken.
inline std::string PlayerRunLabelProblems()
{
    const PlayerRunLabels& labels = GetPlayerRunLabels();
    if (!labels.taken)
        return "label counters not taken\n";
    std::string problems;
    for (int label = 0; label < kMemLabelCount; ++label)
    {
        const size_t bytes = labels.afterCleanup.bytes[size_t(label)];
        const size_t baseBytes = labels.baseline.bytes[size_t(label)];
        const int count = labels.afterCleanup.allocations[size_t(label)];
        const int baseCount = labels.baseline.allocations[size_t(label)];
        const bool fine = labels.servedByFallback[size_t(label)] ? bytes <= baseBytes && count <= baseCount
                                                                 : bytes == baseBytes && count == baseCount;
        if (!fine)
            problems += std::string(GetMemoryLabelName(label)) + ": " + std::to_string(bytes) + " bytes in " +
                        std::to_string(count) + " allocations, baseline " + std::to_string(baseBytes) + " in " +
                        std::to_string(baseCount) +
                        (labels.servedByFallback[size_t(label)] ? " (at most)\n" : "\n");
    }
    return problems;
}
