#pragma once

// The processor's instruction-set extensions, filled once at start-up by a
// static initialiser and read by code that has a vector path. Every flag is
// false until filled. Reading is safe from any thread after start-up.

#include <cstdint>

struct ProcessorFeatures
{
    bool filled;
    bool sse, sse2, sse3, ssse3, sse41, sse42, fma, f16c;
    bool avx, avx2, avx512f;
};

// The process-wide record.
const ProcessorFeatures& GetProcessorFeatures();

// Fills the record from the processor (CPUID and XGETBV).
void InitializeProcessorFeatures();

// What the processor answered, for the decoding below. xcr0 is XGETBV(0) and
// only meaningful (and only read) when leaf 1 ECX has OSXSAVE.
struct CPUIDReadings
{
    uint32_t highestLeaf;        // EAX of leaf 0
    uint32_t leaf1ECX, leaf1EDX; // leaf 1
    uint32_t leaf7EBX;           // leaf 7, sub-leaf 0
    uint64_t xcr0;
};

// Updates the record from the readings. With a highest leaf of 0 leaf 1 is
// not consulted and the record keeps what it holds; leaf 7 counts only when
// AVX is usable and the highest leaf is above 6. Sets filled.
void DecodeProcessorFeatures(const CPUIDReadings& readings, ProcessorFeatures& features);
